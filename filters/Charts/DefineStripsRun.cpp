// A run of the strip definition filter: the grid of cells in strip order, the
// layout list and chart lists, and each chart painted as a picture with its
// frame, margins, markers, gaps, position bars and calibration ring.
#include "filters/Charts/DefineStripsFilter.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "filters/Charts/CalibrationBorder.h"
#include "filters/DocumentWindowOps.h"
#include "imageio/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Every output channel is cleared first, so a channel the conversion does not write reads as zero.
// Ink amounts run from 0 to 100: Run passes k = 100 for black and k = 50 for grey.
StatusCode FromCmyk(double c, double m, double y, double k, ColorDataType type, double* out)
{
    ColorValue cmyk{{c, m, y, k}, kColorCMYK};
    for (int i = 0; i < kColorValueChannels; ++i) out[i] = 0;
    return ColorConvert(kColorCMYK, cmyk, type, out);
}

// The array must hold kColorValueChannels numbers whatever the type, since all of them are copied.
ColorValue ValueOf(const double* colour, ColorDataType type)
{
    ColorValue value{};
    std::copy(colour, colour + kColorValueChannels, value.values);
    value.type = type;
    return value;
}

} // namespace

// Ends in the same empty state however often it is called. Run empties a member or slot before it
// hands that list to a window, so only lists still owned by the filter are released here.
void TDefineStripsPI::ReleaseLists()
{
    if (layoutList_ != nullptr) layoutList_->Release();
    layoutList_ = nullptr;
    for (THandleTC* list : chartLists_)
        if (list != nullptr) list->Release();
    chartLists_.clear();
}

// Works out the picture size in millimetres from the chart size: the dashed frame (L) and the
// margins on both sides, plus the extras inside the margins. With a chart 100 wide, patches 8, gap
// 1, a calibration ring, margins of 10 and L = 0.5, the area is 100 + 2 * 9 = 118 and the picture
// 1 + 20 + 118 = 139 wide. PaintChart relies on these members, so they must be current before it
// paints.
void TDefineStripsPI::MeasurePicture()
{
    const double L = SnapLength(0.5);
    double Wa = chartWidth_, Ha = chartHeight_;
    // Room for the black bar and its gap that PaintChart puts before and after the patches of
    // every strip on this device.
    if (kind_ == kStripDeviceDTP41) Ha += 2 * (gap_ + patchHeight_);
    if (IsChecked(kStripItemCalibrFrame)) {
        Wa += 2 * (gap_ + patchWidth_);
        Ha += 2 * (gap_ + patchHeight_);
    }
    areaWidth_ = Wa;
    areaHeight_ = Ha;
    imageWidth_ = 2 * L + left_ + right_ + Wa;
    imageHeight_ = 2 * L + top_ + bottom_ + Ha;
}

// Converts the measured millimetres to whole pixels, rounding halves up: 139 mm at 300 pixels per
// inch is 1641.7, so 1642. The results stay doubles so that an oversized value can be compared and
// refused before CreateDestination narrows it to 32 bits.
StatusCode TDefineStripsPI::PicturePixels(double* width, double* height) const
{
    *width = *height = 0;
    // Written as a negation so that a NaN resolution is caught too; both sizes are then 0 and the
    // status is still ok.
    if (!(resolution_ > 0)) return kStatusOk;
    *width = std::trunc(resolution_ * imageWidth_ / 25.4 + 0.5);
    *height = std::trunc(resolution_ * imageHeight_ / 25.4 + 0.5);
    // Every pixel must stay reachable through 16-bit layout positions.
    if (*width < 0 || *height < 0) return kStatusIllegalArgument;
    return *width <= kStripMaxPixels && *height <= kStripMaxPixels ? kStatusOk : kStatusTooManyPatches;
}

StatusCode TDefineStripsPI::CheckLayoutPatches() const
{
    // Counts beyond the 16-bit patch counts of a chart document cannot be
    // laid out.
    if (columns_ <= 0 || rows_ <= 0 || charts_ <= 0) return kStatusIllegalArgument;
    // The cast comes first so that the whole product is formed in 64 bits; 70000 * 70000 would
    // already overflow 32.
    return DataSetCheckPatchCount(int64_t(columns_) * rows_ * charts_);
}

