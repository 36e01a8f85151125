// The multicolour prediction, sensitivity and smoothness filters.
#include "filters/Multicolour/MultiColorFilters.h"

#include "colordata/Colorants/ColorantMix.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Text/StrUtils.h"
#include "ui/Windows/MainObj.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace {

// Judges multicolour device values in three filters. The prediction and the sensitivity check
// share a set of text fields, one solid colour per colorant; their Prepare turns the texts into
// data sets with the paper as an extra last row, TransformColor evaluates each colour against
// them, and AfterRun releases them. The smoothness check uses no fields: its Run walks the whole
// chart, because each patch is compared with its nearest neighbour in a reference.
enum : int16_t { kItemFirstField = 6 };

constexpr int32_t kTextSize = 1024;
// Paper is taken as ideal white for Lab solids, not read from a field.
constexpr double kPaperLab[3] = {100, 0, 0};
// The sensitivity check's colorant rows.
constexpr int32_t kSensitivityRows = 8;

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using OwnedSet = std::unique_ptr<ColorDataSet, SetDeleter>;

std::string Key(int32_t field)
{
    char key[32];
    std::snprintf(key, sizeof key, kMCMultiColorKey, static_cast<int>(field));
    return key;
}

// Null means either that the file did not load or that it came out in another space, so a caller
// can simply try the next space.
OwnedSet LoadAs(const char* path, ColorDataType space)
{
    ColorDataSet* set = nullptr;
    if (DataSetLoadAnyFile(path, space, false, false, &set) != kStatusOk ||
        DataSetGetColorSpace(set) != space) {
        DataSetFree(set);
        return nullptr;
    }
    return OwnedSet(set);
}

} // namespace

// ---- the colorant fields ------------------------------------------------------

TMultiColorFieldsPI::TMultiColorFieldsPI(const char* title) : title_(title)
{
    // title_ holds only the pointer, so the text must live as long as the filter; the derived
    // classes pass string literals.
    SetDialogNumber(kMultiColorDialog);
    SetItemRange(kItemFirstField, kItemFirstField + kMultiColorFields - 1);
    // Both checks run as soon as they open.
    enabled_ = 1;
}

StatusCode TMultiColorFieldsPI::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    AcceptFiles(true);
    SetTitle(title_);
    const PropertyList* prefs = UiMainPrefs();
    for (int32_t field = 0; field < kMultiColorFields; ++field) {
        // A field never stored shows 0 0 0, which reads as a valid Lab colour.
        SetItemText(static_cast<int16_t>(kItemFirstField + field), PListGetString(prefs, Key(field).c_str(), "0 0 0"));
    }
    return kStatusOk;
}

StatusCode TMultiColorFieldsPI::ReadParameters() { return kStatusOk; }

StatusCode TMultiColorFieldsPI::WriteParameters() { return WriteEnableOnly(); }

void TMultiColorFieldsPI::TakeFieldText(int32_t field, char* text, int32_t size)
{
    // Ends the text first, so that the buffer is a valid string whatever GetItemText does; size
    // must be at least 1.
    text[0] = '\0';
    GetItemText(static_cast<int16_t>(kItemFirstField + field), text, size);
    PListSetString(UiMainPrefs(), Key(field).c_str(), text);
}

// Fields beyond the patches of the set keep their old text. A formatting error returns at once,
// with the earlier fields already replaced and nothing applied.
StatusCode TMultiColorFieldsPI::FillFields(const ColorDataSet* set, int32_t maxRows, int32_t valuesPerRow,
                                           const char* format)
{
    const int32_t rows = std::min(maxRows, DataSetGetCount(set));
    for (int32_t row = 0; row < rows; ++row) {
        // Sized for a spectrum, the longest row a caller asks for, so a Lab row fits as well.
        double values[kSpectrumBands] = {};
        DataSetGetValues(set, row, values);
        char text[kTextSize] = "";
        const StatusCode status = StrFormatReals(valuesPerRow, values, format, text, sizeof text);
        if (status != kStatusOk) return status;
        SetItemText(static_cast<int16_t>(kItemFirstField + row), text);
    }
    return Apply();
}

