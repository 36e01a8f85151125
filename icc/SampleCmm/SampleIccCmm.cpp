// The plug-in colour-matching module, built as libsampleICCCmm.so over
// LittleCMS. It collects profiles with their intents, links them into one
// double-precision transform (or one per piece of a chain that LittleCMS
// cannot link whole, IccLcmsChain) and converts single colours whose channels
// are given as 0..1 in the program's engine encodings. It carries its own
// copy of the foundation to read the file references it is handed, and
// exports only its seven entry points.
#include "icc/Transforms/IccLcmsBridge.h"
#include "icc/SampleCmm/SampleIccCmmApi.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

struct CmmInstance {
    std::vector<cmsHPROFILE> opened;  // each profile added, closed at the end
    IccLcmsChain chain;               // the profiles as linked
    std::vector<uint16_t> intents;    // one per profile of the chain
    FileSpec lastFile;                // the file of the last profile added
    bool optimise = true;
    std::vector<cmsHTRANSFORM> transforms;  // one per piece of the chain
    cmsColorSpaceSignature source = cmsColorSpaceSignature(0);
    cmsColorSpaceSignature dest = cmsColorSpaceSignature(0);

    ~CmmInstance()
    {
        for (cmsHTRANSFORM transform : transforms) cmsDeleteTransform(transform);
        for (cmsHPROFILE profile : opened) cmsCloseProfile(profile);
    }
};

// The profiles come in links of two, a profile alone being a link of its
// own: where a link begins with the file the link before it ended with,
// that profile is the middle of the chain.
bool SameFile(const FileSpec& a, const FileSpec& b)
{
    if (a.HoldsPath() != b.HoldsPath()) return false;
    if (a.HoldsPath()) return std::strcmp(a.Path(), b.Path()) == 0;
    const MemFile* x = a.Memory();
    const MemFile* y = b.Memory();
    return x->data == y->data && x->block == y->block && x->size == y->size;
}

// Ink spaces are 0..100 % in LittleCMS's double formats.
bool IsInkSpace(cmsColorSpaceSignature space)
{
    switch (_cmsLCMScolorSpace(space)) {
    case PT_CMY:
    case PT_CMYK:
    case PT_MCH5:
    case PT_MCH6:
    case PT_MCH7:
    case PT_MCH8:
    case PT_MCH9:
    case PT_MCH10:
    case PT_MCH11:
    case PT_MCH12:
    case PT_MCH13:
    case PT_MCH14:
    case PT_MCH15:
        return true;
    default:
        return false;
    }
}

// The engine's 16-bit encodings, as fractions of 65535: Lab L 0..100 and
// a, b -128..127; XYZ 0..1.99997; everything else the format's full range.
constexpr double kXyzTop = 65535.0 / 32768.0;

void ToLcms(cmsColorSpaceSignature space, const double* unit, double* out, int channels)
{
    if (space == cmsSigLabData) {
        out[0] = unit[0] * 100.0;
        out[1] = unit[1] * 255.0 - 128.0;
        out[2] = unit[2] * 255.0 - 128.0;
        return;
    }
    const double scale = space == cmsSigXYZData ? kXyzTop : IsInkSpace(space) ? 100.0 : 1.0;
    for (int k = 0; k < channels; ++k) out[k] = unit[k] * scale;
}

