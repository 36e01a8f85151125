// CIECAM02 forward and inverse with the model's own choices: full adaptation
// by default, a linear "toe" for adapted cone responses below 20 that keeps
// the power functions away from zero, and floors that keep every quotient
// defined.
#include "colorimetry/Adaptation/CIECAM02Model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "colorimetry/Adaptation/CIECAM02Tables.h"
#include "colorimetry/Spaces/ColorMatrix3.h"

namespace {

constexpr double kFloor = 1e-17;
constexpr double kToeStart = 20.0;
constexpr double kDegrees = 180.0 / std::numbers::pi;

// D is entered directly as 1.0; SetUp does not derive it from F and LA.
constexpr CIECAM02Conditions kDefaultConditions = {
    {96.42, 100.0, 82.49}, 31.83, 20.0, 0.69, 1.0, 1.0, 1.0};

// Zero maps to 0, so a zero cone response compresses to exactly the 0.1 offset in
// PostAdaptedResponses.
double Sign(double v)
{
    return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0);
}

// Below 20 the adapted response follows a line that meets the identity at 20.
double ApplyToe(double v)
{
    // The line gives 0.9625 * 20 + 0.75 = 20 at the joint, so there is no step there. Zero becomes
    // 0.75, and inputs below about -0.52 all end at the floor of 0.25.
    return v < kToeStart ? std::max(0.9625 * v + 0.75, 0.25) : v;
}

double UndoToe(double v)
{
    // The line meets the identity at 20, so the same threshold picks the right branch on the way
    // back. Inputs that ApplyToe raised to 0.25 cannot be recovered; they return as about -0.52.
    return v < kToeStart ? (v - 0.75) / 0.9625 : v;
}

double Eccentricity(double hueDegrees)
{
    // The hue comes in degrees and is converted, while the 2.0 is already in radians. The result
    // stays between 0.7 and 1.2.
    return (std::cos(hueDegrees / kDegrees + 2.0) + 3.8) / 4.0;
}

}  // namespace

CIECAM02Model::CIECAM02Model() : CIECAM02Model(kDefaultConditions) {}

CIECAM02Model::CIECAM02Model(const CIECAM02Conditions& conditions) : conditions_(conditions)
{
    SetUp();
}

void CIECAM02Model::SetUp()
{
    const CIECAM02Conditions& v = conditions_;
    double rgbw[3];
    ColorMul3(kCIECAM02Cat02, v.white, rgbw);
    // With D = 1 the gain brings the white's response to white[1]; with D = 0 it is 1 and nothing
    // adapts. The order in this method matters: the achromatic response at the end needs Di_, FL_
    // and Nbb_.
    for (int i = 0; i < 3; ++i) Di_[i] = v.white[1] * v.D / std::max(rgbw[i], kFloor) + 1.0 - v.D;

    const double k = 1.0 / (5.0 * v.LA + 1.0);
    const double k4 = k * k * k * k;
    // For LA = 31.83 the term k4 almost vanishes, which leaves about 0.1 * cbrt(159.15) = 0.54.
    FL_ = 0.2 * k4 * (5.0 * v.LA) + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * v.LA);
    n_ = v.Yb / v.white[1];
    Nbb_ = 0.725 * std::pow(1.0 / n_, 0.2);
    z_ = 1.48 + std::sqrt(n_);
    chromaFactor_ = std::pow(1.64 - std::pow(0.29, n_), 0.73);
    inverseCz_ = 1.0 / (v.c * z_);
    hundredOverFL_ = 100.0 / FL_;
    FLQuarter_ = std::pow(FL_, 0.25);
    inverseFLQuarter_ = 1.0 / FLQuarter_;

    // The white's achromatic response, without the toe.
    double rgbc[3];
    for (int i = 0; i < 3; ++i) rgbc[i] = Di_[i] * rgbw[i];
    double ra[3];
    PostAdaptedResponses(rgbc, ra);
    // The 0.305 removes the 0.1 offsets of the three responses: 0.2 + 0.1 + 0.005. XYZToJMh must
    // use the same expression so that the white itself gets J = 100.
    Aw_ = (2.0 * ra[0] + ra[1] + ra[2] / 20.0 - 0.305) * Nbb_;
}

// Hunt-Pointer-Estevez responses of adapted CAT02 responses, then the
// post-adaptation compression (R'a and its twins).
void CIECAM02Model::PostAdaptedResponses(const double* rgbc, double* responses) const
{
    double hpe[3];
    ColorMul3(kCIECAM02HpeFromCat02, rgbc, hpe);
    for (int i = 0; i < 3; ++i) {
        // A negative base with a fractional exponent would give NaN, so the power takes the
        // magnitude and Sign restores the direction. The compressed part stays below 400 in
        // magnitude.
        const double r = std::pow(FL_ * std::fabs(hpe[i]) / 100.0, 0.42);
        responses[i] = Sign(hpe[i]) * 400.0 * r / (27.13 + r) + 0.1;
    }
}

