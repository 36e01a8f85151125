// Column names of the measurement text: one name per channel of a colour
// space, from the table of the spaces that have their own names, the 36
// spectral bands, or the space's text and each channel's letter (6CLR_1).
#pragma once
#include <cstdint>
#include <string>

#include "colorimetry/Spaces/ColorTypes.h"

// Appends TAB and a name for every channel of the space ("SPECTRAL_NM_380" in
// the standard form, "nm380" in the own form for spectra) and answers how
// many were appended: always the space's channel count.
int32_t MeasurementTextAppendFieldNames(std::string& out, ColorDataType space, bool standardForm);
