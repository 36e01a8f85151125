// Basis terms of the linear models: each takes the input channels x0..x3 (as
// far as it needs them) and returns one value. S1 and S2 are saturating
// curves through 0 (towards 1.1 and 3), Q the signed square.
#pragma once

using NumBasisFunction = double (*)(const double* x);

// The fixed 19-term table for three input channels, followed by a null entry.
extern const NumBasisFunction NumBasis3Saturating[20];

double NumSaturate1(double t);  // sgn(t) * (1.1 - 0.11 / (|t| + 0.1))
double NumSaturate2(double t);  // sgn(t) * (3 - 6 / (|t| + 2))
double NumSignedSquare(double t);  // t * |t|

// The catalogue of terms.
double NumBasisOne(const double* x);
double NumBasisX0(const double* x);
double NumBasisX1(const double* x);
double NumBasisX2(const double* x);
double NumBasisX3(const double* x);
double NumBasisQ0(const double* x);
double NumBasisQ1(const double* x);
double NumBasisQ2(const double* x);
double NumBasisQ3(const double* x);
double NumBasisS1X0(const double* x);
double NumBasisS1X1(const double* x);
double NumBasisS1X2(const double* x);
double NumBasisS2X0(const double* x);
double NumBasisS2X1(const double* x);
double NumBasisS2X2(const double* x);
double NumBasisX0X1(const double* x);
double NumBasisX0X2(const double* x);
double NumBasisX0X3(const double* x);
double NumBasisX1X2(const double* x);
double NumBasisX1X3(const double* x);
double NumBasisX2X3(const double* x);
double NumBasisS1Sum01(const double* x);
double NumBasisS1Sum02(const double* x);
double NumBasisS1Sum12(const double* x);
double NumBasisS2Sum01(const double* x);
double NumBasisS2Sum02(const double* x);
double NumBasisS2Sum12(const double* x);
double NumBasisX0X1X2(const double* x);
double NumBasisX0X1X3(const double* x);
double NumBasisX0X2X3(const double* x);
double NumBasisX1X2X3(const double* x);
double NumBasisS1Sum012(const double* x);
double NumBasisS2Sum012(const double* x);
double NumBasisX0X1X2X3(const double* x);
