// Correction of a rescanned chart: the reference set (for instance the CMYK
// of the printed chart) and the measured set share their patch order. A
// patch with black in it is measured through the black; its first three
// values are replaced by what the pair predicts for the same patch without
// black, scaled by how the black alone darkens paper white.
#pragma once
#include "colordata/DataSet/DataSet.h"

// Corrects the measured set in place. f(c) maps a colour of the reference's
// space through the pair (DataSetInterpolate). With P0 = f(0), every patch
// whose fourth reference value is above 0 gets P0 × f(its colour without the
// fourth) / f(only its fourth) in its first three values (a zero divisor
// gives 3.4e38). Patches whose fourth value is 0 or less keep their colour.
// The predictions all go through the measured set as it was given. The
// first failing step's status ends the work (21002 without memory).
StatusCode ApplyRescanCorrection(const ColorDataSet* reference, ColorDataSet* measured);
