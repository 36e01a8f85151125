// The multicolour separation filter: colorant rows, their preferences, the
// dropped measurement file, and one model per run.
#include "filters/Multicolour/MCSeparationPI.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Text/StrUtils.h"
#include "ui/Windows/MainObj.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Turns up to eight dialog rows into a separation model and sends each colour of the document
// through it. The rows are filled from the preferences when the dialog opens, or from a dropped
// measurement file. Prepare reads their texts back, saves them and builds a new model_ from the
// ticked ones, and TransformColor relies on that model. A blank text on a ticked row stands for
// black, both where a file fills the rows and where Prepare reads them.
enum : int16_t { kItemSpace = 5, kItemFirstUse = 6, kItemFirstRow = 14 };

// The order fixes the chooser entries: Lab is entry 1 and CMY entry 2, the numbers that
// ChosenSpace and HandleDroppedFile work with.
constexpr ColorDataType kRowSpaces[2] = {kColorLab, kColorCMY};
// Colours paler than this chroma in LCh are taken as the black row.
constexpr double kBlackChroma = 10.0;
constexpr int32_t kTextSize = 1024;

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

std::string Key(const char* format, int32_t row)
{
    char key[32];
    std::snprintf(key, sizeof key, format, static_cast<int>(row));
    return key;
}

// Blank text marks the black row.
bool IsBlank(const char* text)
{
    // Only spaces and tabs count as blank, and an empty text is blank too.
    for (; *text != '\0'; ++text)
        if (*text != ' ' && *text != '\t') return false;
    return true;
}

} // namespace

TMCSeparationPI::TMCSeparationPI()
{
    // The row texts are items 14 to 21, and the tick boxes before them items 6 to 13.
    SetDialogNumber(kMCSeparationDialog);
    SetItemRange(kItemFirstRow, kItemFirstRow + kMCSeparationRows - 1);
}

TMCSeparationPI::~TMCSeparationPI() { MCSepModelFree(model_); }

StatusCode TMCSeparationPI::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    AcceptFiles(true);
    SetTitle("MultiColorSeparation");
    const PropertyList* prefs = UiMainPrefs();
    chooser_.Attach(this, kItemSpace);
    char name[8];
    for (ColorDataType space : kRowSpaces) chooser_.AddItem(ColorTagToText(space, name));
    // Without a stored choice the chooser starts on entry 1, Lab.
    chooser_.SetSelection(PListGetInt(prefs, kMCColorSpaceKey, 1));
    for (int32_t row = 0; row < kMCSeparationRows; ++row) {
        SetRowUsed(row, PListGetBool(prefs, Key(kMCSepUseColorKey, row).c_str(), 0) != 0);
        SetItemText(static_cast<int16_t>(kItemFirstRow + row),
                    PListGetString(prefs, Key(kMCSepColorKey, row).c_str(), "0 0 0"));
    }
    return kStatusOk;
}

// The one place that changes used_, so the array and the tick box stay in step. The row is not
// checked here; callers keep it within 0 to 7.
void TMCSeparationPI::SetRowUsed(int32_t row, bool on)
{
    used_[row] = on ? 1 : 0;
    SetItemValue(static_cast<int16_t>(kItemFirstUse + row), used_[row]);
}

ColorDataType TMCSeparationPI::ChosenSpace()
{
    // Anything but entry 2 counts as Lab, so a stray stored selection still gives a valid space.
    return chooser_.GetSelection() == 2 ? kColorCMY : kColorLab;
}

StatusCode TMCSeparationPI::ItemHit(TKelEvent* event, int16_t item)
{
    // Items 6 to 13 toggle their row: item 9 flips row 3. The row texts are left to the base
    // class.
    if (item >= kItemFirstUse && item < kItemFirstUse + kMCSeparationRows) {
        const int32_t row = item - kItemFirstUse;
        SetRowUsed(row, used_[row] == 0);
        return Apply();
    }
    if (item == kItemSpace) return Apply();
    return TCGenericFilterDialog::ItemHit(event, item);
}

