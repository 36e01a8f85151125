// The transform front end: creating and freeing the handle, the own
// engine's two kinds, and the features that no engine has (black
// preservation for CMYK to CMYK, the gray polarity of outside engines).
#include "icc/Transforms/IccTrafo.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Arithmetic/NumQuantize.h"
#include "icc/Profile/IccTagTypes.h"
#include "icc/Transforms/IccTrafoEngines.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

bool IsOutsideEngine(IccEngineKind kind)
{
    return kind == kIccEngineSystem || kind == kIccEnginePluginOptimised || kind == kIccEnginePluginFull;
}

bool IsKnownKind(IccEngineKind kind)
{
    return kind == kIccEnginePrecalc || kind == kIccEngineSystem || kind == kIccEngineMatch ||
           kind == kIccEnginePluginOptimised || kind == kIccEnginePluginFull;
}

size_t SampleSize(const IccTrafo* trafo)
{
    return trafo->dataFormat == kIccTrafo16Bit ? 2 : 1;
}

void FreeEngine(IccTrafo* trafo)
{
    IccTrafoEngine* engine = trafo->engine;
    if (engine == nullptr) return;
    if (engine->precalc != nullptr) IccFreePrecalc(engine->precalc);
    if (engine->match != nullptr) IccFreeMatch(engine->match);
    if (engine->system != nullptr) IccFreeSystemEngine(engine->system);
    IccFreePluginEngine(engine);
    delete engine;
    trafo->engine = nullptr;
}

