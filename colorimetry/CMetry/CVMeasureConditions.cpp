// Measure conditions: the thirteen condition keys stored as codes or checked
// texts, the fixed spectrum layout, and the caller's own keys behind the
// "CustomCondition" switch.
#include "colorimetry/CMetry/CVMeasureConditions.h"

#include "colorimetry/CMetry/CMetryException.h"
#include "colorimetry/CMetry/CVSpectrum.h"
#include "colorimetry/CMetry/Internals/Initialisator.h"
#include "colorimetry/CMetry/Internals/RaiseLocation.h"
#include "colorimetry/CMetry/MeasureConditionTranslator.h"
#include "colorimetry/CMetry/MeasureConditionVocabulary.h"
#include "foundation/Utilities/Tools/ExceptionGuard.h"

namespace Corvane::CMetry {

using Utilities::Exceptions::RunGuarded;

namespace {

// Keeps one set of measurement settings and exposes it as text by key. SetMeasureCondition
// compares the key with the known ones and mostly lets the translator turn the text into a code or
// a checked text; GetMeasureCondition goes the opposite way. Other keys share a map with the
// switch that unlocks them. Copies duplicate the illumination record and take over the pointer to
// the user-defined illuminant, which SetIllumination releases when the new record is of another
// kind.
constexpr char kClass[] = "CVMeasureConditions";
constexpr char kEnable[] = "Enable";

// Serves a new object and copy construction from a source that holds no record, so both end up
// with D65.
IlluminationRecord DefaultIllumination()
{
    return IlluminationRecord(IlluminationType::D65);
}

}  // namespace

CVMeasureConditions::CVMeasureConditions()
{
    RunGuarded(kClass, kClass, [&] {
        // The key registry has to be filled before a key is used, which first happens below as an
        // index into the map.
        Internals::EnsureInitialisator();
        illumination_ = std::make_unique<IlluminationRecord>(DefaultIllumination());
        // The switch lives in the same map as the keys it guards. Starting at "Disable", it makes
        // SetMeasureCondition throw for an unknown key until a caller stores "Enable".
        customConditions_[kKeyCustomCondition] = "Disable";
    });
}

CVMeasureConditions::CVMeasureConditions(const CVMeasureConditions& other)
    : GlobalStringInitialisator(other),
      physicalFilter_(other.physicalFilter_),
      observer_(other.observer_),
      whiteBase_(other.whiteBase_),
      densityStandard_(other.densityStandard_),
      densityFilterMode_(other.densityFilterMode_),
      userDefinedIlluminant_(other.userDefinedIlluminant_)
{
    RunGuarded(kClass, kClass, [&] {
        Internals::EnsureInitialisator();
        // The record has a single owner, so the copy needs its own. A source without one yields
        // the default here, while assignment carries the null over.
        illumination_ = std::make_unique<IlluminationRecord>(other.illumination_ ? *other.illumination_
                                                                                 : DefaultIllumination());
        colorSpace_ = other.colorSpace_;
        deltaEFormula_ = other.deltaEFormula_;
        absoluteOrDeltaVector_ = other.absoluteOrDeltaVector_;
        customConditions_ = other.customConditions_;
        spectrumType_ = other.spectrumType_;
    });
}

CVMeasureConditions& CVMeasureConditions::operator=(const CVMeasureConditions& other)
{
    return RunGuarded(kClass, "operator=", [&]() -> CVMeasureConditions& {
        // Assigning an object to itself would only rebuild equal values, so the copies below are
        // skipped.
        if (this == &other) return *this;
        // Everything that can fail first, so a failure leaves this unchanged.
        std::unique_ptr<IlluminationRecord> illumination =
            other.illumination_ ? std::make_unique<IlluminationRecord>(*other.illumination_) : nullptr;
        std::map<std::string, std::string> custom = other.customConditions_;
        std::string colorSpace = other.colorSpace_, deltaEFormula = other.deltaEFormula_,
                    vectorKind = other.absoluteOrDeltaVector_, spectrumType = other.spectrumType_;
        illumination_ = std::move(illumination);
        physicalFilter_ = other.physicalFilter_;
        observer_ = other.observer_;
        whiteBase_ = other.whiteBase_;
        densityStandard_ = other.densityStandard_;
        densityFilterMode_ = other.densityFilterMode_;
        colorSpace_ = std::move(colorSpace);
        deltaEFormula_ = std::move(deltaEFormula);
        absoluteOrDeltaVector_ = std::move(vectorKind);
        customConditions_ = std::move(custom);
        spectrumType_ = std::move(spectrumType);
        userDefinedIlluminant_ = other.userDefinedIlluminant_;
        return *this;
    });
}

// Frees the record and lets go of the shared illuminant; nothing here can fail.
CVMeasureConditions::~CVMeasureConditions() = default;

void CVMeasureConditions::SetIllumination(const IlluminationRecord& record)
{
    RunGuarded(kClass, "SetIllumination", [&] {
        illumination_ = std::make_unique<IlluminationRecord>(record);
        // Only a Userdefined record with both numbers 0 keeps the shared illuminant. After any
        // other, such as D65, it would no longer belong to the stored record and is let go.
        if (!(record == IlluminationRecord(IlluminationType::Userdefined, 0, 0)))
            userDefinedIlluminant_.Release();
    });
}

void CVMeasureConditions::SetMeasureCondition(const std::string& key, const std::string& value)
{
    RunGuarded(kClass, "SetMeasureCondition", [&] {
        const MeasureConditionTranslator translator;
        if (key == kKeyPhysicalFilter) {
            // The translator runs before the assignment, here and in the branches like it, so an
            // exception for a refused text leaves the old value in place.
            physicalFilter_ = translator.GetPhysicalFilter(value);
        } else if (key == kKeyObserver) {
            observer_ = translator.GetObserver(value);
        } else if (key == kKeyIllumination) {
            // Goes through SetIllumination instead of writing the field, so that a change of
            // illumination also settles whether the user-defined illuminant is kept.
            SetIllumination(translator.GetIllumination(value));
        } else if (key == kKeyWhiteBase) {
            whiteBase_ = translator.GetWhiteBase(value);
        } else if (key == kKeyDensityStandard) {
            densityStandard_ = translator.GetDensityStandard(value);
        } else if (key == kKeyDensityFilterMode) {
            densityFilterMode_ = translator.GetDensityFilterMode(value);
        } else if (key == kKeyColorSpaceType) {
            colorSpace_ = translator.GetColorSpace(value);
        } else if (key == kKeyAbsoluteOrDeltaVector) {
            absoluteOrDeltaVector_ = translator.GetRelativeOrAbsoluteVector(value);
        } else if (key == kKeyDeltaEFormula) {
            deltaEFormula_ = translator.GetDeltaEFormula(value);
        } else if (key == kKeyNumberOfDataPoints || key == kKeyWavelengthMax || key == kKeyWavelengthMin) {
            // The spectrum layout is fixed: 36 bands from 380 to 730 nm.
        } else if (key == kKeySpectrumType) {
            // Taken as it is, without the translator, so whatever text is stored here reads back
            // unchanged.
            spectrumType_ = value;
        } else if (key == kKeyCustomCondition) {
            // The switch can be written at any time. Its text is compared exactly, so "enable" in
            // lower case does not unlock anything. Switching off keeps the custom entries in the
            // map: they read as "Undefined" until "Enable" is stored again.
            customConditions_[key] = value;
        } else {
            // Reached by keys that match none of the branches above. With the switch at "Disable"
            // such a key is refused before the map is touched.
            const auto custom = customConditions_.find(kKeyCustomCondition);
            if (custom == customConditions_.end() || custom->second != kEnable)
                throw CMetryException("Modification not supported for key: " + key,
                                      Internals::RaiseLocation(kClass, "SetMeasureCondition"));
            // Adds the key or overwrites its entry, so the last value set for a repeated key wins.
            customConditions_[key] = value;
        }
    });
}

std::string CVMeasureConditions::GetMeasureCondition(const std::string& key) const
{
    return RunGuarded(kClass, "GetMeasureCondition", [&]() -> std::string {
        const MeasureConditionTranslator translator;
        if (key == kKeyPhysicalFilter) return translator.ToString(physicalFilter_);
        if (key == kKeyObserver) return translator.ToString(observer_);
        if (key == kKeyIllumination)
            return illumination_ ? translator.ToString(*illumination_) : std::string(kUndefinedText);
        if (key == kKeyWhiteBase) return translator.ToString(whiteBase_);
        if (key == kKeyDensityStandard) return translator.ToString(densityStandard_);
        if (key == kKeyDensityFilterMode) return translator.ToString(densityFilterMode_);
        if (key == kKeyColorSpaceType) return colorSpace_;
        if (key == kKeyAbsoluteOrDeltaVector) return absoluteOrDeltaVector_;
        if (key == kKeyDeltaEFormula) return deltaEFormula_;
        // CVSpectrum converts these three texts to numbers to map bands to wavelengths, so they
        // must agree with its sample count: 36 points from 380 to 730 nm are 35 steps of 10 nm.
        if (key == kKeyNumberOfDataPoints) return "36";
        if (key == kKeyWavelengthMax) return "730nm";
        if (key == kKeyWavelengthMin) return "380nm";
        if (key == kKeySpectrumType) return spectrumType_;
        // Asking for the switch itself also ends up here, and it reads as "Undefined" unless it is
        // on.
        const auto custom = customConditions_.find(kKeyCustomCondition);
        if (custom == customConditions_.end() || custom->second != kEnable) return kUndefinedText;
        // A lookup with find adds no entry for a missing key, which the map's index operator would
        // do and a const method could not call.
        const auto entry = customConditions_.find(key);
        return entry != customConditions_.end() ? entry->second : std::string(kUndefinedText);
    });
}

}  // namespace Corvane::CMetry
