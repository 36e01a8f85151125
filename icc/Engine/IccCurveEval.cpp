// Evaluating the engine's curves on doubles: sampled tables, gammas and the
// ICC parametric functions, forward and inverse. Curves never fail: inputs
// are clamped to [0, 1] and so are the results of curves that can leave it
// (a negative base raised to a fraction gives NaN, which clamps to 0).
#include "foundation/Numerics/Splines/NumTableLookup.h"
#include "icc/Engine/IccStage.h"
#include "icc/Engine/IccStageKernelSupport.h"

#include <cmath>

namespace {

// The ICC parametric function of kind 1..5 with parameters g, a, b, c, d, e, f.
double EvalParametric(int kind, const double* p, double x)
{
    x = IccClamp01(x);
    const double g = p[0];
    double y = 0.0;
    switch (kind) {
    case 1: y = std::pow(x, g); break;
    case 2: y = p[1] != 0.0 && x >= -p[2] / p[1] ? std::pow(p[1] * x + p[2], g) : 0.0; break;
    case 3:
        if (p[1] == 0.0) y = p[3];
        else y = x >= -p[2] / p[1] ? std::pow(p[1] * x + p[2], g) + p[3] : p[3];
        break;
    case 4: y = x >= p[4] ? std::pow(p[1] * x + p[2], g) : p[3] * x; break;
    case 5: y = x >= p[4] ? std::pow(p[1] * x + p[2], g) + p[5] : p[3] * x + p[6]; break;
    default: y = x; break;
    }
    return IccClamp01(y);
}

// x in [0, 1] with f(x) = y for a monotone f, by bisection; a y outside the
// function's range goes to the end whose value is nearer.
double InvertByBisection(int kind, const double* p, double y)
{
    const double f0 = EvalParametric(kind, p, 0.0), f1 = EvalParametric(kind, p, 1.0);
    const bool rising = f1 >= f0;
    const double low = rising ? f0 : f1, high = rising ? f1 : f0;
    if (y <= low) return rising ? 0.0 : 1.0;
    if (y >= high) return rising ? 1.0 : 0.0;
    double lo = 0.0, hi = 1.0;
    for (int step = 0; step < 60; ++step) {
        const double mid = 0.5 * (lo + hi);
        if ((EvalParametric(kind, p, mid) < y) == rising) lo = mid;
        else hi = mid;
    }
    return 0.5 * (lo + hi);
}

// The value at the knee d of kinds 4 and 5, where the inverse changes branch.
double KneeValue(int kind, const double* p)
{
    return kind == 4 || kind == 5 ? EvalParametric(kind, p, p[4]) : 0.0;
}

// Closed forms for the usual rising parameters (g, a and the linear slope c
// positive, the knee d inside (0, 1)); anything else is found by bisection.
// prepared, when not null, holds the knee value and 1 / g (see
// IccPrepareInverseTrc); else they are worked out here.
double InvertParametric(int kind, const double* p, double y, const IccCurveSet* prepared)
{
    y = IccClamp01(y);
    const double g = p[0], a = kind > 1 ? p[1] : 1.0, b = kind > 1 ? p[2] : 0.0;
    const bool rising = g > 0.0 && a > 0.0 && (kind < 4 || (p[4] > 0.0 && p[4] < 1.0 && p[3] > 0.0));
    if (!rising) return InvertByBisection(kind, p, y);
    const double e = prepared != nullptr ? prepared->inverseGamma : 1.0 / g;
    const double* knee = prepared != nullptr ? &prepared->knee : nullptr;
    auto power = [&](double v) { return v > 0.0 ? (std::pow(v, e) - b) / a : -b / a; };
    switch (kind) {
    case 1: return IccClamp01(std::pow(y, e));
    case 2: return IccClamp01(power(y));
    case 3: return IccClamp01(y <= p[3] ? 0.0 : power(y - p[3]));
    case 4: {
        const double k = knee != nullptr ? *knee : KneeValue(kind, p);
        return IccClamp01(y >= k ? power(y) : y / p[3]);
    }
    case 5: {
        const double k = knee != nullptr ? *knee : KneeValue(kind, p);
        return IccClamp01(y >= k ? power(y - p[5]) : (y - p[6]) / p[3]);
    }
    default: return y;
    }
}

// Sampled curves: 0 samples the identity, 1 a gamma, more a table.
double EvalSampled(double x, uint32_t n, const double* samples)
{
    if (n == 0) return x;
    if (n == 1) return std::pow(x > 0.0 ? x : 0.0, samples[0]);
    if (n == 2) return NumInterpolateLinear(0.0, samples[0], 1.0, samples[1], x);
    return IccEvalTableCurve(x, n, samples);
}

double InvertSampled(double y, uint32_t n, const double* samples)
{
    if (n == 0) return y;
    if (n == 1) return samples[0] == 0.0 ? 1.0 : std::pow(y > 0.0 ? y : 0.0, 1.0 / samples[0]);
    if (n == 2) return NumInterpolateLinear(samples[0], 0.0, samples[1], 1.0, y);
    return IccEvalInverseTableCurve(y, n, samples);
}

} // namespace

