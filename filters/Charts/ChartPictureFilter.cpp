// The two picture layouts: sizes, the white ground with its dotted frame, the
// guide lines of the standard layout, and the strips with their separators
// and markers.
#include "filters/Charts/ChartPictureFilter.h"

#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorConvert.h"

#include <algorithm>
#include <new>

namespace {

// A patch whose largest C, M or Y lies below this counts as light.
constexpr double kLightLimit = 41;

// The painting steps read from the source and write to the destination, so they need both;
// creating the picture needs the source alone.
bool HasDocuments(const FilterIORecord* record)
{
    return record != nullptr && record->source != nullptr && record->destination != nullptr;
}

// Ink amounts in percent. The output is zeroed first, so channels the conversion does not write
// are 0 when Plot copies all ten.
StatusCode FromCmyk(double c, double m, double y, double k, ColorDataType type, double* out)
{
    std::fill(out, out + kColorValueChannels, 0.0);
    return ColorConvert(kColorCMYK, ColorValue{{c, m, y, k}, kColorCMYK}, type, out);
}

// The values are labelled with the picture's type and not converted, so a caller must pass them in
// that space already.
StatusCode Plot(THandleColor* picture, int32_t x, int32_t y, const double* colour)
{
    ColorValue value{};
    std::copy(colour, colour + kColorValueChannels, value.values);
    value.type = picture->GetColorDataType();
    return picture->SetColor(picture->IndexFromPosition(x, y), value);
}

} // namespace

TMakeStripsPI::TMakeStripsPI(int32_t kind) : kind_(kind) {}

// The picture must exist before its ground is painted, so a failed creation returns first. An
// unknown kind keeps the initial kStatusIllegalArgument. This call also sets the cell size, the
// colours and the extents that Run relies on, so it has to come before Run.
StatusCode TMakeStripsPI::CreateDestination(FilterIORecord* record)
{
    StatusCode status = kStatusIllegalArgument;
    if (kind_ == kChartPictureStandard) status = CreateStandard(record);
    else if (kind_ == kChartPictureStrips) status = CreateStrips(record);
    return status != kStatusOk ? status : PaintBackground(record);
}

StatusCode TMakeStripsPI::CreatePicture(FilterIORecord* record, int32_t width, int32_t height)
{
    // A picture already in the record is used again and given the new size; otherwise a
    // THandlePict is made.
    if (record->destination == nullptr) {
        record->destination = new (std::nothrow) THandlePict;
        if (record->destination == nullptr) return kStatusOutOfMemory;
    }
    return record->destination->Create(width, height, 0, destinationType_);
}

StatusCode TMakeStripsPI::CreateStandard(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    cellWidth_ = cellHeight_ = 19;
    // Cells of 19 pixels stand 20 apart. The 21 more in width are one line on the left and a 20
    // pixel margin on the right; the 41 more in height are a 20 pixel margin above and below and
    // one line. A 2 x 3 chart gives 61 x 101.
    const int64_t width = 20 * int64_t(record->source->GetWidth()) + 21;
    const int64_t height = 20 * int64_t(record->source->GetHeight()) + 41;
    // The extent is worked out in 64 bits and checked before it is narrowed to int32_t for Create.
    if (const StatusCode status = DataSetCheckLayoutExtent(width, height); status != kStatusOk) return status;
    return CreatePicture(record, int32_t(width), int32_t(height));
}

StatusCode TMakeStripsPI::CreateStrips(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    cellWidth_ = 16;
    cellHeight_ = 10;
    // Cells of 16 x 10 pixels stand 17 and 11 apart, with one pixel of white between them. The
    // height has 55 pixels above the top markers and four extra rows, two of which hold the
    // markers. A 2 x 3 chart gives 35 x 132.
    const int64_t width = 17 * int64_t(record->source->GetWidth()) + 1;
    const int64_t height = 11 * (int64_t(record->source->GetHeight()) + 4) + 55;
    if (const StatusCode status = DataSetCheckLayoutExtent(width, height); status != kStatusOk) return status;
    return CreatePicture(record, int32_t(width), int32_t(height));
}

