// Numbers in text: integer digits in any radix, and reals read and written
// with scanf/printf formats. Reals always read and write as in the C locale,
// so a desktop with a decimal comma never changes a file.
#include "foundation/Text/StrUtils.h"

#include "foundation/Text/CLocaleScope.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr double kLargestFixedMagnitude = 1000000.0;

// The format is the caller's, from the program's own code, never outside text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int ScanOneDouble(const char* text, const std::string& format, double* value, int* numberEnd, int* consumed)
{
    return std::sscanf(text, format.c_str(), value, numberEnd, consumed);
}

int PrintOneReal(char* buffer, size_t size, const char* format, double value)
{
    return std::snprintf(buffer, size, format, value);
}
#pragma GCC diagnostic pop

// The format with its first assigning real conversion widened to a double
// ("%f" -> "%lf"), "%n" right after that conversion to learn where the
// number ended, and "%n" at the end to learn how far the format read.
std::string DoubleFormat(const char* format)
{
    std::string widened = format != nullptr ? format : "%f";
    for (size_t i = 0; i + 1 < widened.size(); ++i) {
        if (widened[i] != '%') continue;
        size_t j = i + 1;
        if (widened[j] == '%') {
            i = j;
            continue;
        }
        const bool suppressed = widened[j] == '*';
        if (suppressed) ++j;
        while (j < widened.size() && widened[j] >= '0' && widened[j] <= '9') ++j;
        const bool hasLength = j < widened.size() && widened[j] == 'l';
        if (hasLength) ++j;
        if (j >= widened.size()) break;
        if (!suppressed && std::strchr("feEgGaA", widened[j]) != nullptr) {
            if (!hasLength) widened.insert(j++, 1, 'l');
            return widened.insert(j + 1, "%n") + "%n";
        }
        i = j;
    }
    return widened + "%n%n";
}

// A Windows C library writes a NaN or an infinity as "1.#INF", "-1.#IND",
// "1.#QNAN" or "1.#SNAN", with the digits of the precision after them
// ("1.#INF00") or cut short by it. Every reader stops at the '#' and would
// take the "1." before it: a number read up to its point, right before a '#',
// is such a spelling and no number.
bool StopsAtWindowsNonFinite(const char* first, const char* stop, const char* last)
{
    return stop > first && stop < last && *stop == '#' && stop[-1] == '.';
}

// Reads n reals one after the other, each with the format (as DoubleFormat
// makes it) into a double. scanf also takes "nan", "inf" and "infinity", and a
// value too large for a double ("1e999") becomes infinity: none of them is a
// number a colour or a field can hold, so they fail like any unreadable text.
StatusCode ScanReals(const char* text, const std::string& formatWithCount, int32_t n, double* out)
{
    if (n <= 0) return kStatusOk;
    if (text == nullptr || out == nullptr) return kStatusIllegalArgument;
    CLocaleScope cLocale;
    for (int32_t i = 0; i < n; ++i) {
        double value = 0;
        int numberEnd = -1;
        int consumed = -1;
        if (ScanOneDouble(text, formatWithCount, &value, &numberEnd, &consumed) < 1) return kStatusIllegalArgument;
        if (!std::isfinite(value)) return kStatusIllegalArgument;
        if (numberEnd > 0 && StopsAtWindowsNonFinite(text, text + numberEnd, text + std::strlen(text)))
            return kStatusIllegalArgument;
        out[i] = value;
        // A format whose tail did not match leaves the position unknown: the
        // number counts, and nothing after it can be read.
        text += consumed >= 0 ? static_cast<size_t>(consumed) : std::strlen(text);
    }
    return kStatusOk;
}

} // namespace

char* StrFromInt(int32_t value, char* buffer, int radix)
{
    if (buffer == nullptr) return nullptr;
    buffer[0] = '\0';
    if (radix < 2 || radix > 36) return buffer;
    const bool negative = radix == 10 && value < 0;
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (negative) magnitude = 0u - magnitude;
    char digits[33];
    int count = 0;
    do {
        const uint32_t digit = magnitude % static_cast<uint32_t>(radix);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= static_cast<uint32_t>(radix);
    } while (magnitude != 0);
    char* out = buffer;
    if (negative) *out++ = '-';
    while (count > 0) *out++ = digits[--count];
    *out = '\0';
    return buffer;
}

StatusCode StrParseFloats(const char* text, int32_t n, double* out)
{
    return StrParseFloatsFormat(text, "%f", n, out);
}

// A typed 2.2 must stay the double nearest to 2.2: read through a float it
// would be stored as 2.2000000477, and every value field reads through here.
StatusCode StrParseFloatsFormat(const char* text, const char* format, int32_t n, double* out)
{
    return StrScanNumbers(text, format, n, out);
}

StatusCode StrScanNumbers(const char* text, const char* format, int32_t n, double* out)
{
    return ScanReals(text, DoubleFormat(format), n, out);
}

