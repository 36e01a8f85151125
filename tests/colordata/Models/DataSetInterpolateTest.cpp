// Interpolation through a pair of data sets on data from known functions: an
// affine map is reproduced to rounding inside the hull by every neighbour
// strategy and by the weighted inversion; a smooth device (gamma 2.2 RGB
// through a fixed matrix) converges as its chart is refined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>

#include "colordata/Models/DataSetInterpolate.h"
#include "colordata/DataSetTestSupport.h"
#include "colorimetry/Spaces/ColorTags.h"

namespace {

// A fixed affine map from three channels to three.
void Affine(const double* in, double* out)
{
    // Both outputs and inputs must be separate arrays: out[0] is written before in[0] is read
    // again for out[1]. The constants 5, -7 and 1 make the map affine rather than linear, so a mix
    // of patches reproduces it only when its weights sum to 1.
    out[0] = 0.8 * in[0] + 0.1 * in[1] - 0.2 * in[2] + 5;
    out[1] = -0.3 * in[0] + 1.2 * in[1] + 0.05 * in[2] - 7;
    out[2] = 0.02 * in[0] - 0.4 * in[1] + 0.9 * in[2] + 1;
}

// The smooth device: RGB 0..255, gamma 2.2, sRGB-like primaries, XYZ with
// the D50 white (96.42, 100, 82.49).
void SmoothDevice(const double* rgb, double* xyz)
{
    // Row-major, one row per XYZ channel. The middle row sums to 1, so full RGB gives Y = 100.
    static const double m[9] = {0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7141};
    double lin[3];
    // The clamp comes before the power because a negative base with the exponent 2.2 would give
    // NaN.
    for (int c = 0; c < 3; ++c) lin[c] = std::pow(std::clamp(rgb[c] / 255.0, 0.0, 1.0), 2.2);
    for (int r = 0; r < 3; ++r) xyz[r] = 100 * (m[r * 3] * lin[0] + m[r * 3 + 1] * lin[1] + m[r * 3 + 2] * lin[2]);
}

// A grid of g^3 source colours over lo..hi per channel and their images.
struct Pair {
    // Patch i of source and patch i of destination belong together; the index is the sole link, so
    // both sets must be filled in the same order.
    DataSetPtr source, destination;
};
// The last channel runs fastest, so patch (a, b, c) has index a*g*g + b*g + c. With g = 3 the
// centre (1, 1, 1) is patch 13, a number a later test relies on. g must be at least 2, since the
// spacing divides by g - 1.
template <typename Map>
Pair MakeGrid(ColorDataType space, ColorDataType destinationSpace, int g, const double* lo, const double* hi, Map map)
{
    Pair pair{MakeSet(space, g * g * g), MakeSet(destinationSpace, g * g * g)};
    int i = 0;
    for (int a = 0; a < g; ++a)
        for (int b = 0; b < g; ++b)
            for (int c = 0; c < g; ++c, ++i) {
                const int step[3] = {a, b, c};
                // Zero-filled because the loop and the map set three channels, while the arrays
                // are kColorValueChannels long.
                double in[kColorValueChannels] = {}, out[kColorValueChannels] = {};
                // The product is formed in double before the division, so no integer division
                // occurs. For g = 5 over 10..90 the steps give 10, 30, 50, 70 and 90, both ends
                // included.
                for (int k = 0; k < 3; ++k) in[k] = lo[k] + (hi[k] - lo[k]) * step[k] / (g - 1);
                map(in, out);
                DataSetSetColor(pair.source.get(), i, in);
                DataSetSetColor(pair.destination.get(), i, out);
            }
    return pair;
}

// The neighbour strategy is shared state that outlives a call, so each test installs its choice
// through this scope. The destructor also runs when a failed ASSERT returns early, which keeps a
// strategy from leaking into the next test.
class StrategyScope {
public:
    // The setter hands back the strategy it replaces, so saving the old one and installing the new
    // one are a single step.
    explicit StrategyScope(DataSetNeighbourFunction f) : previous_(DataSetSetNeighbourStrategy(f)) {}
    ~StrategyScope() { DataSetSetNeighbourStrategy(previous_); }

private:
    DataSetNeighbourFunction previous_;
};

// With an odd grid count the middle patch is Lab (50, 0, 0), the centre of this box.
const double kLabLo[3] = {10, -40, -40}, kLabHi[3] = {90, 40, 40};

}  // namespace

