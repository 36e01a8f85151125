// The brightener and fluorescence filters: the white patch's position, the
// correction of the brightener cast through XYZ, and the fluorescence model
// that relights spectra under another light.
#include "filters/Spectral/BrightenerFilters.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "foundation/Text/StrUtils.h"
#include "ui/Displays/ColorDialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

enum : int16_t {
    kItemOk = 1,
    kItemRow = 5,
    kItemColumn = 6,
    kItemTest = 7,
    kItemShowsBrightener = 8,
    kItemFindWhite = 9,
    kItemSetup = 10,
    kItemUVContent = 12,
};

// The extreme slot of the corner direction (1, 1, 1): the lightest patch.
constexpr int32_t kWhiteExtreme = 1;

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetDeleter>;

// A field as a whole number, read as every typed number is and limited to
// 32 bits; false for a text that is no number. A blank field is 0: the
// position fields start blank, and a window accepted as it opens takes the
// white at the first place, as it always has.
bool ItemInteger(TDialog* dialog, int16_t item, int32_t* value)
{
    char text[kDlgTextLimit] = {};
    dialog->GetItemText(item, text, sizeof text);
    // A count of 0 marks the blank field. Any other result goes on to ReadItemNumber, which does
    // the real parsing and the range check.
    if (StrReadTypedReals(text, 0, nullptr) == 0) {
        *value = 0;
        return true;
    }
    double read = 0;
    // The range also keeps the cast below defined, since a double outside int32_t has no valid
    // conversion.
    if (dialog->ReadItemNumber(item, UiNumberRange{INT32_MIN, INT32_MAX, true}, &read) != kStatusOk) return false;
    *value = static_cast<int32_t>(read);
    return true;
}

double AbsoluteY(const Spectrum& spectrum)
{
    double xyz[3] = {};
    SpectrumToXYZAbsolute(&spectrum, &kObserver2Degree, xyz);
    return xyz[1];
}

// The average of bands first to last, inclusive.
double BandMean(const Spectrum& s, int first, int last)
{
    double sum = 0;
    for (int i = first; i <= last; ++i) sum += s[size_t(i)];
    return sum / (last - first + 1);
}

// (Z^2 Y)^(2/3), the blue-weighted lightness the fluorescence scales with.
double FluorescenceMeasure(const Spectrum& spectrum)
{
    // Scaling all bands by 2 multiplies Z^2 Y by 8 and the measure by 4, so it grows with the
    // square of the level. A negative Y makes the power not-a-number, which both users of the
    // measure test for.
    double xyz[3] = {};
    SpectrumToXYZAbsolute(&spectrum, &kObserver2Degree, xyz);
    return std::pow(xyz[2] * xyz[2] * xyz[1], 2.0 / 3.0);
}

} // namespace

// The peak of 1.0 is at index 6, 440 nm. The negative values at 400 and 410 nm take light away
// instead of adding it, and from 580 nm on the model changes nothing but the light.
const Spectrum kFluorescenceEmission = {
    0,       0,        -0.11327, -0.11603, 0.31351,  0.81457,  1.0,       0.82917,  0.65317,
    0.54855, 0.38691,  0.26234,  0.21459,  0.16098,  0.10935,  0.073956,  0.061034, 0.056494,
    0.046579, 0.0076463, 0,      0,        0,        0,        0,         0,        0,
    0,       0,        0,        0,        0,        0,        0,         0,        0,
};

