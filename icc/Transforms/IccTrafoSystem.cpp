// Engine kind 3 over LittleCMS, which stands in for the system's colour
// management: one intent for the whole list, each middle profile passed
// twice (LittleCMS links a device profile in the middle only as an output
// followed by an input), pixels in LittleCMS's own 8- and 16-bit formats
// with the extra samples skipped. 8-bit XYZ, which LittleCMS has no format
// for, goes through the engine's 16-bit words, as do the device values where
// the chain is cut into several transforms (IccLcmsChain).
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/LogChannels.h"
#include "icc/Transforms/IccLcmsBridge.h"
#include "icc/Transforms/IccTrafoEngines.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

struct IccSystemEngine {
    IccLcmsChain chain;                 // the linked list, middle profiles twice
    std::vector<cmsHPROFILE> opened;    // each profile once, closed at the end
    cmsUInt32Number intent = INTENT_PERCEPTUAL;
    cmsUInt32Number flags = 0;
    // The transforms (one per piece of the chain) for the extra samples of
    // the last call; rebuilt when they change, since LittleCMS fixes the
    // pixel layout per transform.
    std::vector<cmsHTRANSFORM> transforms;
    int32_t sourceExtra = -1;
    int32_t destExtra = -1;

    void DeleteTransforms()
    {
        for (cmsHTRANSFORM transform : transforms) cmsDeleteTransform(transform);
        transforms.clear();
    }
    ~IccSystemEngine()
    {
        DeleteTransforms();
        for (cmsHPROFILE profile : opened) cmsCloseProfile(profile);
    }
};

namespace {

inline constexpr StatusCode kStatusTransformRefused = 21201;
// Pixels go through 16-bit words in runs of this many.
inline constexpr int32_t kSystemRunLength = 256;

// LittleCMS's messages go to the log as text, never as a format.
void LogLcmsError(cmsContext, cmsUInt32Number, const char* text)
{
    LogPrintf(0, "%s", text);
}

// LittleCMS optimises a transform by sampling it into a table over its input
// space and pinning the output space's white. Over XYZ or Lab input that
// table misses colours by several percent (a green from XYZ to sRGB came out
// with a red of 37 in 255), so such transforms are evaluated whole, as
// LittleCMS's own calculator does, in the same 16-bit encodings. And the
// pinned white is wrong for device values of XYZ or Lab (ITU-encoded Lab has
// a white of its own), so it is left alone where a chain ends in them; a
// profile alone ends in its connection space, whose white it is.
bool IsConnectionSpace(ColorDataType space)
{
    return space == kColorXYZ || space == kColorLab;
}

// 8-bit XYZ is handed to LittleCMS as the engine's 16-bit words.
bool WidensToWords(ColorDataType space, int16_t dataFormat)
{
    return space == kColorXYZ && dataFormat == kIccTrafo8Bit;
}

// A transform for each piece of the chain: the first reads the trafo's
// source pixels, the last writes its destination pixels, and where the
// chain is cut the device values pass as 16-bit words.
StatusCode BuildTransform(IccTrafo* trafo, int32_t sourceExtra, int32_t destExtra)
{
    IccSystemEngine* engine = trafo->engine->system;
    if (!engine->transforms.empty() && engine->sourceExtra == sourceExtra && engine->destExtra == destExtra)
        return kStatusOk;
    engine->DeleteTransforms();
    const uint32_t bytes = trafo->dataFormat == kIccTrafo16Bit ? 2 : 1;
    const bool widenIn = WidensToWords(trafo->sourceSpace, trafo->dataFormat);
    const bool widenOut = WidensToWords(trafo->destSpace, trafo->dataFormat);
    const IccLcmsChain& chain = engine->chain;
    const size_t pieces = IccLcmsChainPieces(chain);
    for (size_t k = 0; k < pieces; ++k) {
        size_t first = 0, count = 0;
        IccLcmsChainPiece(chain, k, &first, &count);
        std::vector<cmsHPROFILE> piece(chain.profiles.begin() + ptrdiff_t(first),
                                       chain.profiles.begin() + ptrdiff_t(first + count));
        cmsColorSpaceSignature pieceIn, pieceOut;
        IccLcmsListSpaces(piece, &pieceIn, &pieceOut);
        const cmsUInt32Number in = k == 0 ? IccLcmsFormat(trafo->sourceSpace, widenIn ? 2 : bytes,
                                                          widenIn ? 0 : sourceExtra, false)
                                          : IccLcmsFormat(pieceIn, 2, 0, false);
        const cmsUInt32Number out = k + 1 == pieces ? IccLcmsFormat(trafo->destSpace, widenOut ? 2 : bytes,
                                                                    widenOut ? 0 : destExtra, false)
                                                    : IccLcmsFormat(pieceOut, 2, 0, false);
        const cmsUInt32Number flags = engine->flags | (pieces > 1 ? cmsFLAGS_NOOPTIMIZE : 0);
        cmsHTRANSFORM transform =
            cmsCreateMultiprofileTransform(piece.data(), cmsUInt32Number(count), in, out, engine->intent, flags);
        if (transform == nullptr) {
            engine->DeleteTransforms();
            return kStatusTransformRefused;
        }
        engine->transforms.push_back(transform);
    }
    engine->sourceExtra = sourceExtra;
    engine->destExtra = destExtra;
    return kStatusOk;
}

} // namespace

