// The camera simulation: its model, the shared lists of lights and
// sensitivities, and the filter dialog.
#include "filters/Spectral/CameraFilter.h"

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "filters/Spectral/SpectralDataFiles.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Text/StrUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

enum : int16_t {
    kItemOk = 1,
    kItemCancel = 2,
    kItemIllumination = 5,
    kItemFilter = 7,
    kItemGains = 9,
    kItemGammas = 11,
    kItemNormalize = 13,
};

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetDeleter>;

// The two sets have one owner: a new load frees the one it replaces, and the
// last ones go at exit.
SetPtr g_illuminations;
// Each filter takes three patches in a row, for red, green and blue in that order.
SetPtr g_filters;

struct NamedLight {
    const char* name;
    const Spectrum* spectrum;
};

// The order of the cases is the order of the chooser, so an index stored by the dialog depends on
// it. The callers check the range; any index outside 0 to 8 gives Phosphors here.
NamedLight BuiltInLight(int32_t index)
{
    switch (index) {
    case 0: return {"D50", &kIlluminantD50};
    case 1: return {"D55", &kIlluminantD55};
    case 2: return {"D65", &kIlluminantD65};
    case 3: return {"D70", &kIlluminantD70};
    case 4: return {"D75", &kIlluminantD75};
    case 5: return {"A", &kIlluminantA};
    case 6: return {"C", &kIlluminantC};
    case 7: return {"Normlight", &IlluminantNormlight()};
    case 8: return {"Ideal", &kIlluminantE};
    default: return {"Phosphors", &kIlluminantPhosphors};
    }
}

const SpectralObserver* BuiltInFilter(int32_t index)
{
    // Same order as kBuiltInFilterNames. There is no range check: the index must be 0 to 2.
    const SpectralObserver* observers[] = {&kObserver2Degree, &kObserver10Degree, &kObserverEstevez};
    return observers[index];
}
constexpr const char* kBuiltInFilterNames[] = {"2 degrees", "10 degrees", "Estevez"};

// A list that was not loaded counts as empty, so the built-in entries remain usable.
int32_t PatchCount(const SetPtr& set) { return set != nullptr ? DataSetGetCount(set.get()) : 0; }

void LoadInto(const char* name, SetPtr* set)
{
    char path[kPathBufferSize] = "";
    // Without a path or a readable file the former set stays in use.
    if (SpectralDataPath(name, path) != kStatusOk) return;
    ColorDataSet* loaded = nullptr;
    if (DataSetLoadAnyFile(path, kColorSpkt, true, false, &loaded) == kStatusOk && loaded != nullptr) {
        set->reset(loaded);
    } else {
        DataSetFree(loaded);
    }
}

void CopyName(const char* name, char* buffer, size_t size)
{
    if (buffer != nullptr && size > 0) std::snprintf(buffer, size, "%s", name);
}

// Up to three numbers typed into a field, read as every typed number is
// (StrReadTypedReals); missing ones keep their value, and a text that holds
// anything else keeps all three. False when the text was not three numbers.
bool ReadTriple(const char* text, double* values)
{
    double read[3] = {};
    const int32_t count = StrReadTypedReals(text, 3, read);
    // Typing "1.8 2" changes the first two values and answers false, so the caller writes the
    // field again with the third value it kept.
    if (count > 0) std::copy(read, read + count, values);
    return count == 3;
}

void ShowTriple(TDialog* dialog, int16_t item, const double* values)
{
    char text[128];
    std::snprintf(text, sizeof text, "%g %g %g", values[0], values[1], values[2]);
    dialog->SetItemText(item, text);
}

} // namespace

CameraModel::CameraModel()
{
    // A new camera sees with the 2 degree observer, x, y and z standing in for red, green and
    // blue.
    for (int b = 0; b < kSpectrumBands; ++b) {
        sensitivities[0][size_t(b)] = kObserver2Degree.x[b];
        sensitivities[1][size_t(b)] = kObserver2Degree.y[b];
        sensitivities[2][size_t(b)] = kObserver2Degree.z[b];
    }
}

