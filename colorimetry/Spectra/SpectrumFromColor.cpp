// Plausible spectra for a colour: the fixed colour basis, the three-box
// model with its XYZ matrix, and the affine fit through the four nearest
// entries of a sample table.
#include <algorithm>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "colorimetry/Spectra/SpectrumTables.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"

namespace {

constexpr int kNeighbours = 4;
constexpr double kFarAway = 3.4e38;

StatusCode ColourToXYZ(ColorDataType code, const ColorValue& value, double* xyz)
{
    return ColorConvertCIE(code, value.values, kColorXYZ, xyz);
}

// A box spectrum: 1 on [fullFrom, fullTo] nm, 0.5 on the given half bands,
// 0 elsewhere (a half band outside 380..730 is ignored).
Spectrum BoxSpectrum(int fullFrom, int fullTo, int halfBelow, int halfAbove)
{
    Spectrum box{};
    for (int i = 0; i < kSpectrumBands; ++i) {
        const int nm = kSpectrumFirstNm + kSpectrumStepNm * i;
        if (nm >= fullFrom && nm <= fullTo) box[i] = 1.0;
        if (nm == halfBelow || nm == halfAbove) box[i] = 0.5;
    }
    return box;
}

// The kept slot to give up: the largest distance, and of equal distances the
// later entry.
int WorstSlot(const double* distance, const int32_t* kept)
{
    int worst = 0;
    for (int k = 1; k < kNeighbours; ++k)
        if (distance[k] > distance[worst] || (distance[k] == distance[worst] && kept[k] > kept[worst]))
            worst = k;
    return worst;
}

// The indices of the four entries nearest to xyz: each entry replaces the kept
// one of largest distance when it is strictly nearer, so ties keep the
// earlier entry. False when fewer than four had a usable distance (NaN, or
// beyond 3.4e38).
bool FindNeighbours(const double* xyz, const double* table, int32_t count, int32_t* kept)
{
    double distance[kNeighbours];
    std::fill(distance, distance + kNeighbours, kFarAway);
    for (int k = 0; k < kNeighbours; ++k) kept[k] = -1 - k;
    for (int32_t entry = 0; entry < count; ++entry) {
        const double* e = table + 3 * entry;
        const double d = (e[0] - xyz[0]) * (e[0] - xyz[0]) + (e[1] - xyz[1]) * (e[1] - xyz[1]) +
                         (e[2] - xyz[2]) * (e[2] - xyz[2]);
        const int worst = WorstSlot(distance, kept);
        if (d < distance[worst]) {
            distance[worst] = d;
            kept[worst] = entry;
        }
    }
    return std::all_of(kept, kept + kNeighbours, [](int32_t entry) { return entry >= 0; });
}

}  // namespace

StatusCode SpectrumFromColor(ColorDataType code, const ColorValue& value, Spectrum* out)
{
    if (!out) return kStatusColorIllegalArgument;
    double xyz[3];
    const StatusCode status = ColourToXYZ(code, value, xyz);
    if (status != kStatusOk) return status;
    for (int i = 0; i < kSpectrumBands; ++i)
        (*out)[i] = 0.01 * (xyz[0] * kColorBasis[0][i] + xyz[1] * kColorBasis[1][i] +
                            xyz[2] * kColorBasis[2][i]);
    return kStatusOk;
}

StatusCode SpectrumModelInit(SpectrumModel* model, double* inverse)
{
    if (!model) return kStatusColorIllegalArgument;
    model->basis[0] = BoxSpectrum(590, 730, 580, 0);    // red
    model->basis[1] = BoxSpectrum(500, 570, 490, 580);  // green
    model->basis[2] = BoxSpectrum(380, 480, 490, 0);    // blue
    for (int j = 0; j < 3; ++j) {
        double xyz[3];
        SpectrumToXYZ(&model->basis[j], nullptr, nullptr, xyz);
        for (int r = 0; r < 3; ++r) model->xyz[3 * r + j] = xyz[r];
    }
    const StatusCode status = NumMatInvertGeneral(3, model->xyz, model->inverse);
    if (status != kStatusOk) return status;
    if (inverse) std::copy(model->inverse, model->inverse + 9, inverse);
    return kStatusOk;
}

StatusCode SpectrumFromColorModel(ColorDataType code, const ColorValue& value, const Spectrum* basis,
                                  const double* inverse, Spectrum* out)
{
    if (!basis || !inverse || !out) return kStatusColorIllegalArgument;
    double xyz[3];
    const StatusCode status = ColourToXYZ(code, value, xyz);
    if (status != kStatusOk) return status;
    double w[3];
    NumMatMulVec(3, inverse, xyz, w);
    for (int i = 0; i < kSpectrumBands; ++i)
        (*out)[i] = w[0] * basis[0][i] + w[1] * basis[1][i] + w[2] * basis[2][i];
    return kStatusOk;
}

StatusCode SpectrumFromColorNeighbours(ColorDataType code, const ColorValue& value, const Spectrum* spectra,
                                       const double* xyz, int32_t count, Spectrum* out)
{
    if (!spectra || !xyz || !out || count < kNeighbours) return kStatusColorIllegalArgument;
    double colour[3];
    StatusCode status = ColourToXYZ(code, value, colour);
    if (status != kStatusOk) return status;

    int32_t kept[kNeighbours];
    if (!FindNeighbours(colour, xyz, count, kept)) return kStatusColorIllegalArgument;
    double system[16];
    for (int r = 0; r < kNeighbours; ++r) {
        const double* e = xyz + 3 * kept[r];
        system[4 * r + 0] = e[0];
        system[4 * r + 1] = e[1];
        system[4 * r + 2] = e[2];
        system[4 * r + 3] = 1.0;
    }
    double inverse[16];
    status = NumMatInvertGeneral(kNeighbours, system, inverse);
    if (status != kStatusOk) return status;

    for (int i = 0; i < kSpectrumBands; ++i) {
        double values[kNeighbours], c[kNeighbours];
        for (int r = 0; r < kNeighbours; ++r) values[r] = spectra[kept[r]][i];
        NumMatMulVec(kNeighbours, inverse, values, c);
        (*out)[i] = c[0] * colour[0] + c[1] * colour[1] + c[2] * colour[2] + c[3];
    }
    return kStatusOk;
}
