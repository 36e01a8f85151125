// Condition texts to codes and back, by the constant lists of the vocabulary.
#include "colorimetry/CMetry/MeasureConditionTranslator.h"

#include <cstring>

#include "colorimetry/CMetry/CMetryException.h"
#include "colorimetry/CMetry/Internals/RaiseLocation.h"
#include "colorimetry/CMetry/MeasureConditionVocabulary.h"
#include "foundation/Utilities/Tools/ExceptionGuard.h"
#include "foundation/Utilities/Tools/LexicalCast.h"

namespace Corvane::CMetry {

using Internals::RaiseLocation;
using Utilities::Exceptions::OutOfRangeException;
using Utilities::Exceptions::RunGuarded;
using Utilities::Tools::lexical_cast;

namespace {

// Turns condition texts into codes and codes into texts by walking the constant name lists. The
// public methods choose a list and an error phrase and leave the search to three helpers: CodeOf
// for text to code, NameOf for code to text, and Checked for conditions that stay texts.
// Illuminations need more, since a daylight temperature or a lamp number is part of the text and
// has to be parsed or written out. Nothing is kept between calls, and the bodies of the public
// methods run inside RunGuarded.
constexpr char kClass[] = "MeasureConditionTranslator";

// The characters of "Dxx, Temperature:" before the temperature; they are not
// compared.
constexpr std::size_t kTemperaturePrefixLength = 17;

// Linear search by exact, case-sensitive text, so "din" does not match "DIN". "Undefined" is an
// entry of the lists and is accepted like any other name: it gives -1 for most conditions but 0
// for a physical filter.
template <class Code>
Code CodeOf(const CodeName* names, const std::string& text, const char* operation, const char* phrase)
{
    for (const CodeName* entry = names; entry->name != nullptr; ++entry)
        if (text == entry->name) return static_cast<Code>(entry->code);
    // The phrases begin with a space because they are joined directly to the text. All callers
    // share this throw, so the operation name passed in is what tells them apart in the location.
    throw CMetryException(text + phrase, RaiseLocation(kClass, operation));
}

std::string NameOf(const CodeName* names, int32_t code)
{
    // The end is recognised by the null name, not by the code: the closing entry has code 0, which
    // is also a real code such as Absolute or DIN. Returning that entry's name would build a
    // string from a null pointer.
    for (const CodeName* entry = names; entry->name != nullptr; ++entry)
        if (entry->code == code) return entry->name;
    return kUndefinedText;
}

// Unlike CodeOf, this walks a list of plain texts that ends with "Undefined" instead of a null
// name.
std::string Checked(const char* const* values, const std::string& text, const char* operation, const char* phrase)
{
    for (const char* const* value = values;; ++value) {
        // The match is tested before the end, which is why "Undefined" itself is accepted. With
        // the two tests swapped it would be refused.
        if (text == *value) return text;
        if (std::strcmp(*value, kUndefinedText) == 0) break;
    }
    throw CMetryException(text + phrase, RaiseLocation(kClass, operation));
}

}  // namespace

WhiteBaseType MeasureConditionTranslator::GetWhiteBase(const std::string& text) const
{
    return RunGuarded(kClass, "GetWhiteBase", [&] {
        return CodeOf<WhiteBaseType>(kWhiteBaseNames, text, "GetWhiteBase", " is not a valid whitespacetype");
    });
}

ObserverType MeasureConditionTranslator::GetObserver(const std::string& text) const
{
    return RunGuarded(kClass, "GetObserver", [&] {
        return CodeOf<ObserverType>(kObserverNames, text, "GetObserver", " is not a valid observertype");
    });
}

// Tries three forms in turn: a fixed name, "F" with a lamp number, and the daylight prefix with a
// temperature. The first letter alone picks the numbered form, so a text that starts with F or D
// and is no fixed name either parses or fails there; it does not reach the final throw.
IlluminationRecord MeasureConditionTranslator::GetIllumination(const std::string& text) const
{
    return RunGuarded(kClass, "GetIllumination", [&] {
        // Fixed names first, so "D65" and "F11" never reach the numbered forms.
        for (const CodeName* entry = kIlluminationNames; entry->name != nullptr; ++entry)
            if (text == entry->name) return IlluminationRecord(static_cast<IlluminationType>(entry->code));
        IlluminationRecord record;
        // "F4" gives type F with FNumber 4, while "F2", "F7" and "F11" have already returned above
        // as types of their own. The number is read as unsigned short so that a value such as 300
        // can still be seen and refused; cut to 8 bits it would become lamp 44.
        if (!text.empty() && text[0] == 'F') {
            const unsigned short number = lexical_cast<unsigned short>(text.substr(1));
            // A lamp number must fit the record: cutting it to 8 bits would
            // silently name another lamp.
            if (number > 255)
                throw OutOfRangeException(text + " is out of range for an illumination",
                                          RaiseLocation(kClass, "GetIllumination"));
            record.Type = IlluminationType::F;
            record.FNumber = static_cast<uint8_t>(number);
            return record;
        }
        // "Dxx, Temperature:5000" leaves "5000" after the 17 characters of the prefix and gives
        // type Dxx with Temperature 5000.
        if (!text.empty() && text[0] == 'D') {
            // substr refuses a text shorter than the prefix (std::out_of_range).
            const unsigned short kelvin = lexical_cast<unsigned short>(text.substr(kTemperaturePrefixLength));
            // Temperature is a signed 16-bit field, so 32767 is the largest value it holds; 40000
            // would be stored as -25536.
            if (kelvin > 32767)
                throw OutOfRangeException(text + " is out of range for an illumination",
                                          RaiseLocation(kClass, "GetIllumination"));
            record.Type = IlluminationType::Dxx;
            record.Temperature = static_cast<int16_t>(kelvin);
            return record;
        }
        // Reached by an empty text, which both letter tests guard against before reading text[0],
        // and by unknown texts with another first letter.
        throw CMetryException(text + " is not a valid illuminationtype", RaiseLocation(kClass, "GetIllumination"));
    });
}

// Accepts every name in kDensityStandardNames, which includes ANSIE and ANSII although the
// vocabulary's value list for this key does not hold them.
DensityStandardType MeasureConditionTranslator::GetDensityStandard(const std::string& text) const
{
    return RunGuarded(kClass, "GetDensityStandard", [&] {
        return CodeOf<DensityStandardType>(kDensityStandardNames, text, "GetDensityStandard",
                                           " is not a valid density standard type");
    });
}

DensityFilterModeType MeasureConditionTranslator::GetDensityFilterMode(const std::string& text) const
{
    return RunGuarded(kClass, "GetDensityFilterMode", [&] {
        return CodeOf<DensityFilterModeType>(kDensityFilterModeNames, text, "GetDensityFilterMode",
                                             " is not a valid density filter mode");
    });
}

// The codes have a gap from 6 to 9, so the result must not be taken as a position in the name
// list: "Custom" is the sixth entry after "Undefined" but gives code 10.
PhysicalFilterType MeasureConditionTranslator::GetPhysicalFilter(const std::string& text) const
{
    return RunGuarded(kClass, "GetPhysicalFilter", [&] {
        return CodeOf<PhysicalFilterType>(kPhysicalFilterNames, text, "GetPhysicalFilter",
                                          " is not a valid physical filter type");
    });
}

// This and the next two methods return the text unchanged, because these conditions have no
// enumeration; the call serves to refuse unknown texts by its exception.
std::string MeasureConditionTranslator::GetColorSpace(const std::string& text) const
{
    return RunGuarded(kClass, "GetColorSpace", [&] {
        return Checked(kColorSpaceTypeValues, text, "GetColorSpace", " is not a valid color space");
    });
}

std::string MeasureConditionTranslator::GetDeltaEFormula(const std::string& text) const
{
    return RunGuarded(kClass, "GetDeltaEFormula", [&] {
        return Checked(kDeltaEFormulaValues, text, "GetDeltaEFormula", " is not a valid delta E formula");
    });
}

std::string MeasureConditionTranslator::GetRelativeOrAbsoluteVector(const std::string& text) const
{
    return RunGuarded(kClass, "GetRelativeOrAbsoluteVector", [&] {
        return Checked(kAbsoluteOrDeltaVectorValues, text, "GetRelativeOrAbsoluteVector",
                       " is not valid for absolute or relative vectors");
    });
}

// The ToString overloads for enumerations do not throw for an unknown code. A value cast from
// outside the enumeration comes back as "Undefined", the same text as the real Undefined code, so
// the two cannot be told apart afterwards.
std::string MeasureConditionTranslator::ToString(WhiteBaseType code) const
{
    return RunGuarded(kClass, "ToString", [&] { return NameOf(kWhiteBaseNames, static_cast<int32_t>(code)); });
}

std::string MeasureConditionTranslator::ToString(ObserverType code) const
{
    return RunGuarded(kClass, "ToString", [&] { return NameOf(kObserverNames, static_cast<int32_t>(code)); });
}

std::string MeasureConditionTranslator::ToString(DensityStandardType code) const
{
    return RunGuarded(kClass, "ToString",
                      [&] { return NameOf(kDensityStandardNames, static_cast<int32_t>(code)); });
}

std::string MeasureConditionTranslator::ToString(DensityFilterModeType code) const
{
    return RunGuarded(kClass, "ToString",
                      [&] { return NameOf(kDensityFilterModeNames, static_cast<int32_t>(code)); });
}

std::string MeasureConditionTranslator::ToString(PhysicalFilterType code) const
{
    return RunGuarded(kClass, "ToString",
                      [&] { return NameOf(kPhysicalFilterNames, static_cast<int32_t>(code)); });
}

std::string MeasureConditionTranslator::ToString(const IlluminationRecord& record) const
{
    return RunGuarded(kClass, "ToString", [&] {
        // Dxx and F must be handled before the name lookup: kIlluminationNames has no entry for
        // them, and NameOf would return "Undefined" and lose the number. The prefix written here
        // has to stay 17 characters long, as GetIllumination skips that many when it reads the
        // text back.
        if (record.Type == IlluminationType::Dxx)
            return "Dxx, Temperature:" + lexical_cast<std::string>(static_cast<int>(record.Temperature));
        // FNumber is a uint8_t, a character type, and is widened to int so that it is written as
        // digits. A record of type F with lamp 2, 7 or 11 gives the text of a fixed name, so
        // GetIllumination reads it back as F2, F7 or F11 and not as the same record.
        if (record.Type == IlluminationType::F)
            return "F" + lexical_cast<std::string>(static_cast<int>(record.FNumber));
        return NameOf(kIlluminationNames, static_cast<int32_t>(record.Type));
    });
}

}  // namespace Corvane::CMetry
