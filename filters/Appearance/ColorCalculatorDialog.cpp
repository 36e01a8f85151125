// The colour calculator: one colour read from the field last typed in and
// shown in every other form.
#include "filters/Appearance/ColorCalculatorDialog.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorPlausible.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "filters/Appearance/AppearanceControls.h"
#include "foundation/System/StatusDetail.h"
#include "ui/Windows/Gfx.h"

#include <cmath>
#include <cstdint>

namespace {

// Keeps one colour as XYZ relative to the colour white, recomputes it from the field named by
// editedItem_ and writes the other forms from it. Update drives this: ReadParameters takes the
// whites and conditions, ComputeFromEdited makes the colour, and WriteTriple shows the results.
// The Lab family and the appearance models work on XYZ scaled to D50, so their entries are scaled
// from D50 on the way in and the colour is scaled to D50 on the way out. A failed read or check
// ends the run before the colour fields are rewritten.
enum : int16_t {
    kItemWhiteChooser = 1,
    kItemWhite = 2,
    kItemConditionsWhiteChooser = 11,
    kItemConditionsWhite = 12,
    kItemLuminance = 14,
    kItemBackground = 16,
    kItemMedium = 17,
    kItemSurround = 18,
};

// False as soon as one of the three is infinite or not a number. It guards both the numbers typed
// and the results about to be shown.
bool Finite(const double* values)
{
    return std::isfinite(values[0]) && std::isfinite(values[1]) && std::isfinite(values[2]);
}

// The polar and Cartesian fields of the Lab family and Luv, by field.
ColorDataType CodeOfField(int16_t item)
{
    // Whatever is neither Lab nor LCh counts as Luv, so callers must pass one of these three
    // fields only.
    switch (item) {
    case kCalculatorLab:
        return kColorLab;
    case kCalculatorLCh:
        return kColorLCh;
    default:
        return kColorLuv;
    }
}

} // namespace

TColorCalculatorDialog::TColorCalculatorDialog()
{
    SetDialogNumber(kColorCalculatorDialog);
    // The type stays XYZ whatever field is edited, since ComputeFromEdited converts before it
    // stores. ColorTemperatureOf relies on this when it is handed the colour.
    colour_.type = kColorXYZ;
}

StatusCode TColorCalculatorDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk || dialogNumber_ != kColorCalculatorDialog) return status;
    whiteChooser_.Attach(this, kItemWhiteChooser);
    AppearanceFillWhiteChooser(whiteChooser_, kWhiteD50 + 1);
    SetItemText(kItemWhite, "96.42 100.00 82.49");
    SetItemText(kCalculatorTemperature, "5000");
    conditionsWhiteChooser_.Attach(this, kItemConditionsWhiteChooser);
    AppearanceFillWhiteChooser(conditionsWhiteChooser_, kWhiteE + 1);
    SetItemText(kItemConditionsWhite, "100.0 100.0 100.0");
    SetItemText(kItemLuminance, "318.0");
    SetItemText(kItemBackground, "18.0");
    mediumChooser_.Attach(this, kItemMedium);
    AppearanceFillMediumChooser(mediumChooser_);
    surroundChooser_.Attach(this, kItemSurround);
    AppearanceFillSurroundChooser(surroundChooser_);
    ReadParameters();
    // No colour field has been typed in yet. With 0 here ComputeFromEdited keeps the stored
    // colour, and WriteTriple leaves out no field, so the first Update shows the zero colour in
    // the other forms.
    editedItem_ = 0;
    for (double& value : colour_.values) value = 0;
    ViewingConditions equalEnergy{};
    for (int c = 0; c < 3; ++c) equalEnergy.white[c] = WhitePointTable[kWhiteE][c];
    AppearanceCopyConditions(&conditions_, &equalEnergy, 318, 18, kMediumReflective, kSurroundAverage);
    Update();
    SetItemFocus(kCalculatorLab);
    SelectItemText(kCalculatorLab, 0, 0x7fff);
    return kStatusOk;
}

