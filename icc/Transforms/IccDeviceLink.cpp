// Sampling an own-engine match into a device-link CLUT and writing the link
// profile. The grid runs through a chain of three stages: from the unit cube
// to the source space's channel ranges, through the match, and back to the
// unit cube over the destination space's ranges.
#include "icc/Transforms/IccDeviceLink.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "foundation/System/Memory.h"
#include "foundation/Numerics/Arithmetic/NumQuantize.h"
#include "foundation/Files/PathTail.h"
#include "icc/Profile/IccTagWrite.h"

#include <cmath>
#include <memory>

namespace {

inline constexpr uint32_t kIccLinkMaxGridPoints = 255;

struct ChainFreer {
    void operator()(NumStage* chain) const { NumChainFree(chain); }
};
struct ProfileFreer {
    void operator()(IccProfile* profile) const { IccFreeProfile(profile); }
};
struct BlockFreer {
    void operator()(uint16_t* block) const { MemDispose(block); }
};

// g^inputs x outputs words, or 0 when twice that does not fit 32 bits.
uint64_t ClutWordCount(int inputs, int outputs, uint32_t gridPoints)
{
    uint64_t words = uint64_t(outputs);
    for (int k = 0; k < inputs; ++k) {
        words *= gridPoints;
        if (words > UINT32_MAX / 2) return 0;
    }
    return words;
}

// The white of a device space (paper, or the display's white) normalised
// over its channels' ranges: no ink for ink spaces (the program's grey is
// ink-like), full values for RGB, L 100 with a and b 0 for Lab; false for
// spaces without such a white.
bool NormalisedWhite(ColorDataType space, double* white)
{
    const int16_t n = ColorGetChannelCount(space);
    for (int16_t k = 0; k < n; ++k) {
        const double lo = ColorGetChannelMin(space, k), hi = ColorGetChannelMax(space, k);
        double value;
        if (space == kColorCMYK || space == kColorCMY || space == kColorGray)
            value = lo;
        else if (space == kColorRGB)
            value = hi;
        else if (space == kColorLab)
            value = k == 0 ? 100.0 : 0.0;
        else
            return false;
        white[k] = (value - lo) / (hi - lo);
    }
    return true;
}

// Absolute colorimetric keeps the media whites apart on purpose (a paper
// simulated on another paper): its link keeps the white the chain gives.
bool KeepsMediaWhite(const IccMatch* match)
{
    for (int s = 0; s < match->stageCount; ++s)
        if (match->stages[s].intent == 3 || match->stages[s].intent == 1028) return true;
    return false;
}

// The source's white is the destination's paper exactly: the chain meets it
// only within its tables' rounding (sRGB's white came out of a FOGRA39 link
// as 0.14/0.13/0.11/0.31 % ink), and one stray dot of ink tints every white
// of the page. The grid point of the source's white (where it is one) gets
// the destination's white.
void PinWhite(const IccMatch* match, uint32_t gridPoints, uint16_t* table)
{
    double from[kIccStageChannels] = {}, to[kIccStageChannels] = {};
    if (KeepsMediaWhite(match) || !NormalisedWhite(match->sourceSpace, from) ||
        !NormalisedWhite(match->destSpace, to))
        return;
    const int inputs = ColorGetChannelCount(match->sourceSpace), outputs = ColorGetChannelCount(match->destSpace);
    size_t node = 0;
    for (int k = 0; k < inputs; ++k) {
        const double index = from[k] * double(gridPoints - 1);
        if (std::fabs(index - std::round(index)) > 1e-9) return;
        node = node * gridPoints + size_t(std::lround(index));
    }
    for (int k = 0; k < outputs; ++k) table[node * size_t(outputs) + size_t(k)] = NumQuantize16(to[k], 0.0, 1.0);
}

} // namespace

StatusCode IccLinkDenormalise(const double* input, double* output, void* space)
{
    const ColorDataType code = *static_cast<const ColorDataType*>(space);
    const int16_t n = ColorGetChannelCount(code);
    for (int16_t k = 0; k < n; ++k) {
        const double lo = ColorGetChannelMin(code, k), hi = ColorGetChannelMax(code, k);
        output[k] = lo + (hi - lo) * input[k];
    }
    return kStatusOk;
}

StatusCode IccLinkNormalise(const double* input, double* output, void* space)
{
    const ColorDataType code = *static_cast<const ColorDataType*>(space);
    const int16_t n = ColorGetChannelCount(code);
    for (int16_t k = 0; k < n; ++k) {
        const double lo = ColorGetChannelMin(code, k), hi = ColorGetChannelMax(code, k);
        output[k] = (input[k] - lo) / (hi - lo);
    }
    return kStatusOk;
}

StatusCode IccLinkEvaluate(const double* input, double* output, void* match)
{
    auto* chain = static_cast<IccMatch*>(match);
    uint16_t in[kIccStageChannels] = {}, out[kIccStageChannels] = {};
    ColorEncode16Scaled(chain->sourceSpace, input, in);
    const StatusCode status =
        IccApplyMatchPixels(chain, nullptr, in, out, 1, ColorGetChannelCount(chain->sourceSpace),
                            ColorGetChannelCount(chain->destSpace), 0, 0, 2);
    ColorDecode16Scaled(chain->destSpace, out, output);
    return status;
}

uint16_t* IccAllocClut(const NumStage* chain, uint32_t gridPoints)
{
    const uint64_t words = ClutWordCount(NumChainInputDim(chain), NumChainOutputDim(chain), gridPoints);
    if (words == 0) return nullptr;
    auto* table = static_cast<uint16_t*>(MemAllocFixed(size_t(2 * words)));
    return table;
}

