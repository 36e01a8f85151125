// The single colorimetric formulas the conversions are built from, public
// because many layers call them directly: lightness, Lab, polar form, the
// logarithmic curve, white scaling and black/white mapping, and distances of
// triples. XYZ is on the scale where the white has Y = 100. Every function
// with an output may write it over its input.
#pragma once

// L* of a luminance Y in 0..100; negative results become 0.
double ColorYToLightness(double Y);
// Y in 0..100 of L*.
double ColorYFromLightness(double L);

// XYZ to Lab relative to white (three doubles). L is stored as 0 when
// negative while a and b keep the unclamped lightness function.
void ColorXYZToLab(const double* xyz, const double* white, double* lab);
void ColorXYZFromLab(const double* lab, const double* white, double* xyz);

// (a, b) to chroma and hue in degrees (0 up to 360; 0 for a = b = 0), and
// back. Used for Lab, Luv and CIECAM02 Jab alike.
void ColorToPolar(double a, double b, double* chroma, double* hue);
void ColorFromPolar(double chroma, double hue, double* a, double* b);

// The logarithmic curve of 'Kelx': 10 t for t <= 0, else ln(1 + 12 t) / ln 13;
// ColorDecodeLog is its inverse.
double ColorEncodeLog(double t);
double ColorDecodeLog(double y);

// value / fromWhite * toWhite per axis.
void ColorScaleWhite(const double* xyz, const double* fromWhite, const double* toWhite, double* out);

// Per axis, the line that takes srcBlack to dstBlack and srcWhite to
// dstWhite, at the value (the value itself where the two source points are
// within 1.2e-7 of each other).
void ColorMapBlackWhite(const double* xyz, const double* srcBlack, const double* srcWhite,
                        const double* dstBlack, const double* dstWhite, double* out);

// Squared and plain Euclidean distance of two triples.
double ColorDistanceSquared(const double* a, const double* b);
double ColorDistance(const double* a, const double* b);
