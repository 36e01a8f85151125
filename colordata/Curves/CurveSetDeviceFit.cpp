// Device linearisation curves of three-channel device data from a pair of
// data sets: the grey-axis, device-model and primaries-matrix methods, each
// filling three y tables sampled at k / (n - 1), and the optional resampling
// to 51 points by a natural spline.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "colordata/Curves/CurveSetFit.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "colordata/Models/ModelFit.h"
#include "foundation/Numerics/Splines/NumCubicSpline.h"
#include "foundation/Numerics/Fitting/NumCurveRamps.h"
#include "foundation/Numerics/Fitting/NumCurveShape.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "foundation/Numerics/Arithmetic/NumSort.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"

namespace {

// Turns paired device and colour patches into three tables from device value, as a fraction of
// 255, to linear amount. CurvesBuildFromDataSets lays out the curve set and passes pointers to its
// y tables to one fitting method, which writes straight into them. The methods gather scattered
// points per channel, sort them by device value, evaluate them on the even grid of SampleAt and
// then repair the shape. GreyModel is the only state that outlasts a call. A first failing status
// ends the work and can leave the tables partly filled.
constexpr double kD50White[3] = {96.42, 100.0, 82.49};
constexpr double kDeviceFull = 255.0;
constexpr int32_t kResampledPoints = 51;
constexpr int kGreyLevels = 101;
constexpr int kMaxSupportPoints = 30;
constexpr double kSoftMinSlope = 0.07739938080495357;

// The grey-axis method's model of its last fit with residuals: one copy per
// deliverable, as the method keeps it between calls.
struct GreyAxisModel {
    // Takes XYZ divided by the D50 white to linear device values; the exponents below then turn
    // those into device values by the power 1 / exponent.
    double inverse[9];
    double exponents[3];
};
// FitGreyAxis refits this shared model whenever residuals are asked for, and reads it only after
// that fit and the inversion have succeeded. Calls without residuals neither read nor change it.
GreyAxisModel& GreyModel()
{
    static GreyAxisModel model{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}};
    return model;
}

struct Tables {
    int32_t n;
    double* y[3];
};

// Patches may be in any space ColorConvert accepts. The conversion goes through a full-width
// buffer, and xyz is written only on success.
StatusCode PatchXYZ(const ColorDataSet* colour, int32_t index, double* xyz)
{
    ColorValue value{};
    StatusCode status = DataSetGetColorValue(colour, index, &value);
    double out[kColorValueChannels];
    if (status == kStatusOk) status = ColorConvert(value.type, value, kColorXYZ, out);
    if (status == kStatusOk) std::copy(out, out + 3, xyz);
    return status;
}

// Position of sample k on the even grid from 0 to 1: k = 10 of n = 51 gives 0.2. A single-point
// table sits at 0 instead of dividing by zero.
double SampleAt(int32_t k, int32_t n)
{
    return n > 1 ? double(k) / (n - 1) : 0.0;
}

// The finishing steps of the grey-axis and primaries methods.
StatusCode RegulariseTable(int32_t n, double* y, bool normalise)
{
    // Normalising comes last, after the steps that may still move the end values. FitGreyAxis
    // leaves it out when it has extended the end itself.
    StatusCode status = NumCurveLimitToMonotone(n, y, 0.1);
    if (status == kStatusOk) status = NumCurveMakeMonotone(n, y);
    if (status == kStatusOk) status = NumCurveSmooth3(n, y, 0.3);
    if (status == kStatusOk && normalise) NumCurveNormalize(n, y);
    return status;
}

