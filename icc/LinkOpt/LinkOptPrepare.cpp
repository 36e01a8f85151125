// Preparing a profile pair for the link optimiser: the link type, the channel
// counts the tables will have, the four one-profile transforms and the
// reference values the searches start from.
#include "icc/LinkOpt/LinkOpt.h"

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Files/FileSpec.h"
#include "icc/Profile/IccStatus.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// Turns two profile paths into a LinkOptContext ready for searching, and takes that context down
// again. LinkOptPrepare opens both profiles, has LinkOptClassify name the pair from the headers,
// reads channel counts from the table tags, then closes the profiles and builds four Lab
// transforms from the paths. The context is the shared state: classification may clear its
// optimise flag, and the tags, intent and reference values chosen afterwards depend on that flag.
// When a transform or a later step fails, what was built stays in the context, and LinkOptRelease
// frees it.
constexpr uint32_t kScanner = IccSig("scnr");
constexpr uint32_t kDisplay = IccSig("mntr");
constexpr uint32_t kPrinter = IccSig("prtr");
constexpr uint32_t kCmyk = IccSig("CMYK");
constexpr uint32_t kCmy = IccSig("CMY ");
constexpr uint32_t kRgb = IccSig("RGB ");
constexpr uint32_t kSixColour = IccSig("6CLR");

// The channel count of a lut8/lut16 table tag (its byte 8) and, unless the
// profile is an input profile, the presence of the reverse tag.
StatusCode ReadChannelCount(IccProfile* profile, uint32_t deviceClass, IccSignature forward, IccSignature reverse,
                            int16_t* count)
{
    // The call with a null buffer yields the size, the second fills a buffer of that size. A
    // failure in either returns the reader's status before count is written.
    uint32_t size = 0;
    StatusCode status = IccReadTag(profile, forward, &size, nullptr);
    if (status != kStatusOk) return status;
    std::vector<uint8_t> bytes(size);
    status = IccReadTag(profile, forward, &size, bytes.data());
    if (status != kStatusOk) return status;
    // A tag too short to hold the count gives 0, which no table accepts.
    *count = size > 8 ? int16_t(bytes[8]) : 0;
    if (deviceClass == kScanner) return kStatusOk;
    size = 0;
    status = IccReadTag(profile, reverse, &size, nullptr);
    if (status != kStatusOk) return status;
    // The reverse table's bytes are read and dropped, because only the status counts: a profile
    // whose reverse tag cannot be read fails here although count is already set.
    bytes.assign(size, 0);
    return IccReadTag(profile, reverse, &size, bytes.data());
}

StatusCode NewTransform(const char* path, ColorDataType from, ColorDataType to, uint16_t intent, IccMatch** out)
{
    FileSpec spec;
    if (PathSet(&spec, path) != kStatusOk) return kLinkOptNoTransform;
    IccMatch* match = IccNewMatch();
    if (match == nullptr) return kLinkOptNoTransform;
    *out = match;  // kept even on failure: the owner frees what exists
    // The chain is one profile with one intent, so the direction comes from which of from and to
    // is kColorLab.
    if (IccLinkProfileFiles(match, from, to, 1, &spec, &intent) != kStatusOk) return kLinkOptNoTransform;
    // Each transform is one half of the link: its Lab side is the engine's
    // connection space, as between the two profiles of a chain, and not the
    // profile's own (a version-2 perceptual table's black differs), so that
    // source and destination of different versions meet as in a chain.
    match->singleProfile = 0;
    return kStatusOk;
}

// Device values run from 0 for no ink to 255 for full ink. The lightness comes back on the 0 to
// 255 scale of LinkOptLabFromWord, not 0 to 100.
StatusCode LightnessOf(LinkOptContext* context, IccMatch* match, int channels, double c, double m, double y,
                       double k, double* l)
{
    const double device[4] = {c, m, y, k};
    double lab[3];
    const StatusCode status = LinkOptTransformLab(match, channels, device, lab);
    *l = lab[0];
    (void)context;
    return status;
}

}  // namespace

