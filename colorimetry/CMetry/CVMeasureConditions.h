// The measure conditions that every spectrum and colour vector of the
// colorimetry library carries: illumination, observer, white base, density
// standard and filter mode, physical filter, spectrum type and colour-space
// description, read and written as texts under the vocabulary's keys. Keys of
// the caller's own are kept only while "CustomCondition" is "Enable".
#pragma once

#include <map>
#include <memory>
#include <string>

#include "colorimetry/CMetry/MeasureConditionTypes.h"
#include "foundation/Utilities/Tools/SmartPointer.h"

namespace Corvane::CMetry {

class CVSpectrum;

// A base without data: deriving from it is what makes the conditions fill the
// process-wide key registry before their first use.
class GlobalStringInitialisator {};

class CVMeasureConditions : public GlobalStringInitialisator {
public:
    CVMeasureConditions();
    CVMeasureConditions(const CVMeasureConditions& other);
    CVMeasureConditions& operator=(const CVMeasureConditions& other);
    virtual ~CVMeasureConditions();

    // Stores the value under the key; the translator's exceptions pass on
    // and a refused key raises CMetryException. The object is unchanged then.
    void SetMeasureCondition(const std::string& key, const std::string& value);
    // The text under the key; "Undefined" for a custom key that is not held.
    std::string GetMeasureCondition(const std::string& key) const;

    void SetIllumination(const IlluminationRecord& record);

    PhysicalFilterType GetPhysicalFilter() const { return physicalFilter_; }
    WhiteBaseType GetWhiteBase() const { return whiteBase_; }
    DensityStandardType GetDensityStandard() const { return densityStandard_; }
    DensityFilterModeType GetDensityFilterMode() const { return densityFilterMode_; }
    // The stored record, or null.
    const IlluminationRecord* GetIllumination() const { return illumination_.get(); }

private:
    std::unique_ptr<IlluminationRecord> illumination_;
    PhysicalFilterType physicalFilter_ = PhysicalFilterType::No;
    ObserverType observer_ = ObserverType::TwoDegree;
    WhiteBaseType whiteBase_ = WhiteBaseType::Automatic;
    DensityStandardType densityStandard_ = DensityStandardType::DIN;
    DensityFilterModeType densityFilterMode_ = DensityFilterModeType::Auto;
    std::string colorSpace_ = "CIELab";
    std::string deltaEFormula_ = "CIELab";
    std::string absoluteOrDeltaVector_ = "AbsoluteVector";
    std::map<std::string, std::string> customConditions_;
    std::string spectrumType_ = "Remission";
    // Only ever copied, shared and emptied here.
    Utilities::Tools::SmartPointer<CVSpectrum> userDefinedIlluminant_;
};

}  // namespace Corvane::CMetry
