// The spectral-to-CIE filter: its three lists, light-source files chosen or
// dropped, and the conversion with its optional adaptation to D50.
#include "filters/Spectral/Spectral2CIEFilter.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Adaptation/ChromaticAdaptation.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"

#include <cmath>
#include <memory>
#include <new>

namespace {

// Converts a document of spectra to XYZ under the selected light and observer and, on request,
// moves the result to D50. ItemHit and HandleDroppedFile take a new selection, store it through
// WriteParameters and then call Apply. CreateDestination does the whole computation, which is why
// Run and AfterRun have nothing left to do. Both adaptations change the finished set in place
// through ChangeInXYZ, using the white that IlluminantWhite computes for the same light and
// observer.
enum : int16_t { kItemOk = 1, kItemCancel = 2, kItemObserver = 5, kItemIlluminant = 7, kItemAdaptation = 9 };

constexpr const char* kAdaptationTexts[] = {"None", "wrong v. Kries", "CAT02"};
// An illuminant white component this close to zero cannot be scaled.
constexpr double kAboutZero = 1.2e-7;

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

// The XYZ of a reflectance of 1.0 in every band: Y is 100.
StatusCode IlluminantWhite(const Spectrum& illuminant, const SpectralObserver* observer, double* white)
{
    Spectrum reflector;
    reflector.fill(1.0);
    return SpectrumToXYZ(&reflector, &illuminant, observer, white);
}

// Each colour of the set through XYZ, changed there, and stored back.
template <typename Change>
StatusCode ChangeInXYZ(ColorDataSet* set, Change change)
{
    if (set == nullptr) return kStatusIllegalArgument;
    for (int32_t i = 0; i < set->patchCount; ++i) {
        ColorValue value{};
        StatusCode status = DataSetGetColorValue(set, i, &value);
        ColorValue xyz{};
        xyz.type = kColorXYZ;
        if (status == kStatusOk) status = ColorConvert(set->colorSpace, value, kColorXYZ, xyz.values);
        // An error ends the walk at this patch while the patches before it are already changed, so
        // a caller has to discard the set, as CreateDestination does.
        if (status != kStatusOk) return status;
        change(xyz.values);
        double back[kColorValueChannels] = {};
        status = ColorConvert(kColorXYZ, xyz, set->colorSpace, back);
        if (status == kStatusOk) status = DataSetSetColor(set, i, back);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

} // namespace

StatusCode SpectralScaleToD50(ColorDataSet* set, const Spectrum& illuminant, const SpectralObserver* observer)
{
    // Lab 100, 0, 0 is the reference white itself, so converting it yields that white in XYZ.
    const double labWhite[3] = {100, 0, 0};
    double d50[3] = {}, white[3] = {};
    StatusCode status = ColorConvertCIE(kColorLab, labWhite, kColorXYZ, d50);
    if (status == kStatusOk) status = IlluminantWhite(illuminant, observer, white);
    if (status != kStatusOk) return status;
    // With a light's white X of 120 and a D50 X of 96 the factor is 0.8: the white lands on 96 and
    // an X of 60 becomes 48.
    return ChangeInXYZ(set, [&](double* xyz) {
        for (int k = 0; k < 3; ++k)
            if (std::fabs(white[k]) > kAboutZero) xyz[k] *= d50[k] / white[k];
    });
}

StatusCode SpectralAdaptCAT02ToD50(ColorDataSet* set, const Spectrum& illuminant, const SpectralObserver* observer)
{
    double source[3] = {}, destination[3] = {WhitePointTable[kWhiteD50][0], WhitePointTable[kWhiteD50][1],
                                              WhitePointTable[kWhiteD50][2]};
    StatusCode status = IlluminantWhite(illuminant, observer, source);
    if (status != kStatusOk) return status;
    ChromaticAdaptation adaptation;
    // Set up once for the whole set, because the two whites are the same for each patch.
    status = adaptation.SetAdaptation(kAdaptationCAT02, source, destination, 1.0);
    if (status != kStatusOk) return status;
    return ChangeInXYZ(set, [&](double* xyz) { adaptation.Apply(xyz, xyz); });
}

TSpectral2CIEPI::TSpectral2CIEPI() { SetDialogNumber(kSpectral2CIEDialog); }

StatusCode TSpectral2CIEPI::OnInitDialog()
{
    const StatusCode status = TFilterDialog::OnInitDialog();
    illuminantChooser_.Attach(this, kItemIlluminant);
    observerChooser_.Attach(this, kItemObserver);
    adaptationChooser_.Attach(this, kItemAdaptation);
    // The texts go in by position, so their order has to match the 1-based kSpectralAdapt values:
    // "wrong v. Kries" is entry 2, the scaling.
    adaptationChooser_.Clear();
    for (const char* text : kAdaptationTexts) adaptationChooser_.AddItem(text);
    adaptationChooser_.SetSelection(kSpectralAdaptNone);
    AcceptFiles(true);
    if (status == kStatusOk) WriteParameters();
    return status;
}

StatusCode TSpectral2CIEPI::WriteParameters()
{
    // ItemHit returns to this entry when opening a file fails, so it must be stored only once the
    // selection is a real light.
    rememberedIlluminant_ = static_cast<int16_t>(illuminantChooser_.GetSelection());
    return kStatusOk;
}

StatusCode TSpectral2CIEPI::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case 0:
        return TFilterDialog::ItemHit(event, item);
    case kItemOk:
        // Every change has been applied already: the document keeps it.
        Close();
        return kStatusOk;
    case kItemCancel:
        Cancel();
        Close();
        return kStatusCancelled;
    case kItemIlluminant:
        // The open entry is a command and not a light. It is resolved before WriteParameters runs;
        // a failed open puts the former light back and returns without a new conversion.
        if (illuminantChooser_.IsOpenEntrySelected()) {
            const StatusCode status = illuminantChooser_.OpenFile(GetWindow());
            if (status != kStatusOk) {
                illuminantChooser_.SetSelection(rememberedIlluminant_);
                return status;
            }
        }
        break;
    default:
        break;
    }
    WriteParameters();
    return Apply();
}

