/*
 * Turns scattered colour samples into rows tabulated every 0.1 degree of hue and reads them back
 * at a given hue by linear interpolation. Fill checks and sorts the samples, closes the circle at
 * 360 degrees and resamples; FillFromCorners only spreads six corners into 18 samples and hands
 * them to Fill. The three readers share Read, which relies on the rows reaching one entry past
 * 360. Init runs from the constructor and leaves zero rows, so reading before a fill gives defined
 * values.
 */
#include "gamut/Hull/HueTable.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <vector>

#include "foundation/Numerics/Splines/NumTableLookup.h"

namespace {

double WrapHue(double hue)
{
    double h = std::fmod(hue, 360.0);
    if (h < 0) h += 360.0;
    // A tiny negative hue rounds up to 360 itself.
    if (h >= 360.0) h -= 360.0;
    return h;
}

double Read(const double* row, double hue)
{
    if (!std::isfinite(hue)) return NAN;
    const double h = WrapHue(hue) * 10;
    // For a hue just below 360 the product can round up to 3600. Then i is 3600 and f is 0, and
    // row[i + 1] is entry 3601, still inside the row.
    const int i = std::min(static_cast<int>(h), kHueTableCount - 1);
    const double f = h - i;
    return (1 - f) * row[i] + f * row[i + 1];
}

}  // namespace

void HueTable::Init()
{
    count = kHueTableCount;
    step = 0.1;
    perDegree = 10;
    for (int i = 0; i < kHueTableEntries; ++i) {
        base[i] = 0.1 * i;
        lightness[i] = 0;
        colourfulness[i] = 0;
    }
    type = kColorJMh2;
    meanColourfulness = 0;
}

StatusCode HueTable::Fill(const double* lightnessValues, const double* colourfulnessValues, const double* hues,
                          int32_t n, ColorDataType colourType)
{
    if (n < 0 || (n > 0 && (lightnessValues == nullptr || colourfulnessValues == nullptr || hues == nullptr)))
        return kStatusIllegalArgument;
    // Sorting by a NaN hue is undefined and an infinite value spreads to every
    // entry: such samples are refused.
    for (int32_t i = 0; i < n; ++i) {
        if (!std::isfinite(lightnessValues[i]) || !std::isfinite(colourfulnessValues[i]) || !std::isfinite(hues[i]))
            return kStatusIllegalArgument;
    }
    try {
        type = colourType;
        if (n == 0) {
            std::fill(lightness, lightness + kHueTableEntries, 0.0);
            std::fill(colourfulness, colourfulness + kHueTableEntries, 0.0);
            meanColourfulness = 0;
            return kStatusOk;
        }
        std::vector<int32_t> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::vector<double> wrapped(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) wrapped[i] = WrapHue(hues[i]);
        // Samples with equal hues keep their input order, so the result is reproducible.
        std::stable_sort(order.begin(), order.end(), [&wrapped](int32_t a, int32_t b) { return wrapped[a] < wrapped[b]; });

        // n sorted samples, the first again one turn later, and the values at
        // 360 put at both ends.
        std::vector<double> h(static_cast<size_t>(n) + 2);
        std::vector<double> l(h.size());
        std::vector<double> m(h.size());
        for (int32_t i = 0; i < n; ++i) {
            h[i + 1] = wrapped[order[i]];
            l[i + 1] = lightnessValues[order[i]];
            m[i + 1] = colourfulnessValues[order[i]];
        }
        // Example: hues 20 and 350 with colourfulness 40 and 10 become 20, 350 and 380. Hue 360
        // lies a third of the way from 10 to 40, so both ends get 20.
        h[n + 1] = h[1] + 360;
        l[n + 1] = l[1];
        m[n + 1] = m[1];
        const double l360 = NumTableLookupLinear(n + 1, &h[1], &l[1], 360.0);
        const double m360 = NumTableLookupLinear(n + 1, &h[1], &m[1], 360.0);
        h[0] = 0;
        l[0] = l360;
        m[0] = m360;
        h[n + 1] = 360;
        l[n + 1] = l360;
        m[n + 1] = m360;
        double sum = 0;
        for (int i = 0; i < kHueTableCount; ++i) {
            lightness[i] = NumTableLookupLinear(n + 2, h.data(), l.data(), 0.1 * i);
            colourfulness[i] = NumTableLookupLinear(n + 2, h.data(), m.data(), 0.1 * i);
            sum += colourfulness[i];
        }
        lightness[kHueTableCount] = lightness[1];
        colourfulness[kHueTableCount] = colourfulness[1];
        // The mean runs over entries 0 to 3600, so hue 0 counts twice, as 0 and as 360; the extra
        // last entry is left out.
        meanColourfulness = sum / kHueTableCount;
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    return kStatusOk;
}

StatusCode HueTable::FillFromCorners(const double corners[6][3], const double widths[6])
{
    if (corners == nullptr || widths == nullptr) return kStatusIllegalArgument;
    double l[18];
    double m[18];
    double h[18];
    for (int k = 0; k < 6; ++k) {
        for (int j = 0; j < 3; ++j) {
            l[3 * k + j] = corners[k][0];
            m[3 * k + j] = corners[k][1];
            h[3 * k + j] = corners[k][2] + (j - 1) * widths[k];
        }
    }
    // Passing type keeps the colour type already set. A corner at hue 10 with half-width 15 gives
    // equal samples at -5, 10 and 25, and Fill wraps -5 to 355.
    return Fill(l, m, h, 18, type);
}

double HueTable::Lightness(double hue) const { return Read(lightness, hue); }
double HueTable::Colourfulness(double hue) const { return Read(colourfulness, hue); }
double HueTable::BaseValue(double hue) const { return Read(base, hue); }
