// Running colours through a linked chain: samples to engine words and back,
// the wrapper around each stage kernel (space matching, absolute white
// scaling, black-point compensation, adaptation), the entry points for one
// colour, pixel rows and colour values, and the curve-split evaluators.
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Engine/IccStageConstants.h"
#include "icc/Engine/IccStageKernelSupport.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr double kD50[3] = {96.42, 100.0, 82.49};

int Channels(ColorDataType space)
{
    const int n = ColorGetChannelCount(space);
    if (n < 0) return 0;
    return n < kIccStageChannels ? n : kIccStageChannels;
}

bool ScalesAbsolute(int16_t intent)
{
    return intent == 3 || intent == 1028;
}

StatusCode ScaleAbsolute(ColorDataType space, uint16_t* words, const double* fromWhite, const double* toWhite)
{
    double value[kIccStageChannels];
    ColorDecode16Scaled(space, words, value);
    StatusCode status = ColorScaleWhiteIn(space, value, fromWhite, toWhite, value);
    if (status == kStatusOk) ColorEncode16Scaled(space, value, words);
    return status;
}

StatusCode ApplyStageAdaptation(const double* matrix, ColorDataType space, uint16_t* words)
{
    double value[kIccStageChannels], xyz[3];
    ColorDecode16Scaled(space, words, value);
    StatusCode status = ColorConvertCIE(space, value, kColorXYZ, xyz);
    if (status != kStatusOk) return status;
    double adapted[3];
    for (int r = 0; r < 3; ++r) {
        adapted[r] = matrix[3 * r] * xyz[0] + matrix[3 * r + 1] * xyz[1] + matrix[3 * r + 2] * xyz[2];
        if (adapted[r] < 0.0) adapted[r] = 0.0;
    }
    status = ColorConvertCIE(kColorXYZ, adapted, space, value);
    if (status == kStatusOk) ColorEncode16Scaled(space, value, words);
    return status;
}

StatusCode EvalStage(const IccMatchStage* stage, const IccMatchStagePlan& plan, uint16_t* words,
                     bool skipPerceptualBlack, IccTrcMemo* memo)
{
    const IccStageFlags parts = plan.parts;
    switch (stage->kind) {
    case kIccStageMatrixTrcForward:
        return IccEvalMatrixTrcForwardMemo(&stage->data.matrixTrc, words, words, parts, skipPerceptualBlack, memo);
    case kIccStageMatrixTrcInverse:
        return IccEvalMatrixTrcInverse(&stage->data.matrixTrc, words, words, parts, skipPerceptualBlack);
    case kIccStageGrayForward:
        return IccEvalGrayForward(&stage->data.gray, words, words, parts, skipPerceptualBlack);
    case kIccStageGrayInverse:
        return IccEvalGrayInverse(&stage->data.gray, words, words, parts, skipPerceptualBlack);
    case kIccStageLut:
        return IccEvalLutStageOnSides(stage, plan.connection, plan.inSide, plan.outSide, words, words, parts,
                                      skipPerceptualBlack);
    default: return kStatusMatchFailed;
    }
}

// A stage's sides for the parts it runs, worked out once per chain rather
// than per colour. Unused for conversions and stages without a profile.
IccMatchStagePlan PlanStage(const IccMatchStage* stage, IccStageFlags parts)
{
    IccMatchStagePlan plan{};
    plan.parts = parts;
    if (stage->kind == kIccStagePcsConversion || stage->profile == nullptr) return plan;
    IccGetStageSpaces(stage, parts, &plan.inSide, &plan.outSide);
    plan.connection = IccGetPCS(stage->profile);
    plan.inChannels = int16_t(Channels(plan.inSide));
    plan.outChannels = int16_t(Channels(plan.outSide));
    plan.inColorimetric = ColorIsColorimetric(plan.inSide) != 0;
    plan.outColorimetric = ColorIsColorimetric(plan.outSide) != 0;
    return plan;
}

