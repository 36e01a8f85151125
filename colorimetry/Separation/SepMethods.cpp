// The black-generation methods: how much black each method puts into a CMY
// colour, and how the chromatic inks follow. Most methods hand the chosen
// black to the shared core; duplex and triplex methods keep chosen inks and
// scale them under the total ink.
#include <algorithm>
#include <cmath>

#include "colorimetry/Separation/SepBlackCurve.h"
#include "colorimetry/Separation/SepSettings.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"

namespace {

double Clamp100(double v)
{
    return std::min(std::max(v, 0.0), 100.0);
}

struct Cmy {
    double C, M, Y;
    double Min() const { return std::min({C, M, Y}); }
    double Max() const { return std::max({C, M, Y}); }
};

const double* Maxima(const SepSettings* s)
{
    return &s->MaxC;  // MaxC, MaxM, MaxY, MaxK are consecutive
}

void ApplyBlack(const SepSettings* s, const Cmy& in, double K, double* out)
{
    SepApplyBlack(in.C, in.M, in.Y, K, s->MaxC, s->MaxM, s->MaxY, s->MaxK, out, &s->inkLimit);
}

void SeparateSimple(const Cmy& in, double* out)
{
    SepCmyToCmyk(in.C, in.M, in.Y, in.Min(), out);
}

void SeparatePS(const Cmy& in, double* out)
{
    const double mn = in.Min();
    out[0] = in.C - mn, out[1] = in.M - mn, out[2] = in.Y - mn, out[3] = mn;
}

void SeparateTC40(const Cmy& in, double* out)
{
    const double t = in.Min() / 100.0;
    const double b = t * (0.7 + t * (0.9 - 0.6 * t));
    const double r = (t - b) * 100.0;
    out[0] = Clamp100(in.C - r);
    out[1] = Clamp100(in.M - r);
    out[2] = Clamp100(in.Y - r);
    out[3] = Clamp100(100.0 * b);
}

// Grey component replacement of strength G: black starts at the grey whose
// chromatic ink equals StartK and grows by powers of the smallest and
// largest ink, WidthK sharing the strength between them.
double GcrBlack(const SepSettings* s, const Cmy& in, double G)
{
    const double mn = in.Min() / 100.0, mx = in.Max() / 100.0;
    const double A = SepFindGreyForInk(s->StartK, Maxima(s), &s->inkLimit);
    const double B = std::min(std::max((100.0 * mn - A) / (100.0 - A), 0.0), 1.0);
    double F = B;
    if (mn > 0.0 && (1.0 - s->WidthK) * G > 0.0) F = B * std::pow(mn, (1.0 - s->WidthK) * G);
    if (mx > 0.0 && s->WidthK * G > 0.0) F *= std::pow(mx, s->WidthK * G);
    return Clamp100((F + 0.1 * (B - B * B)) * s->MaxK);
}

// Black on the line through (A, 0) and (100, 100) at the smallest ink, A
// the grey whose chromatic ink equals StartK.
double MaxKBlack(const SepSettings* s, const Cmy& in)
{
    const double A = SepFindGreyForInk(s->StartK, Maxima(s), &s->inkLimit);
    const double mn = in.Min();
    if (std::fabs(100.0 - A) <= kNumPivotTolerance) return Clamp100(mn);
    return Clamp100((mn - A) * 100.0 / (100.0 - A));
}

// Two- and three-ink methods: black from one ink, some inks kept, the rest
// dropped; the kept inks are scaled when the total is exceeded.
void SeparateMultitone(const SepSettings* s, const Cmy& in, double* out)
{
    const double k = s->MaxK / 100.0;
    double C = 0.0, M = 0.0, Y = 0.0, K = 0.0;
    switch (s->method) {
    case kSepDuplexCK: C = in.C, K = in.Y * k; break;
    case kSepDuplexMK: M = in.M, K = in.Y * k; break;
    case kSepDuplexYK: Y = in.Y, K = in.M * k; break;
    case kSepTriplexCMK: C = in.C, M = in.M, K = in.Y * k; break;
    case kSepTriplexCYK: C = in.C, Y = in.Y, K = in.M * k; break;
    default: M = in.M, Y = in.Y, K = in.C * k; break;  // kSepTriplexMYK
    }
    const double total = s->MaxC + s->MaxM + s->MaxY + s->MaxK;
    const double sum = C + M + Y + K;
    if (sum > total) {
        const double scale = (total - K) / (C + M + Y);
        C *= scale, M *= scale, Y *= scale;
    }
    out[0] = C, out[1] = M, out[2] = Y, out[3] = K;
}

bool UsesBlackCurve(int16_t method)
{
    return (method >= kSepUCR && method <= kSepMaxK) || method == kSepNoK;
}

}  // namespace

StatusCode SepSeparateColor(const SepSettings* settings, double C, double M, double Y, double* out)
{
    const Cmy in = {C, M, Y};
    if (settings == nullptr) {
        SeparateSimple(in, out);
        return kStatusOk;
    }
    const SepSettings* s = settings;
    switch (s->method) {
    case kSepPS:
        SeparatePS(in, out);
        return kStatusOk;
    case kSepTC40:
        SeparateTC40(in, out);
        return kStatusOk;
    case kSepUCR:
    case kSepGCR1:
    case kSepGCR2:
    case kSepGCR3:
    case kSepGCR4:
        ApplyBlack(s, in, GcrBlack(s, in, kSepUCR + 5 - s->method), out);
        break;
    case kSepMaxK:
    case kSepTest1:
    case kSepTest3:
        ApplyBlack(s, in, MaxKBlack(s, in), out);
        break;
    case kSepNoK:
        ApplyBlack(s, in, 0.0, out);
        break;
    case kSepTest2:
        ApplyBlack(s, in, in.Max() * in.Min() / 100.0, out);
        break;
    case kSepDuplexCK:
    case kSepDuplexMK:
    case kSepDuplexYK:
    case kSepTriplexCMK:
    case kSepTriplexCYK:
    case kSepTriplexMYK:
        SeparateMultitone(s, in, out);
        return kStatusOk;
    default:  // "Simple", "Mueller" and unknown ids
        SeparateSimple(in, out);
        return kStatusOk;
    }
    // The curve methods arrive here: their black passes through the user's
    // black curve when there is one, and the inks follow the new black. The
    // colour's grey component tells which grey it is where the method gives
    // many greys the same black (no black before the black start).
    double remapped;
    if (UsesBlackCurve(s->method) && SepRemapBlackByCurve(s, out[3], in.Min(), &remapped))
        ApplyBlack(s, in, remapped, out);
    return kStatusOk;
}
