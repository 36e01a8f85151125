// The constant texts of the measure-condition vocabulary: every value list
// closed by "Undefined", the 27 keys in their fixed order, and the code names.
#include "colorimetry/CMetry/MeasureConditionVocabulary.h"

namespace Corvane::CMetry {

namespace {

// Supplies the constant data behind the key registry and the translator. The value lists are
// reached through kMeasureConditionVocabulary, which pairs each key with a pointer to its list;
// the code name lists are walked directly by the translator. Two ways of ending a list are in use
// and must not be mixed: value lists end with the text "Undefined", code name lists with a null
// name. The data consists of constants and addresses, so it is ready before any code runs.
constexpr const char* kIlluminationValues[] = {"A", "B", "C", "D50", "D55", "D65", "D75", "Dxx", "F",
                                               "Userdefined", "Emission", kUndefinedText};
constexpr const char* kObserverValues[] = {"TwoDegree", "TenDegree", kUndefinedText};
constexpr const char* kWhiteBaseValues[] = {"Absolute", "Paper", "Automatic", kUndefinedText};
// Offers fewer standards than there are codes: ANSIE and ANSII are missing here but present in
// kDensityStandardNames. This list feeds the registry, the other one decides what the translator
// accepts.
constexpr const char* kDensityStandardValues[] = {"DIN", "DINNB", "ANSIA", "ANSIT", "SPI", "User",
                                                  kUndefinedText};
constexpr const char* kDensityFilterModeValues[] = {"Black", "Cyan", "Magenta", "Yellow", "Max", "Auto",
                                                    kUndefinedText};
constexpr const char* kPhysicalFilterValues[] = {"No", "Polarizer", "UVCut", "D65", "Custom",
                                                 "CalibrationCheck", "ND0", kUndefinedText};
constexpr const char* kSpectrumTypeValues[] = {"Remission", "Emission", "Transmission", "AmbientLight", "Flash",
                                               kUndefinedText};
// The three spectrum limits belong together: 380 to 730 nm in steps of 10 nm gives (730 - 380) /
// 10 + 1 = 36 points, the same number as kDensityBands. They are texts, and the wavelengths
// include the unit.
constexpr const char* kNumberOfDataPointsValues[] = {"36", kUndefinedText};
constexpr const char* kWavelengthMaxValues[] = {"730nm", kUndefinedText};
constexpr const char* kWavelengthMinValues[] = {"380nm", kUndefinedText};

// Each channel list holds the absolute names first and then the delta names in the same channel
// order. With three channels, the delta name of channel i stands at i + 3: "b*" at 2 and "delta
// b*" at 5.
constexpr const char* kCIELabNames[] = {"L*", "a*", "b*", "delta L*", "delta a*", "delta b*", kUndefinedText};
// The hue channel changes case, "h*" against "delta H*", so a delta name cannot be built by
// putting "delta " before the absolute name. The same holds for CIELChuv and LCHcv.
constexpr const char* kCIELChNames[] = {"L*", "C*", "h*", "delta L*", "delta C*", "delta H*", kUndefinedText};
constexpr const char* kCIELuvNames[] = {"L", "u*", "v*", "delta L", "delta u*", "delta v*", kUndefinedText};
constexpr const char* kCIELChuvNames[] = {"L", "C", "h", "delta L", "delta C", "delta H", kUndefinedText};
constexpr const char* kCIEuvY1960Names[] = {"u' 1960", "v' 1960", "Y 1960", "delta u' 1960", "delta v' 1960",
                                            "delta L 1960", kUndefinedText};
constexpr const char* kCIEuvY1976Names[] = {"u' 1976", "v' 1976", "Y 1976", "delta u' 1976", "delta v' 1976",
                                            "delta L 1976", kUndefinedText};
constexpr const char* kCIEXYZNames[] = {"X", "Y", "Z", "delta X", "delta Y", "delta Z", kUndefinedText};
constexpr const char* kCIExyYNames[] = {"x", "y", "Y", "delta x", "delta y", "delta Y", kUndefinedText};
constexpr const char* kHunterLabNames[] = {"L(l)", "a(l)", "b(l)", "delta L(l)", "delta a(l)", "delta b(l)",
                                           kUndefinedText};
constexpr const char* kRxRyRzNames[] = {"Rx", "Ry", "Rz", "delta Rx", "delta Ry", "delta Rz", kUndefinedText};
constexpr const char* kLABcvNames[] = {"L(cv)", "a(cv)", "b(cv)", "delta L(cv)", "delta a(cv)", "delta b(cv)",
                                       kUndefinedText};
constexpr const char* kLCHcvNames[] = {"L(cv)", "C(cv)", "h(cv)", "delta L(cv)", "delta C(cv)", "delta H(cv)",
                                       kUndefinedText};
constexpr const char* kRGBNames[] = {"R", "G", "B", "delta R", "delta G", "delta B", kUndefinedText};
// The one list with four channels, so its delta names start at index 4 and not 3. Code that splits
// a channel list should take half the number of names before "Undefined".
constexpr const char* kCMYKNames[] = {"C", "M", "Y", "K", "delta C", "delta M", "delta Y", "delta K",
                                      kUndefinedText};

}  // namespace

// These lists are const at namespace scope, which would make them local to this source file; the
// extern declarations in the included header give them external linkage. The texts also form the
// last fourteen vocabulary keys after "ColorSpaceDescription.", so a colour space added or renamed
// here needs the same change there.
const char* const kColorSpaceTypeValues[] = {"CIELab",     "CIELCh",     "CIELuv", "CIELChuv", "CIEuvY1960",
                                             "CIEuvY1976", "CIEXYZ",     "CIExyY", "HunterLab", "RxRyRz",
                                             "LABcv",      "LCHcv",      "RGB",    "CMYK",      kUndefinedText};
// "94" and "2000" are names like the others and are compared as texts, not as numbers.
const char* const kDeltaEFormulaValues[] = {"CIELab", "CIELuv", "LABcv", "FMCII", "CMC", "94", "2000",
                                            kUndefinedText};
const char* const kAbsoluteOrDeltaVectorValues[] = {"AbsoluteVector", "DeltaVector", kUndefinedText};

// The array size is fixed by kVocabularyKeyCount. One row too many does not compile, but one too
// few does and leaves a null key and list, which AddType would then be given; the count and the
// rows have to change together. The thirteen condition keys come first, to agree with
// kConditionKeyCount.
const VocabularyEntry kMeasureConditionVocabulary[kVocabularyKeyCount] = {
    {kKeyIllumination, kIlluminationValues},
    {kKeyObserver, kObserverValues},
    {kKeyWhiteBase, kWhiteBaseValues},
    {kKeyDensityStandard, kDensityStandardValues},
    {kKeyDensityFilterMode, kDensityFilterModeValues},
    {kKeyColorSpaceType, kColorSpaceTypeValues},
    {kKeyDeltaEFormula, kDeltaEFormulaValues},
    {kKeyPhysicalFilter, kPhysicalFilterValues},
    {kKeySpectrumType, kSpectrumTypeValues},
    {kKeyNumberOfDataPoints, kNumberOfDataPointsValues},
    {kKeyWavelengthMax, kWavelengthMaxValues},
    {kKeyWavelengthMin, kWavelengthMinValues},
    {kKeyAbsoluteOrDeltaVector, kAbsoluteOrDeltaVectorValues},
    {"ColorSpaceDescription.CIELab", kCIELabNames},
    {"ColorSpaceDescription.CIELCh", kCIELChNames},
    {"ColorSpaceDescription.CIELuv", kCIELuvNames},
    {"ColorSpaceDescription.CIELChuv", kCIELChuvNames},
    {"ColorSpaceDescription.CIEuvY1960", kCIEuvY1960Names},
    {"ColorSpaceDescription.CIEuvY1976", kCIEuvY1976Names},
    {"ColorSpaceDescription.CIEXYZ", kCIEXYZNames},
    {"ColorSpaceDescription.CIExyY", kCIExyYNames},
    {"ColorSpaceDescription.HunterLab", kHunterLabNames},
    {"ColorSpaceDescription.RxRyRz", kRxRyRzNames},
    {"ColorSpaceDescription.LABcv", kLABcvNames},
    {"ColorSpaceDescription.LCHcv", kLCHcvNames},
    {"ColorSpaceDescription.RGB", kRGBNames},
    {"ColorSpaceDescription.CMYK", kCMYKNames},
};

// The codes repeat the enumeration values as plain numbers, and the compiler does not compare the
// two; a changed enumeration value must be changed here as well. The closing entry's code 0 has no
// meaning, only its null name counts.
const CodeName kWhiteBaseNames[] = {{0, "Absolute"}, {1, "Paper"}, {2, "Automatic"}, {-1, kUndefinedText},
                                    {0, nullptr}};
const CodeName kObserverNames[] = {{0, "TwoDegree"}, {1, "TenDegree"}, {-1, kUndefinedText}, {0, nullptr}};
const CodeName kDensityStandardNames[] = {{0, "DIN"},   {1, "DINNB"}, {2, "ANSIA"}, {3, "ANSIE"},
                                          {4, "ANSII"}, {5, "ANSIT"}, {6, "SPI"},   {7, "User"},
                                          {-1, kUndefinedText}, {0, nullptr}};
const CodeName kDensityFilterModeNames[] = {{0, "Black"}, {1, "Cyan"}, {2, "Magenta"}, {3, "Yellow"},
                                            {4, "Max"},   {5, "Auto"}, {-1, kUndefinedText}, {0, nullptr}};
// Undefined is code 0 here, not -1 as in the other lists. Codes 6 to 9 have no entry, so a value
// such as 7 is written as "Undefined", which reads back as 0.
const CodeName kPhysicalFilterNames[] = {{0, kUndefinedText}, {1, "No"},      {2, "Polarizer"},
                                         {3, "D65"},          {4, "UVCut"},   {5, "LastSelectable"},
                                         {10, "Custom"},      {11, "CalibrationCheck"}, {12, "ND0"},
                                         {0, nullptr}};
// Codes 7 (Dxx) and 11 (F) are left out because their texts carry a number that the translator
// parses and writes itself. F2, F7 and F11 must stay: without them "F11" would be read as type F
// with lamp number 11.
const CodeName kIlluminationNames[] = {{0, "A"},   {1, "B"},   {2, "C"},    {3, "D75"},          {4, "D65"},
                                       {5, "D55"}, {6, "D50"}, {8, "F2"},   {9, "F7"},           {10, "F11"},
                                       {12, "Userdefined"},    {13, "Emission"}, {-1, kUndefinedText},
                                       {0, nullptr}};

}  // namespace Corvane::CMetry
