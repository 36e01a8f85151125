// Black generation over a finished CMYK link table: the grey component of
// each colour beyond the black start is replaced by K, tapered off for
// chromatic colours.
#include "icc/LinkOpt/LinkOpt.h"

#include "foundation/Numerics/Splines/NumCubicSpline.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

namespace {

constexpr int kCurveSize = 256;
constexpr int kGreyRows = 11;
// K (percent) that prints as grey with C = M = Y = 10 x row percent.
constexpr double kGreyK[kGreyRows] = {0, 11, 22, 32, 43, 54, 64, 74, 84, 93, 100};

// Curve lookups take any real index; rounding may step past either end.
int CurveIndex(double value, int length) { return NumTableIndex(std::round(value), length); }

// Falls along half a cosine wave from 1 at no chroma through 0.5 at half the limit to 0 at the
// limit, and stays 0 beyond. The limit must not be 0, or a chroma of 0 would be divided by it.
double Taper(double chroma, double limit)
{
    return chroma <= limit ? (std::cos(chroma / limit * std::numbers::pi) + 1) / 2 : 0.0;
}

// The smallest K that the three chromatic channels' levels stand for.
double GreyComponentK(const double* current, const LinkOptBlackState& black)
{
    double g = 1e300;
    for (int i = 0; i < 3; ++i) g = std::min(g, black.kFromChannel[i * kCurveSize + CurveIndex(current[i], kCurveSize)]);
    return g;
}

}  // namespace

// Also serves a preparation that stopped halfway: deleting null does nothing, so just the arrays
// already made are released. Resetting the pointers allows a second call, and a null softCurve
// tells the two methods to skip the soft limit.
void SepBlackFree(LinkOptContext* context)
{
    LinkOptBlackState& black = context->black;
    delete[] black.channelFromK;
    delete[] black.kFromChannel;
    delete[] black.greyTable;
    delete[] black.softCurve;
    black.channelFromK = black.kFromChannel = black.greyTable = black.softCurve = nullptr;
    black.softLength = 0;
}

// Takes ink out of the three chromatic channels and adds K, both scaled by the same taper, so the
// exchange fades as chroma grows. A channel may come out negative; SepGenerateBlack clamps it when
// it writes the words.
StatusCode SepBlackMethod1(const double* current, LinkOptContext* context, double* result, double chroma)
{
    const LinkOptBlackState& black = context->black;
    std::copy(current, current + 4, result);
    const double g = GreyComponentK(current, black);
    if (g <= black.blackStart) return kStatusOk;
    const int l = CurveIndex((g - black.blackStart) * black.factor, kCurveSize);
    const double v = Taper(chroma, black.taperLimit);
    for (int i = 0; i < 3; ++i) result[i] -= black.channelFromK[i * kCurveSize + l] * black.weights[i] * v;
    result[3] += v * l * context->blackGain;
    if (black.softCurve != nullptr) result[3] = black.softCurve[CurveIndex(result[3], black.softLength)];
    return kStatusOk;
}

// Unlike SepBlackMethod1, this adds the full K whatever the chroma. The taper reduces only the
// removal from channels above channelMax; the others lose their whole share.
StatusCode SepBlackMethod2(const double* current, LinkOptContext* context, double* result, double chroma)
{
    const LinkOptBlackState& black = context->black;
    std::copy(current, current + 4, result);
    const double g = GreyComponentK(current, black);
    if (g <= black.blackStart) return kStatusOk;
    const double v = Taper(chroma, 18);
    const int l = CurveIndex((g - black.blackStart) * black.factor, kCurveSize);
    for (int i = 0; i < 3; ++i) {
        const double share = current[i] > black.channelMax[i] ? v : 1.0;
        result[i] -= share * black.channelFromK[i * kCurveSize + l] * black.weights[i];
    }
    result[3] += l * context->blackGain;
    if (black.softCurve != nullptr) {
        const int index = NumTableIndex(std::trunc(result[3]), black.softLength);
        result[3] = black.softCurve[index];
        // Within the last five entries of the curve a negative value is replaced by the black
        // maximum. For a length of 201 these are indices 196 to 200.
        if (result[3] < 0 && black.softLength - index <= 5) result[3] = black.maxBlack;
    }
    return kStatusOk;
}

