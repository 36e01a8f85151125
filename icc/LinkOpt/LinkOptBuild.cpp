// The link-table builders: the straight conversion through both profiles,
// and the three optimised builders that search each grid point's
// destination values in Lab, relax the points that did not converge and
// finish with the neutral-axis and corner passes.
#include "icc/LinkOpt/LinkOpt.h"

#include "foundation/Numerics/Splines/NumTableLookup.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

namespace {

constexpr uint32_t kPrinter = IccSig("prtr");
constexpr uint32_t kScanner = IccSig("scnr");
constexpr uint32_t kDisplay = IccSig("mntr");

// Points, not table entries: 17 grid points and four inputs give 83521, to be multiplied by the
// outputs for the table size.
size_t PointCount(const LinkOptContext* context)
{
    size_t points = 1;
    for (int i = 0; i < context->inputs; ++i) points *= size_t(context->gridPoints);
    return points;
}

// Calls the progress before each step of the first input.
StatusCode Report(LinkOptProgress progress, void* user, size_t point, size_t firstStride, int gridPoints)
{
    // One report is due per step of the first input, that is every firstStride points. With 17
    // grid points step 8 reports 30840 and the last, step 16, reports 61680, so the value stays
    // below 65535.
    if (progress == nullptr || point % firstStride != 0) return kStatusOk;
    const auto step = int32_t(point / firstStride);
    const auto value = int32_t(std::trunc(double(step) / gridPoints * 65535.0));
    return progress(user, value) != 0 ? kStatusCancelled : kStatusOk;
}

// The grid point's indices, last input fastest.
void Advance(int* index, int inputs, int gridPoints)
{
    // After the last grid point all indices wrap back to 0, so the extra call at the end of a
    // builder's loop does no harm.
    for (int i = inputs - 1; i >= 0; --i) {
        if (++index[i] < gridPoints) return;
        index[i] = 0;
    }
}

StatusCode AllocateDoubles(LinkOptContext* context)
{
    // A table from an earlier build is freed first. The new one starts at zero and belongs to the
    // context, so it outlives a build that is cancelled or fails.
    delete[] context->doubleTable;
    context->doubleTable = new (std::nothrow) double[context->tableSize]();
    if (context->doubleTable == nullptr) return kLinkOptNoDoubleTable;
    return kStatusOk;
}

// With a separation method the finished CMYK table gets its black.
StatusCode BlackGeneration(LinkOptContext* context)
{
    if (context->separationMethod == 0) return kStatusOk;
    return SepGenerateBlack(context);
}

// A device value as a table word on the ICC scale, rounded: 255 is 65535,
// like every other table of the engine, so that a full device value reaches
// full scale through the 16-bit path; the 8-bit path (word >> 8) still gives
// v for a whole v.
uint16_t DeviceWord(double v) { return uint16_t(std::clamp(std::trunc(v * 257 + 0.5), 0.0, 65535.0)); }

// a and b are neutral at 128, so within 0..255 the chroma is at most about 181, below the 200
// entries of the gain table.
double Chroma(const double* lab) { return std::hypot(lab[1] - 128, lab[2] - 128); }

void ApplyChromaGain(const LinkOptContext* context, double chroma, double* lab)
{
    // The gain is looked up by the chroma before the change and scales a and b about neutral,
    // which keeps the hue: with gain 1.1 an a of 168 becomes 172. The result is not clamped here.
    const int entry = NumTableIndex(std::round(chroma), kLinkOptChromaEntries);
    const double g = context->chromaGain[entry];
    lab[1] = 128 + g * (lab[1] - 128);
    lab[2] = 128 + g * (lab[2] - 128);
}

// Intents 0 and 2 are the ICC perceptual and saturation intents. The colorimetric ones keep the
// source colour as the target.
bool MapsLightnessAndChroma(const LinkOptContext* context) { return context->intent == 0 || context->intent == 2; }

// Lab value through the Lab-to-destination transform: device words.
StatusCode LabToDestination(LinkOptContext* context, const double* lab, double* out)
{
    // The transform works in place. The results are words 0..65535 held in doubles, not device
    // values, so the caller still has to divide by 257.
    uint16_t words[16] = {LinkOptLabWordFromL(lab[0]), LinkOptLabWordFromAb(lab[1]), LinkOptLabWordFromAb(lab[2])};
    if (IccApplyMatch(words, words, context->labToDest, 2) != kStatusOk) return kLinkOptTransformFailed;
    for (int c = 0; c < context->outputs; ++c) out[c] = words[c];
    return kStatusOk;
}

// The smoothing descriptor of an optimised builder and its weights.
struct Smoothing {
    LinkOptGrid grid{};
    std::unique_ptr<double[]> weights;

