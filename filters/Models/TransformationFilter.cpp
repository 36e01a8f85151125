// The transformation filter: two measured lists, the patch selection of the
// interpolation, the optional gamut mapping, and runs into colours or spectra.
#include "filters/Models/TransformationFilter.h"

#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Objects/KelEvent.h"
#include "gamut/DataSetTrafo.h"
#include "gamut/GamutMapping.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/Gfx.h"

#include <new>

namespace {

enum : int16_t {
    kItemOk = 1,
    kItemCancel = 2,
    kItemSourceButton = 4,
    kItemDestinationButton = 5,
    kItemEnable = 6,
    kItemPatchSelection = 7,
    kItemInterpolation = 9,
    kItemGamutMapping = 11,
    kItemSourceName = 12,
    kItemDestinationName = 13,
};

// The file kind of measurement data in the open dialog: text under every
// extension it comes with, and CXF, which the list's reader takes too.
constexpr int32_t kMeasurementFileKind = 34;
// The selector the filter starts with: choice 2 of the five.
constexpr int32_t kDefaultSelectorChoice = 2;

// The chooser's selection number goes straight to DataSetNeighbourStrategyByChoice, so the order
// of these entries must follow that function's numbering.
const char* const kPatchSelectionEntries[] = {"FindPatches1", "FindPatches2", "FindPatches3", "FindPatches4",
                                              "FindPatches5"};
const char* const kInterpolationEntries[] = {"TCInterpolation1", "TCInterpolation2", "TCInterpolation3"};

} // namespace

TCTrafoDlg::TCTrafoDlg() : chosenSelector_(DataSetNeighbourStrategyByChoice(kDefaultSelectorChoice))
{
    SetDialogNumber(kTransformationDialog);
}

// The selector is put back first, for a filter destroyed after Prepare without a run. The filter
// owns both lists and trafo_, while mapping_ is a component reference that it releases.
TCTrafoDlg::~TCTrafoDlg()
{
    RestoreSelector();
    DataSetFree(source_);
    DataSetFree(destination_);
    DataSetTrafoFree(trafo_);
    if (mapping_ != nullptr) mapping_->Release();
}

// The neighbour strategy is set outside this object, so it outlives the filter unless it is put
// back. After two Prepare calls in a row savedSelector_ still holds the strategy from before the
// first, and the second merely installs the current choice.
void TCTrafoDlg::InstallSelector()
{
    // Only the first install of a series remembers what was there: a second
    // one would take our own choice for the original.
    if (!selectorInstalled_) {
        savedSelector_ = DataSetSetNeighbourStrategy(chosenSelector_);
        selectorInstalled_ = true;
    } else {
        DataSetSetNeighbourStrategy(chosenSelector_);
    }
}

// Does nothing unless a selector is installed, so the exit paths can each call it without knowing
// whether another already has. Clearing the flag lets the next install save a fresh original.
void TCTrafoDlg::RestoreSelector()
{
    if (!selectorInstalled_) return;
    DataSetSetNeighbourStrategy(savedSelector_);
    selectorInstalled_ = false;
}

StatusCode TCTrafoDlg::OnInitDialog()
{
    if (trafo_ == nullptr) {
        const StatusCode status = DataSetTrafoCreate(&trafo_);
        if (status != kStatusOk) return status;
    }
    // A missing mapping component is no error: the pointer stays null, the check box is disabled
    // below and Prepare works without mapping.
    if (mapping_ == nullptr) mapping_ = static_cast<TGamutMapping*>(ComponentCreate("DefaultGamutMapping"));
    const StatusCode status = TFilterDialog::OnInitDialog();
    // The item numbers below belong to this one dialog. With another dialog number only trafo_,
    // mapping_ and the base class are set up.
    if (dialogNumber_ != kTransformationDialog) return status;
    AcceptFiles(true);
    SetItemFocus(kItemOk);
    UpdateControls();
    patchChooser_.Attach(this, kItemPatchSelection);
    for (const char* entry : kPatchSelectionEntries) patchChooser_.AddItem(entry);
    patchChooser_.SetSelection(kDefaultSelectorChoice);
    interpolationChooser_.Attach(this, kItemInterpolation);
    for (const char* entry : kInterpolationEntries) interpolationChooser_.AddItem(entry);
    interpolationChooser_.SetSelection(1);
    // Every run interpolates the one way the data-set transform knows; a
    // choice here would change nothing, so the chooser is shown but idle.
    EnableItem(kItemInterpolation, false);
    if (mapping_ == nullptr) {
        SetItemText(kItemGamutMapping, "Gamut Mapping (not available)");
        EnableItem(kItemGamutMapping, false);
    }
    return status;
}

