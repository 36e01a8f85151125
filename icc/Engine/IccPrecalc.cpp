// Sampling an engine chain into a lookup table by the precalculation flags,
// whole or in curve-split mode, and applying the table.
#include "icc/Engine/IccPrecalc.h"

#include "colorimetry/Spaces/ColorTags.h"

#include <memory>
#include <new>

namespace {

// Samples a linked match into a lookup table and applies that table to pixel rows.
// IccNewPrecalcFromProfiles links profile files into a temporary match and passes it to
// IccNewPrecalcWithParams, which IccNewPrecalc also reaches with default parameters. There the
// record is allocated and FillLut sizes the table from the flag word and the match's colour
// spaces, plans the chain and picks one of four fill routes. The record keeps no pointer to the
// match, so IccApplyPrecalc works from the table alone until IccFreePrecalc releases both table
// and record.
struct FieldLayout {
    int shift;
    uint32_t mask;
    uint32_t bias;
};
// Indexed by field number. Value 2 in field 1 is kept as (2 + 1) << 7 = 0x180, while fields 2 to 4
// are stored as given.
constexpr FieldLayout kFields[5] = {{0, 0x7, 1}, {7, 0x7, 1}, {3, 0x1, 0}, {4, 0x7, 0}, {10, 0x3, 0}};

// Returns the stored bits with the bias still in them. The field number is not checked, so it must
// be 0 to 4.
uint32_t FlagField(uint32_t flags, int field)
{
    return (flags >> kFields[field].shift) & kFields[field].mask;
}

// The chain evaluators in the shapes the table fill calls, on a plan of the
// chain made once per table.
StatusCode GridByChain(const void* in, void* out, void* plan, int bytesPerSample)
{
    return IccApplyPlannedMatch(in, out, static_cast<const IccMatchPlan*>(plan), bytesPerSample);
}

StatusCode GridRunByChain(const uint16_t* in, uint16_t* out, int count, void* plan)
{
    return IccApplyPlannedMatchRun(static_cast<const IccMatchPlan*>(plan), in, out, count, kLutMaxChannels);
}

// The 0 passed on selects the chain's input part; OutputPartRun passes 1 for the output part.
StatusCode InputPartRun(uint32_t first, int count, int inBytes, int outBytes, void* out, void* plan)
{
    return IccApplyPlannedPartToRamp(static_cast<const IccMatchPlan*>(plan), 0, first, count, inBytes, outBytes, out,
                                     kLutMaxChannels);
}

StatusCode OutputPartRun(uint32_t first, int count, int inBytes, int outBytes, void* out, void* plan)
{
    return IccApplyPlannedPartToRamp(static_cast<const IccMatchPlan*>(plan), 1, first, count, inBytes, outBytes, out,
                                     kLutMaxChannels);
}

StatusCode FillLut(uint32_t flags, IccMatch* match, IccPrecalc* precalc)
{
    if (precalc == nullptr || match == nullptr) return kStatusNoObject;
    precalc->lut = nullptr;
    precalc->sourceSpace = match->sourceSpace;
    precalc->destSpace = match->destSpace;
    const uint32_t inputs = uint32_t(ColorGetChannelCount(precalc->sourceSpace));
    const uint32_t outputs = uint32_t(ColorGetChannelCount(precalc->destSpace));
    const uint32_t entrySize = FlagField(flags, 2) == 1 ? 2 : 1;
    const uint32_t points = IccGridPointsForQuality(FlagField(flags, 3), precalc->sourceSpace);
    StatusCode status = LutNew(inputs, outputs, entrySize, points, &precalc->lut);
    if (status != kStatusOk) return status;
    // A per-stage callback needs the whole chain at every node, and both it
    // and curve-split mode take precedence over the table engine.
    IccMatchPlan plan;
    if (IccMatchHasStageCallback(match)) {
        IccPlanMatch(match, 0, &plan);
        return LutFillFromCallbacks(precalc->lut, nullptr, GridByChain, nullptr, &plan);
    }
    // The chain's two ends go into the table's own curves and the grid takes the middle, so the
    // plan is made with 1 and all three callbacks are supplied.
    if (IccGetCurveSplitMode(match) == 1) {
        IccPlanMatch(match, 1, &plan);
        return LutFillByRuns(precalc->lut, InputPartRun, GridRunByChain, OutputPartRun, &plan);
    }
    IccPlanMatch(match, 0, &plan);
    // Both remaining routes sample the same whole-chain plan: the table engine through the
    // one-colour callback, the other through the run callback.
    if (precalc->params.useTableEngine != 0)
        return LutFill(precalc->lut, &precalc->params, nullptr, GridByChain, nullptr, &plan);
    return LutFillByRuns(precalc->lut, nullptr, GridRunByChain, nullptr, &plan);
}

} // namespace