    StatusCode Allocate(LinkOptContext* context)
    {
        weights.reset(new (std::nothrow) double[PointCount(context)]());
        if (!weights) return kLinkOptNoWeights;
        grid.table = context->wordTable;
        grid.weights = weights.get();
        grid.inputs = context->inputs;
        grid.outputs = context->outputs;
        grid.gridPoints = context->gridPoints;
        std::fill(grid.maximum, grid.maximum + kLinkOptMaxChannels, 65535.0);
        return kStatusOk;
    }
    void Free() { weights.reset(); }
};

// Device value distance between grid nodes. The precalculated table finds
// node i at input word i x 65536 / (n - 1), that is device value
// i x 255 / (n - 1): each node is searched for the input it stands for, so
// that a profile linked to itself gives back its input.
double NodeStep(int gridPoints) { return 255.0 / (gridPoints - 1); }

// Every point's outputs become its own input values: the link of a profile
// to itself.
void IdentityTable(LinkOptContext* context, double step)
{
    const int inputs = context->inputs, outputs = context->outputs;
    int index[kLinkOptMaxChannels] = {};
    const size_t points = PointCount(context);
    for (size_t p = 0; p < points; ++p) {
        for (int c = 0; c < outputs; ++c) {
            // The limit catches a last node that rounding puts just above 255; an output without
            // an input of its own gets 0.
            const double v = c < inputs ? std::min(index[c] * step, 255.0) : 0.0;
            context->doubleTable[p * size_t(outputs) + size_t(c)] = v;
            context->wordTable[p * size_t(outputs) + size_t(c)] = DeviceWord(v);
        }
        Advance(index, inputs, context->gridPoints);
    }
}

bool MostlyExact(const LinkOptContext* context, size_t hits)
{
    // More than nine tenths of the points must have hit at once. With 17 grid points and four
    // inputs the limit is 75168, so 75169 hits are needed.
    return hits > size_t(std::trunc(0.9 * double(PointCount(context))));
}

// Clears the whole record, so the caller has to fill in the start values afterwards. The best
// error starts at 100000, far above the largest distance within 0..255 Lab values, about 442.
void NewSearch(LinkOptSearchPoint* point, const double* target, double chroma, double tolerance)
{
    *point = LinkOptSearchPoint{};
    for (int k = 0; k < 3; ++k) point->v[k] = target[k];
    point->v[14] = 100000;
    point->v[15] = tolerance;
    point->v[16] = chroma;
    point->v[17] = point->v[18] = 1.0;
}

// The optimised builders need the channel counts their pair names.
bool Counts(const LinkOptContext* context, int inputs, int outputs)
{
    return context->inputs == inputs && context->outputs == outputs && context->gridPoints >= 2 &&
           context->wordTable != nullptr && context->tableSize >= PointCount(context) * size_t(outputs);
}

size_t FirstStride(const LinkOptContext* context)
{
    // Points per step of the first input: 4913 with 17 grid points and four inputs. A single input
    // gives 1, so progress is then reported at each point.
    size_t stride = 1;
    for (int i = 1; i < context->inputs; ++i) stride *= size_t(context->gridPoints);
    return stride;
}

}  // namespace

