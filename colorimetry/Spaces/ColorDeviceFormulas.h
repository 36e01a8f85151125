// The device-colour formulas: RGB (0..255) to and from HSV and HLS, and XYZ
// to and from RGB through a 3 x 3 matrix with per-channel gamma. Every
// function may write its output over its input.
#pragma once
#include <cmath>

#include "colorimetry/Spaces/ColorMatrix3.h"

// HSV with hue in degrees and s, v in 0..1.
void ColorRGBToHSV01(const double* rgb, double* hsv);
void ColorHSV01ToRGB(const double* hsv, double* rgb);

// The percent forms: s, v (HSV) or l, s (HLS) in 0..100.
void ColorRGBToHSV(const double* rgb, double* hsv);
void ColorHSVToRGB(const double* hsv, double* rgb);
void ColorRGBToHLS(const double* rgb, double* hls);
void ColorHLSToRGB(const double* hls, double* rgb);

// XYZ / white per axis, times the row-major matrix, each positive channel
// raised to 1 / gamma (no power without gamma), times 255. No clamping.
void ColorXYZToRGB(const double* xyz, const double* matrix, const double* gamma,
                   const double* white, double* rgb);
// The reverse in two steps, for callers that tabulate the first per sample:
// one channel 0..255 made linear (RGB / 255, a positive channel raised to
// gamma; gamma may be null), and three linear channels times the matrix and
// the white per axis. Inline, as is their sum ColorRGBToXYZ: every device
// colour that meets a colorimetric code passes here.
inline double ColorRGBChannelToLinear(double channel, const double* gamma, int index)
{
    const double linear = channel * (1.0 / 255.0);
    if (gamma == nullptr || !(linear > 0.0)) return linear;
    // The common gamma 2 without a general power.
    return gamma[index] == 2.0 ? linear * linear : std::pow(linear, gamma[index]);
}

inline void ColorLinearRGBToXYZ(const double* linear, const double* matrix, const double* white, double* xyz)
{
    ColorMul3(matrix, linear, xyz);
    for (int i = 0; i < 3; ++i) xyz[i] *= white[i];
}

inline void ColorRGBToXYZ(const double* rgb, const double* matrix, const double* gamma, const double* white,
                          double* xyz)
{
    double linear[3];
    for (int i = 0; i < 3; ++i) linear[i] = ColorRGBChannelToLinear(rgb[i], gamma, i);
    ColorLinearRGBToXYZ(linear, matrix, white, xyz);
}
