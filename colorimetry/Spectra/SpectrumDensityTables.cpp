// The density weighting tables at 10 nm, 380 to 730 nm, and the built-in
// density filter sets made from them (rows in channel order red, green, blue,
// visual). ANSI status A, E and T are 10 nm weights of the ISO 5-3 spectral
// products, each colour row summing to 1; the visual row (ISO visual density)
// sums to 100. Band ranges, peaks, the most negative edge weights and nine
// visual values are reference values kept exactly; every other value is a
// reconstruction: Lagrange weights of the 1 nm ISO 5-3 products, which
// reproduce all the reference values. The exact published weights are not
// known; on the fourteen built-in ink spectra these differ from the plainly
// normalised 10 nm ISO 5-3 products by at most 0.0023 D. DIN is a seven-point
// kernel and DIN narrow band a single weight per channel.
#include "colorimetry/Spectra/Spectrum.h"
#include "colorimetry/Spectra/SpectrumTables.h"

// ANSI status A, red, green, blue.
constexpr double kDensityWeightsAnsiA[3][kSpectrumBands] = {
    // red
    {
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, -0.000002, -0.001169, -0.002997, 0.160091,
        0.337973, 0.254456, 0.138739, 0.065469, 0.027273, 0.011885,
        0.004979, 0.002020, 0.000807, 0.000308, 0.000130, 0.000038,
    },
    // green
    {
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000001, -0.000114,
        -0.002564, 0.029343, 0.191238, 0.314337, 0.258319, 0.141244,
        0.053597, 0.012940, 0.001622, 0.000054, -0.000018, 0.000001,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
    },
    // blue
    {
        0.000000, 0.000000, -0.000025, -0.003725, 0.031960, 0.207792,
        0.323954, 0.265154, 0.135978, 0.037268, 0.001820, -0.000155,
        -0.000022, 0.000001, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
    },
};

// ANSI status E.
constexpr double kDensityWeightsAnsiE[3][kSpectrumBands] = {
    // red
    {
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000001, 0.000000,
        0.000029, -0.000427, -0.003695, 0.114815, 0.307130, 0.272924,
        0.173605, 0.080367, 0.031981, 0.015210, 0.004948, 0.001529,
        0.000912, 0.000478, 0.000160, 0.000032, 0.000000, 0.000001,
    },
    // green
    {
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, -0.000011, -0.000095, 0.001724, 0.009626,
        0.054670, 0.128802, 0.175928, 0.189941, 0.167864, 0.125978,
        0.080114, 0.042081, 0.017142, 0.004813, 0.001253, 0.000161,
        0.000009, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
    },
    // blue
    {
        0.000393, 0.005361, 0.024208, 0.058367, 0.111990, 0.157934,
        0.187024, 0.174629, 0.143418, 0.088860, 0.035165, 0.011060,
        0.001598, -0.000016, 0.000008, 0.000000, 0.000001, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
    },
};

// ANSI status T: red as status E, green as status E but for five values.
constexpr double kDensityWeightsAnsiT[3][kSpectrumBands] = {
    // red
    {
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000001, 0.000000,
        0.000029, -0.000427, -0.003695, 0.114815, 0.307130, 0.272924,
        0.173605, 0.080367, 0.031981, 0.015210, 0.004948, 0.001529,
        0.000912, 0.000478, 0.000160, 0.000032, 0.000000, 0.000001,
    },
    // green
    {
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, -0.000011, -0.000096, 0.001727, 0.009626,
        0.054670, 0.128804, 0.175926, 0.189941, 0.167863, 0.125978,
        0.080114, 0.042081, 0.017142, 0.004813, 0.001253, 0.000161,
        0.000009, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
    },
    // blue
    {
        0.000385, 0.002101, 0.008325, 0.024537, 0.055299, 0.085312,
        0.114500, 0.132634, 0.140388, 0.136506, 0.119329, 0.091467,
        0.055988, 0.025724, 0.007473, 0.000026, 0.000007, -0.000002,
        0.000000, 0.000001, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
        0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000,
    },
};

// The visual row shared by every standard, summing to 100.
constexpr double kDensityWeightsVisual[kSpectrumBands] = {
    0.0000000, 0.0000000, 0.0005454, 0.0019660, 0.0077843, 0.0265271,
    0.0611923, 0.1165530, 0.2102943, 0.3616042, 0.6215687, 1.0394509,
    1.7921800, 3.0801745, 4.7710894, 6.3227877, 7.6002017, 8.5689400,
    9.2229321, 9.4578400, 9.2284581, 8.5416882, 7.5473600, 6.3570726,
    5.0720135, 3.7050781, 2.5626179, 1.6367700, 0.9723230, 0.5302580,
    0.2921952, 0.1458830, 0.0753460, 0.0397892, 0.0194993, 0.0100163,
};

namespace {

// A DIN 16536 channel: the kernel (1.5, 4, 8, 10, 8, 4, 1.5) / 37 centred on
// the wavelength; the narrow-band channel is the single weight 1 there.
struct DinRow {
    double weights[kSpectrumBands];
};

constexpr int BandOf(int nanometres)
{
    return (nanometres - kSpectrumFirstNm) / kSpectrumStepNm;
}

constexpr DinRow DinKernel(int centreNm)
{
    constexpr double kernel[7] = {1.5 / 37, 4.0 / 37, 8.0 / 37, 10.0 / 37, 8.0 / 37, 4.0 / 37, 1.5 / 37};
    DinRow row{};
    for (int k = 0; k < 7; ++k) row.weights[BandOf(centreNm) - 3 + k] = kernel[k];
    return row;
}

constexpr DinRow DinNarrowBand(int centreNm)
{
    DinRow row{};
    row.weights[BandOf(centreNm)] = 1.0;
    return row;
}

// A set of three colour rows and the visual row divided by 100.
constexpr DensityFilterSet MakeSet(const double* red, const double* green, const double* blue)
{
    DensityFilterSet set{};
    for (int j = 0; j < kSpectrumBands; ++j) {
        set.weights[0][j] = red[j];
        set.weights[1][j] = green[j];
        set.weights[2][j] = blue[j];
        set.weights[3][j] = kDensityWeightsVisual[j] / 100.0;
    }
    return set;
}

constexpr DinRow kDinRed = DinKernel(620), kDinGreen = DinKernel(530), kDinBlue = DinKernel(430);
constexpr DinRow kDinNBRed = DinNarrowBand(620), kDinNBGreen = DinNarrowBand(530),
                 kDinNBBlue = DinNarrowBand(430);

}  // namespace

const DensityFilterSet kDensityFilterSets[kDensityFilterSetCount] = {
    MakeSet(kDensityWeightsAnsiA[0], kDensityWeightsAnsiA[1], kDensityWeightsAnsiA[2]),
    MakeSet(kDensityWeightsAnsiT[0], kDensityWeightsAnsiT[1], kDensityWeightsAnsiT[2]),
    MakeSet(kDinRed.weights, kDinGreen.weights, kDinBlue.weights),
    MakeSet(kDinNBRed.weights, kDinNBGreen.weights, kDinNBBlue.weights),
};
