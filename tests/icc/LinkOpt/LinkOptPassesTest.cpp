// The passes over a finished link table, on small synthetic tables: the
// masked relaxation, curve smoothing, corner anchoring, K-ramp straightening
// and the neutral-axis corrections.
#include "icc/LinkOpt/LinkOpt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// A context holding only a table: counts, spaces and both tables.
struct TableContext {
    LinkOptContext context{};
    std::vector<double> doubles;
    std::vector<uint16_t> words;

    TableContext(int inputs, int outputs, int gridPoints, const char (&source)[5], const char (&destination)[5])
    {
        context.inputs = int16_t(inputs);
        context.outputs = int16_t(outputs);
        context.gridPoints = int16_t(gridPoints);
        context.sourceSpace = IccSig(source);
        context.destSpace = IccSig(destination);
        context.cornerRadius = 3;
        size_t points = 1;
        for (int i = 0; i < inputs; ++i) points *= size_t(gridPoints);
        doubles.assign(points * size_t(outputs), 0.0);
        words.assign(points * size_t(outputs), 0);
        context.doubleTable = doubles.data();
        context.wordTable = words.data();
        context.tableSize = uint32_t(doubles.size());
    }
    size_t Points() const { return doubles.size() / size_t(context.outputs); }
    // Fills every point from its indices.
    void Fill(const std::function<void(const int*, double*)>& value)
    {
        int index[9] = {};
        for (size_t p = 0; p < Points(); ++p) {
            value(index, &doubles[p * size_t(context.outputs)]);
            for (int c = 0; c < context.outputs; ++c)
                words[p * size_t(context.outputs) + size_t(c)] =
                    uint16_t(std::clamp(doubles[p * size_t(context.outputs) + size_t(c)] * 257, 0.0, 65535.0));
            for (int i = context.inputs - 1; i >= 0; --i) {
                if (++index[i] < context.gridPoints) break;
                index[i] = 0;
            }
        }
    }
    size_t At(std::initializer_list<int> index) const
    {
        size_t p = 0;
        for (int i : index) p = p * size_t(context.gridPoints) + size_t(i);
        return p;
    }
    double Value(size_t point, int c) const { return doubles[point * size_t(context.outputs) + size_t(c)]; }
    uint16_t Word(size_t point, int c) const { return words[point * size_t(context.outputs) + size_t(c)]; }
};

TEST(LinkOptPostPassWord, FullIsTheLargestWordAndMidIsJustBelowHalf)
{
    EXPECT_EQ(LinkOptPostPassWord(255), 65535);
    EXPECT_EQ(LinkOptPostPassWord(128), 32767);
    EXPECT_EQ(LinkOptPostPassWord(0), 0);
    EXPECT_EQ(LinkOptPostPassWord(64), uint16_t(std::trunc(255.0 / 256 * 64 * 257)));
}

