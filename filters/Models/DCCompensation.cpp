// DC compensation of unevenly lit RGB charts against their measured XYZ.
#include "filters/Models/DCCompensation.h"

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Numerics/Fitting/NumRootFind.h"
#include "foundation/Numerics/Matrices/NumLeastSquares.h"
#include "foundation/Numerics/Matrices/NumVector.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <vector>

namespace {

// Denominators and fitted factors closer to zero than this make no model.
constexpr double kAboutZero = 1e-9;
// The exponent search: its interval, steps, and how near it must come.
constexpr double kGammaLow = 1.0;
constexpr double kGammaHigh = 4.0;
constexpr int kGammaSteps = 1000;
constexpr double kGammaMiss = 1e-6;
constexpr double kGammaMin = 0.5;
constexpr double kGammaMax = 4.0;
// Border patches this close to the brightest one count as light.
constexpr double kLightShare = 0.9;

bool Usable(double value) { return std::isfinite(value) && std::fabs(value) > kAboutZero; }

using ChannelModel = DCChannelModel;

double GreyRatio(double gamma, void* user)
{
    const auto* m = static_cast<const ChannelModel*>(user);
    const double hi = std::pow(m->rgb[0], gamma);
    return (hi - std::pow(m->rgb[1], gamma)) / (hi - std::pow(m->rgb[2], gamma));
}

class Chart {
public:
    Chart(int32_t count, int32_t rowLength) : count_(count), rowLength_(rowLength) {}
    int32_t Index(int32_t row, int32_t column) const
    {
        return DataSetIndexFromPosition(count_, rowLength_,
                                        LayoutPosition{static_cast<int16_t>(row), static_cast<int16_t>(column)});
    }
    // A position the layout cannot place reads as a layout mismatch.
    StatusCode ReadXYZ(const ColorDataSet* set, int32_t row, int32_t column, double* xyz) const
    {
        const int32_t index = Index(row, column);
        if (index < 0) return kStatusChartPatchCount;
        ColorValue value{};
        const StatusCode status = DataSetGetColorValue(set, index, &value);
        return status != kStatusOk ? status : ColorConvert(value.type, value, kColorXYZ, xyz);
    }
    StatusCode ReadRGB(const ColorDataSet* set, int32_t row, int32_t column, double* rgb) const
    {
        const int32_t index = Index(row, column);
        if (index < 0) return kStatusChartPatchCount;
        return DataSetGetColor(set, index, rgb);
    }

private:
    int32_t count_, rowLength_;
};

// The grey triple of one edge column, sorted by Y, added at half weight.
StatusCode AddGreys(const Chart& chart, const ColorDataSet* rgbSet, const ColorDataSet* reference, int32_t midRow,
                    int32_t column, ChannelModel* channels)
{
    double xyz[3][kColorValueChannels] = {};
    for (int k = 0; k < 3; ++k) {
        const StatusCode status = chart.ReadXYZ(reference, midRow - 1 + k, column, xyz[k]);
        if (status != kStatusOk) return status;
    }
    int hi = 0, lo = 0;
    for (int k = 1; k < 3; ++k) {
        if (xyz[k][1] > xyz[hi][1]) hi = k;
        if (xyz[k][1] < xyz[lo][1]) lo = k;
    }
    if (hi == lo) return kStatusChartPatchCount; // three equal greys have no order
    const int order[3] = {hi, 3 - hi - lo, lo};
    for (int k = 0; k < 3; ++k) {
        double rgb[kColorValueChannels] = {};
        const StatusCode status = chart.ReadRGB(rgbSet, midRow - 1 + order[k], column, rgb);
        if (status != kStatusOk) return status;
        for (int c = 0; c < 3; ++c) {
            channels[c].rgb[k] += 0.5 * rgb[c];
            channels[c].xyz[k] += 0.5 * xyz[order[k]][c];
        }
    }
    return kStatusOk;
}

// The power law of one channel through its greys.
StatusCode FitChannel(ChannelModel* m)
{
    const double xHi = m->xyz[0], xMid = m->xyz[1], xLo = m->xyz[2];
    // Both ends of the linear segment through zero divide later.
    if (!Usable(xHi - xLo) || !Usable(m->rgb[2]) || !Usable(xLo)) return kStatusChartPatchCount;
    const double target = (xHi - xMid) / (xHi - xLo);
    double gamma = 0;
    NumFindRootBisect(GreyRatio, target, kGammaLow, kGammaHigh, kGammaSteps, &gamma, m);
    // Written so that a ratio that is not a number fails as well.
    if (!(std::fabs(GreyRatio(gamma, m) - target) <= kGammaMiss) || gamma < kGammaMin || gamma > kGammaMax) {
        return kStatusChartPatchCount;
    }
    const double step = std::pow(m->rgb[0], gamma) - std::pow(m->rgb[1], gamma);
    if (!Usable(step)) return kStatusChartPatchCount;
    m->gamma = gamma;
    m->slope = (xHi - xMid) / step;
    m->offset = xHi - m->slope * std::pow(m->rgb[0], gamma);
    if (!Usable(m->slope) || !std::isfinite(m->offset)) return kStatusChartPatchCount;
    return kStatusOk;
}

struct Place {
    int32_t row, column;
};

// Every patch of the border ring: both edge columns whole, the first and last
// row in between.
std::vector<Place> BorderRing(int32_t rows, int32_t rowLength)
{
    std::vector<Place> ring;
    for (int32_t column = 0; column < rowLength; ++column) {
        if (column == 0 || column == rowLength - 1) {
            for (int32_t row = 0; row < rows; ++row) ring.push_back({row, column});
        } else {
            ring.push_back({0, column});
            ring.push_back({rows - 1, column});
        }
    }
    return ring;
}

// The light border patches and the plane through their linearised values.
StatusCode FitPlanes(const Chart& chart, const ColorDataSet* rgbSet, const ColorDataSet* reference, int32_t rows,
                     int32_t rowLength, ChannelModel* channels)
{
    const std::vector<Place> ring = BorderRing(rows, rowLength);
    std::vector<double> ys;
    double brightest = -HUGE_VAL;
    for (const Place& place : ring) {
        double xyz[kColorValueChannels] = {};
        const StatusCode status = chart.ReadXYZ(reference, place.row, place.column, xyz);
        if (status != kStatusOk) return status;
        ys.push_back(xyz[1]);
        brightest = std::max(brightest, xyz[1]);
    }
    std::vector<Place> light;
    for (size_t i = 0; i < ring.size(); ++i) {
        if (ys[i] > kLightShare * brightest) light.push_back(ring[i]);
    }
    bool oneRow = true, oneColumn = true;
    for (const Place& place : light) {
        oneRow = oneRow && place.row == light.front().row;
        oneColumn = oneColumn && place.column == light.front().column;
    }
    // A plane needs light patches spread over both directions.
    if (light.empty() || oneRow || oneColumn) return kStatusChartPatchCount;

    const auto m = static_cast<int>(light.size());
    std::vector<double> basis(size_t(3) * m), weights(m, 1.0), targets[3];
    double sums[3] = {};
    for (auto& t : targets) t.resize(m);
    for (int s = 0; s < m; ++s) {
        double rgb[kColorValueChannels] = {};
        const StatusCode status = chart.ReadRGB(rgbSet, light[s].row, light[s].column, rgb);
        if (status != kStatusOk) return status;
        basis[s] = light[s].row;
        basis[m + s] = light[s].column;
        basis[2 * m + s] = 1;
        for (int c = 0; c < 3; ++c) {
            targets[c][s] = channels[c].Linear(rgb[c]);
            sums[c] += targets[c][s];
        }
    }
    for (int c = 0; c < 3; ++c) {
        const double mean = sums[c] / m;
        double plane[3] = {};
        if (NumLeastSquares(3, m, basis.data(), targets[c].data(), weights.data(), plane, false, false) != kStatusOk) {
            return kStatusChartPatchCount;
        }
        if (!std::isfinite(plane[0]) || !std::isfinite(plane[1]) || !Usable(plane[2]) || !std::isfinite(mean)) {
            return kStatusChartPatchCount;
        }
        channels[c].a = plane[0];
        channels[c].b = plane[1];
        channels[c].d = plane[2];
        channels[c].mean = mean;
    }
    return kStatusOk;
}

// One device value through the linearisation, the plane and back.
double Compensate(const ChannelModel& m, int32_t row, int32_t column, double v)
{
    const double rgbLo = m.rgb[2], xyzLo = m.xyz[2];
    // At and below the darkest grey the power law is replaced by a straight
    // line through zero, in both directions.
    double lin = v <= rgbLo ? xyzLo / rgbLo * v : m.Linear(v);
    const double p = m.a * row + m.b * column + m.d;
    if (p > 0) lin = lin * m.mean / p;
    if (lin <= xyzLo || lin <= m.offset) return lin / xyzLo * rgbLo;
    return std::pow((lin - m.offset) / m.slope, 1.0 / m.gamma);
}

} // namespace

