// The formula filter: the formula fields, the output space and comparison
// document choosers, and one patch through the formulas.
#include "filters/Colorimetric/CalcPI.h"

#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "ui/Displays/ColorDialogs.h"

#include <cctype>
#include <cstdio>

namespace {

// Computes a patch's output channels from the formulas typed into the dialog's fields.
// OnInitDialog fills the fields with the source's channel names, so unedited formulas reproduce
// the patch. ReadParameters hands both colour spaces and the formulas to the transform, and must
// have run before TransformColor, which binds the variables of one patch and evaluates.
// OutputSpace decides both which fields are enabled and which are read, so the two agree.
enum : int16_t {
    kItemFirstFormula = 15,
    kItemLastFormula = 24,
    kItemOutputSpace = 26,
    kItemOtherSource = 29,
    kItemUpdate = 30,
};
// Both ends count: 24 - 15 + 1 = 10 fields.
constexpr int32_t kFormulaFields = kItemLastFormula - kItemFirstFormula + 1;

// The name of a channel: its letter (plus the suffix), or the prefix and the
// channel number when the letter is a digit.
void ChannelName(ColorDataType code, int16_t channel, const char* suffix, char prefix, char* name, size_t size)
{
    // A digit used as a name could not be told from a number in a formula, so such channels become
    // x0, x1 and so on for the source and y0, y1 for the comparison. The prefix alone separates
    // the two there, as the suffix is not used. With letters the suffix does it: L and L'.
    const char letter = ColorGetChannelLetter(code, channel);
    if (std::isdigit(static_cast<unsigned char>(letter)) != 0) std::snprintf(name, size, "%c%d", prefix, channel);
    else std::snprintf(name, size, "%c%s", letter, suffix);
}

} // namespace

// The position in this table is the chooser's entry less 2, so reordering it changes what a
// selection means. Its length must match kCalcOutputSpaces.
const ColorDataType kCalcOutputSpaceCodes[kCalcOutputSpaces] = {
    ColorMakeTag('R', 'G', 'B', ' '), ColorMakeTag('H', 'S', 'V', ' '), ColorMakeTag('H', 'L', 'S', ' '),
    ColorMakeTag('C', 'M', 'Y', ' '), ColorMakeTag('C', 'M', 'Y', 'K'), ColorMakeTag('G', 'R', 'A', 'Y'),
    ColorMakeTag('2', 'C', 'L', 'R'), ColorMakeTag('3', 'C', 'L', 'R'), ColorMakeTag('4', 'C', 'L', 'R'),
    ColorMakeTag('5', 'C', 'L', 'R'), ColorMakeTag('6', 'C', 'L', 'R'), ColorMakeTag('7', 'C', 'L', 'R'),
    ColorMakeTag('8', 'C', 'L', 'R'), ColorMakeTag('9', 'C', 'L', 'R'), ColorMakeTag('A', 'C', 'L', 'R'),
    ColorMakeTag('Y', 'x', 'y', ' '), ColorMakeTag('X', 'Y', 'Z', ' '), ColorMakeTag('L', 'a', 'b', ' '),
    ColorMakeTag('L', 'C', 'h', ' '), ColorMakeTag('L', 'u', 'v', ' '), ColorMakeTag('L', 'C', 'h', 'u'),
    ColorMakeTag('L', 'M', 'S', 'j'), ColorMakeTag('L', 'M', 'S', 'h'), ColorMakeTag('K', 'e', 'l', 'x'),
    // 'Lab ' stands twice in the list users know.
    ColorMakeTag('L', 'a', 'b', ' '), ColorMakeTag('c', 'i', 'e', '1'), ColorMakeTag('d', 'e', 'n', 's'),
    ColorMakeTag('L', 'a', 'b', 'K'),
};

TCalcPI::TCalcPI()
{
    SetDialogNumber(kCalcDialog);
    SetItemRange(kItemFirstFormula, kItemLastFormula);
}

ColorDataType TCalcPI::OutputSpace()
{
    // Entries count from 1, and entry 1 is "the same". Entry 2 is the table's first code (RGB) and
    // entry 29 its last (LabK). Any other value falls back to the source's space, or to kColorNone
    // without a source.
    const int32_t entry = outputSpace_.GetSelection();
    if (entry >= 2 && entry <= kCalcOutputSpaces + 1) return kCalcOutputSpaceCodes[entry - 2];
    THandleColor* source = GetSourceData();
    return source != nullptr ? source->GetColorDataType() : kColorNone;
}

void TCalcPI::EnableFormulaFields()
{
    const int16_t channels = ColorGetChannelCount(OutputSpace());
    // A three-channel output enables fields 15 to 17 and disables 18 to 24.
    for (int16_t i = 0; i < kFormulaFields; ++i) EnableItem(static_cast<int16_t>(kItemFirstFormula + i), i < channels);
}

