// Black generation: turning a CMY colour into CMYK and folding CMYK back into
// CMY. All values are percent ink, 0 (none) to 100 (full).
#pragma once
#include <algorithm>
#include <cstdint>

// The result of the ink-limit analysis of a separation setting.
struct SepInkLimit {
    int32_t analysed;   // 0 or 1; the other fields count only when 1
    double factor;      // 0..0.8, the strongest relative ink reduction on the grey axis
    double greyCentre;  // percent, the grey level where that reduction was needed
};

// The core of every separation: the chromatic inks for black K under the
// maxima, then (with an analysed ink limit) the reduction near the grey
// centre and the total-ink cap. out receives C, M, Y, K.
void SepApplyBlack(double C, double M, double Y, double K, double MaxC, double MaxM, double MaxY,
                   double MaxK, double* out, const SepInkLimit* inkLimit);

// SepApplyBlack with all maxima 100 and no ink limit.
void SepCmyToCmyk(double C, double M, double Y, double K, double* out);

// Folds the black back into the chromatic inks: the exact inverse of
// SepCmyToCmyk while nothing was clamped. out receives C, M, Y. Inline: every
// CMYK colour converted to another code passes here.
inline void SepCmykToCmy(double C, double M, double Y, double K, double* out)
{
    const double x[3] = {C / 100.0, M / 100.0, Y / 100.0};
    const double n = std::min({x[0], x[1], x[2]});
    const double k = K / 100.0;
    for (int i = 0; i < 3; ++i)
        out[i] = std::min(std::max(100.0 * (x[i] + 0.8 * k * (1.0 - x[i]) - 0.2 * n * (1.0 - k)), 0.0), 100.0);
}

// The inks a separation takes, one rule for every ink: a finite value is
// limited to 0..100, as a press limits it (a colour of -8 or 134 % ink
// separates as 0 or 100 %); false, out untouched, when any of the count
// values is no finite number, which no separation can take.
bool SepLimitInks(int32_t count, const double* in, double* out);

// Re-separates a CMYK colour under new limits: folded to CMY, the black
// scaled by maxK / 100 and the chromatic inks limited to a third each of
// min(maxCMY, maxCMYK - maxK). out receives C, M, Y, K.
void SepReduceCmyk(double C, double M, double Y, double K, double maxK, double maxCMY, double maxCMYK,
                   double* out);

// Weight 0..1 of a colour's closeness to the grey at centre (percent). Inks
// outside 0..100 count as their nearest end.
double SepGreyWeight(double C, double M, double Y, double centre);

// The grey level 0..90 whose separation without black (under the maxima
// C, M, Y, K and the ink limit, which may be null) has `target` as its
// smallest chromatic ink: the search stops where the distance starts to grow.
int SepFindGreyForInk(double target, const double* maxima, const SepInkLimit* inkLimit);
