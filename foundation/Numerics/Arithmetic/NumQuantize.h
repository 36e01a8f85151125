// Quantisation of a value in a range lo..hi to 8-, 16- and 32-bit codes
// (rounded half up, clamped) and back. Pixel encodings and lookup tables
// depend on the exact rounding, so the order of operations is fixed.
#pragma once
#include <cstdint>

uint8_t NumQuantize8(double x, double lo, double hi);
uint16_t NumQuantize16(double x, double lo, double hi);
uint32_t NumQuantize32(double x, double lo, double hi);
double NumDequantize8(uint32_t code, double lo, double hi);
double NumDequantize16(uint32_t code, double lo, double hi);
