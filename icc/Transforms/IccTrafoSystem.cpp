// Engine kind 3 over LittleCMS, which stands in for the system's colour
// management: one intent for the whole list, each middle profile passed
// twice (LittleCMS links a device profile in the middle only as an output
// followed by an input), pixels in LittleCMS's own 8- and 16-bit formats
// with the extra samples skipped. 8-bit XYZ, which LittleCMS has no format
// for, goes through the engine's 16-bit words.
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/LogChannels.h"
#include "icc/Transforms/IccLcmsBridge.h"
#include "icc/Transforms/IccTrafoEngines.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

struct IccSystemEngine {
    std::vector<cmsHPROFILE> profiles;  // the linked list, middle profiles twice
    std::vector<cmsHPROFILE> opened;    // each profile once, closed at the end
    cmsUInt32Number intent = INTENT_PERCEPTUAL;
    cmsUInt32Number flags = 0;
    // The transform for the extra samples of the last call; rebuilt when
    // they change, since LittleCMS fixes the pixel layout per transform.
    cmsHTRANSFORM transform = nullptr;
    int32_t sourceExtra = -1;
    int32_t destExtra = -1;

    ~IccSystemEngine()
    {
        if (transform != nullptr) cmsDeleteTransform(transform);
        for (cmsHPROFILE profile : opened) cmsCloseProfile(profile);
    }
};

namespace {

inline constexpr StatusCode kStatusTransformRefused = 21201;

// LittleCMS's messages go to the log as text, never as a format.
void LogLcmsError(cmsContext, cmsUInt32Number, const char* text)
{
    LogPrintf(0, "%s", text);
}

// 8-bit XYZ is handed to LittleCMS as the engine's 16-bit words.
bool WidensToWords(ColorDataType space, int16_t dataFormat)
{
    return space == kColorXYZ && dataFormat == kIccTrafo8Bit;
}

StatusCode BuildTransform(IccTrafo* trafo, int32_t sourceExtra, int32_t destExtra)
{
    IccSystemEngine* engine = trafo->engine->system;
    if (engine->transform != nullptr && engine->sourceExtra == sourceExtra && engine->destExtra == destExtra)
        return kStatusOk;
    if (engine->transform != nullptr) cmsDeleteTransform(engine->transform);
    engine->transform = nullptr;
    const uint32_t bytes = trafo->dataFormat == kIccTrafo16Bit ? 2 : 1;
    const bool widenIn = WidensToWords(trafo->sourceSpace, trafo->dataFormat);
    const bool widenOut = WidensToWords(trafo->destSpace, trafo->dataFormat);
    const cmsUInt32Number in = IccLcmsFormat(trafo->sourceSpace, widenIn ? 2 : bytes, widenIn ? 0 : sourceExtra, false);
    const cmsUInt32Number out = IccLcmsFormat(trafo->destSpace, widenOut ? 2 : bytes, widenOut ? 0 : destExtra, false);
    engine->transform = cmsCreateMultiprofileTransform(engine->profiles.data(), cmsUInt32Number(engine->profiles.size()),
                                                       in, out, engine->intent, engine->flags);
    if (engine->transform == nullptr) return kStatusTransformRefused;
    engine->sourceExtra = sourceExtra;
    engine->destExtra = destExtra;
    return kStatusOk;
}

} // namespace

uint16_t IccSystemEngineIntent(int16_t count, const uint16_t* intents)
{
    if (intents == nullptr) return 0;
    for (int i = 0; i < count; ++i) {
        const int entry = std::max(0, std::min(i, count - 2));
        if (intents[entry] != kIccLcmsHeaderIntent) return intents[entry];
    }
    return 0;
}