// Converts each grid point once through sourceToLab and labToDest, without a search. It takes any
// channel counts up to the limit, and any failure or cancellation returns at once, leaving the
// tables partly filled.
StatusCode LinkOptBuildGeneric(LinkOptContext* context, LinkOptProgress progress, void* user)
{
    const int inputs = context->inputs, outputs = context->outputs, n = context->gridPoints;
    if (inputs < 1 || inputs > kLinkOptMaxChannels || outputs < 1 || outputs > kLinkOptMaxChannels || n < 1 ||
        context->wordTable == nullptr || context->tableSize < PointCount(context) * size_t(outputs))
        return kStatusIllegalArgument;
    StatusCode status = AllocateDoubles(context);
    if (status != kStatusOk) return status;
    // The source and destination classes decide which corner of the grid is bare paper: no ink at
    // all for a CMYK pair, full intensity in all channels for RGB to CMYK.
    const bool sourcePrinter = context->sourceClass == kPrinter, destinationPrinter = context->destClass == kPrinter;
    const bool cmykPair = sourcePrinter && destinationPrinter && inputs == 4 && outputs == 4;
    const bool rgbToCmyk = destinationPrinter && !sourcePrinter && inputs == 3 && outputs == 4;

    int index[kLinkOptMaxChannels] = {};
    const size_t points = PointCount(context), firstStride = FirstStride(context);
    for (size_t p = 0; p < points; ++p) {
        status = Report(progress, user, p, firstStride, n);
        if (status != kStatusOk) return status;
        double device[kLinkOptMaxChannels];
        bool allZero = true, allFull = true;
        for (int i = 0; i < inputs; ++i) {
            // A grid of one point has no step; it stands for input 0 and the division by zero is
            // avoided.
            device[i] = n > 1 ? index[i] * 255.0 / (n - 1) : 0.0;
            allZero = allZero && index[i] == 0;
            allFull = allFull && index[i] == n - 1;
        }
        const bool paperWhite = (cmykPair && allZero) || (rgbToCmyk && allFull);
        // The two profiles are joined through a Lab value in floating point
        // (word / 257, back rounded): a Lab word reaches the destination as
        // the source gave it, as in the engine's own two-profile chain.
        uint16_t words[kLinkOptWords];
        if (LinkOptTransformWords(context->sourceToLab, inputs, device, words) != kStatusOk)
            return kLinkOptTransformFailed;
        double lab[3];
        for (int k = 0; k < 3; ++k) lab[k] = std::clamp(words[k] / 257.0, 0.0, 255.0);
        // Snaps a nearly white paper to exact white, so that the transform is not asked for a
        // faint tint: L 254.3 becomes 255 and b 128.3 becomes 128. A paper with a clear tint of
        // its own keeps its a and b.
        if (paperWhite) {
            if (lab[0] > 254) lab[0] = 255;
            for (int k = 1; k < 3; ++k)
                if (std::fabs(lab[k] - 128) <= 0.4) lab[k] = 128;
        }
        for (int k = 0; k < 3; ++k) words[k] = uint16_t(std::lround(lab[k] * 257));
        // The array still holds whatever the first transform wrote after Lab; it is cleared before
        // being used as input again.
        std::fill(words + 3, words + kLinkOptWords, uint16_t(0));
        if (IccApplyMatch(words, words, context->labToDest, 2) != kStatusOk) return kLinkOptTransformFailed;
        for (int c = 0; c < outputs; ++c) {
            double v = std::clamp(words[c] / 257.0, 0.0, 255.0);
            // Traces of ink up to 0.4 of a device value are dropped, so that white prints as bare
            // paper.
            if (paperWhite && v <= 0.4) v = 0;
            context->doubleTable[p * size_t(outputs) + size_t(c)] = v;
            context->wordTable[p * size_t(outputs) + size_t(c)] = DeviceWord(v);
        }
        Advance(index, inputs, n);
    }

    const bool fromInput = context->sourceClass == kScanner || context->sourceClass == kDisplay;
    // The corrections apply to scanner or display sources going to a printer. A three-channel
    // display pair gets the grey-axis passes, in which balancing comes first because the dark-end
    // pass reads the balanced table; other pairs get the corner pass if it is switched on.
    if (destinationPrinter && fromInput) {
        if (context->sourceClass == kDisplay && inputs == 3 && outputs == 3) {
            if (context->axisBalance != 0) LinkOptBalanceGreyAxis(context);
            if (context->axisDarkEnd != 0) LinkOptAnchorGreyAxisBlack(context);
        } else if (context->cornerAnchoring != 0) {
            LinkOptAnchorCorners(context);
        }
    }
    return BlackGeneration(context);
}