// Order matters here: the factor needs the curves, and the soft curve needs the factor.
// black.reference must be set beforehand, and outputs must be at least 4 because the fourth column
// of the grey table is read as K. On failure the arrays made so far are left for the caller to
// release with SepBlackFree.
StatusCode SepBlackPrepare(LinkOptContext* context)
{
    LinkOptBlackState& black = context->black;
    const int outputs = context->outputs;
    black.channelFromK = new (std::nothrow) double[size_t(outputs) * kCurveSize]();
    if (black.channelFromK == nullptr) return kLinkOptNoChannelFromK;
    black.kFromChannel = new (std::nothrow) double[size_t(outputs) * kCurveSize]();
    if (black.kFromChannel == nullptr) return kLinkOptNoKFromChannel;
    black.greyTable = new (std::nothrow) double[size_t(outputs) * kGreyRows]();
    if (black.greyTable == nullptr) return kLinkOptNoGreyTable;
    for (int row = 0; row < kGreyRows; ++row)
        for (int c = 0; c < outputs; ++c) black.greyTable[c * kGreyRows + row] = c == 3 ? kGreyK[row] : row * 10.0;
    for (int c = 0; c < 4; ++c) {
        black.weights[c] = 1.0;
        black.channelMax[c] = 244.8;
    }
    context->blackGain = 1.0;
    black.blackStart = context->blackStart * 2.55;
    black.maxBlack = context->maxBlack * 2.55;
    black.inkLimit = context->totalInkLimit * 2.55;
    black.taperLimit = context->separationMethod == 2 ? 18 : 10;

    double channel[kGreyRows], k[kGreyRows];
    for (int c = 0; c < outputs; ++c) {
        if (c == 3) continue;
        for (int row = 0; row < kGreyRows; ++row) {
            channel[row] = black.greyTable[c * kGreyRows + row] / 100;
            k[row] = black.greyTable[3 * kGreyRows + row] / 100;
        }
        // The same knots go in twice with x and y swapped, one curve leading from channel to K and
        // the other back. Row 5, for example, pairs channel 0.5 with K 0.54.
        StatusCode status =
            NumSplineMapValues(kGreyRows, channel, k, kCurveSize, black.kFromChannel + c * kCurveSize, 255, 1);
        if (status == kStatusOk)
            status = NumSplineMapValues(kGreyRows, k, channel, kCurveSize, black.channelFromK + c * kCurveSize, 255, 1);
        if (status != kStatusOk) return status;
    }

    const double* r = black.reference;
    const double g = GreyComponentK(r, black);
    const double index = std::round(g - black.blackStart);
    black.factor = 0;
    if (index >= 1) {
        const int l = CurveIndex(index, kCurveSize);
        double removed = 0;
        for (int i = 0; i < 3; ++i) removed += black.channelFromK[i * kCurveSize + l] * black.weights[i];
        const double total = r[0] + r[1] + r[2];
        // Divides the excess over the ink limit by what an unscaled replacement would take out. If
        // C, M and Y of the reference add up to 700, the black maximum is 240 and the ink limit
        // 765, the excess is 175; with 350 removable the factor is 0.5. A reference within the
        // limit gives 0, and then no K is added.
        black.factor = removed > 0 ? (total + black.maxBlack - black.inkLimit) / removed : 1.0;
        if (black.factor <= 0) black.factor = 0;
    }

    double generated[4];
    // Chroma 0 makes the taper 1, and softCurve is still null, so this yields the K generated for
    // the reference before any softening.
    SepBlackMethod2(r, context, generated, 0);
    const double u = generated[3];
    // The soft limit keeps K up to 165.75 as generated; it needs a generated
    // maximum beyond that to bend toward, else there is nothing to soften.
    if (u > black.maxBlack && u > 165.75) {
        // Sized so that the truncated maximum is the last index: 200.4 gives 201 entries, 0 to
        // 200.
        const int length = int(std::trunc(u)) + 1;
        black.softCurve = new (std::nothrow) double[size_t(length)]();
        if (black.softCurve == nullptr) return kLinkOptNoSoftLimit;
        black.softLength = length;
        const double xs[4] = {0, 153 / u, 165.75 / u, 1};
        const double ys[4] = {0, 0.6, 0.65, black.maxBlack / 255};
        const StatusCode status = NumSplineMapValues(4, xs, ys, length, black.softCurve, 255, 1);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

// Reads colours from doubleTable and writes results to wordTable alone, leaving the doubles as
// they were. A method other than 1, 2 or 3 just rewrites the words from the doubles. If a
// transform fails partway, the words already written stay changed.
StatusCode SepGenerateBlack(LinkOptContext* context)
{
    if (context->outputs != 4) return kLinkOptTooManyOutputs;
    if (context->separationMethod == 3) return kLinkOptMethodNotSupported;
    StatusCode status = SepBlackPrepare(context);
    if (status != kStatusOk) {
        SepBlackFree(context);
        return status;
    }
    const int k = std::clamp<int>(context->inputs, 0, 4);
    size_t points = 1;
    for (int i = 0; i < k; ++i) points *= size_t(context->gridPoints);
    std::unique_ptr<double[]> results(new (std::nothrow) double[points * 4]);
    if (!results) {
        SepBlackFree(context);
        return kLinkOptNoDoubleTable;
    }
    for (size_t p = 0; p < points && status == kStatusOk; ++p) {
        const double* current = context->doubleTable + p * 4;
        uint16_t words[16] = {};
        for (int c = 0; c < 4; ++c) words[c] = uint16_t(std::trunc(std::clamp(current[c], 0.0, 255.0) * 257));
        if (IccApplyMatch(words, words, context->destToLab, 2) != kStatusOk) {
            status = kLinkOptTransformFailed;
            break;
        }
        // Integer division brings a and b back to whole levels, with 128 as neutral. Levels 131
        // and 132 give a chroma of 5, which method 1, with its limit of 10, tapers to 0.5.
        const double a = words[1] / 257, b = words[2] / 257;
        const double chroma = std::sqrt((a - 128) * (a - 128) + (b - 128) * (b - 128));
        double* result = results.get() + p * 4;
        if (context->separationMethod == 1) SepBlackMethod1(current, context, result, chroma);
        else if (context->separationMethod == 2) SepBlackMethod2(current, context, result, chroma);
        else std::copy(current, current + 4, result);
        // Removing ink can go below nothing; a word cannot.
        for (int c = 0; c < 4; ++c)
            context->wordTable[p * 4 + c] = uint16_t(std::clamp(std::trunc(result[c] * 257), 0.0, 65535.0));
    }
    SepBlackFree(context);
    return status;
}
