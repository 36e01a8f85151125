// The life of a separation setting: creation with defaults, copies, the
// black curve and the ink-limit analysis that finds how strongly the inks
// must be reduced near the grey axis to stay within the total ink.
#include "colorimetry/Separation/SepSettings.h"

#include <algorithm>
#include <cmath>

#include "colorimetry/Separation/SepBlackCurve.h"
#include "foundation/System/Memory.h"

namespace {

// The installed black-curve operations, or null.
const SepBlackCurveOps* gBlackCurveOps = nullptr;

constexpr int kBaseTableSize = 100;
constexpr int16_t kMaxCurvePoints = 32;

void ReleaseCurve(SepSettings* settings)
{
    if (settings->blackCurve != nullptr && gBlackCurveOps != nullptr) gBlackCurveOps->release(settings->blackCurve);
    settings->blackCurve = nullptr;
}

double TotalInk(const SepSettings* s)
{
    return s->MaxC + s->MaxM + s->MaxY + s->MaxK;
}

// The reduction a grey of level g needs, relative to its closeness to the
// grey centre; 0 when the grey stays within the total or is too far off.
double GreyReduction(const SepSettings* settings, double g)
{
    double out[4];
    SepSeparateColor(settings, g, g, g, out);
    const double sum = out[0] + out[1] + out[2] + out[3];
    const double total = TotalInk(settings);
    if (sum <= total) return 0.0;
    const double weight = SepGreyWeight(g, g, g, g);
    return weight > 0.5 ? (1.0 - total / sum) / weight : 0.0;
}

// A coarse pass over the greys in steps of 10, refined in steps of 1 around
// the worst one; the reduction is capped at 0.8.
void AnalyseInkLimit(SepSettings* settings)
{
    SepInkLimit& limit = settings->inkLimit;
    limit.factor = 0.0;
    limit.analysed = 0;
    if (TotalInk(settings) >= 400.0) return;

    double best = 0.0;
    for (int g = 0; g <= 100; g += 10) {
        const double f = GreyReduction(settings, g);
        if (f > limit.factor) {
            limit.factor = f;
            limit.greyCentre = g;
            best = g;
        }
    }
    if (limit.factor != 0.0) {
        const int first = static_cast<int>(std::trunc(std::max(best - 5.0, 0.0)));
        const int last = static_cast<int>(std::min(best + 5.0, 100.0));
        for (int t = first; t <= last; ++t) {
            const double f = GreyReduction(settings, t);
            if (f > limit.factor) {
                limit.factor = f;
                limit.greyCentre = t;
            }
        }
    }
    limit.factor = std::min(limit.factor, 0.8);
    limit.analysed = 1;
}

}  // namespace

bool SepRemapBlackByCurve(const SepSettings* settings, double K, double grey, double* remapped)
{
    if (settings->blackCurve == nullptr || gBlackCurveOps == nullptr) return false;
    if (gBlackCurveOps->pointCount(settings->blackCurve) <= 1) return false;
    return gBlackCurveOps->remapBlack(settings->blackCurve, K, grey, remapped);
}

void SepSetBlackCurveOps(const SepBlackCurveOps* ops)
{
    gBlackCurveOps = ops;
}

SepSettings* SepNewSettings()
{
    auto* settings = static_cast<SepSettings*>(MemAllocFixed(sizeof(SepSettings)));
    if (settings == nullptr) return nullptr;
    SepSetSettings(settings, kSepSimple, 0.0, 1.0, 100.0, 100.0, 100.0, 100.0, 0, nullptr, nullptr);
    return settings;
}

SepSettings* SepCopySettings(const SepSettings* source)
{
    if (source == nullptr) return SepNewSettings();
    auto* copy = static_cast<SepSettings*>(MemAllocFixed(sizeof(SepSettings)));
    if (copy == nullptr) return nullptr;
    *copy = *source;
    copy->blackCurve = nullptr;
    if (source->blackCurve != nullptr && gBlackCurveOps != nullptr)
        copy->blackCurve = gBlackCurveOps->copy(source->blackCurve);
    return copy;
}

void SepFreeSettings(SepSettings* settings)
{
    if (settings == nullptr) return;
    ReleaseCurve(settings);
    MemDispose(settings);
}

void SepSetSettings(SepSettings* settings, int16_t method, double StartK, double WidthK, double MaxC,
                    double MaxM, double MaxY, double MaxK, int16_t n, const double* x, const double* y)
{
    if (settings == nullptr) return;
    settings->method = method;
    settings->StartK = StartK;
    settings->WidthK = WidthK;
    settings->MaxC = MaxC;
    settings->MaxM = MaxM;
    settings->MaxY = MaxY;
    settings->MaxK = MaxK;
    SepSetBlackCurve(settings, n, x, y);
    AnalyseInkLimit(settings);
}

void SepSetBlackCurve(SepSettings* settings, int16_t n, const double* x, const double* y)
{
    if (settings == nullptr) return;
    // A curve holds at most 32 control points: more points, like none, leave
    // the record without curve rather than cut the caller's curve short.
    if (n <= 0 || n > kMaxCurvePoints || x == nullptr || y == nullptr || gBlackCurveOps == nullptr) {
        ReleaseCurve(settings);
        return;
    }
    // The base table is the record's own separation of 100 greys, computed
    // without the curve that is being replaced.
    GradationCurve* curve = settings->blackCurve;
    settings->blackCurve = nullptr;
    double base[kBaseTableSize];
    for (int i = 0; i < kBaseTableSize; ++i) {
        const double g = i * 100.0 / 99.0;
        double out[4];
        SepSeparateColor(settings, g, g, g, out);
        base[i] = out[3];
    }
    settings->blackCurve = gBlackCurveOps->build(curve, n, x, y, base);
}

StatusCode SepGetSettings(const SepSettings* settings, int16_t* method, double* StartK, double* WidthK,
                          double* maxima, int16_t* n, double* x, double* y)
{
    if (settings == nullptr) return kStatusIllegalArgument;
    if (method != nullptr) *method = settings->method;
    if (StartK != nullptr) *StartK = settings->StartK;
    if (WidthK != nullptr) *WidthK = settings->WidthK;
    if (maxima != nullptr) {
        maxima[0] = settings->MaxC;
        maxima[1] = settings->MaxM;
        maxima[2] = settings->MaxY;
        maxima[3] = settings->MaxK;
    }
    if (n == nullptr) return kStatusOk;
    // A record only ever holds a curve while the operations are installed.
    if (settings->blackCurve == nullptr || gBlackCurveOps == nullptr) {
        *n = 0;
        return kStatusOk;
    }
    if (*n > 0 && x != nullptr && y != nullptr) gBlackCurveOps->controlPoints(settings->blackCurve, *n, x, y);
    *n = gBlackCurveOps->pointCount(settings->blackCurve);
    return kStatusOk;
}
