// The catalogue of basis terms: constant, linear, signed squares, saturating
// curves of one channel and of sums, and products of two to four channels.
#include "foundation/Numerics/Fitting/NumBasis.h"

#include <cmath>

namespace {

// Supplies interchangeable term functions of one signature, so that a model can hold them in a
// table and call them by pointer. The three curve functions are odd, a shape of |t| with the sign
// put back, and the terms feed them single channels or sums. Nothing is stored between calls. A
// term reads its channels unchecked, so x must reach the highest index it uses.
double Sign(double t)
{
    return t > 0.0 ? 1.0 : (t < 0.0 ? -1.0 : 0.0);
}

}  // namespace

double NumSaturate1(double t)
{
    // The constants cancel at 0 (1.1 - 0.11 / 0.1 = 0), so there is no jump where the sign
    // changes; t = 1 gives 1.1 - 0.1 = 1.
    return Sign(t) * (1.1 - 0.11 / (std::fabs(t) + 0.1));
}

double NumSaturate2(double t)
{
    // Also maps 0 to 0 and 1 to 1 (3 - 6 / 3), but starts with slope 1.5 where NumSaturate1 starts
    // with 11.
    return Sign(t) * (3.0 - 6.0 / (std::fabs(t) + 2.0));
}

double NumSignedSquare(double t)
{
    // Keeps the order of its inputs, unlike a plain square: -3 gives -9.
    return t * std::fabs(t);
}

// The constant term never touches its argument.
double NumBasisOne(const double*) { return 1.0; }
double NumBasisX0(const double* x) { return x[0]; }
double NumBasisX1(const double* x) { return x[1]; }
double NumBasisX2(const double* x) { return x[2]; }
double NumBasisX3(const double* x) { return x[3]; }
double NumBasisQ0(const double* x) { return NumSignedSquare(x[0]); }
double NumBasisQ1(const double* x) { return NumSignedSquare(x[1]); }
double NumBasisQ2(const double* x) { return NumSignedSquare(x[2]); }
double NumBasisQ3(const double* x) { return NumSignedSquare(x[3]); }
double NumBasisS1X0(const double* x) { return NumSaturate1(x[0]); }
double NumBasisS1X1(const double* x) { return NumSaturate1(x[1]); }
double NumBasisS1X2(const double* x) { return NumSaturate1(x[2]); }
double NumBasisS2X0(const double* x) { return NumSaturate2(x[0]); }
double NumBasisS2X1(const double* x) { return NumSaturate2(x[1]); }
double NumBasisS2X2(const double* x) { return NumSaturate2(x[2]); }
double NumBasisX0X1(const double* x) { return x[0] * x[1]; }
double NumBasisX0X2(const double* x) { return x[0] * x[2]; }
double NumBasisX0X3(const double* x) { return x[0] * x[3]; }
double NumBasisX1X2(const double* x) { return x[1] * x[2]; }
double NumBasisX1X3(const double* x) { return x[1] * x[3]; }
double NumBasisX2X3(const double* x) { return x[2] * x[3]; }
// The sum is bent as a whole: channels 1 and 1 give about 1.048, not the 2 of two separate curves,
// and opposite channels cancel to 0.
double NumBasisS1Sum01(const double* x) { return NumSaturate1(x[0] + x[1]); }
double NumBasisS1Sum02(const double* x) { return NumSaturate1(x[0] + x[2]); }
double NumBasisS1Sum12(const double* x) { return NumSaturate1(x[1] + x[2]); }
double NumBasisS2Sum01(const double* x) { return NumSaturate2(x[0] + x[1]); }
double NumBasisS2Sum02(const double* x) { return NumSaturate2(x[0] + x[2]); }
double NumBasisS2Sum12(const double* x) { return NumSaturate2(x[1] + x[2]); }
double NumBasisX0X1X2(const double* x) { return x[0] * x[1] * x[2]; }
double NumBasisX0X1X3(const double* x) { return x[0] * x[1] * x[3]; }
double NumBasisX0X2X3(const double* x) { return x[0] * x[2] * x[3]; }
double NumBasisX1X2X3(const double* x) { return x[1] * x[2] * x[3]; }
double NumBasisS1Sum012(const double* x) { return NumSaturate1(x[0] + x[1] + x[2]); }
double NumBasisS2Sum012(const double* x) { return NumSaturate2(x[0] + x[1] + x[2]); }
double NumBasisX0X1X2X3(const double* x) { return x[0] * x[1] * x[2] * x[3]; }