StatusCode TSpectral2CIEPI::HandleDroppedFile(TKelEvent*, const char* path)
{
    illuminantChooser_.AddFromFile(path);
    WriteParameters();
    return Apply();
}

StatusCode TSpectral2CIEPI::CreateDestination(FilterIORecord* record)
{
    Spectrum illuminant{};
    // The light is fetched and the source checked before the record is touched, so a failure up to
    // the colour type test leaves the previous destination in place.
    StatusCode status = illuminantChooser_.GetSelectedSpectrum(&illuminant);
    if (status != kStatusOk) return status;
    const SpectralObserver* observer = observerChooser_.GetObserver();
    const int32_t adaptation = adaptationChooser_.GetSelection();
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    if (record->source->GetColorDataType() != kColorSpkt) return kStatusIllegalColorType;
    if (record->destination != nullptr) record->destination->Release();
    // Overwrites the pointer just released; if memory runs out the record holds null and not a
    // stale handle.
    record->destination = new (std::nothrow) THandleTC;
    if (record->destination == nullptr) return kStatusOutOfMemory;

    // The unique_ptr owns the set until the destination takes it, so each early return below frees
    // it.
    std::unique_ptr<ColorDataSet, SetDeleter> set(
        DataSetSpectralToColor(record->source->GetDataSet(), illuminant, observer, kColorXYZ));
    if (set == nullptr) return kStatusColorError;
    // With "None" selected neither test matches, and status is still the success of the light
    // lookup.
    if (adaptation == kSpectralAdaptScaling) status = SpectralScaleToD50(set.get(), illuminant, observer);
    if (adaptation == kSpectralAdaptCAT02) status = SpectralAdaptCAT02ToD50(set.get(), illuminant, observer);
    if (status != kStatusOk) return status;
    // The file says what the colours were computed under; a light's own
    // colours are computed without the illuminant.
    char light[256] = "Emission";
    if (DataSetIsEmission(record->source->GetDataSet()) == 0) {
        status = illuminantChooser_.GetSelectedName(light, sizeof light);
        if (status != kStatusOk) return status;
    }
    status = DataSetNameLightAndObserver(set.get(), light, SpectralObserverAngleText(observer));
    if (status != kStatusOk) return status;
    status = record->destination->SetDataSet(set.get());
    if (status != kStatusOk) return status;
    // The destination owns the set from here on. Without the release the set would be freed at the
    // end of this method while the document still uses it.
    set.release();
    FilterCopyPatchRecords(record->source, record->destination);
    destinationType_ = record->destination->GetColorDataType();
    return kStatusOk;
}

StatusCode TSpectral2CIEPI::Run(FilterIORecord*) { return kStatusOk; }

StatusCode TSpectral2CIEPI::AfterRun(FilterIORecord*) { return kStatusOk; }

TFilterDialog* NewSpectral2CIEFilter(int32_t, intptr_t) { return new (std::nothrow) TSpectral2CIEPI; }
