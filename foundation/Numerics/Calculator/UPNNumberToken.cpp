// Number tokens: every "." or "," is skipped and the first one ends the
// integer part, so "1.2.3" reads as 1.23. The cleaned digits are converted
// with correct rounding and independently of the locale.
#include "foundation/Numerics/Calculator/UPNNumberToken.h"

#include <charconv>
#include <limits>
#include <string>

namespace {

// Turns one token into a double in two stages: the characters are first sorted into integer and
// fraction digits, then joined again around a single point for std::from_chars. DigitValue decides
// which characters count for the base, with -1 rejecting the token; HasNonZeroDigit tells overflow
// from underflow afterwards. The caller's value is written only on success.
int DigitValue(char c, int base)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool HasNonZeroDigit(const std::string& digits)
{
    return digits.find_first_not_of('0') != std::string::npos;
}

}  // namespace

StatusCode UPNReadNumberToken(const char* token, double* value)
{
    int base = 10;
    if (token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        base = 16;
        token += 2;
    }
    // The sign is looked for after the prefix: "0x-1F" reads as -31, while "-0x1F" fails because x
    // is no decimal digit.
    const bool negative = *token == '-';
    if (negative) ++token;

    std::string integerDigits;
    std::string fractionDigits;
    bool pointSeen = false;
    for (; *token != '\0'; ++token) {
        if (*token == '.' || *token == ',') {
            pointSeen = true;
            continue;
        }
        if (DigitValue(*token, base) < 0) return kStatusIllegalArgument;
        (pointSeen ? fractionDigits : integerDigits) += *token;
    }
    if (integerDigits.empty() && fractionDigits.empty()) return kStatusIllegalArgument;

    // Zeros fill an empty side of the point: ".5" becomes "0.50" and "7" becomes "7.0".
    const std::string text = (integerDigits.empty() ? "0" : integerDigits) + "." + fractionDigits + "0";
    const auto format = base == 16 ? std::chars_format::hex : std::chars_format::fixed;
    double result = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result, format);
    // A non-zero integer digit means the number was too large; otherwise it was too small.
    if (error == std::errc::result_out_of_range)
        result = HasNonZeroDigit(integerDigits) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (error != std::errc() || end != text.data() + text.size())
        return kStatusIllegalArgument;
    *value = negative ? -result : result;
    return kStatusOk;
}