StatusCode TMakeStripsPI::PaintBackground(FilterIORecord* record)
{
    if (!HasDocuments(record)) return kStatusIllegalArgument;
    THandleColor* picture = record->destination;
    const ColorDataType type = picture->GetColorDataType();
    // White, black and grey are converted once to the picture's type and kept in members, since
    // Run draws its lines and markers with them later.
    StatusCode status = FromCmyk(0, 0, 0, 0, type, white_);
    if (status == kStatusOk) status = FromCmyk(0, 0, 0, 100, type, black_);
    if (status == kStatusOk) status = FromCmyk(0, 0, 0, 50, type, grey_);
    if (status != kStatusOk) return status;
    sourceColumns_ = record->source->GetWidth();
    sourceRows_ = record->source->GetHeight();
    pictureWidth_ = picture->GetWidth();
    pictureHeight_ = picture->GetHeight();
    pixelCount_ = pictureWidth_ * pictureHeight_;

    // The white fill comes first, as it would cover the dotted frame. A step of 2 makes the dots:
    // every second pixel is grey and the ones between stay white.
    status = FillRect(picture, 0, 0, pictureWidth_, pictureHeight_, white_);
    for (int32_t x = 0; x < pictureWidth_ && status == kStatusOk; x += 2) {
        status = Plot(picture, x, 0, grey_);
        if (status == kStatusOk) status = Plot(picture, x, pictureHeight_ - 1, grey_);
    }
    for (int32_t y = 0; y < pictureHeight_ && status == kStatusOk; y += 2) {
        status = Plot(picture, 0, y, grey_);
        if (status == kStatusOk) status = Plot(picture, pictureWidth_ - 1, y, grey_);
    }
    return status;
}

StatusCode TMakeStripsPI::Run(FilterIORecord* record)
{
    if (kind_ == kChartPictureStandard) return RunStandard(record);
    if (kind_ == kChartPictureStrips) return RunStrips(record);
    return kStatusIllegalArgument;
}

// Uses the extents and the grey stored by PaintBackground. The guide lines run just outside the
// block of cells: for 2 x 3 patches (61 x 101) at y = 20, y = 80 and x = 40, while the cells cover
// x 1 to 39 and y 21 to 79.
StatusCode TMakeStripsPI::RunStandard(FilterIORecord* record)
{
    if (!HasDocuments(record)) return kStatusIllegalArgument;
    THandleColor* picture = record->destination;
    const int32_t w = pictureWidth_, h = pictureHeight_;
    StatusCode status = kStatusOk;
    for (int32_t x = 0; x < w - 21 && status == kStatusOk; x += 2) {
        status = Plot(picture, x, 20, grey_);
        if (status == kStatusOk) status = Plot(picture, x, h - 21, grey_);
    }
    for (int32_t y = 20; y < h - 21 && status == kStatusOk; y += 2) status = Plot(picture, w - 21, y, grey_);
    for (int32_t c = 0; c < sourceColumns_ && status == kStatusOk; ++c)
        for (int32_t r = 0; r < sourceRows_ && status == kStatusOk; ++r)
            status = PaintCell(record, c, r, 20 * c + 1, 20 * r + 21);
    return status;
}

