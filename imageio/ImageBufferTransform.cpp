#include "imageio/ImageBufferTransform.h"

#include "icc/Engine/IccPrecalc.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Transforms/IccTrafo.h"
#include "icc/Transforms/IccTrafoEngines.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/Memory.h"
#include "foundation/System/ParallelRows.h"
#include "imageio/ImageBufferPixels.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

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

// What the transform reads and writes per pixel: bytes per sample (1 or 2;
// 0 when it says neither) and its colour channels on each side. A
// precalculated table takes the samples of its entry size.
struct TransformLayout {
    int32_t sampleBytes = 0;
    int32_t inChannels = 0;
    int32_t outChannels = 0;
};

TransformLayout LayoutOf(const IccPrecalc* precalc, const IccTrafo* trafo)
{
    TransformLayout layout;
    if (precalc != nullptr) {
        if (precalc->lut == nullptr) return layout;
        const uint32_t entry = precalc->lut->entrySize;
        layout.sampleBytes = entry == 1 || entry == 2 ? int32_t(entry) : 0;
        layout.inChannels = int32_t(precalc->lut->inputs);
        layout.outChannels = int32_t(precalc->lut->outputs);
        return layout;
    }
    layout.sampleBytes = trafo->dataFormat == kIccTrafo8Bit ? 1 : trafo->dataFormat == kIccTrafo16Bit ? 2 : 0;
    layout.inChannels = trafo->sourceChannels;
    layout.outChannels = trafo->destChannels;
    return layout;
}

// A buffer the transform may read or write: its samples of the transform's
// size, its colour channels the transform's on that side, its extra
// channels counted, and a pixel block that holds the whole picture. Any
// other buffer would be read or written past its pixels, or its words read
// as bytes.
bool FitsTransform(const ImageBuffer* buffer, int32_t sampleBytes, int32_t channels)
{
    if (buffer->bitsPerSample < 1 || buffer->bitsPerSample > 16 || buffer->extraChannels < 0) return false;
    if (sampleBytes == 0 || ImageBufferBytesPerSample(buffer) != sampleBytes) return false;
    if (channels <= 0 || ColorGetChannelCount(buffer->colorSpace) != channels) return false;
    return buffer->pixels != nullptr && MemGetSize(buffer->pixels) >= ImageBufferByteSize(buffer);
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

// The engine's own transforms may run on several threads at once: they only
// read their tables. The outside engines are left to one thread.
bool SharesOut(const IccPrecalc* precalc, const IccTrafo* trafo)
{
    if (precalc != nullptr || trafo->kind == kIccEnginePrecalc) return true;
    // A stage callback may keep state between the colours it sees.
    return trafo->kind == kIccEngineMatch && trafo->engine != nullptr &&
           IccMatchHasStageCallback(trafo->engine->match) == 0;
}

// Pictures repeat their colours, and the stage-by-stage engine costs far more
// per pixel than a look-up: with 8-bit samples, each colour met is converted
// once per thread and its result kept in a direct-mapped table keyed by the
// source samples. A transform's result for a pixel depends on that pixel's
// samples alone, so the picture is what converting every pixel gives, on
// any number of threads. Colours not yet kept are gathered and converted
// together, a row at a time.
class ColourMemo {
public:
    static constexpr int kMaxIn = 4;
    static constexpr int kMaxOut = kColorValueChannels;

    ColourMemo(int32_t width, int inChannels, int outChannels)
        : in_(inChannels), out_(outChannels), entries_(size_t(1) << kBits), pending_(size_t(width)),
          gathered_(size_t(width) * size_t(inChannels)), converted_(size_t(width) * size_t(outChannels)),
          row_(size_t(width) * size_t(outChannels))
    {
    }
    static bool Serves(const IccTrafo* trafo, const ImageBuffer* source, int64_t pixels)
    {
        return trafo->kind == kIccEngineMatch && trafo->dataFormat == kIccTrafo8Bit && source->bitsPerSample == 8 &&
               trafo->black.enabled == 0 && trafo->sourceChannels >= 1 && trafo->sourceChannels <= kMaxIn &&
               trafo->destChannels >= 1 && trafo->destChannels <= kMaxOut && pixels >= kMinPixels;
    }
    // One row: from, to with their pixel steps in bytes (their extra samples
    // skipped and left alone).
    // After a few thousand colours, a table that finds fewer than one in
    // eight (noise) is dropped, as it costs more than it saves; the caller
    // then converts its rows whole. The results are the same either way.
    bool Enabled() const { return !entries_.empty(); }
    StatusCode Row(IccTrafo* trafo, const uint8_t* from, size_t fromStep, uint8_t* to, size_t toStep, int32_t width)
    {
        int32_t misses = 0;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* pixel = from + fromStep * size_t(x);
            uint32_t key = 0;
            for (int c = 0; c < in_; ++c) key |= uint32_t(pixel[c]) << (8 * c);
            const Entry& entry = entries_[Slot(key)];
            uint8_t* result = &row_[size_t(x) * size_t(out_)];
            const bool found = entry.valid != 0 && entry.key == key;
            hits_ += found ? 1 : 0;
            ++lookups_;
            if (found) {
                std::memcpy(result, entry.out, size_t(out_));
                continue;
            }
            std::memcpy(&gathered_[size_t(misses) * size_t(in_)], pixel, size_t(in_));
            pending_[size_t(misses++)] = x;
        }
        if (misses > 0) {
            const StatusCode status =
                IccApplyTrafo(trafo, misses, gathered_.data(), converted_.data(), 0, 0, nullptr);
            if (status != kStatusOk) return status;
        }
        for (int32_t m = 0; m < misses; ++m) {
            const uint8_t* sample = &gathered_[size_t(m) * size_t(in_)];
            uint32_t key = 0;
            for (int c = 0; c < in_; ++c) key |= uint32_t(sample[c]) << (8 * c);
            const uint8_t* result = &converted_[size_t(m) * size_t(out_)];
            std::memcpy(&row_[size_t(pending_[size_t(m)]) * size_t(out_)], result, size_t(out_));
            Entry& entry = entries_[Slot(key)];
            entry.key = key;
            entry.valid = 1;
            std::memcpy(entry.out, result, size_t(out_));
        }
        for (int32_t x = 0; x < width; ++x)
            std::memcpy(to + toStep * size_t(x), &row_[size_t(x) * size_t(out_)], size_t(out_));
        if (lookups_ >= kTrial && hits_ * 8 < lookups_) entries_ = {};
        return kStatusOk;
    }

private:
    static constexpr int kBits = 14;
    // Below this a picture hardly repeats a colour often enough to pay for
    // the table.
    static constexpr int64_t kMinPixels = int64_t(1) << 16;
    static constexpr int64_t kTrial = 1 << 14;
    struct Entry {
        uint32_t key = 0;
        uint8_t valid = 0;
        uint8_t out[kMaxOut] = {};
    };
    static size_t Slot(uint32_t key) { return (key * 2654435761u) >> (32 - kBits); }

    int in_, out_;
    std::vector<Entry> entries_;
    int64_t lookups_ = 0, hits_ = 0;
    std::vector<int32_t> pending_;
    std::vector<uint8_t> gathered_, converted_, row_;
};

} // namespace

