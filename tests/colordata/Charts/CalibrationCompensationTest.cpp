// The compensation of uneven inking on small ring charts printed by a made-up
// press whose Lab the 21-term model reproduces exactly: the inks' strengths,
// the edge weights, the filled gaps, an even sheet left alone, and the
// refusals.
#include <gtest/gtest.h>

#include "colordata/Charts/CalibrationCompensation.h"
#include "colordata/Documents/ColorDocument.h"

#include <cmath>
#include <functional>
#include <memory>

namespace {

struct Release {
    void operator()(THandleColor* document) const { document->Release(); }
};
using Document = std::unique_ptr<THandleTC, Release>;

constexpr double kRing[5][4] = {{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100}, {30, 30, 30, 30}};

Document MakeDocument(int32_t width, int32_t height, ColorDataType type)
{
    Document document(new THandleTC);
    EXPECT_EQ(document->Create(width, height, width * height, type), kStatusOk);
    return document;
}

void Put(THandleColor* document, int32_t x, int32_t y, const double* values, int n)
{
    ColorValue value{{}, document->GetColorDataType()};
    for (int c = 0; c < n; ++c) value.values[c] = values[c];
    ASSERT_EQ(document->SetColor(document->IndexFromPosition(x, y), value), kStatusOk);
}

std::vector<double> Get(const THandleColor* document, int32_t index)
{
    std::vector<double> values(kColorValueChannels);
    EXPECT_EQ(document->GetColor(index, values.data()), kStatusOk);
    return values;
}

// A chart with the calibration ring (top and bottom rows by column mod 5,
// left and right columns by row mod 5) around a lattice of test colours.
// ringColour may replace a ring colour (for a ring without some ink).
Document MakeRingChart(int32_t width, int32_t height, std::function<int(int)> ringColour = [](int k) { return k; })
{
    Document chart = MakeDocument(width, height, kColorCMYK);
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y) {
            int k = -1;
            if (y == 0 || y == height - 1) k = x % 5;
            else if (x == 0 || x == width - 1) k = y % 5;
            double cmyk[4];
            if (k >= 0) {
                const int chosen = ringColour(k);
                for (int c = 0; c < 4; ++c) cmyk[c] = chosen < 0 ? 0 : kRing[chosen][c];
            } else {
                cmyk[0] = (x * 37 % 11) * 10;
                cmyk[1] = (y * 53 % 11) * 10;
                cmyk[2] = ((x + 2 * y) * 29 % 11) * 10;
                cmyk[3] = ((3 * x + y) % 4) * 25;
            }
            Put(chart.get(), x, y, cmyk, 4);
        }
    return chart;
}

// The made-up press: cyan darkens faster and faster (its response grows by
// more than half from 90 to 110 %), black saturates (its response hardly
// changes there), magenta and yellow act linearly. gain(ink, x, y) scales
// each ink where it lands.
using Gain = std::function<double(int, int32_t, int32_t)>;
void Print(const double* cmyk, double* lab)
{
    const double c = cmyk[0] / 100, m = cmyk[1] / 100, y = cmyk[2] / 100, k = cmyk[3] / 100;
    lab[0] = 100 + 20 * c - 100 * c * std::fabs(c) - 30 * m - 8 * y - 120 * k + 60 * k * std::fabs(k);
    lab[1] = -5 * c + 55 * m - 4 * y;
    lab[2] = -5 * c - 6 * m + 70 * y;
}

Document PrintChart(const THandleColor* chart, const Gain& gain)
{
    Document printed = MakeDocument(chart->GetWidth(), chart->GetHeight(), kColorLab);
    for (int32_t i = 0; i < chart->GetCount(); ++i) {
        const LayoutPosition at = chart->PositionFromIndex(i);
        std::vector<double> cmyk = Get(chart, i);
        for (int j = 0; j < 4; ++j) cmyk[j] *= gain(j, at.x, at.y);
        double lab[3];
        Print(cmyk.data(), lab);
        Put(printed.get(), at.x, at.y, lab, 3);
    }
    return printed;
}

double Even(int, int32_t, int32_t) { return 1; }

