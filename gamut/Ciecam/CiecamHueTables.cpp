// The hue tables the CIECAM preparation builds: the neutral-axis ends, the
// peaks of the gamut corners, the hue shifts of the target table, its target
// lightness and colourfulness rows and the inverse of its hue map.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "foundation/Numerics/Splines/NumTableLookup.h"
#include "gamut/Ciecam/CiecamMapping.h"

namespace {

// Index of the corner that both loops of BuildHueShiftsFromCorners pass over, so it adds no shift
// of its own; its neighbours still measure their gaps to it.
constexpr int kBlue = 4;
// Degrees on each side of a corner over which its lightness correction is held constant.
// BuildTargetLightness also takes them off the hue gap between two corners before it works out the
// slope.
constexpr double kCornerHalfWidths[6] = {4, 3, 5, 3, 5.1, 5};
constexpr double kRateFloor = 0.000001;
// The slope limit converges in a few passes; the bound only guards against
// values that cannot settle.
constexpr int kSlopePasses = 1000;

double TableHue(int k) { return 0.1 * k; }

// The six corners form a ring. Adding 5 rather than subtracting 1 keeps the remainder from going
// negative, so the corner before 0 is 5.
int Previous(int i) { return (i + 5) % 6; }
int Next(int i) { return (i + 1) % 6; }

// One period of a row: the samples at 0 .. 359.9 degrees.
std::vector<double> HueRow(const double* row) { return std::vector<double>(row, row + kHueTableCount - 1); }

// The entry at kHueTableCount lies one step past the full turn, at 360.1 degrees, and so repeats
// the one at 0.1. Call this after row[1] has its final value; the row needs kHueTableCount + 1
// entries.
void SetRowEnd(double* row) { row[kHueTableCount] = row[1]; }

}  // namespace

// A bell made of two cubic pieces: 1 at x = 0, 0.25 at |x| = 1 where the pieces meet with equal
// slope, and 0 from |x| = 2 on. Callers rely on that finite reach to keep a shift from running
// past a neighbouring corner.
double SmoothBump(double x)
{
    const double a = std::fabs(x);
    if (a < 1.0) return 1.0 - 0.75 * x * x * (2.0 - a);
    if (a <= 2.0) return 0.25 * (2.0 - a) * (2.0 - a) * (2.0 - a);
    return 0.0;
}

// The slope at 0 is -0.999. Added to the hue itself this leaves a slope of 0.001, so hues crowd
// towards the centre while the map still rises there and does not fold back.
double HueBendProfile(double x) { return -0.999 * std::atan(x) * SmoothBump(x); }

// A bump of height g, the smaller of |b| and |c|, flat out to 2(|b| - g) and then falling to 0
// over another 2.6g. With b = 10 and c = 4 it is 4 up to 12 degrees and reaches 0 at 22.4. The
// signs of b and c have no effect, so the caller applies the direction. Dividing by 1.3g keeps the
// steepest slope near 0.77, below 1, so one such bump cannot reverse the order of hues.
double ShiftBump(double x, double b, double c)
{
    const double g = std::min(std::fabs(c), std::fabs(b));
    if (g < 0.000001) return 0.0;
    return g * SmoothBump(std::max(std::fabs(x) - 2.0 * (std::fabs(b) - g), 0.0) / (1.3 * g));
}

