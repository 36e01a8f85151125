// The reshaping filters: sizes of the new document, the resampling walk and
// the two copying walks.
#include "filters/Layout/ReshapeFilters.h"

#include "colordata/Documents/ColorDocument.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

namespace {

enum : int16_t { kItemHeight = 7, kItemWidth = 8 };

bool RecordComplete(const FilterIORecord* record)
{
    return record != nullptr && record->source != nullptr && record->destination != nullptr;
}

// Moves source patch (x, y) whole to destination patch (toX, toY); counts
// the patches moved.
StatusCode CopyPatch(THandleColor* source, int32_t x, int32_t y, THandleColor* destination, int32_t toX, int32_t toY,
                     int32_t* moved)
{
    const int32_t from = source->IndexFromPosition(x, y);
    const int32_t to = destination->IndexFromPosition(toX, toY);
    // A layout with holes (a chart of fewer patches than its rectangle) has
    // no patch at some positions: nothing to move there.
    if (from < 0 || to < 0) return kStatusOk;
    ++*moved;
    return DocumentMovePatch(source, from, destination, to);
}

// Walks the source by columns and copies each patch to where place puts it.
// Places no patch reaches (the holes of a layout) are no patches of a
// standard chart.
template <class Place>
StatusCode CopyByColumns(FilterIORecord* record, Place place)
{
    if (!RecordComplete(record)) return kStatusIllegalArgument;
    THandleColor* source = record->source;
    const int32_t width = source->GetWidth();
    const int32_t height = source->GetHeight();
    int32_t moved = 0;
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            int32_t toX = 0, toY = 0;
            place(x, y, &toX, &toY);
            const StatusCode status = CopyPatch(source, x, y, record->destination, toX, toY, &moved);
            if (status != kStatusOk) return status;
        }
    }
    if (moved >= record->destination->GetCount()) return kStatusOk;
    return DocumentLeaveChartForm(source, record->destination);
}

} // namespace

TChangeTypePI::TChangeTypePI(int32_t targetKind) : targetKind_(targetKind)
{
    SetDialogNumber(kChangeTypeDialog);
    SetItemRange(kItemHeight, kItemWidth);
    std::snprintf(format_, sizeof format_, "%s", "%4.0f");
}

StatusCode TChangeTypePI::CreateDestination(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    THandleColor* source = record->source;
    int32_t height = static_cast<int32_t>(std::clamp(parameters_[0], -1.0, double(kReshapeSizeLimit) + 1));
    int32_t width = static_cast<int32_t>(std::clamp(parameters_[1], -1.0, double(kReshapeSizeLimit) + 1));
    if (height < 0 || width < 0 || height > kReshapeSizeLimit || width > kReshapeSizeLimit)
        return kStatusIllegalArgument;
    if (height == 0 || width == 0) {
        height = source->GetHeight();
        width = source->GetWidth();
        parameters_[0] = height;
        parameters_[1] = width;
        if (IsOpen()) WriteParameters();
    }
    if (record->destination == nullptr) {
        if (targetKind_ == kChangeTypeChart) record->destination = new (std::nothrow) THandleTC;
        else if (targetKind_ == kChangeTypePicture) record->destination = new (std::nothrow) THandlePict;
        if (record->destination == nullptr) return kStatusOutOfMemory;
    }
    const StatusCode status = record->destination->Create(width, height, width * height, destinationType_);
    // A chart's patches keep their names and device values; a picture holds
    // colours only.
    if (status != kStatusOk || targetKind_ != kChangeTypeChart) return status;
    return DocumentPrepareMovedPatches(source, record->destination);
}

StatusCode TChangeTypePI::Run(FilterIORecord* record)
{
    if (!RecordComplete(record)) return kStatusIllegalArgument;
    THandleColor* source = record->source;
    THandleColor* destination = record->destination;
    const int32_t sourceWidth = source->GetWidth(), sourceHeight = source->GetHeight();
    const int32_t width = destination->GetWidth(), height = destination->GetHeight();
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return kStatusOk;
    const int32_t count = destination->GetCount();
    bool empty = false;
    // A source patch placed more than once (a chart resampled to more places).
    std::vector<bool> placed(size_t(std::max(source->GetCount(), 0)), false);
    bool twice = false;
    for (int32_t i = 0; i < count; ++i) {
        const LayoutPosition at = destination->PositionFromIndex(i);
        // The centre of the destination patch's share of the source.
        const int32_t sx = std::min((sourceWidth + 1) / (2 * width) + (sourceWidth * at.x) / width, sourceWidth - 1);
        const int32_t sy =
            std::min((sourceHeight + 1) / (2 * height) + (sourceHeight * at.y) / height, sourceHeight - 1);
        const int32_t from = source->IndexFromPosition(sx, sy);
        if (from < 0) {
            empty = true;
            continue;
        }
        if (size_t(from) < placed.size()) {
            twice = twice || placed[size_t(from)];
            placed[size_t(from)] = true;
        }
        currentIndex_ = i;
        currentPosition_ = at;
        ColorValue value{};
        StatusCode status = source->GetColor(from, value.values);
        if (status == kStatusOk) status = TransformColor(value.values);
        if (status == kStatusOk) status = destination->SetColor(i, value);
        if (status == kStatusOk && destination->GetImage() == nullptr)
            status = DocumentCarryPatch(source, from, destination, i);
        if (status != kStatusOk) return status;
    }
    // A patch that stands twice leaves its sample ID to the places; a patch
    // taken from a hole of the source's layout is no chart patch.
    if (twice && destination->GetImage() == nullptr) return DocumentPatchesRepeated(source, destination);
    return empty ? DocumentLeaveChartForm(source, destination) : StatusCode{kStatusOk};
}

StatusCode TSwapRowColumnPI::CreateDestination(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    THandleColor* source = record->source;
    if (record->destination == nullptr) {
        record->destination = source->NewInstance();
        if (record->destination == nullptr) return kStatusOutOfMemory;
    }
    const int32_t width = source->GetHeight(), height = source->GetWidth();
    const StatusCode status = record->destination->Create(width, height, width * height, destinationType_);
    return status == kStatusOk ? DocumentPrepareMovedPatches(source, record->destination) : status;
}

StatusCode TSwapRowColumnPI::Run(FilterIORecord* record)
{
    return CopyByColumns(record, [](int32_t x, int32_t y, int32_t* toX, int32_t* toY) {
        *toX = y;
        *toY = x;
    });
}

StatusCode TMirrorColumnsPI::Run(FilterIORecord* record)
{
    if (!RecordComplete(record)) return kStatusIllegalArgument;
    const int32_t width = record->source->GetWidth();
    return CopyByColumns(record, [width](int32_t x, int32_t y, int32_t* toX, int32_t* toY) {
        *toX = width - 1 - x;
        *toY = y;
    });
}

TFilterDialog* NewChangeTypeFilter(int32_t, intptr_t kind)
{
    return new (std::nothrow) TChangeTypePI(static_cast<int32_t>(kind));
}

TFilterDialog* NewSwapRowColumnFilter(int32_t, intptr_t) { return new (std::nothrow) TSwapRowColumnPI; }

TFilterDialog* NewMirrorColumnsFilter(int32_t, intptr_t) { return new (std::nothrow) TMirrorColumnsPI; }
