// The multicolour separation model and the hue geometry it rests on.
#include "filters/Multicolour/MCSepModel.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"
#include "foundation/System/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Separates a colour into cyan, magenta, yellow and further colorants, with an optional black. A
// model is created, given its colorants with C, M and Y as the first three, and then
// MCSepModelComputeHues places them on a common hue circle; MCSeparate relies on those hues, so
// they must be computed again after a colorant is added. MCSeparate splits off the grey part,
// compares how far C, M and Y reach at the colour's hue with how far all colorants reach, and
// hands the excess saturation to the two nearest hues.
constexpr double kPi = 3.14159265358979323846;
constexpr double kCircleRadius = 100.0;
constexpr double kTiny = 1.2e-6;

// Brings a hue difference to the short way round: 350 becomes -10. Both 180 and -180 stay as they
// are.
double WrapTo180(double d)
{
    while (d > 180.0) d -= 360.0;
    while (d < -180.0) d += 360.0;
    return d;
}

// The angular distance between two hues, 0..180.
double HueDistance(double a, double b)
{
    // Holds for hues at most one turn apart: 350 and 10 differ by 340, which gives 20.
    const double d = std::fabs(a - b);
    return d > 180.0 ? 360.0 - d : d;
}

} // namespace

StatusCode MCSepModelCreate(MCSepModel** outModel)
{
    if (outModel == nullptr) return kStatusIllegalArgument;
    auto* model = static_cast<MCSepModel*>(MemAllocFixed(sizeof(MCSepModel)));
    *outModel = model;
    if (model == nullptr) return kStatusOutOfMemory;
    // A negative position means no black; 0 is already a valid place for it.
    model->blackPosition = -1;
    return kStatusOk;
}

void MCSepModelFree(MCSepModel* model) { MemDispose(model); }

StatusCode MCSepModelAddColorant(MCSepModel* model, ColorDataType space, const double* values)
{
    if (model == nullptr || values == nullptr) return kStatusIllegalArgument;
    // The first colorant fixes the colour space for all that follow.
    if (model->count > 0 && space != model->space) return kStatusIllegalColorType;
    if (model->count >= kMCSepMaxColorants) return kStatusMathBufferFull;
    model->space = space;
    std::memcpy(model->colours[model->count], values, sizeof model->colours[0]);
    // A placeholder until MCSepModelComputeHues fills in the real hue.
    model->hues[model->count] = 0;
    ++model->count;
    return kStatusOk;
}

StatusCode MCSepModelSetBlack(MCSepModel* model, int32_t position)
{
    if (model == nullptr) return kStatusIllegalArgument;
    // The position is stored unchecked, as colorants may still be added; MCSeparate compares it
    // with the count.
    model->blackPosition = position;
    return kStatusOk;
}

StatusCode ColorHueAndChroma(ColorDataType space, const double* values, double* chroma, double* hue)
{
    ColorValue value{};
    std::copy(values, values + kColorValueChannels, value.values);
    value.type = space;
    double out[kColorValueChannels] = {};
    const bool colorimetric = ColorIsColorimetric(space) != 0;
    const StatusCode status = ColorConvert(space, value, colorimetric ? kColorLCh : kColorHSV, out);
    // 'LCh ' holds (L, C, h), 'HSV ' (H, S, V): the chroma is the second either way.
    if (chroma != nullptr) *chroma = out[1];
    // Both outputs are written even when the conversion fails, so callers must test the status
    // before using them.
    if (hue != nullptr) *hue = colorimetric ? out[2] : out[0];
    return status;
}

StatusCode HueNeighbours(int32_t n, const double* hues, double hue, int32_t* below, int32_t* above)
{
    if (hues == nullptr || below == nullptr || above == nullptr) return kStatusIllegalArgument;
    *below = 0;
    *above = 0;
    bool haveBelow = false, haveAbove = false;
    double bestBelow = 0, bestAbove = 0;
    for (int32_t i = 0; i < n; ++i) {
        // A negative d lies below the hue, a positive one above. With C, M, Y at 180, 300, 60 and
        // a hue of 350, the differences are -170, -50 and 70, so M is below and Y above. An exact
        // match counts as below, the first of equal hues wins, and a side without any candidate
        // keeps index 0.
        const double d = WrapTo180(hues[i] - hue);
        if (d <= 0) {
            if (!haveBelow || d > bestBelow) {
                haveBelow = true;
                bestBelow = d;
                *below = i;
            }
        } else if (!haveAbove || d < bestAbove) {
            haveAbove = true;
            bestAbove = d;
            *above = i;
        }
    }
    return kStatusOk;
}