// The outside engines read the profiles their own way: LittleCMS takes a
// profile whose container is damaged, and some of them take a white or an
// adaptation matrix they cannot read as absent. Each profile is checked here
// as the own engine checks it, so that a damaged profile is refused by every
// engine alike. A file that is no profile at all, or cannot be read, is left
// to the engine, which answers for it as before.
StatusCode CheckOutsideEngineProfiles(int16_t count, const FileSpec* files)
{
    for (int i = 0; files != nullptr && i < count; ++i) {
        const StatusCode status = IccCheckEngineProfile(&files[i]);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

struct TrafoFreer {
    void operator()(IccTrafo* trafo) const { IccFreeTrafo(trafo); }
};

StatusCode NewPrecalcEngine(IccTrafo* trafo, ColorDataType sourceOverride, ColorDataType destOverride,
                            int16_t count, const FileSpec* files, const uint16_t* intents, int16_t quality)
{
    uint32_t flags = IccSetPrecalcFlag(0, 3, quality != 0 ? 6 : 7);
    flags = IccSetPrecalcFlag(flags, 2, uint32_t(trafo->dataFormat));
    // The record is read only while the table is filled, inside this call.
    IccPreserveBlackRecord record{};
    IccStageCallback callback = nullptr;
    if (trafo->black.enabled != 0 && trafo->black.mode == kIccBlackInsideEngine) {
        record.threshold = NumQuantize16(trafo->black.threshold, 0.0, 100.0);
        callback = IccPreserveBlackCallback;
    }
    const IccPrecalcParams params{};
    StatusCode status = IccNewPrecalcFromProfiles(sourceOverride, destOverride, count, files, intents, flags,
                                                  callback, callback != nullptr ? &record : nullptr, 1, &params,
                                                  &trafo->engine->precalc);
    if (status != kStatusOk) return status;
    trafo->sourceSpace = IccGetPrecalcSourceSpace(trafo->engine->precalc);
    trafo->destSpace = IccGetPrecalcDestSpace(trafo->engine->precalc);
    return kStatusOk;
}

StatusCode NewMatchEngine(IccTrafo* trafo, ColorDataType sourceOverride, ColorDataType destOverride, int16_t count,
                          const FileSpec* files, const uint16_t* intents)
{
    trafo->engine->match = IccNewMatch();
    if (trafo->engine->match == nullptr) return kStatusOutOfMemory;
    const StatusCode status =
        IccLinkProfileFiles(trafo->engine->match, sourceOverride, destOverride, count, files, intents);
    if (status != kStatusOk) return status;
    trafo->sourceSpace = IccGetMatchSourceSpace(trafo->engine->match);
    trafo->destSpace = IccGetMatchDestSpace(trafo->engine->match);
    return kStatusOk;
}

// Complements the gray sample of every pixel (the first of its stride).
void InvertGrayPixels(int16_t dataFormat, void* buffer, int32_t count, int32_t stride)
{
    for (int32_t i = 0; i < count; ++i) {
        if (dataFormat == kIccTrafo16Bit)
            IccInvertSamples(dataFormat, static_cast<uint16_t*>(buffer) + size_t(i) * size_t(stride), 1);
        else
            IccInvertSamples(dataFormat, static_cast<uint8_t*>(buffer) + size_t(i) * size_t(stride), 1);
    }
}

// Black preservation after the conversion: every pixel whose source K is at
// or above the threshold gets the conversion of its C, M, Y with K = 0 and
// keeps its source K.
template <typename Sample>
StatusCode RestoreBlack(IccTrafo* trafo, int32_t count, const Sample* source, Sample* destination,
                        int32_t sourceExtra, int32_t destExtra, uint32_t threshold)
{
    StatusCode status = kStatusOk;
    const size_t sourceStride = size_t(4 + sourceExtra), destStride = size_t(4 + destExtra);
    for (int32_t i = 0; i < count; ++i) {
        const Sample* in = source + size_t(i) * sourceStride;
        if (in[3] < threshold) continue;
        Sample* out = destination + size_t(i) * destStride;
        Sample pixel[4] = {in[0], in[1], in[2], 0};
        status = IccApplyTrafoCore(trafo, 1, pixel, pixel, 0, 0, nullptr);
        out[0] = pixel[0];
        out[1] = pixel[1];
        out[2] = pixel[2];
        out[3] = in[3];
    }
    return status;
}

} // namespace

StatusCode IccNewTrafo(IccEngineKind kind, ColorDataType sourceOverride, ColorDataType destOverride, int16_t count,
                       const FileSpec* files, const uint16_t* intents, int16_t quality, int16_t dataFormat,
                       const IccBlackPreservation* black, IccTrafo** outTrafo)
{
    if (outTrafo == nullptr) return kStatusIllegalArgument;
    *outTrafo = nullptr;
    if (kind == kIccEngineDefault) kind = kIccEnginePrecalc;
    if (!IsKnownKind(kind)) return kStatusIllegalArgument;
    std::unique_ptr<IccTrafo, TrafoFreer> trafo(new (std::nothrow) IccTrafo{});
    if (!trafo) return kStatusOutOfMemory;
    trafo->kind = kind;
    trafo->dataFormat = dataFormat;
    if (black != nullptr) trafo->black = *black;
    trafo->engine = new (std::nothrow) IccTrafoEngine;
    if (trafo->engine == nullptr) return kStatusOutOfMemory;

    StatusCode status = IsOutsideEngine(kind) ? CheckOutsideEngineProfiles(count, files) : StatusCode(kStatusOk);
    if (status != kStatusOk) return status;
    switch (kind) {
    case kIccEnginePrecalc:
        status = NewPrecalcEngine(trafo.get(), sourceOverride, destOverride, count, files, intents, quality);
        break;
    case kIccEngineMatch:
        status = NewMatchEngine(trafo.get(), sourceOverride, destOverride, count, files, intents);
        break;
    case kIccEngineSystem:
        status = IccNewSystemEngine(trafo.get(), sourceOverride, destOverride, count, files, intents);
        break;
    default:
        status = IccNewPluginEngine(trafo.get(), destOverride, count, files, intents);
        break;
    }
    if (status != kStatusOk) return status;
    trafo->sourceChannels = ColorGetChannelCount(trafo->sourceSpace);
    trafo->destChannels = ColorGetChannelCount(trafo->destSpace);
    *outTrafo = trafo.release();
    return kStatusOk;
}

StatusCode IccFreeTrafo(IccTrafo* trafo)
{
    if (trafo == nullptr || !IsKnownKind(trafo->kind)) return kStatusIllegalArgument;
    FreeEngine(trafo);
    delete trafo;
    return kStatusOk;
}

ColorDataType IccGetTrafoSourceSpace(const IccTrafo* trafo)
{
    return trafo == nullptr ? 0 : trafo->sourceSpace;
}

ColorDataType IccGetTrafoDestSpace(const IccTrafo* trafo)
{
    return trafo == nullptr ? 0 : trafo->destSpace;
}

void IccInvertSamples(int16_t dataFormat, void* buffer, int32_t count)
{
    if (buffer == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        if (dataFormat == kIccTrafo16Bit) {
            auto* words = static_cast<uint16_t*>(buffer);
            words[i] = uint16_t(0xFFFF - words[i]);
        } else {
            auto* bytes = static_cast<uint8_t*>(buffer);
            bytes[i] = uint8_t(0xFF - bytes[i]);
        }
    }
}

StatusCode IccApplyTrafoCore(IccTrafo* trafo, int32_t count, const void* source, void* destination,
                             int32_t sourceExtra, int32_t destExtra, LutProgress progress)
{
    if (trafo == nullptr || trafo->engine == nullptr) return kStatusIllegalArgument;
    switch (trafo->kind) {
    case kIccEnginePrecalc:
        return IccApplyPrecalc(trafo->engine->precalc, count, source, destination, sourceExtra, destExtra, nullptr,
                               progress);
    case kIccEngineMatch:
        return IccApplyMatchPixels(trafo->engine->match, nullptr, source, destination, count, trafo->sourceChannels,
                                   trafo->destChannels, sourceExtra, destExtra, int(SampleSize(trafo)));
    case kIccEngineSystem:
        return IccApplySystemEngine(trafo, count, source, destination, sourceExtra, destExtra);
    case kIccEnginePluginOptimised:
    case kIccEnginePluginFull:
        return IccApplyPluginEngine(trafo, count, source, destination, sourceExtra, destExtra);
    default:
        return kStatusIllegalArgument;
    }
}

StatusCode IccApplyTrafo(IccTrafo* trafo, int32_t count, const void* source, void* destination, int32_t sourceExtra,
                         int32_t destExtra, LutProgress progress)
{
    if (trafo == nullptr || source == nullptr || destination == nullptr || count < 0 || sourceExtra < 0 ||
        destExtra < 0)
        return kStatusIllegalArgument;
    const bool cmykToCmyk = trafo->sourceSpace == kColorCMYK && trafo->destSpace == kColorCMYK;
    const bool restoreBlack = cmykToCmyk && trafo->black.enabled != 0 && trafo->black.mode != kIccBlackInsideEngine;
    const bool sameBuffer = source == destination;
    // Restoring black needs the source pixels after the conversion: mode 2
    // converts from a copy; any other mode on one buffer is refused before a
    // pixel changes.
    if (restoreBlack && sameBuffer && trafo->black.mode != 2) return kStatusNotDefined;
    const size_t sourceStride = size_t(trafo->sourceChannels) + size_t(sourceExtra);
    const size_t sourceBytes = size_t(count) * sourceStride * SampleSize(trafo);
    std::vector<uint8_t> copy;
    const void* input = source;
    const bool invertSource = IsOutsideEngine(trafo->kind) && trafo->sourceSpace == kColorGray;
    // The outside engines read gray the other way round; they get a
    // complemented copy, so the caller's source never changes.
    if ((restoreBlack && sameBuffer) || invertSource) {
        try {
            copy.assign(static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + sourceBytes);
        } catch (const std::bad_alloc&) {
            return kStatusOutOfMemory;
        }
        if (invertSource) InvertGrayPixels(trafo->dataFormat, copy.data(), count, int32_t(sourceStride));
        input = copy.data();
    }
    StatusCode status = IccApplyTrafoCore(trafo, count, input, destination, sourceExtra, destExtra, progress);
    if (status == kStatusOk && IsOutsideEngine(trafo->kind) && trafo->destSpace == kColorGray)
        InvertGrayPixels(trafo->dataFormat, destination, count, trafo->destChannels + destExtra);
    if (status != kStatusOk || !restoreBlack) return status;
    // The black test reads the caller's own source samples.
    const void* blackSource = sameBuffer ? input : source;
    if (trafo->dataFormat == kIccTrafo16Bit)
        return RestoreBlack(trafo, count, static_cast<const uint16_t*>(blackSource),
                            static_cast<uint16_t*>(destination), sourceExtra, destExtra,
                            NumQuantize16(trafo->black.threshold, 0.0, 100.0));
    return RestoreBlack(trafo, count, static_cast<const uint8_t*>(blackSource), static_cast<uint8_t*>(destination),
                        sourceExtra, destExtra, NumQuantize8(trafo->black.threshold, 0.0, 100.0));
}
