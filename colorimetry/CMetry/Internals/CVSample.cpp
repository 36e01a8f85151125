// The list of spectra behind a sample.
#include "colorimetry/CMetry/Internals/CVSample.h"

#include "foundation/Utilities/Tools/ExceptionGuard.h"

namespace Corvane::CMetry::Internals {

using Utilities::Exceptions::RunGuarded;

// Keeps copies of spectra in the order they were added and hands out the oldest, so once one is
// held, adding more does not change what GetSpectrum returns.
bool CVSample::GetSpectrum(const CVMeasureConditions& /*conditions*/, CVSpectrum& out) const
{
    return RunGuarded("CVSample", "GetSpectrum", [&] {
        if (spectra_.empty()) return false;
        out = spectra_.front();
        return true;
    });
}

void CVSample::SetSpectrum(const CVSpectrum& spectrum)
{
    RunGuarded("CVSample", "SetSpectrum", [&] { spectra_.push_back(spectrum); });
}

}  // namespace Corvane::CMetry::Internals
