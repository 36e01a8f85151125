// The LT colour objects over measurement data sets: a patch as an LTColor
// and back, and a colour transform applied patch by patch.
#pragma once
#include <cstdint>

#include "colordata/DataSet/DataSet.h"
#include "colorimetry/LT/LTColor.h"
#include "colorimetry/LT/LTTrafo.h"

// The patch's values with the set's code (36 values for a 'spkt' set).
LTStatus LTColorFromPatch(const ColorDataSet* set, int32_t index, LTColor& out);
// A 'spkt' colour only into a 'spkt' set (20704 otherwise); any other colour
// of at most ten values (20107 above) as the patch's colour.
LTStatus LTColorToPatch(ColorDataSet* set, int32_t index, const LTColor& colour);
// Each source patch through the transform's ApplyColor into the same index of
// the destination (which may be the source; 20703 when the counts differ);
// the first failure ends the loop and leaves the destination as it was. After
// success the destination holds the results in the transform's destination
// code with every channel of it, also where that code has more or fewer
// channels than the set had; a transform without one keeps the set's code.
// Patch records, attributes, sub-sets and extra columns stay. The spectra of
// an emission set (DataSetIsEmission) go into a transform that makes colours
// of them as the lights' own colours (absolute XYZ, 2-degree observer, as
// DataSetSpectraAsColors computes them), not as reflectances under D50.
LTStatus LTApplyToDataSet(LTColorTrafo* trafo, const ColorDataSet* source, ColorDataSet* destination);
