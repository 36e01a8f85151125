// Chart read-out over a picture whose pixels carry their own coordinates, so
// that every average names the pixels it came from: the plain grid, the two
// scanner-target layouts, narrow cells and a set with the 928-patch layout.
#include <gtest/gtest.h>

#include "charts/ChartReadout.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/Charts/DataSetLayout.h"

#include <memory>

namespace {

// Pixel (x, y) holds R = x, G = y, B = 7.
class CoordinatePicture : public THandleColor {
public:
    CoordinatePicture(int32_t width, int32_t height) : width_(width), height_(height) {}
    THandleColor* NewInstance() const override { return new CoordinatePicture(width_, height_); }
    ColorDataType GetColorDataType() const override { return kColorRGB; }
    int32_t GetWidth() const override { return width_; }
    int32_t GetHeight() const override { return height_; }
    StatusCode GetColor(int32_t index, double* values) const override
    {
        if (index < 0 || index >= width_ * height_) return kStatusIllegalArgument;
        for (int c = 0; c < kColorValueChannels; ++c) values[c] = 99; // beyond the channels: must not show
        values[0] = index % width_;
        values[1] = index / width_;
        values[2] = 7;
        return kStatusOk;
    }

private:
    int32_t width_;
    int32_t height_;
};

struct SetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetFree>;

SetPtr ReadOut(const THandleColor& picture, int32_t count, int32_t rowLength)
{
    SetPtr set(DataSetCreate(kColorRGB, count, rowLength));
    EXPECT_NE(set, nullptr);
    EXPECT_EQ(ChartReadoutFromImage(&picture, set.get()), kStatusOk);
    return set;
}

// The patch's average x and y.
std::pair<double, double> At(const ColorDataSet* set, int32_t index)
{
    double values[kColorValueChannels] = {};
    EXPECT_EQ(DataSetGetColor(set, index, values), kStatusOk);
    return {values[0], values[1]};
}

// Middle of the pixels [trunc(cell * (c + 1/3)), trunc(cell * (c + 2/3))).
double MiddleOf(int32_t first, int32_t end) { return (first + end - 1) / 2.0; }

TEST(ChartReadout, PlainGridRunsEachRowOfTheSetDownOneColumn)
{
    CoordinatePicture scan(1000, 500);
    SetPtr set = ReadOut(scan, 100, 10);
    // Patch 13: grid column 1, row 3 of ten 100-pixel columns and ten 50-pixel
    // rows: pixel columns 133..165 and rows 166..182.
    EXPECT_EQ(At(set.get(), 13), std::make_pair(MiddleOf(133, 166), MiddleOf(166, 183)));
    EXPECT_EQ(At(set.get(), 0), std::make_pair(MiddleOf(33, 66), MiddleOf(16, 33)));
    EXPECT_EQ(At(set.get(), 99), std::make_pair(MiddleOf(933, 966), MiddleOf(466, 483)));

    double values[kColorValueChannels] = {};
    ASSERT_EQ(ChartReadoutCellAverage(&scan, 10, 10, 1, 3, values), kStatusOk);
    EXPECT_EQ(values[2], 7);
    for (int c = 3; c < kColorValueChannels; ++c) EXPECT_EQ(values[c], 0) << c;
}

TEST(ChartReadout, ScannerTargetsUseTheFixedGrid)
{
    // 24 x 16 cells of 32 x 32 pixels: cell (c, r) averages pixels 10..20
    // from its corner.
    CoordinatePicture scan(768, 512);
    auto cell = [](int32_t column, int32_t row) {
        return std::make_pair(32.0 * column + 15, 32.0 * row + 15);
    };
    struct Case {
        int32_t count, rowLength, index, column, row;
    };
    const Case cases[] = {
        // 264: rows A to H with 19 patches, I to L with 22, then the greys.
        {264, 19, 0, 1, 1},   {264, 19, 18, 19, 1},  {264, 19, 19, 1, 2},  {264, 19, 151, 19, 8},
        {264, 19, 152, 1, 9}, {264, 19, 239, 22, 12}, {264, 19, 240, 0, 14}, {264, 19, 263, 23, 14},
        // 288: twelve rows of 22, then the greys.
        {288, 22, 21, 22, 1}, {288, 22, 22, 1, 2},   {288, 22, 263, 22, 12}, {288, 22, 264, 0, 14},
        {288, 22, 287, 23, 14},
    };
    for (const Case& c : cases) {
        SetPtr set = ReadOut(scan, c.count, c.rowLength);
        EXPECT_EQ(At(set.get(), c.index), cell(c.column, c.row)) << c.count << " patch " << c.index;
    }
}

TEST(ChartReadout, TheLargeTargetIsReadWithItsOwnLayout)
{
    CoordinatePicture scan(760, 520);
    SetPtr set = ReadOut(scan, 928, 38);
    const LayoutSize size = DataSetGetLayoutSize(928, 38);
    // Every patch, not only the first 288, comes from the cell of its position.
    for (int32_t i : {0, 287, 288, 927}) {
        const LayoutPosition p = DataSetPositionFromIndex(928, 38, i);
        const double w = 760.0 / size.width, h = 520.0 / size.height;
        const int32_t x0 = int32_t(w * (p.x + 1.0 / 3)), x1 = int32_t(w * (p.x + 2.0 / 3));
        const int32_t y0 = int32_t(h * (p.y + 1.0 / 3)), y1 = int32_t(h * (p.y + 2.0 / 3));
        EXPECT_EQ(At(set.get(), i), std::make_pair(MiddleOf(x0, x1), MiddleOf(y0, y1))) << i;
    }
}

TEST(ChartReadout, NarrowCellsAverageOnePixelAtTheStartOfTheirMiddleThird)
{
    // Four columns over two pixels: column 1's middle third is empty after
    // truncation (0 .. 0) and becomes pixel column 0; column 3 is pixel 1.
    CoordinatePicture scan(2, 40);
    double values[kColorValueChannels] = {};
    ASSERT_EQ(ChartReadoutCellAverage(&scan, 4, 1, 1, 0, values), kStatusOk);
    EXPECT_EQ(values[0], 0);
    ASSERT_EQ(ChartReadoutCellAverage(&scan, 4, 1, 3, 0, values), kStatusOk);
    EXPECT_EQ(values[0], 1);
    // A grid or cell that does not fit the call is refused, not divided by.
    EXPECT_EQ(ChartReadoutCellAverage(&scan, 0, 1, 0, 0, values), kStatusIllegalArgument);
    EXPECT_EQ(ChartReadoutCellAverage(&scan, 4, 1, 4, 0, values), kStatusIllegalArgument);
    CoordinatePicture empty(0, 0);
    EXPECT_EQ(ChartReadoutCellAverage(&empty, 1, 1, 0, 0, values), kStatusIllegalArgument);
}

} // namespace
