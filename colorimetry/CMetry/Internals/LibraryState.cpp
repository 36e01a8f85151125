// The process-wide objects of the colorimetry library, each made on first use
// and kept to process exit.
#include "colorimetry/CMetry/Internals/LibraryState.h"

#include "colorimetry/CMetry/Internals/CVSample.h"
#include "colorimetry/CMetry/Internals/DensityFilter.h"

namespace Corvane::CMetry::Internals {

KeyRegistryMap& KeyRegistry()
{
    static KeyRegistryMap registry;
    return registry;
}

DensityFilter& ProcessDensityFilter()
{
    static DensityFilter filter;
    return filter;
}

DensityCalibration& ProcessDensityCalibration()
{
    static DensityCalibration calibration = {};
    return calibration;
}

float (&UserDensityWeights())[kDensityFilterCount][kDensityBands]
{
    static float weights[kDensityFilterCount][kDensityBands] = {};
    return weights;
}

Utilities::Tools::SmartPointer<CVSample>& ProcessPaperWhite()
{
    static Utilities::Tools::SmartPointer<CVSample> paperWhite;
    return paperWhite;
}

}  // namespace Corvane::CMetry::Internals
