// The process-wide paper white against which paper-relative densities are
// computed.
#pragma once

#include "colorimetry/CMetry/CVSpectrum.h"
#include "colorimetry/CMetry/Internals/CVSample.h"
#include "foundation/Utilities/Tools/SmartPointer.h"

namespace Corvane::CMetry::Internals {

class BaseCalculator {
public:
    // The sample becomes the paper white (shared); the one held before is let go.
    static void SetPaperWhitePointer(const Utilities::Tools::SmartPointer<CVSample>& sample);
    // NullPointerException when there is none.
    static CVSample& GetPaperWhite();
    // A paper white is held and its first spectrum has a sample above 0.
    static bool IsPaperWhiteValid(const CVMeasureConditions& conditions);
    // Divides each band by the paper white's band. False, with the spectrum
    // unchanged, when there is no paper white or it holds no spectrum. A paper
    // band of 0 is not divided; divided (may be null) tells which bands were.
    static bool GetSpecBasedToPapWhite(CVSpectrum& spectrum, bool (*divided)[CVSpectrum::kSampleCount] = nullptr);
};

}  // namespace Corvane::CMetry::Internals
