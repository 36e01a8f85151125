// The colorimetric interpretation filter: the kind chooser, the remembered
// kind, and the mapping of the destination set after the copy.
#include "filters/Colorimetric/RelativeCIEDialog.h"

#include "colordata/Documents/ColorDocument.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "gamut/WhiteBlack/GamutMapDataSet.h"
#include "ui/Windows/MainObj.h"

namespace {

enum : int16_t { kItemOk = 1, kItemCancel = 2, kItemKind = 5 };

} // namespace

// A row's position is the chooser's entry less one, while the kind number is what goes to the
// mapping and into the preferences; renumbering a kind would change the meaning of a stored
// choice. The first four rows are the short variant, so their order matters.
const RelativeCIEKind kRelativeCIEKinds[kRelativeCIEAllEntries] = {
    {"None", 0},
    {"Relative Lightness", 1},
    {"Relative White", 2},
    {"Black Offset", 9},
    {"Relative Black", 3},
    {"Von Kries", 8},
    {"Perceptual NB 4 Paper Gray", 6},
    {"Perceptual NB4 Neutral Gray", 7},
    {"Perceptual CIECAM", 11},
    {"PaperGrey2", 15},
    {"PaperGrey2 BPC", 16},
    {"PaperGrey2 CIECAM", 17},
    {"PaperGrey2 CIECAM BPC", 18},
    {"Perceptual CIECAM BPC", 19},
};

TRelativeCIEDialog::TRelativeCIEDialog(int32_t variant) : variant_(variant != 0 ? 1 : 0)
{
    SetDialogNumber(kRelativeCIEDialog);
    kind_ = static_cast<int32_t>(PListGetInt(UiMainPrefs(), kRelativeCIEKindKey, 0));
}

// Stores whatever kind_ holds when the object goes, and the next constructor starts from it;
// without a preference list nothing is written.
TRelativeCIEDialog::~TRelativeCIEDialog()
{
    if (PropertyList* prefs = UiMainPrefs()) PListSetInt(prefs, kRelativeCIEKindKey, kind_);
}

StatusCode TRelativeCIEDialog::OnInitDialog()
{
    const StatusCode status = TFilterDialog::OnInitDialog();
    if (status != kStatusOk || dialogNumber_ != kRelativeCIEDialog) return status;
    SetItemFocus(kItemOk);
    chooser_.Attach(this, kItemKind);
    const int32_t entries = variant_ == 0 ? kRelativeCIEShortEntries : kRelativeCIEAllEntries;
    int32_t selected = 0;
    for (int32_t i = 0; i < entries; ++i) {
        chooser_.AddItem(kRelativeCIEKinds[i].text);
        // Entries count from 1, so 0 means no match: kind 9 is found at i = 3 and selects entry 4,
        // while kind 8 in the short variant leaves 0.
        if (kRelativeCIEKinds[i].kind == kind_) selected = i + 1;
    }
    // A kind this variant does not list stays in force with nothing selected.
    chooser_.SetSelection(selected);
    return kStatusOk;
}

StatusCode TRelativeCIEDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemOk:
        return AcceptAndClose();
    case kItemCancel:
        return CancelAndClose();
    case kItemKind: {
        const int32_t entry = chooser_.GetSelection();
        // Entry 0 would index row -1; a value outside the table leaves kind_ alone and applies
        // nothing.
        if (entry < 1 || entry > kRelativeCIEAllEntries) return kStatusOk;
        kind_ = kRelativeCIEKinds[entry - 1].kind;
        return Apply();
    }
    default:
        (void)event;
        return kStatusOk;
    }
}

StatusCode TRelativeCIEDialog::Run(FilterIORecord* record)
{
    const StatusCode status = TFilterDialog::Run(record);
    if (status != kStatusOk) return status;
    // The base run must come first, because the mapping changes the destination set in place and
    // needs the copied patches there.
    return GamutMapDataSet(record->destination->GetDataSet(), kind_, kColorNone, nullptr, nullptr, 0);
}
