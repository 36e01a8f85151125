// The plug-in colour-matching module, built as libsampleICCCmm.so over
// LittleCMS. It collects profiles with their intents, links them into one
// double-precision transform and converts single colours whose channels are
// given as 0..1 in the program's engine encodings. It carries its own copy of
// the foundation to read the file references it is handed, and exports only
// its seven entry points.
#include "icc/Transforms/IccLcmsBridge.h"
#include "icc/SampleCmm/SampleIccCmmApi.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

struct CmmInstance {
    std::vector<cmsHPROFILE> profiles;
    std::vector<uint16_t> intents;
    bool optimise = true;
    cmsHTRANSFORM transform = nullptr;
    cmsColorSpaceSignature source = cmsColorSpaceSignature(0);
    cmsColorSpaceSignature dest = cmsColorSpaceSignature(0);

    ~CmmInstance()
    {
        if (transform != nullptr) cmsDeleteTransform(transform);
        for (cmsHPROFILE profile : profiles) cmsCloseProfile(profile);
    }
};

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
    if (cmm == nullptr || file == nullptr || cmm->transform != nullptr) return kStatusIllegalArgument;
    if (uint16_t(intent) == kIccLcmsIntentOwnEngineOnly) return kIccLcmsIntentRefused;
    cmsHPROFILE profile = nullptr;
    const StatusCode status = IccLcmsOpenProfile(file, &profile);
    if (status != kStatusOk) return status;
    try {
        cmm->profiles.push_back(profile);
    } catch (...) {
        cmsCloseProfile(profile);
        return 21002;
    }
    cmm->intents.push_back(uint16_t(intent));
    if (flag != kIccCmmFlagOptimise) cmm->optimise = false;
    return kStatusOk;
}

__attribute__((visibility("default"))) int32_t iccCMM_PrepareForComputation(void* instance)
{
    auto* cmm = static_cast<CmmInstance*>(instance);
    if (cmm == nullptr || cmm->profiles.empty() || cmm->transform != nullptr) return kStatusIllegalArgument;
    const size_t n = cmm->profiles.size();
    std::vector<cmsUInt32Number> intents(n);
    std::vector<cmsBool> bpc(n);
    std::vector<cmsFloat64Number> adaptation(n, 1.0);
    for (size_t i = 0; i < n; ++i) {
        const StatusCode status = IccLcmsIntent(cmm->intents[i], cmm->profiles[i], &intents[i], &bpc[i]);
        if (status != kStatusOk) return status;
    }
    IccLcmsListSpaces(cmm->profiles, &cmm->source, &cmm->dest);
    const cmsUInt32Number flags = cmm->optimise ? 0 : cmsFLAGS_NOOPTIMIZE;
    cmm->transform = cmsCreateExtendedTransform(nullptr, cmsUInt32Number(n), cmm->profiles.data(), bpc.data(),
                                                intents.data(), adaptation.data(), nullptr, 0,
                                                IccLcmsFormat(cmm->source, 0, 0, true),
                                                IccLcmsFormat(cmm->dest, 0, 0, true), flags);
    return cmm->transform != nullptr ? kStatusOk : kStatusGeneralError;
}

__attribute__((visibility("default"))) void iccCMM_ApplyProfiles(void* instance, const double* input, double* output)
{
    auto* cmm = static_cast<CmmInstance*>(instance);
    if (cmm == nullptr || cmm->transform == nullptr || input == nullptr || output == nullptr) return;
    const int inChannels = cmsChannelsOfColorSpace(cmm->source), outChannels = cmsChannelsOfColorSpace(cmm->dest);
    if (inChannels <= 0 || outChannels <= 0 || inChannels > cmsMAXCHANNELS || outChannels > cmsMAXCHANNELS) return;
    double in[cmsMAXCHANNELS] = {}, out[cmsMAXCHANNELS] = {};
    ToLcms(cmm->source, input, in, inChannels);
    cmsDoTransform(cmm->transform, in, out, 1);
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
