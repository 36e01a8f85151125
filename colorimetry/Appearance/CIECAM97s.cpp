// The revised CIECAM97s model: shared parameters from the viewing conditions,
// the building blocks, and the forward (XYZ to J, C, h) and inverse models.
#include "colorimetry/Appearance/CIECAM97s.h"

#include <cmath>

#include "colorimetry/Appearance/CIECAM97sTables.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"

namespace {

// Zero stimulus compresses to 1 in each channel, and 2 + 1 + 1/20 = 3.05, so subtracting this
// makes black's achromatic response zero.
constexpr double kAchromaticOffset = 3.05;
constexpr double kChromaScale = 3846.1538461538466;  // 50 x 100 x 10 / 13
constexpr double kExpandExponent = 1.0 / 0.73;
constexpr double kInverseChromaExponent = 1.0 / 0.973;
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// The parameters every call derives from the viewing conditions.
struct SharedParameters {
    double D, FL, n, Nbb, Ncb, z;
};

// Forward and inverse must derive these from equal conditions to undo each other. With F = 1, LA =
// 100 and Yb / Yw = 0.2, D is about 0.975, FL 0.794, Nbb 1.0 and z 1.447.
SharedParameters ParametersOf(const Ciecam97sConditions& v)
{
    SharedParameters p;
    // D is 0 at LA = 0 and approaches F as LA grows.
    p.D = v.F - v.F / (1.0 + 2.0 * std::pow(v.LA, 0.25) + v.LA * v.LA / 300.0);
    const double k = 1.0 / (5.0 * v.LA + 1.0);
    const double k4 = k * k * k * k;
    p.FL = k4 * v.LA + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * v.LA);
    p.n = v.Yb / v.Yw;
    p.Nbb = p.Ncb = 0.725 * std::pow(1.0 / p.n, 0.2);
    p.z = 1.0 + std::sqrt(p.n);
    return p;
}

Ciecam97sTriple Multiply(const double* matrix, const Ciecam97sTriple& v)
{
    Ciecam97sTriple out;
    NumMatMulVec(3, matrix, v.data(), out.data());
    return out;
}

// The result is 1 at zero and tends to 41 upwards and -39 downwards. The branches mirror each
// other around 1 because a fractional power needs a non-negative base: FL * R / 100 = 1 gives
// 14.33, and -1 gives -12.33.
double CompressChannel(double R, double FL)
{
    if (R < 0.0) {
        const double m = std::pow(-FL * R / 100.0, 0.73);
        return 1.0 - 40.0 * m / (m + 2.0);
    }
    const double m = std::pow(FL * R / 100.0, 0.73);
    return 40.0 * m / (m + 2.0) + 1.0;
}

// Compressed cone responses of a colour adapted with the white.
Ciecam97sTriple CompressedResponses(const Ciecam97sTriple& rgb, const Ciecam97sTriple& rgbWhite,
                                    const SharedParameters& p)
{
    // Adaptation works in the sharpened RGB space and compression on cone responses, so the
    // conversion has to sit between them.
    const Ciecam97sTriple adapted =
        CIECAM97sAdapt(rgb[0], rgb[1], rgb[2], rgbWhite[0], rgbWhite[1], rgbWhite[2], p.D);
    const Ciecam97sTriple cone = CIECAM97sToCone(adapted);
    return CIECAM97sCompress(cone[0], cone[1], cone[2], p.FL);
}

double Achromatic(const Ciecam97sTriple& a, double Nbb)
{
    return (2.0 * a[0] + a[1] + a[2] / 20.0 - kAchromaticOffset) * Nbb;
}

// The achromatic response of the white adapted with itself.
double WhiteAchromatic(const Ciecam97sTriple& rgbWhite, const SharedParameters& p)
{
    return Achromatic(CompressedResponses(rgbWhite, rgbWhite, p), p.Nbb);
}

// Forward multiplies by this factor and inverse divides by it, with the same J and n. It vanishes
// at J = 0 for positive n, which is why the inverse treats zero chroma separately.
double ChromaFactor(double J, double n)
{
    return 0.7487 * std::pow(J / 100.0, 0.945 * n) * std::pow(1.64 - std::pow(0.29, n), 1.41);
}

}  // namespace

Ciecam97sTriple CIECAM97sToAdaptationRGB(const Ciecam97sTriple& xyz)
{
    return Multiply(kCIECAM97sCat, xyz);
}

Ciecam97sTriple CIECAM97sFromAdaptationRGB(const Ciecam97sTriple& rgb)
{
    return Multiply(kCIECAM97sCatInverse, rgb);
}

Ciecam97sTriple CIECAM97sToCone(const Ciecam97sTriple& rgb)
{
    return Multiply(kCIECAM97sToCone, rgb);
}

Ciecam97sTriple CIECAM97sFromCone(const Ciecam97sTriple& cone)
{
    return Multiply(kCIECAM97sFromCone, cone);
}

// With D = 1 the white maps to 100 in each channel; with D = 0 nothing changes. For D = 0.5 and Rw
// = 80 the factor is 1.125, taking the white's 80 to 90.
Ciecam97sTriple CIECAM97sAdapt(double R, double G, double B, double Rw, double Gw, double Bw, double D)
{
    return {(D * 100.0 / Rw + 1.0 - D) * R, (D * 100.0 / Gw + 1.0 - D) * G, (D * 100.0 / Bw + 1.0 - D) * B};
}

Ciecam97sTriple CIECAM97sCompress(double R, double G, double B, double FL)
{
    return {CompressChannel(R, FL), CompressChannel(G, FL), CompressChannel(B, FL)};
}

