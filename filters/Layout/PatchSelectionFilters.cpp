// Find Region, the patch selector and Delete Near Patches.
#include "filters/Layout/PatchSelectionFilters.h"

#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "filters/DocumentWindowOps.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/MainObj.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

// The items of Find Region. The patch selector below shares only OK and Cancel and uses 7 and 8
// for other fields, so the two sets must not be mixed.
enum : int16_t {
    kItemOk = 1,
    kItemCancel = 2,
    kItemReference = 7,
    kItemRange = 8,
    kItemRemoveOutside = 9,
    kItemInvert = 10,
};

enum : int16_t {
    kItemSourceButton = 4,
    kItemDestinationButton = 5,
    kItemSubsetEnable = 6,
    kItemSourceName = 7,
    kItemDestinationName = 8,
    kItemDeviation = 13,
};

// The file kind of measurement data in the open dialog: text under every
// extension it comes with, and CXF, which the list's reader takes too.
constexpr int32_t kMeasurementFileKind = 34;
// A patch name is copied up to this length.
constexpr size_t kPatchNameLimit = 256;

// The sum of squares without the root. Callers compare it with a squared limit or take the root
// themselves; both arrays must hold at least the given number of channels.
double SquaredDistance(const double* a, const double* b, int32_t channels)
{
    double sum = 0;
    for (int32_t c = 0; c < channels; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

} // namespace

// ---- Find Region -----------------------------------------------------------

TCSearchPI::TCSearchPI()
{
    SetDialogNumber(kFindRegionDialog);
    // Makes the reference and range fields the ones whose typing the generic dialog answers with a
    // deferred run.
    SetItemRange(kItemReference, kItemRange);
}

StatusCode TCSearchPI::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    // The remembered texts go in after the generic initialisation, which writes the parameters
    // into the fields and would otherwise be able to replace them.
    const PropertyList* prefs = PListGetList(UiMainPrefs(), kFindRegionPrefs);
    SetItemText(kItemReference, PListGetString(prefs, kFindRegionReferenceKey, ""));
    SetItemText(kItemRange, PListGetString(prefs, kFindRegionRangeKey, ""));
    SetItemValue(kItemRemoveOutside, removeOutside_);
    SetItemValue(kItemInvert, invert_);
    return kStatusOk;
}

StatusCode TCSearchPI::Close()
{
    // The fields can be read only while the window is open, so they are stored before the base
    // closes it. A Close without an open window leaves the stored texts alone.
    if (IsOpen()) {
        if (PropertyList* prefs = PListGetOrAddList(UiMainPrefs(), kFindRegionPrefs)) {
            char text[1024] = "";
            GetItemText(kItemReference, text, sizeof text);
            PListSetString(prefs, kFindRegionReferenceKey, text);
            text[0] = '\0';
            GetItemText(kItemRange, text, sizeof text);
            PListSetString(prefs, kFindRegionRangeKey, text);
        }
    }
    return TCGenericFilterDialog::Close();
}

// Reads the dialog once for the whole run, so that Inside works from members for each patch. The
// base goes first because the channel count depends on the source type it sets.
StatusCode TCSearchPI::Prepare(FilterIORecord* record)
{
    StatusCode status = TCGenericFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    channels_ = std::min<int16_t>(ColorGetChannelCount(sourceType_), kColorValueChannels);
    status = GetItemNumber(kItemReference, channels_, reference_);
    if (status != kStatusOk) return status;
    // The range field has two readings. One number for each channel gives separate half widths;
    // failing that, a single number is a radius around the reference. For a three-channel source,
    // three numbers select the first reading and one number the second.
    perChannel_ = GetItemNumber(kItemRange, channels_, halfWidths_) == kStatusOk ? 1 : 0;
    if (perChannel_ == 0) {
        status = GetItemNumber(kItemRange, 1, &radius_);
        if (status != kStatusOk) return status;
    }
    removeOutside_ = GetItemValue(kItemRemoveOutside) > 0 ? 1 : 0;
    invert_ = GetItemValue(kItemInvert) > 0 ? 1 : 0;
    return kStatusOk;
}