// The mix of the destination patches uses the weights that fit the colour from the source patches.
// For weights summing to 1 an affine map can be moved through the mix, so the output must equal
// Affine(fitted) even where fitted differs from the colour.
TEST(DataSetInterpolate, AffineMapIsReproducedInsideTheHullByEveryStrategy)
{
    // The destination is exactly the affine image of the fitted colour, and
    // the residual is its squared distance from the colour. The weights stop
    // once that is below 0.1; the spread strategy may choose neighbours that
    // do not surround a colour close to a patch, leaving a larger residual.
    const Pair pair = MakeGrid(kColorLab, kColorXYZ, 5, kLabLo, kLabHi, Affine);
    // A fixed seed makes the run repeatable. The generator is not reseeded per strategy, so each
    // choice sees its own 200 colours, and changing the loop counts shifts the colours of the
    // later choices.
    std::mt19937 random(7);
    // Keeping 5% away from each face puts the colours well inside the hull: lightness runs from 14
    // to 86 and the other two channels from -36 to 36.
    std::uniform_real_distribution<double> u(0.05, 0.95);
    for (int choice = 1; choice <= 5; ++choice) {
        SCOPED_TRACE(choice);
        StrategyScope scope(DataSetNeighbourStrategyByChoice(choice));
        double worstAtFit = 0, worstAtColour = 0, worstResidual = 0;
        for (int n = 0; n < 200; ++n) {
            double color[kColorValueChannels] = {};
            for (int k = 0; k < 3; ++k) color[k] = kLabLo[k] + (kLabHi[k] - kLabLo[k]) * u(random);
            // The residual starts at -1, a value no squared distance can have, so a call that
            // leaves it unwritten fails the comparison with d2.
            double out[kColorValueChannels], fitted[kColorValueChannels], atFit[3], atColour[3], residual = -1;
            ASSERT_EQ(DataSetInterpolate(pair.source.get(), pair.destination.get(), color, out, fitted, &residual),
                      kStatusOk);
            Affine(fitted, atFit);
            Affine(color, atColour);
            for (int k = 0; k < 3; ++k) {
                // Two errors are tracked: the one at the fitted colour is asserted below, while
                // the one at the requested colour is printed for information, as it includes the
                // distance left by the fit.
                worstAtFit = std::max(worstAtFit, std::abs(out[k] - atFit[k]));
                worstAtColour = std::max(worstAtColour, std::abs(out[k] - atColour[k]));
            }
            worstResidual = std::max(worstResidual, residual);
            double d2 = 0;
            for (int k = 0; k < 3; ++k) d2 += (fitted[k] - color[k]) * (fitted[k] - color[k]);
            EXPECT_NEAR(residual, d2, 1e-9);
        }
        std::printf("strategy %d: worst error at the fitted colour %.2e, at the colour %.2e, residual %.2e\n",
                    choice, worstAtFit, worstAtColour, worstResidual);
        EXPECT_LT(worstAtFit, 1e-9);
        // Choice 3 is excused from the residual bound alone; its output must still match the
        // fitted colour to 1e-9.
        if (choice != 3) {
            EXPECT_LT(worstResidual, 0.1);
        }
    }
}

TEST(DataSetInterpolate, SmoothDeviceErrorFallsAsTheChartIsRefined)
{
    const double lo[3] = {0, 0, 0}, hi[3] = {255, 255, 255};
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(0, 255);
    // The probes are drawn once and reused for each grid, so the worst errors are comparable from
    // one refinement to the next.
    std::vector<std::array<double, 3>> probes(300);
    for (auto& p : probes)
        for (double& v : p) v = u(random);
    // Large enough that the first grid passes the comparison and merely sets the mark for the
    // second.
    double previous = 1e9;
    // These counts give 4, 8 and 16 intervals per channel, so the spacing halves each time (63.75,
    // 31.875, 15.9375) and each chart contains the patches of the one before.
    for (int g : {5, 9, 17}) {
        const Pair pair = MakeGrid(kColorRGB, kColorXYZ, g, lo, hi, SmoothDevice);
        double worst = 0, sum = 0;
        for (const auto& p : probes) {
            double color[kColorValueChannels] = {p[0], p[1], p[2]}, out[kColorValueChannels], expected[3];
            ASSERT_EQ(DataSetInterpolateBasic(pair.source.get(), pair.destination.get(), color, out), kStatusOk);
            SmoothDevice(color, expected);
            const double e = std::sqrt(std::pow(out[0] - expected[0], 2) + std::pow(out[1] - expected[1], 2) +
                                       std::pow(out[2] - expected[2], 2));
            worst = std::max(worst, e);
            sum += e;
        }
        std::printf("grid %d^3: mean XYZ error %.4f, worst %.4f\n", g, sum / probes.size(), worst);
        // The worst error must fall strictly at each refinement; the mean is printed but not
        // asserted.
        EXPECT_LT(worst, previous);
        previous = worst;
    }
    EXPECT_LT(previous, 0.5);  // 17^3: within half a unit of Y = 100
}

