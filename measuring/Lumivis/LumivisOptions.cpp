// Reading the Lumivis option texts.
#include "measuring/Lumivis/LumivisOptions.h"

#include "foundation/Text/StrUtils.h"
#include "measuring/KeloMeasuring.h"

#include <charconv>
#include <cstring>

// A null text counts as no error, like the exact text "no error". Saturation is searched for as a
// part of the text, so it is found with other words around it.
LvMeasureOutcome LvOutcomeOf(const char* lastError)
{
    if (lastError == nullptr || std::strcmp(lastError, "no error") == 0) return LvMeasureOutcome::kNoError;
    return std::strstr(lastError, "Sensor is saturated") != nullptr ? LvMeasureOutcome::kSaturated
                                                                    : LvMeasureOutcome::kRemark;
}

StatusCode LvOutcomeStatus(LvMeasureOutcome outcome)
{
    return outcome == LvMeasureOutcome::kSaturated ? StatusCode{kStatusMathOutOfRange} : StatusCode{kStatusOk};
}

const char* LvFilterName(const char* physicalFilter)
{
    // Whatever follows the number is ignored, so "2.000000" gives "UVcut". The exact comparisons
    // hold because 1 and 2 have exact doubles; 1.5 ends as "Undefined".
    double number = 0.0;
    if (!LvParseNumber(physicalFilter, &number)) return "Undefined";
    if (number == 1.0) return "No";
    if (number == 2.0) return "UVcut";
    return "Undefined";
}

bool LvFormatNumber(double value, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0) return false;
    // The last byte is held back for the terminator, which to_chars does not write: 0.5 becomes
    // "0.500000" and needs 9 bytes. When it does not fit, the buffer is left as an empty string.
    const std::to_chars_result result = std::to_chars(buffer, buffer + size - 1, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) {
        buffer[0] = '\0';
        return false;
    }
    *result.ptr = '\0';
    return true;
}

bool LvParseNumber(const char* text, double* value)
{
    *value = 0.0;
    if (text == nullptr) return false;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') ++text;
    if (*text == '+') ++text;
    const std::from_chars_result result = StrReadFiniteReal(text, text + std::strlen(text), value);
    if (result.ec != std::errc()) {
        *value = 0.0;
        return false;
    }
    return true;
}

std::string LvConditionsText(int32_t mode, const char* whiteBase, const char* physicalFilter)
{
    const bool emission = mode == kMeasureEmission || mode == kMeasureEmissionSpectrum;
    std::string text;
    // \xB0 is a single Latin-1 byte, not UTF-8. The blank after it also ends the escape, which
    // would otherwise swallow a following hex digit.
    if (mode != kMeasureReflectanceSpectrum)
        text += emission ? "Illumination=Emission  " : "Illumination=D50  ObserverAngle=2\xB0  ";
    if (!emission) text += std::string("WhiteBase=") + (whiteBase != nullptr ? whiteBase : "") + "  ";
    text += std::string("Filter=") + LvFilterName(physicalFilter);
    return text;
}
