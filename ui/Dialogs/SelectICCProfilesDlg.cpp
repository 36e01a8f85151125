// The profile-selection dialog of ICC conversions.
#include "ui/Dialogs/SelectICCProfilesDlg.h"

#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Languages.h"
#include "icc/Profile/IccHeaderCheck.h"
#include "icc/Profile/IccProfile.h"
#include "ui/Windows/MainObj.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Runs a modal dialog that edits an IccConversionSettings record in place. OnInitDialog fills the
// controls and calls LoadDefaults, which reads the stored choice into the record and passes its
// paths to SetProfile. Buttons, drops and the exchange also end in SetProfile, which opens the
// profile through GetProfileLabel and notes its spaces in spaces_ and connections_. UpdateState
// then works out the output space from those arrays and the valid flags and decides whether OK is
// enabled, so it has to follow changes to a profile or check box. OK writes the record back to the
// preferences, while the recent list is stored however the dialog ends.
enum : int16_t {
    kItemOk = 1,
    kItemCancel = 2,
    kItemSourceLabel = 4,
    kItemSource = 5,
    kItemProofCheck = 6,
    kItemProof = 7,
    kItemDestCheck = 8,
    kItemDest = 9,
    kItemOptionsLabel = 10,
    kItemSourceIntent = 11,
    kItemProofIntent = 12,
    kItemQualityLabel = 13,
    kItemQuality = 14,
    kItemChooseSource = 16,
    kItemChooseProof = 17,
    kItemChooseDest = 18,
    kItemExchange = 20,
    kItemEngine = 22,
    kItemOutput = 23,
    kItemRecentSource = 24,
    kItemRecentProof = 25,
    kItemRecentDest = 26,
};

// The language texts of the items; each item's number is its text's number
// less 80000.
constexpr int16_t kTextItems[] = {kItemOk, kItemCancel, kItemSourceLabel, kItemProofCheck, kItemDestCheck,
                                  kItemOptionsLabel, kItemQualityLabel};
constexpr int32_t kTextBase = 80000;
constexpr int32_t kIntentTexts[] = {80051, 80052, 80053, 80054};

constexpr const char* kDefaultsKey = "SIPDefaults";
constexpr const char* kRecentKey = "RecentICCprofiles";

// The engines of the chooser's items 1..3.
constexpr int32_t kEngineOfItem[] = {kIccSettingsEngineOwn, kIccSettingsEngineSystem, kIccSettingsEnginePlugin};

// The label field of a slot's choose and recent buttons.
int16_t FieldOfButton(int16_t item)
{
    // The default branch answers kItemDest for any other item too, so callers must pass one of the
    // six choose or recent buttons, as ItemHit does through TakeProfile.
    switch (item) {
    case kItemChooseSource: case kItemRecentSource: return kItemSource;
    case kItemChooseProof: case kItemRecentProof: return kItemProof;
    default: return kItemDest;
    }
}

void FillIntents(TChooser* chooser)
{
    // The order matters: the intent is stored counting from 0 and the chooser counts from 1, so
    // inserting an entry would shift the meaning of stored intents.
    for (int32_t text : kIntentTexts) chooser->AddItem(LangGetString(text));
    chooser->AddItem("Colorimeric BPC");
}

// Both colorimetric or both not (a device link's connection space is a
// device space).
bool SameKind(ColorDataType a, ColorDataType b) { return (ColorIsColorimetric(a) != 0) == (ColorIsColorimetric(b) != 0); }

} // namespace

// ---- TICCEngineChooser -------------------------------------------------------

StatusCode TICCEngineChooser::FitDropDown()
{
    // The three entries must stay in the order of kEngineOfItem, because GetEngine turns the
    // item's position into the engine. The switch on the engine in OnInitDialog does the reverse
    // and has to change with them.
    const StatusCode status = TChooser::FitDropDown();
    if (status != kStatusOk) return status;
    AddItem("KeloSync");
    AddItem("ICM");
    return AddItem("sample ICC");
}

