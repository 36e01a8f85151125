// The multicolour print predictor: each colorant acts as a filter over the
// paper whose strength follows its coverage through a bent curve, weakened a
// little by the ink already down. The colorants are known by the colours (or
// 36-band spectra) of their solids and of the paper.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>

struct MultiColorPredictor {
    // n + 1 rows: colorant i's transmittance relative to the paper, then the
    // paper itself. Owned.
    ColorDataSet* transmittances = nullptr;
    ColorDataType dataSpace = 0;   // 'spkt' or a colorimetric space
    ColorDataType outputSpace = 0; // of the predictions
    int16_t n = 0;                 // colorants: the device space's channels
    int16_t dimension = 0;         // 36 for spectra, else 3 (XYZ)
};

// Builds a predictor from a device set and a colour set of the same patches:
// the colours at each solid and at the paper are interpolated from the two
// sets and normalised. The output space 0 means 'Lab '. On success *out holds
// the new predictor (the caller's); otherwise it is null and the first
// failing status is returned (20003 for null arguments, 21002 without memory).
StatusCode MultiColorPredictorCreate(const ColorDataSet* deviceSet, const ColorDataSet* colourSet,
                                     ColorDataType outputSpace, MultiColorPredictor** out);
// Predicts the colour of ten device values (percent) into ten values: the
// data space for colorimetric colorants, the output space for spectra.
StatusCode MultiColorPredictorPredict(const MultiColorPredictor* predictor, const double* device, double* result);
// Frees the predictor and its set; null is ignored.
void MultiColorPredictorFree(MultiColorPredictor* predictor);