// An unsupported pair is reported through linkType, not through the status. The optimise flag is
// only ever cleared here, so a caller's 0 stays 0 and a request survives only for link types that
// allow it.
StatusCode LinkOptClassify(const IccHeader* source, const IccHeader* destination, int16_t* linkType,
                           uint32_t* optimise)
{
    const uint32_t sc = source->deviceClass, dc = destination->deviceClass;
    const uint32_t ss = source->colorSpace, ds = destination->colorSpace;
    int16_t type = kLinkNotSupported;
    // A display source with a printer destination is settled here and does not reach the display
    // branch below, so a CMYK display to a CMYK printer stays kLinkNotSupported.
    if ((sc == kScanner || sc == kDisplay) && dc == kPrinter) {
        if (ss == kRgb && ds == kCmyk) {
            type = kLinkInputToCmyk;
            *optimise = 0;
        } else if (ss == kRgb && ds == kRgb) {
            type = kLinkInputToRgb;
        } else if (ss == kRgb && ds == kSixColour) {
            type = kLinkInputToSixColour;
            *optimise = 0;
        }
    } else if (sc == kDisplay || dc == kDisplay) {
        if (ss == kCmyk && ds == kRgb) type = kLinkCmykToRgb;
        else if (ss == kRgb && ds == kRgb) type = kLinkRgbToRgb;
        else type = kLinkWithDisplay;
    } else if (sc == kPrinter && dc == kPrinter) {
        if (ss == kCmyk && ds == kCmyk) type = kLinkCmykToCmyk;
        else if (ss == kCmyk && ds == kCmy) type = kLinkCmykToCmy;
        else if (ss == kCmyk && ds == kRgb) type = kLinkCmykToRgb;
        else if (ss == kRgb && ds == kCmyk) type = kLinkRgbToCmyk;
        else if (ss == kRgb && ds == kCmy) type = kLinkRgbToCmy;
        else if (ss == kRgb && ds == kRgb) type = kLinkRgbToRgb;
        else {
            // Printer pairs outside the CMYK, CMY and RGB cases above lose optimisation even when
            // no type matches, as with a CMY source.
            if (ss == kCmyk && ds == kSixColour) type = kLinkCmykToSixColour;
            else if (ss == kSixColour && ds == kCmyk) type = kLinkSixColourToCmyk;
            else if (ss == kSixColour && ds == kSixColour) type = kLinkSixColourToSixColour;
            *optimise = 0;
        }
    }
    *linkType = type;
    return kStatusOk;
}

// Takes over all four objects, and the headers may be null, as happens when their allocation
// fails.
StatusCode LinkOptCloseProfiles(IccHeader* sourceHeader, IccHeader* destinationHeader, IccProfile* source,
                                IccProfile* destination)
{
    delete sourceHeader;
    delete destinationHeader;
    IccFreeProfile(source);
    IccFreeProfile(destination);
    return kStatusOk;
}

