// The colour appearance filter: its controls, the deferred re-run on the
// dialog's timer, and one colour through the chosen model.
#include "filters/Appearance/ColorAppearanceDialog.h"

#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "filters/Appearance/AppearanceControls.h"

namespace {

// Takes whites, viewing conditions and a model from the dialog's items, then sends a colour
// forward through the model under the source conditions and back under the destination ones, or
// through one chromatic adaptation. Typed fields are not stored when they are hit: ItemHit
// schedules a re-run, and ReadParameters takes the values from the fields. Prepare must accept the
// whites and conditions before TransformColor runs, as TransformColor does not check them again.
// Both sides share one conditions white, held as two equal copies.
enum : int16_t {
    kItemOk = 1,
    kItemCancel = 2,
    kItemConditionsWhiteChooser = 4,
    kItemConditionsWhite = 5,
    kItemFirstModel = 6,
    kItemLastModel = 10,
    kItemSourceWhiteChooser = 12,
    kItemSourceWhite = 13,
    kItemSourceLuminance = 15,
    kItemSourceBackground = 17,
    kItemSourceMedium = 19,
    kItemSourceSurround = 21,
    kItemDestinationWhiteChooser = 23,
    kItemDestinationWhite = 24,
    kItemDestinationLuminance = 26,
    kItemDestinationBackground = 28,
    kItemDestinationMedium = 30,
    kItemDestinationSurround = 32,
    kItemAdaptation = 34,
    kItemAdaptationBackground = 36,
    kItemOutputLab = 37,
    kItemEnable = 38,
};

// The position of a text is the adaptation kind it selects, because ItemHit stores the entry less
// 1. Picking "Sharp", the third entry, stores 2, so reordering the texts changes which transform
// runs.
const char* const kAdaptationTexts[] = {
    "Default", "CAT02", "Sharp", "Bradford (CIECAM97s and ICC)", "CMCCAM2000 (CIECAM97srev)", "VonKries",
    "Wrong VonKries (Standart Lab CAT)",
};
// Must equal the number of texts above. The chooser is filled from the array itself, but ItemHit
// checks the entry against this count, so a text added without raising it could be picked and
// would give kStatusCancelled.
constexpr int32_t kAdaptationEntries = 7;

// Tells Prepare whether the conditions matter. The two adaptation models work from the source and
// destination whites alone.
bool UsesConditions(int32_t model)
{
    return model == kAppearanceModelCIECAM97s || model == kAppearanceModelRLAB || model == kAppearanceModelLLAB;
}

} // namespace

TColorAppearanceDialog::TColorAppearanceDialog()
{
    SetDialogNumber(kColorAppearanceDialog);
    // The document stays as it is until the user presses OK or ticks "Enable".
    enabled_ = 0;
}

StatusCode TColorAppearanceDialog::OnInitDialog()
{
    // The members get their defaults before the base class initialises, so they hold usable whites
    // and conditions even if that fails or the dialog has another number.
    for (int c = 0; c < 3; ++c) sourceWhite_[c] = destinationWhite_[c] = WhitePointTable[kWhiteD50][c];
    ViewingConditions equalEnergy{};
    for (int c = 0; c < 3; ++c) equalEnergy.white[c] = WhitePointTable[kWhiteE][c];
    AppearanceCopyConditions(&sourceConditions_, &equalEnergy, 318, 18, kMediumReflective, kSurroundAverage);
    destinationConditions_ = sourceConditions_;
    const StatusCode status = TFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    // The items below belong to this dialog number alone. Under another number the controls are
    // left untouched, while the timer still starts.
    if (dialogNumber_ == kColorAppearanceDialog) {
        conditionsWhiteChooser_.Attach(this, kItemConditionsWhiteChooser);
        // The white constants are rows counted from 0 and the chooser counts from 1, hence the
        // added 1, which AppearanceChosenWhite takes off again.
        AppearanceFillWhiteChooser(conditionsWhiteChooser_, kWhiteE + 1);
        SetItemText(kItemConditionsWhite, "100.0 100.0 100.0");
        for (int16_t item = kItemFirstModel; item <= kItemLastModel; ++item)
            SetItemValue(item, item == kItemFirstModel + model_ ? 1 : 0);
        sourceWhiteChooser_.Attach(this, kItemSourceWhiteChooser);
        destinationWhiteChooser_.Attach(this, kItemDestinationWhiteChooser);
        AppearanceFillWhiteChooser(sourceWhiteChooser_, kWhiteD50 + 1);
        AppearanceFillWhiteChooser(destinationWhiteChooser_, kWhiteD50 + 1);
        SetItemText(kItemSourceWhite, "96.42 100.00 82.49");
        SetItemText(kItemDestinationWhite, "96.42 100.00 82.49");
        for (int16_t item : {kItemSourceLuminance, kItemDestinationLuminance}) SetItemText(item, "318.0");
        for (int16_t item : {kItemSourceBackground, kItemDestinationBackground}) SetItemText(item, "18.0");
        sourceMediumChooser_.Attach(this, kItemSourceMedium);
        destinationMediumChooser_.Attach(this, kItemDestinationMedium);
        AppearanceFillMediumChooser(sourceMediumChooser_);
        AppearanceFillMediumChooser(destinationMediumChooser_);
        sourceSurroundChooser_.Attach(this, kItemSourceSurround);
        destinationSurroundChooser_.Attach(this, kItemDestinationSurround);
        AppearanceFillSurroundChooser(sourceSurroundChooser_);
        AppearanceFillSurroundChooser(destinationSurroundChooser_);
        adaptationChooser_.Attach(this, kItemAdaptation);
        adaptationChooser_.Clear();
        for (const char* text : kAdaptationTexts) adaptationChooser_.AddItem(text);
        // The kind counts from 0, so it is raised by 1 here and lowered by 1 when ItemHit reads
        // the chooser.
        adaptationChooser_.SetSelection(adaptationKind_ + 1);
        // Nothing reads this background: it stays visible as written but
        // cannot be edited.
        SetItemText(kItemAdaptationBackground, "1.0");
        EnableItem(kItemAdaptationBackground, false);
        SetItemValue(kItemOutputLab, outputLab_);
        SetItemValue(kItemEnable, enabled_);
        SetItemFocus(kItemOk);
    }
    // Without these ticks a scheduled re-run would not be carried out, since OnIdle lets only a
    // call without an event reach the filter's idle handling.
    StartTimer(kColorAppearanceTickMs);
    return kStatusOk;
}

