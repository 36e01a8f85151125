// Text utilities on 8-bit NUL-terminated texts: case-insensitive comparison,
// copies, number parsing and formatting (always in the C locale), command-line
// splitting, tokens, the text test, the Mac/Windows character translation and
// numbered names.
#pragma once
#include "foundation/System/StatusCode.h"

#include <charconv>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// Compares with A to Z folded to a to z (other bytes as they are, as signed
// characters): the difference of the first differing folded characters, 0
// when equal. A null text compares as an empty one.
int StrCompareNoCase(const char* a, const char* b);
// Copies the source, NUL included; answers the destination.
char* StrCopy(char* destination, const char* source);
// A copy in a new fixed block (free with MemDispose); null for null or
// without memory.
char* StrDuplicate(const char* text);
// a to z become A to Z, in place; answers the text (null for null).
char* StrToUpper(char* text);
// Each byte zero-extended to a 16-bit character, NUL included; out holds
// strlen(text) + 1 characters. A null text gives an empty result.
void StrWiden(const char* text, char16_t* out);
// Replaces every oldChar by newChar, in place; null does nothing.
void StrReplaceChar(char* text, char oldChar, char newChar);
// The digits of the value in the radix (2 to 36; else an empty text), lower-
// case letters above 9; a minus sign only in radix 10, other radixes take the
// value as unsigned. The buffer holds 33 bytes. Answers the buffer.
char* StrFromInt(int32_t value, char* buffer, int radix);

// Decimal digits between optional blanks, TABs, CR and LF; empty text fails
// unless allowEmpty (then 0). Fails, leaving value untouched, on any other
// character or a value above 4294967295.
bool StrParseUnsigned(const char* text, uint32_t* value, bool allowEmpty);
// An optional sign and StrParseUnsigned; a lone sign counts as empty. Fails on
// a value outside the signed 32-bit range.
bool StrParseInt(const char* text, int32_t* value, bool allowEmpty);

// StrParseFloatsFormat with "%f".
StatusCode StrParseFloats(const char* text, int32_t n, double* out);
// Reads n numbers one after the other, each with the format (null: "%f"),
// which holds one scanf conversion of a real, read at double precision (a
// typed 2.2 is the double nearest to 2.2); 20003 when the text ends or a
// number does not parse before n are read, a value that is no finite number
// ("nan", "inf", "1e999") counting as one that does not parse. Reads as the C
// locale does.
StatusCode StrParseFloatsFormat(const char* text, const char* format, int32_t n, double* out);
// Reads n numbers one after the other into doubles, each with the format
// (null: "%f"), which holds one scanf conversion of a real (written for a
// float: the conversion is read at double precision). Instrument replies and
// chart attributes go through it, so it reads as the C locale does. 20003
// when the text ends or a number does not parse (or is not finite) before n
// are read; out keeps the numbers read until then.
StatusCode StrScanNumbers(const char* text, const char* format, int32_t n, double* out);
// How a file or an instrument writes its reals; every form reads as the C
// locale does.
enum class StrRealForm {
    kPlain,  // as std::from_chars reads: an optional minus, decimals, an exponent
    kFixed,  // the same without an exponent
    kScanf,  // as scanf's "%lf": blanks skipped, a plus or minus, also hexadecimal
};
// Reads the real at the start of [first, last) as a reader of files and
// instrument answers takes it, in the form's grammar, and answers as
// std::from_chars does (ptr after the number on success). A value that is no
// finite number ("nan", "inf", "infinity" in any case and with either sign,
// "nan(...)") answers std::errc::invalid_argument, one beyond a double's
// range std::errc::result_out_of_range; value is left untouched then. A value
// too small for a double reads as strtod gives it (0 or a subnormal) in
// kScanf, and answers result_out_of_range in the other forms unless it is a
// subnormal, as std::from_chars does.
std::from_chars_result StrReadFiniteReal(const char* first, const char* last, double* value,
                                         StrRealForm form = StrRealForm::kPlain);