// Each grid point is turned into a Lab target, searched for from the source's own ink values and
// stored with a weight that marks a poor match. The passes after the loop then work on the
// complete table, and black generation comes last.
StatusCode LinkOptBuildCmykToCmyk(LinkOptContext* context, LinkOptProgress progress, void* user)
{
    if (!Counts(context, 4, 4)) return kStatusIllegalArgument;
    // Set in the context before the first search; other intents keep the limit the context came
    // with.
    if (MapsLightnessAndChroma(context)) context->chromaTaperLimit = 160;
    context->stepDamping = 0.8;
    context->toleranceMultiplier = 1.0;
    for (double& r : context->black.reference) r = 255;
    StatusCode status = AllocateDoubles(context);
    if (status != kStatusOk) return status;
    Smoothing smoothing;
    status = smoothing.Allocate(context);
    if (status != kStatusOk) return status;

    const int n = context->gridPoints;
    const double step = NodeStep(n);
    const double sourceRange = context->sourceWhiteL - context->sourceBlackL;
    // The darkest target lies 2 percent below the destination's black: a destBlackL of 40 gives
    // 39.2.
    const double lb = context->destBlackL * 0.98;
    int index[4] = {};
    size_t hits = 0;
    const size_t points = PointCount(context), firstStride = FirstStride(context);
    for (size_t p = 0; p < points; ++p) {
        status = Report(progress, user, p, firstStride, n);
        if (status != kStatusOk) return status;
        double device[4];
        for (int i = 0; i < 4; ++i) device[i] = std::min(index[i] * step, 255.0);
        double lab[3];
        if (LinkOptTransformLab(context->sourceToLab, 4, device, lab) != kStatusOk) return kLinkOptTransformFailed;
        const double chroma = Chroma(lab);
        if (MapsLightnessAndChroma(context)) {
            // A source whose white and black are equally light gives no
            // range to map from: its lightness is kept.
            if (sourceRange != 0) {
                // Maps the source's lightness range linearly onto the destination's. With source
                // 25 to 255 and destination 39.2 to 245, L 140 lies halfway and maps to 142.1.
                const double lm = lb + (context->destWhiteL - lb) * (lab[0] - context->sourceBlackL) / sourceRange;
                // The mapping applies fully to neutral colours and fades along a cosine to nothing
                // at chroma 160. At chroma 80 t is 0.5, so the L 140 of the example above ends at
                // 141.05.
                const double t = chroma <= 160 ? (std::cos(chroma / 160 * std::numbers::pi) + 1) / 2 : 0.0;
                lab[0] = std::clamp(lab[0] + t * (lm - lab[0]), 0.0, 255.0);
            }
            ApplyChromaGain(context, chroma, lab);
        }
        LinkOptSearchPoint point;
        // The tolerance is tightest in light colours: 0.1 at L 255 and 1.1 at L 0.
        NewSearch(&point, lab, chroma, 1.1 - lab[0] / 255);
        // Source and destination share the CMYK channels, so the search starts from the source's
        // own values. Between like profiles these already fit, which is what the hit count relies
        // on.
        std::copy(device, device + 4, point.v + 3);
        // The step scale lives in the context, not in the search record, so it is set again before
        // each search.
        context->stepScale = 1.0;
        // Picks points with some K and hardly any C, M or Y. With 17 grid points a step is 15.94
        // units, so indices 0 and 1 of those three inputs qualify.
        const int recompute = device[3] > 0 && device[0] < 20 && device[1] < 20 && device[2] < 20 ? 1 : 0;
        if (LinkOptSearchCmyk(&point, context, recompute) != kStatusOk) return kLinkOptTransformFailed;
        // With 17 grid points this means full yellow, K from index 11 (175.3) upwards, no C or M,
        // and an error left above 20.
        if (point.v[14] > 20 && device[2] > 240 && device[3] > 175 && device[0] == 0 && device[1] == 0) {
            // Dark yellow the destination cannot reach: try a lighter target.
            LinkOptSearchPoint lighter;
            const double raised[3] = {lab[0] + 20, lab[1], lab[2]};
            NewSearch(&lighter, raised, chroma, point.v[15]);
            std::copy(device, device + 4, lighter.v + 3);
            context->stepScale = 1.0;
            if (LinkOptSearchCmyk(&lighter, context, 0) != kStatusOk) return kLinkOptTransformFailed;
            // The second result replaces the first when its error is no larger, and brings its own
            // hit flag and weight with it.
            if (lighter.v[14] <= point.v[14]) point = lighter;
        }
        if (point.v[19] != 0) ++hits;
        // A point with an error of 1 or less stays fixed during smoothing; a worse one is replaced
        // by the mean of its neighbours.
        smoothing.weights[p] = point.v[14] > 1 ? 1.0 : 0.0;
        for (int c = 0; c < 4; ++c) {
            const double v = std::clamp(point.v[10 + c], 0.0, 255.0);
            context->doubleTable[p * 4 + size_t(c)] = v;
            context->wordTable[p * 4 + size_t(c)] = DeviceWord(v);
        }
        Advance(index, 4, n);
    }

    // When nearly all start values were right, the two profiles describe the same device. An exact
    // identity then replaces the searched values, and the smoothing and correction passes are
    // skipped, since they would only disturb it.
    if (MostlyExact(context, hits)) {
        IdentityTable(context, step);
    } else {
        LinkOptSmoothMasked(&smoothing.grid, 28);
        // Smoothing changes the words alone, so the doubles are refilled before the axis passes,
        // which read the doubles and would otherwise bring back the unsmoothed values.
        LinkOptWordsToDoubles(uint32_t(points * 4), context);
        smoothing.Free();
        if (context->kAxisCleaning != 0) LinkOptCleanKAxis(context);
        if (context->kRampStraightening != 0) LinkOptStraightenKRamp(context);
        if (context->cornerAnchoring != 0) LinkOptAnchorCorners(context);
    }
    return BlackGeneration(context);
}