// Prepares everything Run needs: measured sizes, the destination picture and the empty lists.
// Lists from an earlier call go first, and all limits are tested before the first allocation. When
// a later step fails, the lists built so far stay in the members until the next ReleaseLists.
StatusCode TDefineStripsPI::CreateDestination(FilterIORecord* record)
{
    ReleaseLists();
    MeasurePicture();
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;

    // Refused before anything is allocated.
    double w = 0, h = 0;
    if (const StatusCode status = PicturePixels(&w, &h); status != kStatusOk) return status;
    const auto width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
    if (const StatusCode status = CheckLayoutPatches(); status != kStatusOk) return status;
    const int64_t perChart = int64_t(columns_) * rows_;

    if (record->destination == nullptr) {
        record->destination = new (std::nothrow) THandlePict;
        if (record->destination == nullptr) return kStatusOutOfMemory;
    }
    StatusCode status = record->destination->Create(width, height, width * height, destinationType_);
    if (status != kStatusOk) return status;
    if (ImageBuffer* image = record->destination->GetImage()) {
        // The resolution is stored with two decimals, so 72.009 becomes 72.01.
        if (const DocumentImageOps* ops = DocumentGetImageOps(); ops != nullptr && resolution_ > 0)
            ops->setResolution(image, std::round(resolution_ * 100) / 100, 0);
    }

    // Only this device gets a separate list for each chart, besides the layout list that covers
    // them all.
    if (kind_ == kStripDeviceTraverso) {
        for (int32_t k = 0; k < charts_; ++k) {
            auto* list = new (std::nothrow) THandleTC;
            if (list == nullptr) return kStatusOutOfMemory;
            // Stored before Create is tried, so that ReleaseLists still finds the list if Create
            // fails.
            chartLists_.push_back(list);
            status = list->Create(columns_, rows_, columns_ * rows_, sourceType_);
            if (status != kStatusOk) return status;
        }
    }
    layoutList_ = new (std::nothrow) THandleTC;
    if (layoutList_ == nullptr) return kStatusOutOfMemory;
    // The narrowing relies on CheckLayoutPatches having accepted this same product above.
    const int32_t count = static_cast<int32_t>(perChart * charts_);
    // Charts follow one another across the strips: 3 charts of 10 columns and 6 rows give a list
    // of 10 by 18 with horizontal strips, and of 30 by 6 otherwise. FillCells lays out its grid in
    // the same way, and the two must agree.
    status = IsHorizontalStrip() ? layoutList_->Create(columns_, charts_ * rows_, count, sourceType_)
                                 : layoutList_->Create(charts_ * columns_, rows_, count, sourceType_);
    if (status != kStatusOk) return status;
    if (charts_ > 1) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", charts_);
        status = DataSetSetAttribute(layoutList_->GetDataSet(), "NumberOfStrips", text);
        if (status != kStatusOk) return status;
    }
    // The definition file is a by-product: not writing it spoils no chart.
    if (kind_ == kStripDeviceStripola) WriteChartDefinition();
    return kStatusOk;
}