// The white goes into the member and into its field. The field matters because ReadParameters
// reads the white from there, and an old text would undo the choice. An entry outside the table
// changes neither and schedules nothing.
StatusCode TColorAppearanceDialog::ChooseWhite(TChooser& chooser, double* white, int16_t field)
{
    const StatusCode status = AppearanceChosenWhite(chooser.GetSelection(), white);
    if (status != kStatusOk) return status;
    SetItemNumber(field, 3, white, nullptr);
    ScheduleApply();
    return kStatusOk;
}

// Splits the items by how soon they act. OK and Cancel end the dialog, the Lab and Enable boxes
// act at once, and other items wait for a deferred re-run, so that a run is not started for each
// keystroke.
StatusCode TColorAppearanceDialog::ItemHit(TKelEvent* event, int16_t item)
{
    (void)event;
    switch (item) {
    case kItemOk:
        return AcceptAndClose();
    case kItemCancel:
        return CancelAndClose();
    case kItemConditionsWhiteChooser: {
        const StatusCode status = ChooseWhite(conditionsWhiteChooser_, sourceConditions_.white, kItemConditionsWhite);
        // The dialog has one conditions white for both sides, so the destination copy follows the
        // source copy, as it does in ReadParameters. A refused entry leaves both as they were.
        if (status == kStatusOk)
            for (int c = 0; c < 3; ++c) destinationConditions_.white[c] = sourceConditions_.white[c];
        return status;
    }
    case kItemSourceWhiteChooser:
        return ChooseWhite(sourceWhiteChooser_, sourceWhite_, kItemSourceWhite);
    case kItemDestinationWhiteChooser:
        return ChooseWhite(destinationWhiteChooser_, destinationWhite_, kItemDestinationWhite);
    case kItemAdaptation: {
        const int32_t entry = adaptationChooser_.GetSelection();
        // Checked before it is stored, so adaptationKind_ keeps its last valid value when no
        // listed entry is selected.
        if (entry < 1 || entry > kAdaptationEntries) return kStatusCancelled;
        adaptationKind_ = entry - 1;
        ScheduleApply();
        return kStatusOk;
    }
    case kItemOutputLab:
        // The box's state is kept in outputLab_ and written back to the item, so the two cannot
        // drift apart. Prepare turns it into the destination type.
        outputLab_ = outputLab_ != 0 ? 0 : 1;
        SetItemValue(kItemOutputLab, outputLab_);
        return Apply();
    case kItemEnable:
        return ToggleEnabled(kItemEnable);
    default:
        break;
    }
    // The buttons follow the order of the model constants, so item 8 gives model 2, RLAB. The
    // group is kept exclusive by hand: the loop sets the button hit and clears the others.
    if (item >= kItemFirstModel && item <= kItemLastModel) {
        model_ = item - kItemFirstModel;
        for (int16_t button = kItemFirstModel; button <= kItemLastModel; ++button)
            SetItemValue(button, button == item ? 1 : 0);
    }
    // Number fields and the medium and surround choosers arrive here with nothing stored, because
    // ReadParameters reads them for the re-run.
    ScheduleApply();
    return kStatusOk;
}

StatusCode TColorAppearanceDialog::OnIdle(TKelEvent* event)
{
    // The timer's tick comes without an event.
    if (event == nullptr) return TFilterDialog::OnIdle(event);
    // Calls TDialog directly to pass over TFilterDialog's handling, which would otherwise also run
    // on the program's idle passes.
    return TDialog::OnIdle(event);
}