// Decides for one patch from the values Prepare read. With half widths, each channel must lie
// within its limits, ends included: reference 50 and half width 5 accept 45 to 55.
bool TCSearchPI::Inside(const double* values) const
{
    bool inside = true;
    if (perChannel_ != 0) {
        for (int16_t k = 0; k < channels_ && inside; ++k) {
            // A negative half width leaves the channel out.
            if (halfWidths_[k] < 0) continue;
            inside = reference_[k] - halfWidths_[k] <= values[k] && values[k] <= reference_[k] + halfWidths_[k];
        }
    } else {
        // Both sides stay squared, which saves the root: from reference 50, 0, 0 the colour 53, 4,
        // 0 gives 9 + 16 = 25 and is just inside a radius of 5.
        inside = SquaredDistance(values, reference_, channels_) <= radius_ * radius_;
    }
    // The inversion applies to the whole answer, not to single channels. If every half width is
    // negative, all patches are inside, and inverted none is.
    return invert_ != 0 ? !inside : inside;
}

// Leaves the colour unchanged and marks the patch in the linked document window instead. The base
// Run sets currentIndex_ before each call; the removing Run below does not come here.
StatusCode TCSearchPI::TransformColor(double* values)
{
    return FilterSetPatchSelected(LiveLink(), currentIndex_, Inside(values));
}

// When outside patches are removed, the destination's size is known only after testing every
// patch. This first pass counts them; Run repeats the same test to copy them, so the settings must
// not change between the two.
StatusCode TCSearchPI::CreateDestination(FilterIORecord* record)
{
    if (removeOutside_ == 0) return TCGenericFilterDialog::CreateDestination(record);
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    THandleColor* source = record->source;
    int32_t inside = 0;
    for (int32_t i = 0; i < count_; ++i) {
        double values[kColorValueChannels] = {};
        const StatusCode status = source->GetColor(i, values);
        if (status != kStatusOk) return status;
        if (Inside(values)) ++inside;
    }
    if (record->destination == nullptr) {
        record->destination = source->NewInstance();
        if (record->destination == nullptr) return kStatusOutOfMemory;
    }
    const StatusCode status =
        record->destination->Create(source->GetWidth(), source->GetHeight(), inside, destinationType_);
    // The preparation needs a destination already created in its final size, and comes before Run
    // carries the patches over one by one.
    return status == kStatusOk ? DocumentPrepareMovedPatches(source, record->destination) : status;
}

// Without removal the base loop copies every patch and TransformColor selects the matching ones.
// With removal the patches inside are packed together in their old order.
StatusCode TCSearchPI::Run(FilterIORecord* record)
{
    if (removeOutside_ == 0) return TCGenericFilterDialog::Run(record);
    if (record == nullptr || record->source == nullptr || record->destination == nullptr)
        return kStatusIllegalArgument;
    THandleColor* source = record->source;
    THandleColor* destination = record->destination;
    // The next free place in the destination. If patches 0, 2 and 5 are inside, they land at 0, 1
    // and 2, and next ends at the count CreateDestination used.
    int32_t next = 0;
    for (int32_t i = 0; i < count_; ++i) {
        ColorValue value{};
        StatusCode status = source->GetColor(i, value.values);
        if (status != kStatusOk) return status;
        if (!Inside(value.values)) continue;
        char name[kPatchNameLimit] = "";
        source->GetPatchName(i, name, sizeof name);
        status = destination->SetColor(next, value);
        if (status == kStatusOk) status = DocumentCarryPatch(source, i, destination, next);
        // Set after the carried data, so that the name read from the source has the last word.
        if (status == kStatusOk) status = destination->SetPatchName(next, name);
        if (status != kStatusOk) return status;
        ++next;
    }
    return kStatusOk;
}

StatusCode TCSearchPI::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemRemoveOutside:
        // The box must show the new state before Apply, because Prepare reads both switches back
        // from their boxes and would otherwise restore the old one. A switch applies at once,
        // without the delay used for typing.
        removeOutside_ = removeOutside_ != 0 ? 0 : 1;
        SetItemValue(item, removeOutside_);
        return Apply();
    case kItemInvert:
        invert_ = invert_ != 0 ? 0 : 1;
        SetItemValue(item, invert_);
        return Apply();
    default:
        return TCGenericFilterDialog::ItemHit(event, item);
    }
}

// ---- Patch selector ----------------------------------------------------------

TCSubsetPI::TCSubsetPI() { SetDialogNumber(kPatchSelectorDialog); }

// Both lists belong to the filter from the moment they are loaded.
TCSubsetPI::~TCSubsetPI()
{
    DataSetFree(sourceSet_);
    DataSetFree(destinationSet_);
}

StatusCode TCSubsetPI::OnInitDialog()
{
    const StatusCode status = TFilterDialog::OnInitDialog();
    // The items below belong to this dialog layout; under another dialog number only the base
    // initialisation applies.
    if (dialogNumber_ != kPatchSelectorDialog) return status;
    AcceptFiles(true);
    SetItemFocus(kItemOk);
    UpdateItems();
    return status;
}

