// What the two engines over LittleCMS share (the engine kind that stands in
// for the system's colour management, and the plug-in module): reading a
// profile through its file reference, the program's rendering intents in
// LittleCMS's terms, and the colour spaces and pixel formats of a profile
// list. Header-only, so that the plug-in module carries its own copy.
#pragma once
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"

#include <lcms2.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr StatusCode kIccLcmsProfileRefused = 5001;   // "This ICC profile could not be opened."
inline constexpr StatusCode kIccLcmsIntentRefused = 8001;    // "kelRenderOptInvalid"
inline constexpr uint16_t kIccLcmsIntentBlackPoint = 4;      // relative colorimetric with black-point scaling
inline constexpr uint16_t kIccLcmsIntentOwnEngineOnly = 1028; // a rendering option only the own engine has
inline constexpr uint16_t kIccLcmsHeaderIntent = 0xFFFF;

// The profile's bytes through MemFileOpen (a path or a memory range) into
// LittleCMS. Minus errno (or the open's status) when the file cannot be
// read, 5001 when LittleCMS refuses the profile.
inline StatusCode IccLcmsOpenProfile(const FileSpec* file, cmsHPROFILE* outProfile)
{
    *outProfile = nullptr;
    MemFile* handle = nullptr;
    errno = 0;
    StatusCode status = MemFileOpen(file, 1, &handle);
    // A path that cannot be opened answers as the system does.
    if (status != kStatusOk && MemFileIsPath(file) && errno > 0 && errno <= 32767) return StatusCode(-errno);
    if (status != kStatusOk) return status;
    struct Closer {
        void operator()(MemFile* h) const { MemFileClose(h); }
    };
    const std::unique_ptr<MemFile, Closer> opened(handle);
    uint32_t length = 0;
    status = MemFileGetLength(handle, &length);
    if (status != kStatusOk) return status;
    if (length == 0) return kIccLcmsProfileRefused;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(length);
    } catch (...) {
        return 21002;
    }
    status = MemFileRead(handle, length, nullptr, bytes.data());
    if (status != kStatusOk) return status;
    *outProfile = cmsOpenProfileFromMem(bytes.data(), length);
    if (*outProfile == nullptr) return kIccLcmsProfileRefused;
    return kStatusOk;
}

// The program's intent for one profile: 0..3 as they are, 4 relative with
// black-point compensation, 0xFFFF the profile's header intent; 1028 is
// refused with 8001.
inline StatusCode IccLcmsIntent(uint16_t intent, cmsHPROFILE profile, cmsUInt32Number* outIntent, cmsBool* outBpc)
{
    *outBpc = FALSE;
    if (intent == kIccLcmsIntentOwnEngineOnly) return kIccLcmsIntentRefused;
    if (intent == kIccLcmsHeaderIntent) {
        *outIntent = profile != nullptr ? cmsGetHeaderRenderingIntent(profile) : cmsUInt32Number(INTENT_PERCEPTUAL);
    } else if (intent == kIccLcmsIntentBlackPoint) {
        *outIntent = INTENT_RELATIVE_COLORIMETRIC;
        *outBpc = TRUE;
    } else {
        *outIntent = intent;
    }
    return kStatusOk;
}

// The input and output colour spaces of a profile list as LittleCMS links
// it: after a device side a profile is used from its device side, after the
// connection space towards its device side; a link always forwards.
inline void IccLcmsListSpaces(const std::vector<cmsHPROFILE>& profiles, cmsColorSpaceSignature* input,
                              cmsColorSpaceSignature* output)
{
    cmsColorSpaceSignature post = cmsGetColorSpace(profiles.front());
    *input = post;
    for (cmsHPROFILE profile : profiles) {
        const bool fromDevice = post != cmsSigXYZData && post != cmsSigLabData;
        if (fromDevice || cmsGetDeviceClass(profile) == cmsSigLinkClass)
            post = cmsGetPCS(profile);
        else
            post = cmsGetColorSpace(profile);
    }
    *output = post;
}

// The pixel format of a colour space: bytes 1 or 2 (0 with isFloat for
// doubles) and extra samples that LittleCMS skips.
inline cmsUInt32Number IccLcmsFormat(uint32_t space, uint32_t bytes, uint32_t extra, bool isFloat)
{
    const auto signature = static_cast<cmsColorSpaceSignature>(space);
    return COLORSPACE_SH(uint32_t(_cmsLCMScolorSpace(signature))) |
           CHANNELS_SH(uint32_t(cmsChannelsOfColorSpace(signature))) | BYTES_SH(bytes) | EXTRA_SH(extra) |
           FLOAT_SH(isFloat ? 1u : 0u);
}
