// The density request of the plain colour layer described as measure
// conditions for the colorimetry library; its exceptions become status codes.
#include "colorimetry/Spectra/CMetryComputeDensity.h"

#include <new>
#include <string>

#include "colorimetry/CMetry/CMetryException.h"
#include "colorimetry/CMetry/CVMeasureConditions.h"
#include "colorimetry/CMetry/CVSpectrum.h"
#include "colorimetry/CMetry/DensityService.h"
#include "colorimetry/CMetry/Internals/DensityCalculator.h"
#include "colorimetry/CMetry/MeasureConditionVocabulary.h"

namespace {

using namespace Corvane::CMetry;

// The density standard of a built-in set; an empty text (refused by the
// translator) for any other set.
std::string StandardOf(const DensityFilterSet* set)
{
    // The set is matched by its address, not its contents, so a copy of a built-in table falls
    // through to the empty text. So does null, which does not select the default set here.
    if (set == &kDensityFilterSets[kDensityFiltersAnsiA]) return "ANSIA";
    if (set == &kDensityFilterSets[kDensityFiltersAnsiT]) return "ANSIT";
    if (set == &kDensityFilterSets[kDensityFiltersDin]) return "DIN";
    if (set == &kDensityFilterSets[kDensityFiltersDinNB]) return "DINNB";
    return "";
}

std::string FilterModeOf(int32_t kind)
{
    switch (kind) {
    case kCMetryDensityCyan: return "Cyan";
    case kCMetryDensityMagenta: return "Magenta";
    case kCMetryDensityYellow: return "Yellow";
    case kCMetryDensityBlack: return "Black";
    case kCMetryDensityMax: return "Max";
    case kCMetryDensitySpectralMax: return "Auto";
    default: return "";
    }
}

CVSpectrum ToSpectrum(const Spectrum& values)
{
    CVSpectrum spectrum;
    // Samples narrow from double to float. The unchecked index relies on kSampleCount being no
    // larger than the 36 bands of Spectrum.
    for (uint16_t i = 0; i < CVSpectrum::kSampleCount; ++i) spectrum[i] = static_cast<float>(values[i]);
    return spectrum;
}

}  // namespace

StatusCode CMetryComputeDensity(const Spectrum* spectrum, const Spectrum* paper, const DensityFilterSet* set,
                                int32_t kind, double* density)
{
    if (density == nullptr || spectrum == nullptr) return kStatusIllegalArgument;
    try {
        CVMeasureConditions conditions;
        // The white base follows the same null test as the paper installation below, so "Paper" is
        // requested only when this call also supplies one.
        conditions.SetMeasureCondition(kKeyWhiteBase, paper != nullptr ? "Paper" : "Absolute");
        conditions.SetMeasureCondition(kKeyDensityStandard, StandardOf(set));
        conditions.SetMeasureCondition(kKeyDensityFilterMode, FilterModeOf(kind));
        const DensityService service;
        // The density calls below receive no paper argument, so it has to be installed before
        // them. A later failure does not undo the installation.
        if (paper != nullptr) service.SetPaperWhite(ToSpectrum(*paper));
        const CVSpectrum sample = ToSpectrum(*spectrum);
        float result = 0.0f;
        if (kind == kCMetryDensitySpectralMax) {
            uint16_t waveLength = 0;
            // This kind bypasses the service and its conditions, so the white base is passed again
            // as an enum value. The wavelength is a required output that is then dropped.
            Internals::DensityCalculator::GetMaxDensity(
                sample, paper != nullptr ? WhiteBaseType::Paper : WhiteBaseType::Absolute, result, waveLength);
            // A minimum that is not positive has no density.
            if (result == Internals::kDensityFailure) return kStatusIllegalArgument;
        } else {
            result = service.GetDensity(sample, conditions);
        }
        *density = result;
        // The output is assigned only after everything that can throw, so a failed call leaves the
        // caller's value untouched.
        return kStatusOk;
    } catch (const std::bad_alloc&) {
        // Handlers are tried in order, so this one must precede the catch-all or memory exhaustion
        // would be reported as an illegal argument.
        return kStatusOutOfMemory;
    } catch (...) {
        return kStatusIllegalArgument;
    }
}