// Works like the CMYK pair with three differences: the lightness is not remapped, the search
// starts from a converted colour, and there is neither an identity shortcut nor black generation,
// as the two sides have different channels.
StatusCode LinkOptBuildCmykToRgb(LinkOptContext* context, LinkOptProgress progress, void* user)
{
    if (!Counts(context, 4, 3)) return kStatusIllegalArgument;
    context->stepDamping = 0.8;
    context->toleranceMultiplier = 1.0;
    StatusCode status = AllocateDoubles(context);
    if (status != kStatusOk) return status;
    Smoothing smoothing;
    status = smoothing.Allocate(context);
    if (status != kStatusOk) return status;

    const int n = context->gridPoints;
    const double step = NodeStep(n);
    int index[4] = {};
    const size_t points = PointCount(context), firstStride = FirstStride(context);
    for (size_t p = 0; p < points; ++p) {
        status = Report(progress, user, p, firstStride, n);
        if (status != kStatusOk) return status;
        double device[4];
        for (int i = 0; i < 4; ++i) device[i] = std::min(index[i] * step, 255.0);
        double lab[3];
        if (LinkOptTransformLab(context->sourceToLab, 4, device, lab) != kStatusOk) return kLinkOptTransformFailed;
        const double chroma = Chroma(lab);
        if (MapsLightnessAndChroma(context)) ApplyChromaGain(context, chroma, lab);
        double start[3];
        // CMYK values cannot serve as an RGB start, so the target colour itself is sent through
        // the Lab-to-destination transform to get one.
        if (LabToDestination(context, lab, start) != kStatusOk) return kLinkOptTransformFailed;
        LinkOptSearchPoint point;
        NewSearch(&point, lab, chroma, (1.1 - lab[0] / 255) * context->toleranceMultiplier);
        // The start is cut to whole device values by integer division: word 33000 gives 128.
        for (int c = 0; c < 3; ++c) point.v[3 + c] = double(int(start[c]) / 257);
        context->stepScale = 1.0;
        if (LinkOptSearchRgb(&point, context, 0) != kStatusOk) return kLinkOptTransformFailed;
        smoothing.weights[p] = point.v[14] > 1 ? 1.0 : 0.0;
        for (int c = 0; c < 3; ++c) {
            // The double is stored unclamped. DeviceWord limits the word, and the doubles are
            // refilled from the words after smoothing.
            const double v = point.v[10 + c];
            context->doubleTable[p * 3 + size_t(c)] = v;
            context->wordTable[p * 3 + size_t(c)] = DeviceWord(v);
        }
        Advance(index, 4, n);
    }

    LinkOptSmoothMasked(&smoothing.grid, 28);
    LinkOptWordsToDoubles(uint32_t(points * 3), context);
    smoothing.Free();
    // The neutral axis of a CMYK source is its K ramp. Balancing comes before the dark end, and
    // corners come last so that the axis passes cannot move them afterwards.
    if (context->axisBalance != 0) LinkOptBalanceKAxis(context);
    if (context->axisDarkEnd != 0) LinkOptAnchorKAxisBlack(context);
    if (context->cornerAnchoring != 0) LinkOptAnchorCorners(context);
    return kStatusOk;
}