int32_t TICCEngineChooser::GetEngine()
{
    // Items count from 1 and the table from 0: item 2, "ICM", reads kEngineOfItem[1]. The range
    // check keeps a missing selection from indexing outside the table.
    const int32_t item = GetSelection();
    return item >= 1 && item <= 3 ? kEngineOfItem[item - 1] : 0;
}

// ---- TSelectICCProfilesDlg ---------------------------------------------------

TSelectICCProfilesDlg::TSelectICCProfilesDlg(IccConversionSettings* settings)
    : settings_(settings), recent_(kRecentICCProfileCount)
{
    SetDialogNumber(kSelectICCProfilesDialog);
    // The list is fetched once and kept, so LoadDefaults and SaveDefaults work on the same one.
    // Both cope with a null pointer.
    defaults_ = PListGetOrAddList(UiMainPrefs(), kDefaultsKey);
}

// Close stores the list as well; this call covers a dialog destroyed without passing through
// Close. After a normal close it saves the same list again.
TSelectICCProfilesDlg::~TSelectICCProfilesDlg() { StoreRecent(); }

void TSelectICCProfilesDlg::StoreRecent()
{
    // A list that was never loaded would replace the stored one with nothing.
    if (!recentLoaded_) return;
    if (PropertyList* list = PListGetOrAddList(UiMainPrefs(), kRecentKey)) recent_.Save(list);
}

StatusCode TSelectICCProfilesDlg::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    // Only OK answers 0: closing the window in any other way cancels.
    result_ = kStatusCancelled;
    AcceptFiles(true);
    recent_.Load(PListGetList(UiMainPrefs(), kRecentKey));
    // From here on StoreRecent may write. Before this point recent_ is merely empty, not known to
    // be what the user has stored.
    recentLoaded_ = true;

    // Item 1 (OK) reads text 80001 and item 13 (the quality label) text 80013, so renumbering an
    // item in the enum also changes which text it gets.
    for (int16_t item : kTextItems) SetItemText(item, LangGetString(kTextBase + item));
    for (int16_t item : {kItemSource, kItemProof, kItemDest}) SetItemText(item, "");

    sourceIntent_.Attach(this, kItemSourceIntent);
    FillIntents(&sourceIntent_);
    sourceIntent_.SetSelection(1);
    proofIntent_.Attach(this, kItemProofIntent);
    FillIntents(&proofIntent_);
    proofIntent_.SetSelection(1);
    engine_.Attach(this, kItemEngine);
    quality_.Attach(this, kItemQuality);
    quality_.AddItem("Better");
    quality_.AddItem("Faster");

    SetItemFocus(kItemOk);
    // Without a record the dialog still opens with its texts and lists filled, but there is
    // nothing to show or edit; ItemHit then leaves everything to the base class.
    if (settings_ == nullptr) return status;
    LoadDefaults();

    // This must come after LoadDefaults, since the stored defaults can bring in an intent beyond
    // the last one the choosers offer. Such a value falls back to 0, the first entry.
    for (int16_t& intent : settings_->intents)
        if (intent > kIccSettingsIntentBpc) intent = 0;
    SetItemValue(kItemDestCheck, settings_->valid[kIccSettingsDestination] != 0 ? 1 : 0);
    SetItemValue(kItemProofCheck, settings_->valid[kIccSettingsProof] != 0 ? 1 : 0);
    // Stored intent 2 selects item 3. ItemHit converts back with IccIntentFromChooser.
    sourceIntent_.SetSelection(settings_->intents[0] + 1);
    proofIntent_.SetSelection(settings_->intents[1] + 1);
    switch (settings_->engine) {
    case 1: engine_.SetSelection(1); break;
    // Engines 2 and 3 share the second entry. Showing engine 2 this way does not alter the record;
    // it is replaced only when the user picks from the chooser.
    case 2: case 3: engine_.SetSelection(2); break;
    case 6: engine_.SetSelection(3); break;
    default: break;  // engine 4 of the filters: the chooser stays as it is
    }
    // "Better" is item 1 and stands for quality 1, "Faster" is item 2 and stands for quality 0.
    // Any other stored value leaves the chooser's selection alone.
    if (settings_->quality == 1) quality_.SetSelection(1);
    if (settings_->quality == 0) quality_.SetSelection(2);
    // Comes last because it needs the spaces that SetProfile recorded during LoadDefaults and the
    // final valid flags.
    UpdateState();
    return status;
}

