// Locale-independent number reading for the measurement text reader:
// std::from_chars for the common forms, strtod in the C locale for the rare
// ones (hexadecimal, out of range) so that every token reads as "%lf" would.
#include "colordata/MeasurementText/MeasurementTextNumbers.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "foundation/Text/CLocaleScope.h"

namespace {

bool IsScanfSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// strtod in the C locale over a NUL-terminated copy.
bool ParseWithStrtod(const char* text, double* value)
{
    CLocaleScope cLocale;
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    if (end == text) return false;
    *value = parsed;
    return true;
}

bool ParseNormalised(const char* begin, const char* end, double* value)
{
    while (begin != end && IsScanfSpace(*begin)) ++begin;
    const char* digits = begin;
    if (digits != end && (*digits == '+' || *digits == '-')) ++digits;
    const bool hex = end - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (!hex) {
        // from_chars takes no '+'; a sign after it is no number.
        const char* start = begin != end && *begin == '+' ? begin + 1 : begin;
        if (start != begin && start != end && (*start == '+' || *start == '-')) return false;
        double parsed = 0;
        const auto [stop, error] = std::from_chars(start, end, parsed);
        if (error == std::errc()) {
            *value = parsed;
            return true;
        }
        if (error != std::errc::result_out_of_range) return false;
    }
    return ParseWithStrtod(std::string(begin, end).c_str(), value);
}

}  // namespace

bool MeasurementParseValue(std::string_view token, double* value)
{
    char local[64];
    std::string longCopy;
    char* copy = local;
    if (token.size() >= sizeof local) {
        longCopy.assign(token);
        copy = longCopy.data();
    } else {
        token.copy(local, token.size());
    }
    for (size_t i = 0; i < token.size(); ++i)
        if (copy[i] == ',') copy[i] = '.';
    return ParseNormalised(copy, copy + token.size(), value);
}

bool MeasurementParseInteger(std::string_view token, int32_t* value)
{
    int32_t parsed = 0;
    if (!MeasurementParseLeadingInteger(token, &parsed)) return false;
    const size_t sign = token[0] == '+' || token[0] == '-' ? 1 : 0;
    for (size_t i = sign; i < token.size(); ++i)
        if (token[i] < '0' || token[i] > '9') return false;
    *value = parsed;
    return true;
}

bool MeasurementParseLeadingInteger(std::string_view token, int32_t* value)
{
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    const size_t firstDigit = i;
    int64_t magnitude = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (token[i] - '0');
        if (magnitude > int64_t(INT32_MAX) + 1) return false;
    }
    if (i == firstDigit) return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX) return false;
    *value = int32_t(signedValue);
    return true;
}

int32_t MeasurementLeadingDigits(std::string_view token, int32_t limit)
{
    int64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > limit) return limit + 1;
    }
    return int32_t(value);
}

bool MeasurementEqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}
