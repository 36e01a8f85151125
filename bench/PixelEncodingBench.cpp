// Cost per pixel of the pixel encoders and row adapters that run over whole
// images, beside a plain block copy and LittleCMS 2 packing the same Lab
// doubles into bytes through an identity Lab transform.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Pixels/PixelRows.h"

#include <lcms2.h>

namespace {

constexpr int kPixels = 4096;

// Lightness runs over 0..100, a over -128..126 and b from 127 down to -123. The periods 101, 255
// and 251 differ, so colours don't repeat within the row: pixel 300 is (98, -83, 78).
std::vector<double> LabRow()
{
    std::vector<double> row(kPixels * 3);
    for (int i = 0; i < kPixels; ++i) {
        row[i * 3] = (i % 101);
        row[i * 3 + 1] = (i % 255) - 128.0;
        row[i * 3 + 2] = 127.0 - (i % 251);
    }
    return row;
}

void EncodeLab8(benchmark::State& state)
{
    const std::vector<double> in = LabRow();
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        // Calls the encoder once per pixel, so the call's own cost is part of the result, unlike
        // the row functions below.
        for (int i = 0; i < kPixels; ++i) ColorEncode8(kColorLab, &in[i * 3], &out[i * 3]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(EncodeLab8);

void DecodeCMYK16(benchmark::State& state)
{
    std::vector<uint16_t> in(kPixels * 4);
    // The ramp wraps at 16 bits: word 1771 is 65527 and word 1772 is 65564 - 65536 = 28.
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint16_t(i * 37);
    std::vector<double> out(in.size());
    for (auto _ : state) {
        for (int i = 0; i < kPixels; ++i) ColorDecode16(kColorCMYK, &in[i * 4], &out[i * 4]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(DecodeCMYK16);

void AdjustLabS16InPlace(benchmark::State& state)
{
    // Four words per pixel go with the last argument 1 of the call below, as seven bytes go with 0
    // in AdjustNColor8; change the size and the argument together.
    std::vector<uint16_t> row(kPixels * 4);
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint16_t(i * 37);
    for (auto _ : state) {
        // Source and destination are the same row, so each iteration works on the result of the
        // one before; only the first sees the ramp filled in above.
        PixelRowAdjust16(kColorLabS, kPixels, row.data(), row.data(), 1);
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(AdjustLabS16InPlace);

void AdjustNColor8(benchmark::State& state)
{
    std::vector<uint8_t> in(kPixels * 7), out(in.size());
    // The byte index wraps at 256, and as 7 and 256 share no factor, each of the seven channels
    // meets every byte value along the row.
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i);
    for (auto _ : state) {
        PixelRowAdjustNColor8(kColor7CLR, kPixels, in.data(), out.data(), 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(AdjustNColor8);

// The unchanged-row path against the block copy it should amount to.
void AdjustRGB8Unchanged(benchmark::State& state)
{
    // The same 16384 bytes as in BlockCopy, so the two times can be compared directly.
    std::vector<uint8_t> in(kPixels * 4), out(in.size());
    for (auto _ : state) {
        PixelRowAdjust8(kColorRGB, kPixels, in.data(), out.data(), 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(AdjustRGB8Unchanged);

void BlockCopy(benchmark::State& state)
{
    std::vector<uint8_t> in(kPixels * 4), out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    // Counts pixels, not bytes, to give a rate in the same unit as the row adapters.
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BlockCopy);

void LittleCmsLabDoubleTo8(benchmark::State& state)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // The same profile on both ends leaves no colour change to compute, so mostly the conversion
    // from doubles to bytes is timed; NOCACHE keeps remembered pixels out of it.
    cmsHTRANSFORM transform = cmsCreateTransform(lab, TYPE_Lab_DBL, lab, TYPE_Lab_8,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    const std::vector<double> in = LabRow();
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        // Hands over the whole row in one call, spreading the call's overhead over 4096 pixels,
        // where EncodeLab8 pays for a call at each one.
        cmsDoTransform(transform, in.data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    cmsDeleteTransform(transform);
    cmsCloseProfile(lab);
}
BENCHMARK(LittleCmsLabDoubleTo8);

}  // namespace