struct Compensated {
    Document reference, referenceCopy, measuredCopy, measured;
    TCalibrationCompensation compensation;
    StatusCode status;
    Compensated(Document chart, Document printed)
        : reference(std::move(chart)),
          referenceCopy(static_cast<THandleTC*>(reference->Clone())),
          measuredCopy(static_cast<THandleTC*>(printed->Clone())),
          measured(std::move(printed))
    {
        status = compensation.Run(reference.get(), measuredCopy.get(), referenceCopy.get(), measured.get());
    }
};

} // namespace

TEST(CalibrationCompensation, AnEvenSheetLeavesEveryDeviceAndMeasuredValueAsItWas)
{
    Document chart = MakeRingChart(14, 10);
    Document printed = PrintChart(chart.get(), Even);
    Compensated run(MakeRingChart(14, 10), PrintChart(chart.get(), Even));
    ASSERT_EQ(run.status, kStatusOk);
    for (int32_t i = 0; i < chart->GetCount(); ++i) {
        const auto device = Get(run.referenceCopy.get(), i), original = Get(chart.get(), i);
        const auto lab = Get(run.measured.get(), i), measured = Get(printed.get(), i);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(device[c], original[c], 1e-9) << i;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(lab[c], measured[c], 1e-9) << i;
    }
    for (int j = 0; j < 4; ++j) {
        EXPECT_DOUBLE_EQ(run.compensation.LeftRightWeight(j), 0.5);
        EXPECT_DOUBLE_EQ(run.compensation.TopBottomWeight(j), 0.5);
    }
}

TEST(CalibrationCompensation, AnInkThatGrowsFastGetsHalfStrengthAndOneThatSaturatesDouble)
{
    Compensated run(MakeRingChart(14, 10), PrintChart(MakeRingChart(14, 10).get(), Even));
    ASSERT_EQ(run.status, kStatusOk);
    EXPECT_NEAR(run.compensation.Strength(0), 0.5, 1e-9);  // cyan
    EXPECT_NEAR(run.compensation.Strength(1), 1.0, 1e-6);  // magenta, linear
    EXPECT_NEAR(run.compensation.Strength(2), 1.0, 1e-6);  // yellow, linear
    EXPECT_NEAR(run.compensation.Strength(3), 2.0, 1e-9);  // black
}

TEST(CalibrationCompensation, EdgesThatVaryAlikeWeighHalfEachAndGapsLieOnTheLineBetweenSolids)
{
    // A square chart printed more heavily towards the bottom right, the same
    // along the rows as down the columns; with 11 patches a side the ring's
    // corners make the top and left edges (and bottom and right) alike too.
    const Gain gain = [](int, int32_t x, int32_t y) { return 1 + 0.02 * (x + y); };
    Compensated run(MakeRingChart(11, 11), PrintChart(MakeRingChart(11, 11).get(), gain));
    ASSERT_EQ(run.status, kStatusOk);
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(run.compensation.LeftRightWeight(j), 0.5, 1e-12) << j;
        EXPECT_NEAR(run.compensation.TopBottomWeight(j), 0.5, 1e-12) << j;
    }
    // Cyan sits at columns 0, 5 and 10 of the top row: the columns between
    // hold no cyan and take the line between the responses either side.
    auto top = [&](int32_t x) { return run.compensation.EdgeEntry(kEdgeTop, x)[0]; };
    ASSERT_GT(top(0), 0);
    ASSERT_GT(top(5), top(0));
    for (int32_t x = 1; x < 5; ++x) EXPECT_NEAR(top(x), top(0) + (top(5) - top(0)) * x / 5, 1e-9) << x;
    for (int32_t x = 6; x < 10; ++x) EXPECT_NEAR(top(x), top(5) + (top(10) - top(5)) * (x - 5) / 5, 1e-9) << x;
    // Every edge entry of every ink is filled with a response.
    for (int e = 0; e < 4; ++e)
        for (int32_t i = 0; i < run.compensation.EdgeLength(CompensationEdge(e)); ++i)
            for (int j = 0; j < 4; ++j) EXPECT_GT(run.compensation.EdgeEntry(CompensationEdge(e), i)[j], 0);
}

