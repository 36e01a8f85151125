// Curve sets: forward then inverse gives the input back for every invertible
// kind on the ranges of several colour spaces; the odd, threshold, shaping,
// gamma and sampled kinds at their edges; whole colours; and the property-list
// form written and read back as text under a decimal-comma locale, with the
// counts of a hostile list refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "colordata/Curves/CurveSet.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/PListTestSupport.h"
#include "support/DecimalCommaLocale.h"

namespace {

// Returns a set with every byte zero, so kind, channel count, coefficients and point counts all
// start at 0. Tests lean on this: a channel whose point count is left at 0 counts as having no
// points.
std::unique_ptr<CurveSet> NewSet()
{
    auto set = std::make_unique<CurveSet>();
    std::memset(static_cast<void*>(set.get()), 0, sizeof(CurveSet));
    return set;
}

// Evaluates one channel and expects success. The status check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value; after a failed call that writes nothing the
// caller sees -999, which no test here expects as a result.
double Forward(const CurveSet* set, ColorDataType space, int16_t channel, double x)
{
    double out = -999;
    EXPECT_EQ(CurvesEvaluate(set, space, channel, x, &out), kStatusOk);
    return out;
}

// The counterpart of Forward, with the same -999 start value, so that round trips can be written
// as nested calls.
double Inverse(const CurveSet* set, ColorDataType space, int16_t channel, double x)
{
    double out = -999;
    EXPECT_EQ(CurvesEvaluateInverse(set, space, channel, x, &out), kStatusOk);
    return out;
}

// A sampled set of rising tables: x bent by a square root, y by a square.
std::unique_ptr<CurveSet> SampledSet(CurveKind kind, int n)
{
    // Both tables rise strictly, which the inverse lookup needs to find a single answer. With n =
    // 11, point 5 has u = 0.5, so x is about 0.707 and y is 0.25. n must be at least 2, since the
    // step divides by n - 1, and must fit the tables, which take 256 points.
    auto set = NewSet();
    set->kind = kind;
    set->channelCount = kCurveMaxChannels;
    for (int ch = 0; ch < kCurveMaxChannels; ++ch) {
        set->sampled.pointCount[ch] = static_cast<int16_t>(n);
        for (int i = 0; i < n; ++i) {
            const double u = static_cast<double>(i) / (n - 1);
            set->sampled.x[ch][i] = std::sqrt(u);
            set->sampled.y[ch][i] = u * u;
        }
    }
    return set;
}

std::unique_ptr<CurveSet> ParametricSet(CurveKind kind, double e)
{
    // Only e is filled; the other coefficients stay 0. Even channels get e itself and odd ones
    // -0.5 times e, so one set covers both signs: 0.2 gives 0.2 on channel 0 and -0.1 on channel
    // 1.
    auto set = NewSet();
    set->kind = kind;
    set->channelCount = kCurveMaxChannels;
    for (int ch = 0; ch < kCurveMaxChannels; ++ch) set->parametric.e[ch] = e * (ch % 2 == 0 ? 1 : -0.5);
    return set;
}

TEST(CurveSet, NullSetIsTheIdentity)
{
    // A null set is valid input for evaluation and must hand the value back exactly, negative ones
    // included, hence EXPECT_EQ and not a tolerance.
    EXPECT_EQ(Forward(nullptr, kColorLab, 1, -17.5), -17.5);
    EXPECT_EQ(Inverse(nullptr, kColorLab, 1, -17.5), -17.5);
    double colour[10] = {10, 20, 30, 40};
    double out[10] = {};
    EXPECT_EQ(CurvesApply(nullptr, kColorCMYK, colour, out), kStatusOk);
    EXPECT_EQ(out[3], 40.0);
    EXPECT_EQ(CurvesReset(nullptr), nullptr);
}

TEST(CurveSet, InverseUndoesForwardForEveryInvertibleKind)
{
    // Ten exponents, one for each channel a set can hold, so that the ten-channel space below is
    // covered too. They lie below, at and above 1 because the base is worked in differently on
    // either side of 1.
    const double exponents[10] = {2.2, 0.45, 1.8, 1.0, 3.0, 0.7, 2.2, 0.45, 1.8, 1.0};
    std::unique_ptr<CurveSet> gamma = NewSet();
    ASSERT_EQ(CurvesSetGamma(gamma.get(), 10, exponents, 0.1), kStatusOk);
    std::unique_ptr<CurveSet> pureGamma = NewSet();
    ASSERT_EQ(CurvesSetGamma(pureGamma.get(), 10, exponents, 0.0), kStatusOk);

    struct Case {
        const char* name;
        std::unique_ptr<CurveSet> set;
    };
    // The threshold kind is left out because a step sends many inputs to one output and cannot be
    // undone. Each case owns its set, so the two gamma sets are moved in and their old pointers
    // are empty afterwards.
    Case cases[] = {
        {"identity", ParametricSet(CurveIdentity, 0)},
        {"sampled", SampledSet(CurveSampled, 11)},
        {"sampled inverse", SampledSet(CurveSampledInverse, 256)},
        {"gamma", std::move(gamma)},
        {"pure gamma", std::move(pureGamma)},
        {"odd power", ParametricSet(CurveOddPower, 0)},
        {"odd root", ParametricSet(CurveOddRoot, 0)},
        {"lightness", ParametricSet(CurveLightness, 0)},
        {"lightness inverse", ParametricSet(CurveLightnessInverse, 0)},
        {"shaping", ParametricSet(CurveShaping, 0.2)},
    };
    // The spaces differ in channel count and in range; Lab brings channels that run below zero,
    // where a mistake in scaling to and from the range would show.
    const ColorDataType spaces[] = {kColorRGB, kColorCMYK, kColorLab, kColorXYZ, kColorGray, kColorYxy,
                                    ColorNColorTag(10)};
    for (const Case& c : cases) {
        for (ColorDataType space : spaces) {
            for (int16_t ch = 0; ch < ColorGetChannelCount(space); ++ch) {
                const double lo = ColorGetChannelMin(space, ch), hi = ColorGetChannelMax(space, ch);
                // Walks the channel's own range in steps of a twentieth, starting at its minimum.
                for (double u = 0; u <= 1.0; u += 0.05) {
                    const double x = lo + (hi - lo) * u;
                    SCOPED_TRACE(testing::Message() << c.name << ", space " << space << ", channel " << ch
                                                    << ", x " << x);
                    const double y = Forward(c.set.get(), space, ch, x);
                    // The tolerance grows with the range, as rounding errors do: for 0 to 255 it
                    // is 1e-9 * 256. The added 1 keeps it from shrinking to almost nothing on a
                    // narrow range.
                    EXPECT_NEAR(Inverse(c.set.get(), space, ch, y), x, 1e-9 * (hi - lo + 1));
                }
            }
        }
    }
}

TEST(CurveSet, OddPowerAndRootKeepChannelZeroAndTheMidPoint)
{
    // These kinds bend a channel symmetrically about the middle of its range and leave channel 0
    // alone, so 100 on RGB channel 0 comes back exactly. On the other channels the middle and the
    // top stay fixed, 127.5 and 255 for RGB.
    auto power = ParametricSet(CurveOddPower, 0);
    auto root = ParametricSet(CurveOddRoot, 0);
    EXPECT_EQ(Forward(power.get(), kColorRGB, 0, 100), 100.0);
    EXPECT_EQ(Forward(root.get(), kColorRGB, 0, 100), 100.0);
    EXPECT_NEAR(Forward(power.get(), kColorLab, 1, 0.0), 0.0, 1e-12);
    EXPECT_NEAR(Forward(power.get(), kColorRGB, 2, 127.5), 127.5, 1e-12);
    EXPECT_NEAR(Forward(power.get(), kColorRGB, 2, 255), 255, 1e-9);
    // Half way out (s = 0.5): ln(2.5) / ln 4 of the half range.
    EXPECT_NEAR(Forward(power.get(), kColorLab, 1, 64), 128 * std::log(2.5) / std::log(4.0), 1e-9);
    // The same distance on the other side of the middle gives the same result with the sign
    // turned: 64 goes to about 84.6 and -64 to about -84.6.
    EXPECT_NEAR(Forward(power.get(), kColorLab, 2, -64), -128 * std::log(2.5) / std::log(4.0), 1e-9);
    // Root after power must return the input on both sides of the middle.
    for (double x : {-100.0, -3.0, 40.0, 127.0})
        EXPECT_NEAR(Forward(root.get(), kColorLab, 2, Forward(power.get(), kColorLab, 2, x)), x, 1e-9);
}

TEST(CurveSet, ThresholdIsAStepAndItsOwnInverse)
{
    // The threshold is a fraction of the channel's range, so 0.4 on RGB puts the edge at 102. The
    // edge itself belongs to the upper side; nextafter gives the closest double below it, which
    // must still drop to 0. The inverse runs the same step, not an undoing of it.
    auto set = ParametricSet(CurveThreshold, 0.4);  // channel 0 at 0.4 of the range
    const double edge = 255 * 0.4;
    EXPECT_EQ(Forward(set.get(), kColorRGB, 0, std::nextafter(edge, 0.0)), 0.0);
    EXPECT_EQ(Forward(set.get(), kColorRGB, 0, edge), 255.0);
    EXPECT_EQ(Inverse(set.get(), kColorRGB, 0, std::nextafter(edge, 0.0)), 0.0);
    EXPECT_EQ(Inverse(set.get(), kColorRGB, 0, edge), 255.0);
    // ParametricSet turns 0.4 into -0.2 for channel 1. Even the lowest Lab value, -128, is
    // fraction 0 of the range and so lies above the threshold, which yields the maximum, 128.
    EXPECT_EQ(Forward(set.get(), kColorLab, 1, -128), 128.0);  // threshold -0.2: everything is above
}

TEST(CurveSet, ShapingCurveAndItsInverse)
{
    // With coefficient 0.25 the middle 0.5 is lifted to 0.75, and the inverse brings it back.
    EXPECT_DOUBLE_EQ(CurveShape(0.5, 0.25), 0.75);
    EXPECT_DOUBLE_EQ(CurveShapeInverse(0.75, 0.25), 0.5);
    // Coefficients are limited to -0.25..0.25 before use: 0.3 acts as 0.25 and -0.9 as -0.25. The
    // results must therefore be identical, not just close.
    for (double x : {0.1, 0.5, 0.9}) {
        EXPECT_EQ(CurveShape(x, 0.3), CurveShape(x, 0.25));
        EXPECT_EQ(CurveShapeInverse(x, -0.9), CurveShapeInverse(x, -0.25));
    }
    // A coefficient this close to zero counts as no bend, and the input comes back unchanged to
    // the last bit.
    EXPECT_EQ(CurveShapeInverse(0.3, 1e-7), 0.3);
    // A negative coefficient bends the other way; its inverse is the root
    // within 0..1.
    for (double x : {0.0, 0.3, 0.8, 1.0}) EXPECT_NEAR(CurveShapeInverse(CurveShape(x, -0.2), -0.2), x, 1e-12);
    // The result is held to 0..1 even when the coefficient is 0 and there is no bending.
    EXPECT_EQ(CurveShape(1.4, 0.0), 1.0);
    EXPECT_EQ(CurveShape(-0.2, 0.0), 0.0);

    // Kind 8 with 0.3 is kind 8 with 0.25.
    auto a = ParametricSet(CurveShaping, 0.3);
    // The same limit must hold when the coefficient comes from a set and the value is scaled from
    // the 0 to 100 range of CMYK: 50 becomes 0.5, is lifted to 0.75 and returns as 75.
    auto b = ParametricSet(CurveShaping, 0.25);
    EXPECT_EQ(Forward(a.get(), kColorCMYK, 0, 37), Forward(b.get(), kColorCMYK, 0, 37));
    EXPECT_NEAR(Forward(b.get(), kColorCMYK, 0, 50), 75.0, 1e-12);
}

TEST(CurveSet, SampledLookupClampsOutsideTheTable)
{
    // Table values are fractions of the channel range. The table deliberately covers only 0.2 to
    // 0.8, leaving room on both sides for inputs it does not reach.
    auto set = NewSet();
    set->kind = CurveSampled;
    set->channelCount = 1;
    set->sampled.pointCount[0] = 3;
    const double xs[3] = {0.2, 0.5, 0.8}, ys[3] = {0.1, 0.3, 0.6};
    std::copy(xs, xs + 3, set->sampled.x[0]);
    std::copy(ys, ys + 3, set->sampled.y[0]);
    // 5 is fraction 0.05, below the first x, so the first y, 0.1, is used and gives 10. There is
    // no extrapolation at either end.
    EXPECT_NEAR(Forward(set.get(), kColorCMYK, 0, 5), 10.0, 1e-12);
    EXPECT_NEAR(Forward(set.get(), kColorCMYK, 0, 95), 60.0, 1e-12);
    // 0.65 lies half way between 0.5 and 0.8, so the result lies half way between 0.3 and 0.6:
    // 0.45, or 45.
    EXPECT_NEAR(Forward(set.get(), kColorCMYK, 0, 65), 45.0, 1e-12);
    EXPECT_NEAR(Inverse(set.get(), kColorCMYK, 0, 45), 65.0, 1e-12);
    // A channel without points passes its input through.
    EXPECT_NEAR(Forward(set.get(), kColorCMYK, 1, 33), 33.0, 1e-12);
}

TEST(CurveSet, GammaFromExponentsAndBase)
{
    auto set = NewSet();
    const double exponents[3] = {2.2, 0.5, 2.0};
    // With base 0 the curve is a plain power of the fraction: 63.75 is a quarter of 255, and
    // exponent 0.5 turns 0.25 into 0.5.
    ASSERT_EQ(CurvesSetGamma(set.get(), 3, exponents, 0.0), kStatusOk);
    EXPECT_NEAR(Forward(set.get(), kColorRGB, 0, 127.5), 255 * std::pow(0.5, 2.2), 1e-9);
    EXPECT_NEAR(Forward(set.get(), kColorRGB, 1, 63.75), 255 * 0.5, 1e-9);

    // A base above 0 is stored in a or c depending on the exponent. Above 1, c is the base and a
    // its root: exponent 2 gives a = sqrt(0.1), c = 0.1. Below 1, a is the base and c its power:
    // exponent 0.5 gives a = 0.1, c = sqrt(0.1). Either way, a raised to the exponent is c.
    ASSERT_EQ(CurvesSetGamma(set.get(), 3, exponents, 0.1), kStatusOk);
    EXPECT_NEAR(set->parametric.a[2], std::sqrt(0.1), 1e-15);
    EXPECT_EQ(set->parametric.c[2], 0.1);
    EXPECT_EQ(set->parametric.a[1], 0.1);
    EXPECT_NEAR(set->parametric.c[1], std::sqrt(0.1), 1e-15);
    EXPECT_EQ(set->parametric.b[0], 1.0);
    EXPECT_EQ(set->parametric.d[0], 1.0);
    // Both ends of the range stay where they are.
    EXPECT_NEAR(Forward(set.get(), kColorRGB, 2, 0), 0, 1e-9);
    EXPECT_NEAR(Forward(set.get(), kColorRGB, 2, 255), 255, 1e-9);

    // A null set and channel counts outside 1 to 10 are refused.
    EXPECT_EQ(CurvesSetGamma(nullptr, 3, exponents, 0), kStatusIllegalArgument);
    EXPECT_EQ(CurvesSetGamma(set.get(), 11, exponents, 0), kStatusIllegalArgument);
    EXPECT_EQ(CurvesSetGamma(set.get(), 0, exponents, 0), kStatusIllegalArgument);
}

TEST(CurveSet, UnknownKindsAndChannelsAreRefused)
{
    auto set = ParametricSet(CurveIdentity, 0);
    // The value 42 shows that a refused call leaves the output untouched.
    double out = 42;
    set->kind = 10;
    EXPECT_EQ(CurvesEvaluate(set.get(), kColorRGB, 0, 1, &out), kStatusColorIllegalFunction);
    EXPECT_EQ(CurvesEvaluateInverse(set.get(), kColorRGB, 0, 1, &out), kStatusColorIllegalFunction);
    EXPECT_EQ(out, 42.0);
    // A known kind is put back first, so that the refusals below come from the channel number and
    // not from the kind. Channel 10 is one past the last.
    set->kind = CurveSampled;
    EXPECT_EQ(CurvesEvaluate(set.get(), kColorRGB, 10, 1, &out), kStatusIllegalArgument);
    EXPECT_EQ(CurvesEvaluate(set.get(), kColorRGB, -1, 1, &out), kStatusIllegalArgument);
    EXPECT_EQ(out, 42.0);
}

TEST(CurveSet, ApplyWorksOnTheChannelsOfTheSpace)
{
    auto set = ParametricSet(CurveOddPower, 0);
    double colour[10] = {50, 64, -64, 7, 7, 7, 7, 7, 7, 7};
    // Worked out before the call below, which overwrites its own input.
    double expected[3] = {Forward(set.get(), kColorLab, 0, 50), Forward(set.get(), kColorLab, 1, 64),
                          Forward(set.get(), kColorLab, 2, -64)};
    ASSERT_EQ(CurvesApply(set.get(), kColorLab, colour, colour), kStatusOk);  // in place
    for (int i = 0; i < 3; ++i) EXPECT_EQ(colour[i], expected[i]);
    // Lab has three channels; the 7 behind them must survive, as Apply may touch only the channels
    // of the space.
    EXPECT_EQ(colour[3], 7.0);
    ASSERT_EQ(CurvesApplyInverse(set.get(), kColorLab, colour, colour), kStatusOk);
    EXPECT_NEAR(colour[1], 64.0, 1e-9);

    double out[10] = {};
    set->kind = 77;
    EXPECT_EQ(CurvesApply(set.get(), kColorLab, colour, out), kStatusColorIllegalFunction);
    // A spectral space has more channels than a colour holds.
    EXPECT_EQ(CurvesApply(nullptr, kColorSpkt, colour, out), kStatusMathDimMismatch);
}

TEST(CurveSet, SampledFromThreeChannelsOfValues)
{
    auto set = NewSet();
    std::vector<double> values(3 * 5);
    // The values lie channel after channel, five each, so channel 2 starts at values[10]. They
    // become y, while x is spread evenly over 0..1: point 1 of 5 is at 0.25.
    for (int i = 0; i < 15; ++i) values[i] = i / 14.0;
    ASSERT_EQ(CurvesSetSampled3(set.get(), 5, values.data()), kStatusOk);
    EXPECT_EQ(set->kind, CurveSampled);
    EXPECT_EQ(set->channelCount, 3);
    EXPECT_EQ(set->sampled.x[2][4], 1.0);
    EXPECT_EQ(set->sampled.x[1][1], 0.25);
    EXPECT_EQ(set->sampled.y[2][0], 10 / 14.0);
    EXPECT_EQ(set->sampled.pointCount[3], 0);

    // One point more than a table holds. The refusal must come before anything is stored, so the
    // earlier count of 5 remains; 256 points still fit.
    std::vector<double> many(3 * 257, 0.5);
    EXPECT_EQ(CurvesSetSampled3(set.get(), 257, many.data()), kStatusIllegalArgument);
    EXPECT_EQ(set->sampled.pointCount[0], 5);
    EXPECT_EQ(CurvesSetSampled3(set.get(), 256, many.data()), kStatusOk);
    EXPECT_EQ(CurvesSetSampled3(nullptr, 5, values.data()), kStatusIllegalArgument);
}

// ---- The property-list form ----

ListPtr ThroughText(const PropertyList* list)
{
    // Writes the list item by item into a string and parses that string into a fresh list, so
    // whatever the text form loses is missing from the result.
    std::string text;
    PListWriter writer;
    writer.write = AppendToString;
    writer.context = &text;
    EXPECT_EQ(PListForEach(list, PListWriteItem, &writer), kStatusOk);
    ListPtr back = NewList();
    EXPECT_EQ(PListReadFromMemory(back.get(), text.data(), static_cast<uint32_t>(text.size())), kStatusOk);
    return back;
}

TEST(CurveSetList, SampledSetSurvivesTextUnderADecimalCommaLocale)
{
    // Stays in scope to the end of the test, so writing and reading both run under the comma
    // locale. A number printed or parsed with the locale's comma would break the comparison.
    DecimalCommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/setup.sh generates it)";
    auto set = NewSet();
    set->kind = CurveSampled;
    set->channelCount = 3;
    // The smallest table with a point, a middling one and a full one.
    const int counts[3] = {1, 17, 256};
    for (int ch = 0; ch < 3; ++ch) {
        set->sampled.pointCount[ch] = static_cast<int16_t>(counts[ch]);
        for (int i = 0; i < counts[ch]; ++i) {
            // Values that are hard to keep in text: thirds with no finite decimal form, 1e-300 at
            // the first point of channel 1, and magnitudes up to about 1e41. They are compared
            // exactly below, so the text must carry enough digits to restore each double.
            set->sampled.x[ch][i] = i / 3.0 + 1e-300 * ch;
            set->sampled.y[ch][i] = -std::exp(i * 0.37) + 0.1;
        }
    }
    ListPtr list = NewList();
    ASSERT_EQ(CurvesSaveToList(set.get(), list.get()), kStatusOk);
    EXPECT_EQ(Keys(list.get()), (std::vector<std::string>{"TypeID", "Channels", "Channel1", "Channel2", "Channel3"}));
    ListPtr back = ThroughText(list.get());

