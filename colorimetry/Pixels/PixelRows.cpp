// The row adapters between memory and file forms of pixel rows. Every pixel
// is read before it is written, so a row can be adapted in place; rows that
// need no change move as one block.
#include "colorimetry/Pixels/PixelRows.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "colorimetry/Spaces/ColorTags.h"

namespace {

bool RowsUsable(const void* source, const void* destination, int32_t pixelCount, int32_t extra)
{
    return source != nullptr && destination != nullptr && pixelCount > 0 && extra >= 0;
}

template <typename Word>
void CopyRow(const Word* source, Word* destination, size_t words)
{
    if (source != destination) std::memmove(destination, source, words * sizeof(Word));
}

template <typename Word>
void CopyWholeRow(ColorDataType code, int32_t pixelCount, const Word* source, Word* destination,
                  int32_t extra)
{
    const size_t stride = size_t(ColorGetChannelCount(code)) + size_t(extra);
    CopyRow(source, destination, size_t(pixelCount) * stride);
}

// Runs adaptPixel(source, destination) on the channels of every pixel; with
// copyExtra the extra words follow unchanged, otherwise they are not written.
template <typename Word, typename AdaptPixel>
void AdaptRow(ColorDataType code, int32_t pixelCount, const Word* source, Word* destination,
              int32_t extra, bool copyExtra, AdaptPixel adaptPixel)
{
    const size_t channels = size_t(ColorGetChannelCount(code));
    const size_t stride = channels + size_t(extra);
    for (int32_t i = 0; i < pixelCount; ++i, source += stride, destination += stride) {
        adaptPixel(source, destination);
        if (copyExtra && source != destination)
            for (size_t e = channels; e < stride; ++e) destination[e] = source[e];
    }
}

template <typename Word>
Word Inverted(Word w)
{
    return static_cast<Word>(~w);
}

template <typename Word>
void InvertGray(const Word* s, Word* d)
{
    d[0] = Inverted(s[0]);
}

// Subtracting 128 modulo 256 turns offset a, b into signed a, b and back.
void SwapLabSign8(const uint8_t* s, uint8_t* d)
{
    d[0] = s[0];
    d[1] = uint8_t(s[1] - 0x80);
    d[2] = uint8_t(s[2] - 0x80);
}

// Applies the inverted-grey and 'LabS' rules; false for any other code.
bool AdjustGrayOrLab8(ColorDataType code, int32_t pixelCount, const uint8_t* source,
                      uint8_t* destination, int32_t extra)
{
    if (code == kColorGrayInverted)
        AdaptRow(code, pixelCount, source, destination, extra, true, InvertGray<uint8_t>);
    else if (code == kColorLabS)
        AdaptRow(code, pixelCount, source, destination, extra, true, SwapLabSign8);
    else
        return false;
    return true;
}

// '5CLR' to 'ACLR': the n-colour codes whose inks past CMYK are stored inverted.
bool HasInvertedExtraInks(ColorDataType code)
{
    const int count = ColorGetChannelCount(code);
    return ColorIsNColorTag(code) && count >= 5 && count <= 10;
}

// L 0..65535 onto 0..65280 for the file, and back.
uint16_t LabLToFile(uint16_t l)
{
    return uint16_t(l - ((uint32_t(l) * 255u + 256u) >> 16));
}

uint16_t LabLFromFile(uint16_t l)
{
    const uint32_t wide = uint32_t(l) + l / 256u;
    return wide > 0xFFFFu ? uint16_t(0xFFFF) : uint16_t(wide);
}

// a and b in 16 bits: memory holds the colour kernel's word, the one the
// ICC engine, the display and the read-out take (-128..127 over 0..65535,
// 0 at 32896); the file a signed count of 1/256 steps (0 at 0). Offset by
// 0x8000, the file's steps count up from -128 as the memory's words do, 256
// of them to a unit where memory has 257, so each scales into the other by
// 257 / 256, to the nearest; file values above 127 become 127.
uint16_t LabChromaToFile(uint16_t w)
{
    const uint32_t steps = (uint32_t(w) * 256u + 128u) / 257u;
    return uint16_t(steps - 0x8000u);
}

uint16_t LabChromaFromFile(uint16_t s)
{
    const uint32_t steps = uint16_t(s + 0x8000u);
    const uint32_t word = (steps * 257u + 128u) / 256u;
    return word > 0xFFFFu ? uint16_t(0xFFFF) : uint16_t(word);
}

template <uint16_t (*MapL)(uint16_t), uint16_t (*MapChroma)(uint16_t)>
void AdaptLab16(const uint16_t* s, uint16_t* d)
{
    d[0] = MapL(s[0]);
    d[1] = MapChroma(s[1]);
    d[2] = MapChroma(s[2]);
}

template <uint16_t (*MapL)(uint16_t), uint16_t (*MapChroma)(uint16_t)>
void Adjust16(ColorDataType code, int32_t pixelCount, const uint16_t* source, uint16_t* destination,
              int32_t extra)
{
    if (!RowsUsable(source, destination, pixelCount, extra)) return;
    if (code == kColorGrayInverted)
        AdaptRow(code, pixelCount, source, destination, extra, true, InvertGray<uint16_t>);
    else if (code == kColorLabS)
        AdaptRow(code, pixelCount, source, destination, extra, true, AdaptLab16<MapL, MapChroma>);
    else
        CopyWholeRow(code, pixelCount, source, destination, extra);
}

}  // namespace