// The short path for one part of a stage alone, for colours arriving in
// space (see IccSimplePart). The device sides of matrix/TRC and gray stages
// only scale words to [0, 1] and back (which gives each word back exactly)
// or pass them on, and a conversion's parts outside its middle pass them on.
// A LUT stage's input or output part on a device side applies one curve per
// channel, scaled from words and truncated back as the stage kernels do: no
// black moves on a device side and no matrix runs in these parts (a legacy
// table's matrix makes its input part pass the words on, which is left to
// the stage). A colorimetric side could be scaled or moved, and is not
// counted.
IccSimplePart PlanSimplePart(const IccMatchStage* stage, const IccMatchStagePlan& plan, ColorDataType space)
{
    IccSimplePart part{};
    if (plan.parts & kIccPartMiddle) return part;
    ColorDataType leaving = plan.outSide;
    if (stage->kind == kIccStagePcsConversion) {
        leaving = stage->data.pcsConversion.toSpace;
    } else if (stage->profile == nullptr) {
        leaving = space;
    } else {
        if (plan.inColorimetric || plan.outColorimetric || plan.inSide != space) return part;
        switch (stage->kind) {
        case kIccStageMatrixTrcForward:
        case kIccStageGrayForward:
            if (plan.parts != kIccPartInput) return part;
            break;
        case kIccStageMatrixTrcInverse:
        case kIccStageGrayInverse:
            if (plan.parts != kIccPartOutput) return part;
            break;
        case kIccStageLut: {
            const IccLutData& data = stage->data.lut;
            const bool input = plan.parts == kIccPartInput;
            if ((!input && plan.parts != kIccPartOutput) || plan.inChannels != plan.outChannels) return part;
            if (data.legacy && data.matrixActive && input) return part;
            int n = data.inputs;
            if (!input && (data.legacy || data.clutPresent)) n = data.outputs;
            if ((!input && n != data.outputs) || n != plan.inChannels) return part;
            const IccCurveSet& set = input ? data.inputCurves : data.outputCurves;
            part.scaled = true;
            part.curves = set.active ? &set : nullptr;
            break;
        }
        default: return part;
        }
    }
    part.inChannels = int16_t(Channels(space));
    part.outChannels = int16_t(Channels(leaving));
    part.labOut = leaving == kColorLab;
    if (part.scaled && part.inChannels != part.outChannels) part = IccSimplePart{};
    return part;
}

void PlanChain(const IccMatch* match, bool split, IccMatchPlan* plan)
{
    plan->match = match;
    const int count = match->stageCount;
    for (int s = 0; s < count; ++s) {
        IccStageFlags parts = kIccPartsAll;
        if (split && s == 0) parts &= ~kIccPartInput;
        if (split && s == count - 1) parts &= ~kIccPartOutput;
        plan->stages[s] = PlanStage(&match->stages[s], parts);
    }
}

// One stage on count colours of words; current is the space the words are in
// and becomes the stage's output side. What the stage does is decided once
// for the run; a failure ends the run at the colour that failed.
StatusCode RunStage(const IccMatchStage* stage, const IccMatchStagePlan& plan, uint16_t (*words)[kIccStageChannels],
                    int count, ColorDataType* current, bool skipPerceptualBlack, IccTrcMemo* memo = nullptr)
{
    const IccStageFlags parts = plan.parts;
    if (stage->kind == kIccStagePcsConversion) {
        const IccPcsConversionData& conversion = stage->data.pcsConversion;
        StatusCode status = kStatusOk;
        if (conversion.fromSpace != conversion.toSpace) {
            for (int k = 0; k < count && status == kStatusOk; ++k)
                status = IccEvalPcsConversion(&conversion, words[k], words[k], parts);
        }
        *current = stage->data.pcsConversion.toSpace;
        return status;
    }
    if (stage->profile == nullptr) return kStatusOk;
    const ColorDataType inSide = plan.inSide, outSide = plan.outSide;
    if (*current == 0) *current = inSide;
    const ColorDataType from = *current;
    const bool absolute = ScalesAbsolute(stage->intent);
    const bool inAbsolute = plan.inColorimetric && absolute, outAbsolute = plan.outColorimetric && absolute;
    const bool addBlack = plan.inColorimetric && stage->direction == 1 && stage->intent == 4 && (parts & kIccPartInput);
    const bool adapt = stage->adapt && stage->intent != 0 && stage->intent != 1028 && plan.outColorimetric;
    const bool removeBlack =
        plan.outColorimetric && stage->direction == 0 && stage->intent == 4 && (parts & kIccPartOutput);
    StatusCode status = kStatusOk;
    for (int k = 0; k < count && status == kStatusOk; ++k) {
        // The stage sees its input channels and zeros beyond them; the
        // caller's words beyond the output channels stay as they were. The
        // copies go word by word: the kernels store single words, and wider
        // loads of words just stored stall on store forwarding at every stage.
        uint16_t work[kIccStageChannels];
        for (int c = 0; c < kIccStageChannels; ++c) work[c] = c < plan.inChannels ? words[k][c] : uint16_t(0);
        if (from != inSide) status = IccConvertWords(from, inSide, work);
        if (status == kStatusOk && inAbsolute) status = ScaleAbsolute(inSide, work, stage->mediaWhite, kD50);
        if (status == kStatusOk && addBlack) IccAddBlackPointToWords(inSide, work, work, stage->blackPoint);
        if (status == kStatusOk) {
            status = EvalStage(stage, plan, work, skipPerceptualBlack, memo);
            if (status == kStatusOk && adapt) status = ApplyStageAdaptation(stage->adaptMatrix, outSide, work);
        }
        if (status == kStatusOk && outAbsolute) status = ScaleAbsolute(outSide, work, kD50, stage->mediaWhite);
        if (status == kStatusOk && removeBlack) IccRemoveBlackPointFromWords(outSide, work, work, stage->blackPoint);
        for (int c = 0; c < plan.outChannels; ++c) words[k][c] = work[c];
    }
    *current = outSide;
    return status;
}