TEST(DataSetInterpolate, ExactHitSelectsThatPatchAlone)
{
    const Pair pair = MakeGrid(kColorLab, kColorXYZ, 3, kLabLo, kLabHi, Affine);
    double color[kColorValueChannels];
    // The colour is read back from the set instead of being written out as (50, 0, 0), so it
    // equals the stored patch bit for bit.
    DataSetGetColor(pair.source.get(), 13, color);
    for (int choice : {1, 2, 3, 5}) {
        SCOPED_TRACE(choice);
        int32_t count = 0, indices[kDataSetMaxNeighbours];
        // The strategy is first called directly to check its list of neighbours, then installed to
        // check the interpolation built on it.
        ASSERT_EQ(DataSetNeighbourStrategyByChoice(choice)(pair.source.get(), color, &count, indices), kStatusOk);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(indices[0], 13);
        StrategyScope scope(DataSetNeighbourStrategyByChoice(choice));
        double out[kColorValueChannels], expected[kColorValueChannels];
        ASSERT_EQ(DataSetInterpolateBasic(pair.source.get(), pair.destination.get(), color, out), kStatusOk);
        DataSetGetColor(pair.destination.get(), 13, expected);
        // Exact equality is meant: a single neighbour carries the whole weight, so its values must
        // come through without rounding.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], expected[k]);
    }
}

TEST(DataSetInterpolate, NearestStrategyKeepsTheTwelveNearestWhateverTheOrder)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> u(-50, 50);
    DataSetPtr set = MakeSet(kColorLab, 60);
    for (int i = 0; i < 60; ++i) {
        // Lightness falls in 25..75 and the other channels in -50..50. Braced initialisers are
        // evaluated left to right, which fixes the order of the three draws.
        double c[kColorValueChannels] = {50 + u(random) / 2, u(random), u(random)};
        DataSetSetColor(set.get(), i, c);
    }
    const double color[kColorValueChannels] = {50, 3, -4};
    // EXPECT is used here because ASSERT needs a function returning void, and this lambda returns
    // the colours.
    auto nearest = [&](const ColorDataSet* s) {
        int32_t count = 0, indices[kDataSetMaxNeighbours];
        EXPECT_EQ(DataSetNeighboursNearest(s, color, &count, indices), kStatusOk);
        EXPECT_EQ(count, 12);
        // Colours are compared instead of indices, since reversing the set turns index i into 59 -
        // i. The ordered set also removes the order in which neighbours were returned, and a patch
        // listed twice would shrink it.
        std::set<std::vector<double>> colours;
        for (int32_t i = 0; i < count; ++i) {
            double c[kColorValueChannels];
            DataSetGetColor(s, indices[i], c);
            colours.insert({c[0], c[1], c[2]});
        }
        return colours;
    };
    const auto first = nearest(set.get());
    DataSetPtr reversed = MakeSet(kColorLab, 60);
    for (int i = 0; i < 60; ++i) {
        double c[kColorValueChannels];
        DataSetGetColor(set.get(), 59 - i, c);
        DataSetSetColor(reversed.get(), i, c);
    }
    EXPECT_EQ(nearest(reversed.get()), first);
}

TEST(DataSetInterpolate, OrthantStrategyMovesTheColourInsideTheRange)
{
    // Patches at the corners of the RGB cube: a colour beyond the black
    // corner is treated as lying 0.01 inside, so black is an exact hit.
    const double lo[3] = {0, 0, 0}, hi[3] = {255, 255, 255};
    // Two steps per channel give the eight corners, with black as patch 0 and white as patch 7.
    const Pair pair = MakeGrid(kColorRGB, kColorXYZ, 2, lo, hi, SmoothDevice);
    const double outside[kColorValueChannels] = {-20, -20, -20};
    int32_t count = 0, indices[kDataSetMaxNeighbours];
    ASSERT_EQ(DataSetNeighboursByOrthant(pair.source.get(), outside, &count, indices), kStatusOk);
    // (0.01, 0.01, 0.01) is not a hit (squared distance 3e-4): all eight
    // corners lie in distinct orthants around it.
    EXPECT_EQ(count, 8);
    // Patch 0 is the black corner, nearest to the moved colour; its place at the head of the list
    // is checked too.
    EXPECT_EQ(indices[0], 0);
}