StatusCode FluorescenceModelBuild(const Spectrum& paper, const Spectrum& target, double uvContent,
                                  FluorescenceModel* model)
{
    if (model == nullptr) return kStatusColorIllegalArgument;
    const double measuringY = AbsoluteY(kIlluminantA);
    const double targetY = AbsoluteY(target);
    // A light that the eye does not see cannot be normalised.
    if (!(targetY > 0) || !std::isfinite(targetY)) return kStatusIllegalArgument;
    for (size_t i = 0; i < kSpectrumBands; ++i) {
        model->measuringLight[i] = kIlluminantA[i] / measuringY;
        model->targetLight[i] = target[i] / targetY;
    }
    model->measuringUV = kMeasuringUVContent;
    model->targetUV = uvContent;

    double xyz[3] = {};
    SpectrumToXYZAbsolute(&paper, &kObserver2Degree, xyz);
    // A Y of 0 needs no check here: paperMeasure is then not above 0 and the strength is set to 0
    // below.
    const double blueness = xyz[2] / xyz[1];
    // Bands 6 to 9 are 440 to 470 nm and bands 19 to 24 are 570 to 620 nm: the strength is the
    // step down from 440-450 to 460-470 nm, relative to the paper's level in the longer bands and
    // to its blueness squared. Means of 0.95, 0.90 and 0.86 with a blueness of 1 give 0.05 / 86.0
    // / 0.86, about 0.00068.
    double strength = (BandMean(paper, 6, 7) - BandMean(paper, 8, 9)) / 86.0 / BandMean(paper, 19, 24) /
                      (blueness * blueness);
    model->paperMeasure = FluorescenceMeasure(paper);
    // A paper without red or blue response, or without luminance, shows no
    // fluorescence that could be measured: it is only relit.
    if (!std::isfinite(strength) || strength < 0 || !(model->paperMeasure > 0)) strength = 0;
    model->strength = strength;
    return kStatusOk;
}

void FluorescenceModelApply(const FluorescenceModel& model, const Spectrum& reflectance, Spectrum* out)
{
    double k = 0;
    if (model.strength > 0) {
        // The paper itself gets k = 1 and so the full strength; a patch with a quarter of its
        // measure gets a quarter of the emission. Without strength the division is skipped, as
        // paperMeasure may then be 0.
        k = FluorescenceMeasure(reflectance) / model.paperMeasure;
        // Colours with negative luminance have no measure.
        if (!std::isfinite(k)) k = 0;
    }
    const double excited = model.strength * k;
    for (size_t i = 0; i < kSpectrumBands; ++i) {
        const double emission = excited * kFluorescenceEmission[i];
        // The emission is divided by the measuring light because it is light, while the
        // reflectance is a ratio to that light. With both lights 1 at a band, reflectance 0.9,
        // emission 0.01 and UV contents 1.8 and 1.0, the value is 0.9 - 0.018 + 0.01 = 0.892.
        // Equal lights and equal UV contents cancel to light times reflectance.
        double value = model.targetLight[i] * (reflectance[i] - model.measuringUV * emission / model.measuringLight[i]) +
                       model.targetUV * emission;
        (*out)[i] = value < 0 ? 0 : value;
    }
}

TBrightenerPI::TBrightenerPI() : TBrightenerPI(kBrightenerDialog, new (std::nothrow) TSpectral2CIEDialog) {}

// Takes over the settings dialog, which is null when its allocation failed; OnInitDialog and
// MakeDestination then refuse to go on.
TBrightenerPI::TBrightenerPI(int16_t dialog, TSpectral2CIEDialog* settings) : settings_(settings)
{
    SetDialogNumber(dialog);
}

TBrightenerPI::~TBrightenerPI()
{
    // documentSet_ is not freed, because it belongs to document_.
    if (settings_ != nullptr) settings_->Release();
    if (document_ != nullptr) document_->Release();
}

StatusCode TBrightenerPI::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    if (document_ == nullptr) {
        // A copy: a run's result replaces (and deletes) the window's document,
        // and every later run starts from the document as it was opened.
        auto* window = dynamic_cast<TBasicColorDlg*>(LiveLink());
        if (window != nullptr && window->GetDocument() != nullptr) document_ = window->GetDocument()->Clone();
    }
    documentSet_ = document_ != nullptr ? document_->GetDataSet() : nullptr;
    SetItemFocus(kItemRow);
    if (documentSet_ == nullptr || settings_ == nullptr) return kStatusGeneralError;
    return kStatusOk;
}

StatusCode TBrightenerPI::ReadParameters() { return kStatusOk; }

StatusCode TBrightenerPI::WriteParameters() { return WriteEnableOnly(); }