// Distance from the centre to the point P where the ray at this hue crosses the chord between the
// two colorants. For hues 120 degrees apart and a ray midway, |PA| = |PB| = 86.6, so the result is
// sqrt(10000 - 7500) = 50; on a colorant's own hue it is 100.
double ChordRadius(double hue, double hueA, double hueB)
{
    const double dx = std::cos(hue * kPi / 180.0), dy = std::sin(hue * kPi / 180.0);
    const double ax = kCircleRadius * std::cos(hueA * kPi / 180.0), ay = kCircleRadius * std::sin(hueA * kPi / 180.0);
    const double bx = kCircleRadius * std::cos(hueB * kPi / 180.0), by = kCircleRadius * std::sin(hueB * kPi / 180.0);
    // t d = A + s (B - A), solved for t by Cramer's rule.
    const double ex = bx - ax, ey = by - ay;
    const double det = ex * dy - dx * ey;
    // The ray is parallel to the chord, or both hues coincide and there is no chord; the full
    // radius is answered.
    if (std::fabs(det) < kTiny) return kCircleRadius;
    const double t = (ex * ay - ax * ey) / det;
    const double px = t * dx, py = t * dy;
    const double toA = std::hypot(px - ax, py - ay), toB = std::hypot(px - bx, py - by);
    // The power of the point: |PA| |PB| = r^2 - |OP|^2 inside the circle. A
    // crossing outside it (an arc wider than half the circle) would make the
    // root imaginary; it counts as the centre.
    return std::sqrt(std::max(0.0, kCircleRadius * kCircleRadius - toA * toB));
}

StatusCode SplitBetweenNeighbours(double hueA, int32_t indexA, double hueB, int32_t indexB, double hue,
                                  double amount, double bulge, double* out)
{
    if (out == nullptr || indexA < 0 || indexB < 0 || indexA >= kMCSepMaxColorants || indexB >= kMCSepMaxColorants)
        return kStatusIllegalArgument;
    std::fill(out, out + kMCSepMaxColorants, 0.0);
    if (indexA == indexB) {
        out[indexA] = amount;
        return kStatusOk;
    }
    const double la = HueDistance(hue, hueA), lb = HueDistance(hue, hueB);
    // The nearer colorant gets the larger share, hence lb on top for A. Two hues that both
    // coincide with the wanted one share equally instead of dividing by zero.
    const double u = la + lb < kTiny ? 0.5 : lb / (la + lb);
    // The bulge is zero at either end and largest midway. With bulge 1, amount 40 and distances 30
    // and 90, u is 0.75 and w 0.1875, giving 37.5 and 17.5, together more than the amount.
    const double w = (u - u * u) * bulge;
    out[indexA] = amount * (u + w);
    out[indexB] = amount * (1 - u + w);
    return kStatusOk;
}

// Scaling the whole set keeps the ratios: sums of 60, 120 and 30 become 50, 100 and 25. out may be
// the same array as a or b, since each element is read before it is written.
void AddAndLimit100(int32_t n, const double* a, const double* b, double* out)
{
    double largest = 0;
    for (int32_t i = 0; i < n; ++i) {
        out[i] = a[i] + b[i];
        largest = std::max(largest, out[i]);
    }
    if (largest <= 100) return;
    for (int32_t i = 0; i < n; ++i) out[i] *= 100 / largest;
}

StatusCode SplitGreyCMY(ColorDataType space, const double* values, double* grey, double* chroma)
{
    ColorValue value{};
    std::copy(values, values + kColorValueChannels, value.values);
    value.type = space;
    double cmy[kColorValueChannels] = {};
    const StatusCode status = ColorConvert(space, value, kColorCMY, cmy);
    // The common part of the three is the grey, so the chromatic rest has at least one zero
    // channel: 30, 50, 80 splits into 30 and 0, 20, 50.
    const double k = std::min({cmy[0], cmy[1], cmy[2]});
    for (int i = 0; i < 3; ++i) {
        grey[i] = k;
        chroma[i] = cmy[i] - k;
    }
    return status;
}

