// One run of a filter on the document's side of the link: the counts and
// types of the run, the destination document, and the per-patch loop with
// its progress display and cancel.
#include "filters/FilterDialog.h"

#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/LT/LTTrafo.h"
#include "foundation/System/PlatformServices.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <algorithm>
#include <cstring>

StatusCode TFilterDialog::Prepare(FilterIORecord* record)
{
    // A run makes a pending deferred run pointless.
    CancelRerun();
    if (record == nullptr) return kStatusCancelled;
    if (record->source == nullptr) return kStatusIllegalArgument;
    count_ = record->source->GetCount();
    sourceType_ = destinationType_ = record->source->GetColorDataType();
    record->destination = nullptr;
    if (LTColorTrafo* trafo = GetTrafo()) {
        destinationType_ = trafo->GetDstSpaceFor(sourceType_);
        if (destinationType_ == kColorNone) return kStatusIllegalColorType;
    }
    return kStatusOk;
}

StatusCode TFilterDialog::CreateDestination(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    THandleColor* source = record->source;
    if (record->destination == nullptr) {
        record->destination = source->NewInstance();
        if (record->destination == nullptr) return kStatusOutOfMemory;
    }
    THandleColor* destination = record->destination;
    StatusCode status = destination->Create(source->GetWidth(), source->GetHeight(), source->GetCount(),
                                            destinationType_);
    if (status != kStatusOk) return status;
    FilterCopyPatchRecords(source, destination);
    return kStatusOk;
}

void FilterCopyPatchRecords(const THandleColor* source, THandleColor* destination)
{
    // Pictures have no patch names.
    if (source == nullptr || destination == nullptr || source->GetImage() != nullptr) return;
    const int32_t count = std::min(source->GetCount(), destination->GetCount());
    char name[1024];
    for (int32_t i = 0; i < count; ++i) {
        name[0] = '\0';
        source->GetPatchName(i, name, sizeof name);
        destination->SetPatchName(i, name);
    }
    const ColorDataSet* from = source->GetDataSet();
    ColorDataSet* to = destination->GetDataSet();
    if (from == nullptr || to == nullptr || from == to) return;
    for (int32_t i = 0; i < std::min(from->patchCount, to->patchCount); ++i)
        to->patches[i].sampleNumber = from->patches[i].sampleNumber;
    // Every patch keeps its place: a chart layout of its own (the ISO 12642
    // one, say) is a row-length code that the destination's extents do not
    // give back.
    if (from->patchCount == to->patchCount) DataSetSetRowLength(to, DataSetGetRowLength(from));
    // The device values the patches were printed with stay theirs.
    const ColorDataSet* device = source->GetSecondDataSet();
    if (device == nullptr || destination->GetSecondDataSet() != nullptr || device->patchCount != to->patchCount) return;
    if (ColorDataSet* copy = DataSetClone(device)) destination->SetSecondDataSet(copy);
}

StatusCode TFilterDialog::Run(FilterIORecord* record)
{
    const uint64_t start = Platform().TickCount();
    // Runs of fewer than 100 patches never show progress.
    const int32_t step = count_ >= kFilterProgressMinPatches ? count_ / 100 : 0;
    if (record == nullptr || record->source == nullptr || record->destination == nullptr) {
        return kStatusIllegalArgument;
    }
    THandleColor* source = record->source;
    THandleColor* destination = record->destination;
    bool progressOpen = false;
    StatusCode status = kStatusOk;
    for (int32_t i = 0; i < count_ && status == kStatusOk; ++i) {
        currentIndex_ = i;
        currentPosition_ = source->PositionFromIndex(i);
        ColorValue value{};
        status = source->GetColor(i, value.values);
        if (status == kStatusOk) status = TransformColor(value.values);
        if (status == kStatusOk) status = destination->SetColor(i, value);
        if (status != kStatusOk || step == 0 || i % step != 0) continue;
        if (progressOpen) {
            status = UiProgressUpdate(static_cast<uint32_t>(int64_t(i) * 65535 / count_));
        } else if (Platform().TickCount() - start > kFilterProgressDelayMs && int64_t(i) * 4 < count_) {
            // Only runs that are slow and far from done are worth a display;
            // it shows itself at its first update. It pumps every window,
            // so the program stays responsive; Apply refuses to nest.
            progressOpen = UiOpenProgress(false) == kStatusOk;
        }
    }
    if (progressOpen) UiCloseProgress();
    return status;
}

StatusCode TFilterDialog::TransformColor(double* values)
{
    LTColorTrafo* trafo = GetTrafo();
    if (trafo == nullptr) return kStatusOk;
    LTColor colour;
    if (colour.SetColor(sourceType_, values) != 0) return kStatusOk;
    // A colour the transform refuses passes through unchanged.
    if (trafo->ApplyColor(colour, colour) == 0) colour.GetColorValue(values);
    return kStatusOk;
}