StatusCode LinkOptPrepare(const char* sourcePath, const char* destinationPath, LinkOptContext* context)
{
    if (sourcePath == nullptr || destinationPath == nullptr || context == nullptr) return kStatusIllegalArgument;
    if (context->intent < 0 || context->intent > 4) return kStatusRenderOptInvalid;

    FileSpec sourceSpec, destinationSpec;
    StatusCode status = PathSet(&sourceSpec, sourcePath);
    if (status == kStatusOk) status = PathSet(&destinationSpec, destinationPath);
    if (status != kStatusOk) return status;
    IccProfile* source = nullptr;
    IccProfile* destination = nullptr;
    status = IccOpenProfile(&source, &sourceSpec);
    if (status != kStatusOk) return status;
    status = IccOpenProfile(&destination, &destinationSpec);
    if (status != kStatusOk) {
        IccFreeProfile(source);
        return status;
    }
    auto* sourceHeader = new (std::nothrow) IccHeader{};
    auto* destinationHeader = new (std::nothrow) IccHeader{};
    if (sourceHeader == nullptr || destinationHeader == nullptr) {
        LinkOptCloseProfiles(sourceHeader, destinationHeader, source, destination);
        return kStatusOutOfMemory;
    }
    IccGetHeader(source, sourceHeader);
    IccGetHeader(destination, destinationHeader);
    // These are cleared before the pair can be refused, so LinkOptRelease does not delete stale
    // tables after that return.
    context->wordTable = nullptr;
    context->doubleTable = nullptr;
    context->chromaGain = nullptr;

    int16_t type = kLinkNotSupported;
    // This must come before optimised is read further down, since it can clear the flag: an RGB
    // display to a CMYK printer is never optimised, whatever the caller asked for.
    LinkOptClassify(sourceHeader, destinationHeader, &type, &context->optimise);
    context->sourceClass = sourceHeader->deviceClass;
    context->destClass = destinationHeader->deviceClass;
    if (type == kLinkNotSupported) {
        LinkOptCloseProfiles(sourceHeader, destinationHeader, source, destination);
        return kLinkOptPairNotSupported;
    }
    context->linkType = type;
    context->sourcePcs = sourceHeader->pcs;
    context->sourceSpace = sourceHeader->colorSpace;
    context->destPcs = destinationHeader->pcs;
    context->destSpace = destinationHeader->colorSpace;
    context->iterationLimit = 16;
    context->chromaGainBase = 0.4;
    // All four start null so that LinkOptRelease, after a failure part way through the transforms,
    // frees just those that were made.
    context->sourceToLab = context->labToSource = context->destToLab = context->labToDest = nullptr;

    // Optimised links are searched relative colorimetric; the perceptual and
    // saturation looks come from the builders' own mapping.
    const bool optimised = context->optimise != 0;
    // The tags and the transform intent are chosen together. Intent 2 without optimisation reads
    // A2B2 and B2A2 and links with intent 2; with optimisation it reads A2B1 and B2A1 and links
    // with intent 1. Intents 1, 3 and 4 read A2B1 and B2A1 and keep their own number.
    IccSignature forward = IccSig("A2B1"), reverse = IccSig("B2A1");
    uint16_t transformIntent = uint16_t(context->intent);
    if (context->intent == 0 && !optimised) {
        forward = IccSig("A2B0");
        reverse = IccSig("B2A0");
    } else if (context->intent == 2 && !optimised) {
        forward = IccSig("A2B2");
        reverse = IccSig("B2A2");
    } else if (context->intent == 0 || context->intent == 2) {
        transformIntent = 1;
    }
    // Saturation gets a base of 0.52 and a fixed strength of 1. For other intents the strength is
    // the one the caller put in the context.
    if (context->intent == 2) {
        context->chromaGainBase = 0.4 * 1.3;
        context->chromaGainStrength = 1.0;
    }

    // A display profile's side is three channels and its tags are never read.
    status = kStatusOk;
    if (sourceHeader->deviceClass == kDisplay) context->inputs = 3;
    else status = ReadChannelCount(source, sourceHeader->deviceClass, forward, reverse, &context->inputs);
    if (status == kStatusOk) {
        if (destinationHeader->deviceClass == kDisplay) context->outputs = 3;
        else
            status = ReadChannelCount(destination, destinationHeader->deviceClass, forward, reverse,
                                      &context->outputs);
    }
    if (status != kStatusOk) {
        LinkOptCloseProfiles(sourceHeader, destinationHeader, source, destination);
        return status;
    }
    IccFreeProfile(source);
    IccFreeProfile(destination);

    // The colour spaces are copied out because the headers are deleted before the transforms need
    // them. The profiles can be closed already, since NewTransform works from the paths.
    const ColorDataType sourceSpace = sourceHeader->colorSpace, destinationSpace = destinationHeader->colorSpace;
    delete sourceHeader;
    delete destinationHeader;
    status = NewTransform(sourcePath, sourceSpace, kColorLab, transformIntent, &context->sourceToLab);
    if (status == kStatusOk)
        status = NewTransform(sourcePath, kColorLab, sourceSpace, transformIntent, &context->labToSource);
    if (status == kStatusOk)
        status = NewTransform(destinationPath, destinationSpace, kColorLab, transformIntent, &context->destToLab);
    if (status == kStatusOk)
        status = NewTransform(destinationPath, kColorLab, destinationSpace, transformIntent, &context->labToDest);
    if (status != kStatusOk) return status;

    if (type == kLinkCmykToCmyk && optimised) {
        IccMatch* d = context->destToLab;
        IccMatch* s = context->sourceToLab;
        double lk = 0, lc = 0;
        if (LightnessOf(context, d, 4, 0, 0, 0, 0, &context->destWhiteL) != kStatusOk ||
            LightnessOf(context, s, 4, 0, 0, 0, 0, &context->sourceWhiteL) != kStatusOk ||
            LightnessOf(context, d, 4, 255, 255, 255, 255, &context->destBlackL) != kStatusOk ||
            LightnessOf(context, s, 4, 255, 255, 255, 255, &context->sourceBlackL) != kStatusOk ||
            LightnessOf(context, d, 4, 0, 0, 0, 50, &lk) != kStatusOk ||
            LightnessOf(context, d, 4, 50, 50, 50, 0, &lc) != kStatusOk)
            return kLinkOptTransformFailed;
        // The ratio gives the equal CMY amount that darkens the paper as much as 50 of K, taking
        // the response as linear. With paper at 240, K 50 at 200 and CMY 50 at 190, x is 50 * 40 /
        // 50 = 40. Adding grey, {40, 40, 40, -50}, then swaps 50 of K for 40 of each colorant at
        // about the same lightness.
        const double lw = context->destWhiteL;
        // A destination whose K and CMY tints print equally light has no
        // share to trade: no grey-component change then.
        double x = lw != lc ? 50.0 * (lw - lk) / (lw - lc) : 0.0;
        if (!std::isfinite(x)) x = 0.0;
        context->grey[0] = context->grey[1] = context->grey[2] = x;
        context->grey[3] = -50.0;
    }

    context->chromaGain = new (std::nothrow) double[kLinkOptChromaEntries];
    if (context->chromaGain == nullptr) return kLinkOptNoChromaTable;
    // The gain is 1 up to chroma 45, climbs in a straight line to 1 + top at 85 and stays there.
    // With top at 0.52, chroma 65 gives 1 + 0.52 * 20 / 40 = 1.26 and 85 gives 1.52.
    const double top = context->chromaGainBase * context->chromaGainStrength;
    for (int c = 0; c < kLinkOptChromaEntries; ++c)
        context->chromaGain[c] = c <= 44 ? 1.0 : 1.0 + top * (std::min(c, 85) - 45) / 40.0;

    if (optimised) {
        // K must be 0 here: with the last argument at 1, a point holding K would get the existing
        // default back unmeasured. The call evaluates destToLab, so it has to follow the
        // transforms.
        const double midGrey[4] = {128, 128, 128, 0};
        double matrix[3][3];
        LinkOptInverseJacobian(midGrey, matrix, context, 1);
        std::copy(&matrix[0][0], &matrix[0][0] + 9, &context->defaultInverse[0][0]);
    }
    return kStatusOk;
}

// Frees what the context points to but not the context itself. Each pointer is nulled afterwards,
// so a second call does nothing.
StatusCode LinkOptRelease(LinkOptContext* context)
{
    if (context == nullptr) return kStatusOk;
    for (IccMatch** match : {&context->sourceToLab, &context->labToSource, &context->destToLab, &context->labToDest}) {
        if (*match != nullptr) IccFreeMatch(*match);
        *match = nullptr;
    }
    delete[] context->chromaGain;
    delete[] context->doubleTable;
    delete[] context->wordTable;
    context->chromaGain = nullptr;
    context->doubleTable = nullptr;
    context->wordTable = nullptr;
    return kStatusOk;
}
