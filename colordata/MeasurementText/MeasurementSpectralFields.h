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
// True, with the prefix's number, when the field name is a known prefix and
// digits that give no wavelength in nm (SPEC_300000, nm1): a spectral column
// that only the header's grid places.
bool MeasurementUnplacedSpectralField(std::string_view name, int32_t* prefix);

// The grid a header gives its spectral columns (SPECTRAL_START_NM,
// SPECTRAL_END_NM, SPECTRAL_BANDS), noted as the header is read.
struct MeasurementSpectralGrid {
    double start = 0;
    double end = 0;
    double bands = 0;
    // Notes the value of a header keyword when it is one of the grid's.
    void Note(std::string_view keyword, std::string_view value);
    // The wavelength of column k of count columns, in whole nm: false when
    // the grid is incomplete, has another number of bands, or does not fall
    // on whole nm.
    bool Wavelength(int32_t k, int32_t count, int32_t* wavelength) const;
};

// The sampling as the reader notes it on a set whose spectra it reduced
// (DataSetSpectraReducedOnRead reads it back).
std::string MeasurementSamplingText(const MeasurementSpectralSampling& sampling);