// Two blank fields name column 0, row 0. The callers pass the index on unchecked and act on the
// status of DataSetGetValues.
int32_t TBrightenerPI::WhiteIndex()
{
    int32_t column = 0, row = 0;
    // A position that is no number names no patch.
    if (document_ == nullptr || !ItemInteger(this, kItemColumn, &column) || !ItemInteger(this, kItemRow, &row))
        return -1;
    return document_->IndexFromPosition(column, row);
}

StatusCode TBrightenerPI::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemTest: {
        Spectrum white{};
        const bool read = documentSet_ != nullptr && DataSetGetValues(documentSet_, WhiteIndex(), white.data()) == kStatusOk;
        SetItemValue(kItemShowsBrightener, read ? SpectrumShowsBrightener(white) : 0);
        break;
    }
    case kItemFindWhite: {
        SetPtr lab(settings_ != nullptr && documentSet_ != nullptr ? settings_->ConvertSet(documentSet_) : nullptr);
        if (lab == nullptr) return kStatusColorError;
        const StatusCode status = DataSetFindExtremes(lab.get());
        if (status != kStatusOk) return status;
        // The index found in the Lab set is used for the document, which relies on ConvertSet
        // keeping the patch order.
        const LayoutPosition position = document_->PositionFromIndex(DataSetGetExtremeIndex(lab.get(), kWhiteExtreme));
        SetItemTextF(kItemColumn, "%d", position.x);
        SetItemTextF(kItemRow, "%d", position.y);
        break;
    }
    case kItemSetup:
        if (settings_ != nullptr) settings_->RunModal(0, GetWindow());
        break;
    default:
        break;
    }
    // The handled items go on to the base class as well, unless Find White failed.
    return TCGenericFilterDialog::ItemHit(event, item);
}

StatusCode TBrightenerPI::CreateDestination(FilterIORecord* record)
{
    // Kept in a field because this method answers kStatusOk even after a failure: Run hands the
    // status on, so it has to be called after this one.
    status_ = MakeDestination(record);
    if (status_ != kStatusOk && record != nullptr && record->source != nullptr) {
        // The run fails with the status; the destination is left empty.
        if (record->destination != nullptr) record->destination->Release();
        record->destination = nullptr;
        TFilterDialog::CreateDestination(record);
    }
    return kStatusOk;
}

