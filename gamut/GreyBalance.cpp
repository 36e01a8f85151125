#include "gamut/GreyBalance.h"

#include "foundation/Numerics/Fitting/NumPatternSearch.h"
#include "gamut/DataSetTrafo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFailedCost = 3.4e38;
constexpr int kPasses = 3;
constexpr double kStartStep = 25.0;
constexpr double kMinStep = 0.1;

double Clamp100(double value) { return std::clamp(value, 0.0, 100.0); }

// The predicted Lab of C, M, Y, K; false when the transform fails.
bool Predict(void* trafo, double C, double M, double Y, double K, double* lab)
{
    const ColorValue cmyk{{C, M, Y, K}, kColorCMYK};
    return DataSetTrafoApply(kColorCMYK, cmyk, kColorLab, lab, trafo) == kStatusOk;
}

}  // namespace

void GreyBalanceClamp(double* point, void*)
{
    point[0] = Clamp100(point[0]);
    point[1] = Clamp100(point[1]);
}

double GreyBalanceCost(const double* point, void* trafo)
{
    const double Y = Clamp100(point[2] - point[0] - point[1]);
    double full[kColorValueChannels] = {};
    double chromatic[kColorValueChannels] = {};
    if (!Predict(trafo, point[0], point[1], Y, point[3], full)) return kFailedCost;
    if (!Predict(trafo, point[0], point[1], Y, 0.0, chromatic)) return kFailedCost;
    // The chroma of the three inks alone weighs most; the squared chroma of
    // the whole colour and its lightness tip the balance towards a darker
    // split of the same ink sum.
    return std::sqrt(chromatic[1] * chromatic[1] + chromatic[2] * chromatic[2]) + full[1] * full[1] +
           full[2] * full[2] + full[0];
}

StatusCode FitGreyBalance(ColorDataSet* deviceSet, ColorDataSet* labSet, double* cmykPoint)
{
    if (deviceSet == nullptr || labSet == nullptr || cmykPoint == nullptr) return kStatusIllegalArgument;
    DataSetTrafo* trafo = nullptr;
    StatusCode status = DataSetTrafoCreate(&trafo);
    if (status != kStatusOk) return status;
    status = DataSetTrafoInit(trafo, deviceSet, labSet, nullptr);
    // Only C and M move; Y follows from the kept sum.
    static constexpr int kMask[4] = {1, 1, 0, 0};
    double point[4] = {cmykPoint[0], cmykPoint[1], cmykPoint[2], cmykPoint[3]};
    for (int pass = 0; pass < kPasses && status == kStatusOk; ++pass) {
        point[2] = point[0] + point[1] + point[2];
        status = NumMinimizePattern(&GreyBalanceCost, &GreyBalanceClamp, trafo, 4, point, kStartStep, kMinStep,
                                    kMask);
        point[2] = Clamp100(point[2] - point[0] - point[1]);
    }
    DataSetTrafoFree(trafo);
    if (status == kStatusOk) std::copy(point, point + 4, cmykPoint);
    return status;
}
