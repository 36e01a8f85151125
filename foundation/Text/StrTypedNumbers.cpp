// The reader of numbers a person types into a field: the whole text is the
// number, or it is none. Reading a prefix would take "1e300" as 1 and "50,5"
// as 50, and a value the user never meant would reach the record.
#include "foundation/Text/StrUtils.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool IsTypedBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One number filling [first, last): an optional sign, digits with at most
// one decimal point ("." or ","), at least one digit, an optional exponent.
// That is std::from_chars' grammar once a leading '+' is dropped and a comma
// is a point: it reads no hexadecimal, and its "inf" and "nan" are refused
// as no finite number.
bool ReadOneTyped(const char* first, const char* last, double* value)
{
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '+' || *first == '-')) return false;
    }
    // A second decimal mark stops the number before its end, so "1,5,5" and
    // "1.5,5" are refused as "1.5.5" is.
    std::string plain(first, last);
    std::replace(plain.begin(), plain.end(), ',', '.');
    double read = 0;
    const char* begin = plain.c_str();
    const char* end = begin + plain.size();
    const std::from_chars_result result = StrReadFiniteReal(begin, end, &read);
    if (result.ec != std::errc() || result.ptr != end) return false;
    *value = read;
    return true;
}

} // namespace

int32_t StrReadTypedReals(const char* text, int32_t most, double* out)
{
    if (text == nullptr || most < 0 || (out == nullptr && most > 0)) return -1;
    double read[kStrTypedRealsMost];
    if (most > kStrTypedRealsMost) most = kStrTypedRealsMost;
    int32_t count = 0;
    const char* at = text;
    for (;;) {
        while (IsTypedBlank(*at)) ++at;
        if (*at == '\0') break;
        const char* end = at;
        while (*end != '\0' && !IsTypedBlank(*end)) ++end;
        if (count == most || !ReadOneTyped(at, end, &read[count])) return -1;
        ++count;
        at = end;
    }
    // A caller asking only whether the text is blank passes no buffer.
    if (count > 0) std::memcpy(out, read, sizeof(double) * static_cast<size_t>(count));
    return count;
}

bool StrReadTypedReal(const char* text, double* value)
{
    double read = 0;
    if (value == nullptr || StrReadTypedReals(text, 1, &read) != 1) return false;
    *value = read;
    return true;
}
