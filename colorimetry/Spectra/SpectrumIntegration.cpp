// Tristimulus integration of spectra against an illuminant and an observer,
// relative (white Y = 100) and absolute, the white of an emission, and the
// small band-by-band helpers.
#include <algorithm>
#include <cmath>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"

namespace {

// A null observer selects kObserver2Degree. The result is a reference, so a caller's own observer
// must outlive its use.
const SpectralObserver& ObserverOrDefault(const SpectralObserver* observer)
{
    return observer ? *observer : kObserver2Degree;
}

// The three sums of the spectrum against the observer's tables.
void ObserverSums(const Spectrum& spectrum, const SpectralObserver& observer, double* sums)
{
    sums[0] = sums[1] = sums[2] = 0.0;
    for (int i = 0; i < kSpectrumBands; ++i) {
        sums[0] += spectrum[i] * observer.x[i];
        sums[1] += spectrum[i] * observer.y[i];
        sums[2] += spectrum[i] * observer.z[i];
    }
}

}  // namespace

// A null illuminant means kIlluminantD50. The sums for the sample and for the bare light run over
// the same bands and weights, so the light's overall scale cancels in the division. The light must
// have a non-zero Y sum, since that is the divisor.
StatusCode SpectrumToXYZ(const Spectrum* reflectance, const Spectrum* illuminant,
                         const SpectralObserver* observer, double* xyz, double* whiteXYZ)
{
    if (!reflectance || !xyz) return kStatusColorIllegalArgument;
    const Spectrum& light = illuminant ? *illuminant : kIlluminantD50;
    const SpectralObserver& obs = ObserverOrDefault(observer);
    double white[3] = {0.0, 0.0, 0.0};
    double sums[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < kSpectrumBands; ++i) {
        // With a reflectance of 0.5 in each band, the sums are half the white sums and Y comes out
        // as 50, however strong the light is.
        const double lit = (*reflectance)[i] * light[i];
        sums[0] += lit * obs.x[i];
        sums[1] += lit * obs.y[i];
        sums[2] += lit * obs.z[i];
        white[0] += light[i] * obs.x[i];
        white[1] += light[i] * obs.y[i];
        white[2] += light[i] * obs.z[i];
    }
    // 100 * (sum / white Y): a perfect reflector gets Y = 100 exactly.
    for (int c = 0; c < 3; ++c) xyz[c] = 100.0 * (sums[c] / white[1]);
    if (whiteXYZ) {
        whiteXYZ[0] = 100.0 * (white[0] / white[1]);
        // Set directly, because 100 * (white Y / white Y) is 100 by definition.
        whiteXYZ[1] = 100.0;
        whiteXYZ[2] = 100.0 * (white[2] / white[1]);
    }
    return kStatusOk;
}

StatusCode SpectrumToColor(const Spectrum* reflectance, const Spectrum* illuminant,
                           const SpectralObserver* observer, ColorDataType code, double* out)
{
    // A local XYZ leaves out untouched when the integration fails.
    double xyz[3];
    const StatusCode status = SpectrumToXYZ(reflectance, illuminant, observer, xyz);
    if (status != kStatusOk) return status;
    return ColorConvertCIE(kColorXYZ, xyz, code, out);
}

// The emission takes the place of the reflectance and kIlluminantE that of the light, so the
// divisor does not depend on the emission. Doubling the emission therefore doubles the result,
// unlike in SpectrumWhiteXYZ.
StatusCode SpectrumToXYZAbsolute(const Spectrum* emission, const SpectralObserver* observer, double* xyz)
{
    const StatusCode status = SpectrumToXYZ(emission, &kIlluminantE, observer, xyz);
    if (status != kStatusOk) return status;
    for (int c = 0; c < 3; ++c) xyz[c] *= kSpectrumAbsoluteScale;
    return kStatusOk;
}

StatusCode SpectrumToColorAbsolute(const Spectrum* emission, const SpectralObserver* observer,
                                   ColorDataType code, double* out)
{
    double xyz[3];
    const StatusCode status = SpectrumToXYZAbsolute(emission, observer, xyz);
    if (status != kStatusOk) return status;
    return ColorConvertCIE(kColorXYZ, xyz, code, out);
}

// Only the ratios of the sums survive: sums of 48, 50 and 40 give 96, 100 and 80, and so do sums
// twice as large. Each sum must reach 1, so a very dim emission is refused; ColorTemperatureOf
// passes over a grid temperature that fails here.
StatusCode SpectrumWhiteXYZ(const Spectrum* emission, const SpectralObserver* observer, double* xyz)
{
    if (!emission || !xyz) return kStatusColorIllegalArgument;
    double sums[3];
    ObserverSums(*emission, ObserverOrDefault(observer), sums);
    // Also refuses NaN sums.
    if (!(sums[0] >= 1.0 && sums[1] >= 1.0 && sums[2] >= 1.0)) return kStatusColorIllegalArgument;
    xyz[0] = sums[0] * 100.0 / sums[1];
    xyz[1] = 100.0;
    xyz[2] = sums[2] * 100.0 / sums[1];
    return kStatusOk;
}

StatusCode SpectrumCopy(const Spectrum* source, Spectrum* destination)
{
    if (!source || !destination) return kStatusColorIllegalArgument;
    *destination = *source;
    return kStatusOk;
}

// The output may be either input, since each band is read before it is written.
StatusCode SpectrumMultiply(const Spectrum* a, const Spectrum* b, Spectrum* out)
{
    if (!a || !b || !out) return kStatusColorIllegalArgument;
    for (int i = 0; i < kSpectrumBands; ++i) (*out)[i] = (*a)[i] * (*b)[i];
    return kStatusOk;
}

// The tolerance is inclusive. A NaN band makes the spectra unequal, even when a spectrum is
// compared with itself, and so do equal infinities, whose difference is NaN.
int SpectrumEquals(const Spectrum* a, const Spectrum* b, double tolerance)
{
    if (!a || !b) return 0;
    for (int i = 0; i < kSpectrumBands; ++i)
        if (!(std::fabs((*a)[i] - (*b)[i]) <= tolerance)) return 0;
    return 1;
}

StatusCode SpectrumToColorValue(const Spectrum* spectrum, ColorDataType code, ColorValue* out)
{
    if (!spectrum || !out) return kStatusColorIllegalArgument;
    // Channels that the conversion does not write stay 0. The type is set before any step that can
    // fail, so it holds the requested code even on an error.
    std::fill(out->values, out->values + kColorValueChannels, 0.0);
    out->type = code;
    // Densities are weighted from the bands themselves, so this branch must come before the
    // reduction to XYZ.
    if (code == kColorDens) return SpectrumToStatusDensities(spectrum, nullptr, out->values);
    double xyz[3];
    const StatusCode status = SpectrumToXYZ(spectrum, nullptr, nullptr, xyz);
    if (status != kStatusOk) return status;
    if (ColorIsColorimetric(code)) return ColorConvertCIE(kColorXYZ, xyz, code, out->values);
    // ColorConvert takes a whole ColorValue, so the three XYZ numbers are wrapped in one whose
    // other channels are zero.
    ColorValue value{};
    std::copy(xyz, xyz + 3, value.values);
    value.type = kColorXYZ;
    return ColorConvert(kColorXYZ, value, code, out->values);
}
