// TOptimizerPI: corrects the tonal range and colour balance of a document
// automatically. The user sets how strongly lightness and cast are corrected
// in the shadows, mid-tones and lights; the analysis of the whole source at
// each run gives the black and white points, a neutral mid-tone and a tone
// curve that balances the histogram.
#pragma once
#include "filters/GenericFilterDialog.h"
#include "filters/Multicolour/OptimizerModel.h"

#include <cstdint>

inline constexpr int16_t kOptimizerDialog = 316;
// At most this many colours are sampled from a source.
inline constexpr int32_t kOptimizerMaxSamples = 10000;

class TOptimizerPI : public TCGenericFilterDialog {
public:
    // Every strength 100 %, the curve exponent and target balance of the
    // process-wide tuning.
    TOptimizerPI();

    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode TransformColor(double* values) override;
    // The statistics of every (count / 10000)-th source colour; a read
    // failure is the result.
    virtual StatusCode Analyse(FilterIORecord* record);

    const OptimizerModel& GetModel() const { return model_; }

private:
    OptimizerModel model_{};
};

// Constructor for the filter registry.
TFilterDialog* NewOptimizerFilter(int32_t command, intptr_t argument);
