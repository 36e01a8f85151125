// The 36 bands made from samples at other wavelengths: a reflectance's value
// at each band, an emission's energy in each band (a line between two band
// wavelengths counts), checked against an independent fine integration of
// the linear interpolation, the built-in F8 band values, and non-finite and
// huge samples.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "colorimetry/Spectra/Spectrum.h"

namespace {

struct Samples {
    std::vector<double> nm;
    std::vector<double> values;
};

// Samples from first to last nm in steps, each value(nm).
template <typename Value>
Samples SampleAt(double first, double last, double step, Value value)
{
    Samples samples;
    for (double nm = first; nm <= last + 1e-9; nm += step) {
        samples.nm.push_back(nm);
        samples.values.push_back(value(nm));
    }
    return samples;
}

// The linear interpolation of the samples at nm (nearest end outside).
double Interpolated(const Samples& s, double nm)
{
    if (nm <= s.nm.front()) return s.values.front();
    if (nm >= s.nm.back()) return s.values.back();
    size_t upper = 1;
    while (s.nm[upper] < nm) ++upper;
    const double t = (nm - s.nm[upper - 1]) / (s.nm[upper] - s.nm[upper - 1]);
    return s.values[upper - 1] + t * (s.values[upper] - s.values[upper - 1]);
}

// The band's mean by the midpoint rule at 0.001 nm over the part of its
// 10 nm that the samples cover.
double FineBandMean(const Samples& s, int band)
{
    const double low = std::max(375.0 + 10 * band, s.nm.front()), high = std::min(385.0 + 10 * band, s.nm.back());
    if (!(high > low)) return Interpolated(s, 380.0 + 10 * band);
    const int steps = int(std::lround((high - low) / 0.001));
    double sum = 0;
    for (int k = 0; k < steps; ++k) sum += Interpolated(s, low + (k + 0.5) * (high - low) / steps);
    return sum / steps;
}

TEST(SpectrumFromEmissionSamples, EachBandHoldsTheMeanOfItsTenNanometres)
{
    const auto wavy = [](double nm) { return 50 + 40 * std::sin(nm / 7.0); };
    const auto lines = [](double nm) {
        const int whole = int(std::lround(nm));
        return whole == 405 || whole == 436 || whole == 546 ? 300.0 : 20.0;
    };
    const struct {
        const char* what;
        Samples samples;
    } cases[] = {
        {"5 nm, 380 to 780", SampleAt(380, 780, 5, wavy)},
        {"5 nm, 360 to 830", SampleAt(360, 830, 5, wavy)},
        {"1 nm with lines", SampleAt(380, 780, 1, lines)},
        {"2 nm from 401 to 699", SampleAt(401, 699, 2, wavy)},
        {"5 nm with lines", SampleAt(380, 730, 5, lines)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spectrum bands{};
        ASSERT_EQ(SpectrumFromEmissionSamples(int32_t(c.samples.nm.size()), c.samples.nm.data(),
                                              c.samples.values.data(), &bands),
                  kStatusOk);
        for (int band = 0; band < kSpectrumBands; ++band)
            EXPECT_NEAR(bands[size_t(band)], FineBandMean(c.samples, band), 1e-6) << 380 + 10 * band << " nm";
    }
}

TEST(SpectrumFromEmissionSamples, SamplesAsFarApartAsTheBandsAreTakenAtTheBands)
{
    // 10 nm on the bands, 10 nm between them, 20 nm: as SpectrumFromSamples.
    for (const Samples& samples : {SampleAt(380, 730, 10, [](double nm) { return nm / 3; }),
                                   SampleAt(385, 725, 10, [](double nm) { return nm * nm / 1000; }),
                                   SampleAt(380, 740, 20, [](double nm) { return 900 - nm; })}) {
        Spectrum emission{}, reflectance{};
        ASSERT_EQ(SpectrumFromEmissionSamples(int32_t(samples.nm.size()), samples.nm.data(), samples.values.data(),
                                              &emission),
                  kStatusOk);
        ASSERT_EQ(SpectrumFromSamples(int32_t(samples.nm.size()), samples.nm.data(), samples.values.data(),
                                      &reflectance),
                  kStatusOk);
        EXPECT_EQ(emission, reflectance);
    }
}

// The built-in F8 is the CIE table's 10 nm band values (0.25, 0.5, 0.25 of
// the 5 nm samples), which is the mean of the interpolated table over each
// band: the CIE F8 table at 5 nm gives the built-in bands from 390 nm on.
TEST(SpectrumFromEmissionSamples, TheCieF8TableGivesTheBuiltInF8)
{
    const double f8[] = {1.21,  1.50,  1.81,  2.13,  3.17,  13.08, 3.83,  3.45,  3.86,  4.42,  5.09,  34.10, 12.42, 7.68,
                         8.60,  9.46,  10.24, 10.84, 11.33, 11.71, 11.98, 12.17, 12.28, 12.32, 12.35, 12.44, 12.55, 12.68,
                         12.77, 12.72, 12.60, 12.43, 12.22, 28.96, 16.51, 11.79, 11.76, 11.77, 11.84, 14.61, 16.11, 12.34,
                         12.53, 12.72, 12.92, 13.12, 13.34, 13.61, 13.87, 14.07, 14.20, 14.16, 14.13, 14.34, 14.50, 14.46,
                         14.00, 12.58, 10.99, 9.98,  9.22,  8.62,  8.07,  7.39,  6.71,  6.16,  5.63,  5.03,  4.46,  4.02,
                         3.66,  3.36,  3.09,  2.85,  2.65,  2.51,  2.37,  2.15,  1.89,  1.61,  1.32};
    std::vector<double> nm;
    for (int k = 0; k < int(std::size(f8)); ++k) nm.push_back(380 + 5 * k);
    Spectrum bands{};
    ASSERT_EQ(SpectrumFromEmissionSamples(int32_t(nm.size()), nm.data(), f8, &bands), kStatusOk);
    for (int band = 1; band < kSpectrumBands; ++band)
        EXPECT_NEAR(bands[size_t(band)], kIlluminantF8[size_t(band)], 1e-9) << 380 + 10 * band << " nm";
    // Where the table begins the band is its mean over 380 to 385 nm.
    EXPECT_NEAR(bands[0], (1.21 + 1.50) / 2, 1e-12);
}

TEST(SpectrumFromEmissionSamples, NonFiniteAndHugeSamples)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    Samples samples = SampleAt(380, 730, 5, [](double) { return 1.0; });
    Spectrum bands{};
    // A NaN touches only the bands whose 10 nm hold it.
    samples.values[10] = nan;  // 430 nm
    ASSERT_EQ(SpectrumFromEmissionSamples(int32_t(samples.nm.size()), samples.nm.data(), samples.values.data(),
                                          &bands),
              kStatusOk);
    for (int band = 0; band < kSpectrumBands; ++band) EXPECT_EQ(std::isnan(bands[size_t(band)]), band == 5) << band;
    samples.values[10] = inf;
    ASSERT_EQ(SpectrumFromEmissionSamples(int32_t(samples.nm.size()), samples.nm.data(), samples.values.data(),
                                          &bands),
              kStatusOk);
    EXPECT_TRUE(std::isinf(bands[5]));
    EXPECT_EQ(bands[4], 1.0);
    // The largest values do not overflow on the way.
    for (double sign : {1.0, -1.0}) {
        for (double& v : samples.values) v = sign * 1.7e308;
        ASSERT_EQ(SpectrumFromEmissionSamples(int32_t(samples.nm.size()), samples.nm.data(), samples.values.data(),
                                              &bands),
                  kStatusOk);
        for (double b : bands) EXPECT_DOUBLE_EQ(b, sign * 1.7e308);
    }
    for (double& v : samples.values) v = 1e300;
    samples.values[20] = -1e300;
    ASSERT_EQ(SpectrumFromEmissionSamples(int32_t(samples.nm.size()), samples.nm.data(), samples.values.data(),
                                          &bands),
              kStatusOk);
    for (double b : bands) EXPECT_TRUE(std::isfinite(b));
    EXPECT_NEAR(bands[10], 0.0, 1e286);
    // Samples that make no spectrum, as for a reflectance.
    const double two[] = {500, 500}, values[] = {1, 2};
    EXPECT_EQ(SpectrumFromEmissionSamples(2, two, values, &bands), kStatusIllegalArgument);
    EXPECT_EQ(SpectrumFromEmissionSamples(1, two, values, &bands), kStatusIllegalArgument);
    const double beyond[] = {740, 745};
    EXPECT_EQ(SpectrumFromEmissionSamples(2, beyond, values, &bands), kStatusIllegalArgument);
    EXPECT_EQ(SpectrumFromEmissionSamples(2, nullptr, values, &bands), kStatusIllegalArgument);
}

} // namespace
