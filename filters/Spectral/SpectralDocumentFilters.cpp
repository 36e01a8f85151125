// Emission normalisation and the colour-to-spectrum filter with its three
// reconstructions and the device-spectra mixing.
#include "filters/Spectral/SpectralDocumentFilters.h"

#include "filters/Spectral/SpectralDataFiles.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// Scales emission spectra to a Y of 100 and turns colours of other spaces into spectra. For the
// latter, CreateDestination makes a spectral document of the source's size, which has to exist
// before Run fills it patch by patch. Colorimetric sources go through XYZ and the reconstruction
// chosen in method_. Other sources mix one spectrum per channel in DeviceColorToSpectrum, taken
// from SpectralBlockSpectra for CMY and CMYK and from the device file otherwise.
enum : int16_t { kItemOk = 1, kItemCancel = 2, kItemMethod = 5 };

constexpr const char* kMethodTexts[] = {"DefaultSpectrum", "DefaultBlockSpectrum", "DeviceSpectrum"};
// The sample table of the nearest-samples reconstruction.
constexpr int32_t kSampleCapacity = 1000;
// The block spectra: the value of each colorant in the bands up to 470 nm,
// from 480 to 570 nm and from 580 nm on.
constexpr double kBlockLevels[4][3] = {{1.0, 1.0, 0.1}, {1.0, 0.1, 1.0}, {0.1, 1.0, 1.0}, {0.1, 0.1, 0.1}};
// Exclusive band indices: the bands start at 380 nm in steps of 10, so band 9 is 470 nm and still
// in the first block, while band 10 is 480 nm and opens the second.
constexpr int kBlockEnds[2] = {10, 20};

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetDeleter>;

// The spectra of patches 0 to count - 1 of "DeviceSpectra.txt".
StatusCode LoadDeviceSpectra(int32_t count, Spectrum* spectra)
{
    char path[kPathBufferSize] = "";
    StatusCode status = SpectralDataPath(kDeviceSpectraFile, path);
    ColorDataSet* loaded = nullptr;
    if (status == kStatusOk) status = DataSetLoadAnyFile(path, kColorSpkt, false, false, &loaded);
    // Takes ownership before the status is tested, so a set handed back together with an error is
    // freed as well.
    SetPtr set(loaded);
    if (status != kStatusOk) return status;
    // Surplus patches in the file are ignored; too few are an error, since each channel needs its
    // own spectrum.
    if (set == nullptr || set->patchCount < count) return kStatusChartPatchCount;
    for (int32_t i = 0; i < count; ++i) {
        status = DataSetGetValues(set.get(), i, spectra[i].data());
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

} // namespace

// Fills four spectra whatever the colour space, so the caller's array needs room for four even
// when CMY reads just three.
void SpectralBlockSpectra(Spectrum* spectra)
{
    for (int c = 0; c < 4; ++c) {
        for (int band = 0; band < kSpectrumBands; ++band) {
            const int block = band < kBlockEnds[0] ? 0 : band < kBlockEnds[1] ? 1 : 2;
            spectra[c][size_t(band)] = kBlockLevels[c][block];
        }
    }
}

StatusCode DeviceColorToSpectrum(ColorDataType type, const Spectrum* spectra, const double* colour, Spectrum* out)
{
    if (spectra == nullptr || colour == nullptr || out == nullptr) return kStatusColorIllegalArgument;
    const int16_t channels = ColorGetChannelCount(type);
    if (channels <= 0 || channels > kColorValueChannels) return kStatusIllegalColorType;
    const bool additive = type == kColorRGB;
    // The neutral start of each mix: RGB adds light to black, the other spaces multiply filters
    // onto a white of 1.0. With each channel at its minimum the result is this start value.
    out->fill(additive ? 0.0 : 1.0);
    for (int16_t c = 0; c < channels; ++c) {
        // Maps the channel's own range to 0..1: in a range of 0 to 100, a value of 50 gives an x
        // of 0.5.
        const double x = NumInterpolateLinear(ColorGetChannelMin(type, c), 0, ColorGetChannelMax(type, c), 1, colour[c]);
        for (int band = 0; band < kSpectrumBands; ++band) {
            const double s = spectra[c][size_t(band)];
            // As an exponent, x scales the density of a colorant: a level of 0.1 at x 0.5 gives
            // about 0.316, at x 1 the full 0.1. A level of 1.0 stays 1.0 at any amount.
            if (additive) {
                (*out)[size_t(band)] += x * s;
            } else {
                (*out)[size_t(band)] *= std::pow(s, x);
            }
        }
    }
    return kStatusOk;
}

StatusCode TCNormalizeEmissionPI::Run(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr || record->destination == nullptr) {
        return kStatusIllegalArgument;
    }
    const ColorDataSet* source = record->source->GetDataSet();
    ColorDataSet* destination = record->destination->GetDataSet();
    if (source == nullptr || destination == nullptr) return kStatusIllegalArgument;
    // Other spaces have no 36 values per patch to scale.
    if (source->colorSpace != kColorSpkt || destination->colorSpace != kColorSpkt) return kStatusIllegalColorType;
    // A light of 1.0 in each band leaves the values unweighted, since an emission is itself the
    // light.
    Spectrum light;
    light.fill(1.0);
    StatusCode first = kStatusOk;
    for (int32_t i = 0; i < source->patchCount; ++i) {
        Spectrum values{};
        double xyz[kColorValueChannels] = {};
        StatusCode status = DataSetGetValues(source, i, values.data());
        if (status == kStatusOk) status = SpectrumToColor(&values, &light, &kObserver2Degree, kColorXYZ, xyz);
        // A spectrum without luminance has no scale: it stays as it is.
        if (status == kStatusOk && std::isfinite(xyz[1]) && xyz[1] != 0) {
            // A spectrum with Y 40 gets the factor 2.5, so a band of 8 becomes 20 and the shape is
            // kept.
            for (double& v : values) v *= 100 / xyz[1];
        }
        if (status == kStatusOk) status = DataSetSetValues(destination, i, values.data());
        // A failing patch does not stop the others; the first error is kept and returned after the
        // loop.
        if (status != kStatusOk && first == kStatusOk) first = status;
    }
    return first;
}