void PixelRowInvert8(ColorDataType code, int32_t pixelCount, const uint8_t* source,
                     uint8_t* destination, int32_t extraBytes)
{
    if (!RowsUsable(source, destination, pixelCount, extraBytes)) return;
    if (code == kColorRGB) {
        CopyWholeRow(code, pixelCount, source, destination, extraBytes);
        return;
    }
    const int channels = ColorGetChannelCount(code);
    const size_t bytes = size_t(pixelCount) * size_t(channels);
    // Without extra bytes the row is one run of channel bytes, inverted eight
    // at a time when the rows are the same or apart.
    const auto from = reinterpret_cast<uintptr_t>(source), to = reinterpret_cast<uintptr_t>(destination);
    if (extraBytes == 0 && (from == to || from + bytes <= to || to + bytes <= from)) {
        size_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            uint64_t word;
            std::memcpy(&word, source + i, 8);
            word = ~word;
            std::memcpy(destination + i, &word, 8);
        }
        for (; i < bytes; ++i) destination[i] = Inverted(source[i]);
        return;
    }
    AdaptRow(code, pixelCount, source, destination, extraBytes, false,
             [channels](const uint8_t* s, uint8_t* d) {
                 for (int c = 0; c < channels; ++c) d[c] = Inverted(s[c]);
             });
}

void PixelRowAdjustNColor8(ColorDataType code, int32_t pixelCount, const uint8_t* source,
                           uint8_t* destination, int32_t extraBytes)
{
    if (!RowsUsable(source, destination, pixelCount, extraBytes)) return;
    if (HasInvertedExtraInks(code)) {
        const int channels = ColorGetChannelCount(code);
        AdaptRow(code, pixelCount, source, destination, extraBytes, true,
                 [channels](const uint8_t* s, uint8_t* d) {
                     for (int c = 0; c < 4; ++c) d[c] = s[c];
                     for (int c = 4; c < channels; ++c) d[c] = Inverted(s[c]);
                 });
        return;
    }
    if (!AdjustGrayOrLab8(code, pixelCount, source, destination, extraBytes))
        CopyWholeRow(code, pixelCount, source, destination, extraBytes);
}

void PixelRowAdjust8(ColorDataType code, int32_t pixelCount, const uint8_t* source,
                     uint8_t* destination, int32_t extraBytes)
{
    if (!RowsUsable(source, destination, pixelCount, extraBytes)) return;
    if (!AdjustGrayOrLab8(code, pixelCount, source, destination, extraBytes))
        CopyWholeRow(code, pixelCount, source, destination, extraBytes);
}

void PixelRowAdjust16(ColorDataType code, int32_t pixelCount, const uint16_t* source,
                      uint16_t* destination, int32_t extraWords)
{
    Adjust16<LabLToFile, LabChromaToFile>(code, pixelCount, source, destination, extraWords);
}

void PixelRowAdjust16Back(ColorDataType code, int32_t pixelCount, const uint16_t* source,
                          uint16_t* destination, int32_t extraWords)
{
    Adjust16<LabLFromFile, LabChromaFromFile>(code, pixelCount, source, destination, extraWords);
}
