// Strip correlation against a small chart of three strips (columns) of eight
// patches: scans read cleanly, twice, with gaps, backwards, from the wrong
// strip and not at all; and the coded-strip layout learning its base colours
// and reading strip numbers.
#include "colordata/DataSet/DataSet.h"
#include "measuring/Correlation/StripCodeLayout.h"
#include "measuring/Correlation/StripCorrelator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kStrips = 3;
constexpr int32_t kPatches = 8;

// Each strip holds its lightness steps in an order of its own, as a
// shuffled chart does.
constexpr int32_t kOrder[kStrips][kPatches] = {{0, 1, 2, 3, 4, 5, 6, 7}, {3, 0, 6, 1, 7, 4, 2, 5}, {6, 2, 7, 4, 0, 5, 1, 3}};

LvLab ChartColor(int32_t strip, int32_t patch)
{
    const int32_t step = kOrder[strip][patch];
    return {20.0 + 9.0 * step, -40.0 + 40.0 * strip, step % 2 == 0 ? 25.0 : -25.0};
}

using DataSetPtr = std::unique_ptr<ColorDataSet, void (*)(ColorDataSet*)>;

DataSetPtr Chart()
{
    DataSetPtr chart(DataSetCreate(kColorLab, kStrips * kPatches, kStrips), DataSetFree);
    for (int32_t patch = 0; patch < kPatches; ++patch)
        for (int32_t strip = 0; strip < kStrips; ++strip) {
            const LvLab lab = ChartColor(strip, patch);
            double values[kColorValueChannels] = {lab[0], lab[1], lab[2]};
            EXPECT_EQ(DataSetSetColor(chart.get(), patch * kStrips + strip, values), kStatusOk);
        }
    return chart;
}

LvLabList Strip(int32_t strip)
{
    LvLabList list;
    for (int32_t patch = 0; patch < kPatches; ++patch) list.items[list.count++] = ChartColor(strip, patch);
    return list;
}

// A reading close to, but not exactly, the chart's colour.
LvLab Noisy(LvLab lab, double by)
{
    lab[0] += by;
    lab[2] -= by;
    return lab;
}

void ExpectList(const LvLabList& actual, const LvLabList& expected, double tolerance = 1.0)
{
    ASSERT_EQ(actual.count, expected.count);
    for (int32_t i = 0; i < actual.count; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual.items[i][c], expected.items[i][c], tolerance) << i << " " << c;
}

TEST(StripCorrelation, ScansOfTheExpectedStrip)
{
    const DataSetPtr chart = Chart();
    TLvDotrelCorrelator correlator;
    const LvLabList strip = Strip(1);

    struct Case {
        const char* what;
        std::vector<int32_t> read;  // the patches read, in order (-1: a reading of white paper)
        int32_t code;
        int32_t gap;                // the patch filled with white, or -1
    };
    const Case cases[] = {
        {"clean", {0, 1, 2, 3, 4, 5, 6, 7}, kLvMatchComplete, -1},
        {"read twice", {0, 1, 2, 3, 3, 4, 5, 6, 7}, kLvMatchComplete, -1},
        {"interior missed", {0, 1, 2, 4, 5, 6, 7}, kLvMatchInteriorGap, 3},
        {"first missed", {1, 2, 3, 4, 5, 6, 7}, kLvMatchEndGap, 0},
        {"last missed", {0, 1, 2, 3, 4, 5, 6}, kLvMatchEndGap, 7},
        {"backwards", {7, 6, 5, 4, 3, 2, 1, 0}, kLvMatchComplete, -1},
        {"backwards, interior missed", {7, 6, 4, 3, 2, 1, 0}, kLvMatchInteriorGap, 5},
    };
    for (const Case& c : cases) {
        LvLabList scan;
        for (size_t i = 0; i < c.read.size(); ++i)
            scan.items[scan.count++] = Noisy(strip.items[c.read[i]], i % 2 == 0 ? 0.4 : -0.4);
        EXPECT_EQ(correlator.Correlate(scan, scan.count, chart.get(), 1), c.code) << c.what;
        LvLabList expected = strip;
        if (c.gap >= 0) expected.items[c.gap] = kLvWhite;
        ExpectList(scan, expected);
    }
}