uint16_t IccSystemEngineIntent(int16_t count, const uint16_t* intents)
{
    if (intents == nullptr) return 0;
    for (int i = 0; i < count; ++i) {
        const int entry = std::max(0, std::min(i, count - 2));
        if (intents[entry] != kIccLcmsHeaderIntent) return intents[entry];
    }
    return 0;
}

StatusCode IccNewSystemEngine(IccTrafo* trafo, ColorDataType sourceOverride, ColorDataType destOverride,
                              int16_t count, const FileSpec* files, const uint16_t* intents)
{
    static std::once_flag logInstalled;
    std::call_once(logInstalled, [] { cmsSetLogErrorHandler(LogLcmsError); });
    if (count < 1 || files == nullptr) return kStatusIllegalArgument;
    auto* engine = new (std::nothrow) IccSystemEngine;
    if (engine == nullptr) return kStatusOutOfMemory;
    trafo->engine->system = engine;
    for (int i = 0; i < count; ++i) {
        cmsHPROFILE profile = nullptr;
        const StatusCode status = IccLcmsOpenProfile(&files[i], &profile);
        if (status != kStatusOk) return status;
        engine->opened.push_back(profile);
        IccLcmsChainAdd(&engine->chain, profile, false);
        if (i > 0 && i < count - 1) IccLcmsChainAdd(&engine->chain, profile, true);
    }
    // After device values LittleCMS takes the last profile again from its
    // device side (a device link it would apply twice is not added).
    cmsColorSpaceSignature linkedIn, linkedOut;
    IccLcmsListSpaces(engine->chain.profiles, &linkedIn, &linkedOut);
    if (IccGoesOnToConnectionSpace(destOverride, ColorDataType(linkedOut), count))
        IccLcmsChainAdd(&engine->chain, engine->opened.back(), true);
    cmsBool bpc = FALSE;
    StatusCode status = IccLcmsIntent(IccSystemEngineIntent(count, intents), nullptr, &engine->intent, &bpc);
    if (status != kStatusOk) return status;
    engine->flags = bpc ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
    trafo->sourceSpace = sourceOverride != 0 ? sourceOverride : ColorDataType(cmsGetColorSpace(engine->opened.front()));
    // A profile alone converts to its connection space (a device link's
    // output space), as the own engine's chain of one profile does.
    const cmsColorSpaceSignature last =
        count == 1 ? cmsGetPCS(engine->opened.back()) : cmsGetColorSpace(engine->opened.back());
    trafo->destSpace = destOverride != 0 ? destOverride : ColorDataType(last);
    if (IsConnectionSpace(trafo->sourceSpace)) engine->flags |= cmsFLAGS_NOOPTIMIZE;
    if (count > 1 && IsConnectionSpace(trafo->destSpace)) engine->flags |= cmsFLAGS_NOWHITEONWHITEFIXUP;
    const bool widens = WidensToWords(trafo->sourceSpace, trafo->dataFormat) ||
                        WidensToWords(trafo->destSpace, trafo->dataFormat);
    if (widens && (ColorGetChannelCount(trafo->sourceSpace) > kIccStageChannels ||
                   ColorGetChannelCount(trafo->destSpace) > kIccStageChannels))
        return kStatusIllegalArgument;
    // The intent of a last step into the connection space.
    cmsHPROFILE identity = nullptr;
    status = IccLcmsEndWithConnectionSpace(&engine->chain, engine->intent, bpc, &identity);
    if (identity != nullptr) engine->opened.push_back(identity);
    if (status != kStatusOk) return status;
    return BuildTransform(trafo, 0, 0);
}

