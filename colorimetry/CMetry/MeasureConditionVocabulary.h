// The measure-condition vocabulary: the fixed keys ("category.name") and the
// constant value list of each, closed by "Undefined", and the names of the
// condition codes. The translator accepts and refuses texts by these lists.
#pragma once

#include <cstdint>

namespace Corvane::CMetry {

inline constexpr char kUndefinedText[] = "Undefined";

// The thirteen condition keys.
inline constexpr char kKeyIllumination[] = "Colorimetric.Illumination";
inline constexpr char kKeyObserver[] = "Colorimetric.Observer";
inline constexpr char kKeyWhiteBase[] = "Colorimetric.WhiteBase";
inline constexpr char kKeyDensityStandard[] = "Colorimetric.DensityStandard";
inline constexpr char kKeyDensityFilterMode[] = "Colorimetric.DensityFilterMode";
inline constexpr char kKeyColorSpaceType[] = "ColorSpaceDescription.Type";
inline constexpr char kKeyDeltaEFormula[] = "ColorSpaceDescription.DeltaEFormula";
inline constexpr char kKeyPhysicalFilter[] = "Physical.Filter";
inline constexpr char kKeySpectrumType[] = "Physical.SpectrumType";
inline constexpr char kKeyNumberOfDataPoints[] = "Physical.NumberOfDataPointsSpectrum";
inline constexpr char kKeyWavelengthMax[] = "Physical.WavelengthSpectrumMax";
inline constexpr char kKeyWavelengthMin[] = "Physical.WavelengthSpectrumMin";
inline constexpr char kKeyAbsoluteOrDeltaVector[] = "ColorSpaceDescription.AbsoluteOrDeltaVector";
// The switch for conditions under keys of the caller's own.
inline constexpr char kKeyCustomCondition[] = "CustomCondition";

// One key with its constant value list; the list ends with "Undefined".
struct VocabularyEntry {
    const char* key;
    const char* const* values;
};

// The 27 keys in their fixed order: the thirteen condition keys, then the
// channel names of the fourteen colour spaces.
inline constexpr int kVocabularyKeyCount = 27;
inline constexpr int kConditionKeyCount = 13;
extern const VocabularyEntry kMeasureConditionVocabulary[kVocabularyKeyCount];

// The value lists the translator walks.
extern const char* const kColorSpaceTypeValues[];
extern const char* const kDeltaEFormulaValues[];
extern const char* const kAbsoluteOrDeltaVectorValues[];

// A code and its name.
struct CodeName {
    int32_t code;
    const char* name;
};
// Each list holds every named code of its enumeration, "Undefined" included,
// and ends with a null name.
extern const CodeName kWhiteBaseNames[];
extern const CodeName kObserverNames[];
extern const CodeName kDensityStandardNames[];
extern const CodeName kDensityFilterModeNames[];
extern const CodeName kPhysicalFilterNames[];
// The illumination codes with a fixed name (all but Dxx and F).
extern const CodeName kIlluminationNames[];

}  // namespace Corvane::CMetry
