// One pixel of a colour-space code encoded into 8-bit bytes or 16-bit words
// per channel and decoded back into doubles on the code's channel scale.
// Pure functions over caller buffers: no allocation, safe to call per pixel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

// Each takes or fills ColorGetChannelCount(code) values and always returns 0:
// values outside a channel's range are clamped, NaN encodes as 0.
//
// 'CMYK' and 'RGB '/'RGBL' are scaled and truncated (CMYK 100 % is 255 or
// 65535, RGB 255 is 255 or 65535); 'Lab ' maps L 0..100 and a, b -128..127
// with rounding half up; every other code maps its channel range with
// rounding half up. Untyped data (raw channel counts) is taken as 0..100.
StatusCode ColorEncode8(ColorDataType code, const double* values, uint8_t* bytes);
StatusCode ColorDecode8(ColorDataType code, const uint8_t* bytes, double* values);
StatusCode ColorEncode16(ColorDataType code, const double* values, uint16_t* words);
StatusCode ColorDecode16(ColorDataType code, const uint16_t* words, double* values);

// Every channel's range mapped onto 0..65535 with rounding half up, 'CMYK' and
// 'RGB ' included; 'Lab ' uses 0..100 and -128..127 as above.
StatusCode ColorEncode16Scaled(ColorDataType code, const double* values, uint16_t* words);

// The same encoders over a run of count pixels: pixel i's values start at
// values + i * valueStride, its channels go to bytes + i * byteStride (16-bit
// words in native order, at any alignment). The channel ranges are looked up
// once per run.
StatusCode ColorEncode8Run(ColorDataType code, const double* values, size_t valueStride, int32_t count,
                           uint8_t* bytes, size_t byteStride);
StatusCode ColorEncode16ScaledRun(ColorDataType code, const double* values, size_t valueStride, int32_t count,
                                  uint8_t* bytes, size_t byteStride);
StatusCode ColorDecode16Scaled(ColorDataType code, const uint16_t* words, double* values);