StatusCode IccApplySystemEngine(IccTrafo* trafo, int32_t count, const void* source, void* destination,
                                int32_t sourceExtra, int32_t destExtra)
{
    IccSystemEngine* engine = trafo->engine->system;
    if (engine == nullptr) return kStatusIllegalArgument;
    if (BuildTransform(trafo, sourceExtra, destExtra) != kStatusOk) return kStatusGeneralError;
    if (count == 0) return kStatusOk;
    const bool widenIn = WidensToWords(trafo->sourceSpace, trafo->dataFormat);
    const bool widenOut = WidensToWords(trafo->destSpace, trafo->dataFormat);
    const std::vector<cmsHTRANSFORM>& transforms = engine->transforms;
    if (!widenIn && !widenOut && transforms.size() == 1) {
        cmsDoTransform(transforms.front(), source, destination, cmsUInt32Number(count));
        return kStatusOk;
    }
    // In runs, through 16-bit words on the XYZ side and between the pieces.
    const size_t bytes = trafo->dataFormat == kIccTrafo16Bit ? 2 : 1;
    const size_t sourceStride = size_t(trafo->sourceChannels + sourceExtra) * bytes;
    const size_t destStride = size_t(trafo->destChannels + destExtra) * bytes;
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    std::vector<uint16_t> words[2];
    try {
        for (std::vector<uint16_t>& run : words) run.resize(size_t(kSystemRunLength) * cmsMAXCHANNELS);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    for (int32_t start = 0; start < count; start += kSystemRunLength) {
        const int32_t n = std::min(kSystemRunLength, count - start);
        const uint8_t* runIn = in + size_t(start) * sourceStride;
        uint8_t* runOut = out + size_t(start) * destStride;
        const void* from = runIn;
        if (widenIn) {
            for (int32_t i = 0; i < n; ++i)
                IccExpandSamples(runIn + size_t(i) * sourceStride, &words[0][size_t(i) * 3], trafo->sourceSpace, 1);
            from = words[0].data();
        }
        for (size_t k = 0; k < transforms.size(); ++k) {
            const bool last = k + 1 == transforms.size();
            uint16_t* buffer = words[(k + 1) % 2].data();
            void* to = last && !widenOut ? static_cast<void*>(runOut) : static_cast<void*>(buffer);
            cmsDoTransform(transforms[k], from, to, cmsUInt32Number(n));
            from = buffer;
        }
        if (widenOut) {
            const uint16_t* result = static_cast<const uint16_t*>(from);
            for (int32_t i = 0; i < n; ++i)
                IccShrinkSamples(result + size_t(i) * 3, runOut + size_t(i) * destStride, trafo->destSpace, 1);
        }
    }
    return kStatusOk;
}

void IccFreeSystemEngine(IccSystemEngine* engine)
{
    delete engine;
}
