// Illuminants of a colour temperature (blackbody below 4000 K, CIE daylight
// from 4000 K) and the correlated colour temperature of a colour by the
// nearest white on a 100 K grid in CIE 1960 (u, v).
#include <cmath>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "colorimetry/Spectra/SpectrumTables.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"

namespace {

// Planck's second radiation constant in nm K.
constexpr double kSecondRadiationConstant = 14387929.427447742;
constexpr int kReferenceBand = 18;  // 560 nm
constexpr int32_t kDaylightFromKelvin = 4000;

constexpr double kUnusable = 3.4e38;
constexpr int32_t kGridFirst = 1000;
constexpr int32_t kGridLast = 24900;
constexpr int32_t kGridStep = 100;
constexpr int32_t kNoTemperature = 5000;

// log(exp(a) - 1) without overflow for large a.
double LogExpMinusOne(double a)
{
    return a > 30.0 ? a + std::log1p(-std::exp(-a)) : std::log(std::expm1(a));
}

double LogBlackbody(double nanometres, double kelvin)
{
    return -5.0 * std::log(nanometres) - LogExpMinusOne(kSecondRadiationConstant / (nanometres * kelvin));
}

// (u, v) of CIE 1960 from Yxy.
void UVOfYxy(const double* yxy, double* u, double* v)
{
    const double x = yxy[1], y = yxy[2];
    const double d = -2.0 * x + 12.0 * y + 3.0;
    *u = 4.0 * x / d;
    *v = 6.0 * y / d;
}

}  // namespace

StatusCode SpectrumPlanck(Spectrum* out, int32_t kelvin)
{
    if (!out || kelvin <= 0) return kStatusColorIllegalArgument;
    // The ratio to the 560 nm sample, formed in logarithms: the plain formula
    // overflows below about 36 K and would leave 0 / 0 at 560 nm.
    const double reference = LogBlackbody(kSpectrumFirstNm + kSpectrumStepNm * kReferenceBand, kelvin);
    for (int i = 0; i < kSpectrumBands; ++i) {
        const double nanometres = kSpectrumFirstNm + kSpectrumStepNm * i;
        (*out)[i] = 100.0 * std::exp(LogBlackbody(nanometres, kelvin) - reference);
    }
    (*out)[kReferenceBand] = 100.0;
    return kStatusOk;
}

StatusCode SpectrumOfTemperature(Spectrum* out, int32_t kelvin)
{
    if (kelvin < kDaylightFromKelvin) return SpectrumPlanck(out, kelvin);
    if (!out) return kStatusColorIllegalArgument;
    const double m1 = NumTableLookupLinear(kDaylightRows, kDaylightTemperatures, kDaylightM1, kelvin);
    const double m2 = NumTableLookupLinear(kDaylightRows, kDaylightTemperatures, kDaylightM2, kelvin);
    for (int i = 0; i < kSpectrumBands; ++i)
        (*out)[i] = kDaylightS0[i] + m1 * kDaylightS1[i] + m2 * kDaylightS2[i];
    return kStatusOk;
}

StatusCode ColorTemperatureWhite(double* xyz, int32_t kelvin)
{
    Spectrum light;
    const StatusCode status = SpectrumOfTemperature(&light, kelvin);
    if (status != kStatusOk) return status;
    return SpectrumWhiteXYZ(&light, &kObserver2Degree, xyz);
}

int32_t ColorTemperatureOf(ColorDataType code, const ColorValue& value)
{
    double colour[kColorValueChannels];
    ColorConvert(code, value, kColorXYZ, colour);
    ColorConvertCIE(kColorXYZ, colour, kColorYxy, colour);
    double u, v;
    UVOfYxy(colour, &u, &v);

    double best = kUnusable;
    int32_t result = kNoTemperature;
    for (int32_t kelvin = kGridFirst; kelvin <= kGridLast; kelvin += kGridStep) {
        double white[3];
        double cu = kUnusable, cv = kUnusable;
        if (ColorTemperatureWhite(white, kelvin) == kStatusOk) {
            ColorConvertCIE(kColorXYZ, white, kColorYxy, white);
            UVOfYxy(white, &cu, &cv);
        }
        const double distance = (cu - u) * (cu - u) + (cv - v) * (cv - v);
        if (distance < best) {
            best = distance;
            result = kelvin;
        }
    }
    return result;
}
