// Fuzz target for curve sets read from settings: arbitrary property-list text
// is loaded as a curve set, every channel is evaluated forward and inverse
// (alone and as whole colours), and a set that loaded is saved and loaded
// again to the same tables.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "colordata/Curves/CurveSet.h"
#include "colorimetry/Spaces/ColorTypes.h"

namespace {

struct ListDeleter {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
using ListPtr = std::unique_ptr<PropertyList, ListDeleter>;

void Evaluate(const CurveSet* set)
{
    const ColorDataType spaces[] = {kColorRGB, kColorCMYK, kColorLab, kColorXYZ, kColorSpkt, 3};
    const double xs[] = {-1e300, -128, 0, 0.5, 50, 100, 255, 1e300};
    for (ColorDataType space : spaces) {
        for (int16_t channel = -1; channel <= 10; ++channel) {
            for (double x : xs) {
                double out = 0;
                CurvesEvaluate(set, space, channel, x, &out);
                CurvesEvaluateInverse(set, space, channel, x, &out);
            }
        }
        double colour[10] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
        CurvesApply(set, space, colour, colour);
        CurvesApplyInverse(set, space, colour, colour);
    }
}

// A NaN read from the text must come back a NaN.
bool SameReal(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool SameTables(const CurveSet& a, const CurveSet& b)
{
    if (a.kind != b.kind || a.channelCount != b.channelCount) return false;
    for (int ch = 0; ch < a.channelCount; ++ch) {
        const int n = a.sampled.pointCount[ch];
        if (n != b.sampled.pointCount[ch]) return false;
        for (int i = 0; i < n; ++i)
            if (!SameReal(a.sampled.x[ch][i], b.sampled.x[ch][i]) || !SameReal(a.sampled.y[ch][i], b.sampled.y[ch][i]))
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    ListPtr list(PListCreate());
    if (list == nullptr) return 0;
    PListReadFromMemory(list.get(), data, static_cast<uint32_t>(size));

    auto set = std::make_unique<CurveSet>();
    std::memset(static_cast<void*>(set.get()), 0, sizeof(CurveSet));
    const StatusCode status = CurvesLoadFromList(list.get(), set.get());
    Evaluate(set.get());
    if (status != kStatusOk) return 0;

    ListPtr saved(PListCreate());
    if (saved == nullptr) return 0;
    if (CurvesSaveToList(set.get(), saved.get()) != kStatusOk) __builtin_trap();
    auto back = std::make_unique<CurveSet>();
    std::memset(static_cast<void*>(back.get()), 0, sizeof(CurveSet));
    if (CurvesLoadFromList(saved.get(), back.get()) != kStatusOk) __builtin_trap();
    if (!SameTables(*set, *back)) __builtin_trap();
    return 0;
}
