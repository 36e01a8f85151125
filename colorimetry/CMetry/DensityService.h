// The densitometry entry of the colorimetry library: one density of a
// spectrum under given measure conditions (standard, filter mode, white base),
// and installing the paper white that paper-relative densities refer to.
#pragma once

#include "colorimetry/CMetry/CVMeasureConditions.h"
#include "colorimetry/CMetry/CVSpectrum.h"

namespace Corvane::CMetry {

class DensityService {
public:
    // CMetryException "Missing WhiteReference" for a paper-relative white base
    // without a paper white, "Calculation of Density failed" when the density
    // cannot be computed.
    float GetDensity(const CVSpectrum& spectrum, const CVMeasureConditions& conditions) const;
    // A copy of the spectrum becomes the only spectrum of the paper white.
    void SetPaperWhite(const CVSpectrum& spectrum) const;
};

}  // namespace Corvane::CMetry
