// CIEDE2000 (CIE 142-2001) on 32-bit float Lab vectors, computed in double.
// The mean hue of two hues more than 180 degrees apart is always taken as
// (H1 + H2 + 360) / 2; the usual form subtracts 360 when H1 + H2 >= 360. Both
// are the same angle, so only the rotation term sees the difference (at most
// about 2e-4 in the result).
#include "colorimetry/CMetry/CMetryCalculator.h"

#include <cmath>

#include "foundation/Utilities/Tools/ExceptionGuard.h"

namespace Corvane::CMetry {

using Utilities::Exceptions::RunGuarded;

namespace {

constexpr char kClass[] = "CMetryCalculator";
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;
// Degrees: far above the rounding of a hue near 360, far below any hue
// difference a 32-bit float colour can express.
constexpr double kOppositeHueTolerance = 1e-9;
// The fixed angles of the hue weighting: 30, 6 and 63 degrees.
constexpr double kCos30 = 0.8660254037844387, kSin30 = 0.5;
constexpr double kCos6 = 0.9945218953682733, kSin6 = 0.10452846326765347;
constexpr double kCos63 = 0.4539904997395468, kSin63 = 0.8910065241883678;

float ChromaOf(const CVColorVector& lab)
{
    const float squares = lab[1] * lab[1] + lab[2] * lab[2];
    return std::sqrt(squares);
}

float ChromaOf(const float* lab)
{
    const float squares = lab[1] * lab[1] + lab[2] * lab[2];
    return std::sqrt(squares);
}

double Pow7(double x)
{
    const double x2 = x * x, x3 = x2 * x;
    return x3 * x3 * x;
}

}  // namespace

bool CMetryCalculator::GetVector_CIELCh_ab(const CVColorVector& lab, CVColorVector& lch) const
{
    return RunGuarded(kClass, "GetVector_CIELCh_ab", [&] {
        CVColorVector result;
        result.SetMeasureConditions(lab.GetMeasureConditions());
        result[0] = lab[0];
        result[1] = ChromaOf(lab);
        if (std::fabs(lab[1]) < 0.00001f && std::fabs(lab[2]) < 0.00001f) {
            result[2] = 360.0f;
        } else {
            double h = std::atan2(static_cast<double>(lab[2]), static_cast<double>(lab[1])) * kDegreesPerRadian;
            if (h <= 0.0) h += 360.0;
            result[2] = static_cast<float>(h);
        }
        result[3] = 0.0f;
        lch = result;
        return true;
    });
}

bool CMetryCalculator::GetVector_DeltaCIELCH_ab(const CVColorVector& lab1, const CVColorVector& lab2,
                                                CVColorVector& delta) const
{
    return RunGuarded(kClass, "GetVector_DeltaCIELCH_ab", [&] {
        CVColorVector difference(lab1);
        difference -= lab2;
        const double deltaE = static_cast<double>(difference.GetLength());
        const float deltaL = lab1[0] - lab2[0];
        const float deltaC = ChromaOf(lab1) - ChromaOf(lab2);
        double deltaH = std::sqrt(std::fabs(deltaE * deltaE - static_cast<double>(deltaL) * deltaL -
                                            static_cast<double>(deltaC) * deltaC));
        if (static_cast<double>(lab1[1]) * lab2[2] - static_cast<double>(lab1[2]) * lab2[1] > 0.0) deltaH = -deltaH;
        CVColorVector result;
        result.SetMeasureConditions(lab1.GetMeasureConditions());
        result[0] = deltaL;
        result[1] = deltaC;
        result[2] = static_cast<float>(deltaH);
        result[3] = 0.0f;
        delta = result;
        return true;
    });
}

float CMetryCalculator::GetDeltaE_2000(const CVColorVector& lab1, const CVColorVector& lab2, float kL, float kC,
                                       float kH) const
{
    return RunGuarded(kClass, "GetDeltaE_2000", [&] {
        const float first[3] = {lab1[0], lab1[1], lab1[2]};
        const float second[3] = {lab2[0], lab2[1], lab2[2]};
        return DeltaE2000(first, second, kL, kC, kH);
    });
}

float DeltaE2000(const float* lab1, const float* lab2, float kL, float kC, float kH)
{
    if (kL == 0.0f || kC == 0.0f || kH == 0.0f) return kDeltaE2000Failure;
    // Only the chromas of the LCh vectors and dL of the difference vector
    // enter, computed as those operations do (without making the vectors).
    const float chroma1 = ChromaOf(lab1), chroma2 = ChromaOf(lab2);
    const double deltaLp = lab1[0] - lab2[0];

    const double meanC = (static_cast<double>(chroma1) + chroma2) / 2.0;
    const double g = 0.5 * (1.0 - std::sqrt(Pow7(meanC) / (Pow7(meanC) + Pow7(25.0))));

    const double a1p = (1.0 + g) * lab1[1], a2p = (1.0 + g) * lab2[1];
    const double b1 = lab1[2], b2 = lab2[2];
    const double c1p = std::sqrt(a1p * a1p + b1 * b1), c2p = std::sqrt(a2p * a2p + b2 * b2);
    const double h1p = (a1p == 0.0 && b1 == 0.0) ? 0.0 : std::atan2(b1, a1p);
    const double h2p = (a2p == 0.0 && b2 == 0.0) ? 0.0 : std::atan2(b2, a2p);

    const double deltaCp = c2p - c1p;
    double deltahp = h2p - h1p;
    if (deltahp > kPi) deltahp -= 2.0 * kPi;
    if (deltahp < -kPi) deltahp += 2.0 * kPi;
    const double deltaHp = 2.0 * std::sqrt(c1p * c2p) * std::sin(deltahp / 2.0);

    const double meanLp = (static_cast<double>(lab1[0]) + lab2[0]) / 2.0;
    const double meanCp = (c1p + c2p) / 2.0;
    double hue1 = h1p * kDegreesPerRadian, hue2 = h2p * kDegreesPerRadian;
    if (std::isnan(hue1) || std::isnan(hue2)) return kDeltaE2000Failure;
    while (hue1 < 0.0) hue1 += 360.0;
    while (hue2 < 0.0) hue2 += 360.0;
    double meanHp = (hue1 + hue2) / 2.0;
    // Hues exactly opposite (as in a pair mirrored through the neutral
    // axis) must count as 180 apart although raising one of them by 360
    // can round their difference a few ulps above 180.
    if (std::fabs(hue1 - hue2) > 180.0 + kOppositeHueTolerance) meanHp = (hue1 + hue2 + 360.0) / 2.0;

    // The four cosines of the hue weighting from the mean hue's one cosine
    // and sine, by the multiple-angle and addition formulas.
    const double hueRadians = meanHp * kRadiansPerDegree;
    const double cos1 = std::cos(hueRadians), sin1 = std::sin(hueRadians);
    const double cos2 = cos1 * cos1 - sin1 * sin1, sin2 = 2.0 * sin1 * cos1;
    const double cos3 = cos2 * cos1 - sin2 * sin1, sin3 = sin2 * cos1 + cos2 * sin1;
    const double cos4 = cos2 * cos2 - sin2 * sin2, sin4 = 2.0 * sin2 * cos2;
    const double t = 1.0 - 0.17 * (cos1 * kCos30 + sin1 * kSin30) + 0.24 * cos2 +
                     0.32 * (cos3 * kCos6 - sin3 * kSin6) - 0.20 * (cos4 * kCos63 + sin4 * kSin63);
    const double l50 = (meanLp - 50.0) * (meanLp - 50.0);
    const double sL = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sC = 1.0 + 0.045 * meanCp;
    const double sH = 1.0 + 0.015 * meanCp * t;
    const double rC = 2.0 * std::sqrt(Pow7(meanCp) / (Pow7(meanCp) + Pow7(25.0)));
    const double ratio = (meanHp - 275.0) / 25.0;
    const double deltaTheta = 30.0 * std::exp(-ratio * ratio);
    const double rT = -std::sin(2.0 * deltaTheta * kRadiansPerDegree) * rC;

    const double l = deltaLp / (kL * sL), c = deltaCp / (kC * sC), h = deltaHp / (kH * sH);
    return static_cast<float>(std::sqrt(l * l + c * c + h * h + rT * c * h));
}

}  // namespace Corvane::CMetry