// Zero tells Prepare to refuse the source: a space of eleven channels, for one, has more colorants
// than there are fields.
int32_t TMultiColorFieldsPI::ColorantCount() const
{
    const int32_t n = ColorGetChannelCount(sourceType_);
    return n >= 1 && n <= kMultiColorFields ? n : 0;
}

// ---- the prediction -------------------------------------------------------------

TMultiColor2CIEPI::TMultiColor2CIEPI() : TMultiColorFieldsPI("MultiColorConversion") {}

TMultiColor2CIEPI::~TMultiColor2CIEPI() { MultiColorPredictorFree(predictor_); }

StatusCode TMultiColor2CIEPI::HandleDroppedFile(TKelEvent*, const char* path)
{
    // Spectra come first, so a file that can be read both ways fills the fields with full spectra
    // and not with Lab.
    if (OwnedSet spectra = LoadAs(path, kColorSpkt)) {
        return FillFields(spectra.get(), kMultiColorFields, kSpectrumBands, " %2.3f");
    }
    if (OwnedSet lab = LoadAs(path, kColorLab)) return FillFields(lab.get(), kMultiColorFields, 3, "%8.2f");
    return kStatusFileFormat;
}

StatusCode TMultiColor2CIEPI::Prepare(FilterIORecord* record)
{
    // A predictor of an earlier run never outlives a failed preparation.
    MultiColorPredictorFree(predictor_);
    predictor_ = nullptr;
    StatusCode status = TMultiColorFieldsPI::Prepare(record);
    if (status != kStatusOk) return status;
    const int32_t n = ColorantCount();
    if (n == 0) return kStatusIllegalColorType;

    char text[kTextSize] = "";
    // The first field decides for all. If it holds a full spectrum, every used field must hold
    // one; otherwise each must give three Lab numbers.
    GetItemText(kItemFirstField, text, sizeof text);
    double row[kSpectrumBands] = {};
    // Fields are read as every typed number is (StrReadTypedReals): a
    // spectrum of all its bands, or one Lab colour.
    const bool spectral = StrReadTypedReals(text, kSpectrumBands, row) == kSpectrumBands;
    const int32_t dimension = spectral ? kSpectrumBands : 3;
    // The two sets are paired by row: rows 0 to n-1 are the solids and row n is the paper.
    OwnedSet colours(DataSetCreate(spectral ? kColorSpkt : kColorLab, n + 1, n + 1));
    OwnedSet devices(DataSetCreate(sourceType_, n + 1, n + 1));
    if (colours == nullptr || devices == nullptr) return kStatusOutOfMemory;
    for (int32_t i = 0; i < n; ++i) {
        // Reading a field also saves it, so a run that stops at an unreadable field has stored
        // that one and those before it, but none after.
        TakeFieldText(i, text, sizeof text);
        if (StrReadTypedReals(text, dimension, row) != dimension) return kStatusIllegalArgument;
        DataSetSetValues(colours.get(), i, row);
        double device[kColorValueChannels] = {};
        // Each solid is its colorant alone at 100 percent: with four channels, row 2 is 0 0 100 0.
        device[i] = 100;
        DataSetSetColor(devices.get(), i, device);
    }
    if (spectral) {
        // Paper as a spectrum reflects everything, 1.0 in each band.
        std::fill(row, row + kSpectrumBands, 1.0);
    } else {
        std::copy(kPaperLab, kPaperLab + 3, row);
    }
    DataSetSetValues(colours.get(), n, row);
    destinationType_ = kColorLab;
    // The predictor builds its own table and keeps neither set, so both may be freed on return.
    // Its result is Lab for spectra and for Lab solids alike, which matches destinationType_.
    return MultiColorPredictorCreate(devices.get(), colours.get(), kColorLab, &predictor_);
}

StatusCode TMultiColor2CIEPI::TransformColor(double* values)
{
    if (predictor_ == nullptr) return kStatusOk;
    // Input and output may share the array, because the predictor gathers its result in a local
    // buffer before writing.
    return MultiColorPredictorPredict(predictor_, values, values);
}

