// The shuffle's pieces on their own: the smallest of a list and one step at
// the chart's first patch, where the patch before the closest pair does not
// exist.
#include "colordata/Documents/ColorDocument.h"
#include "filters/Layout/ChaotifyFilter.h"
#include "foundation/Numerics/Arithmetic/NumRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Chaotify, FindSmallestTakesTheFirstOfEqualValues)
{
    const struct {
        std::vector<double> values;
        int32_t smallest;
    } cases[] = {
        {{3, 1, 2}, 1}, {{1, 1, 1}, 0}, {{5, 2, 9, 2}, 1}, {{4}, 0}, {{7, 6, 5, 4}, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(FindSmallest(c.values.data(), int32_t(c.values.size())), c.smallest);
}

THandleTC* LightnessChart(const std::vector<double>& lightness)
{
    auto* chart = new THandleTC;
    EXPECT_EQ(chart->Create(0, int32_t(lightness.size()), int32_t(lightness.size()), kColorLab), kStatusOk);
    for (size_t i = 0; i < lightness.size(); ++i)
        chart->SetColor(int32_t(i), ColorValue{{lightness[i], 0, 0}, kColorLab});
    return chart;
}

std::vector<double> Lightness(THandleColor* chart)
{
    std::vector<double> values;
    for (int32_t i = 0; i < chart->GetCount(); ++i) {
        double colour[kColorValueChannels] = {};
        chart->GetColor(i, colour);
        values.push_back(colour[0]);
    }
    return values;
}

int64_t Clock() { return 42; }

// The closest pair is (0, 1). Only patch 3 improves on it: patch 1 would sit
// beside its own twin and patch 2 keeps the pair's distance. Whatever the
// random draws, the step ends with 0 and 3 exchanged, in both documents.
TEST(Chaotify, AStepAtTheFirstPatchLeavesOutTheMissingNeighbour)
{
    NumRandomSetClock(Clock);
    TChaotifyPI filter;
    THandleTC* destination = LightnessChart({10, 10.5, 80, 50, 12});
    THandleTC* lab = LightnessChart({10, 10.5, 80, 50, 12});
    EXPECT_EQ(filter.ShuffleStep(destination, lab), kStatusOk);
    EXPECT_EQ(Lightness(destination), (std::vector<double>{50, 10.5, 80, 10, 12}));
    EXPECT_EQ(Lightness(lab), Lightness(destination));
    // Nothing improves any more on a chart whose pairs are all equally far.
    THandleTC* even = LightnessChart({0, 100, 0, 100, 0});
    THandleTC* evenLab = LightnessChart({0, 100, 0, 100, 0});
    EXPECT_EQ(filter.ShuffleStep(even, evenLab), kStatusGeneralError);
    EXPECT_EQ(Lightness(even), (std::vector<double>{0, 100, 0, 100, 0}));
    for (THandleTC* chart : {destination, lab, even, evenLab}) chart->Release();
    NumRandomSetClock(nullptr);
}

} // namespace