StatusCode RunStage(const IccMatchStage* stage, const IccMatchStagePlan& plan, uint16_t* words,
                    ColorDataType* current, bool skipPerceptualBlack)
{
    return RunStage(stage, plan, reinterpret_cast<uint16_t (*)[kIccStageChannels]>(words), 1, current,
                    skipPerceptualBlack);
}

StatusCode RunChain(const IccMatchPlan& plan, const void* in, void* out, int bytesPerSample)
{
    const IccMatch* match = plan.match;
    uint16_t words[kIccStageChannels] = {};
    IccExpandSamples(in, words, match->sourceSpace, bytesPerSample);
    ColorDataType current = match->sourceSpace;
    StatusCode status = kStatusOk;
    const int count = match->stageCount;
    for (int s = 0; s < count && status == kStatusOk; ++s) {
        if (match->stageCallback != nullptr)
            match->stageCallback(int16_t(s), int16_t(count), current, words, match->userData);
        status = RunStage(&match->stages[s], plan.stages[s], words, &current, match->singleProfile != 0);
    }
    if (status == kStatusOk && match->stageCallback != nullptr)
        match->stageCallback(int16_t(count), int16_t(count), current, words, match->userData);
    IccShrinkSamples(words, out, current, bytesPerSample);
    return status;
}

// Colours run through a chain together, stage by stage, so that the steps
// with cube roots (XYZ to Lab, the perceptual black of Lab stages) take a
// whole batch at once. Each colour gets the words it gets alone.
constexpr int kChainBatch = 256;

struct ChainBatch {
    uint16_t words[kChainBatch][kIccStageChannels];
    uint16_t work[kChainBatch][kIccStageChannels];
    double scratch[3 * kChainBatch];
    // The first stage's tone curves at every 8-bit sample, when it is a
    // matrix/TRC stage that takes the samples as they come; made for runs
    // long enough to repay the 768 curve evaluations.
    bool trcOfBytesMade = false;
    double trcOfBytes[3][256];
};
constexpr int32_t kTrcOfBytesMinimum = 1024;

// A profile stage with no absolute scaling, black-point move or adaptation:
// its input conversion and kernel are all it does.
bool PlainStage(const IccMatchStage* stage, const IccMatchStagePlan& plan)
{
    const IccStageFlags parts = plan.parts;
    if (plan.inColorimetric &&
        (ScalesAbsolute(stage->intent) || (stage->direction == 1 && stage->intent == 4 && (parts & kIccPartInput))))
        return false;
    if (stage->adapt && stage->intent != 0 && stage->intent != 1028 && plan.outColorimetric) return false;
    return !(plan.outColorimetric && (ScalesAbsolute(stage->intent) ||
                                      (stage->direction == 0 && stage->intent == 4 && (parts & kIccPartOutput))));
}