// Paints a rectangle given in millimetres, clipped to the picture. Both edges are converted to
// pixels, not the start and the size, so rectangles that share an edge meet without a seam from
// rounding. The right and bottom edges are exclusive. A rectangle that does not convert or lies
// wholly outside paints nothing and still answers ok, which lets callers draw past the border.
StatusCode TDefineStripsPI::FillRectMm(THandleColor* picture, double x, double y, double w, double h,
                                      const double* colour)
{
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (picture == nullptr || !MmToPixels(&x0, x) || !MmToPixels(&y0, y) || !MmToPixels(&x1, x + w) ||
        !MmToPixels(&y1, y + h))
        return kStatusOk;
    // Pixel positions wrap into the next row beyond the picture's width:
    // only what lies inside it is painted.
    const int32_t width = picture->GetWidth(), height = picture->GetHeight();
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    if (x0 >= x1 || y0 >= y1) return kStatusOk;
    // The first pixel through the document, so that it is encoded exactly as
    // the document encodes colours; the rest are copies of its samples.
    StatusCode status = picture->SetColor(picture->IndexFromPosition(x0, y0), ValueOf(colour, destinationType_));
    if (status != kStatusOk) return status;
    ImageBuffer* image = picture->GetImage();
    const int32_t pixelSize = ImageBufferPixelSize(image);
    auto* base = image != nullptr ? static_cast<uint8_t*>(ImageBufferLock(image)) : nullptr;
    // The fast path addresses bytes by the document's width, so it needs a locked buffer whose
    // rows have that same width. Otherwise every pixel goes through SetColor, which is slower but
    // gives the same colour.
    if (base == nullptr || pixelSize <= 0 || image->width != width) {
        if (image != nullptr && base != nullptr) ImageBufferUnlock(image);
        const ColorValue value = ValueOf(colour, destinationType_);
        for (int32_t column = x0; column < x1; ++column)
            for (int32_t row = y0; row < y1; ++row) {
                status = picture->SetColor(picture->IndexFromPosition(column, row), value);
                if (status != kStatusOk) return status;
            }
        return kStatusOk;
    }
    uint8_t pixel[64];
    const size_t size = std::min<size_t>(size_t(pixelSize), sizeof pixel);
    // Picks up the samples SetColor has just encoded at (x0, y0). Pixels are counted row by row:
    // in a picture 100 wide, column 5 of row 2 is pixel 205.
    std::memcpy(pixel, base + (size_t(y0) * width + x0) * pixelSize, size);
    for (int32_t row = y0; row < y1; ++row) {
        uint8_t* at = base + (size_t(row) * width + x0) * pixelSize;
        for (int32_t column = x0; column < x1; ++column, at += pixelSize) std::memcpy(at, pixel, size);
    }
    ImageBufferUnlock(image);
    return kStatusOk;
}

// Paints one patch and the gap behind it, and moves position along the strip to where the next
// patch begins. With patch 8 and gap 1, a start at 10 paints the patch from 10 to 18 and the gap
// to 19, and leaves position at 19. Callers chain calls through this; the other coordinate never
// changes.
void TDefineStripsPI::PaintPatchAndGap(THandleColor* picture, double* position, bool horizontal,
                                       const double* patch, const double* gapColour)
{
    FillRectMm(picture, position[0], position[1], patchWidth_, patchHeight_, patch);
    position[horizontal ? 0 : 1] += horizontal ? patchWidth_ : patchHeight_;
    if (gap_ > 0) {
        if (horizontal) FillRectMm(picture, position[0], position[1], gap_, patchHeight_, gapColour);
        else FillRectMm(picture, position[0], position[1], patchWidth_, gap_, gapColour);
        position[horizontal ? 0 : 1] += gap_;
    }
}

// Chooses the gap colour between two neighbours given in the destination type. Each is judged by
// its strongest CMY channel: 30 and 40 give black, 30 and 60 give white. If a conversion fails,
// out still receives white, so callers that ignore the status have a usable colour.
StatusCode TDefineStripsPI::ContrastColor(const double* a, const double* b, double* out)
{
    double cmyA[kColorValueChannels] = {}, cmyB[kColorValueChannels] = {};
    StatusCode status = ColorConvert(destinationType_, ValueOf(a, destinationType_), kColorCMY, cmyA);
    if (status == kStatusOk) status = ColorConvert(destinationType_, ValueOf(b, destinationType_), kColorCMY, cmyB);
    if (status != kStatusOk) {
        std::copy(white_, white_ + kColorValueChannels, out);
        return status;
    }
    const double largestA = std::max({cmyA[0], cmyA[1], cmyA[2]});
    const double largestB = std::max({cmyB[0], cmyB[1], cmyB[2]});
    // Two light patches are told apart by a dark gap, anything else by white.
    const double* chosen = largestA < 41 && largestB < 41 ? black_ : white_;
    std::copy(chosen, chosen + kColorValueChannels, out);
    return kStatusOk;
}

