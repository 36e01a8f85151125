// Conversions between doubles and the fixed-point numbers of ICC data: the
// signed 16.16 word (s15Fixed16) and the unsigned 8.8 word (u8Fixed8).
// Values outside a format's range are clamped to its nearest end.
#pragma once
#include <cstdint>

// The word read as a signed integer divided by 65536.
double NumFixed16ToDouble(uint32_t word);
// Integer part in the high half, fraction in 1/65536 (rounded half up) in the
// low half; a value just below an integer rounds up to it. NaN gives 0.
uint32_t NumDoubleToFixed16(double x);
// Integer byte and fraction in 1/256 (rounded half up, at most 255); negative
// values and NaN give 0.
uint16_t NumDoubleToFixed8(double x);
// Only the low 16 bits count: high byte + low byte / 256.
double NumFixed8ToDouble(uint32_t word);