StatusCode TMultiColor2CIEPI::AfterRun(FilterIORecord* record)
{
    // The predictor lasts for one run only; clearing the pointer keeps the destructor from freeing
    // it again.
    MultiColorPredictorFree(predictor_);
    predictor_ = nullptr;
    return TMultiColorFieldsPI::AfterRun(record);
}

// ---- the sensitivity check --------------------------------------------------------

TCheckSensitivityPI::TCheckSensitivityPI() : TMultiColorFieldsPI("Sensitivity: MultiColorConversion") {}

TCheckSensitivityPI::~TCheckSensitivityPI() { DataSetFree(colorants_); }

StatusCode TCheckSensitivityPI::HandleDroppedFile(TKelEvent*, const char* path)
{
    OwnedSet lab = LoadAs(path, kColorLab);
    if (lab == nullptr) return kStatusFileFormat;
    // Fills the first eight of the ten fields; the last two keep what they had.
    return FillFields(lab.get(), kSensitivityRows, 3, "%8.2f");
}

StatusCode TCheckSensitivityPI::Prepare(FilterIORecord* record)
{
    // Dropping the old set first means a failed preparation leaves a null colorants_, and
    // TransformColor then passes values through unchanged.
    DataSetFree(colorants_);
    colorants_ = nullptr;
    StatusCode status = TMultiColorFieldsPI::Prepare(record);
    if (status != kStatusOk) return status;
    const int32_t n = ColorantCount();
    if (n == 0) return kStatusIllegalColorType;
    OwnedSet colorants(DataSetCreate(kColorLab, n + 1, n + 1));
    if (colorants == nullptr) return kStatusOutOfMemory;
    for (int32_t i = 0; i < n; ++i) {
        char text[kTextSize] = "";
        TakeFieldText(i, text, sizeof text);
        double lab[kColorValueChannels] = {};
        if (StrReadTypedReals(text, 3, lab) != 3) return kStatusIllegalArgument;
        DataSetSetValues(colorants.get(), i, lab);
    }
    DataSetSetValues(colorants.get(), n, kPaperLab);
    destinationType_ = kColorGray;
    // Handed over only once all rows have been read; until then an early return frees the set.
    colorants_ = colorants.release();
    return kStatusOk;
}

StatusCode TCheckSensitivityPI::TransformColor(double* values)
{
    if (colorants_ == nullptr) return kStatusOk;
    // The input is copied because values is overwritten with the result at the end.
    ColorValue device{};
    std::copy(values, values + kColorValueChannels, device.values);
    device.type = sourceType_;
    ColorValue base{};
    StatusCode status = PredictColorantMix(sourceType_, device, kColorLab, &base, colorants_);
    if (status != kStatusOk) return status;
    const int32_t n = ColorantCount();
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Skipping colorants at 1 percent or less keeps the lowered value above zero. Written as a
        // negation, the test also skips a value that is not a number.
        if (!(device.values[i] > 1)) continue;
        ColorValue lighter = device;
        // Only this one colorant is lowered, always from the full device value, so the steps do
        // not add up from one colorant to the next.
        lighter.values[i] -= 1;
        ColorValue shifted{};
        status = PredictColorantMix(sourceType_, lighter, kColorLab, &shifted, colorants_);
        if (status != kStatusOk) return status;
        // The squared distance is summed without a root. If the only step moves Lab by 0.3, 0 and
        // 0.4, the sum is 0.25 and the result 2.5.
        for (int k = 0; k < 3; ++k) sum += (shifted.values[k] - base.values[k]) * (shifted.values[k] - base.values[k]);
    }
    std::fill(values, values + kColorValueChannels, 0.0);
    values[0] = 10 * sum;
    return kStatusOk;
}

StatusCode TCheckSensitivityPI::AfterRun(FilterIORecord* record)
{
    DataSetFree(colorants_);
    colorants_ = nullptr;
    return TMultiColorFieldsPI::AfterRun(record);
}

