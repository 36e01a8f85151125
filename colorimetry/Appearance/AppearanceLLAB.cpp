// LLAB: Bradford adaptation with the blue-channel exponent from the adapting
// white to the reference white, the lightness with the background's exponent,
// and the chroma scaled by the adapting luminance and the lightness.
#include <cmath>

#include "colorimetry/Appearance/AppearanceIO.h"
#include "colorimetry/Appearance/AppearanceTables.h"
#include "colorimetry/Appearance/ColorAppearance.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"

namespace {

constexpr double kFourOver29 = 0.13793103448275862;
constexpr double kLinearLimit = 0.008856;

struct LlabParameters {
    double D, FS, FL, FC;
};

// Medium is tested before surround, and surround matters only for transmissive media, where dim
// and average share a row. Reflective and unknown codes take the last row.
LlabParameters ParametersOf(const ViewingConditions* v)
{
    if (v->medium == kMediumTransmissive) {
        if (v->surround == kSurroundDark) return {0.7, 4.0, 1.0, 1.0};
        return {1.0, 5.0, 1.0, 1.1};
    }
    if (v->medium == kMediumEmissive) return {0.7, 3.5, 1.0, 1.0};
    return {1.0, 3.0, 1.0, 1.0};
}

// The Bradford responses of the adapting and the reference white (each
// normalised to Y = 1), the per-channel gains and the blue exponent.
struct LlabAdaptation {
    double gainR, gainG, gainB;  // gainB applies to |B|^beta
    double beta;
};

// Each white is divided by its own Y first, so the two may be on different scales. When their
// chromaticities match, beta and the three gains are 1 and adaptation changes nothing, whatever D
// is.
LlabAdaptation AdaptationOf(const ViewingConditions* v, const double* white, double D)
{
    double adapting[3], reference[3], w[3], r[3];
    for (int c = 0; c < 3; ++c) {
        adapting[c] = white[c] / white[1];
        reference[c] = v->white[c] / v->white[1];
    }
    NumMatMulVec(3, kLlabBradford, adapting, w);
    NumMatMulVec(3, kLlabBradford, reference, r);
    LlabAdaptation a;
    const double ratio = w[2] / r[2];
    // A negative base with a fractional exponent would give NaN, hence the floor at zero.
    a.beta = std::pow(ratio < 0.0 ? 0.0 : ratio, 0.0834);
    a.gainR = D * r[0] / w[0] + 1.0 - D;
    a.gainG = D * r[1] / w[1] + 1.0 - D;
    // The divisor is w^beta because the forward model applies this gain to |B|^beta; with D = 1
    // the adapting white's blue lands on r[2]. For red or green, D = 0.7, w = 1.0 and r = 0.8 give
    // 0.7 * 0.8 + 0.3 = 0.86.
    a.gainB = D * r[2] / std::pow(w[2], a.beta) + 1.0 - D;
    return a;
}

double Sign(double x)
{
    return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0;
}

// The lightness function with exponent 1 / FS and its linear foot.
double Compress(double w, double FS)
{
    if (w <= 0.0) return kFourOver29;
    // The line meets the power curve at the limit for any FS, so there is no jump. With FS = 3 it
    // climbs from 0.1379 at zero to 0.2069.
    if (w < kLinearLimit) return (std::pow(kLinearLimit, 1.0 / FS) - kFourOver29) * w / kLinearLimit + kFourOver29;
    return std::pow(w, 1.0 / FS);
}

// Inverts Compress but answers on the 0 to 100 scale: with FS = 3, Compress(0.125) is 0.5 and
// Expand(0.5) is 12.5. An f below 4/29 gives a negative value, as Compress maps all non-positive
// input to 4/29.
double Expand(double f, double FS)
{
    const double T = std::pow(kLinearLimit, 1.0 / FS);
    if (f > T) return 100.0 * std::pow(f, FS);
    return 100.0 * (f - kFourOver29) * kLinearLimit / (T - kFourOver29);
}

// z / FS and k of the lightness scale.
void LightnessScale(const ViewingConditions* v, const LlabParameters& p, double* exponent, double* k)
{
    // Yb = 20 with FS = 3 gives z = 1.447, exponent 0.482 and k = 0.0165. By construction
    // k^exponent is 4/29, which makes L zero at Y = 0.
    const double z = 1.0 + p.FL * std::sqrt(v->Yb / 100.0);
    *exponent = z / p.FS;
    *k = std::pow(kFourOver29, p.FS / z);
}

// The chroma scale factor S_C S_M F_C at a lightness.
double ChromaScale(const ViewingConditions* v, const LlabParameters& p, double L)
{
    // LA must be positive for the logarithm; LA = 100 gives lg = 2 and SC = 1.712.
    const double lg = std::log10(v->LA);
    const double SC = 1.0 + 0.47 * lg - 0.057 * lg * lg;
    // A parabola in L: 1.2 at L = 50, falling to 0.7 at both 0 and 100.
    const double SM = 0.7 + 0.02 * L - 0.0002 * L * L;
    return SC * SM * p.FC;
}

}  // namespace

