// Cost of the colour-space code questions that run per patch and per pixel:
// channel count, channel limits and the CIE-type test over a mix of codes.
#include <benchmark/benchmark.h>

#include "colorimetry/Spaces/ColorTags.h"

namespace {

const ColorDataType kMix[] = {kColorLab, kColorCMYK, kColorRGB, kColorXYZ, kColorSpkt, kColorECLR,
                              kColorMCH5, kColorGray, 3, ColorMakeTag('Q', 'u', 'x', '!')};

void ChannelCount(benchmark::State& state)
{
    for (auto _ : state)
        for (ColorDataType code : kMix) benchmark::DoNotOptimize(ColorGetChannelCount(code));
    state.SetItemsProcessed(state.iterations() * std::size(kMix));
}
BENCHMARK(ChannelCount);

void ChannelLimits(benchmark::State& state)
{
    for (auto _ : state)
        for (ColorDataType code : kMix) {
            benchmark::DoNotOptimize(ColorGetChannelMin(code, 1));
            benchmark::DoNotOptimize(ColorGetChannelMax(code, 1));
        }
    state.SetItemsProcessed(state.iterations() * std::size(kMix));
}
BENCHMARK(ChannelLimits);

void IsColorimetric(benchmark::State& state)
{
    for (auto _ : state)
        for (ColorDataType code : kMix) benchmark::DoNotOptimize(ColorIsColorimetric(code));
    state.SetItemsProcessed(state.iterations() * std::size(kMix));
}
BENCHMARK(IsColorimetric);

}  // namespace
