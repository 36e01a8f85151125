// A 36-band spectrum from samples at any wavelengths: measurement files give
// spectra at 5 nm steps, from 360 nm, up to 830 nm and so on, and every band
// must hold the value at its own wavelength.
#include "colorimetry/Spectra/Spectrum.h"

namespace {

constexpr double kFirstBand = 380.0;
constexpr double kBandStep = 10.0;
constexpr double kLastBand = kFirstBand + kBandStep * (kSpectrumBands - 1);

} // namespace

StatusCode SpectrumFromSamples(int32_t count, const double* wavelengths, const double* values, Spectrum* out)
{
    if (wavelengths == nullptr || values == nullptr || out == nullptr || count < 2) return kStatusIllegalArgument;
    for (int32_t i = 1; i < count; ++i)
        if (!(wavelengths[i] > wavelengths[i - 1])) return kStatusIllegalArgument;
    if (wavelengths[0] > kLastBand || wavelengths[count - 1] < kFirstBand) return kStatusIllegalArgument;
    int32_t upper = 1;  // the first sample above the band, once there is one
    for (int band = 0; band < kSpectrumBands; ++band) {
        const double nm = kFirstBand + kBandStep * band;
        if (nm <= wavelengths[0]) {
            (*out)[band] = values[0];
            continue;
        }
        if (nm >= wavelengths[count - 1]) {
            (*out)[band] = values[count - 1];
            continue;
        }
        while (wavelengths[upper] < nm) ++upper;
        const double w0 = wavelengths[upper - 1], w1 = wavelengths[upper];
        const double t = (nm - w0) / (w1 - w0);
        (*out)[band] = values[upper - 1] + t * (values[upper] - values[upper - 1]);
    }
    return kStatusOk;
}
