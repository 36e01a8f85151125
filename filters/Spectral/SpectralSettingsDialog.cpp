// The spectral settings sub-dialogs: radio buttons over the kernel's
// illuminant and observer tables, and a light read from a measurement file.
#include "filters/Spectral/SpectralSettingsDialog.h"

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/DataSetChooseAndLoad.h"
#include "colordata/DataSet/DataSetUtilities.h"

#include <cstring>
#include <memory>

namespace {

// Holds the light and observer that spectra are converted to Lab under, and keeps the radio
// buttons in step with them. A click stores a table pointer together with the item number of its
// button, and UpdateButtons then sets the radio groups from those numbers. A light read from a
// file is copied into the dialog itself, and the same pointer is aimed at that copy. ConvertSet
// and ConvertSpectrum read only the pointers, so each pointer and its item number have to change
// together.
enum : int16_t { kItemOk = 1, kItemCancel = 2 };

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

// Observer buttons 5 to 7; a table the kernel does not have falls through to
// the next one.
const SpectralObserver* ObserverOfItem(int16_t item)
{
    const SpectralObserver* observers[] = {&kObserver2Degree, &kObserver10Degree, &kObserverEstevez};
    // Item 6 starts at index 1. If that table has no x curve, index 2 is tried, and when the loop
    // runs out the 2 degree observer is the answer, so the result is never null.
    for (int k = item - kSettingsObserverFirst; k < 3; ++k)
        if (observers[k]->x != nullptr) return observers[k];
    return &kObserver2Degree;
}

// Illuminant buttons 9 to 18: the light and the name the button gives it;
// none for any other item.
struct ButtonLight {
    const char* name;
    const Spectrum* spectrum;
};

// One switch yields both name and spectrum, so the two cannot drift apart. The dialog keeps the
// spectrum pointer in illuminant_, so an entry added here must point to a table that outlives the
// dialog.
ButtonLight LightOfItem(int16_t item)
{
    switch (item) {
    case 9: return {"D50", &kIlluminantD50};
    case 10: return {"D55", &kIlluminantD55};
    case 11: return {"D65", &kIlluminantD65};
    case 12: return {"D70", &kIlluminantD70};
    case 13: return {"D75", &kIlluminantD75};
    case 14: return {"A", &kIlluminantA};
    case 15: return {"C", &kIlluminantC};
    case 16: return {"Ideal", &kIlluminantE};
    case 17: return {"Normlight", &IlluminantNormlight()};
    case 18: return {"Phosphors", &kIlluminantPhosphors};
    // The null pair carries meaning: ItemHit takes a null spectrum as "not an illuminant button",
    // and IlluminantName takes a null name as "use the custom label".
    default: return {nullptr, nullptr};
    }
}

} // namespace

const Spectrum* SpectralSettingsIlluminant(int16_t item) { return LightOfItem(item).spectrum; }

const char* SpectralSettingsIlluminantName(int16_t item) { return LightOfItem(item).name; }

TSpectral2CIEDialog::TSpectral2CIEDialog() { SetDialogNumber(kSpectralSettingsDialog); }

StatusCode TSpectral2CIEDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    // Nothing reads the flag of the check box yet.
    SetItemVisible(kSettingsFlag, false);
    // The choice lives in the members and outlasts the window, so the buttons must be set from it
    // at each opening.
    UpdateButtons();
    return status;
}

void TSpectral2CIEDialog::UpdateButtons()
{
    // The loop runs to item 19, one past the built-in lights, because the custom light belongs to
    // the same group of exclusive buttons.
    for (int16_t item = kSettingsIlluminantFirst; item <= kSettingsCustomIlluminant; ++item)
        SetItemValue(item, item == illuminantItem_ ? 1 : 0);
    for (int16_t item = kSettingsObserverFirst; item <= kSettingsObserverLast; ++item)
        SetItemValue(item, item == observerItem_ ? 1 : 0);
}

