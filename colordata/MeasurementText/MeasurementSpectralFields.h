// Spectral columns of measurement text: a prefix followed by the band's
// wavelength in whole nm (nm380, SPECTRAL_380, SPECTRAL_NM_380, SPEC_380 and
// the like). Files give spectra at any spacing and range, so each column is
// known by its wavelength rather than by its place among the others.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "colordata/MeasurementText/MeasurementTextReader.h"

struct MeasurementSpectralField {
    int32_t prefix = -1;     // which of the known prefixes (same value, same naming)
    int32_t wavelength = 0;  // nm
};

// True when the field name is a spectral column: a known prefix in any case
// and three or four digits.
bool MeasurementSpectralFieldOf(std::string_view name, MeasurementSpectralField* field);

// The sampling as the reader notes it on a set whose spectra it reduced
// (DataSetSpectraReducedOnRead reads it back).
std::string MeasurementSamplingText(const MeasurementSpectralSampling& sampling);