// Draws the outer frame as squares of edge e, alternately grey and white, along all four sides.
// The last squares may reach beyond the picture; FillRectMm clips them.
void TDefineStripsPI::DrawDashedFrame(THandleColor* picture, double width, double height)
{
    const double e = SnapLength(0.5);
    // A zero step would keep the loops below from ever ending.
    if (!(e > 0)) return;
    for (double x = 0; x < width; x += 2 * e) {
        FillRectMm(picture, x, 0, e, e, grey_);
        FillRectMm(picture, x, height - e, e, e, grey_);
        FillRectMm(picture, x + e, 0, e, e, white_);
        FillRectMm(picture, x + e, height - e, e, e, white_);
    }
    if (height <= e) return;
    // Starts one square down because the top row has already painted the corners.
    for (double y = e; y < height; y += 2 * e) {
        FillRectMm(picture, 0, y, e, e, grey_);
        FillRectMm(picture, width - e, y, e, e, grey_);
        FillRectMm(picture, 0, y + e, e, e, white_);
        FillRectMm(picture, width - e, y + e, e, e, white_);
    }
}

// Paints a closed ring of calibration patches around the chart, with its outer corner at (x0, y0).
// The top and bottom rows hold columns_ + 2 patches and so own the corners; the side columns fill
// the rows_ places between. With patch height 8, gap 1 and 2 rows, the bottom row starts at y0 + 9
// * 3 = y0 + 27.
void TDefineStripsPI::PaintCalibrationRing(THandleColor* picture, double x0, double y0)
{
    const double pw = patchWidth_, ph = patchHeight_, g = gap_;
    const int32_t hc = columns_, vc = rows_;
    for (const double y : {y0, y0 + (ph + g) * (vc + 1)}) {
        double position[2] = {x0, y};
        for (int32_t i = 0; i < hc + 2; ++i)
            PaintPatchAndGap(picture, position, true, calibration_[i % kCalibrationColorCount], white_);
    }
    for (const double x : {x0, x0 + (pw + g) * (hc + 1)}) {
        double position[2] = {x, y0 + ph + g};
        // Counting starts at 1 because the corner above the left column has taken colour 0, so the
        // sequence runs on down that side.
        for (int32_t i = 1; i <= vc; ++i)
            PaintPatchAndGap(picture, position, false, calibration_[i % kCalibrationColorCount], white_);
    }
    // The trailing gap is taken off: 3 columns with patch 8 and gap 1 make 9 * 5 - 1 = 44.
    const double rowWidth = (pw + g) * (hc + 2) - g;
    const double columnHeight = (ph + g) * vc - g;
    // PaintPatchAndGap leaves gaps only along its own run. These four strips fill the gap between
    // the ring and the patches inside it.
    FillRectMm(picture, x0, y0 + ph, rowWidth, g, white_);
    FillRectMm(picture, x0, y0 + (ph + g) * (vc + 1) - g, rowWidth, g, white_);
    FillRectMm(picture, x0 + pw, y0 + ph + g, g, columnHeight, white_);
    FillRectMm(picture, x0 + (pw + g) * (hc + 1) - g, y0 + ph + g, g, columnHeight, white_);
}

StatusCode TDefineStripsPI::OpenResultWindow(THandleColor* document, const char* title)
{
    return FilterOpenPatchListWindow(document, title);
}