// A failed drop unticks all rows but leaves their texts and the chooser as they were.
StatusCode TMCSeparationPI::HandleDroppedFile(TKelEvent*, const char* path)
{
    ColorDataSet* loaded = nullptr;
    StatusCode status = DataSetLoadAnyFile(path, 0, false, false, &loaded);
    // Takes ownership before the status is looked at, so the set is freed on every return.
    std::unique_ptr<ColorDataSet, SetDeleter> set(loaded);
    if (status == kStatusOk && set == nullptr) status = kStatusFileFormat;
    const ColorDataType fileSpace = set != nullptr ? DataSetGetColorSpace(set.get()) : 0;
    if (status == kStatusOk && (ColorIsColorimetric(fileSpace) != 0 || fileSpace == kColorSpkt)) {
        status = DataSetConvertWith(set.get(), kColorLab, nullptr);
    }
    // Asked again because the conversion above changes the space of colorimetric and spectral
    // files to Lab. After that only Lab and CMY can fill the rows.
    const ColorDataType space = set != nullptr ? DataSetGetColorSpace(set.get()) : 0;
    if (status == kStatusOk && space != kColorLab && space != kColorCMY) status = kStatusFileFormat;
    if (status != kStatusOk) {
        for (int32_t row = 0; row < kMCSeparationRows; ++row) SetRowUsed(row, false);
        return status;
    }
    chooser_.SetSelection(space == kColorCMY ? 2 : 1);
    // A file of five patches fills rows 0 to 4; rows 5 to 7 are unticked but keep their old text.
    const int32_t rows = std::min(kMCSeparationRows, DataSetGetCount(set.get()));
    for (int32_t row = 0; row < kMCSeparationRows; ++row) {
        if (row >= rows) {
            SetRowUsed(row, false);
            continue;
        }
        ColorValue colour{};
        DataSetGetColorValue(set.get(), row, &colour);
        double lch[kColorValueChannels] = {};
        ColorConvert(space, colour, kColorLCh, lch);
        char text[kTextSize] = "";
        // Lab 50 6 7 has a chroma of about 9.2, so its text stays empty and Prepare reads the row
        // as black. A chroma of exactly 10 is still a colorant.
        if (lch[1] >= kBlackChroma) StrFormatReals(3, colour.values, "%8.2f", text, sizeof text);
        SetItemText(static_cast<int16_t>(kItemFirstRow + row), text);
        SetRowUsed(row, true);
    }
    return Apply();
}

// The rows and the space live in the user preferences, so there is nothing to read.
StatusCode TMCSeparationPI::ReadParameters() { return kStatusOk; }

StatusCode TMCSeparationPI::WriteParameters() { return WriteEnableOnly(); }

StatusCode TMCSeparationPI::Prepare(FilterIORecord* record)
{
    StatusCode status = TCGenericFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    // The old model goes first and the pointer is cleared, so neither a failed creation nor the
    // destructor can free it twice.
    MCSepModelFree(model_);
    model_ = nullptr;
    status = MCSepModelCreate(&model_);
    if (status != kStatusOk) return status;
    PropertyList* prefs = UiMainPrefs();
    PListSetInt(prefs, kMCColorSpaceKey, chooser_.GetSelection());
    const ColorDataType space = ChosenSpace();
    const int32_t channels = ColorGetChannelCount(space);
    int32_t usedRows = 0;
    // Runs over all eight rows even after an error, so that each text and tick is saved; a bad row
    // only stops the building of the model.
    for (int32_t row = 0; row < kMCSeparationRows; ++row) {
        char text[kTextSize] = "";
        GetItemText(static_cast<int16_t>(kItemFirstRow + row), text, sizeof text);
        PListSetBool(prefs, Key(kMCSepUseColorKey, row).c_str(), used_[row] != 0);
        PListSetString(prefs, Key(kMCSepColorKey, row).c_str(), text);
        if (used_[row] == 0 || status != kStatusOk) continue;
        if (IsBlank(text)) {
            // Black takes its place among the used rows, so the output
            // channels follow the rows as the user sees them.
            status = MCSepModelSetBlack(model_, usedRows);
        } else {
            double values[kColorValueChannels] = {};
            // A row must yield exactly as many numbers as the space has channels, otherwise the
            // run is refused.
            status = StrReadTypedReals(text, channels, values) == channels ? kStatusOk : kStatusIllegalArgument;
            if (status == kStatusOk) status = MCSepModelAddColorant(model_, space, values);
        }
        // Counts black as well as colorants. With cyan, magenta, yellow, a blank row and orange
        // ticked, black gets position 3, orange ends up in channel 4, and the output has five
        // channels.
        ++usedRows;
    }
    if (status != kStatusOk) return status;
    status = MCSepModelComputeHues(model_);
    if (status != kStatusOk) return status;
    destinationType_ = ColorNColorTag(static_cast<int16_t>(usedRows));
    if (usedRows < 3 || usedRows > kMCSeparationRows) return kStatusColorIllegalArgument;
    return kStatusOk;
}

StatusCode TMCSeparationPI::TransformColor(double* values)
{
    // Source and result are the same array, so MCSeparate has to be done with its input before it
    // writes there.
    return MCSeparate(sourceType_, values, values, model_);
}

TFilterDialog* NewMCSeparationFilter(int32_t, intptr_t) { return new (std::nothrow) TMCSeparationPI; }