StatusCode MCSepModelComputeHues(MCSepModel* model)
{
    if (model == nullptr || model->count < 3) return kStatusIllegalArgument;
    double hY = 0, hC = 0, hM = 0, chroma = 0;
    StatusCode status = ColorHueAndChroma(model->space, model->colours[2], &chroma, &hY);
    if (status == kStatusOk) status = ColorHueAndChroma(model->space, model->colours[0], &chroma, &hC);
    if (status == kStatusOk) status = ColorHueAndChroma(model->space, model->colours[1], &chroma, &hM);
    if (status != kStatusOk) return status;
    while (hC < hY) hC += 360;
    while (hM < hC) hM += 360;
    double hY2 = hY + 360;
    while (hY2 < hM) hY2 += 360;
    // The loops above unwrap the hues into rising order, as the table needs, and close the circle
    // with yellow a turn later. For measured hues Y 95, C 235 and M 350, a colorant at 50 is
    // looked up as 410 and gets 300 + 120 * 60 / 105, about 368.6, stored as 8.6.
    const double xs[4] = {hY, hC, hM, hY2};
    static constexpr double kYs[4] = {60, 180, 300, 420};
    for (int32_t i = 0; i < model->count; ++i) {
        double h = 0;
        status = ColorHueAndChroma(model->space, model->colours[i], &chroma, &h);
        if (status != kStatusOk) return status;
        while (h < hY) h += 360;
        h = NumTableLookupLinear(4, xs, kYs, h);
        while (h >= 360) h -= 360;
        model->hues[i] = h;
    }
    return kStatusOk;
}

StatusCode MCSeparate(ColorDataType sourceSpace, const double* values, double* result, const MCSepModel* model)
{
    if (model == nullptr || values == nullptr || result == nullptr || model->count < 3) return kStatusIllegalArgument;
    double k = 0;
    ColorDataType space = sourceSpace;
    if (sourceSpace == kColorCMYK && model->blackPosition >= 0) {
        // Black is set aside and passes to its own slot unchanged; only C, M and Y are separated
        // again.
        k = values[3];
        space = kColorCMY;
    }
    // Zeroed in full because SplitGreyCMY fills three channels while ColorHueAndChroma copies all
    // of them.
    double grey[3], chromatic[kColorValueChannels] = {};
    StatusCode status = SplitGreyCMY(space, values, grey, chromatic);
    double saturation = 0, hue = 0;
    if (status == kStatusOk) status = ColorHueAndChroma(kColorCMY, chromatic, &saturation, &hue);
    if (status != kStatusOk) return status;

    int32_t c1 = 0, c2 = 0, a1 = 0, a2 = 0;
    // The first search sees only C, M and Y, the second every colorant.
    HueNeighbours(3, model->hues, hue, &c1, &c2);
    HueNeighbours(model->count, model->hues, hue, &a1, &a2);
    const double reachAll = ChordRadius(hue, model->hues[a1], model->hues[a2]);
    const double reachCMY = ChordRadius(hue, model->hues[c1], model->hues[c2]);
    // A colour on a colorant's own hue reaches nothing beyond the centre;
    // C, M and Y then do all there is.
    const double g = reachAll > 0 ? 100 * reachCMY / reachAll : 100;

    double out[kColorValueChannels] = {};
    // Within the reach of C, M and Y nothing changes. The second test also keeps 100 - g above
    // zero for the division below.
    if (saturation <= g || g >= 100) {
        std::copy(chromatic, chromatic + 3, out);
    } else {
        // Rescales the saturation beyond g to 0..100. With a red colorant at hue 0 and C, M, Y at
        // 180, 300, 60, g is 50 there; chromatic values 0, 80, 80 at saturation 80 give an excess
        // of 60, so M and Y drop to 32 and red gets 60.
        const double excess = (saturation - g) * 100 / (100 - g);
        for (int i = 0; i < 3; ++i) out[i] = chromatic[i] * (100 - excess) / 100;
        double shares[kMCSepMaxColorants] = {};
        status = SplitBetweenNeighbours(model->hues[a2], a2, model->hues[a1], a1, hue, excess, 1, shares);
        if (status != kStatusOk) return status;
        AddAndLimit100(model->count, out, shares, out);
    }
    // The grey goes to C, M and Y alone, so a limit reached here scales those three and leaves the
    // other colorants as they are.
    AddAndLimit100(3, out, grey, out);

    const int32_t p = model->blackPosition;
    if (p >= 0) {
        // Black may also go right after the last colorant, and the shift needs one free channel.
        if (p > model->count || model->count >= kColorValueChannels) return kStatusIllegalArgument;
        // Runs from the top down so that no value is overwritten before it has moved.
        for (int32_t i = model->count; i > p; --i) out[i] = out[i - 1];
        out[p] = k;
    }
    // Written only here, so a failed call leaves result untouched.
    std::copy(out, out + kColorValueChannels, result);
    return kStatusOk;
}
