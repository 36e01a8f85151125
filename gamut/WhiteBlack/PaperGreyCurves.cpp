// The curves of the paper-grey mappings: a logarithmic and a power-law form
// that take the paper black to 0 and the white to 1, and the lightness bend
// that spreads a black's L* range onto the connection space's.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "gamut/WhiteBlack/GamutTransformation.h"

namespace {

double LogShape(double v)
{
    return std::log(1.0 + 7.0 * v);
}

double SignedPower(double v, double exponent)
{
    return std::copysign(std::pow(std::fabs(v), exponent), v);
}

// One arch of the bend over 0..1 of theta / pi, with q the slope at its foot.
double BendArch(double theta, double q)
{
    const double r = (1.0 - q) / (1.0 + q);
    return (2.0 / std::numbers::pi) * std::atan(r * std::sin(theta) / (1.0 - r * std::cos(theta)));
}

}  // namespace

double PaperGreyLogCurve(double x, double b, double w)
{
    const double span = LogShape(w) - LogShape(b);
    if (span == 0.0) return x;
    const double t = (LogShape(x) - LogShape(b)) / span;
    return (std::pow(8.0, t) - 1.0) / 7.0;
}

double PaperGreyPowerCurve(double x, double b, double w)
{
    if (b > 0.0113) return PaperGreyLogCurve(x, b, w);
    if (w == b) return x;
    constexpr double kExponent = 5.0 / 9.0;
    const double linear = (x - b) / (w - b);
    const double r = (SignedPower(x, kExponent) - SignedPower(b, kExponent)) /
                     (SignedPower(w, kExponent) - SignedPower(b, kExponent));
    const double power = SignedPower(r, 1.8);
    const double weight = std::clamp(SignedPower(b, kExponent), 0.0, 1.0);
    double result = weight * linear + (1.0 - weight) * power;
    if (b >= 0.0055) {
        // Blend into the logarithmic form so that the curve moves smoothly
        // with the black.
        const double t = (b - 0.0055) / 0.0058;
        result = (1.0 - t) * result + t * PaperGreyLogCurve(x, b, w);
    }
    return result;
}

double LightnessBendCurve(double x, double s, double p)
{
    if (x <= p && p > 0.0) return x + BendArch(std::numbers::pi * x / p, 1.0 + p * (s - 1.0));
    if (x > p && p < 1.0) {
        const double q = 1.0 - p;
        return x + BendArch(std::numbers::pi * (x + 2.0 * q - 1.0) / q, 1.0 + q * (s - 1.0));
    }
    return x;
}

double PaperGreyLightnessMap(double L, double Lb, double Lw, double Ld, double Le, double f)
{
    if (Lw == Lb) return L;
    const double top = std::min(1.05 * Lw, Le);
    const double D = std::max(Le - Ld, 0.000001);
    const double u = (top - Lb) / D;
    const double G = std::max(top - Lb, 0.000001);
    const double c0 = (Ld - Lb) / G;
    double v = 1.0;
    if ((top - Lb) + 0.001 < Le - Ld) v = std::clamp(c0 / (1.0 + c0 - (Le - Lb) / G), 0.0, 1.0);
    if (f < 0.0) f = u > 0.8 ? 1.0 : (u < 0.6 ? 0.7 : 0.7 + 1.5 * (u - 0.6));
    return Ld + (Le - Ld) * LightnessBendCurve((L - Lb) / (Lw - Lb), 1.0 + (u - 1.0) * f, v);
}
