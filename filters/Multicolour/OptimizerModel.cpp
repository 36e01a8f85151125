// The optimiser's statistics, its analysis into levels and tone curves, and
// the correction of one colour.
#include "filters/Multicolour/OptimizerModel.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorDeviceFormulas.h"
#include "foundation/Numerics/Fitting/NumCurveRamps.h"
#include "foundation/Numerics/Fitting/NumRootFind.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns sampled colours into per-channel levels and tone curves, then corrects colours with them.
// All work is done in RGB on one plain record. After OptimizerInit, samples are added and finished
// once, the strengths set, and OptimizerCompute derives black, white and mid colours and from them
// the levels, the curve bases and a table of whole values. OptimizerApply only reads that result.
// The tuning is a single process-wide object, read while sampling and again while computing, so a
// change to it affects every model.
constexpr double kTiny = 1.2e-7;
constexpr double kCandidateBases[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1,
                                      1.2, 1.4, 1.7, 2,   2.4, 2.8, 3.3, 3.8, 4.4, 5};

// Warm, reddish whites keep less of the allowed cast: 0.3 at hue 20 or less,
// rising to 1 at 60 and beyond.
double HueFactor(double hue)
{
    // Hue 40, for instance, gives 0.3 + 0.7 * 20 / 40 = 0.65. Hues above 60 all give 1, including
    // reds just below 360.
    const double h = std::clamp(std::fabs(hue), 20.0, 60.0);
    return 0.3 + 0.7 * (h - 20.0) / 40.0;
}

// The colour with its HSV saturation held to the maximum cast, then scaled by
// the hue factor when asked.
void LimitCast(const double* rgb, bool byHue, double* out)
{
    double hsv[3];
    ColorRGBToHSV01(rgb, hsv);
    // The cap comes first and the hue factor then scales what is left, so a saturation already
    // below the cap is reduced as well. With the default cap of 0.05, a saturation of 0.2 at hue
    // 40 ends at 0.05 * 0.65 = 0.0325.
    hsv[1] = std::min(hsv[1], OptimizerGlobalTuning().maximumCast);
    if (byHue) hsv[1] *= HueFactor(hsv[0]);
    ColorHSV01ToRGB(hsv, out);
}

struct LevelTarget {
    double x;
};

// Adapter for the root finder, which varies the base while x stays fixed in the user pointer.
double LogCurveOfBase(double base, void* user) { return NumLogCurve(static_cast<LevelTarget*>(user)->x, base); }

// One channel's levels and tone curve.
double CorrectChannel(const OptimizerModel* model, int k, double value)
{
    // The threshold keeps a channel whose black and white coincide from dividing by zero.
    const double a = std::fabs(model->inputRange[k]) > kTiny ? (value - model->blackPoint[k]) / model->inputRange[k]
                                                             : value;
    // Values darker than the black point would be negative here; they are raised to 0 before they
    // enter the curve.
    const double y = NumLogCurve(std::max(a, 0.0), model->bases[k]);
    return std::clamp(y * model->outputRange[k] + model->newBlack[k], 0.0, 255.0);
}

void Tabulate(OptimizerModel* model)
{
    // The table goes through CorrectChannel itself, so a looked-up value equals the computed one.
    // The flag is set last, and the table holds only for the levels and bases in force now.
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v) model->wholeValues[k][v] = CorrectChannel(model, k, double(v));
    model->tabulated = 1;
}

// The index of a whole value 0..255 (not -0), else -1.
int WholeIndex(double value)
{
    // Written so that NaN fails the range test too, before the cast to int. 127.0 gives 127, while
    // 127.5 gives -1 and is computed directly.
    if (!(value >= 0.0 && value <= 255.0) || std::signbit(value)) return -1;
    const int index = static_cast<int>(value);
    return static_cast<double>(index) == value ? index : -1;
}

} // namespace

OptimizerTuning& OptimizerGlobalTuning()
{
    // Built on the first call and returned by reference, so callers write straight into the shared
    // values.
    static OptimizerTuning tuning;
    return tuning;
}

