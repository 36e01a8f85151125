// Numbers in measurement text, read as the C locale reads them whatever the
// desktop's locale: field values (a decimal comma taken as a point), the
// declared set count, sample numbers and the row length.
#pragma once
#include <cstdint>
#include <string_view>

// A field value as scanf's "%lf" reads it (leading blanks skipped, the number
// at the start of the token), after every "," became "."; false when the
// token does not start with a number, or with one that is no finite number
// ("nan", "inf") or beyond a double's range.
bool MeasurementParseValue(std::string_view token, double* value);
// The whole token as a signed 32-bit integer; false otherwise.
bool MeasurementParseInteger(std::string_view token, int32_t* value);
// The integer at the start of the token (an optional sign and digits); false
// when there is none or it does not fit 32 bits.
bool MeasurementParseLeadingInteger(std::string_view token, int32_t* value);
// The leading decimal digits of the token, 0 when there are none; values
// above limit give limit + 1.
int32_t MeasurementLeadingDigits(std::string_view token, int32_t limit);
// Two tokens alike but for the letter case of A-Z.
bool MeasurementEqualsNoCase(std::string_view a, std::string_view b);