void FromLcms(cmsColorSpaceSignature space, const double* value, double* unit, int channels)
{
    if (space == cmsSigLabData) {
        unit[0] = value[0] / 100.0;
        unit[1] = (value[1] + 128.0) / 255.0;
        unit[2] = (value[2] + 128.0) / 255.0;
    } else {
        const double scale = space == cmsSigXYZData ? kXyzTop : IsInkSpace(space) ? 100.0 : 1.0;
        for (int k = 0; k < channels; ++k) unit[k] = value[k] / scale;
    }
    for (int k = 0; k < channels; ++k) unit[k] = std::clamp(unit[k], 0.0, 1.0);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void* iccCMM_NewInstance()
{
    return new (std::nothrow) CmmInstance;
}

__attribute__((visibility("default"))) void iccCMM_DeleteInstance(void** instance)
{
    if (instance == nullptr) return;
    delete static_cast<CmmInstance*>(*instance);
    *instance = nullptr;
}

__attribute__((visibility("default"))) int32_t iccCMM_AddProfile(void* instance, const FileSpec* file, int32_t intent,
                                                                 int32_t flag)
{
    auto* cmm = static_cast<CmmInstance*>(instance);
    if (cmm == nullptr || file == nullptr || !cmm->transforms.empty()) return kStatusIllegalArgument;
    if (uint16_t(intent) == kIccLcmsIntentOwnEngineOnly) return kIccLcmsIntentRefused;
    cmsHPROFILE profile = nullptr;
    const StatusCode status = IccLcmsOpenProfile(file, &profile);
    if (status != kStatusOk) return status;
    const size_t position = cmm->opened.size();
    const bool middle = position >= 2 && position % 2 == 0 && SameFile(*file, cmm->lastFile);
    try {
        cmm->opened.push_back(profile);
    } catch (...) {
        cmsCloseProfile(profile);
        return 21002;
    }
    cmm->lastFile = *file;
    try {
        if (IccLcmsChainAdd(&cmm->chain, profile, middle)) cmm->intents.push_back(uint16_t(intent));
    } catch (...) {
        return 21002;
    }
    if (flag != kIccCmmFlagOptimise) cmm->optimise = false;
    return kStatusOk;
}

__attribute__((visibility("default"))) int32_t iccCMM_PrepareForComputation(void* instance)
{
    auto* cmm = static_cast<CmmInstance*>(instance);
    if (cmm == nullptr || cmm->opened.empty() || !cmm->transforms.empty()) return kStatusIllegalArgument;
    const std::vector<cmsHPROFILE>& profiles = cmm->chain.profiles;
    const size_t n = profiles.size();
    if (cmm->intents.size() != n) return kStatusIllegalArgument;
    std::vector<cmsUInt32Number> intents(n);
    std::vector<cmsBool> bpc(n);
    std::vector<cmsFloat64Number> adaptation(n, 1.0);
    for (size_t i = 0; i < n; ++i) {
        const StatusCode status = IccLcmsIntent(cmm->intents[i], profiles[i], &intents[i], &bpc[i]);
        if (status != kStatusOk) return status;
    }
    // The intent of a last step into the connection space, kept by an
    // identity profile after it with that step's intent.
    cmsHPROFILE identity = nullptr;
    StatusCode status = IccLcmsEndWithConnectionSpace(&cmm->chain, intents.back(), bpc.back(), &identity);
    if (identity != nullptr) {
        try {
            cmm->opened.push_back(identity);
            intents.push_back(intents.back());
            bpc.push_back(bpc.back());
            adaptation.push_back(1.0);
        } catch (...) {
            return 21002;
        }
    }
    if (status != kStatusOk) return status;
    IccLcmsListSpaces(profiles, &cmm->source, &cmm->dest);
    const cmsUInt32Number flags = cmm->optimise ? 0 : cmsFLAGS_NOOPTIMIZE;
    for (size_t k = 0; k < IccLcmsChainPieces(cmm->chain); ++k) {
        size_t first = 0, count = 0;
        IccLcmsChainPiece(cmm->chain, k, &first, &count);
        std::vector<cmsHPROFILE> piece(profiles.begin() + ptrdiff_t(first),
                                       profiles.begin() + ptrdiff_t(first + count));
        cmsColorSpaceSignature in, out;
        IccLcmsListSpaces(piece, &in, &out);
        cmsHTRANSFORM transform = cmsCreateExtendedTransform(
            nullptr, cmsUInt32Number(count), piece.data(), &bpc[first], &intents[first], &adaptation[first], nullptr, 0,
            IccLcmsFormat(in, 0, 0, true), IccLcmsFormat(out, 0, 0, true), flags);
        if (transform == nullptr) return kStatusGeneralError;
        cmm->transforms.push_back(transform);
    }
    return kStatusOk;
}

__attribute__((visibility("default"))) void iccCMM_ApplyProfiles(void* instance, const double* input, double* output)
{
    auto* cmm = static_cast<CmmInstance*>(instance);
    if (cmm == nullptr || cmm->transforms.empty() || input == nullptr || output == nullptr) return;
    const int inChannels = cmsChannelsOfColorSpace(cmm->source), outChannels = cmsChannelsOfColorSpace(cmm->dest);
    if (inChannels <= 0 || outChannels <= 0 || inChannels > cmsMAXCHANNELS || outChannels > cmsMAXCHANNELS) return;
    double in[cmsMAXCHANNELS] = {}, out[cmsMAXCHANNELS] = {};
    ToLcms(cmm->source, input, in, inChannels);
    // Between the pieces the device values pass in LittleCMS's own doubles.
    for (cmsHTRANSFORM transform : cmm->transforms) {
        cmsDoTransform(transform, in, out, 1);
        std::copy(out, out + cmsMAXCHANNELS, in);
    }
    FromLcms(cmm->dest, out, output, outChannels);
}

__attribute__((visibility("default"))) uint32_t iccCMM_GetSourceSpace(void* instance)
{
    auto* cmm = static_cast<CmmInstance*>(instance);
    return cmm != nullptr ? uint32_t(cmm->source) : 0;
}

__attribute__((visibility("default"))) uint32_t iccCMM_GetDestSpace(void* instance)
{
    auto* cmm = static_cast<CmmInstance*>(instance);
    return cmm != nullptr ? uint32_t(cmm->dest) : 0;
}

} // extern "C"

// The entry points keep the shapes the program binds.
static_assert(std::is_same_v<decltype(&iccCMM_NewInstance), IccCmmNewInstanceProc>);
static_assert(std::is_same_v<decltype(&iccCMM_DeleteInstance), IccCmmDeleteInstanceProc>);
static_assert(std::is_same_v<decltype(&iccCMM_AddProfile), IccCmmAddProfileProc>);
static_assert(std::is_same_v<decltype(&iccCMM_PrepareForComputation), IccCmmPrepareProc>);
static_assert(std::is_same_v<decltype(&iccCMM_ApplyProfiles), IccCmmApplyProc>);
static_assert(std::is_same_v<decltype(&iccCMM_GetSourceSpace), IccCmmSpaceProc>);
static_assert(std::is_same_v<decltype(&iccCMM_GetDestSpace), IccCmmSpaceProc>);