void OptimizerInit(OptimizerModel* model)
{
    // Zeroing the bytes is allowed because the model is a plain record; a member with a
    // constructor would break this. It also clears tabulated, so no old table survives.
    std::memset(model, 0, sizeof *model);
    std::fill(model->strengths, model->strengths + kOptimizerStrengths, 1.0);
    std::fill(model->bases, model->bases + 3, 1.0);
}

void OptimizerClearStatistics(OptimizerModel* model)
{
    // Strengths, levels, bases and the table stay as they are; only what OptimizerAddSample
    // accumulates is reset.
    model->sampleCount = 0;
    model->lightest = model->darkest = 0;
    std::memset(model->lightestColour, 0, sizeof model->lightestColour);
    std::memset(model->darkestColour, 0, sizeof model->darkestColour);
    std::memset(model->bins, 0, sizeof model->bins);
    std::memset(model->binCounts, 0, sizeof model->binCounts);
    std::memset(model->neutralBins, 0, sizeof model->neutralBins);
    std::memset(model->neutralCounts, 0, sizeof model->neutralCounts);
    model->neutralTotal = 0;
}

StatusCode OptimizerAddSample(OptimizerModel* model, ColorDataType space, const double* colour)
{
    ColorValue value{};
    std::copy(colour, colour + kColorValueChannels, value.values);
    value.type = space;
    double rgb[kColorValueChannels] = {};
    const StatusCode status = ColorConvert(space, value, kColorRGB, rgb);
    // Returning before anything is counted leaves the statistics untouched by a colour that does
    // not convert.
    if (status != kStatusOk) return status;
    const double m = (rgb[0] + rgb[1] + rgb[2]) / 3;
    // The summed distance from the channel mean measures the cast. (120, 130, 140) has mean 130
    // and deviation 20, below the default limit of 25.5, so it counts as near-neutral; (200, 180,
    // 160) has 40 and does not.
    const double deviation = std::fabs(rgb[0] - m) + std::fabs(rgb[1] - m) + std::fabs(rgb[2] - m);
    // The first sample seeds both extremes, so no artificial starting values are needed.
    if (model->sampleCount == 0) {
        model->lightest = model->darkest = m;
        std::copy(rgb, rgb + kColorValueChannels, model->lightestColour);
        std::copy(rgb, rgb + kColorValueChannels, model->darkestColour);
    } else if (m > model->lightest) {
        model->lightest = m;
        std::copy(rgb, rgb + kColorValueChannels, model->lightestColour);
    } else if (m < model->darkest) {
        model->darkest = m;
        std::copy(rgb, rgb + kColorValueChannels, model->darkestColour);
    }
    ++model->sampleCount;
    // NaN and out-of-range lightness land in the end bins.
    const double scaled = m * 100 / 255;
    // Each bin spans 2.55 of mean RGB: a mean of 127.5 scales to 50 and lands in bin 50, while 255
    // scales to 100 and is held to bin 99.
    const int bin = scaled >= 99 ? 99 : (scaled > 0 ? static_cast<int>(scaled) : 0);
    for (int k = 0; k < 3; ++k) model->bins[bin][k] += rgb[k];
    ++model->binCounts[bin];
    if (deviation < OptimizerGlobalTuning().neutralThreshold * 255) {
        for (int k = 0; k < 3; ++k) model->neutralBins[bin][k] += rgb[k];
        ++model->neutralCounts[bin];
        ++model->neutralTotal;
    }
    return kStatusOk;
}

void OptimizerFinishStatistics(OptimizerModel* model)
{
    // Sums are replaced in place and the counts kept, so this must run exactly once, after the
    // last sample. A second call would divide the averages again, and a sample added later would
    // mix a sum into an average.
    for (int i = 0; i < kOptimizerBins; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (model->binCounts[i] > 0) model->bins[i][k] /= model->binCounts[i];
            if (model->neutralCounts[i] > 0) model->neutralBins[i][k] /= model->neutralCounts[i];
        }
    }
}

StatusCode OptimizerSetStrength(OptimizerModel* model, int32_t k, double percent)
{
    // The comparison is written so that NaN fails it too.
    if (model == nullptr || k < 0 || k >= kOptimizerStrengths || !(percent >= -1 && percent <= 101))
        return kStatusIllegalArgument;
    // The accepted slack of one percent on either side is clamped away: -0.5 becomes 0 and 100.5
    // becomes 1.
    model->strengths[k] = std::clamp(percent * 0.01, 0.0, 1.0);
    return kStatusOk;
}

