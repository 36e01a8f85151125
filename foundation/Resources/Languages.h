// Language tables: every user-visible text is a numbered message. A table is
// the text resource "<language>Language" (a first line "WIN", then one
// "number TAB text" line per message); the loaded language is looked up first
// and English after it. The loaded tables are per-module state.
#pragma once
#include "foundation/System/Memory.h"
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>

struct PropertyList;

// Replaces the loaded tables: the language's table (or, when it has none, the
// "DefaultLanguage" table under the language's name), then English unless the
// language's own table was loaded and its name contains "English". When no
// text for the language was found, the status of loading English; 21002
// without memory; 20003 for null.
StatusCode LangLoad(const char* language);
// True when a table of that name is loaded.
bool LangIsLoaded(const char* language);
// The text of a message from the first loaded table that has it (English is
// loaded first when nothing is), without trailing blanks; "-" when no table
// has it. A text handed out stays valid for the life of the process, also
// after another language was loaded.
const char* LangGetString(int32_t number);
// Copies the text of LangGetString into the buffer (size bytes). 20004 when
// the message is missing (the buffer then holds "-"); 20215 when the text does
// not fit (the buffer then holds as much as fits); 20003 for a null buffer.
StatusCode LangCopyString(int32_t number, char* buffer, size_t size);
// A new property list in line mode read from the block, each text passed
// through LangFixText with the language name; the items read before a fault
// are kept. Null without memory. Free it with PListFree.
PropertyList* LangParseTable(MemHandle block, const char* language);
// In place: each backslash followed by "n" becomes a blank and a line feed;
// then, when the language name contains "German", "French" or "Spanish", that
// language's Mac Roman letters become their Windows-1252 codes.
void LangFixText(char* text, const char* language);
