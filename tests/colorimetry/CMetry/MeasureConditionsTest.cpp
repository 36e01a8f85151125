// Measure conditions and their vocabulary: texts to codes and back, the
// refusals with their messages and traces, the numbers inside illumination
// texts (lexical_cast), the defaults and the custom-condition switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "colorimetry/CMetry/CMetryException.h"
#include "colorimetry/CMetry/CVMeasureConditions.h"
#include "colorimetry/CMetry/Internals/Initialisator.h"
#include "colorimetry/CMetry/Internals/LibraryState.h"
#include "colorimetry/CMetry/MeasureConditionTranslator.h"
#include "colorimetry/CMetry/MeasureConditionVocabulary.h"
#include "foundation/Utilities/Tools/ExceptionGuard.h"
#include "foundation/Utilities/Tools/LexicalCast.h"

namespace {

using namespace Corvane::CMetry;
using Corvane::Utilities::Exceptions::InvalidArgumentException;
using Corvane::Utilities::Exceptions::OutOfRangeException;
using Corvane::Utilities::Exceptions::RunGuarded;
using Corvane::Utilities::Exceptions::TraceableException;
using Corvane::Utilities::Tools::lexical_cast;

// The number of trace entries an exception carries.
int TraceLength(const TraceableException& e)
{
    // WriteTrace puts each entry on a line of its own, so counting line ends counts entries. A
    // change to that format would change the count without any change in the guards.
    std::ostringstream trace;
    e.WriteTrace(trace);
    const std::string text = trace.str();
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Runs the callable and returns the message of a CMetryException, or a fixed text if nothing was
// thrown. Unrelated exception types are not caught and fail the test that called it.
template <class Call>
std::string CMetryMessage(Call call)
{
    try {
        call();
    } catch (const CMetryException& e) {
        return e.what();
    }
    return "no exception";
}

TEST(MeasureConditionTranslator, CodesAndTheirTexts)
{
    const MeasureConditionTranslator t;
    EXPECT_EQ(t.GetWhiteBase("Paper"), WhiteBaseType::Paper);
    EXPECT_EQ(t.GetWhiteBase("Undefined"), WhiteBaseType::Undefined);
    EXPECT_EQ(t.GetObserver("TenDegree"), ObserverType::TenDegree);
    EXPECT_EQ(t.GetDensityStandard("ANSIE"), DensityStandardType::ANSIE);
    EXPECT_EQ(t.GetDensityStandard("ANSII"), DensityStandardType::ANSII);
    EXPECT_EQ(t.GetDensityFilterMode("Max"), DensityFilterModeType::Max);
    EXPECT_EQ(t.GetPhysicalFilter("LastSelectable"), PhysicalFilterType::LastSelectable);
    EXPECT_EQ(t.GetPhysicalFilter("Undefined"), PhysicalFilterType::Undefined);
    EXPECT_EQ(t.GetPhysicalFilter("ND0"), PhysicalFilterType::ND0);

    EXPECT_EQ(t.ToString(PhysicalFilterType::Custom), "Custom");
    // The two directions treat unknown input differently: a code without a text becomes
    // "Undefined" without an exception, while an unknown text is refused with one.
    EXPECT_EQ(t.ToString(static_cast<PhysicalFilterType>(7)), "Undefined");
    EXPECT_EQ(t.ToString(static_cast<WhiteBaseType>(9)), "Undefined");
    EXPECT_EQ(t.ToString(DensityStandardType::ANSIT), "ANSIT");
    EXPECT_EQ(t.ToString(DensityFilterModeType::Undefined), "Undefined");
    EXPECT_EQ(t.ToString(ObserverType::TwoDegree), "TwoDegree");

    // Colour spaces, formulas and vector kinds have no code. The translator only checks the text
    // and returns it as it came.
    EXPECT_EQ(t.GetColorSpace("Undefined"), "Undefined");
    EXPECT_EQ(t.GetColorSpace("HunterLab"), "HunterLab");
    EXPECT_EQ(t.GetDeltaEFormula("2000"), "2000");
    EXPECT_EQ(t.GetRelativeOrAbsoluteVector("DeltaVector"), "DeltaVector");
}

TEST(MeasureConditionTranslator, RefusesUnknownTextsNamingTheKind)
{
    const MeasureConditionTranslator t;
    // The message column is filled while the array is being built, so all the refusals happen
    // before the first comparison. Matching is case-sensitive, as "paper" and "d65" show, and an
    // empty text leaves the message starting with a blank.
    const struct {
        std::string message;
        std::string expected;
    } cases[] = {
        {CMetryMessage([&] { t.GetWhiteBase("paper"); }), "paper is not a valid whitespacetype"},
        {CMetryMessage([&] { t.GetObserver("2"); }), "2 is not a valid observertype"},
        {CMetryMessage([&] { t.GetIllumination("d65"); }), "d65 is not a valid illuminationtype"},
        {CMetryMessage([&] { t.GetIllumination("TL84"); }), "TL84 is not a valid illuminationtype"},
        {CMetryMessage([&] { t.GetDensityStandard("ISO"); }), "ISO is not a valid density standard type"},
        {CMetryMessage([&] { t.GetDensityFilterMode(""); }), " is not a valid density filter mode"},
        {CMetryMessage([&] { t.GetPhysicalFilter("UV"); }), "UV is not a valid physical filter type"},
        {CMetryMessage([&] { t.GetRelativeOrAbsoluteVector("Delta"); }),
         "Delta is not valid for absolute or relative vectors"},
        {CMetryMessage([&] { t.GetColorSpace("CIECAM02"); }), "CIECAM02 is not a valid color space"},
        {CMetryMessage([&] { t.GetDeltaEFormula("1976"); }), "1976 is not a valid delta E formula"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.message, c.expected);
}

TEST(MeasureConditionTranslator, RefusalCarriesOneTraceEntryPerGuard)
{
    const MeasureConditionTranslator t;
    try {
        // Each guard that the exception passes on its way out adds an entry and lets it travel on
        // with its type unchanged, so the handler below still matches. Another guard layer in the
        // translator would raise the expected count.
        RunGuarded("Caller", "Run", [&] { t.GetObserver("x"); });
        FAIL() << "no exception";
    } catch (const CMetryException& e) {
        // The raise, the translator's guard and the caller's guard.
        EXPECT_EQ(TraceLength(e), 3);
    }
}

TEST(MeasureConditionTranslator, Illuminations)
{
    // Illumination texts come in three forms: fixed names with a code of their own, F followed by
    // a lamp number, and the Dxx form with a temperature. F11 has its own code, whereas F12
    // becomes the general F type with the number 12.
    const MeasureConditionTranslator t;
    EXPECT_EQ(t.GetIllumination("D65"), IlluminationRecord(IlluminationType::D65));
    EXPECT_EQ(t.GetIllumination("D75"), IlluminationRecord(IlluminationType::D75));
    EXPECT_EQ(t.GetIllumination("F11"), IlluminationRecord(IlluminationType::F11));
    EXPECT_EQ(t.GetIllumination("Undefined").Type, IlluminationType::Undefined);
    EXPECT_EQ(t.GetIllumination("Userdefined").Type, IlluminationType::Userdefined);
    EXPECT_EQ(t.GetIllumination("Emission").Type, IlluminationType::Emission);

    const IlluminationRecord f12 = t.GetIllumination("F12");
    // The record takes the type, then the temperature, then the lamp number; the field that does
    // not belong to the type stays 0.
    EXPECT_EQ(f12, IlluminationRecord(IlluminationType::F, 0, 12));
    EXPECT_EQ(t.ToString(f12), "F12");
    // The lamp number is held in 8 bits, so 255 is the largest accepted.
    EXPECT_EQ(t.GetIllumination("F255").FNumber, 255);

    // "Dxx, Temperature:" is 17 characters long, and the number is read from position 17 onwards.
    const IlluminationRecord dxx = t.GetIllumination("Dxx, Temperature:5000");
    EXPECT_EQ(dxx, IlluminationRecord(IlluminationType::Dxx, 5000, 0));
    EXPECT_EQ(t.ToString(dxx), "Dxx, Temperature:5000");
    // The 17 characters before the number are not compared.
    EXPECT_EQ(t.GetIllumination("D________________6500").Temperature, 6500);
    // This is the largest temperature that a signed 16-bit field can hold.
    EXPECT_EQ(t.GetIllumination("Dxx, Temperature:32767").Temperature, 32767);

    EXPECT_EQ(t.ToString(IlluminationRecord(IlluminationType::D50)), "D50");
    // A code outside the vocabulary becomes "Undefined" here too.
    EXPECT_EQ(t.ToString(IlluminationRecord(static_cast<IlluminationType>(42))), "Undefined");
}

// The kind of exception tells which step refused the text. A missing or unreadable number fails
// the conversion and gives InvalidArgumentException; a number that converts but does not fit its
// field gives OutOfRangeException, as does a text that ends before the position of the number.
TEST(MeasureConditionTranslator, IlluminationNumbersThatDoNotFit)
{
    const MeasureConditionTranslator t;
    EXPECT_THROW(t.GetIllumination("F"), InvalidArgumentException);
    EXPECT_THROW(t.GetIllumination("Dxx, Temperature:"), InvalidArgumentException);
    EXPECT_THROW(t.GetIllumination("Dxx"), OutOfRangeException);
    // Neither a lamp number cut to 8 bits (F300 would name F44) nor a
    // temperature that reads back negative is accepted.
    EXPECT_THROW(t.GetIllumination("F300"), OutOfRangeException);
    // 40000 fits into 16 unsigned bits but not into the signed temperature field, so the range
    // check refuses it. 70000 exceeds 65535 and already fails in the conversion, hence the other
    // exception type on the next line.
    EXPECT_THROW(t.GetIllumination("Dxx, Temperature:40000"), OutOfRangeException);
    EXPECT_THROW(t.GetIllumination("Dxx, Temperature:70000"), InvalidArgumentException);
    try {
        t.GetIllumination("Fx");
    } catch (const InvalidArgumentException& e) {
        // The lamp number is converted as unsigned short and narrowed afterwards. The message
        // names both types, so changing the intermediate type changes this text.
        EXPECT_STREQ(e.what(), "lexical_cast(): fail to convert 'x' from std::string to unsigned short");
    }
}

TEST(LexicalCast, NumbersInTexts)
{
    // Reading stops at the first character that is not part of the number, so a unit behind it is
    // ignored. The wavelength conditions, such as "380nm", can be read this way.
    EXPECT_EQ(lexical_cast<double>(std::string("380nm")), 380.0);
    EXPECT_EQ(lexical_cast<double>(std::string("730nm")), 730.0);
    // Leading blanks are skipped.
    EXPECT_EQ(lexical_cast<int>(std::string("   36")), 36);
    EXPECT_EQ(lexical_cast<std::string>(-1200), "-1200");
    try {
        lexical_cast<double>(std::string("abc"));
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        // The exception can be caught as std::invalid_argument, so callers need not know the
        // library's own type.
        EXPECT_STREQ(e.what(), "lexical_cast(): fail to convert 'abc' from std::string to double");
    }
    try {
        // Letters in front of the number are not skipped: unlike "380nm", this text fails.
        lexical_cast<int>(std::string("nm380"));
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "lexical_cast(): fail to convert 'nm380' from std::string to int");
    }
}

TEST(CVMeasureConditions, Defaults)
{
    const CVMeasureConditions c;
    // Keys the library knows answer with their default text. The custom switch, custom keys and
    // the colour space descriptions answer "Undefined" instead of throwing. The spectrum entries
    // agree with each other: (730 - 380) / 10 + 1 = 36 points.
    const std::pair<const char*, const char*> expected[] = {
        {kKeyPhysicalFilter, "No"},
        {kKeyObserver, "TwoDegree"},
        {kKeyIllumination, "D65"},
        {kKeyWhiteBase, "Automatic"},
        {kKeyDensityStandard, "DIN"},
        {kKeyDensityFilterMode, "Auto"},
        {kKeyColorSpaceType, "CIELab"},
        {kKeyDeltaEFormula, "CIELab"},
        {kKeyAbsoluteOrDeltaVector, "AbsoluteVector"},
        {kKeySpectrumType, "Remission"},
        {kKeyNumberOfDataPoints, "36"},
        {kKeyWavelengthMax, "730nm"},
        {kKeyWavelengthMin, "380nm"},
        {kKeyCustomCondition, "Undefined"},
        {"My.Own", "Undefined"},
        {"ColorSpaceDescription.CIELab", "Undefined"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(c.GetMeasureCondition(key), value) << key;
    EXPECT_EQ(c.GetPhysicalFilter(), PhysicalFilterType::No);
    // The illumination comes back as a pointer, so it is checked before the next line reads
    // through it.
    ASSERT_NE(c.GetIllumination(), nullptr);
    EXPECT_EQ(*c.GetIllumination(), IlluminationRecord(IlluminationType::D65));
}

TEST(CVMeasureConditions, SetStoresCodesAndCheckedTexts)
{
    CVMeasureConditions c;
    c.SetMeasureCondition(kKeyWhiteBase, "Paper");
    c.SetMeasureCondition(kKeyDensityStandard, "ANSIT");
    c.SetMeasureCondition(kKeyDensityFilterMode, "Cyan");
    c.SetMeasureCondition(kKeyPhysicalFilter, "UVCut");
    // This single text sets both the type and the temperature, and reading the condition back
    // rebuilds the same text from the stored record.
    c.SetMeasureCondition(kKeyIllumination, "Dxx, Temperature:5000");
    c.SetMeasureCondition(kKeyColorSpaceType, "CIEXYZ");
    c.SetMeasureCondition(kKeyDeltaEFormula, "94");
    c.SetMeasureCondition(kKeyAbsoluteOrDeltaVector, "DeltaVector");
    // The spectrum type is stored without a vocabulary check, unlike the colour space and the
    // formula above.
    c.SetMeasureCondition(kKeySpectrumType, "Anything at all");
    // Setting the wavelength limits or the number of points raises no exception but has no effect.
    // The checks at the end still read 380nm and 36, in line with the fixed bands of the spectra.
    c.SetMeasureCondition(kKeyWavelengthMin, "400nm");
    c.SetMeasureCondition(kKeyNumberOfDataPoints, "31");

    EXPECT_EQ(c.GetWhiteBase(), WhiteBaseType::Paper);
    EXPECT_EQ(c.GetDensityStandard(), DensityStandardType::ANSIT);
    EXPECT_EQ(c.GetDensityFilterMode(), DensityFilterModeType::Cyan);
    EXPECT_EQ(c.GetPhysicalFilter(), PhysicalFilterType::UVCut);
    EXPECT_EQ(*c.GetIllumination(), IlluminationRecord(IlluminationType::Dxx, 5000, 0));
    EXPECT_EQ(c.GetMeasureCondition(kKeyIllumination), "Dxx, Temperature:5000");
    EXPECT_EQ(c.GetMeasureCondition(kKeyColorSpaceType), "CIEXYZ");
    EXPECT_EQ(c.GetMeasureCondition(kKeyDeltaEFormula), "94");
    EXPECT_EQ(c.GetMeasureCondition(kKeyAbsoluteOrDeltaVector), "DeltaVector");
    EXPECT_EQ(c.GetMeasureCondition(kKeySpectrumType), "Anything at all");
    EXPECT_EQ(c.GetMeasureCondition(kKeyWavelengthMin), "380nm");
    EXPECT_EQ(c.GetMeasureCondition(kKeyNumberOfDataPoints), "36");
}

TEST(CVMeasureConditions, RefusedValueLeavesTheConditionsUnchanged)
{
    CVMeasureConditions c;
    c.SetMeasureCondition(kKeyObserver, "TenDegree");
    // The value is checked before anything is stored, so after an exception the earlier value, set
    // or default, is still in force.
    EXPECT_THROW(c.SetMeasureCondition(kKeyObserver, "Ten"), CMetryException);
    EXPECT_THROW(c.SetMeasureCondition(kKeyColorSpaceType, "Lab"), CMetryException);
    // The range failure reaches the caller with its own type. Code that catches only
    // CMetryException does not cover a lamp number that is too large.
    EXPECT_THROW(c.SetMeasureCondition(kKeyIllumination, "F300"), OutOfRangeException);
    EXPECT_EQ(c.GetMeasureCondition(kKeyObserver), "TenDegree");
    EXPECT_EQ(c.GetMeasureCondition(kKeyColorSpaceType), "CIELab");
    EXPECT_EQ(c.GetMeasureCondition(kKeyIllumination), "D65");
}

TEST(CVMeasureConditions, CustomConditionsOnlyWhileEnabled)
{
    CVMeasureConditions c;
    // Unknown keys are refused on writing while the switch is off. Reading such a key never throws
    // and answers "Undefined".
    EXPECT_EQ(CMetryMessage([&] { c.SetMeasureCondition("Job.Name", "proof"); }),
              "Modification not supported for key: Job.Name");
    c.SetMeasureCondition(kKeyCustomCondition, "enable");  // only the exact word enables
    EXPECT_THROW(c.SetMeasureCondition("Job.Name", "proof"), CMetryException);
    // The wrong word is not refused with an exception, it just leaves the switch as it was.
    // Reading the switch back is the way to find out.
    EXPECT_EQ(c.GetMeasureCondition(kKeyCustomCondition), "Undefined");

    c.SetMeasureCondition(kKeyCustomCondition, "Enable");
    c.SetMeasureCondition("Job.Name", "proof");
    // Setting a key again replaces its value.
    c.SetMeasureCondition("Job.Name", "press");
    EXPECT_EQ(c.GetMeasureCondition("Job.Name"), "press");
    EXPECT_EQ(c.GetMeasureCondition(kKeyCustomCondition), "Enable");
    // While the switch is on, a key without an entry still reads "Undefined", so this answer does
    // not tell whether custom conditions are enabled.
    EXPECT_EQ(c.GetMeasureCondition("Job.Other"), "Undefined");

    // Switched off again, the stored entry is hidden but kept.
    c.SetMeasureCondition(kKeyCustomCondition, "Disable");
    // The switch governs reading as well as writing, and turning it off deletes nothing, as the
    // next two steps show.
    EXPECT_EQ(c.GetMeasureCondition("Job.Name"), "Undefined");
    c.SetMeasureCondition(kKeyCustomCondition, "Enable");
    EXPECT_EQ(c.GetMeasureCondition("Job.Name"), "press");
}

TEST(CVMeasureConditions, CopiesAndAssignmentReplaceCustomEntries)
{
    CVMeasureConditions source;
    source.SetMeasureCondition(kKeyCustomCondition, "Enable");
    source.SetMeasureCondition("A.Key", "a");
    source.SetMeasureCondition(kKeyDensityStandard, "SPI");

    CVMeasureConditions target;
    target.SetMeasureCondition(kKeyCustomCondition, "Enable");
    target.SetMeasureCondition("B.Key", "b");
    // Assignment replaces the whole set of custom entries and does not merge: B.Key is gone
    // although the source never mentioned it. The coded conditions, such as the density standard,
    // are taken over as well.
    target = source;
    EXPECT_EQ(target.GetMeasureCondition("A.Key"), "a");
    EXPECT_EQ(target.GetMeasureCondition("B.Key"), "Undefined");
    EXPECT_EQ(target.GetDensityStandard(), DensityStandardType::SPI);

    const auto& self = target;
    target = self;  // assigning to itself changes nothing
    EXPECT_EQ(target.GetMeasureCondition("A.Key"), "a");

    // The switch is copied along with the entries; without it the copy would hold A.Key but answer
    // "Undefined".
    const CVMeasureConditions copy(source);
    EXPECT_EQ(copy.GetMeasureCondition("A.Key"), "a");
    EXPECT_EQ(copy.GetMeasureCondition(kKeyDensityStandard), "SPI");
}

TEST(CVMeasureConditions, KeyRegistryHoldsTheVocabulary)
{
    const CVMeasureConditions c;
    // The registry is held by reference, so the last check sees its state after AddType and not an
    // earlier copy.
    const Internals::KeyRegistryMap& registry = Internals::KeyRegistry();
    // The exact count makes this test fail when a key is added to or dropped from the vocabulary,
    // so it has to be updated together with it.
    EXPECT_EQ(registry.size(), 27u);
    EXPECT_EQ(registry.at(kKeyDensityStandard),
              (std::vector<std::string>{"DIN", "DINNB", "ANSIA", "ANSIT", "SPI", "User"}));
    EXPECT_EQ(registry.at("ColorSpaceDescription.CMYK").size(), 8u);
    EXPECT_EQ(registry.at(kKeyNumberOfDataPoints), (std::vector<std::string>{"36"}));

    // A key already registered keeps its first list.
    Internals::Initialisator().AddType(kKeyNumberOfDataPoints, kAbsoluteOrDeltaVectorValues);
    EXPECT_EQ(registry.at(kKeyNumberOfDataPoints), (std::vector<std::string>{"36"}));
}

}  // namespace