StatusCode TBrightenerPI::MakeDestination(FilterIORecord* record)
{
    const int32_t white = WhiteIndex();
    if (record == nullptr || record->source == nullptr || settings_ == nullptr) return kStatusIllegalArgument;
    if (record->destination != nullptr) record->destination->Release();
    record->destination = new (std::nothrow) THandleTC;
    if (record->destination == nullptr) return kStatusOutOfMemory;

    Spectrum spectrum{};
    StatusCode status = DataSetGetValues(documentSet_, white, spectrum.data());
    if (status == kStatusOk) status = settings_->ConvertSpectrum(&spectrum, measuredWhite_);
    if (status != kStatusOk) return status;
    LabRemoveBrightenerCast(measuredWhite_, correctedWhite_);
    // Both whites are Lab up to here and XYZ afterwards, in place, as TransformColor needs them.
    // Each run computes them anew from the spectrum, so a second run does not convert them twice.
    for (double* triple : {sourceBlack_, measuredWhite_, destinationBlack_, correctedWhite_}) {
        status = ColorConvertCIE(kColorLab, triple, kColorXYZ, triple);
        if (status != kStatusOk) return status;
    }
    // The blacks are Lab 0, which is XYZ 0.
    SetPtr lab(settings_->ConvertSet(documentSet_));
    if (lab == nullptr) return kStatusColorError;
    THandleColor* destination = record->destination;
    status = destination->SetDataSet(lab.get());
    if (status != kStatusOk) return status;
    // The destination owns the set once SetDataSet has succeeded; giving it up earlier would leak
    // it on a failure.
    lab.release();
    destinationType_ = destination->GetColorDataType();
    count_ = record->source->GetCount();
    for (int32_t i = 0; i < count_; ++i) {
        ColorValue value{};
        value.type = destinationType_;
        status = destination->GetColor(i, value.values);
        if (status == kStatusOk) status = TransformColor(value.values);
        if (status == kStatusOk) status = destination->SetColor(i, value);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode TBrightenerPI::Run(FilterIORecord*) { return status_; }

StatusCode TBrightenerPI::TransformColor(double* values)
{
    double xyz[3] = {};
    StatusCode status = ColorConvertCIE(kColorLab, values, kColorXYZ, xyz);
    if (status != kStatusOk) return status;
    // With both blacks at 0 each axis is scaled by corrected over measured white: a measured Z of
    // 90 corrected to 81 takes a patch's Z of 50 to 45.
    ColorMapBlackWhite(xyz, sourceBlack_, measuredWhite_, destinationBlack_, correctedWhite_, xyz);
    return ColorConvertCIE(kColorXYZ, xyz, kColorLab, values);
}

// The cast in Settings2 relies on this being the class created here.
TFluorescencePI::TFluorescencePI() : TBrightenerPI(kFluorescenceDialog, new (std::nothrow) TSpectral2CIEDialog2) {}

StatusCode TFluorescencePI::OnInitDialog()
{
    const StatusCode status = TBrightenerPI::OnInitDialog();
    // 180 becomes 1.8 below, the same as kMeasuringUVContent, so the untouched field assumes as
    // much UV as the measuring light has.
    SetItemText(kItemUVContent, "180");
    SetItemFocus(kItemRow);
    return status;
}

StatusCode TFluorescencePI::MakeDestination(FilterIORecord* record)
{
    const int32_t white = WhiteIndex();
    int32_t uvPercent = 0;
    // A blank field is 0 percent: the fluorescence measured is removed and none is added.
    if (!ItemInteger(this, kItemUVContent, &uvPercent)) return kStatusIllegalArgument;
    const double uvContent = uvPercent * 0.01;
    if (record == nullptr || record->source == nullptr || settings_ == nullptr) return kStatusIllegalArgument;
    // Every patch is read as a spectrum.
    if (DataSetGetColorSpace(documentSet_) != kColorSpkt) return kStatusIllegalColorType;
    if (record->destination != nullptr) record->destination->Release();
    record->destination = new (std::nothrow) THandleTC;
    if (record->destination == nullptr) return kStatusOutOfMemory;

    Spectrum paper{};
    StatusCode status = DataSetGetValues(documentSet_, white, paper.data());
    if (status != kStatusOk) return status;
    SetPtr copy(DataSetClone(documentSet_));
    if (copy == nullptr) return kStatusOutOfMemory;
    THandleColor* destination = record->destination;
    status = destination->SetDataSet(copy.get());
    if (status != kStatusOk) return status;
    // The destination owns the copy now; out only borrows it for writing. The loop reads from
    // documentSet_, so no prediction feeds on changed values.
    ColorDataSet* out = copy.release();
    destinationType_ = destination->GetColorDataType();

    FluorescenceModel model;
    status = FluorescenceModelBuild(paper, *Settings2().GetIlluminant(), uvContent, &model);
    if (status != kStatusOk) return status;
    Spectrum predicted{};
    FluorescenceModelApply(model, paper, &predicted);
    // A paper predicted black keeps its spectra's level.
    double scale = AbsoluteY(paper) / AbsoluteY(predicted);
    if (!std::isfinite(scale) || !(scale > 0)) scale = 1;

    count_ = record->source->GetCount();
    for (int32_t i = 0; i < count_; ++i) {
        Spectrum values{};
        status = DataSetGetValues(documentSet_, i, values.data());
        if (status != kStatusOk) return status;
        FluorescenceModelApply(model, values, &predicted);
        for (double& v : predicted) v *= scale;
        status = DataSetSetValues(out, i, predicted.data());
        // A failure half way leaves no partial result: CreateDestination replaces it by an empty
        // destination.
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

TFilterDialog* NewBrightenerFilter(int32_t, intptr_t) { return new (std::nothrow) TBrightenerPI; }

TFilterDialog* NewFluorescenceFilter(int32_t, intptr_t) { return new (std::nothrow) TFluorescencePI; }
