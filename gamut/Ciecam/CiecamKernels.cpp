// The per-colour work of the CIECAM mappings: the JMh mapping that moves hue,
// lightness and colourfulness with the cusps of the two gamuts, the point
// toward which a colour outside the target gamut is clipped, the clipping onto
// the hull with the device values of the result, and the inverse of the JMh
// mapping. Everything here only reads the tables of the preparation.
#include <algorithm>
#include <cmath>
#include <exception>

#include "colordata/Models/DataSetInterpolate.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorDeltaE.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "gamut/Ciecam/CiecamMapping.h"
#include "gamut/GamutCore.h"

namespace {

constexpr double kTiny = 0.0000012;
// Rates typed at 0 or below would divide by zero; the smallest rate the
// mapping works with.
constexpr double kRateFloor = 0.000001;
constexpr int kPrecompressRounds = 1000;

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double Rate(double value) { return std::max(value, kRateFloor); }

void Mix(const double* a, const double* b, double t, double* out)
{
    for (int i = 0; i < 3; ++i) out[i] = (1.0 - t) * a[i] + t * b[i];
}

// (lower -> lower, s -> t, upper -> upper), piecewise linear.
double ThroughPivot(double j, double lower, double s, double t, double upper)
{
    if (j <= s) return s - lower > 1e-12 ? lower + (j - lower) * (t - lower) / (s - lower) : t;
    return upper - s > 1e-12 ? t + (j - s) * (upper - t) / (upper - s) : t;
}

bool Finite3(const double* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

double Distance3(const double* a, const double* b)
{
    double d = 0.0;
    for (int i = 0; i < 3; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(d);
}

// Below this colourfulness a colour's hue says less and less: at 0 it is the
// noise of the conversion, and a grey would take the cusp of whichever hue
// that noise points to.
constexpr double kNeutralColourfulness = 1.0;

// A row of a hue table read at a colour's hue, faded toward the row's mean
// over all hues as the colour's colourfulness goes to 0, so that near-greys
// of every hue and the greys themselves see one and the same value.
double AtHueOfColour(const double* row, double valueAtHue, double m, double (*shape)(double))
{
    const double w = std::clamp(m / kNeutralColourfulness, 0.0, 1.0);
    if (w >= 1.0) return shape(valueAtHue);
    double mean = 0.0;
    for (int k = 0; k < kHueTableCount; ++k) mean += shape(row[k]);
    mean /= kHueTableCount;
    return w * shape(valueAtHue) + (1.0 - w) * mean;
}

// A near grey's clipping focus lies under the colour as its grey's lies
// under the grey: the focus on the axis moves by the colour's own a and b,
// save as far as it leans toward the gamut's white or black (share
// towardEnd), where the lines of all greys meet. The line toward the axis
// ran down the tilt of a tinted paper's gamut top as the colour rose, and
// near-grey ramps fell back (FOGRA40L by 0.62 above its paper); the grey's
// own line keeps to the side where the top rises.
void MoveUnderNearGrey(double m, const double* jab, double towardEnd, double* focus)
{
    const double move = GamutNearGreyWeight(kColorJab2, m) * (1.0 - towardEnd);
    focus[1] += move * jab[1];
    focus[2] += move * jab[2];
}

double Plain(double v) { return v; }
double AtLeast25(double v) { return std::max(v, 25.0); }

}  // namespace

void TCIECAMGamutMapping::CuspClamp(double j, double m, double jc, double mc, double* outJ, double* outM)
{
    *outJ = j;
    *outM = m;
    if (m < 0.0001) {
        *outJ = std::max(j, 0.0);
        return;
    }
    if (m < mc) return;
    if (j <= jc) {
        // The line from white through the colour against the line from black
        // through the cusp.
        const double s = (j - 100.0) / m;
        const double r = 100.0 / (jc / mc - s);
        if (m - 0.000001 > r) {
            if (mc - 0.000001 > r) {
                *outJ = 100.0 + s * mc;
                *outM = mc;
            } else {
                *outJ = jc;
                *outM = mc;
            }
        }
        return;
    }
    // The line from black through the colour against the line from the cusp
    // to white.
    const double s = j / m;
    const double o = 100.0 / (s - (jc - 100.0) / mc);
    if (o <= m) {
        if (o <= mc) {
            *outJ = s * mc;
            *outM = mc;
        } else {
            *outJ = jc;
            *outM = mc;
        }
    }
}

void TCIECAMGamutMapping::ComputeMappingWeights(double m, double mc, double j, double jc, double* weightL,
                                                double* weightH, double dJ, double dh)
{
    *weightL = 0.0;
    *weightH = 0.0;
    const CiecamParameters& p = parameters;
    if (p.canChangeAnyColor < 0.9) return;
    const double r = std::max(mc, 0.000001) * 0.98;
    double rl = r;
    double rh = r;
    const double x = std::max(std::fabs(dJ), dh / Rate(p.maxLightnessCorrectionRate));
    if (j > jc) {
        const double d = std::max(100.0 - jc, 0.1);
        rh = std::max(30.0, r * (1.0 - (j - jc) / d));
        rl = std::max(30.0, r * std::sqrt(std::max(1.0 - (j - jc) / std::max(1.5 * x, d), 0.0)));
    }
    int method = p.mappingMethod;
    if (method > 10) {
        method -= 10;
        rl = rh = r;
    }
    if (m <= 0.000001) return;
    double wl = std::min(m / rl, 1.0);
    double wh = std::min(m / rh, 1.0);
    const double q = wl * wl;
    if (method >= 1) {
        const auto ramp = [&](double radius) {
            double k = std::min(std::max(radius - x / Rate(p.maxLightnessVsColorfulnessRate), 0.0),
                                std::max(radius - x / Rate(p.normalLightnessVsColorfulnessRate),
                                         radius * p.colorfOflightCorrectionThreshold));
            k = std::max(k, 0.000001);
            if (m <= k) return 0.0;
            return radius - k > 1e-12 ? std::min((m - k) / (radius - k), 1.0) : 1.0;
        };
        wl = ramp(rl);
        wh = ramp(rh);
    } else {
        wl = q;
    }
    switch (method) {
    case 2: wl *= wl; wh *= wh; break;
    case 3: wh *= wh; break;
    case 4: wh = std::pow(wh, 1.5); break;
    case 5: wl = std::pow(wl, 1.5); wh = std::pow(wh, 1.5); break;
    case 6: wh = std::pow(wh, 1.5); wl *= wl; break;
    case 7: wh = std::pow(wh, 1.5); wl = q; break;
    default: break;
    }
    *weightL = wl;
    *weightH = wh;
}

void TCIECAMGamutMapping::MapHueAndLightness(double j, double* m, double h, double* outJ, double* outH)
{
    const double t = targetTable.Lightness(h);
    const double s = referenceCornerTable.Lightness(h);
    const double dJ = s - t;
    const double mc = std::max(referenceCornerTable.Colourfulness(h), 0.1);
    double j1 = j;
    double m1 = *m;
    CuspClamp(j, *m, s, mc, &j1, &m1);
    const double d = Wrap180(targetTable.BaseValue(h) - h);
    double wl = 0.0;
    double wh = 0.0;
    ComputeMappingWeights(m1, mc, j1, s, &wl, &wh, dJ, std::fabs(d));
    *outH = Wrap360(h + wh * d);
    const double jw = gamutWhiteJab.values[0];
    const double jb = gamutBlackJab.values[0];
    const double e = std::max(1.5 * dJ, 30.0);
    const double lower = std::max(jb, s - e);
    const double upper = std::min(jw, s + e);
    const double l = j1 >= lower && j1 <= upper ? ThroughPivot(j1, lower, s, t, upper) : j1;
    *outJ = BlendLightness(j1, l, wl);
    *m = m1;
}

double TCIECAMGamutMapping::MapColourfulness(double m, double h) const
{
    if (!gamutCornersFound || !(m > 0.1)) return m;
    const CiecamParameters& p = parameters;
    const double s = std::max(targetTable.Colourfulness(h), 0.0);
    const double lo = s * (1.0 + p.minClipping);
    const double hi = s * (1.0 + p.maxClipping);
    const double ref = referenceCornerTable.Colourfulness(h);
    double limit = 0.0;
    if (ref > hi) {
        limit = std::max(hi / ref, 0.0);
        // No reduction limit when "MaxChromaReduction" is 0.
        if (p.maxChromaReduction > 0.0) limit = std::max(limit, 1.0 / p.maxChromaReduction);
    } else if (ref < lo) {
        limit = std::max(lo / ref, 0.0);
    } else {
        return m;
    }
    const double v = m / ref;
    return m * GamutSoftScale(v, 1.0, limit, 0, 0) / v;
}

bool TCIECAMGamutMapping::MapColorJMh(const ColorValue& in, ColorValue* out)
{
    *out = in;
    if (parameters.canChangeAnyColor < 0.9) return false;
    double m = in.values[1];
    double j = 0.0;
    double h = 0.0;
    MapHueAndLightness(in.values[0], &m, in.values[2], &j, &h);
    out->values[0] = j;
    out->values[1] = MapColourfulness(m, h);
    out->values[2] = h;
    return true;
}

void TCIECAMGamutMapping::ClippingFocusFirst(const ColorValue& in, ColorValue* out)
{
    const double jw = gamutWhiteJab.values[0];
    const double jb = gamutBlackJab.values[0];
    const double h = in.values[2];
    const double m = in.values[1];
    const double cusp[3] = {AtHueOfColour(gamutTable.lightness, gamutTable.Lightness(h), m, Plain),
                            0.95 * AtHueOfColour(gamutTable.colourfulness, gamutTable.Colourfulness(h), m, Plain), h};
    const double j = std::clamp(in.values[0], jb, jw);
    darkSide = j <= cusp[0];
    const ColorValue& end = darkSide ? gamutBlackJMh : gamutWhiteJMh;
    const double e[3] = {end.values[0], end.values[1], h};
    double k = lightnessStrictness;
    if (darkSide && parameters.canChangeAnyColor != 0.0)
        k = 1.0 - Clamp01(1.2 * (cusp[0] - j) / std::max(cusp[0] - jb, kTiny));
    const double span = std::fabs(cusp[0] - e[0]);
    const double t = Clamp01(span <= kTiny ? 1.0 : std::fabs(j - e[0]) / span);
    double p[3];
    Mix(e, cusp, t, p);
    double edge[3] = {j, m, h};
    if (m > p[1]) {
        const double ce[3] = {cusp[0] - e[0], cusp[1] - e[1], 0.0};
        const double length2 = ce[0] * ce[0] + ce[1] * ce[1];
        double s = length2 <= kTiny ? 1.0 : (ce[0] * (j - e[0]) + ce[1] * (m - e[1])) / length2;
        s = std::min(std::max(s, t), 1.0);
        Mix(e, cusp, s, edge);
    }
    double axis = edge[0];
    if (m - edge[1] > kTiny && std::fabs(j - edge[0]) > kTiny)
        axis = edge[0] - edge[1] * (j - edge[0]) / (m - edge[1]);
    axis = std::clamp(axis, jb + (j - jb) / 2.0, std::max(jb + (j - jb) / 2.0, j + (jw - j) / 2.0));
    const double o = k * j + (1.0 - k) * axis;

    const double jtAdjusted = neutralTopAdjusted.values[0];
    const double jbAdjusted = neutralBottomAdjusted.values[0];
    *out = ColorValue{{o, 0.0, 0.0}, kColorJab2};
    double share = 0.0;
    const auto towardEnd = [&](const ColorValue& endJMh, const ColorValue& endJab, const ColorValue& adjusted,
                               double excess, double room) {
        const double dh = std::fabs(Wrap180(endJMh.values[2] - h));
        if (dh > 90.0) {
            *out = adjusted;
            return;
        }
        share = Clamp01(excess * (1.0 - (dh / 90.0) * (dh / 90.0)) / std::max(room, 0.000001));
        Mix(adjusted.values, endJab.values, share, out->values);
        out->type = kColorJab2;
    };
    if (o > jtAdjusted)
        towardEnd(gamutWhiteJMh, gamutWhiteJab, neutralTopAdjusted, o - jtAdjusted, jw - jtAdjusted);
    else if (o < jbAdjusted)
        towardEnd(gamutBlackJMh, gamutBlackJab, neutralBottomAdjusted, jbAdjusted - o, jbAdjusted - jb);
    const double angle = h * M_PI / 180.0;
    const double colour[3] = {in.values[0], m * std::cos(angle), m * std::sin(angle)};
    MoveUnderNearGrey(m, colour, share, out->values);
}

void TCIECAMGamutMapping::ClippingFocusSecond(const ColorValue& in, ColorValue* out)
{
    ColorValue jab{};
    ColorValue jmh{};
    ColorValueConvertTo(&in, kColorJab2, &jab);
    ColorValueConvertTo(&in, kColorJMh2, &jmh);
    const double j = jmh.values[0];
    const double m = jmh.values[1];
    const double h = jmh.values[2];
    const double jw = gamutWhiteJab.values[0];
    const double jb = gamutBlackJab.values[0];
    const double jtAdjusted = neutralTopAdjusted.values[0];
    const double jbAdjusted = neutralBottomAdjusted.values[0];
    // Toward the greys the cusp fades into the mean over every corner.
    const double jc = AtHueOfColour(greyCornerTable.lightness, cornerCandidateTable.Lightness(h), m, AtLeast25);
    const double mc = AtHueOfColour(greyCornerTable.colourfulness, cornerCandidateTable.Colourfulness(h), m, Plain);

    const double quarter = 0.75 * jb + 0.25 * jw;
    const double threeQuarters = 0.25 * jb + 0.75 * jw;
    const double anchor = j > threeQuarters ? threeQuarters : (j > quarter ? (jb + jw) / 2.0 : quarter);

    darkSide = j <= jc;
    const double inverseSlope = parameters.minGamutBorderSlope;
    const double border = std::min(mc - (darkSide ? jc - jb : jw - jc) * inverseSlope, 0.9 * mc);
    double axis = jc;
    if (border >= 0.1) {
        if (border + 0.1 > m) {
            axis = darkSide ? jtAdjusted : jbAdjusted;
        } else {
            axis = jc - border * (j - jc) / (m - border);
            axis = darkSide ? std::min(axis, jtAdjusted) : std::max(axis, jbAdjusted);
        }
    }
    const double g = m < mc ? (m * axis + (mc - m) * anchor) / mc : axis;

    double k = lightnessStrictness;
    if (parameters.canChangeAnyColor != 0.0) {
        if (darkSide) {
            const double d1 = std::max(jc, 35.0) - jb;
            k = std::clamp((jc - j - 10.0) / (d1 > 0.1 ? d1 : 0.1), 0.0, 0.8);
        } else {
            const double d2 = std::max(jw - jc, 35.0) - 2.0;
            k = Clamp01((j - jc - 10.0) / (d2 > 0.1 ? d2 : 0.1));
        }
    }
    const double focusJ = k * j + (1.0 - k) * g;
    double segment[3];
    Mix(gamutBlackJab.values, gamutWhiteJab.values, Clamp01((focusJ - jb) / std::max(jw - jb, 0.000001)), segment);

    const double ab = gamutBlackJab.values[1];
    const double bb = gamutBlackJab.values[2];
    const double u = Clamp01((jab.values[1] * ab + jab.values[2] * bb) / std::max(ab * ab + bb * bb, 0.000001));

    double axisFocus[3] = {focusJ, 0.0, 0.0};
    double towardEnd = 0.0;
    if (focusJ > jtAdjusted) {
        towardEnd = Clamp01((focusJ - jtAdjusted) / std::max(jw - jtAdjusted, 0.000001));
        Mix(neutralTopAdjusted.values, gamutWhiteJab.values, towardEnd, axisFocus);
    } else if (focusJ < jbAdjusted) {
        towardEnd = Clamp01((jbAdjusted - focusJ) / std::max(jbAdjusted - jb, 0.000001));
        Mix(neutralBottomAdjusted.values, gamutBlackJab.values, towardEnd, axisFocus);
    }
    MoveUnderNearGrey(m, jab.values, towardEnd, axisFocus);
    *out = ColorValue{{}, kColorJab2};
    Mix(axisFocus, segment, u, out->values);
}

StatusCode TCIECAMGamutMapping::MapToGamutJab(const ColorValue& in, ColorValue* out)
{
    ColorValue jmh{};
    StatusCode status = ColorValueConvertTo(&in, kColorJMh2, &jmh);
    if (status != kStatusOk) return status;
    ColorValue mapped{};
    MapColorJMh(jmh, &mapped);
    ColorValue focus{};
    if (parameters.clippingMethod == 0)
        ClippingFocusFirst(mapped, &focus);
    else
        ClippingFocusSecond(mapped, &focus);
    lastFocus = focus;
    status = ColorValueConvertTo(&mapped, kColorJab2, &lastMapped);
    if (status != kStatusOk) return status;
    return ColorValueConvertTo(&lastMapped, in.type, out);
}

StatusCode TCIECAMGamutMapping::ClipToHull(const double* mapped, const double* focus, double* result)
{
    std::copy(mapped, mapped + 3, result);
    HullCell* cell = hull.LocateCell(mapped);
    if (cell != nullptr && hull.outsideFlag == 0) return kStatusOk;
    // Written only where the line meets the boundary ahead of the colour.
    double hit[3] = {NAN, NAN, NAN};
    int found = 0;
    hull.IntersectBoundary(mapped, focus, hit, &found);
    if (!found) {
        // A line from a colour outside the hull to a focus inside it crosses
        // the boundary. Without a crossing the colour lies on the boundary
        // itself (a press's own patch at a corner, which the walk may place
        // in a removed cell beside it) and keeps its place; the hit beyond
        // the focus would lie on the far side of the gamut.
        if (hull.LocateCell(focus) != nullptr && hull.outsideFlag == 0) return kStatusOk;
        // A focus that lies outside the hull (the hull's top or bottom
        // narrower than the end of the grey axis it was put on) leaves the
        // segment without a hit; the line goes on through the focus into
        // the hull, and its nearest hit there keeps the colour on its own
        // line. The line toward mid grey would end at the grey axis's end
        // instead, and a grey ramp would run backwards there.
        if (Finite3(hit)) found = 1;
    }
    if (!found) hull.IntersectBoundary(mapped, midGrey.values, hit, &found);
    if (found && std::isfinite(hit[0]) && std::isfinite(hit[1]) && std::isfinite(hit[2])) {
        std::copy(hit, hit + 3, result);
        return kStatusOk;
    }
    hull.currentCell = nullptr;
    return kStatusOk;
}

// Natural neighbours of the colour on the hull (else the interpolation's own
// neighbour choice) and a local fit of their device values.
StatusCode TCIECAMGamutMapping::DeviceValuesAt(const double* jab, ColorDataSet* deviceSet, double* device)
{
    double color[kColorValueChannels] = {jab[0], jab[1], jab[2]};
    int32_t indices[kHullMaxNeighbours];
    int32_t count = 0;
    hull.LocateCell(color);
    if (hull.FindNeighbours(color, indices, &count) != kStatusOk || count < 1) {
        count = 0;
        const StatusCode status = DataSetGetNeighbourStrategy()(gamutCopy, color, &count, indices);
        if (status != kStatusOk) return status;
    }
    return DataSetInterpLocalFit(gamutCopy, deviceSet, count, indices, color, device, nullptr, nullptr, nullptr,
                                 nullptr);
}

StatusCode TCIECAMGamutMapping::MapColorToDeviceSteps(const ColorValue* in, ColorValue* out, double* colourDifference,
                                                      ColorDataSet* deviceSet, double* deviceValues,
                                                      ColorValue* inCopy)
{
    const ColorDataType space = in->type;
    if (preparation != kStatusOk) return preparation;
    if (const StatusCode checked = GamutCheckColour(in); checked != kStatusOk) return checked;
    if (parameters.forceDeviceBlackUse && IsBlackPoint(*in)) {
        if (colourDifference != nullptr) colourDifference[0] = 0.0;
        if (inCopy != nullptr) *inCopy = *in;
        if (out != nullptr) *out = BlackPoint();
        if (deviceValues != nullptr) std::copy(deviceBlack.values, deviceBlack.values + kColorValueChannels, deviceValues);
        lastColorDelta = 0.0;
        lastDeviceDelta = 0.0;
        return kStatusOk;
    }
    if (!useHull || !ColorIsColorimetric(space)) return kStatusOk;
    if (gamutCopy == nullptr) return kStatusIllegalArgument;
    if (deviceSet != nullptr && deviceValues != nullptr && DataSetGetCount(deviceSet) != DataSetGetCount(gamutCopy))
        return kStatusIllegalArgument;

    ColorValue lab{};
    StatusCode status = ColorValueConvertTo(in, kColorLab, &lab);
    if (status != kStatusOk) return status;
    ColorValue jab{{}, kColorLab};
    status = GamutCompressToRealColor(kColorLab, lab.values, jab.values);
    const StatusCode converted = ColorValueConvert(&jab, kColorJab2);
    if (converted != kStatusOk) return converted;
    if (status != kStatusOk && DistanceToNearestCorner(jab, nullptr)) status = kStatusOk;
    if (status != kStatusOk) return status;

    ColorValue mapped{};
    status = MapToGamutJab(jab, &mapped);
    if (status != kStatusOk) return status;
    if (inCopy != nullptr) {
        status = ColorValueConvertTo(&lastMapped, space, inCopy);
        if (status != kStatusOk) return status;
    }
    ColorValue result = lastMapped;
    if (parameters.doesTheMapping) {
        status = ClipToHull(lastMapped.values, lastFocus.values, result.values);
        if (status != kStatusOk) return status;
    }

    lastDeviceDelta = 0.0;
    ColorValue printedColour = result;
    if (parameters.doesTheMapping && deviceSet != nullptr && deviceValues != nullptr) {
        double device[kColorValueChannels] = {};
        double distance = 0.0;
        DistanceToNearestCorner(result, &distance);
        if (parameters.interpolateSmooth && distance > 2.0) {
            status = DataSetInvertByWeighting(gamutCopy, deviceSet, result.values, device, 1.0, nullptr);
        } else {
            status = DeviceValuesAt(result.values, deviceSet, device);
            if (status == kStatusOk && parameters.interpolateSmooth && distance > 0.5) {
                double weighted[kColorValueChannels] = {};
                status = DataSetInvertByWeighting(gamutCopy, deviceSet, result.values, weighted, 1.0, nullptr);
                const double t = Clamp01((distance - 0.5) / 1.5);
                for (int i = 0; i < kColorValueChannels; ++i) device[i] = (1.0 - t) * device[i] + t * weighted[i];
            }
        }
        if (status != kStatusOk) return status;
        // How far the clipping moved the device values: the fit at the colour
        // before clipping against the fit at the result.
        if (Distance3(result.values, lastMapped.values) > 0.0) {
            double before[kColorValueChannels] = {};
            if (DeviceValuesAt(lastMapped.values, deviceSet, before) == kStatusOk) {
                double d = 0.0;
                for (int i = 0; i < kColorValueChannels; ++i) d += (before[i] - device[i]) * (before[i] - device[i]);
                lastDeviceDelta = std::sqrt(d);
            }
        }
        ColorValue target{};
        ColorValue printed{{}, kColorLab};
        status = ColorValueConvertTo(&result, kColorLab, &target);
        if (status == kStatusOk) status = SearchDeviceValues(target.values, deviceSet, device, printed.values);
        if (status != kStatusOk) return status;
        std::copy(device, device + kColorValueChannels, deviceValues);
        printedColour = printed;
    }

    // The colour change made: from the colour given to the result, or to
    // what the device values print when there are device values. Measured
    // from the mapped colour before clipping instead, it would count the
    // JMh step's moves as well and could exceed the whole change.
    ColorValue resultLab{};
    status = ColorValueConvertTo(&printedColour, kColorLab, &resultLab);
    if (status != kStatusOk) return status;
    lastColorDelta = ColorDeltaE(kDeltaE1976, kColorLab, lab.values, resultLab.values);
    if (colourDifference != nullptr) colourDifference[0] = lastColorDelta;
    if (out != nullptr) {
        status = ColorValueConvertTo(&result, space, out);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode TCIECAMGamutMapping::MapColorToDevice(const ColorValue* in, ColorValue* out, double* threeComponents,
                                                 ColorDataSet* deviceSet, double* deviceValues, ColorValue* inCopy)
{
    if (in == nullptr) return kStatusIllegalArgument;
    try {
        return MapColorToDeviceSteps(in, out, threeComponents, deviceSet, deviceValues, inCopy);
    } catch (const std::exception&) {
        return kStatusMiscError;
    }
}

StatusCode TCIECAMGamutMapping::MapColor(const ColorValue* in, ColorValue* out, ColorValue* inCopy)
{
    double difference = 0.0;
    return MapColorToDevice(in, out, &difference, nullptr, nullptr, inCopy);
}

StatusCode TCIECAMGamutMapping::PrecompressColor(void* first, void* second)
{
    if (first == nullptr || second == nullptr) return kStatusIllegalArgument;
    if (preparation != kStatusOk) return preparation;
    if (const StatusCode checked = GamutCheckColour(static_cast<const ColorValue*>(first)); checked != kStatusOk)
        return checked;
    ColorValue jmh{};
    StatusCode status = ColorValueConvertTo(static_cast<const ColorValue*>(first), kColorJMh2, &jmh);
    if (status != kStatusOk) return status;
    const double j0 = jmh.values[0];
    const double m0 = jmh.values[1];
    const double h0 = jmh.values[2];
    const CiecamParameters& p = parameters;

    // The colourfulness step undone at the colour's own hue.
    double m = m0;
    if (gamutCornersFound && m0 > 0.1) {
        const double s = std::max(targetTable.Colourfulness(h0), 0.0);
        const double lo = s * (1.0 + p.minClipping);
        const double hi = s * (1.0 + p.maxClipping);
        const double a = referenceCornerTable.Colourfulness(h0);
        double limit = -1.0;
        double bound = 0.0;
        if (a > hi) {
            limit = std::max(a / hi, 0.0);
            if (p.maxChromaReduction > 0.0) limit = std::min(limit, p.maxChromaReduction);
            bound = hi;
        } else if (a < lo) {
            limit = std::max(a / lo, 0.0);
            bound = lo;
        }
        if (limit >= 0.0 && bound > 0.0) {
            const double d = m0 / bound;
            m = m0 * GamutSoftScale(d, 1.0, limit, 0, 0) / d;
        }
    }

    // First guess through the inverse hue map, then fixed-point rounds on the
    // forward hue and lightness.
    const double dJ = referenceCornerTable.Lightness(h0) - targetTable.Lightness(h0);
    const double mc = std::max(referenceCornerTable.Colourfulness(h0), 0.1);
    double wl = 0.0;
    double wh = 0.0;
    ComputeMappingWeights(m, mc, j0, referenceCornerTable.Lightness(h0), &wl, &wh, dJ,
                          std::fabs(Wrap180(targetTable.BaseValue(h0) - h0)));
    double h = Wrap360(h0 + wh * Wrap180(InverseHue(h0) - h0));
    double j = j0;
    double hueError = 1.0;
    double lightnessError = 1.0;
    // The result must map back onto the input in hue and in lightness, so
    // the rounds go on until both errors are small (or the rounds run out).
    const auto pending = [&] { return std::fabs(hueError) > 0.01 || std::fabs(lightnessError) > 0.01; };
    for (int round = 0; round < kPrecompressRounds && pending(); ++round) {
        double forwardJ = 0.0;
        double forwardH = 0.0;
        double mm = m;
        MapHueAndLightness(j, &mm, h, &forwardJ, &forwardH);
        hueError = Wrap180(forwardH - h0);
        h = Wrap360(h - 0.5 * hueError);
        mm = m;
        MapHueAndLightness(j, &mm, h, &forwardJ, &forwardH);
        lightnessError = forwardJ - j0;
        j -= lightnessError;
        if (!std::isfinite(j) || !std::isfinite(h)) break;
    }
    precompressErrors[0] = hueError;
    precompressErrors[1] = lightnessError;
    *static_cast<ColorValue*>(second) = ColorValue{{j, m, h}, kColorJMh2};
    return kStatusOk;
}

StatusCode TChromaPlusGamutMapping2::MapColor(const ColorValue* in, ColorValue* out, ColorValue* inCopy)
{
    if (in == nullptr || out == nullptr) return kStatusIllegalArgument;
    // Without a preparation that succeeded there are no tables to map with.
    if (preparation != kStatusOk) return preparation;
    if (gamutCopy == nullptr) return kStatusIllegalArgument;
    if (const StatusCode checked = GamutCheckColour(in); checked != kStatusOk) return checked;
    const ColorDataType space = in->type;
    ColorValue lab{};
    StatusCode status = ColorValueConvertTo(in, kColorLab, &lab);
    if (status != kStatusOk) return status;
    ColorValue real{{}, kColorLab};
    status = GamutCompressToRealColor(kColorLab, lab.values, real.values);
    if (status != kStatusOk) return status;

    ColorValue jmh{};
    ColorValue back{};
    ColorValue start = real;
    if (ColorValueConvertTo(&real, kColorJMh2, &jmh) == kStatusOk &&
        ColorValueConvertTo(&jmh, kColorLab, &back) == kStatusOk &&
        ColorDeltaE(kDeltaE1976, kColorLab, real.values, back.values) < 0.1) {
        ColorValue mapped{};
        ColorValue mappedLab{};
        // A colourfulness scaled far beyond the appearance model's range
        // has no plausible Lab form; the chroma-plus step then starts from
        // the colour.
        if (MapColorJMh(jmh, &mapped) && ColorValueConvertTo(&mapped, kColorLab, &mappedLab) == kStatusOk &&
            GamutCheckColour(&mappedLab) == kStatusOk)
            start = mappedLab;
    }
    ColorValue copy{};
    status = TChromaPlusGamutMapping::MapColor(&start, out, &copy);
    if (status != kStatusOk) return status;
    status = ColorValueConvert(out, space);
    if (status == kStatusOk && inCopy != nullptr) status = ColorValueConvertTo(&copy, space, inCopy);
    return status;
}