StatusCode TSelectICCProfilesDlg::Close()
{
    AcceptFiles(false);
    StoreRecent();
    return TDialog::Close();
}

StatusCode TSelectICCProfilesDlg::LoadDefaults()
{
    if (settings_ == nullptr) return kStatusIllegalArgument;
    // Stored defaults are read over the caller's record before any path is used, so the profiles
    // shown below are those of the merged record.
    if (defaults_ != nullptr) IccReadConversionSettings(settings_, defaults_);
    SetProfile(kItemSource, settings_->profiles[kIccSettingsSource].Path());
    // Destination and proof are set only when already in use, because SetProfile ticks the slot's
    // box and would otherwise switch on a slot that was stored as off.
    if (settings_->valid[kIccSettingsDestination] != 0)
        SetProfile(kItemDest, settings_->profiles[kIccSettingsDestination].Path());
    if (settings_->valid[kIccSettingsProof] != 0) SetProfile(kItemProof, settings_->profiles[kIccSettingsProof].Path());
    return kStatusOk;
}

StatusCode TSelectICCProfilesDlg::SaveDefaults()
{
    if (settings_ == nullptr || defaults_ == nullptr) return kStatusOk;
    return IccWriteConversionSettings(settings_, defaults_);
}

StatusCode TSelectICCProfilesDlg::GetProfileLabel(const char* path, char* label, size_t size, ColorDataType* space,
                                                  ColorDataType* connection)
{
    if (path == nullptr || path[0] == '\0') {
        if (label != nullptr && size > 0) std::snprintf(label, size, "???");
        if (space != nullptr) *space = static_cast<ColorDataType>(-1);
        if (connection != nullptr) *connection = static_cast<ColorDataType>(-1);
        return kStatusFileNotFound;
    }
    FileSpec file;
    StatusCode status = PathSet(&file, path);
    if (status != kStatusOk) return status;
    IccProfile* profile = nullptr;
    status = IccOpenProfile(&profile, &file);
    if (status != kStatusOk) return status;
    const ColorDataType colorSpace = IccGetColorSpace(profile);
    const ColorDataType pcs = IccGetPCS(profile);
    IccHeader header{};
    status = IccGetHeader(profile, &header);
    // The profile is freed before the status is looked at, so a failed header read or a refused
    // header releases it as well. The two spaces were copied out beforehand.
    IccFreeProfile(profile);
    // A header no engine takes is refused when it is chosen.
    if (status == kStatusOk)
        status = IccCheckHeaderNames(header.version, header.colorSpace, header.pcs);
    if (status != kStatusOk) return status;
    char spaceText[8], pcsText[8];
    std::string text = std::string(PathGetFileName(path)) + " (" + ColorTagToText(colorSpace, spaceText);
    if (!ColorIsColorimetric(pcs)) text += std::string("-") + ColorTagToText(pcs, pcsText);
    text += ")";
    // A label longer than the buffer is cut to size, terminator included.
    if (label != nullptr && size > 0) std::snprintf(label, size, "%s", text.c_str());
    if (space != nullptr) *space = colorSpace;
    if (connection != nullptr) *connection = pcs;
    return kStatusOk;
}