// Solves the compression for m, then undoes the 0.73 power: Ra = 14.33 gives m = 1 and the result
// 100 / FL. Ra must lie strictly between -39 and 41, where the quotients stay finite and
// non-negative.
double CIECAM97sExpand(double Ra, double FL)
{
    if (Ra - 1.0 < 0.0) return -(100.0 / FL) * std::pow((2.0 - 2.0 * Ra) / (Ra + 39.0), kExpandExponent);
    return (100.0 / FL) * std::pow((2.0 * Ra - 2.0) / (41.0 - Ra), kExpandExponent);
}

double CIECAM97sEccentricity(double h)
{
    // The published hue table, wrapped from blue back to red at 0 and 360.
    static const double hue[] = {0.0, 20.14, 90.0, 164.25, 237.53, 360.0};
    // Paired by index with the hues; the first and last entries are equal so that 0 and 360
    // degrees agree.
    static const double e[] = {0.8565, 0.8, 0.7, 1.0, 1.2, 0.8565};
    int segment = 0;  // a hue on a segment end belongs to the segment below
    while (segment < 4 && h > hue[segment + 1]) ++segment;
    // For h = 55.07, segment 1 gives t = 34.93 / 69.86 = 0.5 and e = 0.75. The segment index stops
    // at 4, so hues outside 0 to 360 extrapolate the end segments.
    const double t = (h - hue[segment]) / (hue[segment + 1] - hue[segment]);
    return e[segment] + t * (e[segment + 1] - e[segment]);
}

Ciecam97sJCh CIECAM97sForward(double X, double Y, double Z, const Ciecam97sConditions& conditions)
{
    const SharedParameters p = ParametersOf(conditions);
    const Ciecam97sTriple rgb = CIECAM97sToAdaptationRGB({X, Y, Z});
    const Ciecam97sTriple rgbWhite = CIECAM97sToAdaptationRGB({conditions.Xw, conditions.Yw, conditions.Zw});
    const Ciecam97sTriple a = CompressedResponses(rgb, rgbWhite, p);

    // The weights of ca and cb each sum to zero, so three equal responses are neutral.
    const double ca = a[0] - 12.0 * a[1] / 11.0 + a[2] / 11.0;
    const double cb = (a[0] + a[1] - 2.0 * a[2]) / 9.0;
    double h = std::atan2(cb, ca) * kDegrees;
    if (h < 0.0) h += 360.0;

    const double A = Achromatic(a, p.Nbb);
    const double J = 100.0 * std::pow(A / WhiteAchromatic(rgbWhite, p), conditions.c * p.z);
    // The same sum of responses is rewritten in the inverse through Q, ca and cb.
    const double t = kChromaScale * CIECAM97sEccentricity(h) * std::sqrt(ca * ca + cb * cb) * conditions.Nc *
                     p.Ncb / (a[0] + a[1] + 1.05 * a[2]);
    const double C = std::pow(t, 0.973) * ChromaFactor(J, p.n);
    return {J, C, h};
}

Ciecam97sXYZ CIECAM97sInverse(double J, double C, double h, const Ciecam97sConditions& conditions)
{
    const SharedParameters p = ParametersOf(conditions);
    const Ciecam97sTriple rgbWhite = CIECAM97sToAdaptationRGB({conditions.Xw, conditions.Yw, conditions.Zw});
    const double Aw = WhiteAchromatic(rgbWhite, p);

    const double e = CIECAM97sEccentricity(h);
    const double A = Aw * std::pow(J / 100.0, 1.0 / (conditions.c * p.z));
    // No chroma is no chroma at every lightness, black included (0 / 0 there).
    const double t = C == 0.0 ? 0.0 : std::pow(C / ChromaFactor(J, p.n), kInverseChromaExponent);
    // The tangent repeats every 180 degrees, so s supplies the sign of the cosine and puts ca in
    // the correct half of the hue circle.
    const double s = (h > 90.0 && h <= 270.0) ? -1.0 : 1.0;
    const double T = std::tan(h * 0.017453292519943295);
    // Recovers 2 Ra + Ga + Ba / 20, the sum before the offset and Nbb were applied.
    const double Q = A / p.Nbb + kAchromaticOffset;
    // t depends on the response sum, which equals Q - (11/23) ca - (108/23) cb. Substituting cb =
    // ca * T leaves an equation linear in ca, solved here without iteration.
    const double ca = Q * t /
                      (s * std::sqrt(1.0 + T * T) * 3846.153846153846 * e * conditions.Nc * p.Ncb +
                       t * (11.0 / 23.0 + (108.0 / 23.0) * T));
    const double cb = ca * T;

    // These lines solve the three equations for Q, ca and cb. With ca = cb = 0 each response is Q
    // / 3.05, so black's Q = 3.05 gives 1, which expands to zero.
    const double P = (20.0 / 61.0) * Q;
    const double Ra = P + (451.0 / 1403.0) * ca + (288.0 / 1403.0) * cb;
    const double Ga = P - (891.0 / 1403.0) * ca - (261.0 / 1403.0) * cb;
    const double Ba = P - (220.0 / 1403.0) * ca - (6300.0 / 1403.0) * cb;
    const Ciecam97sTriple adapted =
        CIECAM97sFromCone({CIECAM97sExpand(Ra, p.FL), CIECAM97sExpand(Ga, p.FL), CIECAM97sExpand(Ba, p.FL)});

    Ciecam97sTriple rgb;
    // Divides by the factor CIECAM97sAdapt multiplied by, so D and the white must match the
    // forward call.
    for (int i = 0; i < 3; ++i) rgb[i] = adapted[i] / (100.0 * p.D / rgbWhite[i] + 1.0 - p.D);
    const Ciecam97sTriple xyz = CIECAM97sFromAdaptationRGB(rgb);
    return {xyz[0], xyz[1], xyz[2]};
}
