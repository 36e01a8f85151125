// The device-colour formulas: RGB (0..255) to and from HSV and HLS, and XYZ
// to and from RGB through a 3 x 3 matrix with per-channel gamma. Every
// function may write its output over its input.
#pragma once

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
// The reverse: RGB / 255, each positive channel raised to gamma, times the
// matrix, times the white per axis.
void ColorRGBToXYZ(const double* rgb, const double* matrix, const double* gamma,
                   const double* white, double* xyz);
// Its two steps apart, for callers that tabulate the first per sample: one
// channel 0..255 made linear (gamma may be null), and three linear channels
// times the matrix and the white.
double ColorRGBChannelToLinear(double channel, const double* gamma, int index);
void ColorLinearRGBToXYZ(const double* linear, const double* matrix, const double* white, double* xyz);
