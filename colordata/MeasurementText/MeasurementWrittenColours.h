// The colours of a text as it wrote them, kept on the set read from it
// (kMeasurementColoursAsWrittenAttribute), so that the writer writes a patch
// whose colour is unchanged with the numbers read rather than with a
// conversion rounded to two decimals. For colordata/ only.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "colordata/DataSet/DataSet.h"

// One row's XYZ and Lab as the text wrote them (each empty when the text had
// no such group), and the values they read as.
struct MeasurementWrittenColour {
    std::string xyzText, labText;
    double xyz[3] = {}, lab[3] = {};
};
// By sample number (the first row of a number only).
using MeasurementWrittenColours = std::unordered_map<int32_t, MeasurementWrittenColour>;

// The colours the set keeps as its text wrote them; empty for none, and for
// a set whose values are no longer those read: values are the text's in the
// space they were read in, and in Lab (every document's space, converted on
// reading); a set converted into another space holds that conversion.
MeasurementWrittenColours MeasurementReadWrittenColours(const ColorDataSet* set);
// The written colour of the patch of that sample number whose colour is
// still the one read (its XYZ or its Lab the text's, within the error of a
// conversion there and back); null for any other patch.
const MeasurementWrittenColour* MeasurementWrittenColourOf(const MeasurementWrittenColours& colours,
                                                          int32_t sampleNumber, const double* xyz,
                                                          const double* lab);