TColor2SpectralPI::TColor2SpectralPI() { SetDialogNumber(kColor2SpectralDialog); }

StatusCode TColor2SpectralPI::OnInitDialog()
{
    const StatusCode status = TFilterDialog::OnInitDialog();
    // The method list is attached only in this filter's own dialog; under another dialog number
    // its items are left alone.
    if (dialogNumber_ == kColor2SpectralDialog) {
        SetItemFocus(kItemOk);
        methodChooser_.Attach(this, kItemMethod);
        methodChooser_.Clear();
        for (const char* text : kMethodTexts) methodChooser_.AddItem(text);
        methodChooser_.SetSelection(method_);
        // Device colours are mixed without looking at method_, so the list is enabled for
        // colorimetric sources only.
        SetItemEnabled(kItemMethod, ColorIsColorimetric(GetSourceType()) != 0);
    }
    return status;
}

StatusCode TColor2SpectralPI::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemOk:
        return AcceptAndClose();
    case kItemCancel:
        return CancelAndClose();
    case kItemMethod:
        // Stored before Apply, because the conversion reads method_ and not the list.
        method_ = static_cast<int16_t>(methodChooser_.GetSelection());
        return Apply();
    case 0:
        return TFilterDialog::ItemHit(event, item);
    default:
        return kStatusOk;
    }
}

StatusCode TColor2SpectralPI::CreateDestination(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    if (record->destination != nullptr) record->destination->Release();
    record->destination = new (std::nothrow) THandleTC;
    if (record->destination == nullptr) return kStatusOutOfMemory;
    THandleColor* source = record->source;
    const StatusCode status =
        record->destination->Create(source->GetWidth(), source->GetHeight(), source->GetCount(), kColorSpkt);
    if (status != kStatusOk) return status;
    FilterCopyPatchRecords(source, record->destination);
    destinationType_ = kColorSpkt;
    // The source type may differ from the one seen when the dialog opened, so the list's state is
    // set again while the window is open.
    if (IsOpen()) SetItemEnabled(kItemMethod, ColorIsColorimetric(sourceType_) != 0);
    return kStatusOk;
}

StatusCode TColor2SpectralPI::Run(FilterIORecord* record)
{
    return ColorIsColorimetric(sourceType_) != 0 ? ColorimetricToSpectra(record) : DeviceColorToSpectra(record);
}