TEST(StripCorrelation, OtherStripsAndFailures)
{
    const DataSetPtr chart = Chart();
    TLvDotrelCorrelator correlator;

    // Strip 2 read where strip 0 was expected: its own alignment comes back.
    LvLabList scan = Strip(2);
    EXPECT_EQ(correlator.Correlate(scan, scan.count, chart.get(), 0), kLvMatchOtherStrip);
    ExpectList(scan, Strip(2), 1e-9);

    // Two readings of a strip of eight cannot be placed: the forward fit
    // comes back, one entry per patch.
    LvLabList few;
    few.items[few.count++] = Strip(0).items[2];
    few.items[few.count++] = Strip(0).items[5];
    EXPECT_EQ(correlator.Correlate(few, few.count, chart.get(), 0), kLvMatchNone);
    EXPECT_EQ(few.count, kPatches);

    // More than 100 entries are not correlated and the list stays as it was.
    LvLabList kept = Strip(0);
    const LvLabList before = kept;
    EXPECT_EQ(correlator.Correlate(kept, 101, chart.get(), 0), kLvMatchNone);
    ExpectList(kept, before, 0.0);

    // Readings that are not numbers end in some code, one entry per patch.
    LvLabList nan = Strip(0);
    for (int32_t i = 0; i < nan.count; i += 2) nan.items[i][1] = std::nan("");
    const int32_t code = correlator.Correlate(nan, nan.count, chart.get(), 0);
    EXPECT_TRUE(code >= kLvMatchComplete && code <= kLvMatchNone);
    EXPECT_EQ(nan.count, kPatches);
    LvLabList empty;
    EXPECT_EQ(correlator.Correlate(empty, 0, chart.get(), 0), kLvMatchNone);
    EXPECT_EQ(correlator.Correlate(empty, 0, nullptr, 0), kLvMatchNone);
}

TEST(StripCorrelation, DistancesSkipMissingEntries)
{
    TLvDotrelCorrelator correlator;
    const LvLab a[] = {{50, 0, 0}, kLvMissing, {60, 0, 0}, {70, 0, 0}};
    const LvLab b[] = {{52, 0, 0}, {10, 0, 0}, kLvMissing, {71, 0, 0}};
    // Two of four pairs count (2 + 1), scaled to four pairs.
    EXPECT_DOUBLE_EQ(correlator.PairDistance(a, b, 4), 6.0);
    EXPECT_DOUBLE_EQ(correlator.PairDistance(a + 1, b + 2, 1), 0.0);
    int32_t offset = -1;
    const LvLab window[] = {{60, 0, 0}, {70, 0, 0}};
    EXPECT_DOUBLE_EQ(correlator.BestOffset(a, 4, window, 2, &offset), 0.0);
    EXPECT_EQ(offset, 2);
    EXPECT_DOUBLE_EQ(correlator.BestOffset(window, 2, a, 4, &offset), 0.0);
    EXPECT_EQ(offset, 2);

    LvLabList merged;
    for (double l : {50.0, 52.0, 53.0, 60.0, 80.0, 83.9}) merged.items[merged.count++] = {l, 0, 0};
    correlator.MergeNearDuplicates(merged);
    ASSERT_EQ(merged.count, 3);
    EXPECT_EQ(merged.items[1][0], 60.0);
    EXPECT_EQ(merged.items[2][0], 80.0);
}

// The fit as a plain search: in each of up to 20 rounds every single
// deletion and every gap insertion is costed in full (160 per entry too many
// or too few plus the best slide along the expected list) and the first
// cheapest is taken, deletions before insertions.
double PlainFit(LvLabList& list, const LvLabList& expected)
{
    TLvDotrelCorrelator correlator;
    const auto cost = [&](const LvLabList& l) {
        return 160.0 * std::abs(l.count - expected.count) +
               correlator.BestOffset(l.items.data(), l.count, expected.items.data(), expected.count);
    };
    double current = cost(list);
    for (int round = 0; round < 20; ++round) {
        LvLabList best;
        double bestCost = HUGE_VAL;
        const auto consider = [&](const LvLabList& candidate) {
            const double candidateCost = cost(candidate);
            if (candidateCost < bestCost) {
                best = candidate;
                bestCost = candidateCost;
            }
        };
        for (int32_t i = 0; i < list.count; ++i) {
            LvLabList candidate = list;
            LvRemoveAt(candidate, i);
            consider(candidate);
        }
        for (int32_t i = 0; list.count < kLvListCapacity && i <= list.count; ++i) {
            LvLabList candidate = list;
            LvInsertAt(candidate, i, kLvMissing);
            consider(candidate);
        }
        if (bestCost == HUGE_VAL || bestCost > current) break;
        list = best;
        current = bestCost;
    }
    return current;
}