StatusCode TCalcPI::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    THandleColor* source = GetSourceData();
    const ColorDataType code = source != nullptr ? source->GetColorDataType() : kColorNone;
    const int16_t channels = source != nullptr ? ColorGetChannelCount(code) : 0;
    for (int16_t i = 0; i < kFormulaFields; ++i) {
        // Fields past the source's channels start as "0". With an RGB source the fourth field
        // holds "0", so switching the output to CMYK gives a valid formula for K at once.
        char formula[16] = "0";
        if (i < channels) ChannelName(code, i, "", 'x', formula, sizeof formula);
        SetItemText(static_cast<int16_t>(kItemFirstFormula + i), formula);
    }
    otherSource_.Attach(this, kItemOtherSource);
    otherSource_.Fill(kColorNone);
    // The chooser is matched by title, so the linked document's title selects it. A link that is
    // no dialog leaves the selection alone.
    if (auto* linked = dynamic_cast<TDialog*>(LiveLink())) {
        char title[1024] = {};
        linked->GetTitle(title, sizeof title);
        otherSource_.SelectByText(title);
    }
    outputSpace_.Attach(this, kItemOutputSpace);
    // Must be added before the table's spaces, because OutputSpace takes entry 1 as the source's
    // own space.
    outputSpace_.AddItem("the same");
    for (ColorDataType space : kCalcOutputSpaceCodes) {
        char name[8] = {};
        outputSpace_.AddItem(ColorTagToText(space, name));
    }
    // Set before the fields are enabled, since EnableFormulaFields reads this selection.
    outputSpace_.SetSelection(1);
    EnableFormulaFields();
    return kStatusOk;
}

StatusCode TCalcPI::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemUpdate: return Apply();
    case kItemOutputSpace:
        EnableFormulaFields();
        return Apply();
    // A new comparison document does not run the filter by itself. TransformColor asks the chooser
    // at every patch, so the choice counts from the next run.
    case kItemOtherSource: return kStatusOk;
    default: return TCGenericFilterDialog::ItemHit(event, item);
    }
}

StatusCode TCalcPI::ReadParameters()
{
    THandleColor* source = GetSourceData();
    if (source == nullptr) return kStatusIllegalArgument;
    LTStatus status = formulas_.SetSrcSpace(source->GetColorDataType());
    if (status == 0) status = formulas_.SetDstSpace(OutputSpace());
    if (status != 0) return status;
    const int16_t channels = ColorGetChannelCount(OutputSpace());
    // Only ten fields exist: a wider output keeps the formulas' defaults
    // beyond them.
    for (int16_t i = 0; i < channels && i < kFormulaFields; ++i) {
        // Room for 1024 characters and the terminator.
        char formula[1025] = {};
        GetItemText(static_cast<int16_t>(kItemFirstFormula + i), formula, sizeof formula);
        status = formulas_.GetUPNTrafo()->SetFormula(static_cast<uint32_t>(i), formula);
        if (status != 0) return status;
    }
    return kStatusOk;
}

StatusCode TCalcPI::TransformColor(double* values)
{
    ColorDataType comparisonType = sourceType_;
    double comparison[kColorValueChannels] = {};
    // The comparison starts as the patch itself, so without a second document L' has the same
    // value as L.
    for (int c = 0; c < kColorValueChannels; ++c) comparison[c] = values[c];
    TBasicColorDlg* other = otherSource_.GetSelectedDocument();
    // The document the filter is linked to does not count as a comparison document. Choosing it
    // leaves the patch's own values in place.
    THandleColor* otherData = other != nullptr && static_cast<TKelObject*>(other) != LiveLink() ? otherSource_.GetSelectedData() : nullptr;
    if (otherData != nullptr && otherData->GetCount() > 0) {
        comparisonType = otherData->GetColorDataType();
        // The two documents are paired by patch index, and a comparison patch that cannot be read
        // ends the transform with its status.
        const StatusCode status = otherData->GetColor(currentIndex_, comparison);
        if (status != kStatusOk) return status;
    }
    const int16_t comparisonChannels = ColorGetChannelCount(comparisonType);
    for (int16_t c = 0; c < comparisonChannels && c < kColorValueChannels; ++c) {
        char name[16] = {};
        ChannelName(comparisonType, c, "'", 'y', name, sizeof name);
        formulas_.SetVariable(name, comparison[c]);
    }
    // Position and index differ from patch to patch, so they are bound again on every call, before
    // the formulas are evaluated.
    formulas_.SetVariable("px", currentPosition_.x);
    formulas_.SetVariable("py", currentPosition_.y);
    formulas_.SetVariable("i", currentIndex_);
    LTColor in;
    LTStatus status = in.SetColor(sourceType_, values);
    LTColor out;
    if (status == 0) status = formulas_.ApplyColor(in, out);
    // values is overwritten only on success and keeps the input colour when a formula fails.
    if (status == 0) out.GetColorValue(values);
    return status;
}