TEST(LinkOptSmoothMasked, WeightsInteriorsAndOrder)
{
    struct Case {
        const char* what;
        int inputs, gridPoints;
        std::vector<uint16_t> table;
        std::vector<double> weights;
        double maximum;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"all weights 0", 1, 5, {0, 900, 10, 800, 20}, {0, 0, 0, 0, 0}, 65535, {0, 900, 10, 800, 20}},
        {"two points per dimension", 2, 2, {7, 900, 3, 65535}, {1, 1, 1, 1}, 65535, {7, 900, 3, 65535}},
        // In place: point 2 sees point 1's new value (0 + 10) / 2 = 5.
        {"later points see earlier ones", 1, 4, {0, 1000, 10, 30}, {1, 1, 1, 1}, 65535, {0, 5, 17, 30}},
        {"half weight, truncated", 1, 3, {0, 101, 0}, {0, 0.5, 0}, 65535, {0, 50, 0}},
        {"limited to the maximum", 1, 3, {900, 0, 900}, {0, 1, 0}, 600, {900, 600, 900}},
        // Centre of a 3 x 3 grid: four neighbours; a face point only its
        // interior axis; corners never.
        {"face and centre", 2, 3, {10, 0, 20, 0, 99, 0, 30, 0, 40}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 65535,
         {10, 15, 20, 20, 8, 30, 30, 35, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> table = c.table;
        std::vector<double> weights = c.weights;
        LinkOptGrid grid{table.data(), weights.data(), int16_t(c.inputs), 1, int16_t(c.gridPoints), {c.maximum}};
        EXPECT_EQ(LinkOptSmoothMasked(&grid, 1), kStatusOk);
        EXPECT_EQ(table, c.expected);
    }
}

TEST(LinkOptSmoothCurve, PinsTheMiddlePeakAndTheEnds)
{
    // 17 points: the largest of 5 to 9 (index 7), 0, 15 and 16 are kept.
    std::vector<uint16_t> curve = {9000, 100, 5000, 200, 4000, 300, 700, 60000, 500, 900,
                                   100, 8000, 100, 9000, 100, 30000, 40000};
    const std::vector<uint16_t> before = curve;
    ASSERT_EQ(LinkOptSmoothCurve(curve.data(), 17, 9), kStatusOk);
    for (int pinned : {0, 7, 15, 16}) EXPECT_EQ(curve[size_t(pinned)], before[size_t(pinned)]) << pinned;
    for (int moved : {1, 2, 5, 6, 8, 9, 11, 13, 14}) EXPECT_NE(curve[size_t(moved)], before[size_t(moved)]) << moved;

    // Equal largest values: the first of them.
    std::vector<uint16_t> flat(17, 1000);
    for (int i = 5; i <= 9; ++i) flat[size_t(i)] = 0;
    ASSERT_EQ(LinkOptSmoothCurve(flat.data(), 17, 1), kStatusOk);
    EXPECT_EQ(flat[5], 0);
    EXPECT_EQ(flat[9], 500);

    // Short curves look for the middle pin on the curve only (3 and 5
    // points: the range would start before the first point).
    for (int count : {1, 2, 3, 5}) {
        SCOPED_TRACE(count);
        std::vector<uint16_t> shortCurve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) shortCurve[size_t(i)] = uint16_t(1000 * (i % 2) + 10 * i);
        const std::vector<uint16_t> shortBefore = shortCurve;
        ASSERT_EQ(LinkOptSmoothCurve(shortCurve.data(), count, 5), kStatusOk);
        EXPECT_EQ(shortCurve.front(), shortBefore.front());
        EXPECT_EQ(shortCurve.back(), shortBefore.back());
    }
    // Five points: the middle candidates are 0 to 3; index 1 (1010) wins.
    std::vector<uint16_t> five = {0, 1010, 20, 1000, 40};
    ASSERT_EQ(LinkOptSmoothCurve(five.data(), 5, 3), kStatusOk);
    EXPECT_EQ(five, (std::vector<uint16_t>{0, 1010, 1005, 1000, 40}));
}

TEST(LinkOptWordsToDoubles, RealDivisionLimitedTo255)
{
    TableContext t(1, 1, 4, "RGB ", "RGB ");
    t.words = {0, 257, 65280, 65535};
    LinkOptWordsToDoubles(4, &t.context);
    EXPECT_EQ(t.doubles, (std::vector<double>{0, 1, 65280 / 257.0, 255}));
}

TEST(LinkOptAnchorCorners, CornersLandAndNeighboursFollowByDistance)
{
    // RGB to RGB, 7 points: outputs 10 off their input everywhere.
    TableContext t(3, 3, 7, "RGB ", "RGB ");
    t.Fill([](const int* index, double* out) {
        for (int c = 0; c < 3; ++c) out[c] = std::clamp(index[c] * 42.5 - 10, 0.0, 255.0);
    });
    const TableContext before = t;
    ASSERT_EQ(LinkOptAnchorCorners(&t.context), kStatusOk);
    // Red corner (6, 0, 0): exactly its ideal (255, 0, 0), word trunc(v x 257).
    const size_t red = t.At({6, 0, 0});
    EXPECT_EQ(t.Value(red, 0), 255);
    EXPECT_EQ(t.Value(red, 1), 0);
    EXPECT_EQ(t.Word(red, 0), 65535);
    // One step away along one axis: two thirds of the corner's delta.
    const size_t next = t.At({5, 0, 0});
    EXPECT_NEAR(t.Value(next, 0) - before.Value(next, 0), 2.0 / 3.0 * 10, 1e-9);
    EXPECT_EQ(t.Word(next, 0), uint16_t(std::trunc(t.Value(next, 0) * 257)));
    // Three steps away: weight 0.
    const size_t far = t.At({3, 0, 0});
    EXPECT_EQ(t.Value(far, 0), before.Value(far, 0));
    // White and black are not anchored.
    EXPECT_EQ(t.Value(t.At({6, 6, 6}), 0), before.Value(t.At({6, 6, 6}), 0));

    // Radius 0: nothing moves.
    TableContext none = before;
    none.context.doubleTable = none.doubles.data();
    none.context.wordTable = none.words.data();
    none.context.cornerRadius = 0;
    LinkOptAnchorCorners(&none.context);
    EXPECT_EQ(none.doubles, before.doubles);
}