// The shift for hue h near a corner at hc. From c below to a above the corner it is -t, which
// lands each hue exactly on hc; over the same distance again it blends linearly into the ordinary
// bend, and beyond that the bend acts alone. Widths l and u apply below and above the corner; a
// side whose width is practically 0 gets no shift at all.
double FlattenHue(double hc, double h, double l, double u, double c, double a, double dPrev, double dNext)
{
    const double t = Wrap180(h - hc);
    const double gap = t > 0.0 ? std::fabs(Wrap180(dNext)) : std::fabs(Wrap180(dPrev));
    const double width = t > 0.0 ? u : l;
    const double amplitude = 2.5 * std::fabs(Wrap180(width));
    if (amplitude <= 0.000001) return 0.0;
    // A third of the gap to the neighbour bounds the flat zone. Zone and blend together reach
    // twice as far, so they end at two thirds of the gap at most.
    const double cc = std::min(c, dPrev / 3.0);
    const double bb = std::min(a, dNext / 3.0);
    // The bend dies out at 2m, so half the gap as the limit makes it vanish no later than at the
    // neighbouring corner.
    const double m = std::min(amplitude, gap / 2.0);
    const double bend = m > 0.0 ? m * HueBendProfile(t / m) : 0.0;
    if (-cc < t && t < bb) return -t;
    // At t = bb this gives -bb, matching the flat zone, and at t = 2bb it gives the bend, so the
    // shift has no jump at either end. The lower side mirrors it.
    if (bb <= t && t < 2.0 * bb && bb > 0.01) return -t * (2.0 * bb - t) / bb + bend * (t - bb) / bb;
    if (-2.0 * cc < t && t <= -cc && cc > 0.01) return -t * (t + 2.0 * cc) / cc + bend * (-t - cc) / cc;
    return bend;
}

// Finds where the line of greys leaves the hull, searching from J 100 and from J 0 towards J 50.
// Without a hull, or where no finite hit comes back, the ends stay at the gamut's own white and
// black.
StatusCode TCIECAMGamutMapping::FindNeutralAxisEnds()
{
    const double jw = gamutWhiteJab.values[0];
    const double jb = gamutBlackJab.values[0];
    double top = jw;
    double bottom = jb;
    if (hullBuilt) {
        const double white[3] = {100, 0, 0};
        const double black[3] = {0, 0, 0};
        const double grey[3] = {50, 0, 0};
        double hit[3];
        int found = 0;
        hull.IntersectBoundary(white, grey, hit, &found);
        if (found && std::isfinite(hit[0])) top = hit[0];
        found = 0;
        hull.IntersectBoundary(black, grey, hit, &found);
        if (found && std::isfinite(hit[0])) bottom = hit[0];
    }
    neutralTop = ColorValue{{top, 0, 0}, kColorJab2};
    // The adjusted end moves inward by a fifth of its distance from the white: a top of 90 under a
    // white of 100 gives 88. The minimum stops it from moving outward when the top lies above the
    // white. The black end works the same way with the maximum.
    neutralTopAdjusted = ColorValue{{std::min(top, 1.2 * top - 0.2 * jw), 0, 0}, kColorJab2};
    neutralBottom = ColorValue{{bottom, 0, 0}, kColorJab2};
    neutralBottomAdjusted = ColorValue{{std::max(bottom, 1.2 * bottom - 0.2 * jb), 0, 0}, kColorJab2};
    midGrey = ColorValue{{(jw + jb) / 2.0, 0, 0}, kColorJab2};
    return kStatusOk;
}