uint32_t IccSetPrecalcFlag(uint32_t flags, int field, uint32_t value)
{
    if (field < 0 || field > 4) return flags;
    const FieldLayout& f = kFields[field];
    // The old bits are cleared first, and masking after the bias keeps an oversized value out of
    // the neighbouring fields: 7 in field 0 becomes 8 & 7 = 0.
    return (flags & ~(f.mask << f.shift)) | (((value + f.bias) & f.mask) << f.shift);
}

uint32_t IccGridPointsForQuality(uint32_t code, ColorDataType sourceSpace)
{
    // Codes 0 to 4 give 3, 5, 9, 17 and 33 points whatever the source space.
    if (code <= 4) return (1u << (code + 1)) + 1;
    if (code > 7) return 9;
    const int n = ColorGetChannelCount(sourceSpace);
    // Columns: n <= 0, 1..3, 4, 5..6, 7 and more.
    static const uint32_t table[3][5] = {{3, 9, 5, 3, 3}, {5, 17, 9, 5, 5}, {5, 33, 17, 9, 5}};
    // Codes 5 to 7 give fewer points as channels increase, because the node count is the points
    // raised to the number of channels. Code 7 takes 33 points for three channels (35937 nodes)
    // but 17 for four (83521 nodes).
    const int column = n <= 0 ? 0 : n <= 3 ? 1 : n == 4 ? 2 : n <= 6 ? 3 : 4;
    return table[code - 5][column];
}

StatusCode IccNewPrecalc(IccMatch* match, uint32_t flags, IccPrecalc** out)
{
    const IccPrecalcParams params{};
    return IccNewPrecalcWithParams(match, flags, &params, out);
}

StatusCode IccNewPrecalcWithParams(IccMatch* match, uint32_t flags, const IccPrecalcParams* params,
                                   IccPrecalc** out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    auto* precalc = new (std::nothrow) IccPrecalc{};
    if (precalc == nullptr) return kStatusOutOfMemory;
    // Left at 0, the code would reach IccGridPointsForQuality and give just 3 points per input.
    if (FlagField(flags, 3) == 0) flags = IccSetPrecalcFlag(flags, 3, 7);
    if (params != nullptr) precalc->params = *params;
    const StatusCode status = FillLut(flags, match, precalc);
    if (status != kStatusOk) {
        // Also frees a table that was allocated before the fill failed; the caller's pointer stays
        // null.
        IccFreePrecalc(precalc);
        return status;
    }
    *out = precalc;
    return kStatusOk;
}

StatusCode IccNewPrecalcFromProfiles(ColorDataType sourceOverride, ColorDataType destOverride, int count,
                                     const FileSpec* fileSpecs, const uint16_t* intents, uint32_t flags,
                                     IccStageCallback stageCallback, void* userData, int16_t curveSplitValue,
                                     const IccPrecalcParams* params, IccPrecalc** out)
{
    // Frees the match on every return path, including success, once the table has been filled from
    // it.
    std::unique_ptr<IccMatch, StatusCode (*)(IccMatch*)> match(IccNewMatch(), IccFreeMatch);
    if (!match) return kStatusOutOfMemory;
    StatusCode status = IccLinkProfileFiles(match.get(), sourceOverride, destOverride, count, fileSpecs, intents);
    if (status != kStatusOk) return status;
    IccSetMatchCallbacks(match.get(), stageCallback, nullptr, userData);
    // With a stage callback the split mode is left alone, since FillLut tests for the callback
    // first. Otherwise engine 0 takes the caller's split value, engine 1 passes 0 because split
    // mode would win over the table engine, and other values keep the match's current mode.
    if (stageCallback == nullptr) {
        const uint32_t useTableEngine = params != nullptr ? params->useTableEngine : 0;
        if (useTableEngine == 0) IccSetCurveSplitMode(match.get(), curveSplitValue);
        else if (useTableEngine == 1) IccSetCurveSplitMode(match.get(), 0);
    }
    return IccNewPrecalcWithParams(match.get(), flags, params, out);
}

StatusCode IccApplyPrecalc(const IccPrecalc* precalc, int32_t count, const void* src, void* dst, int32_t srcExtra,
                           int32_t dstExtra, void* reserved, LutProgress progress)
{
    (void)reserved;
    if (precalc == nullptr) return kStatusNoObject;
    return LutApply(precalc->lut, count, src, dst, srcExtra, dstExtra, progress);
}

ColorDataType IccGetPrecalcSourceSpace(const IccPrecalc* precalc)
{
    return precalc != nullptr ? precalc->sourceSpace : 0x7FFFFFFF;
}

ColorDataType IccGetPrecalcDestSpace(const IccPrecalc* precalc)
{
    return precalc != nullptr ? precalc->destSpace : 0x7FFFFFFF;
}

StatusCode IccFreePrecalc(IccPrecalc* precalc)
{
    if (precalc == nullptr) return kStatusOk;
    if (precalc->lut != nullptr) LutFree(precalc->lut);
    delete precalc;
    return kStatusOk;
}