// Reads the source patches in strip order and deals them out again over the grid of all charts, so
// the source need not have the grid's shape. With horizontal strips, a source 4 wide fills a grid
// 6 wide so that its fifth patch, first in the second row, lands at column 4 of row 0. Source
// patches beyond the grid are left out. Needs layoutList_ in the shape CreateDestination gave it.
StatusCode TDefineStripsPI::FillCells(THandleColor* source)
{
    const bool rowsFirst = IsHorizontalStrip();
    // The source in strip order over its own columns and rows.
    std::vector<int32_t> order;
    const int32_t sourceWidth = source->GetWidth(), sourceHeight = source->GetHeight();
    const int32_t outer = rowsFirst ? sourceHeight : sourceWidth, inner = rowsFirst ? sourceWidth : sourceHeight;
    for (int32_t a = 0; a < outer; ++a)
        for (int32_t b = 0; b < inner; ++b) {
            const int32_t index = rowsFirst ? source->IndexFromPosition(b, a) : source->IndexFromPosition(a, b);
            if (index >= 0) order.push_back(index);
        }

    gridWidth_ = rowsFirst ? columns_ : charts_ * columns_;
    gridHeight_ = rowsFirst ? charts_ * rows_ : rows_;
    cells_.assign(size_t(gridWidth_) * gridHeight_, Cell{});
    size_t next = 0;
    const int32_t strips = rowsFirst ? gridHeight_ : gridWidth_;
    const int32_t length = rowsFirst ? gridWidth_ : gridHeight_;
    for (int32_t s = 0; s < strips; ++s) {
        for (int32_t i = 0; i < length; ++i) {
            const int32_t x = rowsFirst ? i : s, y = rowsFirst ? s : i;
            Cell& cell = cells_[size_t(y) * gridWidth_ + x];
            if (next < order.size()) {
                const StatusCode status = source->GetColor(order[next++], cell.colour);
                if (status != kStatusOk) return status;
                cell.holdsPatch = true;
            } else {
                // Cells left over when the source runs out become white, and are written to the
                // layout list as well, so that the list matches what is painted.
                std::copy(white_, white_ + kColorValueChannels, cell.colour);
                cell.holdsPatch = false;
            }
            const StatusCode status =
                layoutList_->SetColor(layoutList_->IndexFromPosition(x, y), ValueOf(cell.colour, sourceType_));
            if (status != kStatusOk) return status;
        }
    }
    return kStatusOk;
}

