// Whether a profile's header names what an engine can work with: a version
// of the ICC formats (2 or 4) and colour spaces the ICC defines. Every
// engine asks this before it reads a profile's tags, so that a damaged
// header is refused instead of converting under a space nobody knows.
// Header-only, so that the plug-in module carries its own copy.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

inline constexpr StatusCode kIccHeaderRefused = 5010; // "kelProfileNoValidProfile"

namespace icc_header_check {

constexpr uint32_t Sig(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

// The channel-count character of the n-colour and multichannel spaces:
// '2'..'9', 'A'..'F' (and '1' for the multichannel form).
constexpr bool CountCharacter(uint32_t c, bool one)
{
    return (c >= (one ? '1' : '2') && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace icc_header_check

// The colour spaces of the ICC header field.
inline bool IccIsKnownColorSpace(uint32_t space)
{
    using icc_header_check::Sig;
    for (uint32_t known : {Sig("XYZ "), Sig("Lab "), Sig("Luv "), Sig("YCbr"), Sig("Yxy "), Sig("RGB "),
                           Sig("GRAY"), Sig("HSV "), Sig("HLS "), Sig("CMYK"), Sig("CMY ")})
        if (space == known) return true;
    const uint32_t first = space >> 24, rest = space & 0xFFFFFFu;
    if (rest == (Sig("xCLR") & 0xFFFFFFu) && icc_header_check::CountCharacter(first, false)) return true;
    return (space & 0xFFFFFF00u) == (Sig("MCH1") & 0xFFFFFF00u) &&
           icc_header_check::CountCharacter(space & 0xFFu, true);
}

// The header fields in host order: 0 when they name a profile of version 2
// or 4 between known spaces, else 5010. (The device class is each engine's
// own check.)
inline StatusCode IccCheckHeaderNames(uint32_t version, uint32_t colorSpace, uint32_t pcs)
{
    const uint32_t major = version >> 24;
    if (major != 2 && major != 4) return kIccHeaderRefused;
    if (!IccIsKnownColorSpace(colorSpace) || !IccIsKnownColorSpace(pcs)) return kIccHeaderRefused;
    return kStatusOk;
}

// The same on the 128 bytes of a header as stored (big-endian).
inline StatusCode IccCheckStoredHeader(const uint8_t* header, uint32_t length)
{
    if (header == nullptr || length < 128) return kIccHeaderRefused;
    const auto field = [header](int at) {
        return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 |
               uint32_t(header[at + 3]);
    };
    return IccCheckHeaderNames(field(8), field(16), field(20));
}