StatusCode IccNewSystemEngine(IccTrafo* trafo, ColorDataType sourceOverride, ColorDataType destOverride,
                              int16_t count, const FileSpec* files, const uint16_t* intents)
{
    static std::once_flag logInstalled;
    std::call_once(logInstalled, [] { cmsSetLogErrorHandler(LogLcmsError); });
    if (count < 1 || files == nullptr) return kStatusIllegalArgument;
    auto* engine = new (std::nothrow) IccSystemEngine;
    if (engine == nullptr) return kStatusOutOfMemory;
    trafo->engine->system = engine;
    for (int i = 0; i < count; ++i) {
        cmsHPROFILE profile = nullptr;
        const StatusCode status = IccLcmsOpenProfile(&files[i], &profile);
        if (status != kStatusOk) return status;
        engine->opened.push_back(profile);
        engine->profiles.push_back(profile);
        if (i > 0 && i < count - 1) engine->profiles.push_back(profile);
    }
    cmsBool bpc = FALSE;
    StatusCode status = IccLcmsIntent(IccSystemEngineIntent(count, intents), nullptr, &engine->intent, &bpc);
    if (status != kStatusOk) return status;
    engine->flags = bpc ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
    trafo->sourceSpace = sourceOverride != 0 ? sourceOverride : ColorDataType(cmsGetColorSpace(engine->opened.front()));
    // A profile alone converts to its connection space (a device link's
    // output space), as the own engine's chain of one profile does.
    const cmsColorSpaceSignature last =
        count == 1 ? cmsGetPCS(engine->opened.back()) : cmsGetColorSpace(engine->opened.back());
    trafo->destSpace = destOverride != 0 ? destOverride : ColorDataType(last);
    const bool widens = WidensToWords(trafo->sourceSpace, trafo->dataFormat) ||
                        WidensToWords(trafo->destSpace, trafo->dataFormat);
    if (widens && (ColorGetChannelCount(trafo->sourceSpace) > kIccStageChannels ||
                   ColorGetChannelCount(trafo->destSpace) > kIccStageChannels))
        return kStatusIllegalArgument;
    return BuildTransform(trafo, 0, 0);
}

StatusCode IccApplySystemEngine(IccTrafo* trafo, int32_t count, const void* source, void* destination,
                                int32_t sourceExtra, int32_t destExtra)
{
    IccSystemEngine* engine = trafo->engine->system;
    if (engine == nullptr) return kStatusIllegalArgument;
    if (BuildTransform(trafo, sourceExtra, destExtra) != kStatusOk) return kStatusGeneralError;
    if (count == 0) return kStatusOk;
    const bool widenIn = WidensToWords(trafo->sourceSpace, trafo->dataFormat);
    const bool widenOut = WidensToWords(trafo->destSpace, trafo->dataFormat);
    if (!widenIn && !widenOut) {
        cmsDoTransform(engine->transform, source, destination, cmsUInt32Number(count));
        return kStatusOk;
    }
    // Pixel by pixel through 16-bit words on the XYZ side.
    const size_t sourceStride = size_t(trafo->sourceChannels + sourceExtra);
    const size_t destStride = size_t(trafo->destChannels + destExtra);
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < count; ++i) {
        uint16_t wordsIn[kIccStageChannels] = {}, wordsOut[kIccStageChannels] = {};
        const uint8_t* pixelIn = in + size_t(i) * sourceStride;
        uint8_t* pixelOut = out + size_t(i) * destStride;
        uint8_t bytesOut[kIccStageChannels] = {};
        if (widenIn) IccExpandSamples(pixelIn, wordsIn, trafo->sourceSpace, 1);
        cmsDoTransform(engine->transform, widenIn ? static_cast<const void*>(wordsIn) : pixelIn,
                       widenOut ? static_cast<void*>(wordsOut) : bytesOut, 1);
        if (widenOut)
            IccShrinkSamples(wordsOut, pixelOut, trafo->destSpace, 1);
        else
            std::copy(bytesOut, bytesOut + trafo->destChannels, pixelOut);
    }
    return kStatusOk;
}

void IccFreeSystemEngine(IccSystemEngine* engine)
{
    delete engine;
}