StatusCode ImageBufferTransform(ImageBuffer* source, ImageBuffer* destination, const IccPrecalc* precalc,
                                IccTrafo* trafo, ImageProgressProc progress, intptr_t user)
{
    if (destination == nullptr) return kStatusIllegalArgument;
    StatusCode status = CheckTransform(source, precalc, trafo);
    if (status != kStatusOk) return status;
    if (source->height != destination->height || source->width != destination->width) return kStatusPixmapSize;
    const TransformLayout layout = LayoutOf(precalc, trafo);
    if (!FitsTransform(source, layout.sampleBytes, layout.inChannels) ||
        !FitsTransform(destination, layout.sampleBytes, layout.outChannels))
        return kStatusIllegalArgument;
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
    const int64_t pixels = int64_t(source->width) * source->height;
    const int32_t threads =
        SharesOut(precalc, trafo) ? ParallelThreadCount(pixels, kImagePixelsPerThread, source->height) : 1;
    std::vector<std::unique_ptr<ColourMemo>> memos;
    if (precalc == nullptr && ColourMemo::Serves(trafo, source, pixels)) {
        try {
            for (int32_t t = 0; t < threads; ++t)
                memos.push_back(std::make_unique<ColourMemo>(source->width, trafo->sourceChannels, trafo->destChannels));
        } catch (const std::bad_alloc&) {
            return kStatusOutOfMemory;
        }
    }
    const size_t fromStep = size_t(ImageBufferPixelSize(source));
    const size_t toStep = size_t(ImageBufferPixelSize(destination));
    auto row = [&](int32_t worker, int32_t y) {
        const uint8_t* from = in.address + inRow * size_t(y);
        uint8_t* to = out + outRow * size_t(y);
        if (!memos.empty() && memos[size_t(worker)]->Enabled())
            return memos[size_t(worker)]->Row(trafo, from, fromStep, to, toStep, source->width);
        return precalc != nullptr ? IccApplyPrecalc(precalc, source->width, from, to, source->extraChannels,
                                                    destination->extraChannels, nullptr, nullptr)
                                  : IccApplyTrafo(trafo, source->width, from, to, source->extraChannels,
                                                  destination->extraChannels, nullptr);
    };
    auto done = [&](int32_t last) {
        return ImageProgressReport(progress, user,
                                   static_cast<int32_t>(int64_t(last) * kImageProgressDone / source->height));
    };
    return ParallelRows(source->height, threads, row, done);
}

StatusCode ImageBufferTransformNew(ImageBuffer* source, ImageBuffer** out, const IccPrecalc* precalc,
                                   IccTrafo* trafo, ImageProgressProc progress, intptr_t user)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    StatusCode status = CheckTransform(source, precalc, trafo);
    if (status != kStatusOk) return status;
    // A source the transform cannot read gets no buffer made for it.
    const TransformLayout layout = LayoutOf(precalc, trafo);
    if (!FitsTransform(source, layout.sampleBytes, layout.inChannels)) return kStatusIllegalArgument;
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
