// The four spectral weighting curves of a density standard (visual, red,
// green, blue) and the tables of the built-in standards.
#pragma once

#include <cstdint>

#include "colorimetry/CMetry/Internals/LibraryState.h"
#include "colorimetry/CMetry/MeasureConditionTypes.h"

namespace Corvane::CMetry::Internals {

// Filter indices: every density computation yields four densities in this order.
enum DensityFilterIndex : int { kFilterVisual = 0, kFilterRed = 1, kFilterGreen = 2, kFilterBlue = 3 };

// One weighting curve: weight j belongs to 380 + 10 j nm.
class Filter {
public:
    Filter();
    explicit Filter(const float (&weights)[kDensityBands]);
    float operator[](int band) const { return weights_[band]; }

private:
    float weights_[kDensityBands];
};

class DensityFilter {
public:
    // Loads the curves of the standard unless it is the one loaded. "User"
    // takes the user weighting table; a code outside 0..7 gives zero curves.
    void SetDensityStandard(DensityStandardType standard);
    DensityStandardType GetDensityStandard() const { return standard_; }
    const Filter& operator[](int index) const { return filters_[index]; }

private:
    Filter filters_[kDensityFilterCount];
    DensityStandardType standard_ = static_cast<DensityStandardType>(-1);
};

// The rows of a built-in standard (codes 0..6) in filter order: the shared
// visual row (summing to 100), then red, green and blue (each summing to 1).
using DensityWeightTable = float[kDensityFilterCount][kDensityBands];
const DensityWeightTable& BuiltInDensityWeights(DensityStandardType standard);

}  // namespace Corvane::CMetry::Internals