TEST(DataSetInterpolate, ColourOutsideTheHullIsFittedOntoIt)
{
    const Pair pair = MakeGrid(kColorLab, kColorXYZ, 3, kLabLo, kLabHi, Affine);
    // Lightness 95 lies 5 beyond the face at 90, and the nearest hull point is (90, 0, 0). The
    // residual is therefore 5 squared, 25.
    const double color[kColorValueChannels] = {95, 0, 0};
    double fitted[kColorValueChannels], residual = 0;
    // A null output is accepted here, when the caller wants just the fitted colour and the
    // residual.
    ASSERT_EQ(DataSetInterpolate(pair.source.get(), pair.destination.get(), color, nullptr, fitted, &residual),
              kStatusOk);
    EXPECT_NEAR(fitted[0], 90, 1e-3);
    EXPECT_NEAR(residual, 25, 1e-2);
}

TEST(DataSetInterpolate, EmptySourceSetIsAnErrorNotAnEmptyMix)
{
    DataSetPtr source = MakeSet(kColorLab, 0), destination = MakeSet(kColorXYZ, 0);
    const double color[kColorValueChannels] = {50, 0, 0};
    // Marker values: out[0] must still be 1 after all five strategies have failed.
    double out[kColorValueChannels] = {1, 2, 3};
    for (int choice = 1; choice <= 5; ++choice) {
        StrategyScope scope(DataSetNeighbourStrategyByChoice(choice));
        EXPECT_EQ(DataSetInterpolateBasic(source.get(), destination.get(), color, out), kStatusMathError);
    }
    EXPECT_EQ(out[0], 1);
    // Asking directly for a mix of zero neighbours is an argument error, unlike the math error
    // that interpolation reports for an empty set.
    EXPECT_EQ(DataSetCombineNeighbours(destination.get(), 0, nullptr, nullptr, out, nullptr), kStatusIllegalArgument);
}

TEST(DataSetInterpolate, IndexedFormMixesWholeValueRows)
{
    const Pair pair = MakeGrid(kColorLab, kColorXYZ, 3, kLabLo, kLabHi, Affine);
    DataSetPtr spectra = MakeSet(kColorSpkt, 27);
    for (int i = 0; i < 27; ++i) {
        double xyz[kColorValueChannels], row[36];
        DataSetGetColor(pair.destination.get(), i, xyz);
        // Adding b keeps each band an affine function of the source colour but makes all 36
        // differ, so a shifted or truncated row would show. Band 35, for example, is Z + 35.
        for (int b = 0; b < 36; ++b) row[b] = xyz[b % 3] + b;
        DataSetSetValues(spectra.get(), i, row);
    }
    const double color[kColorValueChannels] = {40, 10, -5};
    double row[36], expected[3];
    ASSERT_EQ(DataSetInterpolateIndexedBasic(pair.source.get(), spectra.get(), color, row), kStatusOk);
    Affine(color, expected);
    // The comparison is with the image of the colour itself, not of a fitted colour, so the
    // neighbours must reproduce (40, 10, -5) closely as well.
    for (int b = 0; b < 36; ++b) EXPECT_NEAR(row[b], expected[b % 3] + b, 1e-6);
}

TEST(DataSetInvertByWeighting, AffineMapIsInvertedInsideTheRange)
{
    // Device CMY 0..100 to a colour that is an affine function of it.
    const double lo[3] = {0, 0, 0}, hi[3] = {100, 100, 100};
    // The linear part of Affine has a determinant of about 0.888, so each colour belongs to
    // exactly one device value and the inversion has a unique answer.
    Pair pair = MakeGrid(kColorCMY, kColorLab, 6, lo, hi, Affine);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(10, 90);
    for (int n = 0; n < 50; ++n) {
        double device[3] = {u(random), u(random), u(random)}, color[kColorValueChannels] = {};
        Affine(device, color);
        double out[kColorValueChannels] = {};
        int32_t inRange = -1;
        // The pair is passed the other way round: the destination holds the colours to search and
        // the source holds the device values to mix.
        ASSERT_EQ(DataSetInvertByWeighting(pair.destination.get(), pair.source.get(), color, out, 0.01, &inRange),
                  kStatusOk);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], device[k], 1e-6);
        EXPECT_EQ(inRange, 1);
    }
    // Beyond the range the estimate is clamped and flagged.
    const double beyond[3] = {130, 50, 50};
    // The first channel of 130 lies beyond the device range of 0..100, so the result must stop at
    // exactly 100.
    double color[kColorValueChannels] = {}, out[kColorValueChannels] = {};
    Affine(beyond, color);
    int32_t inRange = -1;
    ASSERT_EQ(DataSetInvertByWeighting(pair.destination.get(), pair.source.get(), color, out, 0.01, &inRange),
              kStatusOk);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(inRange, 0);
}

