// The multicolour predictor: building the transmittances from the solids and
// the paper, and the layered filter model of one device value.
#include "filters/Multicolour/MultiColorPredictor.h"

#include "colordata/Curves/CurveSet.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// Predicts the colour of a device value by treating each colorant as a filter laid over the paper.
// Creation interpolates the solids and the bare paper from the given sets and stores one row of
// transmittances per colorant, with the paper last. Prediction starts from the paper row and
// multiplies in the colorants in channel order, which matters because ink already down weakens the
// next. The same loops serve three XYZ factors or a full spectrum; dimension tells which.
constexpr double kD50White[3] = {96.42, 100.0, 82.49};
// Keeps factors above zero, so that dividing by the paper is always possible.
constexpr double kMinFactor = 1e-6;
constexpr double kMaxFactor = 10.0;
// Half a percent of light always comes back, however much ink is down.
constexpr double kFloor = 0.005;

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using OwnedSet = std::unique_ptr<ColorDataSet, SetDeleter>;

// One interpolated colour as factors of the D50 white (colorimetric data) or
// as the spectrum itself.
StatusCode FactorsAt(const ColorDataSet* deviceSet, const ColorDataSet* colourSet, const double* device,
                     ColorDataType dataSpace, int dimension, double* factors)
{
    double row[kSpectrumBands] = {};
    const StatusCode status = DataSetInterpolateIndexed(deviceSet, colourSet, device, row, nullptr, nullptr);
    if (status != kStatusOk) return status;
    if (dimension == kSpectrumBands) {
        std::copy(row, row + kSpectrumBands, factors);
        return kStatusOk;
    }
    double xyz[3] = {row[0], row[1], row[2]};
    const StatusCode converted = ColorConvertCIE(dataSpace, xyz, kColorXYZ, xyz);
    if (converted != kStatusOk) return converted;
    // XYZ of 48.21, 50 and 41.245 becomes 0.5 in each factor, which puts colorimetric data on the
    // same scale as a reflectance.
    for (int k = 0; k < 3; ++k) factors[k] = xyz[k] / kD50White[k];
    return kStatusOk;
}

} // namespace

StatusCode MultiColorPredictorCreate(const ColorDataSet* deviceSet, const ColorDataSet* colourSet,
                                     ColorDataType outputSpace, MultiColorPredictor** out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    if (deviceSet == nullptr || colourSet == nullptr) return kStatusIllegalArgument;
    const ColorDataType dataSpace = DataSetGetColorSpace(colourSet);
    if (dataSpace != kColorSpkt && ColorIsColorimetric(dataSpace) == 0) return kStatusIllegalColorType;
    const int16_t n = ColorGetChannelCount(DataSetGetColorSpace(deviceSet));
    if (n < 1 || n > kColorValueChannels) return kStatusIllegalColorType;
    const int dimension = dataSpace == kColorSpkt ? kSpectrumBands : 3;

    // One row for each of the n colorants, then row n for the paper.
    OwnedSet set(DataSetCreate(dimension == kSpectrumBands ? kColorSpkt : kColorXYZ, n + 1, n + 1));
    if (set == nullptr) return kStatusOutOfMemory;
    double paper[kSpectrumBands] = {};
    {
        // All channels at zero stand for bare paper.
        double device[kColorValueChannels] = {};
        const StatusCode status = FactorsAt(deviceSet, colourSet, device, dataSpace, dimension, paper);
        if (status != kStatusOk) return status;
        for (int k = 0; k < dimension; ++k) paper[k] = std::clamp(paper[k], kMinFactor, kMaxFactor);
    }
    for (int16_t b = 0; b < n; ++b) {
        double device[kColorValueChannels] = {};
        device[b] = 100;
        double row[kSpectrumBands] = {};
        const StatusCode status = FactorsAt(deviceSet, colourSet, device, dataSpace, dimension, row);
        if (status != kStatusOk) return status;
        // Dividing by the paper leaves the ink's own share, since the prediction multiplies the
        // paper back in. Paper 0.8 and solid 0.2 give 0.25.
        for (int k = 0; k < dimension; ++k) row[k] = std::clamp(row[k] / paper[k], kMinFactor, kMaxFactor);
        const StatusCode stored = DataSetSetValues(set.get(), b, row);
        if (stored != kStatusOk) return stored;
    }
    const StatusCode stored = DataSetSetValues(set.get(), n, paper);
    if (stored != kStatusOk) return stored;

    // Allocated last: if this fails, the table still belongs to its local owner and is freed.
    auto* predictor = new (std::nothrow) MultiColorPredictor;
    if (predictor == nullptr) return kStatusOutOfMemory;
    predictor->transmittances = set.release();
    predictor->dataSpace = dataSpace;
    // An output space of 0 means Lab.
    predictor->outputSpace = outputSpace != 0 ? outputSpace : kColorLab;
    predictor->n = n;
    predictor->dimension = static_cast<int16_t>(dimension);
    *out = predictor;
    return kStatusOk;
}

