// Fuzz target for the measurement text reader: arbitrary bytes are read as
// measurement text (unscrambling allowed, with the post-read rules, in a
// wanted space picked by the input's size), as device data, and as an ICC
// profile whose text tags hold measurement data. Every set that comes back
// must be whole: its patches lie within its capacity, every value (its
// emission and reference blocks' too) is a finite number, and its emission
// block holds no block of its own. A text that reads both as measurements and
// as device data also goes through the dot-gain analysis of its wedges.
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/Files/FileSpec.h"
#include "icc/Profile/DotGain.h"
#include "icc/Profile/IccMeasurementData.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

constexpr ColorDataType kWanted[] = {0, kColorLab, kColorXYZ, kColorCMYK, kColorRGB, kColorSpkt, kColorGray, kColorLCh};

// Every value of the set and of its sub-sets is a finite number.
void CheckFinite(const ColorDataSet* set)
{
    if (set == nullptr) return;
    for (int32_t i = 0; i < set->patchCount; ++i) {
        double values[kSpectrumBands];
        Check(DataSetGetValues(set, i, values) == kStatusOk);
        for (int16_t c = 0; c < set->channelCount; ++c) Check(std::isfinite(values[c]));
    }
    CheckFinite(set->emission);
    CheckFinite(set->reference);
}

void CheckWhole(StatusCode status, ColorDataSet* set)
{
    Check((status == kStatusOk) == (set != nullptr));
    if (set == nullptr) return;
    Check(DataSetCheck(set) == kStatusOk);
    Check(set->patchCount > 0 && set->patchCount <= set->capacity);
    if (set->emission != nullptr) Check(set->emission->emission == nullptr);
    CheckFinite(set);
}

void CheckAndFree(StatusCode status, ColorDataSet* set)
{
    CheckWhole(status, set);
    DataSetFree(set);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (IccInstallDataSetProfileReader(), true);
    (void)installed;
    if (size > (1u << 22)) return 0;
    const auto* text = reinterpret_cast<const char*>(data);
    const ColorDataType wanted = kWanted[size % (sizeof kWanted / sizeof kWanted[0])];

    ColorDataSet* set = nullptr;
    StatusCode status = DataSetParseTextAs(text, size, wanted, true, true, &set);
    CheckWhole(status, set);
    if (size < (1u << 16)) {
        ColorDataSet* device = nullptr;
        status = DataSetParseDeviceText(text, size, 0, size & 1, false, &device);
        CheckWhole(status, device);
        if (set != nullptr && device != nullptr) {
            GradationCurve curve{};
            CalcDotGainFromWedges(set, device, &curve);
        }
        DataSetFree(device);
    }
    DataSetFree(set);
    set = nullptr;

    std::vector<uint8_t> file(data, data + size);
    FileSpec spec;
    MemFileInitMemory(file.data(), uint32_t(file.size()), &spec);
    status = DataSetLoadFromProfile(&spec, wanted, true, false, &set);
    CheckAndFree(status, set);
    status = DataSetLoadDeviceFromProfile(&spec, 0, true, false, &set);
    CheckAndFree(status, set);
    return 0;
}