double DCChannelModel::Linear(double v) const { return slope * std::pow(v, gamma) + offset; }

StatusCode DCCompensationFit(const ColorDataSet* rgbSet, const ColorDataSet* reference, DCChannelModel* channels)
{
    if (rgbSet == nullptr || channels == nullptr) return kStatusIllegalArgument;
    if (DataSetGetColorSpace(rgbSet) != kColorRGB) return kStatusIllegalColorType;
    const int32_t count = DataSetGetCount(rgbSet);
    const int32_t rowLength = DataSetGetRowLength(rgbSet);
    if (reference == nullptr || DataSetGetCount(reference) != count || DataSetGetRowLength(reference) != rowLength ||
        rowLength < 1) {
        return kStatusChartPatchCount;
    }
    const int32_t rows = count / rowLength;
    // The greys sit in the rows around the middle one.
    if (rows < 3) return kStatusChartPatchCount;
    // A chart holding a value the arithmetic cannot carry gives no model,
    // wherever that patch lies.
    if (DataSetCheckPointPair(rgbSet, reference) != kStatusOk) return kStatusChartPatchCount;
    const Chart chart(count, rowLength);
    // The models are fitted aside, so that a failed fit leaves the caller's.
    DCChannelModel fitted[3];
    StatusCode status = AddGreys(chart, rgbSet, reference, rows / 2, 0, fitted);
    if (status == kStatusOk) status = AddGreys(chart, rgbSet, reference, rows / 2, rowLength - 1, fitted);
    for (int c = 0; c < 3 && status == kStatusOk; ++c) status = FitChannel(&fitted[c]);
    if (status == kStatusOk) status = FitPlanes(chart, rgbSet, reference, rows, rowLength, fitted);
    if (status != kStatusOk) return status;
    for (const DCChannelModel& m : fitted) {
        const double numbers[] = {m.rgb[0], m.rgb[1], m.rgb[2], m.xyz[0], m.xyz[1], m.xyz[2], m.gamma,
                                  m.slope,  m.offset, m.a,      m.b,      m.d,      m.mean};
        if (!NumVecAllFinite(int(std::size(numbers)), numbers)) return kStatusChartPatchCount;
    }
    std::copy(fitted, fitted + 3, channels);
    return kStatusOk;
}

