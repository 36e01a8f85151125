// Chart texts are UTF-8 inside; PDF pages show them in the standard font's
// WinAnsiEncoding (Windows-1252). Widths of the standard Helvetica face serve
// the horizontal alignment of texts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The text as Windows-1252 bytes: valid UTF-8 sequences become their 1252
// code ('?' for characters 1252 lacks); bytes that are not valid UTF-8 are
// taken as 1252 already.
std::string WinAnsiFromUtf8(std::string_view text);

// The characters of a chart text: valid UTF-8 sequences decoded, other
// bytes taken as Windows-1252 codes.
std::u32string UnicodeFromChartText(std::string_view text);

// The Helvetica width of a WinAnsi code in thousandths of the type size; 0
// below 32.
int32_t HelveticaWidth(uint8_t code);