// Weights the spectrum with the light and the three curves, then applies gain, limit and gamma to
// each channel. rgb is written only when all three channels are valid.
StatusCode CameraResponse(const CameraModel& model, const Spectrum& spectrum, double* rgb)
{
    const SpectralObserver curves{model.sensitivities[0].data(), model.sensitivities[1].data(),
                                  model.sensitivities[2].data()};
    double linear[3] = {};
    const StatusCode status = SpectrumToXYZ(&spectrum, &model.illumination, &curves, linear);
    if (status != kStatusOk) return status;
    double out[3] = {};
    for (int c = 0; c < 3; ++c) {
        // A light the green curve does not see, or a gamma of 0 or below,
        // would write infinities or not-a-number into the document.
        if (!std::isfinite(linear[c]) || !(model.gammas[c] > 0) || !std::isfinite(model.gains[c])) {
            return kStatusIllegalArgument;
        }
        // The limit has to come before the power, which a negative base would turn into
        // not-a-number. A value of 63.75 with gamma 2 becomes 255 * sqrt(0.25) = 127.5; 0 and 255
        // stay as they are with every gamma.
        const double v = std::clamp(linear[c] * model.gains[c], 0.0, 255.0);
        out[c] = 255 * std::pow(v / 255, 1 / model.gammas[c]);
    }
    std::copy(out, out + 3, rgb);
    return kStatusOk;
}

StatusCode CameraCalibrateGains(CameraModel* model)
{
    // Measured on a copy with unit gains and gammas, so the old gains do not enter the result and
    // a failure leaves the model unchanged. The gammas can be left out because 255 is a fixed
    // point of the gamma step.
    CameraModel unit = *model;
    std::fill(unit.gains, unit.gains + 3, 1.0);
    std::fill(unit.gammas, unit.gammas + 3, 1.0);
    Spectrum white;
    white.fill(1.0);
    double response[3] = {};
    const StatusCode status = CameraResponse(unit, white, response);
    if (status != kStatusOk) return status;
    for (double r : response)
        if (!(r > 0)) return kStatusIllegalArgument;
    // A white response of 100 gives a gain of 2.55, which puts white at 255.
    for (int c = 0; c < 3; ++c) model->gains[c] = 255 / response[c];
    return kStatusOk;
}

void CameraLoadDataFiles()
{
    // Both lists are shared by all camera dialogs, so loading again replaces them for each of them
    // and an index may then mean another entry.
    LoadInto(kIlluminationsFile, &g_illuminations);
    LoadInto(kSpectralFiltersFile, &g_filters);
}

int32_t CameraIlluminationCount() { return kCameraBuiltInIlluminations + PatchCount(g_illuminations); }

// Patches left over after the last full group of three are ignored: 7 patches give 2 filters.
int32_t CameraFilterCount() { return kCameraBuiltInFilters + PatchCount(g_filters) / 3; }

void CameraIlluminationName(int32_t index, char* buffer, size_t size)
{
    if (index < 0 || index >= CameraIlluminationCount()) return CopyName("", buffer, size);
    if (index < kCameraBuiltInIlluminations) return CopyName(BuiltInLight(index).name, buffer, size);
    char label[256] = "";
    DataSetGetPatchLabel(g_illuminations.get(), index - kCameraBuiltInIlluminations, label, sizeof label);
    CopyName(label, buffer, size);
}

StatusCode CameraIlluminationSpectrum(int32_t index, Spectrum* out)
{
    if (out == nullptr || index < 0 || index >= CameraIlluminationCount()) return kStatusIllegalArgument;
    if (index < kCameraBuiltInIlluminations) {
        *out = *BuiltInLight(index).spectrum;
        return kStatusOk;
    }
    return DataSetGetValues(g_illuminations.get(), index - kCameraBuiltInIlluminations, out->data());
}