namespace {

bool IsScanfSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// std::from_chars with "nan" and "inf" refused as no number.
template <class Real>
std::from_chars_result FiniteFromChars(const char* first, const char* last, Real* value, std::chars_format format)
{
    Real parsed = 0;
    const std::from_chars_result result = std::from_chars(first, last, parsed, format);
    if (result.ec != std::errc()) return result;
    if (!std::isfinite(parsed) || StopsAtWindowsNonFinite(first, result.ptr, last))
        return {first, std::errc::invalid_argument};
    *value = parsed;
    return result;
}

// scanf's "%lf": std::from_chars reads the common forms, strtod in the C
// locale over a NUL-terminated copy the hexadecimal ones and those out of
// from_chars' range, so that a value too small for a double reads as 0 or a
// subnormal as scanf reads it, while one too large is refused.
std::from_chars_result ScanfReal(const char* first, const char* last, double* value)
{
    const char* begin = first;
    while (begin != last && IsScanfSpace(*begin)) ++begin;
    const char* digits = begin != last && (*begin == '+' || *begin == '-') ? begin + 1 : begin;
    const bool hex = last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (!hex) {
        // from_chars takes no '+'; a sign after it is no number.
        const char* start = begin != last && *begin == '+' ? begin + 1 : begin;
        if (start != begin && start != last && (*start == '+' || *start == '-'))
            return {first, std::errc::invalid_argument};
        const std::from_chars_result result = FiniteFromChars(start, last, value, std::chars_format::general);
        if (result.ec == std::errc::invalid_argument) return {first, result.ec};
        if (result.ec != std::errc::result_out_of_range) return result;
    }
    const std::string copy(begin, last);
    double parsed = 0;
    char* end = nullptr;
    {
        const CLocaleScope cLocale;
        errno = 0;
        parsed = std::strtod(copy.c_str(), &end);
    }
    if (end == copy.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = begin + (end - copy.c_str());
    if (std::isinf(parsed) && errno == ERANGE) return {stop, std::errc::result_out_of_range};
    if (!std::isfinite(parsed) || StopsAtWindowsNonFinite(begin, stop, last))
        return {first, std::errc::invalid_argument};
    *value = parsed;
    return {stop, std::errc()};
}

} // namespace

std::from_chars_result StrReadFiniteReal(const char* first, const char* last, double* value, StrRealForm form)
{
    if (first == nullptr || last < first || value == nullptr) return {first, std::errc::invalid_argument};
    switch (form) {
    case StrRealForm::kScanf:
        return ScanfReal(first, last, value);
    case StrRealForm::kFixed:
        return FiniteFromChars(first, last, value, std::chars_format::fixed);
    case StrRealForm::kPlain:
        break;
    }
    return FiniteFromChars(first, last, value, std::chars_format::general);
}

std::from_chars_result StrReadFiniteReal(const char* first, const char* last, float* value)
{
    if (first == nullptr || last < first || value == nullptr) return {first, std::errc::invalid_argument};
    return FiniteFromChars(first, last, value, std::chars_format::general);
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

StatusCode FormatReals(int32_t n, const double* reals, const char* format, char* text, size_t size, bool apart)
{
    if (text == nullptr || (reals == nullptr && n > 0)) return kStatusIllegalArgument;
    if (size == 0) return kStatusBufferTooSmall;
    text[0] = '\0';
    if (format == nullptr) format = "%7.2f";
    const bool fixedNotation = std::strchr(format, 'f') != nullptr;
    CLocaleScope cLocale;
    size_t length = 0;
    for (int32_t i = 0; i < n; ++i) {
        const char* valueFormat =
            fixedNotation && std::fabs(reals[i]) > kLargestFixedMagnitude ? "%.2e" : format;
        const size_t start = length;
        const int written = PrintOneReal(text + length, size - length, valueFormat, reals[i]);
        if (written < 0 || static_cast<size_t>(written) >= size - length) {
            text[0] = '\0';
            return kStatusBufferTooSmall;
        }
        length += static_cast<size_t>(written);
        if (apart && start > 0 && written > 0 && !IsBlank(text[start - 1]) && !IsBlank(text[start])) {
            if (length + 1 >= size) {
                text[0] = '\0';
                return kStatusBufferTooSmall;
            }
            std::memmove(text + start + 1, text + start, static_cast<size_t>(written) + 1);
            text[start] = ' ';
            ++length;
        }
    }
    return kStatusOk;
}

} // namespace

StatusCode StrFormatReals(int32_t n, const double* reals, const char* format, char* text, size_t size)
{
    return FormatReals(n, reals, format, text, size, false);
}

StatusCode StrFormatRealsApart(int32_t n, const double* reals, const char* format, char* text, size_t size)
{
    return FormatReals(n, reals, format, text, size, true);
}