// Derives the state of the controls from the fields, so call it after changing a list or a flag.
// Gamut mapping is offered only for a colorimetric source list, and OK needs both lists.
void TCTrafoDlg::UpdateControls()
{
    SetItemValue(kItemEnable, enabled_);
    SetItemValue(kItemGamutMapping, gamutMappingOn_);
    const bool colorimetricSource = source_ != nullptr && ColorIsColorimetric(DataSetGetColorSpace(source_)) != 0;
    EnableItem(kItemGamutMapping, mapping_ != nullptr && colorimetricSource);
    EnableItem(kItemOk, source_ != nullptr && destination_ != nullptr);
}

StatusCode TCTrafoDlg::LoadList(const char* path, ColorDataSet** list, int16_t field)
{
    // The old list goes before the new one is read, so a failed read leaves none in use and
    // UpdateControls then disables OK. The pointer is cleared at once so that the destructor can't
    // free the same list again.
    DataSetFree(*list);
    *list = nullptr;
    const StatusCode status = DataSetLoadAnyFile(path, 0, false, false, list);
    // The field names the list in use: none after a failed read.
    SetItemText(field, status == kStatusOk ? PathGetFileName(path) : "");
    // Must follow the load: list points at source_ or destination_, and those are the fields this
    // call examines.
    UpdateControls();
    return status == kStatusOk ? Apply() : status;
}

StatusCode TCTrafoDlg::LoadSource(const char* path) { return LoadList(path, &source_, kItemSourceName); }

StatusCode TCTrafoDlg::LoadDestination(const char* path)
{
    return LoadList(path, &destination_, kItemDestinationName);
}

StatusCode TCTrafoDlg::ChooseAndLoad(bool source)
{
    char path[kPathBufferSize] = "";
    const StatusCode status = UiGetOpenFileName(path, kMeasurementFileKind, GetWindow(), nullptr, nullptr);
    if (status != kStatusOk) return status;
    return source ? LoadSource(path) : LoadDestination(path);
}

StatusCode TCTrafoDlg::ItemHit(TKelEvent*, int16_t item)
{
    switch (item) {
    case kItemOk:
        return AcceptAndClose();
    case kItemCancel:
        return CancelAndClose();
    case kItemSourceButton:
    case kItemDestinationButton:
        return ChooseAndLoad(item == kItemSourceButton);
    case kItemEnable:
        enabled_ = enabled_ != 0 ? 0 : 1;
        UpdateControls();
        return Apply();
    case kItemPatchSelection:
        // A selection without a matching function gives null and keeps the previous selector. The
        // new one is only noted here; InstallSelector puts it in force at the next Prepare.
        if (DataSetNeighbourFunction chosen = DataSetNeighbourStrategyByChoice(patchChooser_.GetSelection())) {
            chosenSelector_ = chosen;
        }
        return Apply();
    case kItemGamutMapping:
        gamutMappingOn_ = gamutMappingOn_ != 0 ? 0 : 1;
        UpdateControls();
        return Apply();
    default:
        return kStatusOk;
    }
}

// The drop point decides which list is read: the file must land on one of the two name fields. A
// drop elsewhere, or an event without a position, is ignored and still answers success.
StatusCode TCTrafoDlg::HandleDroppedFile(TKelEvent* event, const char* path)
{
    uint32_t where = 0;
    if (event == nullptr || event->GetWhere(&where) != kStatusOk) return kStatusOk;
    if (ItemContainsPoint(kItemSourceName, where)) return LoadSource(path);
    if (ItemContainsPoint(kItemDestinationName, where)) return LoadDestination(path);
    return kStatusOk;
}

