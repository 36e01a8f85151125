// Spectral densities and status densities of reflectances, and the way back
// from four densities to a density spectrum through the built-in density
// basis.
#include <algorithm>
#include <cmath>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "colorimetry/Spectra/SpectrumTables.h"

namespace {

// The two constants belong together: -log10(0.0001) is 4, so the density reaches its cap without a
// jump. Changing one alone would break that.
constexpr double kDarkestReflectance = 0.0001;
constexpr double kDarkDensity = 4.0;

}  // namespace

StatusCode SpectrumToDensitySpectrum(const Spectrum* reflectance, Spectrum* densities)
{
    if (!reflectance || !densities) return kStatusColorIllegalArgument;
    for (int i = 0; i < kSpectrumBands; ++i) {
        // Reading the band before writing it lets both pointers name the same spectrum. Zero,
        // negative and NaN values all fail the comparison and get 4.0, so the logarithm never sees
        // them.
        const double r = (*reflectance)[i];
        (*densities)[i] = r >= kDarkestReflectance ? -std::log10(r) : kDarkDensity;
    }
    return kStatusOk;
}

StatusCode SpectrumFromDensitySpectrum(const Spectrum* densities, Spectrum* reflectance)
{
    if (!densities || !reflectance) return kStatusColorIllegalArgument;
    // Nothing is clamped: density 1 gives 0.1, and a negative density gives a reflectance above 1.
    // A band capped at 4.0 comes back as 0.0001, not as its original value.
    for (int i = 0; i < kSpectrumBands; ++i) (*reflectance)[i] = std::pow(10.0, -(*densities)[i]);
    return kStatusOk;
}

StatusCode SpectrumToStatusDensities(const Spectrum* reflectance, const DensityFilterSet* set,
                                     double* densities)
{
    if (!densities) return kStatusColorIllegalArgument;
    Spectrum spectral;
    // A null reflectance is caught by this call. Weighting happens after the logarithm: two
    // equally weighted bands of reflectance 1 and 0.01 give (0 + 2) / 2 = 1, whereas averaging the
    // reflectances first would give about 0.3.
    const StatusCode status = SpectrumToDensitySpectrum(reflectance, &spectral);
    if (status != kStatusOk) return status;
    const DensityFilterSet& filters = set ? *set : *DensityFilterSetDefault();
    for (int k = 0; k < 4; ++k) {
        double sum = 0.0;
        for (int i = 0; i < kSpectrumBands; ++i) sum += spectral[i] * filters.weights[k][i];
        densities[k] = sum;
    }
    return kStatusOk;
}

StatusCode ColorToDensity(ColorDataType code, const ColorValue& value, const DensityFilterSet* set,
                          double* densities)
{
    Spectrum spectrum;
    const StatusCode status = SpectrumFromColor(code, value, &spectrum);
    if (status != kStatusOk) return status;
    return SpectrumToStatusDensities(&spectrum, set, densities);
}

StatusCode SpectrumFromDensities(const double* densities, Spectrum* out)
{
    if (!densities || !out) return kStatusColorIllegalArgument;
    for (int i = 0; i < kSpectrumBands; ++i) {
        double d = 0.0;
        for (int k = 0; k < 4; ++k) d += densities[k] * kDensityBasis[k][i];
        (*out)[i] = d;
    }
    return kStatusOk;
}

void ColorFromDensities(const double* densities, ColorDataType code, double* out)
{
    Spectrum spectrum;
    if (SpectrumFromDensities(densities, &spectrum) != kStatusOk || !out) return;
    // The conversion runs in place, band by band. Its status needs no test because neither pointer
    // can be null.
    SpectrumFromDensitySpectrum(&spectrum, &spectrum);
    double colour[3];
    // The result goes to a local triple first, so a failed conversion cannot leave out half
    // written. The code must be one that yields no more than three values.
    if (SpectrumToColor(&spectrum, nullptr, nullptr, code, colour) != kStatusOk) return;
    std::copy(colour, colour + 3, out);
}
