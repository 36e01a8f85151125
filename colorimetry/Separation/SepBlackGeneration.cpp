// The black-generation core: how much of each chromatic ink remains once a
// given black is added, and the reverse folding. Black replaces the grey
// part of the colour along a fixed 0.8 ink-overlap model, so the two
// directions are exact inverses.
#include "colorimetry/Separation/SepBlackGeneration.h"

#include <algorithm>
#include <cmath>

namespace {

double Clamp100(double v)
{
    return std::min(std::max(v, 0.0), 100.0);
}

double Min3(double a, double b, double c)
{
    return std::min({a, b, c});
}

// Closeness of one channel (0..1) to the centre d: rising to 1 at d, falling
// to 0 at full ink.
double ChannelCloseness(double e, double d)
{
    return e < d ? e / d : 1.0 - (e - d) / (1.0 - d);
}

// The reduction near the grey centre and the total-ink cap.
void ApplyInkLimit(double C, double M, double Y, double total, const SepInkLimit& limit, double* out)
{
    if (limit.factor != 0.0) {
        const double r = 1.0 - limit.factor * SepGreyWeight(C, M, Y, limit.greyCentre);
        if (r > 0.0)
            for (int i = 0; i < 4; ++i) out[i] *= r;
    }
    const double sum = out[0] + out[1] + out[2] + out[3];
    if (sum > total && sum > 0.0)
        for (int i = 0; i < 4; ++i) out[i] *= total / sum;
}

}  // namespace

void SepApplyBlack(double C, double M, double Y, double K, double MaxC, double MaxM, double MaxY,
                   double MaxK, double* out, const SepInkLimit* inkLimit)
{
    K = std::min(std::max(K, 0.0), MaxK);
    const double cm = (MaxC + MaxM + MaxY) / 300.0;
    const double km = MaxK / 100.0;
    const double smallest = Min3(C, M, Y);
    const double g = smallest * (1.0 - 0.8 * km - 0.8 * cm + 0.6 * km * cm);

    const double x[3] = {(C - g) / 100.0, (M - g) / 100.0, (Y - g) / 100.0};
    const double n = Min3(x[0], x[1], x[2]);
    const double k = K / 100.0;
    const double w = (n - 0.8 * k) / (0.8 - 0.6 * k);

    const double maxima[3] = {MaxC, MaxM, MaxY};
    const double s = smallest / 100.0;
    for (int i = 0; i < 3; ++i) {
        const double remaining = (x[i] - 0.8 * k + 0.2 * w - 0.2 * k * w) / (1.0 - 0.8 * k);
        out[i] = Clamp100(100.0 * ((maxima[i] / 100.0 - cm) * s + remaining));
    }
    out[3] = K;

    if (inkLimit != nullptr && inkLimit->analysed != 0)
        ApplyInkLimit(C, M, Y, MaxC + MaxM + MaxY + MaxK, *inkLimit, out);
}

void SepCmyToCmyk(double C, double M, double Y, double K, double* out)
{
    SepApplyBlack(C, M, Y, K, 100.0, 100.0, 100.0, 100.0, out, nullptr);
}

bool SepLimitInks(int32_t count, const double* in, double* out)
{
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(in[i])) return false;
    for (int32_t i = 0; i < count; ++i) out[i] = std::clamp(in[i], 0.0, 100.0);
    return true;
}

void SepReduceCmyk(double C, double M, double Y, double K, double maxK, double maxCMY, double maxCMYK,
                   double* out)
{
    const double chromatic = std::max(std::min(maxCMY, maxCMYK - maxK), 0.0) / 3.0;
    double folded[3];
    SepCmykToCmy(C, M, Y, K, folded);
    SepApplyBlack(folded[0], folded[1], folded[2], K * maxK / 100.0, chromatic, chromatic, chromatic, maxK, out,
                  nullptr);
}

double SepGreyWeight(double C, double M, double Y, double centre)
{
    double d = centre / 100.0;
    d = d == 0.0 ? 0.9 : std::min(std::max(d, 0.5), 0.95);
    // Inks beyond 0..100 would make a closeness negative and the power NaN,
    // and a NaN weight would spread into every ink it limits.
    const double product = ChannelCloseness(Clamp100(C) / 100.0, d) * ChannelCloseness(Clamp100(M) / 100.0, d) *
                           ChannelCloseness(Clamp100(Y) / 100.0, d);
    return std::pow(product, 1.0 / 6.0);
}

int SepFindGreyForInk(double target, const double* maxima, const SepInkLimit* inkLimit)
{
    double smallest = 3.4e38;
    int grey = 0;
    for (int h = 0; h <= 90; ++h) {
        double out[4];
        SepApplyBlack(h, h, h, 0.0, maxima[0], maxima[1], maxima[2], maxima[3], out, inkLimit);
        const double distance = std::fabs(target - Min3(out[0], out[1], out[2]));
        if (distance > smallest) break;
        smallest = distance;
        grey = h;
    }
    return grey;
}