StatusCode TSpectral2CIEDialog::ItemHit(TKelEvent* event, int16_t item)
{
    StatusCode result = kStatusOk;
    if (item == kItemOk) {
        Close();
        return kStatusOk;
    }
    if (item == kItemCancel) {
        Close();
        return kStatusCancelled;
    }
    if (item >= kSettingsObserverFirst && item <= kSettingsObserverLast) {
        observer_ = ObserverOfItem(item);
        observerItem_ = item;
    } else if (const Spectrum* table = SpectralSettingsIlluminant(item)) {
        illuminant_ = table;
        illuminantItem_ = item;
    } else if (item == kSettingsCustomIlluminant) {
        result = ChooseCustomIlluminant();
        // The item number moves only on success. After a cancel or a failed read, the
        // UpdateButtons call below puts the mark back on the light still in use.
        if (result == kStatusOk) illuminantItem_ = item;
    } else if (item == 0) {
        return TDialog::ItemHit(event, item);
    }
    // This call is virtual, so in TSpectral2CIEDialog2 it refreshes the flag's check box as well.
    UpdateButtons();
    return result;
}

StatusCode TSpectral2CIEDialog::ChooseCustomIlluminant()
{
    ColorDataSet* loaded = nullptr;
    // A light chosen as illumination is read as emission whatever its file says.
    StatusCode status = DataSetChooseAndLoadEmission(nullptr, &loaded);
    // Ownership is taken before the status is looked at, so every return below frees whatever was
    // loaded.
    std::unique_ptr<ColorDataSet, SetDeleter> set(loaded);
    if (status != kStatusOk) return status;
    if (set == nullptr || DataSetGetCount(set.get()) < 1) return kStatusChartPatchCount;
    // The values go into a local first. illuminant_ may already point at customIlluminant_ from an
    // earlier choice, and a failed read must not alter the light in use.
    Spectrum read{};
    status = DataSetGetValues(set.get(), 0, read.data());
    if (status != kStatusOk) return status;
    customIlluminant_ = read;
    // This points into the object itself, so a memberwise copy of the dialog would still refer to
    // the original's light.
    illuminant_ = &customIlluminant_;
    char label[sizeof customName_] = {};
    DataSetGetPatchLabel(set.get(), 0, label, sizeof label);
    // The whole zero-filled buffer is copied, so no tail of a longer earlier name is left behind.
    std::memcpy(customName_, label, sizeof customName_);
    return kStatusOk;
}

const char* TSpectral2CIEDialog::IlluminantName() const
{
    const char* name = SpectralSettingsIlluminantName(illuminantItem_);
    return name != nullptr ? name : customName_;
}

ColorDataSet* TSpectral2CIEDialog::ConvertSet(const ColorDataSet* set)
{
    // The caller owns the returned set. If it cannot be named it is freed and null is returned, so
    // a caller never gets a set without its light and observer.
    ColorDataSet* lab = DataSetSpectralToColor(set, *illuminant_, observer_, kColorLab);
    // The colours say what they were computed under; a light's own colours
    // are computed without the illuminant.
    const char* light = DataSetIsEmission(set) != 0 ? "Emission" : IlluminantName();
    if (lab != nullptr && DataSetNameLightAndObserver(lab, light, SpectralObserverAngleText(observer_)) != kStatusOk) {
        DataSetFree(lab);
        return nullptr;
    }
    return lab;
}

StatusCode TSpectral2CIEDialog::ConvertSpectrum(const Spectrum* spectrum, double* lab)
{
    return SpectrumToColor(spectrum, illuminant_, observer_, kColorLab, lab);
}

StatusCode TSpectral2CIEDialog2::ItemHit(TKelEvent* event, int16_t item)
{
    // The flag is handled before the base class sees it, because for item 24 the base would only
    // refresh the buttons and not flip the value.
    if (item == kSettingsFlag) {
        flag_ = flag_ != 0 ? 0 : 1;
        UpdateButtons();
        return kStatusOk;
    }
    return TSpectral2CIEDialog::ItemHit(event, item);
}

void TSpectral2CIEDialog2::UpdateButtons()
{
    TSpectral2CIEDialog::UpdateButtons();
    SetItemValue(kSettingsFlag, flag_);
}

int32_t TSpectral2CIEDialog2::GetFlag() { return flag_; }

const Spectrum* TSpectral2CIEDialog2::GetIlluminant() { return illuminant_; }