// Sorts points (x, y and optionally w) together by x.
void SortPoints(std::vector<double>& x, std::vector<double>& y, std::vector<double>* w)
{
    std::vector<size_t> order(x.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorting an index array lets x, y and w take the same order. Stability matters for equal x:
    // the anchors that SplineEnds puts in first stay ahead of samples at the same position.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });
    auto permute = [&](std::vector<double>& v) {
        std::vector<double> sorted(v.size());
        for (size_t i = 0; i < v.size(); ++i) sorted[i] = v[order[i]];
        v.swap(sorted);
    };
    permute(x);
    permute(y);
    if (w != nullptr) permute(*w);
}

// Each patch gives one point per channel: its device value against the linear value that the
// inverse primaries matrix finds for its colour. Patches are paired by index, hence the equal
// counts, and the channel limit protects the fixed-size buffers below.
StatusCode FitPrimariesMatrix(ColorDataSet* device, ColorDataSet* colour, const Tables& tables)
{
    if (device->patchCount != colour->patchCount) return kStatusChartPatchCount;
    if (device->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    const int32_t count = device->patchCount;
    double inverse[9];
    StatusCode status = ModelFitMatrixFromPrimaries(device, colour, nullptr, inverse);
    if (status != kStatusOk) return status;
    std::array<std::vector<double>, 3> xs, ys;
    // The anchors (0, 0) and (1, 1) make sure the lookup has points at both ends of the range,
    // even if no patch lies there.
    for (int c = 0; c < 3; ++c) {
        xs[size_t(c)] = {0.0, 1.0};
        ys[size_t(c)] = {0.0, 1.0};
    }
    for (int32_t i = 0; i < count; ++i) {
        double values[kColorValueChannels], xyz[3], linear[3];
        status = DataSetGetColor(device, i, values);
        if (status == kStatusOk) status = PatchXYZ(colour, i, xyz);
        if (status != kStatusOk) return status;
        NumMatMulVec(3, inverse, xyz, linear);
        for (int c = 0; c < 3; ++c) {
            xs[size_t(c)].push_back(values[c] / kDeviceFull);
            ys[size_t(c)].push_back(linear[c] / kDeviceFull);
        }
    }
    for (int c = 0; c < 3; ++c) {
        SortPoints(xs[size_t(c)], ys[size_t(c)], nullptr);
        const int m = int(xs[size_t(c)].size());
        for (int32_t k = 0; k < tables.n; ++k)
            tables.y[c][k] = NumTableLookupLinear(m, xs[size_t(c)].data(), ys[size_t(c)].data(), SampleAt(k, tables.n));
        status = RegulariseTable(tables.n, tables.y[c], true);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

// Replaces the values outside low..high by a natural spline through up to 30
// fitted values taken alternately inward from both ends, and (0, 0), (1, 1).
StatusCode SplineEnds(double* y, int32_t n, int32_t low, int32_t high)
{
    // The last sample is always left to the spline. With n = 51, low = 3 and high = 46 the
    // supports are 46, 3, 45, 4 and so on, 15 from each side, ending at 32 and 17. Samples from
    // low to high keep their fitted values, including those not used as supports.
    high = std::min(high, n - 2);
    std::vector<double> xs{0.0, 1.0}, ys{0.0, 1.0};
    int32_t from = high, to = low;
    for (int taken = 0; taken < kMaxSupportPoints && to <= from;) {
        xs.push_back(SampleAt(from, n));
        ys.push_back(y[from]);
        --from;
        ++taken;
        if (taken >= kMaxSupportPoints || to > from) break;
        xs.push_back(SampleAt(to, n));
        ys.push_back(y[to]);
        ++to;
        ++taken;
    }
    SortPoints(xs, ys, nullptr);
    // A support point on an end anchor would repeat its knot: the anchor stays.
    std::vector<double> kx, ky;
    // Knots must strictly increase for the spline, so a repeated x is dropped. The (0, 0) anchor
    // comes first after the stable sort and therefore wins over a support at x = 0.
    for (size_t i = 0; i < xs.size(); ++i) {
        if (!kx.empty() && xs[i] <= kx.back()) continue;
        if (i + 1 < xs.size() && xs[i] == xs.back() && ys[i] != 1.0) continue;
        kx.push_back(xs[i]);
        ky.push_back(ys[i]);
    }
    // The spline routines take the number of intervals, one less than the number of knots. The two
    // anchors guarantee at least one interval.
    const int k = int(kx.size()) - 1;
    std::vector<double> a(kx.size()), b(kx.size()), c(kx.size()), d(kx.size());
    StatusCode status =
        NumSplineCoefficients(k, kx.data(), ky.data(), 0.0, 0.0, kNumSplineSecondDerivative, a.data(), b.data(),
                              c.data(), d.data());
    for (int32_t i = 0; i < n && status == kStatusOk; ++i) {
        if (i >= low && i <= high) continue;
        status = NumSplineEval(k, kx.data(), a.data(), b.data(), c.data(), d.data(), SampleAt(i, n), &y[i]);
    }
    return status;
}

// Fits a matrix and gammas, turns each patch into a weighted point per channel, and runs a local
// power fit at every grid position. The fit is weak beyond the patches, so the ends are then
// either extended or rebuilt by a spline and shaped further. The caller comes here only with a
// selector set, so n is 51.
StatusCode FitDeviceModel(ColorDataSet* device, ColorDataSet* colour, const CurvesDeviceModelOptions& options,
                          const Tables& tables)
{
    if (device->patchCount != colour->patchCount) return kStatusChartPatchCount;
    if (device->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    const int32_t count = device->patchCount;
    const int32_t n = tables.n;
    const bool soft = options.soft != 0;
    double matrix[9], gamma[3] = {1, 1, 1};
    StatusCode status = ModelFitMatrixIterative(device, colour, matrix, gamma, 0, 1, 0.001);
    if (status != kStatusOk) return status;
    // A matrix given by the caller replaces only the fitted matrix; the gammas of the fit stay in
    // use below.
    if (options.matrix != nullptr) std::memcpy(matrix, options.matrix, sizeof(matrix));
    double inverse[9];
    status = NumMatInvert3(matrix, inverse);
    if (status != kStatusOk) return status;

    std::array<std::vector<double>, 3> xs, ys, ws;
    for (int32_t i = 0; i < count; ++i) {
        double values[kColorValueChannels], xyz[3], linear[3], lab[3];
        status = DataSetGetColor(device, i, values);
        if (status == kStatusOk) status = PatchXYZ(colour, i, xyz);
        if (status != kStatusOk) return status;
        for (int c = 0; c < 3; ++c) xyz[c] /= kD50White[c];
        NumMatMulVec(3, inverse, xyz, linear);
        status = ColorConvertCIE(kColorXYZ, linear, kColorLab, lab);
        if (status != kStatusOk) return status;
        // Near-neutral patches dominate the fit: a = b = 0 gives weight 1, while a = 3, b = 4
        // gives 1 / 2501.
        const double weight = 1.0 / ((lab[1] * lab[1] + lab[2] * lab[2]) * 100.0 + 1.0);
        for (int c = 0; c < 3; ++c) {
            xs[size_t(c)].push_back(std::max(values[c] / kDeviceFull, 0.0));
            ys[size_t(c)].push_back(linear[c]);
            ws[size_t(c)].push_back(weight);
        }
    }
    int32_t low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        auto& x = xs[size_t(c)];
        auto& y = ys[size_t(c)];
        auto& w = ws[size_t(c)];
        // The two anchors are ordinary points with small or zero weights, except black in soft
        // mode. They also guarantee two entries, so the second smallest and second largest x below
        // exist even without patches.
        x.push_back(0.0);
        y.push_back(0.0);
        w.push_back(soft ? 1.0 : 0.1);
        x.push_back(1.0);
        y.push_back(1.0);
        w.push_back(soft ? 0.0001 : 0.0);
        SortPoints(x, y, &w);
        const int32_t m = int32_t(x.size());
        const double secondSmallest = x[1];
        const double secondLargest = x[size_t(m - 2)];
        // low becomes the first sample at or above the second smallest x, high one past the last
        // sample at or below the second largest. With n = 51 and those values at 0.05 and 0.91,
        // low is 3 (0.06) and high is 46, one past 45 (0.90). The -1 marks low as not yet found.
        low[c] = -1;
        high[c] = 1;
        for (int32_t k = 0; k < n; ++k) {
            const double t = SampleAt(k, n);
            tables.y[c][k] = CurvesLocalPowerFit(m, x.data(), y.data(), t, gamma[c], w.data(), options.soft);
            if (low[c] < 0 && t >= secondSmallest) low[c] = k;
            if (k < n - 1 && t <= secondLargest) high[c] = k + 1;
        }
        if (low[c] < 0) low[c] = 1;
    }

    if (options.extendEnds != 0) {
        for (int c = 0; c < 3; ++c) CurvesExtendEnd(tables.y[c], n, high[c]);
        // A channel whose data stop short of the end takes the highest end value of the three, so
        // the channels finish close together. The cap at 1 follows because an extended value may
        // exceed it.
        for (int c = 0; c < 3; ++c) {
            if (high[c] < n - 1)
                tables.y[c][n - 1] = std::max({tables.y[0][n - 1], tables.y[1][n - 1], tables.y[2][n - 1]});
        }
        for (int c = 0; c < 3; ++c) tables.y[c][n - 1] = std::min(tables.y[c][n - 1], 1.0);
    } else {
        for (int c = 0; c < 3; ++c) {
            status = SplineEnds(tables.y[c], n, low[c], high[c]);
            if (status != kStatusOk) return status;
        }
        for (int c = 0; c < 3; ++c) {
            CurvesMonotoneEnvelope(n, soft ? kSoftMinSlope : 0.0, tables.y[c]);
            if (soft) {
                status = CurvesSplineSmooth3(n, tables.y[c]);
                if (status != kStatusOk) return status;
            }
        }
        if (options.powerBlend != 0) {
            // Green counts double in the mean. The exponent drifts with t: a mean of 2.2 gives
            // 1.76 at t = 0, 2.2 at 0.5 and 2.64 at 1.
            const double mean = (gamma[0] + 2 * gamma[1] + gamma[2]) / 4;
            for (int32_t k = 0; k < n; ++k) {
                const double t = SampleAt(k, n);
                const double p = std::pow(t, mean * (1 + std::abs(mean - 1) * (t - 0.5) / 3));
                // Favours the power curve in the shadows only: green at 0 gives a blend of 1, at
                // 0.1 about 0.15, at 1 about a millionth. It is computed before the channel loop,
                // which overwrites green.
                const double blend = 1.0 / std::pow(1.0 + tables.y[1][k], 20);
                for (int c = 0; c < 3; ++c) tables.y[c][k] = blend * p + (1 - blend) * tables.y[c][k];
            }
        }
        // The top of the range, where few patches lie, follows a power curve.
        const int32_t half = n / 2;
        for (int c = 0; c < 3; ++c) {
            // Gammas above 2.2 are pulled halfway back, so 2.6 becomes 2.4 while 1.8 stays. With n
            // = 51 the weight r rises from 0 at sample 25 to 1 at sample 50, so the curve joins
            // without a step.
            const double g = (std::min(gamma[c], 2.2) + gamma[c]) / 2;
            for (int32_t k = half; k < n; ++k) {
                const double r = n - half - 1 > 0 ? double(k - half) / (n - half - 1) : 1.0;
                tables.y[c][k] = r * std::pow(SampleAt(k, n), g) + (1 - r) * tables.y[c][k];
            }
        }
        if (options.greyBalance != 0) {
            for (int32_t k = 0; k < n; ++k) {
                // One shared curve for all channels, with green weighted double, leaves equal
                // device values equal after linearisation.
                const double common = (tables.y[0][k] + 2 * tables.y[1][k] + tables.y[2][k]) / 4;
                for (int c = 0; c < 3; ++c) tables.y[c][k] = common;
            }
        }
        for (int c = 0; c < 3; ++c) tables.y[c][n - 1] = 1.0;
    }
    for (int c = 0; c < 3; ++c) tables.y[c][0] = 0.0;
    return kStatusOk;
}

// The model's device value (0..255) for a measured colour.
StatusCode ModelDeviceFromColor(const GreyAxisModel& model, ColorDataType space, const double* values,
                                double* device)
{
    ColorValue value{};
    // Copies the full channel width, so values must point to an array of kColorValueChannels
    // entries even for a three-channel space.
    std::copy(values, values + kColorValueChannels, value.values);
    double xyz[kColorValueChannels];
    const StatusCode status = ColorConvert(space, value, kColorXYZ, xyz);
    if (status != kStatusOk) return status;
    for (int c = 0; c < 3; ++c) xyz[c] /= kD50White[c];
    double linear[3];
    NumMatMulVec(3, model.inverse, xyz, linear);
    for (int c = 0; c < 3; ++c) {
        // A negative base with a fractional exponent would give NaN, so values at or below 0 pass
        // through unchanged. For example, 0.25 with exponent 2 becomes 0.5, then 127.5.
        const double v = linear[c] > 0 ? std::pow(linear[c], 1.0 / model.exponents[c]) : linear[c];
        device[c] = v * kDeviceFull;
    }
    return kStatusOk;
}

struct DataSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

// Walks the grey axis from black to the D50 white and interpolates the device values that produce
// each grey. With residuals, the interpolation runs on device minus model and the model's value is
// added back, leaving it only the model's error to carry.
StatusCode FitGreyAxis(ColorDataSet* device, ColorDataSet* colour, int32_t residual, int32_t extend,
                       const Tables& tables)
{
    if (device->channelCount > kColorValueChannels || colour->channelCount > kColorValueChannels)
        return kStatusMathDimMismatch;
    // Owns the clone, so every early return frees it; deviceSet merely points to it or to the
    // caller's set.
    std::unique_ptr<ColorDataSet, DataSetDeleter> residuals;
    GreyAxisModel& model = GreyModel();
    ColorDataSet* deviceSet = device;
    if (residual != 0) {
        double matrix[9];
        StatusCode status = ModelFitMatrixIterative(device, colour, matrix, model.exponents, 0, 0, 0.0);
        if (status == kStatusOk) status = NumMatInvert3(matrix, model.inverse);
        if (status != kStatusOk) return status;
        residuals.reset(DataSetClone(device));
        if (residuals == nullptr) return kStatusOutOfMemory;
        for (int32_t i = 0; i < residuals->patchCount && i < colour->patchCount; ++i) {
            double values[kColorValueChannels], measured[kColorValueChannels], modelled[3];
            status = DataSetGetColor(residuals.get(), i, values);
            if (status == kStatusOk) status = DataSetGetColor(colour, i, measured);
            if (status == kStatusOk) status = ModelDeviceFromColor(model, colour->colorSpace, measured, modelled);
            if (status != kStatusOk) return status;
            // A patch with device value 128 and a modelled 120 is stored as 8. If a grey then
            // interpolates to 8 and the model gives 118, its device value is 126.
            for (int c = 0; c < 3; ++c) values[c] -= modelled[c];
            DataSetSetColor(residuals.get(), i, values);
        }
        deviceSet = residuals.get();
    }
    std::array<std::vector<double>, 3> xs, ys;
    for (int k = 0; k < kGreyLevels; ++k) {
        const double h = k / 100.0;
        ColorValue grey{};
        for (int c = 0; c < 3; ++c) grey.values[c] = kD50White[c] * h;
        double color[kColorValueChannels] = {}, values[kColorValueChannels] = {};
        StatusCode status = ColorConvert(kColorXYZ, grey, colour->colorSpace, color);
        if (status == kStatusOk) status = DataSetInterpolate(colour, deviceSet, color, values, nullptr, nullptr);
        if (status == kStatusOk && residual != 0) {
            double modelled[3];
            status = ModelDeviceFromColor(model, colour->colorSpace, color, modelled);
            for (int c = 0; c < 3; ++c) values[c] += modelled[c];
        }
        if (status != kStatusOk) return status;
        for (int c = 0; c < 3; ++c) {
            // The axes are swapped here: the device value found becomes x and the grey level y.
            // Device 127.5 for grey 0.22 gives the point (0.5, 0.22).
            xs[size_t(c)].push_back(values[c] / kDeviceFull);
            ys[size_t(c)].push_back(h);
        }
    }
    const int32_t n = tables.n;
    for (int c = 0; c < 3; ++c) {
        // This is the device value of the white, level 100, and must be taken before sorting,
        // which may move another point to the back.
        const double top = xs[size_t(c)].back();
        SortPoints(xs[size_t(c)], ys[size_t(c)], nullptr);
        int32_t anchor = 0;
        for (int32_t k = 0; k < n; ++k) {
            const double t = SampleAt(k, n);
            tables.y[c][k] = NumTableLookupLinear(kGreyLevels, xs[size_t(c)].data(), ys[size_t(c)].data(), t);
            // Ends as the last sample not beyond the white: a white at 0.91 with n = 51 gives 45.
            // From 0.97 up the white counts as reaching the end of the table.
            if (t <= top) anchor = k;
        }
        if (top >= 0.97) anchor = n - 1;
        if (extend != 0) CurvesExtendEnd(tables.y[c], n, anchor);
        const StatusCode status = RegulariseTable(n, tables.y[c], extend == 0);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

// Every channel through a natural spline at x = 0.02 k, k = 0..50.
StatusCode ResampleSpline(CurveSet* curves)
{
    // The new set is built apart and copied over only on success, so a failing spline leaves the
    // curves as fitted. It lives on the heap because its tables take about 40 KB.
    auto resampled = std::make_unique<CurveSet>();
    std::vector<double> y(size_t(3) * kResampledPoints);
    for (int c = 0; c < 3; ++c) {
        const int32_t n = curves->sampled.pointCount[c];
        const double* xs = curves->sampled.x[c];
        std::vector<double> a(static_cast<size_t>(n)), b(static_cast<size_t>(n)), cc(static_cast<size_t>(n)), d(static_cast<size_t>(n));
        StatusCode status = NumSplineCoefficients(n - 1, xs, curves->sampled.y[c], 0.0, 0.0,
                                                  kNumSplineSecondDerivative, a.data(), b.data(), cc.data(), d.data());
        for (int k = 0; k < kResampledPoints && status == kStatusOk; ++k)
            status = NumSplineEval(n - 1, xs, a.data(), b.data(), cc.data(), d.data(), 0.02 * k,
                                   &y[size_t(c * kResampledPoints + k)]);
        if (status != kStatusOk) return status;
    }
    const StatusCode status = CurvesSetSampled3(resampled.get(), kResampledPoints, y.data());
    if (status == kStatusOk) *curves = *resampled;
    return status;
}

}  // namespace

// The grey axis takes precedence over the selector, and with neither set the primaries matrix is
// used. Null sets are refused before anything is written; later failures leave the set already
// marked as sampled with three channels.
StatusCode CurvesBuildFromDataSets(CurveSet* curves, ColorDataSet* device, ColorDataSet* colour, double spacing,
                                   int32_t greyAxis, int32_t resample, int32_t greyResidual, int32_t greyExtend,
                                   const CurvesDeviceModelOptions& options)
{
    if (curves == nullptr || device == nullptr || colour == nullptr) return kStatusIllegalArgument;
    curves->kind = CurveSampled;
    curves->channelCount = 3;
    // Grey axis with resampling and no selector fits 11 points, which the spline then expands to
    // 51. Without resampling the grey axis fits 51 directly.
    const int32_t n = (options.selector != 0 || (greyAxis != 0 && resample == 0)) ? 51 : 11;
    CurveSampledTables& t = curves->sampled;
    std::fill(std::begin(t.pointCount), std::end(t.pointCount), int16_t{0});
    for (int c = 0; c < 3; ++c) {
        t.pointCount[c] = int16_t(n);
        NumRampGamma(n, t.x[c], spacing);
    }
    // These pointers lead into the caller's own set, so the fitting methods need no copy back.
    const Tables tables{n, {t.y[0], t.y[1], t.y[2]}};
    StatusCode status;
    if (greyAxis != 0) {
        status = FitGreyAxis(device, colour, greyResidual, greyExtend, tables);
    } else if (options.selector != 0) {
        status = FitDeviceModel(device, colour, options, tables);
    } else {
        status = FitPrimariesMatrix(device, colour, tables);
    }
    if (status != kStatusOk) return status;
    if (resample != 0 && spacing == 1.0) status = ResampleSpline(curves);
    return status;
}