TEST(LinkOptAnchorCorners, RgbToCmykKeepsKAndCmykPairsPullKToZero)
{
    // RGB to CMYK: complementary ideals for C, M, Y; K stays.
    TableContext rgb(3, 4, 5, "RGB ", "CMYK");
    rgb.Fill([](const int*, double* out) { std::fill(out, out + 4, 100.0); });
    ASSERT_EQ(LinkOptAnchorCorners(&rgb.context), kStatusOk);
    const size_t red = rgb.At({4, 0, 0});
    EXPECT_EQ(rgb.Value(red, 0), 0);
    EXPECT_EQ(rgb.Value(red, 1), 255);
    EXPECT_EQ(rgb.Value(red, 2), 255);
    for (size_t p = 0; p < rgb.Points(); ++p) ASSERT_EQ(rgb.Value(p, 3), 100.0) << p;

    // CMYK to CMYK: ideal = the corner's own inputs, K (fourth input at 0)
    // pulled to 0 at the corners of C, M and Y.
    TableContext cmyk(4, 4, 5, "CMYK", "CMYK");
    cmyk.Fill([](const int*, double* out) { std::fill(out, out + 4, 100.0); });
    ASSERT_EQ(LinkOptAnchorCorners(&cmyk.context), kStatusOk);
    const size_t cyan = cmyk.At({4, 0, 0, 0});
    EXPECT_EQ(cmyk.Value(cyan, 0), 255);
    EXPECT_EQ(cmyk.Value(cyan, 1), 0);
    EXPECT_EQ(cmyk.Value(cyan, 3), 0);
    // K one step into the fourth input: two thirds of the way.
    EXPECT_NEAR(cmyk.Value(cmyk.At({4, 0, 0, 1}), 3), 100 - 2.0 / 3.0 * 100, 1e-9);
}

TEST(LinkOptStraightenKRamp, RewritesTheDarkEndToPureBlack)
{
    TableContext t(4, 4, 17, "CMYK", "CMYK");
    t.Fill([](const int* index, double* out) {
        out[0] = out[1] = out[2] = 40;
        out[3] = std::min(index[3] * 16.0, 250.0);
    });
    const TableContext before = t;
    ASSERT_EQ(LinkOptStraightenKRamp(&t.context), kStatusOk);
    // m = 5, a = 11: points 0 to 11 keep their values.
    for (int j = 0; j <= 11; ++j)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t.Value(size_t(j), c), before.Value(size_t(j), c)) << j;
    EXPECT_EQ(t.Word(11, 0), LinkOptPostPassWord(40));  // rewritten as a post-pass word
    for (int j = 12; j <= 16; ++j) {
        EXPECT_NEAR(t.Value(size_t(j), 0), 40 - 40 * (j - 11) / 5.0, 1e-9) << j;
        EXPECT_NEAR(t.Value(size_t(j), 3), 176 + (255 - 176) * (j - 11) / 5.0, 1e-9) << j;
    }
    EXPECT_EQ(t.Value(16, 0), 0);
    EXPECT_EQ(t.Value(16, 3), 255);
    EXPECT_EQ(t.Word(16, 3), 65535);
    EXPECT_EQ(t.Word(16, 0), 0);
    // The rest of the table is untouched.
    EXPECT_TRUE(std::equal(t.doubles.begin() + 17 * 4, t.doubles.end(), before.doubles.begin() + 17 * 4));
}

// An RGB to RGB table whose grey diagonal prints reddish and dark-lifted.
TableContext GreyTable(int n)
{
    TableContext t(3, 3, n, "RGB ", "RGB ");
    t.Fill([n](const int* index, double* out) {
        for (int c = 0; c < 3; ++c) out[c] = std::min(index[c] * 256.0 / (n - 1), 255.0) * 0.9 + 20;
        out[0] = std::min(out[0] + 12, 255.0);
    });
    return t;
}

