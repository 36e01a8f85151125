// UTF-8 to Windows-1252, for the texts and titles of PDF pages.
#include "charts/Canvases/WinAnsiText.h"

namespace {

// The Unicode characters of the codes 128 to 159 (0: not assigned).
const char32_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178,
};

char CodeFor(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// The length of the valid UTF-8 sequence at text[i] (2 to 4) and its
// character; 0 when the bytes there are not one.
size_t DecodeSequence(std::string_view text, size_t i, char32_t* c)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t n = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *c = value;
    return n;
}

} // namespace

std::string WinAnsiFromUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t n = static_cast<unsigned char>(text[i]) < 0x80 ? 0 : DecodeSequence(text, i, &c);
        if (n == 0) {
            out.push_back(text[i]);
            ++i;
        } else {
            out.push_back(CodeFor(c));
            i += n;
        }
    }
    return out;
}

std::u32string UnicodeFromChartText(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        char32_t c = 0;
        const size_t n = byte < 0x80 ? 0 : DecodeSequence(text, i, &c);
        if (n != 0) {
            out.push_back(c);
            i += n;
            continue;
        }
        // Not UTF-8: the byte is a Windows-1252 code (its five holes as '?').
        if (byte >= 0x80 && byte < 0xA0)
            out.push_back(kCp1252High[byte - 0x80] != 0 ? kCp1252High[byte - 0x80] : U'?');
        else
            out.push_back(byte);
        ++i;
    }
    return out;
}