// Rates how far each corner's colourfulness stands out from the table 5 to 15 degrees to either
// side, using medians so that single spikes count little. It converts gamutCorners to JMh in
// place, and the hue shift and colourfulness steps need the peaks it stores, so it has to run
// before them.
StatusCode TCIECAMGamutMapping::MeasureCornerPeaks(const HueTable& gamutHues)
{
    for (int i = 0; i < 6; ++i) {
        ColorValueConvert(&gamutCorners[i], kColorJMh2);
        const double hg = gamutCorners[i].values[2];
        const double mg = gamutCorners[i].values[1];
        double a[11];
        double b[11];
        for (int j = 0; j < 11; ++j) {
            a[j] = gamutHues.Colourfulness(Wrap360(hg - 5 - j));
            b[j] = gamutHues.Colourfulness(Wrap360(hg + 5 + j));
        }
        // The joint copy is taken before the medians are sought, since nth_element reorders the
        // arrays it works on.
        double all[22];
        std::copy(a, a + 11, all);
        std::copy(b, b + 11, all + 11);
        std::nth_element(all, all + 11, all + 22);
        std::nth_element(a, a + 5, a + 11);
        std::nth_element(b, b + 5, b + 11);
        const double ms[3] = {std::max(all[11], 0.000001), std::max(a[5], 0.000001), std::max(b[5], 0.000001)};
        double* outs[3] = {&peakAll[i], &peakLow[i], &peakHigh[i]};
        for (int q = 0; q < 3; ++q) {
            // The excess is taken relative to the surroundings; the added 10 keeps near-neutral
            // surroundings from inflating it. A corner at 51 over a median of 50 gives 1/60, which
            // divided by 0.03 is a peak of about 0.56; larger excesses stop at 2.
            const double d = std::max(mg - ms[q], 0.0) / (ms[q] + 10.0);
            // NaN (no corner) counts as no peak.
            *outs[q] = std::isfinite(d) ? std::min(d / 0.03, 2.0) : 0.0;
        }
    }
    return kStatusOk;
}

// Starts from the identity map, which is what remains when shifting is off. Otherwise the shifts
// come from the device corners if these are known, or else from the candidate patches, each of
// which draws the hues around it towards itself. The candidate set is converted to its polar space
// in place.
StatusCode TCIECAMGamutMapping::BuildHueShifts(HueTable* target)
{
    if (target == nullptr) return kStatusIllegalArgument;
    for (int k = 0; k < kHueTableEntries; ++k) target->base[k] = TableHue(k);
    if (!parameters.applyHueShift) return kStatusOk;
    if (gamutCornersFromDevice) return BuildHueShiftsFromCorners(target);
    if (cornerCandidates == nullptr) return kStatusIllegalArgument;
    ColorDataType polar = kColorJMh2;
    StatusCode status = ColorGetPolarTag(DataSetGetColorSpace(cornerCandidates), &polar);
    if (status == kStatusOk) status = DataSetConvertWith(cornerCandidates, polar, nullptr);
    if (status != kStatusOk) return status;
    const int32_t n = DataSetGetCount(cornerCandidates);
    std::vector<double> shift(kHueTableCount, 0.0);
    std::vector<ColorValue> patches(static_cast<size_t>(n));
    for (int32_t p = 0; p < n; ++p) {
        status = DataSetGetColorValue(cornerCandidates, p, &patches[p]);
        if (status != kStatusOk) return status;
    }
    const double w = parameters.hueCorrectionWidth;
    for (int32_t p = 0; p < n; ++p) {
        const double hp = patches[p].values[2];
        const double jp = std::clamp(patches[p].values[0], 0.0, 100.0);
        // Neighbours are taken by position in the set, wrapping at its ends, so the patches must
        // be in hue order for these gaps to mean anything. A single patch is its own neighbour,
        // has a gap of 0 and shifts nothing.
        const double hPrev = patches[(p + n - 1) % n].values[2];
        const double hNext = patches[(p + 1) % n].values[2];
        const double b = 2.5 * HueShiftFactor(jp) * w;
        if (!(b > 0.000001)) continue;
        const double dPrev = Wrap180(hp - hPrev);
        const double dNext = Wrap180(hNext - hp);
        for (int k = 0; k < kHueTableCount; ++k) {
            const double t = Wrap180(TableHue(k) - hp);
            const double g = t > 0.0 ? std::fabs(Wrap180(dNext)) / 2.0 : std::fabs(Wrap180(dPrev)) / 2.0;
            // With a gap of 30 degrees and b = 25, m is 15 and the bend ends 30 degrees away, just
            // at the neighbouring patch.
            const double m = std::min(b, g);
            if (m > 0.0) shift[k] += m * HueBendProfile(t / m);
        }
    }
    for (int k = 0; k < kHueTableCount; ++k) target->base[k] = TableHue(k) + shift[k];
    // The entry past the full turn continues the hue to 360.1 and takes the shift at 0.1.
    // SetRowEnd would not do here, because base holds hues that keep rising instead of a repeating
    // value.
    target->base[kHueTableCount] = TableHue(kHueTableCount) + shift[1];
    return kStatusOk;
}