// Paints chart k, counted from 1, into a picture of the measured size. FillCells must have filled
// the grid, and Run must have set white_, black_, grey_ and the calibration colours. The
// surroundings come first and the patches last, since some contrast gaps are painted into the
// margin and would otherwise be covered.
StatusCode TDefineStripsPI::PaintChart(THandleColor* picture, int32_t k)
{
    const double L = SnapLength(0.5);
    const double Wa = areaWidth_, Ha = areaHeight_, g = gap_, pw = patchWidth_, ph = patchHeight_;
    const bool calibr = IsChecked(kStripItemCalibrFrame);
    DrawDashedFrame(picture, imageWidth_, imageHeight_);
    if (calibr) PaintCalibrationRing(picture, L + left_, L + top_);

    StatusCode status = kStatusOk;
    // The left and right margins take the full height including the corners, so the top and bottom
    // ones span only the area's width.
    if (left_ != 0) status = FillRectMm(picture, L, L, left_, Ha + top_ + bottom_, white_);
    if (status == kStatusOk && top_ != 0) status = FillRectMm(picture, L + left_, L, Wa, top_, white_);
    if (status == kStatusOk && right_ != 0)
        status = FillRectMm(picture, L + left_ + Wa, L, right_, Ha + top_ + bottom_, white_);
    if (status == kStatusOk && bottom_ != 0) status = FillRectMm(picture, L + left_, L + top_ + Ha, Wa, bottom_, white_);
    // Two black position bars lie in the margins, inset 5 mm at each end. Leaving snapping aside,
    // with L = 0.5 and a top margin of 10 the upper bar runs from 4 to 9 and ends 1.5 mm above the
    // area at 10.5; the lower one starts 1.5 mm below the area and is 7 mm high.
    if (status == kStatusOk && kind_ == kStripDeviceStripola) {
        const double I = SnapLength(5);
        status = FillRectMm(picture, L + left_ + I, L + top_ - SnapLength(5) - SnapLength(1.5), Wa - 2 * I,
                            SnapLength(5), black_);
        if (status == kStatusOk)
            status = FillRectMm(picture, L + left_ + I, L + top_ + Ha + SnapLength(1.5), Wa - 2 * I, SnapLength(7),
                                black_);
    }
    if (status != kStatusOk) return status;

    const bool rowsFirst = IsHorizontalStrip();
    const int across = rowsFirst ? 1 : 0; // the axis from strip to strip
    double position[2] = {L + left_, L + top_};
    // The ring takes one patch and one gap on each side, so the first cell moves in by that much.
    if (calibr) {
        position[0] += g + pw;
        position[1] += g + ph;
    }
    const int32_t strips = rowsFirst ? rows_ : columns_;
    const int32_t length = rowsFirst ? columns_ : rows_;
    THandleTC* chartList = kind_ == kStripDeviceTraverso && size_t(k - 1) < chartLists_.size() ? chartLists_[k - 1] : nullptr;
    double gapColour[kColorValueChannels] = {};
    for (int32_t s = 0; s < strips; ++s) {
        // PaintPatchAndGap moves position along the strip; the start is kept to find the next
        // strip from.
        const double stripStart[2] = {position[0], position[1]};
        for (int32_t i = 0; i < length; ++i) {
            // The cell's place in the grid and in its chart.
            const int32_t cx = rowsFirst ? i : s, cy = rowsFirst ? s : i;
            // Chart k owns a block of the shared grid: with horizontal strips and 6 rows per
            // chart, row 2 of chart 3 is grid row 2 * 6 + 2 = 14.
            const int32_t gx = rowsFirst ? cx : (k - 1) * columns_ + cx;
            const int32_t gy = rowsFirst ? (k - 1) * rows_ + cy : cy;
            const Cell& cell = cells_[size_t(gy) * gridWidth_ + gx];
            if (i == 0) {
                // The opening black bar moves position on by a patch and a gap, so the first cell
                // lands below it. The closing bar after the last patch uses up the rest of the
                // height added in MeasurePicture.
                if (kind_ == kStripDeviceDTP41) {
                    PaintPatchAndGap(picture, position, false, black_, white_);
                } else if (rowsFirst && !calibr) {
                    // The first patch needs an edge against the white margin, so a contrast gap is
                    // put in front of it, outside the chart area. With a calibration ring the
                    // ring's own gap lies there.
                    ContrastColor(white_, cell.colour, gapColour);
                    FillRectMm(picture, position[0] - g, position[1], g, ph, gapColour);
                }
            }
            if (chartList != nullptr)
                chartList->SetColor(chartList->IndexFromPosition(cx, cy), ValueOf(cell.colour, sourceType_));
            // The gap depends on the next cell, which lies in the same chart as long as the strip
            // has one more patch.
            if (i + 1 < length) {
                const int32_t nx = rowsFirst ? gx + 1 : gx, ny = rowsFirst ? gy : gy + 1;
                const Cell& next = cells_[size_t(ny) * gridWidth_ + nx];
                if (kind_ == kStripDeviceDTP41 || rowsFirst) ContrastColor(cell.colour, next.colour, gapColour);
                else std::copy(white_, white_ + kColorValueChannels, gapColour);
                PaintPatchAndGap(picture, position, rowsFirst, cell.colour, gapColour);
            } else if (kind_ == kStripDeviceDTP41) {
                PaintPatchAndGap(picture, position, false, cell.colour, white_);
                FillRectMm(picture, position[0], position[1], pw, ph, black_);
            } else if (rowsFirst) {
                FillRectMm(picture, position[0], position[1], pw, ph, cell.colour);
                ContrastColor(white_, cell.colour, gapColour);
                FillRectMm(picture, position[0] + pw, position[1], g, ph, gapColour);
            } else {
                FillRectMm(picture, position[0], position[1], pw, ph, cell.colour);
            }
        }
        // Back to the strip's start, then one patch and one gap across to the next strip. The last
        // strip gets no gap after it.
        position[0] = stripStart[0];
        position[1] = stripStart[1];
        position[across] += rowsFirst ? ph : pw;
        if (g > 0 && s + 1 < strips) {
            if (rowsFirst) FillRectMm(picture, position[0], position[1], Wa, g, white_);
            else FillRectMm(picture, position[0], position[1], g, Ha, white_);
            position[across] += g;
        }
    }
    return kStatusOk;
}