// RunStage on count colours of the batch; a failure leaves the batch part
// way, for the caller to run its colours one at a time.
StatusCode RunStageBatch(const IccMatchStage* stage, const IccMatchStagePlan& plan, ChainBatch& batch, int count,
                         ColorDataType* current, bool skipPerceptualBlack, bool wordsOfBytes)
{
    if (stage->kind == kIccStagePcsConversion) {
        const IccPcsConversionData& conversion = stage->data.pcsConversion;
        *current = conversion.toSpace;
        if (conversion.fromSpace == conversion.toSpace || !(plan.parts & kIccPartMiddle)) return kStatusOk;
        if (conversion.fromSpace == kColorXYZ && conversion.toSpace == kColorLab) {
            IccXyzToLabWordsRun(batch.words[0], kIccStageChannels, count, batch.scratch);
            return kStatusOk;
        }
        for (int p = 0; p < count; ++p)
            if (StatusCode status = IccConvertWords(conversion.fromSpace, conversion.toSpace, batch.words[p]);
                status != kStatusOk)
                return status;
        return kStatusOk;
    }
    if (stage->profile == nullptr) return kStatusOk;
    if (!PlainStage(stage, plan)) {
        const ColorDataType before = *current;
        for (int p = 0; p < count; ++p) {
            *current = before;
            if (StatusCode status = RunStage(stage, plan, batch.words[p], current, skipPerceptualBlack);
                status != kStatusOk)
                return status;
        }
        return kStatusOk;
    }
    const ColorDataType inSide = plan.inSide;
    if (*current == 0) *current = inSide;
    wordsOfBytes = wordsOfBytes && *current == inSide;
    // Masks over all ten words, so that the copies have a fixed length.
    uint16_t inMask[kIccStageChannels], outMask[kIccStageChannels];
    for (int c = 0; c < kIccStageChannels; ++c) {
        inMask[c] = c < plan.inChannels ? 0xFFFF : 0;
        outMask[c] = c < plan.outChannels ? 0xFFFF : 0;
    }
    for (int p = 0; p < count; ++p)
        for (int c = 0; c < kIccStageChannels; ++c) batch.work[p][c] = uint16_t(batch.words[p][c] & inMask[c]);
    if (*current == kColorXYZ && inSide == kColorLab) {
        IccXyzToLabWordsRun(batch.work[0], kIccStageChannels, count, batch.scratch);
    } else if (*current != inSide) {
        for (int p = 0; p < count; ++p)
            if (StatusCode status = IccConvertWords(*current, inSide, batch.work[p]); status != kStatusOk) return status;
    }
    if (stage->kind == kIccStageMatrixTrcForward) {
        const bool tables = wordsOfBytes && batch.trcOfBytesMade && (plan.parts & kIccPartMiddle);
        IccEvalMatrixTrcForwardRun(&stage->data.matrixTrc, batch.work[0], kIccStageChannels, count, plan.parts,
                                   skipPerceptualBlack, tables ? batch.trcOfBytes : nullptr, batch.scratch);
    } else if (stage->kind == kIccStageLut) {
        if (StatusCode status = IccEvalLutStageRun(stage, plan.connection, plan.inSide, plan.outSide, batch.work[0],
                                                   kIccStageChannels, count, plan.parts, skipPerceptualBlack,
                                                   batch.scratch);
            status != kStatusOk)
            return status;
    } else {
        for (int p = 0; p < count; ++p)
            if (StatusCode status = EvalStage(stage, plan, batch.work[p], skipPerceptualBlack, nullptr); status != kStatusOk)
                return status;
    }
    for (int p = 0; p < count; ++p)
        for (int c = 0; c < kIccStageChannels; ++c)
            batch.words[p][c] = uint16_t((batch.words[p][c] & ~outMask[c]) | (batch.work[p][c] & outMask[c]));
    *current = plan.outSide;
    return kStatusOk;
}

// count colours (at most kChainBatch) through the chain together; false
// when a stage failed, and nothing has been written.
bool RunChainBatch(const IccMatchPlan& plan, ChainBatch& batch, const uint8_t* in, size_t inStep, uint8_t* out,
                   size_t outStep, int count, int bytesPerSample)
{
    const IccMatch* match = plan.match;
    std::memset(batch.words, 0, sizeof(batch.words[0]) * size_t(count));
    const int inChannels = Channels(match->sourceSpace);
    for (int p = 0; p < count; ++p) {
        const uint8_t* samples = in + inStep * size_t(p);
        for (int c = 0; c < inChannels; ++c) {
            if (bytesPerSample == 1) batch.words[p][c] = uint16_t(samples[c] * 257);
            else std::memcpy(&batch.words[p][c], samples + 2 * c, 2);
        }
    }
    ColorDataType current = match->sourceSpace;
    for (int s = 0; s < match->stageCount; ++s)
        if (RunStageBatch(&match->stages[s], plan.stages[s], batch, count, &current, match->singleProfile != 0,
                          s == 0 && bytesPerSample == 1) != kStatusOk)
            return false;
    // IccShrinkSamples, colour by colour.
    const int outChannels = Channels(current);
    const bool lab = current == kColorLab;
    for (int p = 0; p < count; ++p) {
        uint8_t* samples = out + outStep * size_t(p);
        for (int c = 0; c < outChannels; ++c) {
            const uint16_t word = batch.words[p][c];
            if (bytesPerSample == 1) samples[c] = uint8_t(lab ? word / 257 : word >> 8);
            else std::memcpy(samples + 2 * c, &word, 2);
        }
    }
    return true;
}

