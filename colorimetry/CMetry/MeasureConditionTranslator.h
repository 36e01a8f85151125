// Converts measure-condition texts into their codes and back, and checks the
// conditions kept as texts. It is the one place where a condition text is
// accepted or refused: an unknown text raises CMetryException with the text
// followed by a phrase naming the kind of condition. It holds no data.
#pragma once

#include <string>

#include "colorimetry/CMetry/MeasureConditionTypes.h"

namespace Corvane::CMetry {

class MeasureConditionTranslator {
public:
    WhiteBaseType GetWhiteBase(const std::string& text) const;
    ObserverType GetObserver(const std::string& text) const;
    // "Dxx, Temperature:" followed by a temperature (at most 32767) and "F"
    // followed by a lamp number (at most 255) carry a number; a number that
    // does not fit raises OutOfRangeException, no number InvalidArgumentException.
    IlluminationRecord GetIllumination(const std::string& text) const;
    DensityStandardType GetDensityStandard(const std::string& text) const;
    DensityFilterModeType GetDensityFilterMode(const std::string& text) const;
    PhysicalFilterType GetPhysicalFilter(const std::string& text) const;

    // The text itself once its list holds it ("Undefined" included).
    std::string GetColorSpace(const std::string& text) const;
    std::string GetDeltaEFormula(const std::string& text) const;
    std::string GetRelativeOrAbsoluteVector(const std::string& text) const;

    // The name of a code; a code without a name gives "Undefined".
    std::string ToString(WhiteBaseType code) const;
    std::string ToString(ObserverType code) const;
    std::string ToString(DensityStandardType code) const;
    std::string ToString(DensityFilterModeType code) const;
    std::string ToString(PhysicalFilterType code) const;
    std::string ToString(const IlluminationRecord& record) const;
};

}  // namespace Corvane::CMetry