TEST(CalibrationCompensation, AnUnevenSheetComesOutCloserToTheEvenOne)
{
    // Cyan and magenta 10 % heavier at the right edge than at the left, the
    // even sheet's inking in the middle: the compensation brings every patch
    // to the sheet's average inking.
    const Gain gain = [](int ink, int32_t x, int32_t) { return ink < 2 ? 1 + 0.1 * (x / 13.0 - 0.5) : 1.0; };
    Document chart = MakeRingChart(14, 10);
    Document even = PrintChart(chart.get(), Even);
    Document uneven = PrintChart(chart.get(), gain);
    Compensated run(MakeRingChart(14, 10), PrintChart(chart.get(), gain));
    ASSERT_EQ(run.status, kStatusOk);
    double before = 0, after = 0;
    for (int32_t i = 0; i < chart->GetCount(); ++i) {
        const auto target = Get(even.get(), i), was = Get(uneven.get(), i), now = Get(run.measured.get(), i);
        for (int c = 0; c < 3; ++c) {
            before += std::fabs(was[c] - target[c]);
            after += std::fabs(now[c] - target[c]);
        }
    }
    EXPECT_LT(after, 0.5 * before);
}

TEST(CalibrationCompensation, AnInkMissingFromEveryEdgeIsLeftAlone)
{
    // The ring without yellow: its places print white. Yellow has no local
    // response anywhere, so nothing may scale it (no 0, infinity or flip).
    const auto noYellow = [](int k) { return k == 2 ? -1 : k; };
    const Gain gain = [](int ink, int32_t x, int32_t) { return ink < 2 ? 1 + 0.1 * x / 13 : 1.0; };
    Document chart = MakeRingChart(14, 10, noYellow);
    Compensated run(MakeRingChart(14, 10, noYellow), PrintChart(chart.get(), gain));
    ASSERT_EQ(run.status, kStatusOk);
    for (int32_t i = 0; i < chart->GetCount(); ++i) {
        const auto device = Get(run.referenceCopy.get(), i), original = Get(chart.get(), i);
        EXPECT_EQ(device[2], original[2]) << i;
        for (double v : Get(run.measured.get(), i)) EXPECT_TRUE(std::isfinite(v)) << i;
    }
}

TEST(CalibrationCompensation, MismatchedOrDegenerateLayoutsAreRefusedAndNothingChanges)
{
    TCalibrationCompensation compensation;
    Document chart = MakeRingChart(14, 10);
    Document other = MakeRingChart(10, 14);
    Document line = MakeDocument(1, 8, kColorCMYK);
    Document lineCopy = MakeDocument(1, 8, kColorCMYK);
    Document row = MakeDocument(8, 1, kColorLab);
    Document rowCopy = MakeDocument(8, 1, kColorLab);
    EXPECT_EQ(compensation.SetReference(chart.get(), nullptr), kStatusIllegalArgument);
    EXPECT_EQ(compensation.SetReference(chart.get(), other.get()), kStatusIllegalArgument);
    EXPECT_EQ(compensation.SetReference(line.get(), lineCopy.get()), kStatusIllegalArgument);
    EXPECT_EQ(compensation.SetMeasured(row.get(), rowCopy.get()), kStatusIllegalArgument);
    double values[kColorValueChannels];
    EXPECT_EQ(compensation.CorrectedDeviceColor(0, values), kStatusIllegalArgument);
    EXPECT_EQ(compensation.CorrectedMeasuredColor(0, values), kStatusMiscError);

    // A measured chart of another layout than the reference's.
    Document printed = PrintChart(other.get(), Even);
    Document printedCopy(static_cast<THandleTC*>(printed->Clone()));
    Document chartCopy(static_cast<THandleTC*>(chart->Clone()));
    EXPECT_EQ(compensation.Run(chart.get(), printedCopy.get(), chartCopy.get(), printed.get()), kStatusIllegalArgument);
    for (int32_t i = 0; i < printed->GetCount(); ++i) EXPECT_EQ(Get(printed.get(), i), Get(printedCopy.get(), i));
}
