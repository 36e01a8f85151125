// Texts of the program are UTF-8, or Windows-1252 when they are not valid
// UTF-8 (older files and data sets); file formats that store names as 16-bit
// units, or that must hold UTF-8, get them through this one decoder, so every
// writer shows a name the same way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The UTF-16 units of the first length bytes of text: strict UTF-8 (shortest
// form, no surrogates) when the whole text is valid, else each byte as a
// Windows-1252 character.
std::vector<uint16_t> StrToUtf16Units(const char* text, size_t length);

// Appends text to out as UTF-8: unchanged when it is valid UTF-8 (ASCII
// included), else each byte as its Windows-1252 character.
void StrAppendAsUtf8(std::string& out, std::string_view text);

// True when the first min(length, 1000) bytes are UTF-8 (a character cut by
// the end of that stretch aside) and more than half of their characters are
// blank to "z", CR, LF, TAB or beyond ASCII: a text whose letters are not
// ASCII, which StrLooksLikeText, counting bytes, takes for binary data.
bool StrLooksLikeUtf8Text(const char* text, size_t length);
