// The process-wide objects of the colorimetry library, kept in one place:
// the key registry, the density filter set, the density calibration and user
// weighting tables, and the paper white. Each deliverable has its own copy.
#pragma once

#include "colorimetry/CMetry/Internals/Initialisator.h"
#include "foundation/Utilities/Tools/SmartPointer.h"

namespace Corvane::CMetry::Internals {

class CVSample;
class DensityFilter;

inline constexpr int kPhysicalFilterCodes = 13;   // 0..12
inline constexpr int kDensityStandardCodes = 8;   // 0..7
inline constexpr int kDensityFilterCount = 4;     // visual, red, green, blue
inline constexpr int kDensityBands = 36;

// Gain and offset per physical filter, density standard and filter index.
struct DensityCalibration {
    float gain[kPhysicalFilterCodes][kDensityStandardCodes][kDensityFilterCount];
    float offset[kPhysicalFilterCodes][kDensityStandardCodes][kDensityFilterCount];
};

KeyRegistryMap& KeyRegistry();
DensityFilter& ProcessDensityFilter();
DensityCalibration& ProcessDensityCalibration();
// Rows in filter order; no operation writes it, so it stays zero.
float (&UserDensityWeights())[kDensityFilterCount][kDensityBands];
Utilities::Tools::SmartPointer<CVSample>& ProcessPaperWhite();

}  // namespace Corvane::CMetry::Internals