// Colours go through the chain in runs of this many, stage by stage.
constexpr int kRunLength = 64;

// count colours of words, stride words apart in and out; see
// IccApplyPlannedMatchRun.
StatusCode RunChainOverRuns(const IccMatchPlan& plan, const uint16_t* in, uint16_t* out, int count, int stride)
{
    const IccMatch* match = plan.match;
    const int inChannels = Channels(match->sourceSpace);
    const bool single = match->singleProfile != 0;
    uint16_t words[kRunLength][kIccStageChannels];
    // The first stage meets the colours as they come, which on a table's
    // grid are a few words per channel: a matrix/TRC stage's curves are
    // worked out once per word.
    IccTrcMemo memo;
    IccResetTrcMemo(&memo);
    for (int start = 0; start < count; start += kRunLength) {
        const int n = count - start < kRunLength ? count - start : kRunLength;
        const uint16_t* from = in + size_t(start) * size_t(stride);
        uint16_t* to = out + size_t(start) * size_t(stride);
        for (int k = 0; k < n; ++k) {
            for (int c = 0; c < kIccStageChannels; ++c)
                words[k][c] = c < inChannels ? from[size_t(k) * size_t(stride) + size_t(c)] : uint16_t(0);
        }
        ColorDataType current = match->sourceSpace;
        StatusCode status = kStatusOk;
        for (int s = 0; s < match->stageCount && status == kStatusOk; ++s)
            status = RunStage(&match->stages[s], plan.stages[s], words, n, &current, single, s == 0 ? &memo : nullptr);
        if (status != kStatusOk) {
            // Again one colour at a time, so that the failure reported is
            // the first failing colour's.
            for (int k = 0; k < n; ++k) {
                status = RunChain(plan, from + size_t(k) * size_t(stride), to + size_t(k) * size_t(stride), 2);
                if (status != kStatusOk) return status;
            }
            continue;
        }
        const int outChannels = Channels(current);
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < outChannels; ++c) to[size_t(k) * size_t(stride) + size_t(c)] = words[k][c];
    }
    return kStatusOk;
}

StatusCode RunChain(IccMatch* match, const void* in, void* out, int bytesPerSample, bool split)
{
    IccMatchPlan plan;
    PlanChain(match, split, &plan);
    return RunChain(plan, in, out, bytesPerSample);
}

// One part of one stage alone, from the samples of space.
StatusCode RunStagePart(const IccMatch* match, int stageIndex, const IccMatchStagePlan& stagePlan,
                        ColorDataType space, const void* in, void* out, int inBytes, int outBytes)
{
    uint16_t words[kIccStageChannels] = {};
    IccExpandSamples(in, words, space, inBytes);
    ColorDataType current = space;
    StatusCode status = kStatusOk;
    if (stageIndex >= 0 && stageIndex < match->stageCount)
        status = RunStage(&match->stages[stageIndex], stagePlan, words, &current, match->singleProfile != 0);
    IccShrinkSamples(words, out, current, outBytes);
    return status;
}

StatusCode RunStagePart(IccMatch* match, int stageIndex, IccStageFlags part, ColorDataType space, const void* in,
                        void* out, int inBytes, int outBytes)
{
    if (match == nullptr || in == nullptr || out == nullptr) return kStatusIllegalArgument;
    IccMatchStagePlan plan{};
    if (stageIndex >= 0 && stageIndex < match->stageCount) plan = PlanStage(&match->stages[stageIndex], part);
    return RunStagePart(match, stageIndex, plan, space, in, out, inBytes, outBytes);
}

} // namespace