// Works in two passes over the corners. Those already close to their reference hue are flattened,
// so that the hues around the reference land on the corner; the rest are shifted from the
// reference towards the corner, within limits. The flattening pass comes first because the second
// one needs the widths it has taken up.
StatusCode TCIECAMGamutMapping::BuildHueShiftsFromCorners(HueTable* target)
{
    if (target == nullptr) return kStatusIllegalArgument;
    if (!gamutCornersFromDevice) return kStatusOk;
    const CiecamParameters& p = parameters;
    const double w = p.hueCorrectionWidth;
    double hg[6], jg[6], hr[6], wr[6];
    for (int i = 0; i < 6; ++i) {
        hg[i] = gamutCorners[i].values[2];
        jg[i] = gamutCorners[i].values[0];
        hr[i] = referenceCorners[i].values[2];
        wr[i] = referenceHalfWidths[i];
    }
    std::vector<double> shift(kHueTableCount, 0.0);
    double lowWidth[6] = {};
    double highWidth[6] = {};
    bool flattened[6] = {};
    if (p.applyHueFlattening) {
        for (int i = 0; i < 6; ++i) {
            if (i == kBlue) continue;
            const double f = HueShiftFactor(jg[i]);
            double s = Wrap180(hg[i] - hr[i]);
            // Only a corner within a fifth of the largest shift is flattened: with maxHueShift at
            // 20 and f at most 1, that is less than 4 degrees. The negated test also sends a NaN
            // distance to the second pass.
            if (!(std::fabs(s) / std::max(f, 1.0) < p.maxHueShift / 5.0)) continue;
            if (f < 1.0) s *= f;
            // a and c are the distances from the corner to the upper and lower edge of the
            // reference zone, 0 once the corner lies outside that edge. With a reference of 100, a
            // half width of 5 and a corner at 102, a is 3 and c is 7, so hues 95 to 105 are drawn
            // to 102 unless a close neighbour narrows the zone.
            const double a = std::fabs(std::min(Wrap180(hg[i] - hr[i] - wr[i]), 0.0));
            const double c = std::fabs(std::max(Wrap180(hg[i] - hr[i] + wr[i]), 0.0));
            const double low = std::min(std::min(peakLow[i], 1.0) * std::max(f * w, 2.0 * s), 2.5 * c);
            const double high = std::min(std::min(peakHigh[i], 1.0) * std::max(f * w, -2.0 * s), 2.5 * a);
            const double dPrev = Wrap180(hg[i] - hg[Previous(i)]);
            const double dNext = Wrap180(hg[Next(i)] - hg[i]);
            for (int k = 0; k < kHueTableCount; ++k)
                shift[k] += FlattenHue(hg[i], TableHue(k), low, high, c, a, dPrev, dNext);
            // Kept for the second pass, where a shifted neighbour takes this width off the room it
            // may use. Corners that are not flattened leave it at 0.
            lowWidth[i] = std::min(std::fabs(low), std::fabs(dPrev));
            highWidth[i] = std::min(std::fabs(high), std::fabs(dNext));
            flattened[i] = true;
        }
    }
    for (int i = 0; i < 6; ++i) {
        if (i == kBlue || flattened[i]) continue;
        const double s = Wrap180(hg[i] - hr[i]);
        // When the corner lies above its reference, the side facing the reference is the lower
        // one, so that side's peak decides; a weak peak cuts the permitted shift in proportion.
        const double pf = s >= 0.0 ? peakLow[i] : peakHigh[i];
        const double f = HueShiftFactor(jg[i]);
        const double sign = s >= 0.0 ? 1.0 : -1.0;
        double limit = p.maxHueShift;
        if (pf < 1.0) limit *= pf;
        double limit2 = limit;
        if (limit != 0.0) {
            limit = std::min(std::fabs(s), limit * f);
            // Below 1 the factor acts on both limits in turn. With maxHueShift 20, a peak of 0.5,
            // f = 0.8 and a distance of 12, limit goes from 20 to 10 to 8, and limit2 becomes 6.4.
            limit2 = f < 1.0 ? limit * f : limit;
        }
        const int prev = Previous(i);
        const int next = Next(i);
        // ShiftBump reaches at most 2.6 times its b, so dividing the free room by 2.6 ends the
        // bump before the neighbour: 52 degrees of room allow a shift of 20.
        const double gLow =
            std::min(std::fabs(Wrap180(hr[i] - hr[prev])), std::fabs(Wrap180(hr[i] - hg[prev])) - highWidth[prev]) / 2.6;
        const double gHigh =
            std::min(std::fabs(Wrap180(hr[next] - hr[i])), std::fabs(Wrap180(hg[next] - hr[i])) - lowWidth[next]) / 2.6;
        const double sPrime = sign * std::min(std::fabs(s), std::min(gLow, gHigh));
        const double amplitude = std::min(std::fabs(sPrime), limit2);
        for (int k = 0; k < kHueTableCount; ++k)
            shift[k] += sign * ShiftBump(Wrap180(TableHue(k) - Wrap360(hr[i])), sPrime, sign * amplitude);
    }
    for (int k = 0; k < kHueTableCount; ++k) target->base[k] = TableHue(k) + shift[k];
    target->base[kHueTableCount] = TableHue(kHueTableCount) + shift[1];
    return kStatusOk;
}

