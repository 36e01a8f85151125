// One decoder for names stored as 16-bit units or written as UTF-8: UTF-8
// when valid, else Windows-1252.
#include "foundation/Text/Utf16Text.h"

#include <algorithm>

namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the range equals Unicode.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf16(uint32_t code, std::vector<uint16_t>& units)
{
    if (code < 0x10000) {
        units.push_back(uint16_t(code));
    } else {
        // Above 0xFFFF a code becomes a surrogate pair, 10 bits in each half: 0x1F600 leaves
        // 0xF600, which gives 0xD83D and 0xDE00.
        code -= 0x10000;
        units.push_back(uint16_t(0xD800 + (code >> 10)));
        units.push_back(uint16_t(0xDC00 + (code & 0x3FF)));
    }
}

// Strict UTF-8 (shortest form, no surrogates); false at the first fault.
bool DecodeUtf8(const unsigned char* text, size_t length, std::vector<uint16_t>& units)
{
    for (size_t i = 0; i < length;) {
        const unsigned char lead = text[i];
        size_t extra;
        uint32_t code;
        // The lead byte sets the number of following bytes. 0xC0 and 0xC1 could only start
        // overlong forms, 0xF5 and up lie beyond 0x10FFFF, and 0x80 to 0xBF cannot start a
        // character, so all of these fail.
        if (lead < 0x80) { extra = 0; code = lead; }
        else if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; code = lead & 0x1Fu; }
        else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; code = lead & 0x0Fu; }
        else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; code = lead & 0x07u; }
        else return false;
        // The last following byte must lie inside the text; this keeps the loop below from reading
        // past length.
        if (i + extra >= length && extra != 0) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((text[i + k] & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (text[i + k] & 0x3Fu);
        }
        // Indexed by the number of following bytes, the smallest code that needs that length. E0
        // 80 80 decodes to 0, below 0x800, and is refused.
        const uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        AppendUtf16(code, units);
        i += extra + 1;
    }
    return true;
}

uint32_t Windows1252Code(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

// Three bytes are enough because the codes come from Windows1252Code, whose largest value is
// 0x2122.
void AppendUtf8(uint32_t code, std::string& out)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

} // namespace

std::vector<uint16_t> StrToUtf16Units(const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::vector<uint16_t> units;
    if (DecodeUtf8(bytes, length, units)) return units;
    // A failed decode leaves the units read before the fault. Without clearing, they would stand
    // in front of the same text read again as Windows-1252.
    units.clear();
    for (size_t i = 0; i < length; ++i) {
        const unsigned char byte = bytes[i];
        units.push_back(uint16_t(Windows1252Code(byte)));
    }
    return units;
}

void StrAppendAsUtf8(std::string& out, std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    bool ascii = true;
    for (size_t i = 0; i < text.size() && ascii; ++i) ascii = bytes[i] < 0x80;
    std::vector<uint16_t> units;
    // Only the verdict matters here: text that is already UTF-8 is appended byte for byte and the
    // units are dropped. The ASCII test merely saves the decoding.
    if (ascii || DecodeUtf8(bytes, text.size(), units)) {
        out += text;
        return;
    }
    // One fault makes the whole text Windows-1252, so valid sequences in it are also converted
    // byte by byte. A lone 0xE9 becomes C3 A9.
    for (size_t i = 0; i < text.size(); ++i) AppendUtf8(Windows1252Code(bytes[i]), out);
}


bool StrLooksLikeUtf8Text(const char* text, size_t length)
{
    constexpr size_t kSampleLength = 1000;
    if (text == nullptr || length == 0) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t sample = std::min(length, kSampleLength);
    // A character cut by the end of the sample is left out.
    if (sample < length) {
        // Steps back over following bytes to the last lead byte and ends the sample before it,
        // since a cut character would fail the strict decoder. With E2 at 998 and 82 at 999, the
        // sample becomes 998 bytes. A character that ends exactly at the cut is dropped too, which
        // does no harm.
        size_t lead = sample;
        while (lead > 0 && lead > sample - 4 && (bytes[lead - 1] & 0xC0) == 0x80) --lead;
        if (lead > 0 && bytes[lead - 1] >= 0xC0) sample = lead - 1;
    }
    std::vector<uint16_t> units;
    // Unlike StrToUtf16Units, this has no Windows-1252 fallback: one fault in the sample answers
    // false.
    if (sample == 0 || !DecodeUtf8(bytes, sample, units)) return false;
    size_t characters = 0, textCharacters = 0;
    for (const uint16_t unit : units) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) continue;  // the second half of a pair
        ++characters;
        // The first half of a pair is above 0xA0, so a character beyond 0xFFFF counts once and as
        // text. The controls 0x80 to 0x9F do not count as text.
        if ((unit >= ' ' && unit <= 'z') || unit == '\r' || unit == '\n' || unit == '\t' || unit >= 0xA0)
            ++textCharacters;
    }
    return textCharacters * 2 > characters;
}