void CameraFilterName(int32_t index, char* buffer, size_t size)
{
    if (index < 0 || index >= CameraFilterCount()) return CopyName("", buffer, size);
    if (index < kCameraBuiltInFilters) return CopyName(kBuiltInFilterNames[index], buffer, size);
    char label[256] = "";
    // The label of the group's first patch names the filter, less its last character: "WarmR" is
    // listed as "Warm". An empty label is left alone, as cutting it would write before the buffer.
    DataSetGetPatchLabel(g_filters.get(), 3 * (index - kCameraBuiltInFilters), label, sizeof label);
    const size_t length = std::strlen(label);
    if (length > 0) label[length - 1] = '\0';
    CopyName(label, buffer, size);
}

StatusCode CameraFilterCurves(int32_t index, Spectrum* red, Spectrum* green, Spectrum* blue)
{
    if (red == nullptr || green == nullptr || blue == nullptr || index < 0 || index >= CameraFilterCount()) {
        return kStatusIllegalArgument;
    }
    Spectrum* curves[3] = {red, green, blue};
    if (index < kCameraBuiltInFilters) {
        const SpectralObserver* observer = BuiltInFilter(index);
        const double* tables[3] = {observer->x, observer->y, observer->z};
        for (int c = 0; c < 3; ++c) std::copy(tables[c], tables[c] + kSpectrumBands, curves[c]->begin());
        return kStatusOk;
    }
    // The first loaded filter starts at patch 0, the next at patch 3. A failure part way leaves
    // the earlier curves already written, so callers should read into temporaries.
    const int32_t first = 3 * (index - kCameraBuiltInFilters);
    for (int c = 0; c < 3; ++c) {
        const StatusCode status = DataSetGetValues(g_filters.get(), first + c, curves[c]->data());
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

TCameraPI::TCameraPI() { SetDialogNumber(kCameraDialog); }

StatusCode TCameraPI::OnInitDialog()
{
    const StatusCode status = TFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    // Loaded before the choosers are filled, since the counts include the entries of the files.
    CameraLoadDataFiles();
    char name[256];
    illuminationChooser_.Attach(this, kItemIllumination);
    illuminationChooser_.Clear();
    for (int32_t i = 0; i < CameraIlluminationCount(); ++i) {
        CameraIlluminationName(i, name, sizeof name);
        illuminationChooser_.AddItem(name);
    }
    filterChooser_.Attach(this, kItemFilter);
    filterChooser_.Clear();
    for (int32_t i = 0; i < CameraFilterCount(); ++i) {
        CameraFilterName(i, name, sizeof name);
        filterChooser_.AddItem(name);
    }
    return WriteParameters();
}

StatusCode TCameraPI::WriteParameters()
{
    // Choosers count from 1, the stored indexes from 0.
    illuminationChooser_.SetSelection(illuminationIndex_ + 1);
    filterChooser_.SetSelection(filterIndex_ + 1);
    ShowTriple(this, kItemGains, model_.gains);
    ShowTriple(this, kItemGammas, model_.gammas);
    return kStatusOk;
}

void TCameraPI::ReadTypedFields()
{
    // Without an open window the model keeps the values it has.
    if (!IsOpen()) return;
    char text[256] = "";
    // While normalising, the gains come from the calibration, and the field's rounded text must
    // not replace them. A field that does not hold three numbers is rewritten with the values in
    // use.
    if (normalize_ == 0 && GetItemText(kItemGains, text, sizeof text) == kStatusOk && !ReadTriple(text, model_.gains))
        ShowTriple(this, kItemGains, model_.gains);
    if (GetItemText(kItemGammas, text, sizeof text) == kStatusOk && !ReadTriple(text, model_.gammas))
        ShowTriple(this, kItemGammas, model_.gammas);
}

void TCameraPI::CalibrateIfNormalizing()
{
    if (normalize_ == 0) return;
    // Gammas typed a moment ago are taken before the fields are written.
    ReadTypedFields();
    // A failure here keeps the former gains; CreateDestination calibrates again and reports it.
    CameraCalibrateGains(&model_);
    WriteParameters();
}

StatusCode TCameraPI::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case 0:
        return TFilterDialog::ItemHit(event, item);
    case kItemOk:
        // Changed settings have already been run through the Apply below, so OK only closes.
        Close();
        return kStatusOk;
    case kItemCancel:
        Cancel();
        Close();
        return kStatusCancelled;
    case kItemIllumination: {
        // A selection of 0 gives index -1, which CameraIlluminationSpectrum refuses, and the
        // former light stays.
        const int32_t index = illuminationChooser_.GetSelection() - 1;
        Spectrum light{};
        if (CameraIlluminationSpectrum(index, &light) == kStatusOk) {
            illuminationIndex_ = index;
            model_.illumination = light;
        }
        CalibrateIfNormalizing();
        break;
    }
    case kItemFilter: {
        const int32_t index = filterChooser_.GetSelection() - 1;
        // Read into temporaries first, so a failure cannot leave the model with curves of two
        // filters.
        Spectrum curves[3];
        if (CameraFilterCurves(index, &curves[0], &curves[1], &curves[2]) == kStatusOk) {
            filterIndex_ = static_cast<int16_t>(index);
            std::copy(curves, curves + 3, model_.sensitivities);
        }
        CalibrateIfNormalizing();
        break;
    }
    case kItemGains:
    case kItemGammas:
        // The factors and gammas are read when their typing is done (the
        // field left, Return, a control pressed), and the filter runs with
        // them then: a key on the way ("1" of "1.8", a lone "-") is no
        // setting, and the field is never written back under the keys.
        if (!UiIsTypingDone(event)) return kStatusOk;
        ReadTypedFields();
        break;
    case kItemNormalize:
        // Switching off leaves the calibrated gains in the field as a starting point for typing.
        normalize_ = normalize_ != 0 ? 0 : 1;
        SetItemValue(kItemNormalize, normalize_);
        SetItemEnabled(kItemGains, normalize_ == 0);
        CalibrateIfNormalizing();
        break;
    default:
        break;
    }
    return Apply();
}