TEST(LinkOptGreyAxis, BalanceEqualisesTheDiagonalAndLeavesFarColoursAlone)
{
    TableContext t = GreyTable(17);
    const TableContext before = t;
    ASSERT_EQ(LinkOptBalanceGreyAxis(&t.context), kStatusOk);
    for (int i = 0; i < 17; ++i) {
        const size_t p = t.At({i, i, i});
        const double mean = (before.Value(p, 0) + before.Value(p, 1) + before.Value(p, 2)) / 3;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(t.Value(p, c), mean, 0.5) << i << " " << c;
    }
    // About 52 device units from the axis: weight below 0.0005.
    const size_t far = t.At({8, 8, 12});
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t.Value(far, c), before.Value(far, c));
    // One step: part of the correction, w = exp(-16 x sqrt(2/3) x ln 20 / 16).
    const size_t near = t.At({8, 8, 9});
    const double w = std::exp(-std::sqrt(2.0 / 3.0) * std::log(20.0));
    EXPECT_GT(before.Value(near, 0) - t.Value(near, 0), 0.5 * w * 8);
    EXPECT_EQ(t.Word(near, 0), LinkOptPostPassWord(t.Value(near, 0)));
}

TEST(LinkOptGreyAxis, BalanceThatOvershootsStaysWithinTheTable)
{
    // A red grey axis among cyan neighbours: the axis correction (red down by
    // two thirds of 250, green and blue up by one third) spreads into
    // neighbours that are already at 0 and 255 in those channels.
    TableContext t(3, 3, 17, "RGB ", "RGB ");
    t.Fill([](const int* index, double* out) {
        const bool axis = index[0] == index[1] && index[1] == index[2];
        out[0] = axis ? 250 : 0;
        out[1] = out[2] = axis ? 0 : 255;
    });
    ASSERT_EQ(LinkOptBalanceGreyAxis(&t.context), kStatusOk);
    for (size_t p = 0; p < t.Points(); ++p)
        for (int c = 0; c < 3; ++c) {
            ASSERT_GE(t.Value(p, c), 0) << p << " " << c;
            ASSERT_LE(t.Value(p, c), 255) << p << " " << c;
            ASSERT_EQ(t.Word(p, c), LinkOptPostPassWord(t.Value(p, c))) << p << " " << c;
        }
    // One step off the axis the correction went past both ends.
    const size_t near = t.At({8, 8, 9});
    EXPECT_EQ(t.Value(near, 0), 0);
    EXPECT_EQ(t.Value(near, 1), 255);
}

TEST(LinkOptGreyAxis, DarkEndReshapingKeepsTheKnotsFromPointFive)
{
    TableContext t = GreyTable(17);
    const TableContext before = t;
    ASSERT_EQ(LinkOptAnchorGreyAxisBlack(&t.context), kStatusOk);
    // The curve goes through zero at zero input...
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(t.Value(0, c), 0, 1e-9);
    // ...drops axis points 1 to 4 and keeps 5 to 16 (the curves are read at
    // level / 255, a hair beside the knots at i / 16).
    for (int i = 5; i < 17; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(t.Value(t.At({i, i, i}), c), before.Value(t.At({i, i, i}), c), 0.05) << i;
    for (int i = 1; i < 5; ++i) EXPECT_LT(t.Value(t.At({i, i, i}), 1), before.Value(t.At({i, i, i}), 1)) << i;
}

// A CMYK to RGB table whose K ramp is coloured and never reaches black.
TableContext KRampTable(int n)
{
    TableContext t(4, 3, n, "CMYK", "RGB ");
    t.Fill([n](const int* index, double* out) {
        const double k = std::min(index[3] * 256.0 / (n - 1), 255.0);
        for (int c = 0; c < 3; ++c) out[c] = 250 - 0.8 * k + 3 * c - index[0] * 10;
    });
    return t;
}

TEST(LinkOptKAxis, BalanceAndBlackAtFullK)
{
    TableContext balanced = KRampTable(17);
    ASSERT_EQ(LinkOptBalanceKAxis(&balanced.context), kStatusOk);
    for (int i = 0; i < 17; ++i)
        EXPECT_NEAR(balanced.Value(size_t(i), 0), balanced.Value(size_t(i), 2), 0.5) << i;

    TableContext t = KRampTable(17);
    const TableContext before = t;
    ASSERT_EQ(LinkOptAnchorKAxisBlack(&t.context), kStatusOk);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(t.Value(16, c), 0, 1e-9);
        EXPECT_EQ(t.Word(16, c), 0);
    }
    // Ramp points 0 to 10 are knots of the balanced ramp: they end at the
    // mean of their three outputs (read a hair beside the knots).
    for (int i = 0; i <= 10; ++i) {
        const double mean = (before.Value(size_t(i), 0) + before.Value(size_t(i), 1) + before.Value(size_t(i), 2)) / 3;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(t.Value(size_t(i), c), mean, 0.05) << i;
    }
    // A colour far from the ramp (C index 16) is untouched.
    const size_t far = t.At({16, 0, 0, 16});
    EXPECT_EQ(t.Value(far, 0), before.Value(far, 0));
}

