// Mac Roman letters of German, French and Spanish language tables and their
// Windows-1252 codes.
#include "foundation/Resources/LanguageTables.h"

namespace {

constexpr LanguageLetterMapping kMappings[] = {
    {"German", 0x80, 0xC4},  // Ä
    {"German", 0x85, 0xD6},  // Ö
    {"German", 0x86, 0xDC},  // Ü
    {"German", 0x8A, 0xE4},  // ä
    {"German", 0x9A, 0xF6},  // ö
    {"German", 0x9F, 0xFC},  // ü
    {"German", 0xA7, 0xDF},  // ß
    {"French", 0x88, 0xE0},  // à
    {"French", 0x8E, 0xE9},  // é
    {"Spanish", 0x97, 0xF3}, // ó
};

} // namespace

const LanguageLetterMapping* LanguageLetterMappings(size_t* count)
{
    *count = sizeof kMappings / sizeof kMappings[0];
    return kMappings;
}