TEST(DataSetInvertByWeighting, TooFewPatchesIsAnError)
{
    DataSetPtr colours = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 0, 0}, {70, 0, 0}});
    DataSetPtr device = MakeSetOf(kColorCMY, {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    const double color[kColorValueChannels] = {55, 0, 0};
    double out[kColorValueChannels];
    // Three patches on one line cannot determine an affine map of three channels, which needs four
    // coefficients per output. The colour lies between two patches, so being out of range is not
    // the cause. The range flag may be null.
    EXPECT_EQ(DataSetInvertByWeighting(colours.get(), device.get(), color, out, 0.01, nullptr), kStatusMathError);
}

TEST(DataSetInterpolate, RefusesAPairWithAValueItCannotCarry)
{
    // A value that is not finite or too large in either set, wherever it
    // lies (a neighbour of the colour or not): every form answers 20003 and
    // writes nothing.
    const Pair pair = MakeGrid(kColorLab, kColorXYZ, 4, kLabLo, kLabHi, Affine);
    const double lo[3] = {0, 0, 0}, hi[3] = {100, 100, 100};
    const Pair device = MakeGrid(kColorCMY, kColorLab, 4, lo, hi, Affine);
    const double color[kColorValueChannels] = {40, 10, -5};
    // In a grid of 4 these are the corner (0, 0, 0) and its next patch along each axis. Patch 63
    // is not among them, so the local fit must refuse a bad value outside the neighbours it was
    // given.
    const int32_t neighbours[4] = {0, 1, 4, 16};
    for (double bad : kUnusablePointValues) {
        for (int32_t patch : {0, 63}) {
            for (bool inSource : {true, false}) {
                SCOPED_TRACE(testing::Message() << bad << ", patch " << patch << (inSource ? ", source" : ", target"));
                // The bad value in one set of each pair, the other set as it is.
                auto either = [&](const DataSetPtr& set, bool here, int channel) {
                    // Either branch yields a separate set, so the shared pairs stay unchanged for
                    // the next round and for the control at the end.
                    return here ? WithValue(set.get(), patch, channel, bad) : DataSetPtr(DataSetClone(set.get()));
                };
                DataSetPtr source = either(pair.source, inSource, 1);
                DataSetPtr destination = either(pair.destination, !inSource, 2);
                // The initialiser puts 7 in the first element and zero in the rest, which is why
                // the checks below look at element 0.
                double out[kColorValueChannels] = {7}, fitted[kColorValueChannels] = {7}, row[36] = {7};
                double residual = 7;
                for (int choice = 1; choice <= 5; ++choice) {
                    StrategyScope scope(DataSetNeighbourStrategyByChoice(choice));
                    EXPECT_EQ(DataSetInterpolate(source.get(), destination.get(), color, out, fitted, &residual),
                              kStatusIllegalArgument);
                    EXPECT_EQ(
                        DataSetInterpolateIndexed(source.get(), destination.get(), color, row, fitted, &residual),
                        kStatusIllegalArgument);
                }
                EXPECT_EQ(DataSetInterpLocalFit(source.get(), destination.get(), 4, neighbours, color, out, fitted,
                                                &residual, nullptr, nullptr),
                          kStatusIllegalArgument);
                // Checked after all the calls above, so a write by any of them would show.
                EXPECT_EQ(out[0], 7);
                EXPECT_EQ(fitted[0], 7);
                EXPECT_EQ(row[0], 7);
                EXPECT_EQ(residual, 7);

                // The weighted inversion: colour set and device set.
                DataSetPtr colours = either(device.destination, inSource, 0);
                DataSetPtr values = either(device.source, !inSource, 2);
                int32_t inRange = 7;
                EXPECT_EQ(DataSetInvertByWeighting(colours.get(), values.get(), color, out, 0.01, &inRange),
                          kStatusIllegalArgument);
                EXPECT_EQ(out[0], 7);
                EXPECT_EQ(inRange, 7);
            }
        }
    }
    // The same pairs without the bad value interpolate.
    double out[kColorValueChannels];
    // A control: the refusals above come from the bad value and not from the pair or the colour.
    EXPECT_EQ(DataSetInterpolate(pair.source.get(), pair.destination.get(), color, out, nullptr, nullptr), kStatusOk);
}