// Searches each RGB grid point starting from its own values, with only the chroma gain applied to
// the target and no black generation at the end.
StatusCode LinkOptBuildRgbToRgb(LinkOptContext* context, LinkOptProgress progress, void* user)
{
    if (!Counts(context, 3, 3)) return kStatusIllegalArgument;
    context->stepScale = 1.0;
    context->stepDamping = 0.8;
    context->toleranceMultiplier = 1.0;
    StatusCode status = AllocateDoubles(context);
    if (status != kStatusOk) return status;
    Smoothing smoothing;
    status = smoothing.Allocate(context);
    if (status != kStatusOk) return status;

    const int n = context->gridPoints;
    const double step = NodeStep(n);
    int index[3] = {};
    size_t hits = 0;
    const size_t points = PointCount(context), firstStride = FirstStride(context);
    for (size_t p = 0; p < points; ++p) {
        status = Report(progress, user, p, firstStride, n);
        if (status != kStatusOk) return status;
        double device[3];
        for (int i = 0; i < 3; ++i) device[i] = std::min(index[i] * step, 255.0);
        double lab[3];
        if (LinkOptTransformLab(context->sourceToLab, 3, device, lab) != kStatusOk) return kLinkOptTransformFailed;
        const double chroma = Chroma(lab);
        if (MapsLightnessAndChroma(context)) ApplyChromaGain(context, chroma, lab);
        LinkOptSearchPoint point;
        NewSearch(&point, lab, chroma, (1.1 - lab[0] / 255) * context->toleranceMultiplier);
        std::copy(device, device + 3, point.v + 3);
        context->stepScale = 1.0;
        if (LinkOptSearchRgb(&point, context, 0) != kStatusOk) return kLinkOptTransformFailed;
        // Counts points whose start values already met the target, the evidence for the identity
        // decision after the loop.
        if (point.v[19] != 0) ++hits;
        smoothing.weights[p] = point.v[14] > 1 ? 1.0 : 0.0;
        for (int c = 0; c < 3; ++c) {
            const double v = point.v[10 + c];
            context->doubleTable[p * 3 + size_t(c)] = v;
            context->wordTable[p * 3 + size_t(c)] = DeviceWord(v);
        }
        Advance(index, 3, n);
    }

    // With 17 grid points more than 4421 of the 4913 points must have hit. Returning here also
    // skips the axis and corner passes, so the table stays an exact identity.
    if (MostlyExact(context, hits)) {
        IdentityTable(context, step);
        return kStatusOk;
    }
    // The order matters: smoothing needs the weights, the refill needs the smoothed words, and the
    // passes below need the refilled doubles.
    LinkOptSmoothMasked(&smoothing.grid, 28);
    smoothing.Free();
    LinkOptWordsToDoubles(uint32_t(points * 3), context);
    if (context->axisBalance != 0) LinkOptBalanceGreyAxis(context);
    if (context->axisDarkEnd != 0) LinkOptAnchorGreyAxisBlack(context);
    if (context->cornerAnchoring != 0) LinkOptAnchorCorners(context);
    return kStatusOk;
}
