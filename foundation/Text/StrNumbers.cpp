// Numbers in text: integer digits in any radix, and reals read and written
// with scanf/printf formats. Reals always read and write as in the C locale,
// so a desktop with a decimal comma never changes a file.
#include "foundation/Text/StrUtils.h"

#include "foundation/Text/CLocaleScope.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr double kLargestFixedMagnitude = 1000000.0;

// The format is the caller's, from the program's own code, never outside text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int ScanOneDouble(const char* text, const std::string& format, double* value, int* consumed)
{
    return std::sscanf(text, format.c_str(), value, consumed);
}

int PrintOneReal(char* buffer, size_t size, const char* format, double value)
{
    return std::snprintf(buffer, size, format, value);
}
#pragma GCC diagnostic pop

// The format with its first assigning real conversion widened to a double
// ("%f" -> "%lf"), and "%n" after it to learn how far it read.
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
            if (!hasLength) widened.insert(j, 1, 'l');
            break;
        }
        i = j;
    }
    return widened + "%n";
}

// Reads n reals one after the other, each with the format (which ends in
// "%n") into a double. scanf also takes "nan", "inf" and "infinity", and a
// value too large for a double ("1e999") becomes infinity: none of them is a
// number a colour or a field can hold, so they fail like any unreadable text.
StatusCode ScanReals(const char* text, const std::string& formatWithCount, int32_t n, double* out)
{
    if (n <= 0) return kStatusOk;
    if (text == nullptr || out == nullptr) return kStatusIllegalArgument;
    CLocaleScope cLocale;
    for (int32_t i = 0; i < n; ++i) {
        double value = 0;
        int consumed = -1;
        if (ScanOneDouble(text, formatWithCount, &value, &consumed) < 1) return kStatusIllegalArgument;
        if (!std::isfinite(value)) return kStatusIllegalArgument;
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