    auto loaded = NewSet();
    ASSERT_EQ(CurvesLoadFromList(back.get(), loaded.get()), kStatusOk);
    EXPECT_EQ(loaded->kind, CurveSampled);
    ASSERT_EQ(loaded->channelCount, 3);
    for (int ch = 0; ch < 3; ++ch) {
        ASSERT_EQ(loaded->sampled.pointCount[ch], counts[ch]);
        for (int i = 0; i < counts[ch]; ++i) {
            EXPECT_EQ(loaded->sampled.x[ch][i], set->sampled.x[ch][i]) << ch << " " << i;
            EXPECT_EQ(loaded->sampled.y[ch][i], set->sampled.y[ch][i]) << ch << " " << i;
        }
    }
}

TEST(CurveSetList, LoadingTakesOnlyWhatTheTablesHold)
{
    auto set = NewSet();
    struct Case {
        const char* text;
        StatusCode status;
        int16_t kind;
        int16_t channels;
    };
    // The kind is stored even when loading then stops, and a missing TypeID leaves -1. A negative
    // channel count reads as 0; 11 channels or 257 entries are refused, with the channel count at
    // 0, so that a half-loaded set offers no channels.
    const Case cases[] = {
        {"TypeID = 1", kStatusOk, CurveSampled, 0},
        {"TypeID = 1\nChannels = -4", kStatusOk, CurveSampled, 0},
        {"TypeID = 2\nChannels = 1", kStatusNotDefined, CurveGamma, 0},
        {"Channels = 1", kStatusNotDefined, -1, 0},
        {"TypeID = 1\nChannels = 11", kStatusIllegalArgument, CurveSampled, 0},
        {"TypeID = 1\nChannels = 2\nChannel2 = { Entries = 257 }", kStatusIllegalArgument, CurveSampled, 0},
        {"TypeID = 1\nChannels = 2\nChannel1 = { Entries = 2 SrcGrad = { 1 = 0.5 } }", kStatusOk, CurveSampled, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Fills the set with junk so that a value the loader fails to write shows up. The channel
        // count alone is cleared, as the refused cases expect 0 there.
        std::memset(static_cast<void*>(set.get()), 0x7f, sizeof(CurveSet));
        set->channelCount = 0;
        ListPtr list = NewList();
        ASSERT_EQ(PListReadFromMemory(list.get(), c.text, static_cast<uint32_t>(std::strlen(c.text))), kStatusOk);
        EXPECT_EQ(CurvesLoadFromList(list.get(), set.get()), c.status);
        EXPECT_EQ(set->kind, c.kind);
        EXPECT_EQ(set->channelCount, c.channels);
    }
    // The last case: missing values and channels read as 0.
    EXPECT_EQ(set->sampled.pointCount[0], 2);
    // Entries are numbered from 0, so key 1 fills the second x; the absent key 0 and the absent y
    // table give zeros over the junk.
    EXPECT_EQ(set->sampled.x[0][0], 0.0);
    EXPECT_EQ(set->sampled.x[0][1], 0.5);
    EXPECT_EQ(set->sampled.y[0][1], 0.0);
    EXPECT_EQ(set->sampled.pointCount[1], 0);

    EXPECT_EQ(CurvesLoadFromList(nullptr, nullptr), kStatusIllegalArgument);
}

TEST(CurveSetList, SavingNeedsASampledSet)
{
    // Only the sampled kind has a list form. The refusals must come before the first write, which
    // the empty list at the end confirms.
    ListPtr list = NewList();
    auto set = ParametricSet(CurveGamma, 1);
    EXPECT_EQ(CurvesSaveToList(set.get(), list.get()), kStatusNotDefined);
    EXPECT_EQ(CurvesSaveToList(nullptr, list.get()), kStatusIllegalArgument);
    EXPECT_EQ(list->count, 0);
}

TEST(CurveSetList, RealsUnderNumberedKeys)
{
    const double values[3] = {0.25, -1e-9, 3.0};
    ListPtr list = NewList();
    ASSERT_EQ(CurvesPutReals(3, values, list.get()), kStatusOk);
    EXPECT_EQ(Keys(list.get()), (std::vector<std::string>{"0", "1", "2"}));
    // Filled with 9 so that the zeros expected past the three stored values can only come from the
    // call.
    double back[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(CurvesGetReals(5, list.get(), back), kStatusOk);
    EXPECT_EQ(back[1], -1e-9);
    EXPECT_EQ(back[3], 0.0);
    EXPECT_EQ(back[4], 0.0);
    // A null list is no error when reading: it counts as one without entries and overwrites the
    // 0.25 with 0.
    EXPECT_EQ(CurvesGetReals(2, nullptr, back), kStatusOk);
    EXPECT_EQ(back[0], 0.0);
    // A write that fails is reported, not taken for success.
    EXPECT_EQ(CurvesPutReals(3, values, nullptr), kStatusIllegalArgument);
}

}  // namespace