StatusCode TCSubsetPI::Close()
{
    AcceptFiles(false);
    return TFilterDialog::Close();
}

// The place of the drop decides the role of the file: over one button it becomes the source list,
// over the other the destination list. A drop elsewhere, or without a position, is ignored and is
// no error.
StatusCode TCSubsetPI::HandleDroppedFile(TKelEvent* event, const char* path)
{
    uint32_t where = 0;
    if (event == nullptr || event->GetWhere(&where) != kStatusOk) return kStatusOk;
    if (ItemContainsPoint(kItemSourceButton, where)) return SetSource(path);
    if (ItemContainsPoint(kItemDestinationButton, where)) return SetDestination(path);
    return kStatusOk;
}

// The old list goes before the new one is read, so a failed load leaves the filter without a
// source list, and Run refuses to work until another is set.
StatusCode TCSubsetPI::SetSource(const char* path)
{
    DataSetFree(sourceSet_);
    sourceSet_ = nullptr;
    StatusCode status = DataSetLoadAnyFile(path, 0, false, false, &sourceSet_);
    // The lists are paired by position: entry j of the source list is replaced by entry j of the
    // destination list. Unequal counts would leave entries without a partner, so the new list is
    // dropped.
    if (status == kStatusOk && destinationSet_ != nullptr &&
        DataSetGetCount(destinationSet_) != DataSetGetCount(sourceSet_)) {
        DataSetFree(sourceSet_);
        sourceSet_ = nullptr;
        status = kStatusChartPatchCount;
    }
    if (status == kStatusOk) std::snprintf(sourcePath_, sizeof sourcePath_, "%s", path);
    UpdateItems();
    if (status == kStatusOk && sourceSet_ != nullptr) status = Apply();
    return status;
}

StatusCode TCSubsetPI::SetDestination(const char* path)
{
    DataSetFree(destinationSet_);
    destinationSet_ = nullptr;
    StatusCode status = DataSetLoadAnyFile(path, 0, false, false, &destinationSet_);
    // The path is kept even if the load fails, but UpdateItems shows its name only while a
    // destination list is held.
    std::snprintf(destinationPath_, sizeof destinationPath_, "%s", path);
    if (status == kStatusOk && DataSetGetCount(destinationSet_) != DataSetGetCount(sourceSet_)) {
        DataSetFree(destinationSet_);
        destinationSet_ = nullptr;
        status = kStatusChartPatchCount;
    }
    UpdateItems();
    if (status == kStatusOk && sourceSet_ != nullptr) status = Apply();
    return status;
}

// Brings the items in line with the members after each change. The enable box can be used only
// with a source list, since Run needs one; a name is blank while its list is absent.
void TCSubsetPI::UpdateItems()
{
    if (!IsOpen()) return;
    SetItemValue(kItemSubsetEnable, enabled_);
    EnableItem(kItemSubsetEnable, sourceSet_ != nullptr);
    SetItemText(kItemSourceName, sourceSet_ != nullptr ? PathGetFileName(sourcePath_) : "");
    SetItemText(kItemDestinationName, destinationSet_ != nullptr ? PathGetFileName(destinationPath_) : "");
}

StatusCode TCSubsetPI::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemOk:
        return AcceptAndClose();
    case kItemCancel:
        return CancelAndClose();
    case kItemSourceButton:
    case kItemDestinationButton: {
        char path[kPathBufferSize] = "";
        const StatusCode status = UiGetOpenFileName(path, kMeasurementFileKind, GetWindow(), nullptr, nullptr);
        if (status != kStatusOk) return status;
        // A chosen file takes the same way as a dropped one, including the count check and the new
        // run.
        return item == kItemSourceButton ? SetSource(path) : SetDestination(path);
    }
    case kItemSubsetEnable:
        enabled_ = enabled_ != 0 ? 0 : 1;
        UpdateItems();
        return Apply();
    default:
        return TFilterDialog::ItemHit(event, item);
    }
}