StatusCode TColor2SpectralPI::ColorimetricToSpectra(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr || record->destination == nullptr) {
        return kStatusIllegalArgument;
    }
    ColorDataSet* destination = record->destination->GetDataSet();
    if (destination == nullptr) return kStatusIllegalArgument;
    SpectrumModel model{};
    double inverse[9] = {};
    std::vector<Spectrum> samples;
    std::vector<double> sampleXYZ;
    int32_t sampleCount = 0;
    StatusCode status = kStatusOk;
    // The model or the samples are prepared once, before the loop; the default method needs
    // neither.
    if (method_ == kSpectralMethodBlock) status = SpectrumModelInit(&model, inverse);
    if (method_ == kSpectralMethodDevice) {
        samples.resize(kSampleCapacity);
        sampleXYZ.resize(3 * kSampleCapacity);
        // Passed in as the room in both arrays, with three doubles of XYZ per sample, and used
        // afterwards as the number of samples to search.
        sampleCount = kSampleCapacity;
        status = SpectrumLoadSampleFile(samples.data(), sampleXYZ.data(), &sampleCount);
    }
    if (status != kStatusOk) return status;
    const int32_t count = record->source->GetCount();
    // Unlike the emission scaling, this stops at the first error; patches already written keep
    // their spectra.
    for (int32_t i = 0; i < count && status == kStatusOk; ++i) {
        ColorValue colour{};
        colour.type = sourceType_;
        ColorValue xyz{};
        xyz.type = kColorXYZ;
        Spectrum spectrum{};
        status = record->source->GetColor(i, colour.values);
        // Each source type is brought to XYZ first, so the three reconstructions share one kind of
        // input.
        if (status == kStatusOk) status = ColorConvert(sourceType_, colour, kColorXYZ, xyz.values);
        if (status != kStatusOk) break;
        switch (method_) {
        case kSpectralMethodDefault:
            status = SpectrumFromColor(kColorXYZ, xyz, &spectrum);
            break;
        case kSpectralMethodBlock:
            status = SpectrumFromColorModel(kColorXYZ, xyz, model.basis, inverse, &spectrum);
            break;
        case kSpectralMethodDevice:
            status = SpectrumFromColorNeighbours(kColorXYZ, xyz, samples.data(), sampleXYZ.data(), sampleCount,
                                                 &spectrum);
            break;
        default:
            status = kStatusNotDefined;
            break;
        }
        if (status == kStatusOk) status = DataSetSetValues(destination, i, spectrum.data());
    }
    return status;
}

StatusCode TColor2SpectralPI::DeviceColorToSpectra(FilterIORecord* record)
{
    const int16_t channels = ColorGetChannelCount(sourceType_);
    if (record == nullptr || record->source == nullptr || record->destination == nullptr) {
        return kStatusIllegalArgument;
    }
    ColorDataSet* destination = record->destination->GetDataSet();
    if (destination == nullptr) return kStatusIllegalArgument;
    // Has to come before the spectra are loaded: one is written per channel, and the array below
    // holds kColorValueChannels of them.
    if (channels <= 0 || channels > kColorValueChannels) return kStatusIllegalColorType;
    Spectrum spectra[kColorValueChannels] = {};
    StatusCode status = kStatusOk;
    // The block spectra replace whatever the file says, so these spaces do
    // not need it.
    if (sourceType_ == kColorCMY || sourceType_ == kColorCMYK) {
        SpectralBlockSpectra(spectra);
    } else {
        // Patch order is channel order: for RGB, patch 0 is the spectrum of the first channel at
        // its maximum.
        status = LoadDeviceSpectra(channels, spectra);
    }
    const int32_t count = record->source->GetCount();
    for (int32_t i = 0; i < count && status == kStatusOk; ++i) {
        double colour[kColorValueChannels] = {};
        Spectrum spectrum{};
        status = record->source->GetColor(i, colour);
        if (status == kStatusOk) status = DeviceColorToSpectrum(sourceType_, spectra, colour, &spectrum);
        if (status == kStatusOk) status = DataSetSetValues(destination, i, spectrum.data());
    }
    return status;
}

// Returns null when memory runs out, so the caller has to test the pointer.
TFilterDialog* NewNormalizeEmissionFilter(int32_t, intptr_t) { return new (std::nothrow) TCNormalizeEmissionPI; }

TFilterDialog* NewColor2SpectralFilter(int32_t, intptr_t) { return new (std::nothrow) TColor2SpectralPI; }
