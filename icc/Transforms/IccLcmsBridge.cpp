// What the two engines over LittleCMS share; compiled into the program's ICC
// library and, as its own copy, into the plug-in module.
#include "icc/Transforms/IccLcmsBridge.h"

#include "icc/Profile/IccHeaderCheck.h"

#include <cerrno>
#include <memory>

// Turns profile files and intent numbers into what LittleCMS takes, and arranges opened profiles
// into chains it can link. A chain is built by adding profiles in order, with a cut where a second
// copy must begin another transform, and is then read piece by piece. The step that ends a chain
// in an identity profile looks at the last piece only, so it belongs after the last profile has
// been added. Nothing is kept between calls, and a chain only lists its handles without closing
// them.
StatusCode IccLcmsOpenProfile(const FileSpec* file, cmsHPROFILE* outProfile)
{
    *outProfile = nullptr;
    MemFile* handle = nullptr;
    // Cleared first, so that a value left by an earlier call is not reported as the reason this
    // open failed.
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
    // From here on every return closes the file.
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
    // LittleCMS copies a memory block it opens for reading, so the profile outlives the local
    // buffer.
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), length);
    if (profile == nullptr) return kIccLcmsProfileRefused;
    // LittleCMS takes a header of no known version or space as it stands
    // (it reads no tag yet); the program's own engine refuses it, and so
    // does this one.
    status = IccCheckStoredHeader(bytes.data(), length);
    if (status != kStatusOk) {
        // The handle has not been given to the caller yet, so it has to be closed here.
        cmsCloseProfile(profile);
        return status;
    }
    *outProfile = profile;
    return kStatusOk;
}

StatusCode IccLcmsIntent(uint16_t intent, cmsHPROFILE profile, cmsUInt32Number* outIntent, cmsBool* outBpc)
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

void IccLcmsListSpaces(const std::vector<cmsHPROFILE>& profiles, cmsColorSpaceSignature* input,
                       cmsColorSpaceSignature* output)
{
    // The list must not be empty. For an RGB and a CMYK profile that both connect through Lab,
    // post goes from RGB to Lab to CMYK.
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

bool IccLcmsChainAdd(IccLcmsChain* chain, cmsHPROFILE profile, bool secondCopy)
{
    if (secondCopy) {
        const cmsProfileClassSignature deviceClass = cmsGetDeviceClass(profile);
        if (deviceClass == cmsSigAbstractClass || deviceClass == cmsSigLinkClass) return false;
        const cmsColorSpaceSignature space = cmsGetColorSpace(profile);
        // Taken before the push, the size is the index the second copy is about to get, so the
        // next piece starts with that copy.
        if (space == cmsSigXYZData || space == cmsSigLabData) chain->cuts.push_back(chain->profiles.size());
    }
    chain->profiles.push_back(profile);
    return true;
}

size_t IccLcmsChainPieces(const IccLcmsChain& chain)
{
    return chain.cuts.size() + 1;
}

// k must be below the piece count. With five profiles and a cut at 2, piece 0 is first 0, count 2
// and piece 1 is first 2, count 3.
void IccLcmsChainPiece(const IccLcmsChain& chain, size_t k, size_t* first, size_t* count)
{
    *first = k == 0 ? 0 : chain.cuts[k - 1];
    const size_t end = k < chain.cuts.size() ? chain.cuts[k] : chain.profiles.size();
    *count = end - *first;
}

cmsColorSpaceSignature IccLcmsChainEndsInConnection(const IccLcmsChain& chain)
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
        // Set anew for each profile, so after the loop it tells how the last one was entered. RGB
        // then CMYK over Lab ends in CMYK and gives 0; a further CMYK profile is entered from its
        // device side and gives Lab.
        fromDevice = !forwards && (i == first || (current != cmsSigXYZData && current != cmsSigLabData));
        current = forwards || fromDevice ? cmsGetPCS(profile) : cmsGetColorSpace(profile);
    }
    return fromDevice && (current == cmsSigXYZData || current == cmsSigLabData) ? current
                                                                                : cmsColorSpaceSignature(0);
}

StatusCode IccLcmsEndWithConnectionSpace(IccLcmsChain* chain, cmsUInt32Number intent, cmsBool bpc,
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
        // The chain did not take the handle, so nobody else could close it.
        cmsCloseProfile(identity);
        return 21002;
    }
    *added = identity;
    return kStatusOk;
}

cmsUInt32Number IccLcmsFormat(uint32_t space, uint32_t bytes, uint32_t extra, bool isFloat)
{
    const auto signature = static_cast<cmsColorSpaceSignature>(space);
    // The byte field has three bits, too few for the 8 of a double, which is why doubles are
    // written as 0.
    return COLORSPACE_SH(uint32_t(_cmsLCMScolorSpace(signature))) |
           CHANNELS_SH(uint32_t(cmsChannelsOfColorSpace(signature))) | BYTES_SH(bytes) | EXTRA_SH(extra) |
           FLOAT_SH(isFloat ? 1u : 0u);
}