// Always makes a new table document, whatever kind the source is, because Run may write whole rows
// straight into its data set. A destination already in the record is released first.
StatusCode TCSubsetPI::CreateDestination(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    if (record->destination != nullptr) record->destination->Release();
    record->destination = nullptr;
    THandleColor* source = record->source;
    // The list that supplies the new values also sets the destination's space: the destination
    // list if there is one, else the source list. With neither, the type found by Prepare stays.
    const ColorDataSet* typed = destinationSet_ != nullptr ? destinationSet_ : sourceSet_;
    if (typed != nullptr) destinationType_ = DataSetGetColorSpace(typed);
    auto* made = new (std::nothrow) THandleTC;
    if (made == nullptr) return kStatusOutOfMemory;
    // The record gets the document before Create can fail, so that the document window finds it
    // there and releases it after a failed run.
    record->destination = made;
    const StatusCode status = made->Create(source->GetWidth(), source->GetHeight(), source->GetCount(), destinationType_);
    if (status != kStatusOk) return kStatusOutOfMemory;
    // Every place keeps its patch, only the values change: its name, sample
    // number and device values stay.
    FilterCopyPatchRecords(source, made);
    return kStatusOk;
}

// Replaces each document colour by the entry paired with the nearest source list colour. For the
// colour 50, 0, 0 and list colours 40, 0, 0 and 53, 4, 0 the squared distances are 100 and 25, so
// entry 1 is taken and contributes a deviation of 5.
StatusCode TCSubsetPI::Run(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr || record->destination == nullptr || sourceSet_ == nullptr)
        return kStatusIllegalArgument;
    THandleColor* document = record->source;
    THandleColor* destination = record->destination;
    const ColorDataType documentType = document->GetColorDataType();
    const ColorDataType setType = DataSetGetColorSpace(sourceSet_);
    // Raw values of two spaces mean different things: only colorimetric
    // colours can be brought into the list's space to be compared.
    if (documentType != setType && (ColorIsColorimetric(documentType) == 0 || ColorIsColorimetric(setType) == 0))
        return kStatusIllegalColorType;
    const int32_t channels = std::min<int32_t>(ColorGetChannelCount(setType), kColorValueChannels);
    const int32_t listCount = DataSetGetCount(sourceSet_);
    std::vector<double> list;
    try {
        // The list is read once into a flat table, as the search passes over it for every patch.
        // Each entry has room for a full colour value, though only the channels of the list's
        // space are compared.
        list.resize(size_t(listCount) * kColorValueChannels);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    StatusCode status = kStatusOk;
    for (int32_t j = 0; j < listCount && status == kStatusOk; ++j)
        status = DataSetGetColor(sourceSet_, j, &list[size_t(j) * kColorValueChannels]);
    std::vector<double> row;
    if (status == kStatusOk && destinationSet_ != nullptr) {
        try {
            // A row of the destination list can have more channels than a colour value, so the
            // buffer takes the larger of the two sizes.
            row.resize(size_t(std::max<int16_t>(destinationSet_->channelCount, kColorValueChannels)));
        } catch (const std::bad_alloc&) {
            return kStatusOutOfMemory;
        }
    }
    const bool spectral = destinationType_ == kColorSpkt;
    double largest = 0;
    const int32_t count = document->GetCount();
    for (int32_t i = 0; i < count && status == kStatusOk; ++i) {
        ColorValue value{};
        status = document->GetColor(i, value.values);
        if (status == kStatusOk && documentType != setType)
            status = ColorConvert(documentType, value, setType, value.values);
        // An empty list offers no nearest entry, so the loop ends before using index 0.
        if (status != kStatusOk || listCount == 0) break;
        int32_t nearest = 0;
        double smallest = std::numeric_limits<double>::infinity();
        for (int32_t j = 0; j < listCount; ++j) {
            const double distance = SquaredDistance(value.values, &list[size_t(j) * kColorValueChannels], channels);
            // The strict comparison lets the first of several equally near entries win, and the
            // infinite start lets any finite distance replace it.
            if (distance < smallest) {
                smallest = distance;
                nearest = j;
            }
        }
        // Keeps the worst of the nearest distances, still squared; the root is taken once for the
        // display.
        largest = std::max(largest, smallest);
        // Spectral rows are copied whole, past the channel limit of a colour value.
        if (spectral && destinationSet_ != nullptr) {
            status = DataSetGetValues(destinationSet_, nearest, row.data());
            if (status == kStatusOk) status = DataSetSetValues(destination->GetDataSet(), i, row.data());
        } else {
            ColorValue replacement{};
            // With no destination list, the patch takes the nearest source list colour itself,
            // which limits the document to the colours of that list.
            status = DataSetGetColor(destinationSet_ != nullptr ? destinationSet_ : sourceSet_, nearest,
                                     replacement.values);
            if (status == kStatusOk) status = destination->SetColor(i, replacement);
        }
    }
    if (IsOpen()) SetItemTextF(kItemDeviation, "Deviation: %g", std::sqrt(largest));
    return status;
}

// ---- Delete Near Patches ---------------------------------------------------