StatusCode IccFillClut(uint16_t* table, uint32_t gridPoints, const NumStage* chain, uint32_t flags,
                       IccLinkProgress progress, void* progressData, double progressStart, double progressEnd)
{
    const int inputs = NumChainInputDim(chain), outputs = NumChainOutputDim(chain);
    if (inputs < 3 || inputs > 4 || outputs < 3 || outputs > 4 || table == nullptr)
        return kStatusColorIllegalArgument;
    // One grid point has no step, and the byte in the tag holds 255 at most.
    if (gridPoints < 2 || gridPoints > kIccLinkMaxGridPoints) return kStatusColorIllegalArgument;
    const uint32_t g = gridPoints;
    const double step = 1.0 / double(g - 1);
    const bool fourToFour = inputs == 4 && outputs == 4;
    const bool keepBlackPoint = (flags & kIccLinkKeepBlackPoint) != 0 && fourToFour;
    const bool keepBlackAxis = (flags & kIccLinkKeepBlackAxis) != 0 && fourToFour;
    const uint32_t dCount = inputs == 4 ? g : 1;
    uint16_t* out = table;
    for (uint32_t a = 0; a < g; ++a) {
        for (uint32_t b = 0; b < g; ++b) {
            for (uint32_t c = 0; c < g; ++c) {
                for (uint32_t d = 0; d < dCount; ++d) {
                    if (progress != nullptr) {
                        const double fraction = double(a * g + b) / double(g * g);
                        const double value = (1.0 - fraction) * progressStart + fraction * progressEnd;
                        if (progress(progressData, NumQuantize32(value, 0.0, 1.0)) != 0) return kStatusCancelled;
                    }
                    const double in[4] = {a * step, b * step, c * step, d * step};
                    double result[kNumStageMaxDim] = {};
                    const bool kOnly = a == 0 && b == 0 && c == 0;
                    if ((keepBlackPoint && kOnly && d == g - 1) || (keepBlackAxis && kOnly && d >= 1)) {
                        for (int k = 0; k < 4; ++k) result[k] = in[k];
                    } else {
                        const StatusCode status = NumChainRun(inputs, in, result, chain);
                        if (status != kStatusOk) return status;
                    }
                    for (int k = 0; k < outputs; ++k) *out++ = NumQuantize16(result[k], 0.0, 1.0);
                }
            }
        }
    }
    return kStatusOk;
}

StatusCode IccBuildDeviceLinkClut(IccMatch* match, uint32_t gridPoints, uint16_t** outTable, uint32_t flags,
                                  IccLinkProgress progress, void* progressData, double progressStart,
                                  double progressEnd)
{
    if (match == nullptr || outTable == nullptr) return kStatusIllegalArgument;
    *outTable = nullptr;
    const int inputs = ColorGetChannelCount(match->sourceSpace);
    const int outputs = ColorGetChannelCount(match->destSpace);
    NumStage* first = nullptr;
    StatusCode status = NumChainAddStage(&first, inputs, inputs, IccLinkDenormalise, &match->sourceSpace, 0);
    if (status == kStatusOk) status = NumChainAddStage(&first, inputs, outputs, IccLinkEvaluate, match, 0);
    if (status == kStatusOk)
        status = NumChainAddStage(&first, outputs, outputs, IccLinkNormalise, &match->destSpace, 0);
    const std::unique_ptr<NumStage, ChainFreer> chain(first);
    if (status != kStatusOk) return status;
    if (inputs < 3 || inputs > 4 || outputs < 3 || outputs > 4 || gridPoints < 2 ||
        gridPoints > kIccLinkMaxGridPoints)
        return kStatusColorIllegalArgument;
    std::unique_ptr<uint16_t, BlockFreer> table(IccAllocClut(first, gridPoints));
    if (!table) return kStatusOutOfMemory;
    status = IccFillClut(table.get(), gridPoints, first, flags, progress, progressData, progressStart, progressEnd);
    if (status != kStatusOk) return status;
    PinWhite(match, gridPoints, table.get());
    *outTable = table.release();
    return kStatusOk;
}

StatusCode IccWriteDeviceLink(IccMatch* match, uint32_t gridPoints, const FileSpec* file, uint32_t flags,
                              uint32_t renderingIntent, IccProfile* const* profiles, uint32_t count)
{
    if (match == nullptr || match->sourceSpace == 0 || match->destSpace == 0 || file == nullptr ||
        (profiles == nullptr && count > 0))
        return kStatusIllegalArgument;
    for (uint32_t i = 0; i < count; ++i)
        if (profiles[i] == nullptr) return kStatusIllegalArgument;
    FileSpec target;
    MemFileCopy(file, &target);
    IccProfile* created = nullptr;
    StatusCode status = IccNewProfileWithHeader(&created, &target, IccSig("APPL"), IccSig("link"),
                                                match->sourceSpace, match->destSpace, renderingIntent);
    std::unique_ptr<IccProfile, ProfileFreer> profile(created);
    if (status == kStatusOk) status = IccWriteCprtTag(created, kIccDeviceLinkCopyright);
    if (status == kStatusOk) status = IccWriteDescTag(created, PathGetFileName(target.Path()));
    uint16_t* table = nullptr;
    if (status == kStatusOk)
        status = IccBuildDeviceLinkClut(match, gridPoints, &table, flags, nullptr, nullptr, 0.0, 1.0);
    std::unique_ptr<uint16_t, BlockFreer> tableHolder(table);
    if (status == kStatusOk)
        status = IccWriteLut16Tag(created, IccSig("A2B0"), match->sourceSpace, nullptr, match->destSpace, nullptr,
                                  nullptr, gridPoints, kIccDeviceLinkTableEntries, table);
    if (status == kStatusOk) status = IccWritePseqTag(created, profiles, count);
    if (status == kStatusOk) status = IccUpdateProfile(created);
    return status;
}
