// The strip settings file: the strip dialog's fields as "key<TAB><TAB>value"
// lines. Reading is forgiving: keys in any order, on one line or many, "#"
// comments, unknown keys skipped with their value. Kept apart from the
// dialog so that the reader can be exercised on its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct StripSettingsRow {
    const char* key;
    int16_t item;  // the dialog item the row stands for
    bool number;   // a number ("%d": check state or chooser entry), else text
};

// The rows in file order.
const StripSettingsRow* StripSettingsTable(size_t* count);

// The file text: one line per row in table order, values from valueOf, each
// cut to 99 characters. A value that would not read back as one token (empty,
// holding a blank, TAB, line end or double quote, or beginning with "#") is
// written in double quotes, a quote inside doubled.
std::string StripSettingsFormat(const std::function<std::string(const StripSettingsRow&)>& valueOf);

// Walks the text (NUL-terminated) and calls apply for every known key with
// its value token. Tokens are separated by blanks, TABs, CR and LF; a part in
// double quotes keeps its blanks, and inside it a doubled quote stands for
// one; a token longer than 1023 characters is cut. A token whose first
// character is "#" starts a comment that runs to the end of its line.
void StripSettingsParse(const char* text, const std::function<void(const StripSettingsRow&, const char*)>& apply);

// A number row's value as "%d"; false (value unchanged) when it does not scan.
bool StripSettingsNumber(const char* value, int32_t* out);
