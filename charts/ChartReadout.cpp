// Chart read-out from a scanned picture: grid cells, their middle-third
// averages, and the two layouts a set is read with.
#include "charts/ChartReadout.h"

#include "colordata/Documents/ColorDocument.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colorimetry/Spaces/ColorTags.h"

#include <algorithm>

namespace {

constexpr int32_t kFixedColumns = 24;
constexpr int32_t kFixedRows = 16;
constexpr int32_t kFixedGreyRow = 14;

// The pixels [begin, end) of the middle third of cell number cell of size
// length; never empty.
void MiddleThird(double length, int32_t cell, int32_t* begin, int32_t* end)
{
    *begin = static_cast<int32_t>(length * (cell + 1.0 / 3.0));
    *end = static_cast<int32_t>(length * (cell + 2.0 / 3.0));
    if (*begin + 1 >= *end) *end = *begin + 1;
}

// Reads the average of one cell into patch index of the set.
StatusCode StoreCell(const THandleColor* picture, ColorDataSet* set, int32_t index, int32_t columns, int32_t rows,
                     int32_t column, int32_t row)
{
    double values[kColorValueChannels] = {};
    const StatusCode status = ChartReadoutCellAverage(picture, columns, rows, column, row, values);
    return status != kStatusOk ? status : DataSetSetColor(set, index, values);
}

// The scanner targets have their own grid; a set of 928 patches is read with
// the plain grid of its own layout, so that every patch gets its cell.
bool UsesFixedLayout(int32_t count, int32_t rowLength)
{
    return DataSetIsKnownLayout(count, rowLength) != 0 && count != 928;
}

} // namespace

StatusCode ChartReadoutCellAverage(const THandleColor* picture, int32_t columns, int32_t rows, int32_t column,
                                   int32_t row, double* values)
{
    if (picture == nullptr || values == nullptr || columns < 1 || rows < 1) return kStatusIllegalArgument;
    if (column < 0 || column >= columns || row < 0 || row >= rows) return kStatusIllegalArgument;
    const int32_t width = picture->GetWidth();
    const int32_t height = picture->GetHeight();
    if (width < 1 || height < 1) return kStatusIllegalArgument;

    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    MiddleThird(double(width) / columns, column, &x0, &x1);
    MiddleThird(double(height) / rows, row, &y0, &y1);
    // A cell of less than one pixel can start at the picture's last pixel.
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);

    const int32_t channels = std::clamp<int32_t>(ColorGetChannelCount(picture->GetColorDataType()), 0,
                                                 kColorValueChannels);
    double sums[kColorValueChannels] = {};
    int64_t pixels = 0;
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            double pixel[kColorValueChannels] = {};
            const StatusCode status = picture->GetColor(y * width + x, pixel);
            if (status != kStatusOk) return status;
            for (int32_t c = 0; c < channels; ++c) sums[c] += pixel[c];
            ++pixels;
        }
    }
    for (int32_t c = 0; c < kColorValueChannels; ++c)
        values[c] = c < channels && pixels > 0 ? sums[c] / double(pixels) : 0.0;
    return kStatusOk;
}

StatusCode ChartReadoutFixedLayout(const THandleColor* picture, ColorDataSet* set)
{
    if (picture == nullptr || set == nullptr) return kStatusIllegalArgument;
    const int32_t count = DataSetGetCount(set);
    const bool short264 = count == 264;
    int32_t index = 0;
    for (int32_t row = 1; row <= 12; ++row) {
        const int32_t lastColumn = short264 && row <= 8 ? 19 : 22;
        for (int32_t column = 1; column <= lastColumn && index < count; ++column, ++index) {
            const StatusCode status = StoreCell(picture, set, index, kFixedColumns, kFixedRows, column, row);
            if (status != kStatusOk) return status;
        }
    }
    for (int32_t column = 0; column < kFixedColumns && index < count; ++column, ++index) {
        const StatusCode status = StoreCell(picture, set, index, kFixedColumns, kFixedRows, column, kFixedGreyRow);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode ChartReadoutFromImage(const THandleColor* picture, ColorDataSet* set)
{
    if (picture == nullptr || set == nullptr) return kStatusIllegalArgument;
    const int32_t count = DataSetGetCount(set);
    const int32_t rowLength = DataSetGetRowLength(set);
    if (UsesFixedLayout(count, rowLength)) return ChartReadoutFixedLayout(picture, set);

    // Positions are (row of the set, place in the row): a set's row runs down
    // one grid column.
    const LayoutSize size = DataSetGetLayoutSize(count, rowLength);
    for (int32_t i = 0; i < count; ++i) {
        const LayoutPosition position = DataSetPositionFromIndex(count, rowLength, i);
        if (position.x < 0 || position.y < 0) continue;
        const StatusCode status = StoreCell(picture, set, i, size.width, size.height, position.x, position.y);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}
