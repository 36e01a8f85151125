// The weighting tables of the built-in density standards, as 32-bit floats,
// 380 to 730 nm: DIN, DIN narrow band, SPI and ANSI status I are given in
// full here; ANSI status A, E and T and the shared visual row are the same
// numbers as the colour layer's density filter sets (SpectrumDensityTables.cpp,
// which says where they come from).
#include <algorithm>

#include "colorimetry/CMetry/Internals/DensityFilter.h"
#include "colorimetry/Spectra/SpectrumTables.h"

namespace Corvane::CMetry::Internals {

namespace {

constexpr int BandOf(int nanometres)
{
    return (nanometres - 380) / 10;
}

using Row = float[kDensityBands];

// The DIN 16536 kernel (1.5, 4, 8, 10, 8, 4, 1.5) / 37 centred on the
// wavelength.
void DinRow(Row& row, int centreNm)
{
    constexpr float kernel[7] = {1.5f / 37, 4.0f / 37, 8.0f / 37, 10.0f / 37, 8.0f / 37, 4.0f / 37, 1.5f / 37};
    for (int k = 0; k < 7; ++k) row[BandOf(centreNm) - 3 + k] = kernel[k];
}

// Consecutive weights from a first wavelength on.
template <std::size_t N>
void Weights(Row& row, int firstNm, const float (&weights)[N])
{
    for (std::size_t k = 0; k < N; ++k) row[BandOf(firstNm) + static_cast<int>(k)] = weights[k];
}

void FromColourLayer(DensityWeightTable& table, const double (&rows)[3][kSpectrumBands])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < kDensityBands; ++j) table[i + 1][j] = static_cast<float>(rows[i][j]);
}

struct BuiltInTables {
    DensityWeightTable standards[7] = {};

    BuiltInTables()
    {
        for (DensityWeightTable& table : standards)
            for (int j = 0; j < kDensityBands; ++j) table[kFilterVisual][j] = static_cast<float>(kDensityWeightsVisual[j]);

        DensityWeightTable& din = standards[static_cast<int>(DensityStandardType::DIN)];
        DinRow(din[kFilterRed], 620);
        DinRow(din[kFilterGreen], 530);
        DinRow(din[kFilterBlue], 430);

        DensityWeightTable& dinNB = standards[static_cast<int>(DensityStandardType::DINNB)];
        dinNB[kFilterRed][BandOf(620)] = 1.0f;
        dinNB[kFilterGreen][BandOf(530)] = 1.0f;
        dinNB[kFilterBlue][BandOf(430)] = 1.0f;

        FromColourLayer(standards[static_cast<int>(DensityStandardType::ANSIA)], kDensityWeightsAnsiA);
        FromColourLayer(standards[static_cast<int>(DensityStandardType::ANSIE)], kDensityWeightsAnsiE);
        FromColourLayer(standards[static_cast<int>(DensityStandardType::ANSIT)], kDensityWeightsAnsiT);

        DensityWeightTable& ansiI = standards[static_cast<int>(DensityStandardType::ANSII)];
        constexpr float kAnsiIRedGreen[6] = {-0.002876f, -0.012818f, 0.515694f,
                                             0.515694f,  -0.012818f, -0.002876f};
        Weights(ansiI[kFilterRed], 600, kAnsiIRedGreen);
        Weights(ansiI[kFilterGreen], 510, kAnsiIRedGreen);
        constexpr float kAnsiIBlue[7] = {-0.000064f, -0.018503f, 0.156734f, 0.723666f,
                                         0.156734f, -0.018503f, -0.000064f};
        Weights(ansiI[kFilterBlue], 400, kAnsiIBlue);

        DensityWeightTable& spi = standards[static_cast<int>(DensityStandardType::SPI)];
        constexpr float kSpiRed[8] = {0.00076974f, 0.00378494f, 0.0548682f, 0.468679f,
                                      0.424840f, 0.0422445f, 0.00414065f, 0.00067339f};
        constexpr float kSpiGreen[8] = {0.00036493f, 0.00292893f, 0.0330901f, 0.395635f,
                                        0.491479f, 0.0699320f, 0.00531376f, 0.00125661f};
        constexpr float kSpiBlue[9] = {0.0001496f, 0.0008944f, 0.003028f, 0.123058f, 0.481567f,
                                       0.365737f, 0.0207319f, 0.00403653f, 0.00079683f};
        Weights(spi[kFilterRed], 590, kSpiRed);
        Weights(spi[kFilterGreen], 500, kSpiGreen);
        Weights(spi[kFilterBlue], 390, kSpiBlue);
    }
};

}  // namespace

const DensityWeightTable& BuiltInDensityWeights(DensityStandardType standard)
{
    static const BuiltInTables tables;
    return tables.standards[static_cast<int>(standard)];
}

}  // namespace Corvane::CMetry::Internals