StatusCode TSelectICCProfilesDlg::SetProfile(int16_t item, const char* path)
{
    if (settings_ == nullptr) return kStatusIllegalArgument;
    int slot = 0;
    int16_t check = 0;
    switch (item) {
    case kItemSource: slot = kIccSettingsSource; break;
    case kItemProof: slot = kIccSettingsProof; check = kItemProofCheck; break;
    case kItemDest: slot = kIccSettingsDestination; check = kItemDestCheck; break;
    default: return kStatusIllegalArgument;
    }
    char label[kDlgTextLimit];
    ColorDataType space = 0, connection = 0;
    StatusCode status = GetProfileLabel(path, label, sizeof label, &space, &connection);
    if (status != kStatusOk) return status;
    FileSpec file;
    status = PathSet(&file, path);
    if (status != kStatusOk) return status;
    // Everything that can fail lies above this line, so the record, the two space arrays and the
    // field's text change together or not at all.
    settings_->profiles[slot] = file;
    spaces_[slot] = space;
    connections_[slot] = connection;
    SetItemText(item, label);
    if (slot == kIccSettingsSource) {
        // The source space is taken over here because UpdateState never derives it from spaces_;
        // it only adjusts the value it finds.
        settings_->sourceOverride = space;
        settings_->valid[slot] = 1;
        return kStatusOk;
    }
    if (slot == kIccSettingsDestination) settings_->destOverride = space;
    if (GetItemValue(check) == 0) {
        // As a click on the box would.
        SetItemValue(check, 1);
        settings_->valid[slot] = 1;
    }
    return kStatusOk;
}

StatusCode TSelectICCProfilesDlg::UpdateState()
{
    if (settings_ == nullptr) return kStatusIllegalArgument;
    IccConversionSettings& s = *settings_;
    // A gray document accepts a CMYK profile: the override becomes gray, so the comparison with
    // documentSource below holds. The destination gets the same treatment after its space has been
    // worked out.
    if (s.documentSource == kColorGray && s.sourceOverride == kColorCMYK) s.sourceOverride = kColorGray;
    const bool proof = s.valid[kIccSettingsProof] != 0;
    const bool dest = s.valid[kIccSettingsDestination] != 0;
    // Recomputed on every call, replacing what SetProfile put there, because the output space also
    // depends on which slots are ticked.
    s.destOverride = IccSettingsOutputSpace(s.valid, spaces_, connections_);
    if (s.documentDest == kColorGray && s.destOverride == kColorCMYK) s.destOverride = kColorGray;

    bool ok = s.sourceOverride != 0 && s.destOverride != 0;
    // A document space of 0 sets no condition; any other value must equal the override exactly.
    ok = ok && (s.documentSource == 0 || s.documentSource == s.sourceOverride);
    ok = ok && (s.documentDest == 0 || s.documentDest == s.destOverride);
    const bool source = s.valid[kIccSettingsSource] != 0;
    const ColorDataType* pcs = connections_;
    // Indexes 0, 1 and 2 are source, proof and destination. The connection spaces need only be of
    // the same kind, not equal. With proof ticked but no destination, neither test applies.
    if (source && dest && !proof) ok = ok && SameKind(pcs[0], pcs[2]);
    if (source && dest && proof) ok = ok && SameKind(pcs[0], pcs[1]) && SameKind(pcs[0], pcs[2]);
    SetItemEnabled(kItemOk, ok);

    char text[8];
    return SetItemTextF(kItemOutput, "Output: %s", ColorTagToText(s.destOverride, text));
}

StatusCode TSelectICCProfilesDlg::ChooseRecentProfile(char* path, UiWindow owner)
{
    if (path == nullptr) return kStatusIllegalArgument;
    TRecentFilesDialog dialog(&recent_);
    const StatusCode status = dialog.RunModal(0, owner);
    if (status != kStatusOk) return status;
    const char* entry = recent_.Get(dialog.GetSelectedIndex());
    if (entry == nullptr) return kStatusCancelled;
    // The entry is copied out, so the path later handed to recent_.Add does not point into the
    // list being changed. The caller's buffer must hold kPathBufferSize bytes.
    std::snprintf(path, kPathBufferSize, "%s", entry);
    return kStatusOk;
}

