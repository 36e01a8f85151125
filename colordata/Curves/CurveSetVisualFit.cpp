// Visual linearisation curves: per device channel, how far (in Lab) each of
// 51 steps of the channel has come from its minimum, as a share of the way
// to its maximum, read through the pair of data sets by interpolation.
#include <algorithm>
#include <cstring>

#include "colordata/Curves/CurveSetFit.h"
#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Fitting/NumCurveShape.h"
#include "foundation/Numerics/Arithmetic/NumSort.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

constexpr int32_t kVisualPoints = 51;

// The Lab colour the pair predicts for a device colour.
StatusCode MapToLab(const ColorDataSet* device, const ColorDataSet* colour, const double* deviceColor, double* lab)
{
    ColorValue mapped{};
    StatusCode status = DataSetInterpolateBasic(device, colour, deviceColor, mapped.values);
    if (status == kStatusOk) status = ColorConvert(colour->colorSpace, mapped, kColorLab, lab);
    return status;
}

StatusCode MeasureChannelRamp(const ColorDataSet* device, const ColorDataSet* colour, int16_t channel,
                              double* xs, double* ys)
{
    const ColorDataType space = device->colorSpace;
    double base[kColorValueChannels] = {};
    for (int16_t c = 0; c < device->channelCount; ++c) base[c] = ColorGetChannelMin(space, c);
    const double lo = ColorGetChannelMin(space, channel);
    const double hi = ColorGetChannelMax(space, channel);
    double labMin[kColorValueChannels], labMax[kColorValueChannels];
    StatusCode status = MapToLab(device, colour, base, labMin);
    double full[kColorValueChannels];
    std::memcpy(full, base, sizeof(full));
    full[channel] = hi;
    if (status == kStatusOk) status = MapToLab(device, colour, full, labMax);
    if (status != kStatusOk) return status;
    const double D = ColorDistance(labMin, labMax);
    for (int32_t k = 0; k < kVisualPoints; ++k) {
        double step[kColorValueChannels];
        std::memcpy(step, base, sizeof(step));
        const double v = lo + (hi - lo) * k / (kVisualPoints - 1);
        step[channel] = v;
        double lab[kColorValueChannels];
        status = MapToLab(device, colour, step, lab);
        if (status != kStatusOk) return status;
        const double f = ColorDistance(lab, labMin);
        const double g = ColorDistance(lab, labMax);
        // A colour that matches both ends (D is 0 then) has come no way.
        ys[k] = f + g > 0 ? f * D / (f + g) : 0.0;
        xs[k] = v;
    }
    return kStatusOk;
}

StatusCode RegularizeTable(int32_t n, double* y)
{
    StatusCode status = NumCurveLimitToMonotone(n, y, 0.1);
    if (status != kStatusOk) return status;
    std::sort(y, y + n);
    return NumCurveEnforceMinSlope(n - 2, y + 1, 0.3, 0.1);
}

}  // namespace

StatusCode CurvesFitFromDataSets(ColorDataSet* device, ColorDataSet* colour, CurveSet* curves)
{
    if (device == nullptr || colour == nullptr || curves == nullptr) return kStatusIllegalArgument;
    if (device->channelCount < 1 || device->channelCount > kCurveMaxChannels) return kStatusMathDimMismatch;
    StatusCode status = DataSetCheckPointPair(device, colour);
    if (status != kStatusOk) return status;
    // The curves are fitted aside, so that a failed fit leaves the caller's.
    CurveSet fitted{};
    fitted.kind = CurveSampled;
    fitted.channelCount = device->channelCount;
    CurveSampledTables& t = fitted.sampled;
    std::fill(std::begin(t.pointCount), std::end(t.pointCount), int16_t{0});
    for (int16_t c = 0; c < device->channelCount; ++c) {
        t.pointCount[c] = kVisualPoints;
        status = MeasureChannelRamp(device, colour, c, t.x[c], t.y[c]);
        if (status == kStatusOk) status = NumSortAscending(kVisualPoints, t.x[c], t.y[c]);
        if (status == kStatusOk) status = RegularizeTable(kVisualPoints, t.y[c]);
        if (status != kStatusOk) return status;
        NumCurveNormalize(kVisualPoints, t.x[c]);
        NumCurveNormalize(kVisualPoints, t.y[c]);
        // Colours too large for the distances between them (L 1e68 in Luv
        // squares beyond a double) give no curve.
        if (!NumVecAllFinite(kVisualPoints, t.x[c]) || !NumVecAllFinite(kVisualPoints, t.y[c]))
            return kStatusIllegalArgument;
    }
    *curves = fitted;
    return kStatusOk;
}