// Each number is read only while those before it succeeded. If the source luminance is unreadable,
// the whites read before it are already updated, while the source background and the destination's
// numbers keep their old values. A failure therefore can leave a mix of old and new, and the
// caller must heed the status.
StatusCode TColorAppearanceDialog::ReadParameters()
{
    StatusCode status = GetItemNumber(kItemConditionsWhite, 3, sourceConditions_.white);
    if (status == kStatusOk)
        for (int c = 0; c < 3; ++c) destinationConditions_.white[c] = sourceConditions_.white[c];
    if (status == kStatusOk) status = GetItemNumber(kItemSourceWhite, 3, sourceWhite_);
    if (status == kStatusOk) status = GetItemNumber(kItemSourceLuminance, 1, &sourceConditions_.LA);
    if (status == kStatusOk) status = GetItemNumber(kItemSourceBackground, 1, &sourceConditions_.Yb);
    if (status == kStatusOk) status = GetItemNumber(kItemDestinationWhite, 3, destinationWhite_);
    if (status == kStatusOk) status = GetItemNumber(kItemDestinationLuminance, 1, &destinationConditions_.LA);
    if (status == kStatusOk) status = GetItemNumber(kItemDestinationBackground, 1, &destinationConditions_.Yb);
    // The medium is mapped from its entry, but the surround entry is stored as it is, so the order
    // of the surround texts must match the surround codes.
    sourceConditions_.medium = AppearanceMediumOfEntry(sourceMediumChooser_.GetSelection());
    sourceConditions_.surround = sourceSurroundChooser_.GetSelection();
    destinationConditions_.medium = AppearanceMediumOfEntry(destinationMediumChooser_.GetSelection());
    destinationConditions_.surround = destinationSurroundChooser_.GetSelection();
    return status;
}

StatusCode TColorAppearanceDialog::Prepare(FilterIORecord* record)
{
    const StatusCode status = TFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    // Zero or infinite whites and conditions would fill the document with
    // infinities, reported as a success; a white that is no colour is
    // refused naming it.
    for (const double* white : {sourceWhite_, destinationWhite_})
        if (const StatusCode refused = AppearanceCheckWhite(white); refused != kStatusOk) return refused;
    // Conditions are checked only for models that use them, so a zero luminance does not stop a
    // plain adaptation.
    if (UsesConditions(model_)) {
        for (const ViewingConditions* conditions : {&sourceConditions_, &destinationConditions_})
            if (const StatusCode refused = AppearanceCheckConditions(*conditions); refused != kStatusOk) return refused;
    }
    // Set after the checks, so a refused run leaves the previous destination type. With the Lab
    // box clear, colours go back in the type they came in.
    destinationType_ = outputLab_ != 0 ? kColorLab : sourceType_;
    return kStatusOk;
}

// Works in place: values holds the source colour on entry and the destination colour on success.
// Device colours are refused first, as they have no defined tristimulus values for a model to
// start from.
StatusCode TColorAppearanceDialog::TransformColor(double* values)
{
    if (ColorIsColorimetric(sourceType_) == 0) return kStatusColorIllegalArgument;
    // Carries the three appearance values from the forward to the inverse step. The inverse runs
    // only after a successful forward, so these zeros are never taken for a colour.
    double appearance[3] = {};
    StatusCode status = kStatusOk;
    switch (model_) {
    case kAppearanceModelCIECAM97s:
        status = AppearanceCIECAM97sForward(sourceType_, sourceWhite_, values, &sourceConditions_, appearance);
        if (status == kStatusOk)
            status = AppearanceCIECAM97sInverse(appearance[0], appearance[1], appearance[2], &destinationConditions_,
                                                destinationType_, destinationWhite_, values);
        return status;
    case kAppearanceModelRLAB:
        status = AppearanceRLABForward(sourceType_, sourceWhite_, values, &sourceConditions_, appearance);
        if (status == kStatusOk)
            status = AppearanceRLABInverse(appearance[0], appearance[1], appearance[2], &destinationConditions_,
                                           destinationType_, destinationWhite_, values);
        return status;
    case kAppearanceModelLLAB:
        status = AppearanceLLABForward(sourceType_, sourceWhite_, values, &sourceConditions_, appearance);
        if (status == kStatusOk)
            status = AppearanceLLABInverse(appearance[0], appearance[1], appearance[2], &destinationConditions_,
                                           destinationType_, destinationWhite_, values);
        return status;
    // Both adaptation models, 1 and 4, end here and are treated alike.
    default: {
        // The adaptation may normalise the whites it is given.
        double from[3] = {sourceWhite_[0], sourceWhite_[1], sourceWhite_[2]};
        // Fresh copies for each colour keep such a change away from the members, which the next
        // colour needs as they were typed.
        double to[3] = {destinationWhite_[0], destinationWhite_[1], destinationWhite_[2]};
        return ColorAdaptChromatic(sourceType_, destinationType_, from, to, values, values, adaptationKind_);
    }
    }
}