void CIECAM02Model::XYZToJMh(const double* xyz, double* jmh) const
{
    double rgbc[3];
    ColorMul3(kCIECAM02Cat02, xyz, rgbc);
    for (int i = 0; i < 3; ++i) rgbc[i] = ApplyToe(Di_[i] * rgbc[i]);
    double ra[3];
    PostAdaptedResponses(rgbc, ra);

    const double A = (2.0 * ra[0] + ra[1] + ra[2] / 20.0 - 0.305) * Nbb_;
    // A stimulus darker than the model's zero gives a negative quotient; it is cut to 0 so that
    // the power yields J = 0 and not NaN.
    const double J = 100.0 * std::pow(std::max(A / Aw_, 0.0), conditions_.c * z_);

    const double a = ra[0] - 12.0 * ra[1] / 11.0 + ra[2] / 11.0;
    const double b = (ra[0] + ra[1] - 2.0 * ra[2]) / 9.0;
    double h = std::atan2(b, a) * kDegrees;
    // atan2 answers from -180 to 180 degrees; the lower half moves up, so -90 becomes 270.
    if (h < 0.0) h += 360.0;

    const double t = (50000.0 / 13.0) * conditions_.Nc * Nbb_ * Eccentricity(h) *
                     std::sqrt(a * a + b * b) /
                     std::max(ra[0] + ra[1] + 21.0 / 20.0 * ra[2], kFloor);
    const double C = std::pow(t, 0.9) * std::sqrt(J / 100.0) * chromaFactor_;
    jmh[0] = J;
    jmh[1] = C * FLQuarter_;
    jmh[2] = h;
}

void CIECAM02Model::JMhToXYZ(double J, double M, double h, double* xyz) const
{
    // The square root of J / 100 is a divisor below, so J must stay above zero.
    J = std::max(J, 0.01);
    const double C = M * inverseFLQuarter_;
    // This undoes the J and A formulas of XYZToJMh: p2 is the weighted response sum before the
    // 0.305 was taken off.
    const double p2 = Aw_ * std::pow(J / 100.0, inverseCz_) / Nbb_ + 0.305;

    double a = 0.0, b = 0.0;
    // Without chroma t would be 0 and p1 would divide by it, so a neutral colour keeps a = b = 0.
    if (J > kFloor && C > kFloor) {
        const double t = std::pow(C / (std::sqrt(J / 100.0) * chromaFactor_), 1.0 / 0.9);
        const double p1 = (50000.0 / 13.0) * conditions_.Nc * Nbb_ * Eccentricity(h) / t;
        constexpr double p3 = 21.0 / 20.0;
        const double hr = h / kDegrees;
        const double sinH = std::sin(hr), cosH = std::cos(hr);
        // Dividing by the larger of sine and cosine keeps the divisor at 0.7 or more in magnitude.
        // Hue 0, where the sine is 0, takes the cosine branch.
        if (std::fabs(sinH) >= std::fabs(cosH)) {
            const double p4 = p1 / sinH;
            b = p2 * (2.0 + p3) * (460.0 / 1403.0) /
                (p4 + (2.0 + p3) * (220.0 / 1403.0) * (cosH / sinH) - 27.0 / 1403.0 +
                 p3 * (6300.0 / 1403.0));
            a = b * cosH / sinH;
        } else {
            const double p5 = p1 / cosH;
            a = p2 * (2.0 + p3) * (460.0 / 1403.0) /
                (p5 + (2.0 + p3) * (220.0 / 1403.0) -
                 (27.0 / 1403.0 - p3 * (6300.0 / 1403.0)) * (sinH / cosH));
            b = a * sinH / cosH;
        }
    }

    // R'a - 0.1 and its twins, then the compression undone.
    const double shifted[3] = {
        (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0 - 0.1,
        (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0 - 0.1,
        (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0 - 0.1,
    };
    double hpe[3];
    for (int i = 0; i < 3; ++i) {
        const double m = std::fabs(shifted[i]);
        // This inverts the compression and relies on m being below 400, as it is for responses the
        // forward direction produces.
        hpe[i] = Sign(shifted[i]) * hundredOverFL_ * std::pow(27.13 * m / (400.0 - m), 1.0 / 0.42);
    }
    double rgb[3];
    ColorMul3(kCIECAM02Cat02FromHpe, hpe, rgb);
    // The forward direction applies the gain first and the toe second, so the toe must be undone
    // before the division by the gain.
    for (int i = 0; i < 3; ++i) rgb[i] = UndoToe(rgb[i]) / Di_[i];
    ColorMul3(kCIECAM02Cat02Inverse, rgb, xyz);
}

double CIECAM02Model::GreyJ(double luminance) const
{
    // Equal X, Y and Z are not the chromaticity of the D50 white, so a luminance of 100 need not
    // give exactly J = 100 under the default conditions.
    const double xyz[3] = {luminance, luminance, luminance};
    double jmh[3];
    XYZToJMh(xyz, jmh);
    return jmh[0];
}

const CIECAM02Model& CIECAM02DefaultModel()
{
    // The language makes the first construction of a local static thread-safe, and the const
    // reference lets callers share it without locking.
    static const CIECAM02Model model;
    return model;
}
