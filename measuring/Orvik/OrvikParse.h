// The answer parsers of the Orvik protocol, kept apart from the port so that
// tests and the fuzz target can feed them any line. An answer is one line of
// tokens split on blanks, tabs, CR and LF: a marker (skipped whatever it is),
// the answer code, then decimal fields. Numbers are read in the C locale.
// Every token is bounded: a word longer than kOrvikTokenSize - 1 characters
// fails the parse that meets it.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>

inline constexpr size_t kOrvikTokenSize = 64;
// The 18 character codes of an instrument's name plus the closing NUL.
inline constexpr size_t kOrvikNameCodes = 18;
inline constexpr size_t kOrvikNameSize = kOrvikNameCodes + 1;
inline constexpr size_t kOrvikSpectrumBands = 36;

inline constexpr const char* kOrvikKVT = "DeviceOrvikKVT";
inline constexpr const char* kOrvikOcello = "DeviceOrvikOcello";
inline constexpr const char* kOrvikFalcora = "DeviceOrvikFalcora";
inline constexpr const char* kOrvikTraverso = "DeviceOrvikTraverso";
inline constexpr const char* kOrvikTraversoT = "DeviceOrvikTraversoT";
inline constexpr const char* kOrvikTabloria = "DeviceOrvikTabloria";
inline constexpr const char* kOrvikStripReader = "DeviceStripola";

// Skips blanks, tabs, CR and LF, copies the next word into `token` (room for
// kOrvikTokenSize bytes) and blanks it out in `text`. 20001 when no word is
// left, 20215 when the word does not fit (the text is left as it was).
StatusCode OrvikNextToken(char* text, char* token);
// A whole token as a decimal integer or number, C locale; a number that is no
// finite one ("nan", "inf", beyond a double's range) does not parse.
bool OrvikParseInt(const char* token, int32_t* out);
bool OrvikParseNumber(const char* token, double* out);

// The answer code of a line: its second token, -1 when that is no number.
int32_t OrvikAnswerCode(const char* line);
// The integers after the marker, up to the first token that is none; the
// count read (at most `capacity`), -1 when a token is over-long.
int32_t OrvikAnswerNumbers(const char* line, int32_t* numbers, int32_t capacity);

// The identification answer: after `skip` tokens (the marker, the code and,
// for a table, one more field) two fields, the 18 name codes, 8 skipped fields
// and the type number (-1 when missing). 20304 when it does not parse.
StatusCode OrvikParseIdentity(const char* line, int32_t skip, char name[kOrvikNameSize], int32_t* outType);
// The module an instrument name (and type) belongs to; null when no prefix
// matches and `withDefault` is off, else the hand-held default.
const char* OrvikModuleForName(const char* name, int32_t type, bool withDefault);
// Whether a device of `deviceModule` accepts an instrument of `foundModule`.
bool OrvikAcceptsModule(const char* deviceModule, const char* foundModule);
bool OrvikIsTableModule(const char* module);
// KVT and Ocello need the wake-up prefix.
bool OrvikNeedsWakeUp(const char* module);

// The key of a code-18 answer (exactly 18, key, 9), else 0.
int32_t OrvikParseKey(const char* line);
// The code-11 status answer: six numbers beginning with 11; illumination,
// observer and filter are fields 4, 5 and 6.
bool OrvikParseStatus(const char* line, int32_t* outIllumination, int32_t* outObserver, int32_t* outFilter);
// The third token of an answer as the instrument's error number.
bool OrvikParseError(const char* line, int32_t* outError);
// A measure answer: exactly the code and one number; 0, 20710 for an
// instrument error, 20711 when it does not parse.
StatusCode OrvikParseTrigger(const char* line);
// A colour answer: marker, code, three fields, three values, a field, the
// error (0 required); 20711 otherwise.
StatusCode OrvikParseColor(const char* line, double values[3]);
// A spectrum answer: marker, 16, two numbers, 36 values; 20711 otherwise.
StatusCode OrvikParseSpectrum(const char* line, double bands[kOrvikSpectrumBands]);
// A table state answer: marker, 209, a field, the state; else 0.
int32_t OrvikParseTableState(const char* line);
