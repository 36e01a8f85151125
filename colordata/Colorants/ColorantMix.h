// The quick print model for multicolour values whose colorants are known only
// by their solid colours: each colorant acts as a filter over the paper whose
// strength grows linearly with its coverage.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

// Predicts the colour of coverages (percent, channel i for colorant i; the
// device space's channel count is the number of colorants) and converts it
// into the destination space. Patch i of the colorant set is colorant i
// printed solid, patch n (when present) the paper, else the D50 white; the
// set may be in any colorimetric space. The result is written only on
// success; otherwise the first failing status of the set's reads (20703 for
// too few patches) or of the conversions (20704).
StatusCode PredictColorantMix(ColorDataType deviceSpace, ColorValue percentages, ColorDataType destinationSpace,
                              ColorValue* result, const ColorDataSet* colorants);