// The same in kPlain for a file written for single precision: beyond a
// float's range is out of range.
std::from_chars_result StrReadFiniteReal(const char* first, const char* last, float* value);
// The numbers a person types into a dialog's field, read as the C locale
// reads them whatever the desktop's language: the whole text, between
// optional blanks, is the numbers, each an optional sign, digits with at most
// one decimal point ("." or ","; "50,5" is 50.5) and an optional exponent
// ("1e300"), separated by blanks. A text that holds anything else, or a
// value that is no finite number ("1e999", "inf", "nan"), is no number at
// all: nothing of it is read. Answers how many numbers the text holds (0 for
// a blank text), or -1 when it holds anything else or more than `most`
// (which counts at most kStrTypedRealsMost); out is written only on success.
inline constexpr int32_t kStrTypedRealsMost = 64;
int32_t StrReadTypedReals(const char* text, int32_t most, double* out);
// One number so typed; false, value untouched, for any other text.
bool StrReadTypedReal(const char* text, double* value);
// Writes each real with the format (null: "%7.2f"), which holds one printf
// conversion of a double; when the format contains "f" and the magnitude is
// above 1000000 that value is written with "%.2e". Writes as the C locale
// does. The text holds size bytes (1024 by convention); 20215 and an empty
// text when the result does not fit, 20003 for null arguments.
StatusCode StrFormatReals(int32_t n, const double* reals, const char* format, char* text, size_t size);
// As StrFormatReals, for a text that a user reads and edits: where two
// numbers would touch (a format without a width, or a number that fills it)
// a blank goes between them, so that StrParseFloats reads the text back as
// the same n numbers ("%g" of 100 128 128 is "100 128 128", not
// "100128128"). Numbers that their width already keeps apart are written as
// StrFormatReals writes them.
StatusCode StrFormatRealsApart(int32_t n, const double* reals, const char* format, char* text, size_t size);
// The printf text of the format and its arguments at its full length, so
// that long outside texts (names, paths) never overrun a buffer; empty for a
// null format or when formatting fails. Numbers come out as the process's
// locale writes them.
std::string StrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrPrintV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// The next argument of a command line: blanks, TABs, CR and LF separate
// arguments, a double quote opens an argument that runs to the next double
// quote (quotes dropped). Copies what fits into out (null: no copy), NUL-
// terminated within size, and reports the characters + 1 in needed (may be
// null). Answers the position after the argument (never past the end of the
// text), or null when no argument is left. An empty quoted argument "" is an
// argument.
const char* StrNextArg(const char* text, char* out, size_t size, size_t* needed);
// Splits a command line by StrNextArg into an array of count texts, each and
// the array a fixed block the caller frees with MemDispose (array null when
// there is none); 21002 without memory.
StatusCode StrSplitArgs(const char* text, int32_t* count, char*** args);
// Skips blanks, TABs, CR and LF, then reads up to the next such character;
// with the quote flag a double quote switches quoting on and off (quotes
// dropped, blanks inside kept). Stores at most size - 1 characters, NUL-
// terminated; answers the index in the text where reading stopped.
int32_t StrReadToken(const char* text, char* out, size_t size, bool quoteFlag);
// Copies the text without the characters of the set into out, cut to
// size - 1 characters and NUL-terminated; answers the number of characters
// removed from the text.
int32_t StrRemoveChars(const char* set, const char* text, char* out, size_t size);

// True when more than half of the first min(length, 1000) bytes are blank to
// "z", CR, LF or TAB.
bool StrLooksLikeText(int32_t length, const void* data);

enum : int { kCharsetWindowsToMac = 1, kCharsetMacToWindows = 0 };
// The text translated Windows to Mac (direction 1) or Mac to Windows (any
// other direction); bytes below 32 stay. The result lives in a buffer of this
// module until the next call; null gives an empty text.
const char* StrMapCharset(const char* text, int direction);

// Splits a trailing " <number below 100>" off a name: the number (1 when there
// is none, 0 for a name ending in a blank) and, when copy is not null, the name
// without it (copy holds strlen(name) + 1 bytes).
void StrSplitTrailingNumber(const char* name, char* copy, int32_t* number);
// The path with the next number after its file name: "a.txt" gives "a 2.txt",
// "a 2.txt" gives "a 3.txt" ... "a 99.txt" gives "a 100.txt". The out buffer
// holds size bytes (1024 by convention); 20215 when the result does not fit,
// 20003 for null arguments.
StatusCode PathNextNumberedName(const char* path, char* out, size_t size);