TEST(LinkOptKAxis, CleaningLeavesKOnlyInputsWithoutColourInk)
{
    TableContext t(4, 4, 17, "CMYK", "CMYK");
    t.Fill([](const int* index, double* out) {
        const double k = std::min(index[3] * 16.0, 255.0);
        out[0] = 30 + index[0];
        out[1] = 20;
        out[2] = 25;
        out[3] = k * 0.95;
    });
    // Full K printed with colour ink: its K curve word would pass 65535.
    for (int c = 0; c < 3; ++c) t.doubles[16 * 4 + size_t(c)] = 120;
    t.doubles[16 * 4 + 3] = 255;
    const TableContext before = t;
    ASSERT_EQ(LinkOptCleanKAxis(&t.context), kStatusOk);
    for (int i = 0; i < 17; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(t.Value(size_t(i), c), 0, 1e-9) << i;
        EXPECT_EQ(t.Word(size_t(i), 3), uint16_t(std::trunc(t.Value(size_t(i), 3) * 257))) << i;
    }
    // The ramp's K follows its smoothed curve: it rises, and the pinned full
    // K stays full instead of diving.
    for (int i = 1; i < 17; ++i) EXPECT_GE(t.Value(size_t(i), 3), t.Value(size_t(i - 1), 3)) << i;
    EXPECT_EQ(t.Value(16, 3), 255);
    // Off the ramp the colour ink falls with distance.
    const size_t near = t.At({1, 0, 0, 8}), far = t.At({16, 16, 16, 8});
    EXPECT_LT(t.Value(near, 0), before.Value(near, 0));
    EXPECT_NEAR(t.Value(far, 0), before.Value(far, 0), 1e-3);
}

TEST(LinkOptNeutralAxis, OtherChannelCountsAreLeftAlone)
{
    TableContext wide(3, 4, 5, "RGB ", "CMYK");
    wide.Fill([](const int* index, double* out) { std::fill(out, out + 4, 10.0 * index[0] + 7); });
    TableContext cmyk(4, 4, 5, "CMYK", "CMYK");
    cmyk.Fill([](const int* index, double* out) { std::fill(out, out + 4, 10.0 * index[3] + 7); });
    TableContext rgbOut(4, 3, 5, "CMYK", "RGB ");
    rgbOut.Fill([](const int* index, double* out) { std::fill(out, out + 3, 10.0 * index[3] + 7); });
    for (auto pass : {LinkOptBalanceGreyAxis, LinkOptAnchorGreyAxisBlack, LinkOptBalanceKAxis,
                      LinkOptAnchorKAxisBlack, LinkOptCleanKAxis}) {
        for (TableContext* t : {&wide, &cmyk, &rgbOut}) {
            if ((pass == LinkOptCleanKAxis && t == &cmyk) ||
                ((pass == LinkOptBalanceKAxis || pass == LinkOptAnchorKAxisBlack) && t == &rgbOut))
                continue;
            const std::vector<double> doubles = t->doubles;
            const std::vector<uint16_t> words = t->words;
            EXPECT_EQ(pass(&t->context), kStatusOk);
            EXPECT_EQ(t->doubles, doubles);
            EXPECT_EQ(t->words, words);
        }
    }
}

}  // namespace
