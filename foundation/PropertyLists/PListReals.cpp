// Reals in a property list: they have no kind of their own and live in string
// items, written with 18 significant digits and read back in the C locale, so
// that a desktop with a decimal comma never changes a settings file.
#include "foundation/PropertyLists/PropertyList.h"

#include "foundation/Text/StrUtils.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int kRealDigits = 18;
constexpr int32_t kMaxArrayReals = 36;

// Reads a real as "%lf" does (leading white space skipped, the longest number
// taken); the position after it, or null when there is no number or none a
// setting can hold ("nan", "inf", beyond a double's range).
const char* ReadReal(const char* text, double* value)
{
    const std::from_chars_result read = StrReadFiniteReal(text, text + std::strlen(text), value, StrRealForm::kScanf);
    return read.ec == std::errc() ? read.ptr : nullptr;
}

bool IsScanSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// "[", then reals separated by a comma and any white space, at most max of
// them; the number read until the first mismatch.
int32_t ScanBracketedReals(const char* text, double* out, int32_t max)
{
    if (*text != '[') return 0;
    ++text;
    int32_t parsed = 0;
    while (parsed < max) {
        if (parsed > 0) {
            if (*text != ',') break;
            ++text;
            while (IsScanSpace(*text)) ++text;
        }
        const char* next = ReadReal(text, &out[parsed]);
        if (next == nullptr) break;
        text = next;
        ++parsed;
    }
    return parsed;
}

std::string FormatReal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kRealDigits);
    return std::string(buffer, result.ptr);
}

} // namespace

double PListGetReal(const PropertyList* list, const char* key, double defaultValue)
{
    if (PListGetKind(list, key) != kPListString) return defaultValue;
    const char* text = PListGetString(list, key, nullptr);
    double value = 0;
    return text != nullptr && ReadReal(text, &value) != nullptr ? value : defaultValue;
}

// A NaN or an infinity would be written as "nan" or "inf", which no reader
// of a settings file takes back: it is refused, and the list stays as it was.
StatusCode PListSetReal(PropertyList* list, const char* key, double value)
{
    if (!std::isfinite(value)) return kStatusIllegalArgument;
    return PListSetString(list, key, FormatReal(value).c_str());
}

StatusCode PListSetRealItems(PropertyList* list, int32_t n, const double* values)
{
    if (n > 0 && values == nullptr) return kStatusIllegalArgument;
    for (int32_t i = 0; i < n; ++i) {
        const StatusCode status = PListSetReal(list, std::to_string(i).c_str(), values[i]);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode PListGetRealArray(const PropertyList* list, const char* key, int32_t* count, double* values)
{
    if (count == nullptr || *count < 0 || (*count > 0 && values == nullptr)) return kStatusIllegalArgument;
    const int32_t n = *count;
    double parsedValues[kMaxArrayReals] = {};
    int32_t parsed = 0;
    const char* text = PListGetKind(list, key) == kPListString ? PListGetString(list, key, nullptr) : nullptr;
    if (text != nullptr) parsed = ScanBracketedReals(text, parsedValues, kMaxArrayReals);
    for (int32_t i = 0; i < n; ++i) values[i] = i < parsed ? parsedValues[i] : 0.0;
    *count = parsed;
    return text != nullptr && parsed == n ? kStatusOk : kStatusIllegalArgument;
}