StatusCode TCameraPI::CreateDestination(FilterIORecord* record)
{
    StatusCode status = kStatusOk;
    // Calibrated again for each run, so gains set by an earlier light or filter cannot linger. Its
    // status is looked at after the fields are read, so typed gammas are taken in even when it
    // failed.
    if (normalize_ != 0) status = CameraCalibrateGains(&model_);
    ReadTypedFields();
    if (status != kStatusOk) return status;
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    if (record->source->GetColorDataType() != kColorSpkt) return kStatusIllegalColorType;
    const ColorDataSet* source = record->source->GetDataSet();
    if (source == nullptr) return kStatusIllegalArgument;
    if (record->destination != nullptr) record->destination->Release();
    record->destination = new (std::nothrow) THandleTC;
    if (record->destination == nullptr) return kStatusOutOfMemory;
    // Patch count and row length are taken over, so the RGB document keeps the layout of the
    // source.
    SetPtr set(DataSetCreate(kColorRGB, source->patchCount, source->rowLength));
    if (set == nullptr) return kStatusColorError;
    for (int32_t i = 0; i < source->patchCount; ++i) {
        Spectrum spectrum{};
        double rgb[kColorValueChannels] = {};
        status = DataSetGetValues(source, i, spectrum.data());
        if (status == kStatusOk) status = CameraResponse(model_, spectrum, rgb);
        if (status == kStatusOk) status = DataSetSetColor(set.get(), i, rgb);
        if (status != kStatusOk) return status;
    }
    status = record->destination->SetDataSet(set.get());
    if (status != kStatusOk) return status;
    // Given up only after SetDataSet succeeded; before that the destination does not own it.
    set.release();
    FilterCopyPatchRecords(record->source, record->destination);
    destinationType_ = record->destination->GetColorDataType();
    return kStatusOk;
}

// The conversion is complete when CreateDestination returns, so nothing is left to do here.
StatusCode TCameraPI::Run(FilterIORecord*) { return kStatusOk; }

StatusCode TCameraPI::AfterRun(FilterIORecord*) { return kStatusOk; }

TFilterDialog* NewCameraFilter(int32_t, intptr_t) { return new (std::nothrow) TCameraPI; }
