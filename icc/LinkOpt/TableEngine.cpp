/*
 * Computes a link table from two profiles and copies it into the caller's grid. The parameter
 * block is translated into a zeroed LinkOptContext, LinkOptPrepare receives the profile paths, and
 * one of four builders fills the context's word table. The context lives for one call, and each
 * exit after its allocation goes through FreeContext. The grid is written only once the builder
 * has succeeded, so a failure leaves it untouched.
 */
#include "icc/LinkOpt/TableEngine.h"

#include "icc/LinkOpt/LinkOpt.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// LinkOptRelease works on the context and so must come before delete. The word table allocated
// below is left to it as well.
void FreeContext(LinkOptContext* context)
{
    LinkOptRelease(context);
    delete context;
}

}  // namespace

StatusCode LutFillGridByTableEngine(uint16_t* grid, const IccPrecalcParams* params, int inputs, int outputs,
                                    int gridPoints)
{
    if (grid == nullptr || params == nullptr) return kStatusIllegalArgument;
    if (params->separationMethod == 3) return kLinkOptMethodNotSupported;
    auto* context = new (std::nothrow) LinkOptContext{};
    if (context == nullptr) return kStatusOutOfMemory;

    context->optimise = params->useTableEngine;
    context->intent = params->intent;
    context->inputs = int16_t(inputs);
    context->outputs = int16_t(outputs);
    context->gridPoints = int16_t(gridPoints);
    context->chromaGainStrength = params->chromaGainStrength;
    context->separationMethod = int32_t(params->separationMethod);
    context->blackStart = params->blackStart;
    context->maxBlack = params->maxBlack;
    context->totalInkLimit = params->totalInkLimit;
    context->blackGain = 1.0;
    context->cornerRadius = 3;
    // Level 0 asks for both K passes and level 1 for axis cleaning alone. Level 3 clears optimise,
    // the flag that the choice of builder reads later; other levels ask for neither pass.
    switch (params->kPassLevel) {
    case 0: context->kRampStraightening = context->kAxisCleaning = 1; break;
    case 1: context->kAxisCleaning = 1; break;
    case 3: context->optimise = 0; break;
    default: break;
    }
    if (params->axisPassLevel == 0) context->axisBalance = context->axisDarkEnd = 1;
    else if (params->axisPassLevel != 2) context->axisBalance = 1;
    if (params->cornerAnchoringOff == 0) {
        context->cornerAnchoring = 1;
        context->cornerRadius = params->cornerRadius;
    }

    // The extra zero byte terminates the path even when the profile field is filled to its last
    // character.
    char sourcePath[sizeof params->sourceProfile + 1] = {};
    char destinationPath[sizeof params->destinationProfile + 1] = {};
    std::memcpy(sourcePath, params->sourceProfile, sizeof params->sourceProfile);
    std::memcpy(destinationPath, params->destinationProfile, sizeof params->destinationProfile);
    StatusCode status = LinkOptPrepare(sourcePath, destinationPath, context);
    if (status != kStatusOk) {
        FreeContext(context);
        return status;
    }
    // The counts come from the profiles' table tags; the caller's grid was
    // sized from the match. A table of other counts must not be copied in.
    if (context->inputs != inputs || context->outputs != outputs || inputs < 1 || outputs < 1 ||
        inputs > kLinkOptMaxChannels || outputs > kLinkOptMaxChannels || gridPoints < 1) {
        FreeContext(context);
        return kStatusIllegalArgument;
    }
    uint64_t count = uint64_t(outputs);
    // Stopping at the first product beyond 2^31 keeps the 64-bit count from overflowing. Four
    // inputs of 17 points with 4 outputs give 334084 words.
    for (int i = 0; i < inputs && count <= (uint64_t(1) << 31); ++i) count *= uint64_t(gridPoints);
    if (count > (uint64_t(1) << 31)) {
        FreeContext(context);
        return kLinkOptBuildFailed;
    }
    context->wordTable = new (std::nothrow) uint16_t[count]();
    if (context->wordTable == nullptr) {
        FreeContext(context);
        return kLinkOptBuildFailed;
    }
    context->tableSize = uint32_t(count);

    const int16_t type = context->linkType;
    const bool optimise = context->optimise != 0;
    // Link types without a builder of their own take the generic one, as does every link with
    // optimise off.
    if (type == kLinkCmykToCmyk && optimise) status = LinkOptBuildCmykToCmyk(context, nullptr, nullptr);
    else if (type == kLinkCmykToRgb && optimise) status = LinkOptBuildCmykToRgb(context, nullptr, nullptr);
    else if (type == kLinkRgbToRgb && optimise) status = LinkOptBuildRgbToRgb(context, nullptr, nullptr);
    else status = LinkOptBuildGeneric(context, nullptr, nullptr);
    if (status != kStatusOk) {
        FreeContext(context);
        return kLinkOptBuildFailed;
    }
    std::copy(context->wordTable, context->wordTable + count, grid);
    FreeContext(context);
    return kStatusOk;
}
