// Quantisation of a value in a range lo..hi to 8-, 16- and 32-bit codes
// (rounded half up, clamped) and back. Pixel encodings and lookup tables
// depend on the exact rounding, so the order of operations is fixed.
#pragma once
#include <cstddef>
#include <cstdint>

uint8_t NumQuantize8(double x, double lo, double hi);
uint16_t NumQuantize16(double x, double lo, double hi);
uint32_t NumQuantize32(double x, double lo, double hi);
// NumQuantize8 of count values x[0], x[stride], ... into out[0],
// out[outStride], ... (strides in elements): one call per channel of a row.
void NumQuantize8Run(const double* x, size_t stride, int32_t count, double lo, double hi, uint8_t* out,
                     size_t outStride);
double NumDequantize8(uint32_t code, double lo, double hi);
double NumDequantize16(uint32_t code, double lo, double hi);