void IccExpandSamples(const void* in, uint16_t* words, ColorDataType space, int bytesPerSample)
{
    const int n = Channels(space);
    if (bytesPerSample == 1) {
        const auto* bytes = static_cast<const uint8_t*>(in);
        for (int c = 0; c < n; ++c) words[c] = uint16_t(bytes[c] * 257);
    } else {
        // Word by word rather than a library copy of a few bytes per colour;
        // the samples need not be aligned.
        const auto* samples = static_cast<const uint8_t*>(in);
        for (int c = 0; c < n; ++c) std::memcpy(&words[c], samples + 2 * c, 2);
    }
}

void IccShrinkSamples(const uint16_t* words, void* out, ColorDataType space, int bytesPerSample)
{
    const int n = Channels(space);
    if (bytesPerSample == 1) {
        auto* bytes = static_cast<uint8_t*>(out);
        for (int c = 0; c < n; ++c) bytes[c] = uint8_t(space == kColorLab ? words[c] / 257 : words[c] >> 8);
    } else {
        auto* samples = static_cast<uint8_t*>(out);
        for (int c = 0; c < n; ++c) std::memcpy(samples + 2 * c, &words[c], 2);
    }
}

StatusCode IccApplyMatch(const void* in, void* out, IccMatch* match, int bytesPerSample)
{
    if (match == nullptr || in == nullptr || out == nullptr) return kStatusIllegalArgument;
    return RunChain(match, in, out, bytesPerSample, false);
}

StatusCode IccApplyMatchGridPart(const void* in, void* out, IccMatch* match, int bytesPerSample)
{
    if (match == nullptr || in == nullptr || out == nullptr) return kStatusIllegalArgument;
    return RunChain(match, in, out, bytesPerSample, true);
}

StatusCode IccApplyMatchInputPart(const void* in, void* out, IccMatch* match, int inBytes, int outBytes)
{
    return RunStagePart(match, 0, kIccPartInput, IccGetMatchSourceSpace(match), in, out, inBytes, outBytes);
}

StatusCode IccApplyMatchOutputPart(const void* in, void* out, IccMatch* match, int inBytes, int outBytes)
{
    const int last = match != nullptr ? match->stageCount - 1 : -1;
    return RunStagePart(match, last, kIccPartOutput, IccGetMatchDestSpace(match), in, out, inBytes, outBytes);
}

void IccPlanMatch(const IccMatch* match, int split, IccMatchPlan* plan)
{
    PlanChain(match, split != 0, plan);
    const int last = match->stageCount - 1;
    plan->inputPart = last >= 0 ? PlanStage(&match->stages[0], kIccPartInput) : IccMatchStagePlan{};
    plan->outputPart = last >= 0 ? PlanStage(&match->stages[last], kIccPartOutput) : IccMatchStagePlan{};
    plan->simpleInput = last >= 0 ? PlanSimplePart(&match->stages[0], plan->inputPart, match->sourceSpace)
                                  : IccSimplePart{};
    plan->simpleOutput = last >= 0 ? PlanSimplePart(&match->stages[last], plan->outputPart, match->destSpace)
                                   : IccSimplePart{};
}

namespace {

// A part on the short path, on words.
void ApplySimplePart(const IccSimplePart& part, uint16_t* words)
{
    if (!part.scaled) return;
    for (int c = 0; c < part.inChannels; ++c) {
        double v = words[c] * kIccInverseWord;
        if (part.curves != nullptr) v = IccEvalCurveSetMember(part.curves, c, v);
        words[c] = IccToWord(v * 65535.0);
    }
}

// Words to samples of the space the short path leaves them in.
void ShrinkSimplePart(const IccSimplePart& part, const uint16_t* words, void* out, int outBytes)
{
    if (outBytes == 1) {
        auto* bytes = static_cast<uint8_t*>(out);
        for (int c = 0; c < part.outChannels; ++c) bytes[c] = uint8_t(part.labOut ? words[c] / 257 : words[c] >> 8);
    } else {
        auto* samples = static_cast<uint8_t*>(out);
        for (int c = 0; c < part.outChannels; ++c) std::memcpy(samples + 2 * c, &words[c], 2);
    }
}

// A part on the short path, sampled.
StatusCode ApplySimplePart(const IccSimplePart& part, const void* in, void* out, int inBytes, int outBytes)
{
    uint16_t words[kIccStageChannels] = {};
    if (inBytes == 1) {
        const auto* bytes = static_cast<const uint8_t*>(in);
        for (int c = 0; c < part.inChannels; ++c) words[c] = uint16_t(bytes[c] * 257);
    } else {
        const auto* samples = static_cast<const uint8_t*>(in);
        for (int c = 0; c < part.inChannels; ++c) std::memcpy(&words[c], samples + 2 * c, 2);
    }
    ApplySimplePart(part, words);
    ShrinkSimplePart(part, words, out, outBytes);
    return kStatusOk;
}

} // namespace