StatusCode AppearanceLLABForward(ColorDataType code, const double* white, const double* colour,
                                 const ViewingConditions* conditions, double* out)
{
    const LlabParameters p = ParametersOf(conditions);
    const LlabAdaptation a = AdaptationOf(conditions, white, p.D);
    double xyz[3], rgb[3];
    AppearanceColorToXYZ(code, white, colour, true, xyz);
    const double Y = xyz[1];
    // The blue exponent makes the model nonlinear, so responses are taken at Y = 1 and multiplied
    // by Y afterwards. For Y = 0 the factor 1 avoids a division by zero, and the later product is
    // zero anyway.
    const double s = Y > 0.0 ? 1.0 / Y : 1.0;
    const double relative[3] = {s * xyz[0], s * xyz[1], s * xyz[2]};
    NumMatMulVec(3, kLlabBradford, relative, rgb);

    const double adapted[3] = {Y * a.gainR * rgb[0], Y * a.gainG * rgb[1],
                               Y * a.gainB * std::pow(std::fabs(rgb[2]), a.beta) * Sign(rgb[2])};
    double ref[3];
    NumMatMulVec(3, kLlabBradfordInverse, adapted, ref);
    // Keeps the base of the lightness power at k or above.
    for (double& v : ref)
        if (v < 0.0) v = 0.0;

    double exponent, k;
    LightnessScale(conditions, p, &exponent, &k);
    // The last divisor pins white: with x = (1 + k)^exponent, 116x - 16 is 4(29x - 4), so Y = 100
    // gives L = 4 * 25 = 100.
    const double L = (116.0 * std::pow(ref[1] / 100.0 + k, exponent) - 16.0) * 25.0 /
                     (29.0 * std::pow(1.0 + k, exponent) - 4.0);
    const double fY = Compress(ref[1] / 100.0, p.FS);
    double C, h;
    ColorToPolar(500.0 * (Compress(ref[0] / 100.0, p.FS) - fY), 200.0 * (fY - Compress(ref[2] / 100.0, p.FS)), &C,
                 &h);
    out[0] = L;
    out[1] = 25.0 * std::log(1.0 + 0.05 * C) * ChromaScale(conditions, p, L);
    out[2] = h;
    return kStatusOk;
}

StatusCode AppearanceLLABInverse(double L, double C, double h, const ViewingConditions* conditions,
                                 ColorDataType code, const double* white, double* out)
{
    const LlabParameters p = ParametersOf(conditions);
    const LlabAdaptation a = AdaptationOf(conditions, white, p.D);
    double exponent, k;
    LightnessScale(conditions, p, &exponent, &k);
    // Solves the forward lightness for (Yr / 100 + k)^exponent; L = 0 leaves 16/116, hence Yr = 0.
    const double w = (L * (29.0 * std::pow(1.0 + k, exponent) - 4.0) / 25.0 + 16.0) / 116.0;
    const double Yr = 100.0 * (std::pow(w, 1.0 / exponent) - k);

    // L has to be the forward lightness, since the chroma scale depends on it. At scale 1, chroma
    // 20 compresses to 25 ln 2 = 17.33 and returns here as 20.
    const double chroma = 20.0 * (std::exp(C / (25.0 * ChromaScale(conditions, p, L))) - 1.0);
    double A, B;
    ColorFromPolar(chroma, h, &A, &B);
    const double fY = Compress(Yr / 100.0, p.FS);
    const double Xr = Expand(fY + A / 500.0, p.FS);
    const double Zr = Expand(fY - B / 200.0, p.FS);

    const double relative[3] = {Yr > 0.0 ? Xr / Yr : 1.0, 1.0, Yr > 0.0 ? Zr / Yr : 1.0};
    double rgbc[3];
    NumMatMulVec(3, kLlabBradford, relative, rgbc);
    const double R = rgbc[0] / a.gainR;
    const double G = rgbc[1] / a.gainG;
    // Undoes the gain before the exponent, the reverse of the forward order, with the sign carried
    // separately.
    const double Bn = Sign(rgbc[2]) * std::pow(std::fabs(rgbc[2]) / a.gainB, 1.0 / a.beta);
    // The luminance of the unadapted responses, taken without dividing by
    // Y_r: only this reading of the model's last step undoes the forward.
    const double Yp = 0.4323 * R + 0.5184 * G + 0.0493 * Bn;
    // Multiplying by Yr restores R and G, but the 1 / beta power has also acted on blue's
    // luminance ratio, so blue needs the extra divisor. With beta = 1 that divisor is 1.
    const double scaled[3] = {R * Yr, G * Yr, Bn * Yr / std::pow(Yp, 1.0 / a.beta - 1.0)};
    double xyz[3];
    NumMatMulVec(3, kLlabBradfordInverse, scaled, xyz);
    AppearanceColorFromXYZ(xyz, code, white, true, out);
    return kStatusOk;
}
