#include "imageio/ImageBufferTransform.h"

#include "icc/Engine/IccPrecalc.h"
#include "icc/Transforms/IccTrafo.h"

#include <memory>

namespace {

ColorDataType TransformSourceSpace(const IccPrecalc* precalc, const IccTrafo* trafo)
{
    return precalc != nullptr ? IccGetPrecalcSourceSpace(precalc) : IccGetTrafoSourceSpace(trafo);
}

ColorDataType TransformDestSpace(const IccPrecalc* precalc, const IccTrafo* trafo)
{
    return precalc != nullptr ? IccGetPrecalcDestSpace(precalc) : IccGetTrafoDestSpace(trafo);
}

StatusCode CheckTransform(const ImageBuffer* source, const IccPrecalc* precalc, const IccTrafo* trafo)
{
    if (source == nullptr || (precalc == nullptr && trafo == nullptr)) return kStatusIllegalArgument;
    if (TransformSourceSpace(precalc, trafo) != source->colorSpace) return kStatusIllegalColorType;
    return kStatusOk;
}

// Unlocks a buffer locked here when the run ends.
struct PixelLock {
    explicit PixelLock(ImageBuffer* b) : buffer(b), address(static_cast<uint8_t*>(ImageBufferLock(b))) {}
    ~PixelLock() { ImageBufferUnlock(buffer); }
    PixelLock(const PixelLock&) = delete;
    PixelLock& operator=(const PixelLock&) = delete;
    ImageBuffer* buffer;
    uint8_t* address;
};

} // namespace

StatusCode ImageBufferTransform(ImageBuffer* source, ImageBuffer* destination, const IccPrecalc* precalc,
                                IccTrafo* trafo, ImageProgressProc progress, intptr_t user)
{
    if (destination == nullptr) return kStatusIllegalArgument;
    StatusCode status = CheckTransform(source, precalc, trafo);
    if (status != kStatusOk) return status;
    if (source->height != destination->height || source->width != destination->width) return kStatusPixmapSize;
    if (source->pixels == nullptr || destination->pixels == nullptr) return kStatusIllegalArgument;
    const bool inPlace = source == destination;
    PixelLock in(source);
    std::unique_ptr<PixelLock> outLock;
    uint8_t* out = in.address;
    if (!inPlace) {
        outLock = std::make_unique<PixelLock>(destination);
        out = outLock->address;
    }
    if (in.address == nullptr || out == nullptr) return kStatusIllegalArgument;
    const size_t inRow = size_t(source->width) * size_t(ImageBufferPixelSize(source));
    const size_t outRow = size_t(destination->width) * size_t(ImageBufferPixelSize(destination));
    for (int32_t row = 0; row < source->height && status == kStatusOk; ++row) {
        const uint8_t* from = in.address + inRow * size_t(row);
        uint8_t* to = out + outRow * size_t(row);
        status = precalc != nullptr
                     ? IccApplyPrecalc(precalc, source->width, from, to, source->extraChannels,
                                       destination->extraChannels, nullptr, nullptr)
                     : IccApplyTrafo(trafo, source->width, from, to, source->extraChannels,
                                     destination->extraChannels, nullptr);
        if (status == kStatusOk) {
            status = ImageProgressReport(progress, user,
                                         static_cast<int32_t>(int64_t(row) * kImageProgressDone / source->height));
        }
    }
    return status;
}

StatusCode ImageBufferTransformNew(ImageBuffer* source, ImageBuffer** out, const IccPrecalc* precalc,
                                   IccTrafo* trafo, ImageProgressProc progress, intptr_t user)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    StatusCode status = CheckTransform(source, precalc, trafo);
    if (status != kStatusOk) return status;
    ImageBuffer* made = nullptr;
    status = ImageBufferAllocate(&made, source->height, source->width, 0, TransformDestSpace(precalc, trafo),
                                 source->bitsPerSample);
    if (status != kStatusOk) return status;
    made->resolutionNumerator = source->resolutionNumerator;
    made->resolutionDenominator = source->resolutionDenominator;
    status = ImageBufferTransform(source, made, precalc, trafo, progress, user);
    if (status != kStatusOk) {
        ImageBufferFree(made);
        return status;
    }
    *out = made;
    return kStatusOk;
}