// Only the colour fields change editedItem_. After a change of white or conditions the last typed
// field is read again under the new settings: with Lab typed, the Lab numbers stay and the XYZ
// changes.
StatusCode TColorCalculatorDialog::ItemHit(TKelEvent* event, int16_t item)
{
    (void)event;
    switch (item) {
    case kItemWhiteChooser:
    case kItemConditionsWhiteChooser: {
        TChooser& chooser = item == kItemWhiteChooser ? whiteChooser_ : conditionsWhiteChooser_;
        double* white = item == kItemWhiteChooser ? colourWhite_ : conditions_.white;
        const StatusCode status = AppearanceChosenWhite(chooser.GetSelection(), white);
        if (status != kStatusOk) return status;
        // Each white field is the item after its chooser, 2 after 1 and 12 after 11. It must be
        // written before Update, which reads the white back from the field.
        SetItemNumber(static_cast<int16_t>(item + 1), 3, white, nullptr);
        return Update();
    }
    case kCalculatorLab:
    case kCalculatorLCh:
    case kCalculatorLuv:
    case kCalculatorXYZ:
    case kCalculatorRLAB:
    case kCalculatorLLAB:
    case kCalculatorTemperature:
        editedItem_ = item;
        return Update();
    case kItemWhite:
    case kItemConditionsWhite:
    case kItemLuminance:
    case kItemBackground:
    case kItemMedium:
    case kItemSurround:
        return Update();
    default:
        return kStatusOk;
    }
}

// Reads into a local first, so out is unchanged when the text is unreadable or a number is not
// finite.
StatusCode TColorCalculatorDialog::ReadTriple(int16_t item, double* out)
{
    double values[3] = {};
    const StatusCode status = GetItemNumber(item, 3, values);
    if (status != kStatusOk) return status;
    if (!Finite(values)) return kStatusIllegalArgument;
    for (int c = 0; c < 3; ++c) out[c] = values[c];
    return kStatusOk;
}

StatusCode TColorCalculatorDialog::ReadParameters()
{
    double white[3] = {}, conditionsWhite[3] = {};
    StatusCode status = GetItemNumber(kItemWhite, 3, white);
    if (status == kStatusOk) status = GetItemNumber(kItemConditionsWhite, 3, conditionsWhite);
    // The colour and the models are divided by both whites: a zero white
    // would fill every field with infinities.
    if (status == kStatusOk) status = AppearanceCheckWhite(white);
    if (status == kStatusOk) status = AppearanceCheckWhite(conditionsWhite);
    // Both whites are stored together, and only after both were read and accepted. One bad white
    // leaves the previous pair in use.
    if (status == kStatusOk) {
        for (int c = 0; c < 3; ++c) {
            colourWhite_[c] = white[c];
            conditions_.white[c] = conditionsWhite[c];
        }
        status = GetItemNumber(kItemBackground, 1, &conditions_.Yb);
    }
    if (status == kStatusOk) status = GetItemNumber(kItemLuminance, 1, &conditions_.LA);
    conditions_.medium = AppearanceMediumOfEntry(mediumChooser_.GetSelection());
    conditions_.surround = surroundChooser_.GetSelection();
    // The colour is computed last because it depends on the whites and conditions just read. If
    // one of them failed, the stored colour stays as it was.
    return status == kStatusOk ? ComputeFromEdited() : status;
}

// Turns the edited field into XYZ relative to the colour white. The result stays in locals until
// the checks pass, so a refused entry leaves colour_ unchanged.
StatusCode TColorCalculatorDialog::ComputeFromEdited()
{
    const double* d50 = WhitePointTable[kWhiteD50];
    double xyz[3] = {};
    double values[3] = {};
    StatusCode status = kStatusOk;
    switch (editedItem_) {
    case kCalculatorLab:
    case kCalculatorLCh:
    case kCalculatorLuv:
        status = ReadTriple(editedItem_, values);
        if (status == kStatusOk) status = ColorConvertCIE(CodeOfField(editedItem_), values, kColorXYZ, xyz);
        // The conversion gives XYZ relative to D50. Lab 100, 0, 0 comes out as the D50 white and
        // becomes the colour white itself after scaling.
        if (status == kStatusOk) ColorScaleWhite(xyz, d50, colourWhite_, xyz);
        break;
    case kCalculatorXYZ:
        // Typed XYZ is already relative to the colour white, so it is not scaled.
        status = ReadTriple(editedItem_, xyz);
        break;
    case kCalculatorRLAB:
    case kCalculatorLLAB:
        status = ReadTriple(editedItem_, values);
        if (status != kStatusOk) break;
        status = editedItem_ == kCalculatorRLAB
                     ? AppearanceRLABInverse(values[0], values[1], values[2], &conditions_, kColorXYZ, colourWhite_, xyz)
                     : AppearanceLLABInverse(values[0], values[1], values[2], &conditions_, kColorXYZ, colourWhite_, xyz);
        // Mirrors Update, which gives the forward models XYZ scaled to D50. Without this step a
        // typed RLAB or LLAB colour would not lead back to the same numbers.
        if (status == kStatusOk) ColorScaleWhite(xyz, d50, colourWhite_, xyz);
        break;
    case kCalculatorTemperature: {
        double kelvin = 0;
        status = GetItemNumber(editedItem_, 1, &kelvin);
        if (status != kStatusOk) break;
        // Truncated to whole kelvin; a number beyond 32 bits has no integer.
        if (!(kelvin > INT32_MIN && kelvin < INT32_MAX)) {
            // A value that is not a number also ends here, because both comparisons fail for it
            // and the test is negated. Converting such a value to an integer would be undefined.
            status = kStatusIllegalArgument;
            break;
        }
        status = ColorTemperatureWhite(xyz, static_cast<int32_t>(kelvin));
        break;
    }
    // No field has been edited, so the stored colour stands and the checks below are skipped.
    default:
        return kStatusOk;
    }
    // For XYZ and temperature entries values is still zero. That does no harm, as CheckEntry looks
    // at it only for Lab, LCh and Luv.
    if (status == kStatusOk) status = CheckEntry(xyz, values);
    if (status == kStatusOk && !Finite(xyz)) status = kStatusIllegalArgument;
    if (status != kStatusOk) return status;
    for (int c = 0; c < 3; ++c) colour_.values[c] = xyz[c];
    return kStatusOk;
}