double OptimizerBalanceScore(const int32_t* counts, int32_t n, double base, double curveExponent)
{
    double out[10] = {};
    for (int32_t j = 0; j < n; ++j) {
        // Positions run from 0 to 1 over the slice, which is why n must be at least 2. With n = 5
        // and exponent 1.8, j = 2 gives 0.5 to the power 1.11, about 0.46.
        const double x = std::pow(static_cast<double>(j) / (n - 1), 2 / curveExponent);
        const double y = NumLogCurve(x, base);
        const double scaled = 10 * y;
        const int bin = scaled >= 9 ? 9 : (scaled > 0 ? static_cast<int>(scaled) : 0);
        out[bin] += counts[j];
    }
    double weighted = 0, total = 0;
    for (int i = 0; i < 10; ++i) {
        // The squared logarithm damps large counts so that one big flat area does not decide the
        // score: 99 samples weigh about 21 and 9999 about 85, only four times as much.
        const double v = std::log(out[i] + 1) * std::log(out[i] + 1);
        weighted += i / 9.0 * v;
        total += v;
    }
    // 0 means everything fell in the darkest tenth, 1 in the lightest; an empty slice also gives
    // 0.
    return total > 0 ? weighted / total : 0;
}

StatusCode OptimizerCompute(OptimizerModel* model)
{
    if (model == nullptr) return kStatusIllegalArgument;
    const OptimizerTuning& tuning = OptimizerGlobalTuning();

    // The slices of the darkest and lightest 1/400 of the samples.
    const int64_t clip = static_cast<int64_t>(model->sampleCount / tuning.clipDivisor);
    int dark = 0, bright = kOptimizerBins - 1;
    int64_t cumulative = 0;
    for (int i = 0; i < kOptimizerBins; ++i) {
        cumulative += model->binCounts[i];
        if (cumulative > clip) {
            dark = i;
            break;
        }
    }
    cumulative = 0;
    for (int i = kOptimizerBins - 1; i >= 0; --i) {
        cumulative += model->binCounts[i];
        if (cumulative > clip) {
            bright = i;
            break;
        }
    }
    std::fill(model->blackPoint, model->blackPoint + kColorValueChannels, 0.0);
    std::fill(model->whitePoint, model->whitePoint + kColorValueChannels, 0.0);
    LimitCast(model->bins[dark], false, model->blackPoint);
    LimitCast(model->bins[bright], true, model->whitePoint);

    // The neutral mid colour: near-grey bins, each capped so that no single
    // tone dominates, around a middle grey of weight 1.
    const int32_t cap = model->neutralTotal / 100 + 1;
    int64_t capped = 0;
    for (int i = 0; i < kOptimizerBins; ++i) capped += std::min(model->neutralCounts[i], cap);
    double mid[3] = {127.5, 127.5, 127.5};
    double weights = 1;
    for (int i = 0; i < kOptimizerBins; ++i) {
        // The second cap is taken from the already capped total. If 5000 neutrals share one bin,
        // cap is 51, capped is 51 and the weight is 1; a bin average of 90 then gives (127.5 + 90)
        // / 2 = 108.75.
        const double weight = static_cast<double>(std::min<int64_t>(model->neutralCounts[i], capped / 100 + 1));
        for (int k = 0; k < 3; ++k) mid[k] += weight * model->neutralBins[i][k];
        weights += weight;
    }
    for (int k = 0; k < 3; ++k) {
        mid[k] /= weights;
        // The mid colour is moved to the scale on which black is 0 and white 255, because the tone
        // curve is applied after the levels.
        mid[k] = NumInterpolateLinear(model->blackPoint[k], 0, model->whitePoint[k], 255, mid[k]);
    }
    LimitCast(mid, true, model->mid);

    // The tone curve that balances the histogram between the two slices. A
    // slice of fewer than two bins (a nearly flat picture) gets no curve.
    double best = 1, bestScore = 0;
    // The slice starts at the dark bin and stops just before the bright one.
    const int32_t n = bright - dark;
    if (n >= 2) {
        for (double base : kCandidateBases) {
            const double score = OptimizerBalanceScore(&model->binCounts[dark], n, base, tuning.curveExponent);
            // A base is taken only when its score is strictly closer to the target than the best
            // so far, so the earlier of two equals wins. If none improves on the starting score of
            // 0, the base stays 1.
            if (std::fabs(score - tuning.targetBalance) < std::fabs(bestScore - tuning.targetBalance)) {
                bestScore = score;
                best = base;
            }
        }
    }
    // The average mid tone under the chosen curve becomes the common goal. Each channel then gets
    // its own base that brings its mid value there, which makes the mid colour neutral. The search
    // range 0.1 to 5 matches the candidate bases.
    const double target = NumLogCurve((model->mid[0] + model->mid[1] + model->mid[2]) / 3 / 255, best);
    double beta[3];
    for (int k = 0; k < 3; ++k) {
        LevelTarget level{model->mid[k] / 255};
        NumFindRootBisect(LogCurveOfBase, target, 0.1, 5, 10, &beta[k], &level);
    }

    // Levels, with green as the reference channel.
    const double* s = model->strengths;
    const double* black = model->blackPoint;
    const double* white = model->whitePoint;
    // Strength 0 moves green's black towards 0 and strength 4 its white towards 255; at 1 they
    // arrive, at 0 green keeps its own points.
    model->newBlack[1] = black[1] * (1 - s[0]);
    model->newWhite[1] = white[1] + s[4] * (255 - white[1]);
    // The added 1 keeps the division defined when green's black is 0.
    const double e = model->newBlack[1] / (black[1] + 1);
    // A white without green gives no ratio; the other channels then keep theirs.
    const double w = std::fabs(white[1]) > kTiny ? model->newWhite[1] / white[1] : 1;
    for (int k : {0, 2}) {
        model->newBlack[k] = e * black[k] + s[1] * (model->newBlack[1] - e * black[k]);
        // The channel first follows green's scaling, then strength 5 pulls it towards green's new
        // white. For green 240 and red 230 with full strength 4, w is 1.0625 and red 244.375;
        // strength 5 at 0.5 gives 249.6875, at 1 it gives 255 and removes the cast. Strength 1
        // does the same for black.
        model->newWhite[k] = w * white[k] + s[5] * (model->newWhite[1] - w * white[k]);
    }
    for (int k = 0; k < 3; ++k) {
        model->inputRange[k] = white[k] - black[k];
        model->outputRange[k] = model->newWhite[k] - model->newBlack[k];
    }

    const double mean = (beta[0] + beta[1] + beta[2]) / 3;
    const double lightness = (mean - 1) * s[2] + 1;
    // Strength 2 scales the shared part of the curve, strength 3 the differences between channels.
    // Betas 1.8, 2 and 2.2 have mean 2; with strength 2 at 0.5 and strength 3 at 1 the bases are
    // 1.35, 1.5 and 1.65. With both at 0 every base is 1.
    for (int k = 0; k < 3; ++k) model->bases[k] = ((beta[k] / mean - 1) * s[3] + 1) * lightness;
    // Must come last, since the table is computed from the ranges, new blacks and bases just set.
    Tabulate(model);
    return kStatusOk;
}

void OptimizerApply(const OptimizerModel* model, ColorDataType space, double* values)
{
    // RGB, the usual case of pictures, needs no conversion either way and is
    // corrected in place.
    if (space == kColorRGB) {
        // Without a current table, as before OptimizerCompute, every value is computed directly.
        const bool table = model->tabulated != 0;
        for (int k = 0; k < 3; ++k) {
            const int whole = table ? WholeIndex(values[k]) : -1;
            values[k] = whole >= 0 ? model->wholeValues[k][whole] : CorrectChannel(model, k, values[k]);
        }
        return;
    }
    double rgb[kColorValueChannels] = {};
    ColorValue value{};
    std::copy(values, values + kColorValueChannels, value.values);
    value.type = space;
    ColorConvert(space, value, kColorRGB, rgb);
    for (int k = 0; k < 3; ++k) rgb[k] = CorrectChannel(model, k, rgb[k]);
    ColorValue corrected{};
    std::copy(rgb, rgb + kColorValueChannels, corrected.values);
    corrected.type = kColorRGB;
    ColorConvert(kColorRGB, corrected, space, values);
}
