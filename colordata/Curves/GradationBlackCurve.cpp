// The separation's user black curve over GradationCurve: the operations the
// separation code reaches the curve through, and their installation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "colordata/Curves/GradationCurve.h"
#include "colorimetry/Separation/SepSettings.h"
#include "foundation/System/Memory.h"

namespace {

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

// The grey whose base black is K. The base table is linear between its
// entries, so each entry pair holds at most one such grey, or all of its
// span when both entries are K; of all of them the one nearest `grey` is
// taken. Greys before the black start all have no black, and a grey colour
// there must still find its own grey, so that the separation's black of every
// grey is the curve's value at that grey, as the curve editor draws it. A K
// outside the table's values is taken as the nearest value it holds.
double GreyOfBaseBlack(const GradationCurve* curve, double K, double grey)
{
    const double* table = curve->baseTable[0];
    const auto [lowest, highest] = std::minmax_element(table, table + kGradationBaseSize);
    K = std::clamp(K, *lowest, *highest);
    double best = 0.0, bestDistance = -1.0;
    for (int i = 0; i + 1 < kGradationBaseSize; ++i) {
        const double x0 = i * 100.0 / (kGradationBaseSize - 1), x1 = (i + 1) * 100.0 / (kGradationBaseSize - 1);
        const double t0 = table[i], t1 = table[i + 1];
        if (K < std::min(t0, t1) || K > std::max(t0, t1)) continue;
        const double candidate = t0 == t1 ? std::clamp(grey, x0, x1) : x0 + (K - t0) / (t1 - t0) * (x1 - x0);
        const double distance = std::fabs(candidate - grey);
        if (bestDistance < 0.0 || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// The black the curve makes of K: the user curve read at the grey whose base
// black is K. A black or grey that is no finite number (a colour of huge
// inks) has no grey on the curve: the method's black stands, so that the
// separation gives what it gives without the curve.
bool RemapBlack(const GradationCurve* curve, double K, double grey, double* remapped)
{
    if (!std::isfinite(K) || !std::isfinite(grey)) return false;
    *remapped = curve->Evaluate(GreyOfBaseBlack(curve, K, grey), 0);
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
