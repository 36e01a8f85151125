// One density by the measure conditions: the filter mode picks a fixed
// filter, the automatic choice or the spectral maximum density.
#include "colorimetry/CMetry/DensityService.h"

#include "colorimetry/CMetry/CMetryException.h"
#include "colorimetry/CMetry/Internals/BaseCalculator.h"
#include "colorimetry/CMetry/Internals/DensityCalculator.h"
#include "colorimetry/CMetry/Internals/LibraryState.h"
#include "colorimetry/CMetry/Internals/RaiseLocation.h"
#include "foundation/Utilities/Tools/ExceptionGuard.h"

namespace Corvane::CMetry {

using Internals::DensityCalculator;
using Internals::kDensityFailure;
using Utilities::Exceptions::RunGuarded;

namespace {
// Turns measure conditions into a single density or an exception. GetDensity checks that a needed
// paper white is held, lets DensityCalculator compute by filter mode and raises CMetryException if
// the failure value comes back. SetPaperWhite fills the process-wide paper white it depends on, so
// it has to be called before a paper-relative density is asked for.
constexpr char kClass[] = "DensityService";
}

float DensityService::GetDensity(const CVSpectrum& spectrum, const CVMeasureConditions& conditions) const
{
    return RunGuarded(kClass, "GetDensity", [&] {
        const WhiteBaseType whiteBase = conditions.GetWhiteBase();
        // An absolute white base passes without a paper white, since nothing is divided by or
        // subtracted from it.
        if ((whiteBase == WhiteBaseType::Paper || whiteBase == WhiteBaseType::Automatic) &&
            !Internals::ProcessPaperWhite())
            throw CMetryException("Missing WhiteReference", Internals::RaiseLocation(kClass, "GetDensity"));
        const DensityStandardType standard = conditions.GetDensityStandard();
        const DensityFilterModeType mode = conditions.GetDensityFilterMode();
        // Failure travels in this value rather than in the calculator's return values, so it
        // starts out as failed and is compared once at the end.
        float density = kDensityFailure;
        if (mode == DensityFilterModeType::Max) {
            uint16_t waveLength = 0;
            DensityCalculator::GetMaxDensity(spectrum, whiteBase, density, waveLength);
        } else if (mode == DensityFilterModeType::Black || mode == DensityFilterModeType::Cyan ||
                   mode == DensityFilterModeType::Magenta || mode == DensityFilterModeType::Yellow) {
            // The mode's code is used directly as the index into the density vector, so the codes
            // of these four modes must keep the order of the filters.
            int filter = static_cast<int>(mode);
            DensityCalculator::GetDensity(spectrum, standard, whiteBase, density, filter, false);
        } else {
            // Modes not named above land here too. The calculator replaces -1 with the filter it
            // picks, and only the density is used afterwards.
            int filter = -1;
            DensityCalculator::GetDensity(spectrum, standard, whiteBase, density, filter, true);
        }
        if (density == kDensityFailure)
            throw CMetryException("Calculation of Density failed", Internals::RaiseLocation(kClass, "GetDensity"));
        return density;
    });
}

void DensityService::SetPaperWhite(const CVSpectrum& spectrum) const
{
    RunGuarded(kClass, "SetPaperWhite", [&] {
        // A new sample is needed each time: CVSample appends and reads only its first spectrum, so
        // adding to the held one would leave the old paper white in force.
        Utilities::Tools::SmartPointer<Internals::CVSample> sample(new Internals::CVSample());
        sample->SetSpectrum(spectrum);
        Internals::BaseCalculator::SetPaperWhitePointer(sample);
    });
}

}  // namespace Corvane::CMetry