StatusCode TColorCalculatorDialog::CheckEntry(const double* xyz, const double* typed) const
{
    // The colour is one relative to the colour white, whatever that white's
    // level: seen against D50 it keeps the bounds of such colours, as the
    // Lab family typed is seen. The refusal names the numbers typed (the XYZ
    // made of an appearance entry).
    const bool ownCode = editedItem_ == kCalculatorLab || editedItem_ == kCalculatorLCh || editedItem_ == kCalculatorLuv;
    const ColorDataType code = ownCode ? CodeOfField(editedItem_) : kColorXYZ;
    double xyz50[3] = {};
    // Lab, LCh and Luv entries are judged as typed, while other entries are first scaled to D50.
    // An XYZ equal to the colour white is thus judged as the D50 white.
    if (!ownCode) ColorScaleWhite(xyz, colourWhite_, WhitePointTable[kWhiteD50], xyz50);
    const ColorFault fault = ColorFindFault(code, ownCode ? typed : xyz50);
    if (fault == ColorFault::kNone) return kStatusOk;
    StatusNoteDetail(kStatusMathOutOfRange, ColorFaultWords(fault, ColorEntrySubject(), code, ownCode ? typed : xyz));
    return kStatusMathOutOfRange;
}

// Skips the field being edited, so the user's own text is not reformatted. A result that is not
// finite is skipped too, and that field keeps its former text.
void TColorCalculatorDialog::WriteTriple(int16_t item, const double* values)
{
    if (item == editedItem_ || !Finite(values)) return;
    SetItemNumber(item, 3, values, nullptr);
}

StatusCode TColorCalculatorDialog::Update()
{
    // Must come first, since it brings colour_, colourWhite_ and conditions_ up to date for the
    // lines below.
    const StatusCode status = ReadParameters();
    if (status != kStatusOk) return status;
    const double* xyz = colour_.values;
    WriteTriple(kCalculatorXYZ, xyz);
    // The temperature field does not go through WriteTriple, so it needs its own test to keep a
    // typed temperature from being overwritten.
    if (editedItem_ != kCalculatorTemperature)
        SetItemTextF(kCalculatorTemperature, "%ld", static_cast<long>(ColorTemperatureOf(kColorXYZ, colour_)));
    double xyz50[3] = {};
    ColorScaleWhite(xyz, colourWhite_, WhitePointTable[kWhiteD50], xyz50);
    // Each form is converted on its own. If one conversion fails, its field keeps the old text and
    // the others are still updated.
    for (const int16_t item : {kCalculatorLab, kCalculatorLCh, kCalculatorLuv}) {
        double out[3] = {};
        if (ColorConvertCIE(kColorXYZ, xyz50, CodeOfField(item), out) == kStatusOk) WriteTriple(item, out);
    }
    double out[3] = {};
    // Takes the D50-scaled XYZ, matching the inverse in ComputeFromEdited. A failure here affects
    // this field alone and does not change the status returned.
    if (AppearanceRLABForward(kColorXYZ, colourWhite_, xyz50, &conditions_, out) == kStatusOk)
        WriteTriple(kCalculatorRLAB, out);
    if (AppearanceLLABForward(kColorXYZ, colourWhite_, xyz50, &conditions_, out) == kStatusOk)
        WriteTriple(kCalculatorLLAB, out);
    CursorSetArrow();
    return kStatusOk;
}