double IccEvalTableCurve(double x, uint32_t n, const double* samples)
{
    if (n < 2) return EvalSampled(IccClamp01(x), n, samples);
    return IccTableCurveAt(x, n, samples);
}

namespace {

// The inverse of a table of n >= 2 samples. starts, when not null, holds
// for each of kIccSearchBuckets equal steps between the table's ends the last
// sample on the near side of the step's start (see IccPrepareInverseTrc):
// the search then begins inside one step. In a monotone table every
// bracketing search ends on the same pair of samples, so only the number of
// steps changes.
double InvertTable(double y, uint32_t n, const double* samples, const uint16_t* starts)
{
    // Tables may fall as well as rise (ICC allows decreasing curves); the
    // search runs in the table's own direction with 32-bit indices.
    const bool rising = samples[n - 1] >= samples[0];
    const double first = samples[0], last = samples[n - 1];
    if (rising ? y <= first : y >= first) return 0.0;
    if (rising ? y >= last : y <= last) return 1.0;
    auto nearSide = [&](uint32_t i) { return rising ? y >= samples[i] : y <= samples[i]; };
    uint32_t lo = 0, hi = n - 1; // samples[lo] is on the near side of y, samples[hi] beyond
    if (starts != nullptr) {
        // The step only picks where the search starts, and the check below
        // catches a step missed by rounding: a product serves as well as a
        // quotient here.
        const double position = (y - first) * (kIccSearchBuckets / (last - first));
        int bucket = 0;
        if (position > 0.0) bucket = position < kIccSearchBuckets - 1 ? int(position) : kIccSearchBuckets - 1;
        const uint32_t from = starts[bucket], beyond = starts[bucket + 1] + 1u;
        const uint32_t to = beyond < n - 1 ? beyond : n - 1;
        // Rounding can put y just outside its step: then the whole table.
        if (nearSide(from) && !nearSide(to)) {
            lo = from;
            hi = to;
        }
    }
    while (lo + 1 < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (nearSide(mid)) lo = mid;
        else hi = mid;
    }
    const double t = NumInterpolateLinear(samples[lo], lo, samples[lo + 1], lo + 1.0, y);
    return t / (n - 1);
}

} // namespace

double IccEvalInverseTableCurve(double y, uint32_t n, const double* samples)
{
    if (n < 2) return InvertSampled(y, n, samples);
    return InvertTable(y, n, samples, nullptr);
}

double IccEvalCurveSetMember(const IccCurveSet* set, int curve, double x)
{
    const double* values = set->values + set->offsets[curve];
    const int kind = set->paramKind[curve];
    if (kind != 0) return EvalParametric(kind, values, x);
    return EvalSampled(IccClamp01(x), set->counts[curve], values);
}

double IccEvalTrc(double x, const IccCurveSet* set)
{
    const double* values = set->values + set->offsets[0];
    if (set->paramKind[0] != 0) return EvalParametric(set->paramKind[0], values, x);
    return EvalSampled(x, set->counts[0], values);
}

double IccEvalInverseTrc(double y, const IccCurveSet* set)
{
    const double* values = set->values + set->offsets[0];
    if (set->paramKind[0] != 0)
        return InvertParametric(set->paramKind[0], values, y, set->kneeKnown != 0 ? set : nullptr);
    if (set->counts[0] > 2)
        return InvertTable(y, set->counts[0], values, set->monotone != 0 ? set->searchStarts : nullptr);
    return InvertSampled(y, set->counts[0], values);
}

void IccPrepareInverseTrc(IccCurveSet* set)
{
    set->kneeKnown = 0;
    set->monotone = 0;
    if (set->values == nullptr) return;
    if (set->paramKind[0] == 0) {
        const double* samples = set->values + set->offsets[0];
        const uint32_t n = set->counts[0];
        const bool rising = n > 0 && samples[n - 1] >= samples[0];
        bool monotone = n > 2;
        for (uint32_t i = 1; i < n && monotone; ++i)
            monotone = rising ? samples[i] >= samples[i - 1] : samples[i] <= samples[i - 1];
        if (!monotone) return;
        // The last sample on the near side of each step's start, and of the end.
        const double first = samples[0], last = samples[n - 1];
        uint32_t at = 0;
        for (int b = 0; b <= kIccSearchBuckets; ++b) {
            const double y = first + (last - first) * b / kIccSearchBuckets;
            while (at + 1 < n && (rising ? y >= samples[at + 1] : y <= samples[at + 1])) ++at;
            set->searchStarts[b] = uint16_t(at);
        }
        set->monotone = 1;
        return;
    }
    const double* parameters = set->values + set->offsets[0];
    set->knee = KneeValue(set->paramKind[0], parameters);
    set->inverseGamma = 1.0 / parameters[0];
    set->kneeKnown = 1;
}