// The fit shortens that search (each colour difference computed once,
// slides that cannot win not summed, edits that repeat one just tried not
// costed) but ends with the same list and the same cost to the last bit:
// scans of a strip with noise, repeats, misses and missing entries, with
// runs of equal readings, readings that are not numbers, unrelated colours,
// and lists at the capacity that no gap can be inserted into.
TEST(StripCorrelation, FitEndsAsThePlainSearch)
{
    std::mt19937 random(17);
    const auto anyLab = [&] {
        return LvLab{double(random() % 100), double(int(random() % 160) - 80), double(int(random() % 160) - 80)};
    };
    const struct {
        const char* what;
        int32_t expected, extra, edits;
        bool twins, notNumbers, unrelated;
        int cases;
    } kinds[] = {
        {"scan with edits", 12, 0, 4, false, false, false, 8},
        {"longer scan", 10, 6, 3, false, false, false, 8},
        {"equal readings", 14, 0, 5, true, false, false, 8},
        {"not numbers", 9, 2, 2, false, true, false, 8},
        {"unrelated", 8, 10, 0, false, false, true, 8},
        {"full list", 2, 100, 0, true, false, true, 2},
        {"short strip, long scan", 3, 20, 2, true, true, false, 8},
        {"empty strip", 0, 5, 0, false, false, true, 2},
    };
    TLvDotrelCorrelator correlator;
    for (const auto& kind : kinds)
        for (int seed = 0; seed < kind.cases; ++seed) {
            SCOPED_TRACE(std::string(kind.what) + " " + std::to_string(seed));
            LvLabList expected;
            for (int32_t i = 0; i < kind.expected; ++i) expected.items[expected.count++] = anyLab();
            if (kind.expected > 2) expected.items[random() % kind.expected] = kLvMissing;
            LvLabList scan = kind.unrelated ? LvLabList{} : expected;
            if (kind.unrelated) {
                for (int32_t i = 0; i < kind.extra && scan.count < kLvListCapacity; ++i) scan.items[scan.count++] = anyLab();
            } else {
                for (int32_t i = 0; i < kind.extra; ++i) LvInsertAt(scan, int32_t(random() % (scan.count + 1)), anyLab());
            }
            for (int32_t e = 0; e < kind.edits && scan.count > 0; ++e) {
                const int32_t at = int32_t(random() % scan.count);
                switch (random() % 3) {
                case 0: LvRemoveAt(scan, at); break;
                case 1: LvInsertAt(scan, at, scan.items[at]); break;
                default: scan.items[at] = kLvMissing; break;
                }
            }
            for (int32_t i = 0; i < scan.count; ++i)
                if (!LvIsMissing(scan.items[i]) && !kind.twins) scan.items[i] = Noisy(scan.items[i], (int(random() % 9) - 4) / 10.0);
            if (kind.twins && scan.count > 3)
                for (int32_t i = 1; i < scan.count; i += 3) scan.items[i] = scan.items[i - 1];
            if (kind.notNumbers && scan.count > 0) scan.items[random() % scan.count][1] = std::nan("");

            LvLabList fitted = scan, plain = scan;
            EXPECT_EQ(correlator.FitToExpected(fitted, expected), PlainFit(plain, expected));
            ASSERT_EQ(fitted.count, plain.count);
            EXPECT_EQ(std::memcmp(fitted.items.data(), plain.items.data(), sizeof(LvLab) * size_t(fitted.count)), 0);
        }
}

// A strip of six patches: markers, three base colours and a data patch; the
// later strips carry base colours first, second and last.
class CodedStrips : public ::testing::Test {
protected:
    static constexpr LvLab kBase[3] = {{50, 60, 0}, {50, -60, 0}, {50, 0, 60}};
    static constexpr LvLab kGrey = {50, 0, 0};
    static constexpr LvLab kDarkGrey = {30, 0, 0};
    static constexpr LvLab kPaper = {97, 0, 2};
    TStripCodeLayout layout;
};

TEST_F(CodedStrips, CodesMustNameColumnsAndBaseColours)
{
    const int32_t codes[] = {0, 1, 10, 11, 12, 21};
    try {
        layout.SetCodes(codes);
        FAIL() << "no exception";
    } catch (const TMultiColorException& e) {
        EXPECT_STREQ(e.Message(), "Number of columns is not set");
    }
    ASSERT_TRUE(layout.SetPatchCount(6));
    const int32_t noBase[] = {0, 1, 20, 21, 22, 23};
    try {
        layout.SetCodes(noBase);
        FAIL() << "no exception";
    } catch (const TMultiColorException& e) {
        EXPECT_STREQ(e.Message(), "Number of base colors is missing");
    }
    EXPECT_EQ(layout.BaseColorCount(), -1);
    layout.SetCodes(codes);
    EXPECT_EQ(layout.BaseColorCount(), 3);
    EXPECT_EQ(layout.DataCodeCount(), 2);
    EXPECT_EQ(layout.FindBaseColor(kBase[0]), -1);  // nothing learned yet
    EXPECT_FALSE(layout.SetPatchCount(0));
    EXPECT_FALSE(layout.SetPatchCount(101));
}

