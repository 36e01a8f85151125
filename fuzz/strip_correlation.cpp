// Fuzz target for strip correlation: arbitrary Lab lists (any length, NaN,
// missing entries) against a chart and a coded-strip layout built from the
// same bytes. Lists and results must stay within their bounds.
#include "colordata/DataSet/DataSet.h"
#include "measuring/Correlation/StripCodeLayout.h"
#include "measuring/Correlation/StripCorrelator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// The bytes as doubles: each byte pair a value, so that small inputs reach
// every case; 0xFF 0xFF is a missing entry, 0xFF 0xFE not a number.
double Value(const uint8_t* data, size_t size, size_t index)
{
    const uint8_t high = data[(2 * index) % size], low = data[(2 * index + 1) % size];
    if (high == 0xFF && low == 0xFF) return kLvMissingL;
    if (high == 0xFF && low == 0xFE) return __builtin_nan("");
    return (high * 256 + low) / 256.0 - 128.0 + (index % 3 == 0 ? 128.0 : 0.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const int32_t count = data[0] % 110;
    const int32_t rowLength = 1 + data[1] % 6;
    const int32_t chartCount = data[2] % 40;
    const int32_t first = data[3] % 7;

    LvLabList list;
    for (int32_t i = 0; i < count && i < kLvListCapacity; ++i)
        list.items[i] = {Value(data, size, 3 * i), Value(data, size, 3 * i + 1), Value(data, size, 3 * i + 2)};
    list.count = count < kLvListCapacity ? count : kLvListCapacity;

    std::unique_ptr<ColorDataSet, void (*)(ColorDataSet*)> chart(DataSetCreate(kColorLab, chartCount, rowLength),
                                                                 DataSetFree);
    for (int32_t i = 0; chart != nullptr && i < chartCount; ++i) {
        double values[kColorValueChannels] = {};
        for (int c = 0; c < 3; ++c) values[c] = Value(data, size, 300 + 3 * i + c);
        DataSetSetColor(chart.get(), i, values);
    }
    TLvDotrelCorrelator correlator;
    const int32_t code = correlator.Correlate(list, count, chart.get(), first);
    if (code < 0 || code > kLvMatchNone || list.count < 0 || list.count > kLvListCapacity) __builtin_trap();

    TStripCodeLayout layout;
    const int32_t patches = 1 + data[1] % 12;
    int32_t codes[12];
    for (int32_t i = 0; i < patches; ++i) codes[i] = data[(4 + i) % size] % 24;
    try {
        layout.SetCodes(codes);
    } catch (const TMultiColorException&) {
    }
    layout.SetPatchCount(patches);
    try {
        layout.SetCodes(codes);
    } catch (const TMultiColorException& e) {
        if (std::strlen(e.Message()) >= 256) __builtin_trap();
        return 0;
    }
    layout.LearnFromScan(list.items.data(), nullptr, list.count);
    const int32_t strip = layout.IdentifyStrip(list.items.data(), nullptr, list.count);
    const int32_t b = layout.BaseColorCount();
    if (strip < -1 || strip >= b * b * b) __builtin_trap();
    if (!layout.Values().empty() && static_cast<int32_t>(layout.Values().size()) != patches) __builtin_trap();
    return 0;
}
