// RLAB: the adaptation factors from the adapting luminance, the medium and
// the two whites, the reference tristimulus values, and the opponent
// lightness and chroma scales with the surround's exponent.
#include <cmath>

#include "colorimetry/Appearance/AppearanceIO.h"
#include "colorimetry/Appearance/AppearanceTables.h"
#include "colorimetry/Appearance/ColorAppearance.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

struct RlabFactors {
    double a[3];   // per-cone adaptation factors
    double sigma;  // exponent of the surround
};

// Both directions call this with the same conditions and white, so the inverse divides by the very
// factors the forward multiplied by.
RlabFactors FactorsOf(const ViewingConditions* v, const double* white)
{
    RlabFactors f;
    const double Y3 = std::cbrt(v->LA);
    // D = 1 cancels p and leaves a = 1 / W, full adaptation to the white; D = 0 leaves p / W, and
    // 0.5 lies halfway.
    const double D = v->medium == kMediumTransmissive ? 0.5 : v->medium == kMediumEmissive ? 0.0 : 1.0;
    // The exponents are 1/2.3 for average, 1/3.5 for dark and 1/2.9 for dim.
    f.sigma = v->surround == kSurroundAverage ? 0.4347826086956522
              : v->surround == kSurroundDark  ? 0.2857142857142857
                                              : 0.3448275862068966;
    double W[3], N[3], r[3];
    NumMatMulVec(3, kRlabM, white, W);
    NumMatMulVec(3, kRlabM, v->white, N);
    for (int i = 0; i < 3; ++i) r[i] = W[i] / N[i];
    const double sum = r[0] + r[1] + r[2];
    for (int i = 0; i < 3; ++i) {
        // Dividing by the sum removes the whites' scales, so only their chromatic difference
        // counts. Equal chromaticities give l = 1 and p = 1.
        const double l = 3.0 * r[i] / sum;
        const double p = (Y3 + l + 1.0) / (Y3 + 1.0 / l + 1.0);
        f.a[i] = (p + (1.0 - p) * D) / W[i];
    }
    return f;
}

}  // namespace

StatusCode AppearanceRLABForward(ColorDataType code, const double* white, const double* colour,
                                 const ViewingConditions* conditions, double* out)
{
    const RlabFactors f = FactorsOf(conditions, white);
    double xyz[3], lms[3], ref[3];
    AppearanceColorToXYZ(code, white, colour, true, xyz);
    NumMatMulVec(3, kRlabM, xyz, lms);
    for (int i = 0; i < 3; ++i) lms[i] *= f.a[i];
    // The rows of kRlabR sum to about 1, so a fully adapted white (1, 1, 1) stays near 1 and gets
    // L near 100, a and b near 0.
    NumMatMulVec(3, kRlabR, lms, ref);
    // Negative values are floored because a fractional power of them would be NaN; the inverse
    // cannot recover what is cut here.
    for (double& v : ref) v = std::pow(v < 0.0 ? 0.0 : v, f.sigma);
    out[0] = 100.0 * ref[1];
    out[1] = 430.0 * (ref[0] - ref[1]);
    out[2] = 170.0 * (ref[1] - ref[2]);
    return kStatusOk;
}

StatusCode AppearanceRLABInverse(double L, double a, double b, const ViewingConditions* conditions,
                                 ColorDataType code, const double* white, double* out)
{
    const RlabFactors f = FactorsOf(conditions, white);
    const double Ys = L / 100.0;
    // These are still compressed values: L = 50, a = 43, b = 17 gives 0.6, 0.5, 0.4.
    double ref[3] = {Ys + a / 430.0, Ys, Ys - b / 170.0};
    for (double& v : ref) v = std::pow(v < 0.0 ? 0.0 : v, 1.0 / f.sigma);
    double v[3], xyz[3];
    NumMatMulVec(3, kRlabRInverse, ref, v);
    // The adaptation is removed between the two matrices, in cone space, where the forward applied
    // it.
    NumVecDivide(3, v, f.a, v);
    NumMatMulVec(3, kRlabMInverse, v, xyz);
    AppearanceColorFromXYZ(xyz, code, white, true, out);
    return kStatusOk;
}
