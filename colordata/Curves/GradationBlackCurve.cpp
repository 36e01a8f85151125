// The separation's user black curve over GradationCurve: the operations the
// separation code reaches the curve through, and their installation.
#include <algorithm>
#include <cstring>
#include <memory>

#include "colordata/Curves/GradationCurve.h"
#include "colorimetry/Separation/SepSettings.h"
#include "foundation/System/Memory.h"

namespace {

struct CurveBlockDeleter {
    void operator()(GradationCurve* curve) const { MemDispose(curve); }
};
using CurveBlock = std::unique_ptr<GradationCurve, CurveBlockDeleter>;

GradationCurve* NewCurve()
{
    return static_cast<GradationCurve*>(MemAllocFixed(sizeof(GradationCurve)));
}

void Release(GradationCurve* curve)
{
    MemDispose(curve);
}

GradationCurve* Copy(const GradationCurve* curve)
{
    GradationCurve* copy = NewCurve();
    if (copy != nullptr) std::memcpy(static_cast<void*>(copy), curve, sizeof(GradationCurve));
    return copy;
}

// GRAY with n points everywhere (the curve clamps n to 2..32); channel 0
// carries the base table and the caller's points, then all is fitted. A fit
// that fails (points not rising) leaves the zero correction: the curve then
// follows its base table.
GradationCurve* Build(GradationCurve* reuse, int16_t n, const double* x, const double* y, const double* baseTable)
{
    GradationCurve* curve = reuse != nullptr ? reuse : NewCurve();
    if (curve == nullptr) return nullptr;
    curve->Init(kColorGray, 0, -1);
    curve->Init(kColorGray, n, -1);
    std::copy(baseTable, baseTable + kGradationBaseSize, curve->baseTable[0]);
    const int count = std::min<int>(n, curve->pointCount[0]);
    for (int i = 0; i < count; ++i) {
        curve->controlX[0][i] = x[i];
        curve->controlY[0][i] = y[i];
    }
    curve->Fit(-1);
    return curve;
}

int16_t PointCount(const GradationCurve* curve)
{
    return static_cast<int16_t>(curve->pointCount[0]);
}

// The black the curve makes of K: a copy reduced to the two points 0 and 100
// and put onto the base table follows the base curve alone; its inverse at K
// is the grey that made K, and the user curve is read at that grey.
bool RemapBlack(const GradationCurve* curve, double K, double* remapped)
{
    CurveBlock baseOnly(Copy(curve));
    if (baseOnly == nullptr) return false;
    baseOnly->pointCount[0] = 2;
    baseOnly->controlX[0][0] = 0.0;
    baseOnly->controlX[0][1] = 100.0;
    baseOnly->ResetToBase(0);
    const double grey = baseOnly->EvaluateInverse(0, K);
    *remapped = curve->Evaluate(grey, 0);
    return true;
}

int16_t ControlPoints(const GradationCurve* curve, int16_t maxPoints, double* x, double* y)
{
    const int count = std::clamp<int>(std::min<int>(maxPoints, curve->pointCount[0]), 0, kGradationMaxPoints);
    std::copy(curve->controlX[0], curve->controlX[0] + count, x);
    std::copy(curve->controlY[0], curve->controlY[0] + count, y);
    return static_cast<int16_t>(count);
}

}  // namespace

const SepBlackCurveOps& GradationBlackCurveOps()
{
    static const SepBlackCurveOps ops{Release, Copy, Build, PointCount, RemapBlack, ControlPoints};
    return ops;
}

void GradationInstallBlackCurveOps()
{
    SepSetBlackCurveOps(&GradationBlackCurveOps());
}
