// The paper white: installing it, testing it and dividing spectra by it.
#include "colorimetry/CMetry/Internals/BaseCalculator.h"

#include "colorimetry/CMetry/Internals/LibraryState.h"
#include "foundation/Utilities/Tools/ExceptionGuard.h"

namespace Corvane::CMetry::Internals {

using Utilities::Exceptions::RunGuarded;

namespace {
// Manages the one paper white shared by the whole process and refers spectra to it. Readers fetch
// its first spectrum through CVSample; DensityCalculator then either subtracts the paper's
// densities or uses the band-by-band division here.
constexpr char kClass[] = "BaseCalculator";
}

void BaseCalculator::SetPaperWhitePointer(const Utilities::Tools::SmartPointer<CVSample>& sample)
{
    RunGuarded(kClass, "SetPaperWhitePointer", [&] { ProcessPaperWhite() = sample; });
}

CVSample& BaseCalculator::GetPaperWhite()
{
    // The reference does not share ownership, so it should not be kept beyond the next
    // SetPaperWhitePointer call.
    return RunGuarded(kClass, "GetPaperWhite", [&]() -> CVSample& { return *ProcessPaperWhite(); });
}

bool BaseCalculator::IsPaperWhiteValid(const CVMeasureConditions& conditions)
{
    return RunGuarded(kClass, "IsPaperWhiteValid", [&] {
        // The local pointer shares the sample for the length of the call.
        Utilities::Tools::SmartPointer<CVSample> paper = ProcessPaperWhite();
        CVSpectrum spectrum;
        if (!paper || !paper->GetSpectrum(conditions, spectrum)) return false;
        return spectrum.HasPositiveSample();
    });
}

bool BaseCalculator::GetSpecBasedToPapWhite(CVSpectrum& spectrum, bool (*divided)[CVSpectrum::kSampleCount])
{
    return RunGuarded(kClass, "GetSpecBasedToPapWhite", [&] {
        Utilities::Tools::SmartPointer<CVSample> paper = ProcessPaperWhite();
        CVSpectrum white;
        // Both failures return before a band or a flag is written, so the caller's array keeps
        // what it held.
        if (!paper || !paper->GetSpectrum(spectrum.GetPhysMeasCond(), white)) return false;
        for (uint16_t i = 0; i < CVSpectrum::kSampleCount; ++i) {
            // A band the paper does not reflect at all cannot be referred to it.
            const bool usable = white[i] != 0.0f;
            // A sample of 0.4 on paper of 0.8 becomes 0.5. A skipped band keeps its undivided
            // value, which is why the flag below matters to GetMaxDensity.
            if (usable) spectrum[i] /= white[i];
            if (divided != nullptr) (*divided)[i] = usable;
        }
        return true;
    });
}

}  // namespace Corvane::CMetry::Internals
