// The density algorithms: the four densities of a spectrum under a density
// standard (absolute or relative to the paper white), their calibration, the
// automatic choice of a filter and the spectral maximum density. A density
// that cannot be computed is the failure value 9.99.
#pragma once

#include <cstdint>

#include "colorimetry/CMetry/CVSpectrum.h"
#include "colorimetry/CMetry/MeasureConditionTypes.h"

namespace Corvane::CMetry::Internals {

inline constexpr float kDensityFailure = 9.99f;

// Four densities in filter order: visual, red, green, blue.
struct DensityVector {
    float densities[4] = {};
    float& operator[](int index) { return densities[index]; }
    float operator[](int index) const { return densities[index]; }
};

class DensityCalculator {
public:
    // True; false when a paper-relative vector cannot be made (the absolute
    // densities stay in out).
    static bool GetDensityVector(const CVSpectrum& spectrum, DensityStandardType standard, WhiteBaseType whiteBase,
                                 DensityVector& out);
    // GetDensityVector with the calibration of the spectrum's physical filter
    // and the standard applied; false for codes the calibration has no entry for.
    static bool GetDensityVectorWithSlope(const CVSpectrum& spectrum, DensityStandardType standard,
                                          WhiteBaseType whiteBase, DensityVector& out);
    // The density of filter filterIndex (or of the automatically chosen
    // filter, which is stored there); false with 9.99 and -1 on failure.
    static bool GetDensity(const CVSpectrum& spectrum, DensityStandardType standard, WhiteBaseType whiteBase,
                           float& density, int& filterIndex, bool automatic);
    // The filter index a density vector chooses (0..3).
    static int GetDensityFilter(const DensityVector& vector);
    // The red, green and blue densities from largest to smallest.
    static void SortColorDensities(const DensityVector& vector, float (&sorted)[3]);
    // The density at the spectral minimum between 410 and 700 nm and its
    // wavelength; false when the paper white cannot be applied.
    static bool GetMaxDensity(const CVSpectrum& spectrum, WhiteBaseType whiteBase, float& density,
                              uint16_t& waveLength);
    static void InitializeDensityCalibration();
};

}  // namespace Corvane::CMetry::Internals