StatusCode MultiColorPredictorPredict(const MultiColorPredictor* predictor, const double* device, double* result)
{
    if (predictor == nullptr || predictor->transmittances == nullptr || device == nullptr || result == nullptr)
        return kStatusIllegalArgument;
    const int dimension = predictor->dimension;
    double r[kSpectrumBands];
    std::fill(r, r + kSpectrumBands, 1.0);
    // Starts from the paper row; a table without one leaves r at 1.0, an ideal white.
    if (DataSetGetCount(predictor->transmittances) > predictor->n) {
        const StatusCode status = DataSetGetValues(predictor->transmittances, predictor->n, r);
        if (status != kStatusOk) return status;
    }
    double inkDown = 0;
    for (int16_t i = 0; i < predictor->n; ++i) {
        double t[kSpectrumBands] = {};
        const StatusCode status = DataSetGetValues(predictor->transmittances, i, t);
        if (status != kStatusOk) return status;
        // The more ink already down, the less the next one darkens.
        const double g = i == 0 ? 1.0 : 1.0 - std::min(0.1 * std::sqrt(std::max(inkDown, 0.0)), 2.0) * 0.25;
        // Turns percent into a fraction and caps the shaped coverage at 1, so that the uncovered
        // part 1 - s never goes negative.
        const double s = std::min(CurveShape(device[i] * 0.01, 0.13), 1.0);
        for (int k = 0; k < dimension; ++k) {
            double e = t[k];
            // With 100 percent already down g is 0.75, and a transmittance of 0.5 rises by 0.25 *
            // 0.25 * 1.6 to 0.6. From 400 percent on g stays at 0.5. Factors of 0 and 1 do not
            // move.
            if (g != 1.0) e += (e - e * e) * (1.0 - g) * 1.6;
            // The covered part s passes the filter and the rest stays as it was: s 0.5 and e 0.6
            // multiply r by 0.8.
            r[k] *= s * e + 1.0 - s;
        }
        // Added after use, so each colorant sees only the ink before it.
        inkDown += device[i];
    }
    // Lifts 0 to 0.005 and leaves 1 at 1.
    for (int k = 0; k < dimension; ++k) r[k] = r[k] * (1.0 - kFloor) + kFloor;

    double out[kColorValueChannels] = {};
    if (dimension == kSpectrumBands) {
        Spectrum spectrum{};
        std::copy(r, r + kSpectrumBands, spectrum.begin());
        ColorValue colour{};
        const StatusCode status = SpectrumToColorValue(&spectrum, predictor->outputSpace, &colour);
        if (status != kStatusOk) return status;
        std::copy(colour.values, colour.values + kColorValueChannels, out);
    } else {
        for (int k = 0; k < 3; ++k) out[k] = r[k] * kD50White[k];
        // Colorimetric data comes back in the space it was given in; outputSpace applies to
        // spectra only.
        const StatusCode status = ColorConvertCIE(kColorXYZ, out, predictor->dataSpace, out);
        if (status != kStatusOk) return status;
    }
    // Written only at the very end, so result may be the device array itself and stays untouched
    // on an error.
    std::copy(out, out + kColorValueChannels, result);
    return kStatusOk;
}

void MultiColorPredictorFree(MultiColorPredictor* predictor)
{
    if (predictor == nullptr) return;
    // The predictor owns its table, so both go together.
    DataSetFree(predictor->transmittances);
    delete predictor;
}