// Converts the colours, fills the grid, paints the charts one by one and opens the result windows.
// CreateDestination must have succeeded before, as it supplies the picture and the layout list.
// The first failure is the one answered, and the grid, the remaining lists and the wait cursor are
// cleared up on the way out.
StatusCode TDefineStripsPI::Run(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr || record->destination == nullptr) return kStatusIllegalArgument;
    // The patch sizes are tested as negations so that NaN is refused along with zero and negative
    // values.
    if (chartWidth_ >= 32767 || chartHeight_ >= 32767 || !(patchWidth_ > 0) || !(patchHeight_ > 0) ||
        charts_ > kStripMaxCharts || charts_ <= 0 || layoutList_ == nullptr)
        return kStatusIllegalArgument;
    SetWaitCursor();
    const ColorDataType type = destinationType_;
    StatusCode status = FromCmyk(0, 0, 0, 0, type, white_);
    if (status == kStatusOk) status = FromCmyk(0, 0, 0, 100, type, black_);
    if (status == kStatusOk) status = FromCmyk(0, 0, 0, 50, type, grey_);
    for (int32_t k = 0; k < kCalibrationColorCount && status == kStatusOk; ++k)
        status = CalibrationColor(k, type, calibration_[k]);
    if (status == kStatusOk) status = FillCells(record->source);
    // The border is added only after FillCells, which places the cells by positions that do not
    // count it.
    if (status == kStatusOk && IsChecked(kStripItemCalibrFrame)) status = AddCalibrationBorder(layoutList_);
    if (status != kStatusOk) {
        cells_.clear();
        ReleaseLists();
        SetArrowCursor();
        return status;
    }

    char title[32];
    for (int32_t k = 1; k <= charts_ && status == kStatusOk; ++k) {
        // Chart 1 goes into the record's own destination. Later charts start from a clone that
        // already shows chart 1, so PaintChart has to paint over whatever differs.
        THandleColor* picture = k == 1 ? record->destination : record->destination->Clone();
        if (picture == nullptr) {
            status = kStatusOutOfMemory;
            break;
        }
        status = PaintChart(picture, k);
        // Only clones are released on failure or given a window here; the first picture stays with
        // the record.
        if (k >= 2) {
            if (status != kStatusOk) {
                picture->Release();
                break;
            }
            std::snprintf(title, sizeof title, "TIFF_%d.tif", k);
            status = OpenResultWindow(picture, title);
        }
        if (status == kStatusOk && kind_ == kStripDeviceTraverso && size_t(k - 1) < chartLists_.size()) {
            THandleTC* list = chartLists_[k - 1];
            // The slot is emptied before the list goes to its window, so that ReleaseLists at the
            // end does not release it.
            chartLists_[k - 1] = nullptr;
            if (IsChecked(kStripItemCalibrFrame)) AddCalibrationBorder(list);
            if (charts_ == 1) std::snprintf(title, sizeof title, "Testchart.txt");
            else std::snprintf(title, sizeof title, "Testchart_%d.txt", k);
            status = OpenResultWindow(list, title);
        }
    }
    // A window that shows its source again after a failure keeps its title.
    if (status == kStatusOk) {
        if (auto* linked = dynamic_cast<TDialog*>(LiveLink())) linked->SetTitle(charts_ == 1 ? "TIFF.tif" : "TIFF_1.tif");
    }
    cells_.clear();
    cells_.shrink_to_fit();
    // Several charts always get the combined list, even after a failure. A single chart gets it
    // only on success and only on other devices, because this one has already opened its own list
    // under the same title.
    const bool listWindow = charts_ >= 2 || (kind_ != kStripDeviceTraverso && status == kStatusOk);
    if (listWindow && layoutList_ != nullptr) {
        THandleTC* list = layoutList_;
        layoutList_ = nullptr;
        const StatusCode opened = OpenResultWindow(list, "Testchart.txt");
        // An earlier failure is kept rather than replaced by the window's status.
        if (status == kStatusOk) status = opened;
    }
    ReleaseLists();
    SetArrowCursor();
    return status;
}