StatusCode TSelectICCProfilesDlg::TakeProfile(int16_t item, const char* path)
{
    recent_.Add(path);
    return SetProfile(FieldOfButton(item), path);
}

StatusCode TSelectICCProfilesDlg::ItemHit(TKelEvent* event, int16_t item)
{
    if (settings_ == nullptr) return TDialog::ItemHit(event, item);
    switch (item) {
    case kItemOk:
        // Only OK saves the defaults; Cancel leaves the stored ones as they were, even though the
        // record may have changed. result_ is set before Close, replacing the cancelled status
        // from OnInitDialog.
        SaveDefaults();
        result_ = kStatusOk;
        Close();
        return kStatusOk;
    case kItemCancel:
        Close();
        return kStatusCancelled;
    case kItemProofCheck:
    case kItemDestCheck:
        settings_->valid[item == kItemProofCheck ? kIccSettingsProof : kIccSettingsDestination] =
            GetItemValue(item) != 0 ? 1 : 0;
        return UpdateState();
    case kItemSourceIntent:
        settings_->intents[0] = IccIntentFromChooser(sourceIntent_.GetSelection());
        return kStatusOk;
    case kItemProofIntent:
        settings_->intents[1] = IccIntentFromChooser(proofIntent_.GetSelection());
        return kStatusOk;
    case kItemQuality:
        settings_->quality = quality_.GetSelection() == 1 ? 1 : 0;
        return kStatusOk;
    case kItemEngine:
        settings_->engine = engine_.GetEngine();
        return kStatusOk;
    case kItemChooseSource:
    case kItemChooseProof:
    case kItemChooseDest: {
        FileSpec chosen;
        StatusCode status = ChooseProfileFile(&chosen);
        if (status == kStatusOk) status = TakeProfile(item, chosen.Path());
        // Runs after a failure too, but the status returned is that of the choice.
        UpdateState();
        return status;
    }
    case kItemRecentSource:
    case kItemRecentProof:
    case kItemRecentDest: {
        char chosen[kPathBufferSize] = "";
        StatusCode status = ChooseRecentProfile(chosen, GetWindow());
        if (status == kStatusOk) status = TakeProfile(item, chosen);
        UpdateState();
        return status;
    }
    case kItemExchange: {
        // A copy, not a reference: the next call overwrites the source slot, and the old path is
        // still needed for the destination.
        const FileSpec previousSource = settings_->profiles[kIccSettingsSource];
        SetProfile(kItemSource, settings_->profiles[kIccSettingsDestination].Path());
        SetProfile(kItemDest, previousSource.Path());
        return UpdateState();
    }
    default:
        return kStatusOk;
    }
}

StatusCode TSelectICCProfilesDlg::HandleDroppedFile(TKelEvent* event, const char* path)
{
    if (event == nullptr || path == nullptr) return kStatusOk;
    uint32_t where = 0;
    const StatusCode found = event->GetWhere(&where);
    if (found != kStatusOk) return found;
    // The path joins the recent list wherever it was dropped; a drop outside all the targets sets
    // no slot and still returns kStatusOk.
    recent_.Add(path);
    const struct {
        int16_t field, button;
    } targets[] = {{kItemSource, kItemChooseSource}, {kItemDest, kItemChooseDest}, {kItemProof, kItemChooseProof}};
    StatusCode status = kStatusOk;
    for (const auto& target : targets) {
        if (ItemContainsPoint(target.field, where) || ItemContainsPoint(target.button, where)) {
            status = SetProfile(target.field, path);
            break;
        }
    }
    UpdateState();
    return status;
}

StatusCode RunSelectICCProfilesDlg(IccConversionSettings* settings)
{
    if (settings == nullptr) return kStatusIllegalArgument;
    TSelectICCProfilesDlg dialog(settings);
    return dialog.RunModal(0, nullptr);
}
