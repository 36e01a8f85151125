// What the two engines over LittleCMS share (the engine kind that stands in
// for the system's colour management, and the plug-in module): reading a
// profile through its file reference, the program's rendering intents in
// LittleCMS's terms, and the colour spaces and pixel formats of a profile
// list. Header-only, so that the plug-in module carries its own copy.
#pragma once
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"
#include "icc/Profile/IccHeaderCheck.h"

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
// read, 5010 when its header names no known version or space, 5001 when
// LittleCMS refuses the profile.
inline StatusCode IccLcmsOpenProfile(const FileSpec* file, cmsHPROFILE* outProfile)
{
    *outProfile = nullptr;
    MemFile* handle = nullptr;
    errno = 0;
    StatusCode status = MemFileOpen(file, 1, &handle);
    // A path that cannot be opened answers as the system does; one that is no
    // regular file (a named pipe) is refused as it is.
    if (status == kStatusFileCannotOpen && MemFileIsPath(file) && errno > 0 && errno <= 32767)
        return StatusCode(-errno);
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
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), length);
    if (profile == nullptr) return kIccLcmsProfileRefused;
    // LittleCMS takes a header of no known version or space as it stands
    // (it reads no tag yet); the program's own engine refuses it, and so
    // does this one.
    status = IccCheckStoredHeader(bytes.data(), length);
    if (status != kStatusOk) {
        cmsCloseProfile(profile);
        return status;
    }
    *outProfile = profile;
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

// A chain of profiles as the engines hand it to LittleCMS. A middle profile
// is passed twice, as the output of the link before it and the input of the
// link after it, but LittleCMS chooses each profile's direction from the
// space before it: the second copy of an abstract profile or a device link
// would apply it a second time, and the second copy of a profile whose
// device space is XYZ or Lab would again be used towards its device side, its
// device values taken for connection-space values. The former is passed
// once; at the latter the chain is cut, into one transform that ends in the
// profile's device values and one that starts from them.
struct IccLcmsChain {
    std::vector<cmsHPROFILE> profiles;
    std::vector<size_t> cuts;  // the indices in profiles where another transform begins
};

// Adds a profile to the chain; secondCopy marks the second copy of a middle
// profile. False when the profile is not added.
inline bool IccLcmsChainAdd(IccLcmsChain* chain, cmsHPROFILE profile, bool secondCopy)
{
    if (secondCopy) {
        const cmsProfileClassSignature deviceClass = cmsGetDeviceClass(profile);
        if (deviceClass == cmsSigAbstractClass || deviceClass == cmsSigLinkClass) return false;
        const cmsColorSpaceSignature space = cmsGetColorSpace(profile);
        if (space == cmsSigXYZData || space == cmsSigLabData) chain->cuts.push_back(chain->profiles.size());
    }
    chain->profiles.push_back(profile);
    return true;
}

// The transforms of a chain: the first profile and the count of piece k.
inline size_t IccLcmsChainPieces(const IccLcmsChain& chain)
{
    return chain.cuts.size() + 1;
}

inline void IccLcmsChainPiece(const IccLcmsChain& chain, size_t k, size_t* first, size_t* count)
{
    *first = k == 0 ? 0 : chain.cuts[k - 1];
    const size_t end = k < chain.cuts.size() ? chain.cuts[k] : chain.profiles.size();
    *count = end - *first;
}

// The connection space a chain ends in when its last profile is entered from
// its device side, as LittleCMS links the last piece (the first profile of a
// piece, and any profile after device values, from its device side; a link
// or an abstract profile always forwards); 0 when it ends elsewhere.
inline cmsColorSpaceSignature IccLcmsChainEndsInConnection(const IccLcmsChain& chain)
{
    if (chain.profiles.empty()) return cmsColorSpaceSignature(0);
    size_t first = 0, count = 0;
    IccLcmsChainPiece(chain, IccLcmsChainPieces(chain) - 1, &first, &count);
    cmsColorSpaceSignature current = cmsColorSpaceSignature(0);
    bool fromDevice = false;
    for (size_t i = first; i < first + count; ++i) {
        cmsHPROFILE profile = chain.profiles[i];
        const cmsProfileClassSignature deviceClass = cmsGetDeviceClass(profile);
        const bool forwards = deviceClass == cmsSigLinkClass || deviceClass == cmsSigAbstractClass;
        fromDevice = !forwards && (i == first || (current != cmsSigXYZData && current != cmsSigLabData));
        current = forwards || fromDevice ? cmsGetPCS(profile) : cmsGetColorSpace(profile);
    }
    return fromDevice && (current == cmsSigXYZData || current == cmsSigLabData) ? current
                                                                                : cmsColorSpaceSignature(0);
}

// LittleCMS applies absolute colorimetric and black-point compensation where
// two profiles meet, so a chain that ends in the connection space of its last
// profile would end media-relative, without them. For those intents such a
// chain ends in LittleCMS's identity profile of that space (D50 white, no
// black point), as its own calculator converts to Lab; version 2, so that no
// intent of its own version applies. *added is the profile added (the caller
// closes it) or null when none is needed; 21002 when it cannot be made.
inline StatusCode IccLcmsEndWithConnectionSpace(IccLcmsChain* chain, cmsUInt32Number intent, cmsBool bpc,
                                                cmsHPROFILE* added)
{
    *added = nullptr;
    if (intent != INTENT_ABSOLUTE_COLORIMETRIC && !bpc) return kStatusOk;
    const cmsColorSpaceSignature space = IccLcmsChainEndsInConnection(*chain);
    if (space == cmsColorSpaceSignature(0)) return kStatusOk;
    cmsHPROFILE identity = space == cmsSigLabData ? cmsCreateLab2Profile(nullptr) : cmsCreateXYZProfile();
    if (identity == nullptr) return 21002;
    cmsSetProfileVersion(identity, 2.1);
    try {
        chain->profiles.push_back(identity);
    } catch (...) {
        cmsCloseProfile(identity);
        return 21002;
    }
    *added = identity;
    return kStatusOk;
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