// ---- the smoothness check -----------------------------------------------------------

TCheckSmoothnessPI::TCheckSmoothnessPI() : TReferenceChartFilter(kColorLab) {}

StatusCode TCheckSmoothnessPI::Prepare(FilterIORecord* record)
{
    const StatusCode status = TReferenceChartFilter::Prepare(record);
    if (status != kStatusOk) return status;
    // A reference of other patches has nothing to compare with: the run
    // fails, and the document keeps its source.
    const ColorDataSet* source = record->source->GetDataSet();
    if (source == nullptr || reference_ == nullptr || DataSetGetCount(source) != DataSetGetCount(reference_))
        return kStatusChartPatchCount;
    destinationType_ = kColorGray;
    return kStatusOk;
}

// For each patch, finds the nearest other patch in the Lab reference and looks up the same two
// indices in the source. A large device jump over a small Lab distance gives a high grey value.
StatusCode TCheckSmoothnessPI::Run(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr || record->destination == nullptr || reference_ == nullptr)
        return kStatusIllegalArgument;
    const ColorDataSet* source = record->source->GetDataSet();
    ColorDataSet* destination = record->destination->GetDataSet();
    if (source == nullptr || destination == nullptr) return kStatusIllegalArgument;
    const int32_t count = DataSetGetCount(source);
    // Both sets are read with the same index, so their counts must agree.
    if (DataSetGetCount(reference_) != count) return kStatusChartPatchCount;
    const int32_t channels = ColorGetChannelCount(DataSetGetColorSpace(source));
    for (int32_t i = 0; i < count; ++i) {
        // Patch i is taken out of the search by moving it far off in L.
        double lab[kColorValueChannels] = {};
        StatusCode status = DataSetGetColor(reference_, i, lab);
        if (status != kStatusOk) return status;
        double moved[kColorValueChannels];
        std::copy(lab, lab + kColorValueChannels, moved);
        // A patch at L 50 is searched for while its own entry sits at L 150, so any closer patch
        // is found instead of itself.
        moved[0] += 100;
        status = DataSetSetColor(reference_, i, moved);
        int32_t nearest = -1;
        double distance = 0;
        if (status == kStatusOk) status = DataSetFindNearest(reference_, lab, &nearest, &distance);
        // The reference is changed in place, so the patch is put back before any error can return,
        // even when the search failed. The first error is the one reported.
        const StatusCode restored = DataSetSetColor(reference_, i, lab);
        if (status == kStatusOk) status = restored;
        if (status != kStatusOk) return status;
        // Without a neighbour the patch is compared with itself, which gives a jump of 0.
        if (nearest < 0) nearest = i;

        double a[kColorValueChannels] = {}, b[kColorValueChannels] = {};
        status = DataSetGetColor(source, i, a);
        if (status == kStatusOk) status = DataSetGetColor(source, nearest, b);
        if (status != kStatusOk) return status;
        double jump = 0;
        for (int32_t k = 0; k < channels && k < kColorValueChannels; ++k) jump += (a[k] - b[k]) * (a[k] - b[k]);
        double grey[kColorValueChannels] = {};
        // Mean squared device difference per unit of Lab distance. Differences of 10, 0, 0 and 10
        // over four channels give 50, and at a distance of 5 the result is 10. Distances below 1
        // count as 1, so nearly equal patches do not blow the result up.
        grey[0] = jump / channels / std::max(distance, 1.0);
        status = DataSetSetColor(destination, i, grey);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

// ---- constructors ----------------------------------------------------------------------

TFilterDialog* NewMultiColor2CIEFilter(int32_t, intptr_t) { return new (std::nothrow) TMultiColor2CIEPI; }
// Like the other constructors here, gives null when there is no memory.
TFilterDialog* NewCheckSensitivityFilter(int32_t, intptr_t) { return new (std::nothrow) TCheckSensitivityPI; }
TFilterDialog* NewCheckSmoothnessFilter(int32_t, intptr_t) { return new (std::nothrow) TCheckSmoothnessPI; }
