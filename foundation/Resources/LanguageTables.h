// The Mac Roman letters that language tables of some languages may hold, with
// the Windows-1252 codes they are turned into when a table is loaded.
#pragma once
#include <cstddef>

struct LanguageLetterMapping {
    const char* language;   // applies to tables whose language name contains it
    unsigned char macRoman;
    unsigned char windows;
};

// The mapping rows; *count receives their number.
const LanguageLetterMapping* LanguageLetterMappings(size_t* count);
