// Colour differences: Delta E 1976 and CMC(l:c) against LittleCMS 2 on random
// Lab pairs, Delta E 94 with its stated difference from LittleCMS, and the
// documented edge cases (symmetry, reference order, weights at neutral and
// dark references, unknown kinds).
#include "colorimetry/Spaces/ColorDeltaE.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "colorimetry/Spaces/ColorConvert.h"

namespace {

using LabPair = std::pair<cmsCIELab, cmsCIELab>;

// Random Lab pairs: half of them close (a difference of up to 10 per
// channel, as in practice), half of them anywhere in the Lab cube.
std::vector<LabPair> RandomPairs()
{
    std::mt19937 engine(31337);
    std::uniform_real_distribution<double> lightness(0.0, 100.0), opponent(-100.0, 100.0), step(-10.0, 10.0);
    std::vector<LabPair> pairs;
    for (int i = 0; i < 20000; ++i) {
        const cmsCIELab a = {lightness(engine), opponent(engine), opponent(engine)};
        cmsCIELab b = {lightness(engine), opponent(engine), opponent(engine)};
        if (i % 2 == 0) b = {a.L + step(engine), a.a + step(engine), a.b + step(engine)};
        pairs.push_back({a, b});
    }
    return pairs;
}

const double* Values(const cmsCIELab& lab)
{
    return &lab.L;  // L, a, b are three consecutive doubles
}

TEST(ColorDeltaE, E1976AndCmcAgreeWithLcms)
{
    double worst76 = 0, worst11 = 0, worst21 = 0;
    for (const auto& [a, b] : RandomPairs()) {
        worst76 = std::max(worst76, std::fabs(ColorDeltaE(kDeltaE1976, kColorLab, Values(a), Values(b)) -
                                              cmsDeltaE(&a, &b)));
        worst11 = std::max(worst11, std::fabs(ColorDeltaE(kDeltaECMC11, kColorLab, Values(a), Values(b)) -
                                              cmsCMCdeltaE(&a, &b, 1, 1)));
        worst21 = std::max(worst21, std::fabs(ColorDeltaE(kDeltaECMC21, kColorLab, Values(a), Values(b)) -
                                              cmsCMCdeltaE(&a, &b, 2, 1)));
    }
    EXPECT_LT(worst76, 1e-9);
    EXPECT_LT(worst11, 1e-9);
    EXPECT_LT(worst21, 1e-9);
}

TEST(ColorDeltaE, E94DiffersFromLcmsByItsWeights)
{
    // Both weight by the geometric mean of the chromas, but LittleCMS uses
    // SC = 1 + 0.048 C and SH = 1 + 0.014 C where this formula (like CIE 116)
    // has 0.045 and 0.015. On these pairs that is up to 4.1 units (5.8 %).
    // Without chroma the weights are 1 on both sides and the two agree.
    double worst = 0, worstRelative = 0;
    for (const auto& [a, b] : RandomPairs()) {
        const double ours = ColorDeltaE94(kColorLab, Values(a), Values(b));
        const double theirs = cmsCIE94DeltaE(&a, &b);
        worst = std::max(worst, std::fabs(ours - theirs));
        worstRelative = std::max(worstRelative, std::fabs(ours - theirs) / theirs);
    }
    EXPECT_GT(worst, 1.0);
    EXPECT_LT(worst, 4.5);
    EXPECT_LT(worstRelative, 0.06);

    const cmsCIELab grey1 = {40, 0, 0}, grey2 = {55, 0, 0}, tinted = {55, 3, 0};
    EXPECT_NEAR(ColorDeltaE94(kColorLab, Values(grey1), Values(grey2)), cmsCIE94DeltaE(&grey1, &grey2), 1e-12);
    EXPECT_NEAR(ColorDeltaE94(kColorLab, Values(grey1), Values(tinted)), cmsCIE94DeltaE(&grey1, &tinted), 1e-12);
}

TEST(ColorDeltaE, EqualColoursAndUnknownKinds)
{
    const double lab[3] = {47, 33, -12};
    for (int kind = 0; kind <= 7; ++kind)
        EXPECT_EQ(ColorDeltaE(DeltaEKind(kind), kColorLab, lab, lab), 0.0) << kind;
    const double other[3] = {52, 30, -10};
    EXPECT_EQ(ColorDeltaE(kDeltaE2000, kColorLab, lab, other), 0.0);
    EXPECT_EQ(ColorDeltaE(DeltaEKind(7), kColorLab, lab, other), 0.0);
    EXPECT_EQ(ColorDeltaESquared(DeltaEKind(-1), kColorLab, lab, other), 0.0);
}

TEST(ColorDeltaE, SymmetryAndReferenceOrder)
{
    const double a[3] = {60, 40, 20}, b[3] = {55, 10, 35};
    EXPECT_DOUBLE_EQ(ColorDeltaE94(kColorLab, a, b), ColorDeltaE94(kColorLab, b, a));
    EXPECT_NE(ColorDeltaCMC11Squared(kColorLab, a, b), ColorDeltaCMC11Squared(kColorLab, b, a));
    EXPECT_NE(ColorDeltaCMC21Squared(kColorLab, a, b), ColorDeltaCMC21Squared(kColorLab, b, a));
    EXPECT_DOUBLE_EQ(ColorDeltaESquared(kDeltaECMC21, kColorLab, a, b),
                     ColorDeltaCMCSquared(a, 2.0, 1.0, b, kColorLab));
}

TEST(ColorDeltaE, CmcWeightsAtNeutralAndDarkReferences)
{
    // A neutral reference has C1 = 0, so SC = 0.638; any difference from it
    // is pure chroma (dC = -2, dH = 0 here).
    const double neutral[3] = {50, 0, 0}, tinted[3] = {50, 0, 2};
    const double SC = 0.638;
    EXPECT_NEAR(ColorDeltaCMC11Squared(kColorLab, neutral, tinted), 4.0 / (SC * SC), 1e-9);

    // SL is 0.511 below L 16 and the formula from 16 on.
    const double below[3] = {15.9, 0, 0}, belowOther[3] = {14.9, 0, 0};
    EXPECT_NEAR(ColorDeltaCMC11Squared(kColorLab, below, belowOther), 1.0 / (0.511 * 0.511), 1e-9);
    const double at[3] = {16, 0, 0}, atOther[3] = {15, 0, 0};
    const double SL = 0.040975 * 16 / (1 + 0.01765 * 16);
    EXPECT_NEAR(ColorDeltaCMC11Squared(kColorLab, at, atOther), 1.0 / (SL * SL), 1e-9);
    EXPECT_NEAR(ColorDeltaCMC21Squared(kColorLab, at, atOther), 1.0 / (4 * SL * SL), 1e-9);

    // A neutral reference against a hue change at equal chroma elsewhere:
    // with a reference of chroma 2 at h 0 (F about 0.09, T = 0.36 + 0.4 cos 35),
    // a pure hue step is weighted by SH = SC (F T + 1 - F).
    const double ref[3] = {50, 2, 0}, turned[3] = {50, 0, 2};
    const double C = 2, SCr = 0.0638 * C / (1 + 0.0131 * C) + 0.638;
    const double F = std::sqrt(16.0 / (16.0 + 1900.0)), T = 0.36 + 0.4 * std::cos(35.0 * M_PI / 180.0);
    const double SH = SCr * (F * T + 1 - F);
    EXPECT_NEAR(ColorDeltaCMC11Squared(kColorLab, ref, turned), 8.0 / (SH * SH), 1e-9);
}

TEST(ColorDeltaE, ColoursOfAnyColorimetricCode)
{
    // The white against black in XYZ is L 100 against L 0.
    const double white[3] = {96.42, 100, 82.49}, black[3] = {0, 0, 0};
    EXPECT_NEAR(ColorDeltaE(kDeltaE1976, kColorXYZ, white, black), 100.0, 1e-9);

    // The same pair given as LCh or Yxy gives the same differences as in Lab.
    const double lab1[3] = {62, 18, -27}, lab2[3] = {58, 22, -20};
    for (ColorDataType code : {kColorLCh, kColorYxy, kColorLuv}) {
        double c1[3], c2[3];
        ColorConvertCIE(kColorLab, lab1, code, c1);
        ColorConvertCIE(kColorLab, lab2, code, c2);
        for (int kind = 0; kind <= 3; ++kind)
            EXPECT_NEAR(ColorDeltaE(DeltaEKind(kind), code, c1, c2), ColorDeltaE(DeltaEKind(kind), kColorLab, lab1, lab2),
                        1e-9)
                << kind;
    }
}

}  // namespace