StatusCode TMakeStripsPI::RunStrips(FilterIORecord* record)
{
    if (!HasDocuments(record)) return kStatusIllegalArgument;
    THandleColor* picture = record->destination;
    StatusCode status = kStatusOk;
    for (int32_t c = 0; c < sourceColumns_ && status == kStatusOk; ++c) {
        for (int32_t r = 0; r < sourceRows_ && status == kStatusOk; ++r) {
            // Row 0 starts at y = 66, below the marker at 55 to 64 and one white line. For three
            // rows the cells start at 66, 77 and 88.
            status = PaintCell(record, c, r, 17 * c + 1, 11 * r + 66);
            // The last row has no patch below it to be kept apart from. After a failure, the
            // continue reaches the loop conditions, which end both loops.
            if (status != kStatusOk || r + 1 >= sourceRows_) continue;
            // Two light patches in a row would run into each other for a
            // strip reader: a black line keeps them apart.
            bool light = false;
            status = BothLight(record->source, c, r, &light);
            // The line fills the one pixel gap under the cell: the cell at 66 to 75 gets its
            // separator at y = 76, and the next cell starts at 77.
            if (status == kStatusOk && light) status = FillRect(picture, 17 * c + 1, 11 * r + 76, 16, 1, black_);
        }
    }
    // A black marker of cell size stands before and after each strip. The lower one takes the
    // place of the row after the last: with three rows, 11 x 4 + 55 = 99, one white line below the
    // cell that ends at 97.
    for (int32_t c = 0; c < sourceColumns_ && status == kStatusOk; ++c) {
        status = FillRect(picture, 17 * c + 1, 55, cellWidth_, cellHeight_, black_);
        if (status == kStatusOk)
            status = FillRect(picture, 17 * c + 1, 11 * (sourceRows_ + 1) + 55, cellWidth_, cellHeight_, black_);
    }
    return status;
}

StatusCode TMakeStripsPI::PaintCell(FilterIORecord* record, int32_t c, int32_t r, int32_t left, int32_t top)
{
    const int32_t index = record->source->IndexFromPosition(c, r);
    // A layout with holes has no patch here: the cell stays white.
    if (index < 0) return kStatusOk;
    double colour[kColorValueChannels] = {};
    const StatusCode status = record->source->GetColor(index, colour);
    if (status != kStatusOk) return status;
    return FillRect(record->destination, left, top, cellWidth_, cellHeight_, colour);
}

// Left and top are included, left + width and top + height are not, so a width or height of 0
// paints nothing. The first pixel that cannot be set stops the fill.
StatusCode TMakeStripsPI::FillRect(THandleColor* picture, int32_t left, int32_t top, int32_t width, int32_t height,
                                   const double* colour)
{
    for (int32_t y = top; y < top + height; ++y)
        for (int32_t x = left; x < left + width; ++x) {
            const StatusCode status = Plot(picture, x, y, colour);
            if (status != kStatusOk) return status;
        }
    return kStatusOk;
}

// Compares the patch at (c, r) with the one that follows it in the document's index order. The
// result is false from the start, so a hole, the last patch or a failed conversion does not call
// for a line.
StatusCode TMakeStripsPI::BothLight(THandleColor* source, int32_t c, int32_t r, bool* light)
{
    *light = false;
    const int32_t index = source->IndexFromPosition(c, r);
    if (index < 0 || index + 1 >= source->GetCount()) return kStatusOk;
    bool both = true;
    for (int32_t i = index; i <= index + 1; ++i) {
        ColorValue value{{}, source->GetColorDataType()};
        double cmy[kColorValueChannels] = {};
        StatusCode status = source->GetColor(i, value.values);
        // Both patches are judged in CMY whatever the source's space, because the limit is an ink
        // percentage.
        if (status == kStatusOk) status = ColorConvert(value.type, value, kColorCMY, cmy);
        if (status != kStatusOk) return status;
        // The strongest of the three inks decides, and the limit itself is no longer light: 40,
        // 10, 0 is light and 41, 0, 0 is not. One dark patch is enough to make the separator
        // unnecessary.
        if (std::max({cmy[0], cmy[1], cmy[2]}) >= kLightLimit) both = false;
    }
    *light = both;
    return kStatusOk;
}

// The kind is not checked here; an unknown one is refused by CreateDestination and Run. Without
// memory the result is null.
TFilterDialog* NewMakeStripsFilter(int32_t, intptr_t kind)
{
    return new (std::nothrow) TMakeStripsPI(static_cast<int32_t>(kind));
}
