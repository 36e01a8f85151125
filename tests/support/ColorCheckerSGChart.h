// The ColorCheckerSG reference chart as the DC compensation tests use it: its
// XYZ, strips (ten patches each) turned into the columns of a 14 x 10 layout,
// and an RGB capture of it made through a known gamma, evenly lit or with a
// lighting ramp from left to right.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"

#include <cmath>
#include <memory>

namespace sg_chart {

inline constexpr int32_t kColumns = 14;
inline constexpr int32_t kRows = 10;
inline constexpr double kGamma = 2.2;
inline constexpr char kPath[] = "/usr/share/color/argyll/ref/ColorCheckerSG.ti2";

struct SetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using Set = std::unique_ptr<ColorDataSet, SetFree>;

inline int32_t At(int32_t row, int32_t column) { return row * kColumns + column; }

// Null when the chart is not installed.
inline Set Reference()
{
    ColorDataSet* loaded = nullptr;
    if (DataSetLoadAnyFile(kPath, kColorXYZ, false, false, &loaded) != kStatusOk) return nullptr;
    Set file(loaded);
    Set reference(DataSetCreate(kColorXYZ, kColumns * kRows, kColumns));
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        double xyz[10] = {};
        DataSetGetColor(file.get(), i, xyz);
        DataSetSetColor(reference.get(), At(i % kRows, i / kRows), xyz);
    }
    return reference;
}

// The light falling on a column: 1 at the left edge, 1 + ramp at the right.
inline double Lighting(int32_t column, double ramp) { return 1 + ramp * column / (kColumns - 1); }

// Each channel 255 * (component / 100 * lighting)^(1 / gamma), red from X,
// green from Y, blue from Z.
inline Set Capture(const ColorDataSet* reference, double ramp)
{
    Set rgb(DataSetCreate(kColorRGB, kColumns * kRows, kColumns));
    for (int32_t row = 0; row < kRows; ++row) {
        for (int32_t column = 0; column < kColumns; ++column) {
            double xyz[10] = {}, values[10] = {};
            DataSetGetColor(reference, At(row, column), xyz);
            for (int c = 0; c < 3; ++c) values[c] = 255 * std::pow(xyz[c] / 100 * Lighting(column, ramp), 1 / kGamma);
            DataSetSetColor(rgb.get(), At(row, column), values);
        }
    }
    return rgb;
}

} // namespace sg_chart
