// A 36-band spectrum from samples at any wavelengths: measurement files give
// spectra at 5 nm steps, from 360 nm, up to 830 nm and so on. A reflectance
// band holds the value at its own wavelength; an emission band holds the
// energy of its 10 nm, so that a line between two band wavelengths counts.
#include <algorithm>

#include "colorimetry/Spectra/Spectrum.h"

namespace {

constexpr double kFirstBand = 380.0;
constexpr double kBandStep = 10.0;
constexpr double kLastBand = kFirstBand + kBandStep * (kSpectrumBands - 1);

// Samples that can make bands: at least two, rising, not all outside the bands.
bool UsableSamples(int32_t count, const double* wavelengths, const double* values, const Spectrum* out)
{
    if (wavelengths == nullptr || values == nullptr || out == nullptr || count < 2) return false;
    for (int32_t i = 1; i < count; ++i)
        if (!(wavelengths[i] > wavelengths[i - 1])) return false;
    return !(wavelengths[0] > kLastBand || wavelengths[count - 1] < kFirstBand);
}

// The value at a of the line from (w0, v0) to (w1, v1); at a sample its
// value itself, so that an infinite sample does not spoil its neighbour.
double LineValue(double w0, double v0, double w1, double v1, double a)
{
    const double t = (a - w0) / (w1 - w0);
    if (t <= 0) return v0;
    if (t >= 1) return v1;
    return v0 * (1 - t) + v1 * t;
}

} // namespace

StatusCode SpectrumFromEmissionSamples(int32_t count, const double* wavelengths, const double* values, Spectrum* out)
{
    if (!UsableSamples(count, wavelengths, values, out)) return kStatusIllegalArgument;
    double closest = wavelengths[1] - wavelengths[0];
    for (int32_t i = 2; i < count; ++i) closest = std::min(closest, wavelengths[i] - wavelengths[i - 1]);
    // Samples as far apart as the bands or further: each band at its wavelength.
    if (!(closest < kBandStep)) return SpectrumFromSamples(count, wavelengths, values, out);
    SpectrumFromSamples(count, wavelengths, values, out);
    int32_t first = 1;  // the first sample interval that may reach into the band
    for (int band = 0; band < kSpectrumBands; ++band) {
        const double nm = kFirstBand + kBandStep * band;
        // The band's width as far as the samples reach; a band beyond them
        // keeps the nearest end sample.
        const double low = std::max(nm - kBandStep / 2, wavelengths[0]);
        const double high = std::min(nm + kBandStep / 2, wavelengths[count - 1]);
        if (!(high > low)) continue;
        // The mean of the line over each piece of the band, weighted by the
        // piece's share of it; the halves and shares keep values near the
        // largest double from overflowing.
        double mean = 0;
        while (first < count - 1 && wavelengths[first] <= low) ++first;
        for (int32_t i = first; i < count && wavelengths[i - 1] < high; ++i) {
            const double a = std::max(low, wavelengths[i - 1]), b = std::min(high, wavelengths[i]);
            if (!(b > a)) continue;
            const double w0 = wavelengths[i - 1], w1 = wavelengths[i];
            const double fa = LineValue(w0, values[i - 1], w1, values[i], a);
            const double fb = LineValue(w0, values[i - 1], w1, values[i], b);
            mean += (b - a) / (high - low) * (fa / 2 + fb / 2);
        }
        (*out)[band] = mean;
    }
    return kStatusOk;
}

StatusCode SpectrumFromSamples(int32_t count, const double* wavelengths, const double* values, Spectrum* out)
{
    if (!UsableSamples(count, wavelengths, values, out)) return kStatusIllegalArgument;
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