namespace {

// The windows the reference may come from: patch grids showing a document.
bool ShowsDocument(TDialog* dialog)
{
    // The cast gives null for windows of other kinds, so they are not offered for the choice.
    auto* grid = dynamic_cast<TBasicColorDlg*>(dialog);
    return grid != nullptr && grid->GetDocument() != nullptr;
}

} // namespace

// Parameters 0 and 1 are the smallest and largest distance that count as near, at first 0 and 20.
// They are set here so that the initialisation can write them into the fields.
TDeleteNearPatchesPI::TDeleteNearPatchesPI()
{
    SetItemRange(13, 20);
    parameters_[0] = 0;
    parameters_[1] = 20;
}

TDeleteNearPatchesPI::~TDeleteNearPatchesPI()
{
    if (reference_ != nullptr) reference_->Release();
}

StatusCode TDeleteNearPatchesPI::OnInitDialog()
{
    // The reference is chosen before the generic initialisation, so that a cancelled choice ends
    // the filter without setting up its fields.
    auto* chosen = dynamic_cast<TBasicColorDlg*>(UiSelectDocument(ShowsDocument, nullptr));
    if (reference_ != nullptr) reference_->Release();
    // The filter holds a clone of its own, which it must release; an earlier one goes first.
    reference_ = chosen != nullptr && chosen->GetDocument() != nullptr ? chosen->GetDocument()->Clone() : nullptr;
    // The document's own window as reference holds the very patches the
    // filter runs over.
    referenceIsSource_ = chosen != nullptr && static_cast<TKelObject*>(chosen) == LiveLink();
    if (reference_ == nullptr) {
        // Without a reference there is nothing to do: the filter goes at
        // once instead of staying linked, unseen, to the document.
        Close();
        // With a window chosen, a missing reference means that the clone could not be made, which
        // is reported differently from a cancelled choice.
        return chosen == nullptr ? kStatusCancelled : kStatusOutOfMemory;
    }
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    SetItemText(5, "min");
    SetItemText(6, "max");
    return status;
}

StatusCode TDeleteNearPatchesPI::Apply()
{
    // Only a cancelled choice (or a closed filter) leaves no reference.
    if (reference_ == nullptr) return kStatusCancelled;
    return TCGenericFilterDialog::Apply();
}

StatusCode TDeleteNearPatchesPI::Close()
{
    if (reference_ != nullptr) reference_->Release();
    // Cleared so that the destructor or a second Close does not release it again, and so that
    // Apply refuses from now on.
    reference_ = nullptr;
    return TCGenericFilterDialog::Close();
}

// Sets a patch to zero when any reference patch lies within the two distances; the patch keeps its
// place and the count does not change. With limits 0 and 20, the colours 50, 0, 0 and 50, 12, 16
// are exactly 20 apart, which still counts as near.
StatusCode TDeleteNearPatchesPI::TransformColor(double* values)
{
    if (reference_ == nullptr) return kStatusOk;
    const ColorDataType referenceType = reference_->GetColorDataType();
    const int32_t channels = std::min<int32_t>(ColorGetChannelCount(sourceType_), kColorValueChannels);
    const double low = parameters_[0], high = parameters_[1];
    const int32_t count = reference_->GetCount();
    for (int32_t j = 0; j < count; ++j) {
        // A patch is never near itself, only near the other patches.
        if (referenceIsSource_ && j == currentIndex_) continue;
        ColorValue colour{};
        StatusCode status = reference_->GetColor(j, colour.values);
        // The reference colour is brought into the document's space, so the limits are distances
        // in that space. A failed conversion ends the run with its status.
        if (status == kStatusOk) status = ColorConvert(referenceType, colour, sourceType_, colour.values);
        if (status != kStatusOk) return status;
        const double distance = std::sqrt(SquaredDistance(values, colour.values, channels));
        if (low <= distance && distance <= high) {
            std::fill(values, values + kColorValueChannels, 0.0);
            // One near patch is enough. Going on would compare the remaining reference patches
            // with the zeros just written.
            break;
        }
    }
    return kStatusOk;
}

// The three makers ignore their arguments and give null when memory runs out.
TFilterDialog* NewFindRegionFilter(int32_t, intptr_t) { return new (std::nothrow) TCSearchPI; }

TFilterDialog* NewPatchSelectorFilter(int32_t, intptr_t) { return new (std::nothrow) TCSubsetPI; }

TFilterDialog* NewDeleteNearPatchesFilter(int32_t, intptr_t) { return new (std::nothrow) TDeleteNearPatchesPI; }