TEST_F(CodedStrips, LearnsBaseColoursAndNumbersStrips)
{
    ASSERT_TRUE(layout.SetPatchCount(6));
    const int32_t codes[] = {0, 1, 10, 11, 12, 20};
    layout.SetCodes(codes);

    // The first strip, with a reading of paper at each end.
    const LvLab first[] = {kPaper, {5, 0, 0}, {95, 0, 0}, kBase[0], kBase[1], kBase[2], kGrey, kPaper};
    ASSERT_TRUE(layout.LearnFromScan(first, nullptr, 8));
    EXPECT_EQ(layout.FindBaseColor({52, 58, 1}), 10);
    EXPECT_EQ(layout.FindBaseColor(kBase[2]), 12);
    EXPECT_EQ(layout.FindBaseColor(kGrey), -1);
    ASSERT_EQ(layout.Values().size(), 6u);
    EXPECT_EQ(layout.Values()[2], kBase[0]);

    // Base colours 1, 0 and 2 first, second and last: 1 + 3 x 0 + 9 x 2.
    const LvLab strip[] = {kGrey, kBase[1], kBase[0], kDarkGrey, kGrey, kDarkGrey, kBase[2], kPaper};
    EXPECT_EQ(layout.IdentifyStrip(strip, nullptr, 8), 19);
    EXPECT_FALSE(layout.Symmetric());
    EXPECT_EQ(layout.Values().front(), kBase[1]);
    // The same strip scanned backwards.
    const LvLab backwards[] = {kBase[2], kDarkGrey, kGrey, kDarkGrey, kBase[0], kBase[1]};
    EXPECT_EQ(layout.IdentifyStrip(backwards, nullptr, 6), 19);
    // Too short, and a strip without its codes.
    EXPECT_EQ(layout.IdentifyStrip(strip + 1, nullptr, 5), -1);
    const LvLab uncoded[] = {kBase[1], kGrey, kGrey, kGrey, kGrey, kGrey};
    EXPECT_EQ(layout.IdentifyStrip(uncoded, nullptr, 6), -1);
    const LvLab symmetric[] = {kBase[1], kBase[0], kGrey, kDarkGrey, kBase[0], kBase[1]};
    EXPECT_EQ(layout.IdentifyStrip(symmetric, nullptr, 6), 1 + 0 + 9 * 1);
    EXPECT_TRUE(layout.Symmetric());
}

TEST_F(CodedStrips, LearningReadsEitherDirectionByTheMarkers)
{
    ASSERT_TRUE(layout.SetPatchCount(6));
    const int32_t codes[] = {0, 1, 10, 11, 0, 1};
    layout.SetCodes(codes);
    Spectrum marked{};
    marked[0] = 7;
    const LvLab backwards[] = {{95, 0, 0}, {5, 0, 0}, kBase[1], kBase[0], {95, 0, 0}, {5, 0, 0}};
    const Spectrum spectra[] = {{}, {}, {}, {}, {}, marked};
    ASSERT_TRUE(layout.LearnFromScan(backwards, spectra, 6));
    EXPECT_EQ(layout.Values()[2], kBase[0]);
    EXPECT_EQ(layout.Spectra()[0][0], 7);  // spectra travel with their values
    EXPECT_EQ(layout.FindBaseColor(kBase[1]), 11);

    const LvLab unmarked[] = {kGrey, kGrey, kBase[1], kBase[0], kGrey, kGrey};
    EXPECT_FALSE(layout.LearnFromScan(unmarked, nullptr, 6));
    const LvLab grey[] = {kGrey, {5, 0, 0}, {95, 0, 0}, kBase[0], kBase[1], {5, 0, 0}, {95, 0, 0}, kGrey};
    EXPECT_FALSE(layout.LearnFromScan(grey, nullptr, 8));  // nothing white to trim
    EXPECT_TRUE(layout.ReversedMatchesBetter(backwards, layout.Values().data(), 6));
}

} // namespace