// With device corners, the reference row gets a correction interpolated from the lightness
// differences at the six corners. Otherwise the source's own row is smoothed, corrected towards
// the candidate patches and read through the source's hue map.
StatusCode TCIECAMGamutMapping::BuildTargetLightness(const HueTable& source, const HueTable& reference,
                                                     HueTable* target)
{
    if (target == nullptr) return kStatusIllegalArgument;
    const CiecamParameters& p = parameters;
    // A rate at or below 0 would never be met; the floor keeps the limit finite.
    const double rateLimit = std::max(p.maxLightnessCorrectionRate, kRateFloor);
    HueTable correction;
    if (gamutCornersFromDevice) {
        static constexpr double kQHues[8] = {0, 20, 100, 120, 260, 290, 340, 360};
        static constexpr double kQ[8] = {0.5, 0.4, 0.4, 1, 1, 0, 0.5, 0.5};
        static constexpr double kRHues[7] = {0, 220, 240, 260, 290, 345, 360};
        static constexpr double kR[7] = {1, 1, 1, 0.9, 0.4, 0.4, 1};
        double corr[6];
        double hr[6];
        for (int i = 0; i < 6; ++i) {
            hr[i] = referenceCorners[i].values[2];
            // Scales the permitted range by hue: between 100 and 120 degrees the factor climbs
            // from 0.4 to 1, so a corner at 110 may use 0.7 of both limits.
            const double q = NumTableLookupLinear(8, kQHues, kQ, Wrap360(hr[i]));
            const double lo = p.minLightnessCorrection * q;
            const double hi = p.maxLightnessCorrection * q;
            const double raw = std::max(gamutCorners[i].values[0], p.minPrimaryLuminance) - referenceCorners[i].values[0];
            corr[i] = std::max(lo, std::min(raw, hi));
            if (p.controlLightnessCorrection) corr[i] *= NumTableLookupLinear(7, kRHues, kR, Wrap360(hr[i]));
            if (!std::isfinite(corr[i])) corr[i] = 0.0;
        }
        // Pulls neighbouring corrections together until no pair is steeper than the limit.
        // Changing one corner can upset the pair on its other side, hence the repeated passes
        // around the ring.
        bool changed = true;
        for (int pass = 0; pass < kSlopePasses && changed; ++pass) {
            changed = false;
            for (int i = 0; i < 6; ++i) {
                const int n = Next(i);
                // The correction is held flat around each corner, so only the hues between the two
                // flat parts count: corners 0 and 1 at 60 degrees apart leave 60 - 4 - 3 = 53.
                const double gap = std::max(
                    std::fabs(Wrap180(hr[n] - hr[i])) - kCornerHalfWidths[i] - kCornerHalfWidths[n], 0.000001);
                const double rate = std::max(std::fabs(corr[n] - corr[i]) / gap, kRateFloor);
                // The 0.1 percent of slack lets a pair just brought to the limit pass despite
                // rounding, so the loop can end.
                if (!(rate > 1.001 * rateLimit)) continue;
                const double f = rateLimit / rate;
                if (corr[i] * corr[n] < 0.0) {
                    corr[i] *= f;
                    corr[n] *= f;
                }
                // A reference, so that the assignment below changes corr itself. The correction
                // nearer to zero stays and the larger one moves: with a limit of 0.1 over a gap of
                // 50, 12 and 2 have a rate of 0.2, f is 0.5, and 12 becomes 7, exactly 5 away.
                double& large = std::fabs(corr[i]) >= std::fabs(corr[n]) ? corr[i] : corr[n];
                const double small = &large == &corr[i] ? corr[n] : corr[i];
                large = small + f * (large - small);
                changed = true;
            }
        }
        double values[18];
        double hues[18];
        for (int i = 0; i < 6; ++i) {
            // Three equal samples, at the corner and at both edges of its half width, hold the
            // correction level there.
            for (int j = 0; j < 3; ++j) {
                values[3 * i + j] = corr[i];
                hues[3 * i + j] = hr[i] + (j - 1) * kCornerHalfWidths[i];
            }
        }
        const StatusCode status = correction.Fill(values, values, hues, 18, reference.type);
        if (status != kStatusOk) return status;
        for (int k = 0; k < kHueTableCount; ++k) target->lightness[k] = reference.lightness[k] + correction.lightness[k];
        SetRowEnd(target->lightness);
        return kStatusOk;
    }

    std::vector<double> samples;
    try {
        samples = HueRow(source.lightness);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    splineLookupTable1D smoothed;
    StatusCode status =
        FitLimitedSmoothingSpline(samples.data(), kHueTableCount - 1, 0.1, 360.0, &smoothed, 0.8 * rateLimit, 1000000.0);
    if (status != kStatusOk) return status;
    std::vector<double> diffs;
    std::vector<double> hues;
    if (cornerCandidates != nullptr) {
        ColorDataType polar = kColorJMh2;
        status = ColorGetPolarTag(DataSetGetColorSpace(cornerCandidates), &polar);
        if (status == kStatusOk) status = DataSetConvertWith(cornerCandidates, polar, nullptr);
        if (status != kStatusOk) return status;
        for (int32_t i = 0; i < DataSetGetCount(cornerCandidates); ++i) {
            ColorValue color{};
            status = DataSetGetColorValue(cornerCandidates, i, &color);
            if (status != kStatusOk) return status;
            const double h = Wrap360(color.values[2]);
            // Measured against the smoothed row, because that is the row the interpolated
            // correction is added back to below.
            diffs.push_back(color.values[0] - smoothed.LookupClamped(h));
            hues.push_back(h);
        }
    }
    status = correction.Fill(diffs.data(), diffs.data(), hues.data(), static_cast<int32_t>(diffs.size()), source.type);
    if (status != kStatusOk) return status;
    for (int k = 0; k < kHueTableCount - 1; ++k)
        samples[k] = smoothed.LookupClamped(TableHue(k)) + correction.lightness[k];
    splineLookupTable1D corrected;
    status = corrected.BuildPeriodic(samples.data(), kHueTableCount - 1);
    if (status == kStatusOk) status = corrected.SetRange(360.0);
    if (status != kStatusOk) return status;
    // Table entry k stands for the hue that the source maps it to, so lightness is read at that
    // hue. Shifted hues can leave 0 to 360 and are wrapped first.
    for (int k = 0; k < kHueTableCount; ++k) target->lightness[k] = corrected.LookupClamped(Wrap360(source.base[k]));
    SetRowEnd(target->lightness);
    return kStatusOk;
}

// Smooths the gamut's colourfulness over hue, which also lowers real peaks at the corners, then
// adds back what each distinct corner lost. Both the smoothed curve and the final one stay in
// members. MeasureCornerPeaks must have run, for the peaks and for corners in JMh.
StatusCode TCIECAMGamutMapping::BuildTargetColorfulness(const HueTable& gamutHues, const HueTable& reference,
                                                        HueTable* target)
{
    (void)reference;
    if (target == nullptr) return kStatusIllegalArgument;
    std::vector<double> samples;
    try {
        samples = HueRow(gamutHues.colourfulness);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    StatusCode status = FitLimitedSmoothingSpline(samples.data(), kHueTableCount - 1, 0.1, 360.0,
                                                  &smoothedGamutColourfulness, 0.65, 1.0);
    if (status != kStatusOk) return status;
    double offsets[6];
    double hues[6];
    int32_t used = 0;
    for (int i = 0; i < 6; ++i) {
        // A corner must stand out on both sides to count. One on a slope would otherwise raise the
        // row where there is no peak; a missing corner has peaks of 0 and drops out here.
        if (!(peakLow[i] > 0.0 && peakHigh[i] > 0.0)) continue;
        const double hg = Wrap360(gamutCorners[i].values[2]);
        offsets[used] = gamutCorners[i].values[1] - smoothedGamutColourfulness.LookupClamped(hg);
        hues[used] = hg;
        ++used;
    }
    HueTable correction;
    status = correction.Fill(offsets, offsets, hues, used, gamutHues.type);
    if (status != kStatusOk) return status;
    for (int k = 0; k < kHueTableCount - 1; ++k)
        samples[k] = smoothedGamutColourfulness.LookupClamped(TableHue(k)) + correction.colourfulness[k];
    status = targetColourfulnessCurve.BuildPeriodic(samples.data(), kHueTableCount - 1);
    if (status == kStatusOk) status = targetColourfulnessCurve.SetRange(360.0);
    if (status != kStatusOk) return status;
    double sum = 0.0;
    for (int k = 0; k < kHueTableCount; ++k) {
        target->colourfulness[k] = targetColourfulnessCurve.LookupClamped(Wrap360(TableHue(k)));
        sum += target->colourfulness[k];
    }
    target->meanColourfulness = sum / kHueTableCount;
    SetRowEnd(target->colourfulness);
    return kStatusOk;
}

// Reads targetTable's hue map, so its shifts must be in place before this is called.
StatusCode TCIECAMGamutMapping::BuildInverseHueMap()
{
    const HueTable& table = targetTable;
    return InvertPeriodicFunction([&table](double h) { return table.BaseValue(h); }, kHueTableCount, 360.0,
                                  &inverseHueMap, 0.01);
}

// The map stores the difference between the original and the mapped hue, not the hue itself, so
// the result is wrapped again: an entry of -4 at hue 2 gives 358. Until the map is built, or for a
// hue that is not finite, the input comes back unchanged and unwrapped.
double TCIECAMGamutMapping::InverseHue(double hue) const
{
    if (!std::isfinite(hue) || inverseHueMap.Size() == 0) return hue;
    const double h = Wrap360(hue);
    return Wrap360(h + inverseHueMap.LookupClamped(h));
}