StatusCode DCCompensate(ColorDataSet* rgbSet, const ColorDataSet* reference)
{
    DCChannelModel channels[3];
    StatusCode status = DCCompensationFit(rgbSet, reference, channels);
    if (status != kStatusOk) return status;
    const int32_t rowLength = DataSetGetRowLength(rgbSet);
    const int32_t rows = DataSetGetCount(rgbSet) / rowLength;
    const Chart chart(DataSetGetCount(rgbSet), rowLength);

    // Everything is worked out before anything is written, so that a value
    // that cannot be computed leaves the set as it was.
    struct Result {
        int32_t index;
        double values[kColorValueChannels];
    };
    std::vector<Result> results;
    for (int32_t column = 0; column < rowLength; ++column) {
        for (int32_t row = 0; row < rows; ++row) {
            Result result{chart.Index(row, column), {}};
            status = chart.ReadRGB(rgbSet, row, column, result.values);
            if (status != kStatusOk) return status;
            for (int c = 0; c < 3; ++c) {
                const double v = Compensate(channels[c], row, column, result.values[c]);
                if (!std::isfinite(v)) return kStatusChartPatchCount;
                result.values[c] = std::clamp(v, 0.0, 255.0);
            }
            results.push_back(result);
        }
    }
    for (const Result& result : results) {
        status = DataSetSetColor(rgbSet, result.index, result.values);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

TDCCompensationPI::TDCCompensationPI() : TReferenceChartFilter(kColorXYZ)
{
    SetItemRange(13, 20);
    parameters_[1] = 1.0;
}

StatusCode TDCCompensationPI::Prepare(FilterIORecord* record)
{
    const StatusCode status = TReferenceChartFilter::Prepare(record);
    destinationType_ = kColorRGB;
    return status;
}

StatusCode TDCCompensationPI::Run(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr || record->destination == nullptr) {
        return kStatusIllegalArgument;
    }
    if (ColorDataSet* sourceSet = record->source->GetDataSet()) {
        const StatusCode status = DataSetCopy(sourceSet, record->destination->GetDataSet());
        if (status != kStatusOk) return status;
    }
    return DCCompensate(record->destination->GetDataSet(), reference_);
}

TFilterDialog* NewDCCompensationFilter(int32_t, intptr_t) { return new (std::nothrow) TDCCompensationPI; }