StatusCode IccApplyPlannedMatch(const void* in, void* out, const IccMatchPlan* plan, int bytesPerSample)
{
    if (plan == nullptr || in == nullptr || out == nullptr) return kStatusIllegalArgument;
    return RunChain(*plan, in, out, bytesPerSample);
}

StatusCode IccApplyPlannedPartToRamp(const IccMatchPlan* plan, int outputPart, uint32_t first, int count,
                                     int inBytes, int outBytes, void* out, int stride)
{
    if (plan == nullptr || out == nullptr || count < 0 || stride < kIccStageChannels ||
        (inBytes != 1 && inBytes != 2) || (outBytes != 1 && outBytes != 2))
        return kStatusIllegalArgument;
    const IccSimplePart& part = outputPart ? plan->simpleOutput : plan->simpleInput;
    if (part.inChannels > 0 && !part.scaled && part.outChannels <= part.inChannels && inBytes == 2 && outBytes == 2) {
        // The words pass unchanged.
        auto* words = static_cast<uint16_t*>(out);
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < part.outChannels; ++c) words[size_t(k) * size_t(stride) + size_t(c)] = uint16_t(first + uint32_t(k));
        return kStatusOk;
    }
    auto* samples = static_cast<uint8_t*>(out);
    const size_t step = size_t(stride) * size_t(outBytes);
    for (int k = 0; k < count; ++k, samples += step) {
        const uint32_t v = first + uint32_t(k);
        if (part.inChannels > 0) {
            uint16_t words[kIccStageChannels] = {};
            const uint16_t word = uint16_t(inBytes == 1 ? uint8_t(v) * 257 : v);
            for (int c = 0; c < part.inChannels; ++c) words[c] = word;
            ApplySimplePart(part, words);
            ShrinkSimplePart(part, words, samples, outBytes);
            continue;
        }
        uint16_t in[kIccStageChannels];
        if (inBytes == 1) std::memset(in, int(uint8_t(v)), sizeof in);
        else for (uint16_t& w : in) w = uint16_t(v);
        const StatusCode status = outputPart ? IccApplyPlannedOutputPart(in, samples, plan, inBytes, outBytes)
                                             : IccApplyPlannedInputPart(in, samples, plan, inBytes, outBytes);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode IccApplyPlannedMatchRun(const IccMatchPlan* plan, const uint16_t* in, uint16_t* out, int count,
                                   int stride)
{
    if (plan == nullptr || in == nullptr || out == nullptr || count < 0 || stride < kIccStageChannels)
        return kStatusIllegalArgument;
    if (plan->match->stageCallback != nullptr) {
        for (int k = 0; k < count; ++k) {
            StatusCode status = RunChain(*plan, in + size_t(k) * size_t(stride), out + size_t(k) * size_t(stride), 2);
            if (status != kStatusOk) return status;
        }
        return kStatusOk;
    }
    return RunChainOverRuns(*plan, in, out, count, stride);
}

StatusCode IccApplyPlannedInputPart(const void* in, void* out, const IccMatchPlan* plan, int inBytes, int outBytes)
{
    if (plan == nullptr || in == nullptr || out == nullptr) return kStatusIllegalArgument;
    if (plan->simpleInput.inChannels > 0) return ApplySimplePart(plan->simpleInput, in, out, inBytes, outBytes);
    return RunStagePart(plan->match, 0, plan->inputPart, plan->match->sourceSpace, in, out, inBytes, outBytes);
}

StatusCode IccApplyPlannedOutputPart(const void* in, void* out, const IccMatchPlan* plan, int inBytes, int outBytes)
{
    if (plan == nullptr || in == nullptr || out == nullptr) return kStatusIllegalArgument;
    const int last = plan->match->stageCount - 1;
    if (plan->simpleOutput.inChannels > 0) return ApplySimplePart(plan->simpleOutput, in, out, inBytes, outBytes);
    return RunStagePart(plan->match, last, plan->outputPart, plan->match->destSpace, in, out, inBytes, outBytes);
}

StatusCode IccApplyMatchPixels(IccMatch* match, void* reserved, const void* src, void* dst, int32_t count,
                               int inChannels, int outChannels, int srcExtra, int dstExtra, int bytesPerSample)
{
    (void)reserved;
    if (match == nullptr || src == nullptr || dst == nullptr || count < 0 || srcExtra < 0 || dstExtra < 0 ||
        (bytesPerSample != 1 && bytesPerSample != 2))
        return kStatusIllegalArgument;
    // A pixel narrower than the chain's spaces would be read or written past its end.
    if (inChannels < Channels(match->sourceSpace)) return kStatusMatchInChanMismatch;
    if (outChannels < Channels(match->destSpace)) return kStatusMatchOutChanMismatch;
    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = static_cast<uint8_t*>(dst);
    const size_t inStep = size_t(inChannels + srcExtra) * size_t(bytesPerSample);
    const size_t outStep = size_t(outChannels + dstExtra) * size_t(bytesPerSample);
    IccMatchPlan plan;
    PlanChain(match, false, &plan);
    // A stage callback sees each colour's whole chain before the next
    // colour's: only chains without one run in batches. A batch in which a
    // stage fails runs again one colour at a time, to stop where that stops.
    std::unique_ptr<ChainBatch> batch;
    // Reading a batch before writing it is what one colour at a time does
    // unless the output runs ahead of the input over the same bytes.
    const uint8_t* outEnd = out + outStep * size_t(count);
    const bool aliased = out < in + inStep * size_t(count) && in < outEnd && !(out <= in && outStep <= inStep);
    if (match->stageCallback == nullptr && count > 1 && !aliased) batch.reset(new (std::nothrow) ChainBatch);
    if (batch && bytesPerSample == 1 && count >= kTrcOfBytesMinimum && match->stageCount > 0 &&
        match->stages[0].kind == kIccStageMatrixTrcForward) {
        IccMatrixTrcOfBytes(&match->stages[0].data.matrixTrc, batch->trcOfBytes);
        batch->trcOfBytesMade = true;
    }
    for (int32_t p = 0; p < count;) {
        const int n = count - p < kChainBatch ? int(count - p) : kChainBatch;
        if (batch && RunChainBatch(plan, *batch, in, inStep, out, outStep, n, bytesPerSample)) {
            p += n;
            in += inStep * size_t(n);
            out += outStep * size_t(n);
            continue;
        }
        for (int end = p + n; p < end; ++p, in += inStep, out += outStep)
            if (StatusCode status = RunChain(plan, in, out, bytesPerSample); status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode IccApplyMatchToValues(IccMatch* match, const double* values, double* out)
{
    if (match == nullptr || values == nullptr || out == nullptr) return kStatusIllegalArgument;
    uint16_t words[kIccStageChannels] = {};
    IccEncodeWords(match->sourceSpace, values, words);
    StatusCode status = RunChain(match, words, words, 2, false);
    IccDecodeWords(match->destSpace, words, out);
    return status;
}

StatusCode IccApplyMatchToColor(IccMatch* match, const ColorValue& color, ColorDataType destType, double* out)
{
    if (match == nullptr || out == nullptr) return kStatusOk;
    uint16_t in[kIccStageChannels] = {}, result[kIccStageChannels] = {};
    IccEncodeWords(color.type, color.values, in);
    StatusCode status = IccApplyMatchPixels(match, nullptr, in, result, 1, Channels(color.type), Channels(destType),
                                            0, 0, 2);
    IccDecodeWords(destType, result, out);
    return status;
}

void IccPreserveBlackCallback(int16_t stageIndex, int16_t stageCount, ColorDataType space, uint16_t* words,
                              void* userData)
{
    auto* record = static_cast<IccPreserveBlackRecord*>(userData);
    if (record == nullptr || record->threshold > 0xFFFF || words == nullptr) return;
    if (stageIndex == 0) {
        record->sourceSpace = space;
        if (space == kColorCMYK && words[3] >= record->threshold) {
            std::memcpy(record->savedWords, words, sizeof record->savedWords);
            words[3] = 0;
        } else {
            record->savedWords[3] = 0;
        }
    }
    if (stageIndex == stageCount && space == kColorCMYK && record->sourceSpace == kColorCMYK &&
        record->savedWords[3] >= record->threshold)
        words[3] = record->savedWords[3];
}
