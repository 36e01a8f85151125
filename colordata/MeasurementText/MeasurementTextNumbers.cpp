// Locale-independent number reading for the measurement text reader: field
// values read as "%lf" would read them, with a decimal comma, and the
// integers of the header and the sample IDs.
#include "colordata/MeasurementText/MeasurementTextNumbers.h"

#include <string>

#include "foundation/Text/StrUtils.h"

// Turns tokens of measurement text into numbers without consulting the locale or needing a
// terminating zero. Field values are read from a copy, since commas become points first and the
// token itself is read-only: "0,5" is read as 0.5. The strict integer reading builds on the
// leading one and then demands that nothing but digits follows. Both leave the result untouched on
// failure, whereas MeasurementLeadingDigits has no failure and caps its value.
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
    return StrReadFiniteReal(copy, copy + token.size(), value, StrRealForm::kScanf).ec == std::errc();
}

bool MeasurementParseInteger(std::string_view token, int32_t* value)
{
    int32_t parsed = 0;
    if (!MeasurementParseLeadingInteger(token, &parsed)) return false;
    // The leading parse has succeeded, so the token holds at least one digit and token[0] exists.
    // This pass refuses "12a", which that parse accepts as 12.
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
        // The magnitude may reach 2147483648 so that -2147483648 can be read; the check after the
        // sign is applied refuses the positive one. Stopping here also keeps a long run of digits
        // from overflowing 64 bits.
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
        // With limit 10, "123" stops at 12 and gives 11. The limit has to be below INT32_MAX for
        // limit + 1 to fit.
        if (value > limit) return limit + 1;
    }
    return int32_t(value);
}

bool MeasurementEqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folding by hand touches a to z alone; other bytes must match exactly, whatever the
        // locale.
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}
