// The two model test filters: the fixed RGB-to-XYZ model against its closed
// form, and the hue hexagon's node colours under every weighting mode.
#include <gtest/gtest.h>

#include "filters/Models/TestFilters.h"

#include <cmath>

namespace {

TEST(ColorTestFilter, ConvertsRGBThroughGammaTwoAndTheD50Matrix)
{
    const double matrix[3][3] = {{0.4184, 0.3627, 0.1831}, {0.2126, 0.7152, 0.0721}, {0.0146, 0.0903, 0.72}};
    const double white[3] = {96.42, 100, 82.49};
    const double cases[][3] = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {12, 200, 97.5}, {128, 64, 32}};
    TCTestPI filter;
    for (const auto& rgb : cases) {
        double values[10] = {rgb[0], rgb[1], rgb[2], 7, 8};
        ASSERT_EQ(filter.TransformColor(values), kStatusOk);
        for (int row = 0; row < 3; ++row) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += matrix[row][k] * std::pow(rgb[k] / 255, 2.0);
            EXPECT_NEAR(values[row], sum * white[row], 1e-9) << rgb[0] << " " << rgb[1] << " " << rgb[2];
        }
        EXPECT_EQ(values[3], 7); // only the first three values change
    }
}

TEST(HueHexagon, EveryNodeMapsToItsColour)
{
    const struct {
        double x, y;
        double rgb[3];
    } nodes[] = {{0, 50, {255, 255, 0}},   {-43, 25, {0, 255, 0}},   {-43, -25, {0, 255, 255}},
                 {0, -50, {0, 0, 255}},    {43, -25, {255, 0, 255}}, {43, 25, {255, 0, 0}}};
    for (int32_t mode = kHexagonConvex; mode <= kHexagonInverseSquareDistance; ++mode) {
        for (const auto& node : nodes) {
            // The unit square spans -60..60 both ways, up the page.
            const double u = (node.x + 60) / 120, v = (60 - node.y) / 120;
            double rgb[3] = {};
            ASSERT_EQ(HueHexagonColor(u, v, mode, 1.0, rgb), kStatusOk) << mode;
            if (mode != kHexagonBordered) {
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], node.rgb[c], 1e-6) << "mode " << mode << " node " << c;
                continue;
            }
            // The least-norm weights spread over every node that keeps the
            // mix on the point, so the node's colour comes out paler but
            // with the same full and empty channels.
            for (int c = 0; c < 3; ++c) {
                for (int k = 0; k < 3; ++k) {
                    if (node.rgb[c] > node.rgb[k]) {
                        EXPECT_GT(rgb[c], rgb[k] + 50) << "node " << node.x << "," << node.y;
                    }
                }
            }
        }
    }
}

TEST(HueHexagon, MissedPointsTakeTheMeanColourAndUnknownModesFail)
{
    // Far outside the hexagon no convex mix comes near: equal weights.
    double rgb[3] = {};
    ASSERT_EQ(HueHexagonColor(0, 0, kHexagonConvex, 1.0, rgb), kStatusOk);
    for (double value : rgb) EXPECT_NEAR(value, 127.5, 1e-9);
    // The centre is reached exactly by each mode: grey there as well.
    for (int32_t mode = kHexagonConvex; mode <= kHexagonInverseSquareDistance; ++mode) {
        ASSERT_EQ(HueHexagonColor(0.5, 0.5, mode, 1.0, rgb), kStatusOk);
        for (double value : rgb) EXPECT_NEAR(value, 127.5, 1e-6) << mode;
    }
    EXPECT_EQ(HueHexagonColor(0.5, 0.5, 5, 1.0, rgb), kStatusIllegalArgument);
    EXPECT_EQ(HueHexagonColor(0.5, 0.5, -1, 1.0, rgb), kStatusIllegalArgument);
}

} // namespace
