// Per-channel exponents and linearisation samples of an RGB-like device
// against its measured colours through a given XYZ-to-RGB matrix: the
// alternating partner of the iterative matrix fit.
#include <algorithm>
#include <cmath>
#include <vector>

#include "colordata/Curves/CurveSetFit.h"
#include "colorimetry/Spaces/ColorDeviceFormulas.h"
#include "foundation/Numerics/Matrices/NumLeastSquares.h"

namespace {

// Relates the device values of an RGB-like device to linear values computed from its measured
// colours. Both public methods take each patch to XYZ, through the given matrix to RGB, and scale
// both sides to relative values. The estimate condenses these into one exponent per channel; the
// fit takes exponents as input and samples a curve per channel by weighted least squares. Patches
// are paired by index, so both data sets must list them in the same order.
constexpr double kD50White[3] = {96.42, 100.0, 82.49};
constexpr double kDeviceFull = 255.0;

StatusCode PatchXYZ(const ColorDataSet* colour, int32_t index, double* xyz)
{
    ColorValue value{};
    StatusCode status = DataSetGetColorValue(colour, index, &value);
    // The conversion goes into a full-size buffer and three values are copied only on success, so
    // xyz keeps its content on a failure.
    double out[kColorValueChannels];
    if (status == kStatusOk) status = ColorConvert(value.type, value, kColorXYZ, out);
    if (status == kStatusOk) std::copy(out, out + 3, xyz);
    return status;
}

double PowerTerm(double x, double gamma)
{
    // Zero and negative values give 0, which avoids NaN from a negative base and infinity from a
    // negative exponent.
    return x > 0 ? std::pow(x, gamma) : 0.0;
}

}  // namespace

StatusCode CurvesEstimateRgbGamma(ColorDataSet* device, ColorDataSet* colour, double* exponents,
                                  const double* xyzToRgb, int32_t ownWhite)
{
    if (exponents == nullptr) return kStatusOk;
    double sums[3] = {}, counts[3] = {};
    double white[3] = {kD50White[0], kD50White[1], kD50White[2]};
    double deviceWhite[kColorValueChannels] = {kDeviceFull, kDeviceFull, kDeviceFull};
    // Unusable arguments are not reported: the patch count becomes 0 and every exponent ends as 1.
    // The upper channel limit protects the fixed-size value buffers.
    bool usable = device != nullptr && colour != nullptr && xyzToRgb != nullptr && device->channelCount >= 3 &&
                  device->channelCount <= kColorValueChannels;
    if (usable && ownWhite != 0) {
        const int32_t lightest = DataSetGetExtremeIndex(colour, kExtremeLightest);
        usable = DataSetGetExtremeColor(device, kExtremeLightest, deviceWhite) == kStatusOk &&
                 PatchXYZ(colour, lightest, white) == kStatusOk;
    }
    // With unequal sets only the patches both have are used, whereas the fit refuses such a pair.
    const int32_t patches = usable ? std::min(device->patchCount, colour->patchCount) : 0;
    for (int32_t i = 0; i < patches; ++i) {
        double values[kColorValueChannels], xyz[3], rgb[3];
        // A patch that cannot be read is skipped here; in the fit it ends the call.
        if (DataSetGetColor(device, i, values) != kStatusOk || PatchXYZ(colour, i, xyz) != kStatusOk) continue;
        ColorXYZToRGB(xyz, xyzToRgb, nullptr, white, rgb);
        for (int c = 0; c < 3; ++c) {
            const double r = deviceWhite[c] != 0 ? values[c] / deviceWhite[c] : 0.0;
            const double g = rgb[c] / kDeviceFull;
            // The limits keep both logarithms finite and ln(r) away from 0, which is the divisor.
            if (r > 0.1 && r < 0.9 && g > 0.1 && g < 0.9) {
                // The exponent that carries r to g: r = 0.5 and g = 0.25 give 2.
                sums[c] += std::log(g) / std::log(r);
                counts[c] += 1;
            }
        }
    }
    for (int c = 0; c < 3; ++c) exponents[c] = counts[c] > 0 ? sums[c] / counts[c] : 1.0;
    return kStatusOk;
}

StatusCode CurvesFitRgbGamma(ColorDataSet* device, ColorDataSet* colour, const double* exponents,
                             const double* xyzToRgb, int32_t, int32_t n, double* output)
{
    if (device == nullptr || colour == nullptr || exponents == nullptr || xyzToRgb == nullptr || output == nullptr ||
        n < 2)
        return kStatusIllegalArgument;
    if (device->patchCount != colour->patchCount) return kStatusChartPatchCount;
    if (device->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    const int32_t m = device->patchCount;
    // Stored channel by channel, so each channel's m values are contiguous and can be passed on as
    // a plain pointer.
    std::vector<double> xs(size_t(3) * size_t(m)), ys(size_t(3) * size_t(m));
    for (int32_t i = 0; i < m; ++i) {
        double values[kColorValueChannels], xyz[3], rgb[3];
        StatusCode status = DataSetGetColor(device, i, values);
        if (status == kStatusOk) status = PatchXYZ(colour, i, xyz);
        if (status != kStatusOk) return status;
        ColorXYZToRGB(xyz, xyzToRgb, nullptr, kD50White, rgb);
        for (int c = 0; c < 3; ++c) {
            xs[size_t(c * m + i)] = values[c] / kDeviceFull;
            ys[size_t(c * m + i)] = rgb[c] / kDeviceFull;
        }
    }
    StatusCode failure = kStatusOk;
    std::vector<double> basis(size_t(3) * size_t(m)), weights(static_cast<size_t>(m));
    for (int c = 0; c < 3; ++c) {
        const double* x = xs.data() + c * m;
        const double* y = ys.data() + c * m;
        for (int32_t k = 0; k < n; ++k) {
            // Runs from 0 to 1 inclusive; the check for n of at least 2 keeps the divisor from
            // being 0.
            const double t = double(k) / (n - 1);
            double* out = output + c * n + k;
            if (failure != kStatusOk) {
                *out = t;
                continue;
            }
            for (int32_t i = 0; i < m; ++i) {
                const double d = t - x[i];
                // Every patch takes part, but near ones dominate: the weight is 1 at t, 0.5 at a
                // distance of 0.1 and 0.1 at 0.3.
                weights[size_t(i)] = 1.0 / (d * d * 100.0 + 1.0);
                // The basis is laid out by columns of m values: power, constant, linear. The
                // coefficients are applied in this same order.
                basis[size_t(i)] = PowerTerm(x[i], exponents[c]);
                basis[size_t(m + i)] = 1.0;
                basis[size_t(2 * m + i)] = x[i];
            }
            // Solved afresh for each sample because the weights move with t. The fitted value is
            // cut off below at 0 but not limited above.
            double coef[3] = {};
            failure = NumLeastSquares(3, m, basis.data(), y, weights.data(), coef, true, false);
            if (failure != kStatusOk) {
                *out = t;
                continue;
            }
            *out = std::max(coef[0] * PowerTerm(t, exponents[c]) + coef[1] + coef[2] * t, 0.0);
        }
    }
    return failure;
}