StatusCode TCTrafoDlg::Close()
{
    AcceptFiles(false);
    RestoreSelector();
    return TFilterDialog::Close();
}

// The base class's Prepare comes before the check of the source list's space, which needs
// sourceType_. Every return above InstallSelector leaves the neighbour strategy untouched; after
// it, a failure has to restore the strategy. On success it stays installed for the run.
StatusCode TCTrafoDlg::Prepare(FilterIORecord* record)
{
    if (source_ == nullptr || destination_ == nullptr) return kStatusCancelled;
    StatusCode status = TFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    if (DataSetGetColorSpace(source_) != sourceType_) return kStatusIllegalColorType;
    destinationType_ = DataSetGetColorSpace(destination_);
    // Null when the option is off or the component is missing; the transform is then set up
    // without a mapping.
    TGamutMapping* mapping = gamutMappingOn_ != 0 ? mapping_ : nullptr;
    if (mapping != nullptr) {
        status = mapping->SetGamut(source_);
        if (status == kStatusOk) status = mapping->Prepare();
        if (status != kStatusOk) return status;
    }
    // Covers a filter that is prepared without its dialog having been opened, where OnInitDialog
    // never created the transform.
    if (trafo_ == nullptr) {
        status = DataSetTrafoCreate(&trafo_);
        if (status != kStatusOk) return status;
    }
    InstallSelector();
    status = DataSetTrafoInit(trafo_, source_, destination_, mapping);
    if (status != kStatusOk) RestoreSelector();
    return status;
}

// Prepare has already installed the selector by now, so a failure here must undo that instead of
// relying on a later Run.
StatusCode TCTrafoDlg::CreateDestination(FilterIORecord* record)
{
    const StatusCode status = TFilterDialog::CreateDestination(record);
    if (status != kStatusOk) RestoreSelector();
    return status;
}

// The result is built in its own array and copied back only on success, so a failed colour leaves
// values unchanged.
StatusCode TCTrafoDlg::TransformColor(double* values)
{
    ColorValue colour{};
    for (int i = 0; i < kColorValueChannels; ++i) colour.values[i] = values[i];
    colour.type = sourceType_;
    double result[kColorValueChannels] = {};
    const StatusCode status = DataSetTrafoApply(sourceType_, colour, destinationType_, result, trafo_);
    if (status != kStatusOk) return status;
    for (int i = 0; i < kColorValueChannels; ++i) values[i] = result[i];
    return kStatusOk;
}

// A spectral destination needs kSpectrumBands values per patch, which doesn't fit TransformColor's
// colour array, so that case interpolates directly between the two lists and stores spectra. All
// branches meet at the end, so the selector is restored after a failure too.
StatusCode TCTrafoDlg::Run(FilterIORecord* record)
{
    StatusCode status = kStatusOk;
    if (destinationType_ != kColorSpkt) {
        status = TFilterDialog::Run(record);
    } else if (record == nullptr || record->source == nullptr || record->destination == nullptr) {
        status = kStatusIllegalArgument;
    } else {
        for (int32_t i = 0; i < count_ && status == kStatusOk; ++i) {
            double colour[kColorValueChannels] = {};
            double spectrum[kSpectrumBands] = {}; // every band of the destination list
            status = record->source->GetColor(i, colour);
            if (status == kStatusOk) status = DataSetInterpolateIndexed(source_, destination_, colour, spectrum,
                                                                        nullptr, nullptr);
            if (status == kStatusOk) status = record->destination->SetSpectrum(i, spectrum);
        }
    }
    RestoreSelector();
    return status;
}

// Catches the case where Prepare succeeded but Run didn't take place; after a normal run the call
// has no effect.
StatusCode TCTrafoDlg::AfterRun(FilterIORecord*)
{
    RestoreSelector();
    return kStatusOk;
}

TFilterDialog* NewTransformationFilter(int32_t, intptr_t) { return new (std::nothrow) TCTrafoDlg; }
