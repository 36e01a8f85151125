// Strict decimal integers in text, as the property-list reader and its typed
// getters use them: white space around the digits only, and no wrap-around.
#include "foundation/Text/StrUtils.h"

namespace {

bool IsSpace(char c)
{
    // A NUL is not white space here, so SkipSpace stops at the end of the text without a length.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* SkipSpace(const char* text)
{
    while (IsSpace(*text)) ++text;
    return text;
}

} // namespace

bool StrParseUnsigned(const char* text, uint32_t* value, bool allowEmpty)
{
    if (text == nullptr || value == nullptr) return false;
    text = SkipSpace(text);
    if (*text == '\0') {
        if (!allowEmpty) return false;
        *value = 0;
        return true;
    }
    uint64_t result = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        result = result * 10 + static_cast<uint64_t>(*text - '0');
        // Testing after each digit keeps result at or below 4294967295 before the next
        // multiplication, so 64 bits hold the step: "4294967296" fails at its last digit, and no
        // run of digits can wrap round to a small value.
        if (result > UINT32_MAX) return false;
    }
    // This also catches text without digits: "x" leaves the loop at once and stops here, as "12 3"
    // does at its 3.
    if (*SkipSpace(text) != '\0') return false;
    *value = static_cast<uint32_t>(result);
    return true;
}

bool StrParseInt(const char* text, int32_t* value, bool allowEmpty)
{
    if (text == nullptr || value == nullptr) return false;
    text = SkipSpace(text);
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    if (!allowEmpty && *text == '\0') return false;
    uint32_t magnitude = 0;
    if (!StrParseUnsigned(text, &magnitude, allowEmpty)) return false;
    // The negative side reaches one further: "-2147483648" has the magnitude 0x80000000. Negating
    // it as unsigned avoids the signed overflow that negating an int32_t of that size would be.
    const uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    if (magnitude > limit) return false;
    *value = negative ? static_cast<int32_t>(0u - magnitude) : static_cast<int32_t>(magnitude);
    return true;
}
