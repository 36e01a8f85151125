// The lookup-table writers: 'mft2' for version-2 profiles and 'mAB '/'mBA '
// for version 4. The program's CLUT data is in the channel-range encoding of
// each space; the curves written around it carry the file's Lab encoding,
// and caller curve sets (forward on the input side, inverse on the output
// side) are sampled into them.
#include "icc/Profile/IccTagWrite.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Arithmetic/NumQuantize.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A grid count is stored in a single byte.
inline constexpr uint32_t kIccMaxGridPoints = 255;
// Fixed part of an 'mft2' tag: type and reserved word, the channel and grid counts at 8 to 10,
// nine matrix words from 12, and the two table lengths at 48 and 50.
inline constexpr uint32_t kIccLut16Head = 52;
// Type and reserved word, the two channel counts at 8 and 9, then five offset words from 12 to 28.
inline constexpr uint32_t kIccLutABHead = 32;
inline constexpr uint32_t kIccLutABMatrixSize = 48;
// 16 grid bytes, the precision byte at 16 and three bytes of padding; the CLUT words follow.
inline constexpr uint32_t kIccLutABClutHead = 20;
// Matrix entries are s15Fixed16, so 0x10000 is 1.0.
inline constexpr int32_t kIccIdentity9[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
inline constexpr int32_t kIccIdentity12[12] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000, 0, 0, 0};

// Input curves are evaluated forward, the others inversely. Middle also keeps the Lab a and b
// range free of the version-4 top.
enum class Side { Input, Output, Middle };

// Where a channel's curve starts, where its sampling ends and which value
// its top code stands for.
struct ChannelRange {
    // The value of the first entry, and also the value that code 0 stands for.
    double lo;
    // The value sampled at the last entry. Where it differs from top, the curve converts between
    // two encodings even without a curve set.
    double end;
    double top;
};

// 'mft2' tables convert between the version-2 Lab encoding of the file and
// the channel-range encoding of the CLUT data.
ChannelRange Lut16Range(ColorDataType space, int16_t channel, Side side)
{
    const double lo = ColorGetChannelMin(space, channel), hi = ColorGetChannelMax(space, channel);
    if (space != kColorLab) return {lo, hi, hi};
    const double legacyTop = channel == 0 ? kIccV2LabLTop : kIccV2LabABTop;
    // On the input side the entries step through the file's range and are coded in the CLUT's; on
    // the output side it is the reverse. For output L = 100 the last entry is 100 / 100.390625 *
    // 65535 = 65280, the version-2 code 0xFF00.
    return side == Side::Input ? ChannelRange{lo, legacyTop, hi} : ChannelRange{lo, hi, legacyTop};
}

// 'mAB '/'mBA ' curves: a and b end at 127 in the file's encoding.
ChannelRange LutABRange(ColorDataType space, int16_t channel, Side side)
{
    const double lo = ColorGetChannelMin(space, channel), hi = ColorGetChannelMax(space, channel);
    // L has the same range in both encodings, so only a and b need another top. On the output side
    // a = 0 becomes 128 / 255 * 65535 = 32896, or 0x8080.
    if (space != kColorLab || channel == 0 || side == Side::Middle) return {lo, hi, hi};
    return side == Side::Input ? ChannelRange{lo, kIccV4LabABTop, hi} : ChannelRange{lo, hi, kIccV4LabABTop};
}

// n entries of one channel's curve.
StatusCode SampleCurve(const CurveSet* curves, ColorDataType space, int16_t channel, Side side,
                       const ChannelRange& range, uint32_t n, uint16_t* out)
{
    // n must be at least 2, because the step divides by n - 1; the entry counts the writers choose
    // keep to this.
    for (uint32_t j = 0; j < n; ++j) {
        double x = range.lo + (range.end - range.lo) * double(j) / double(n - 1);
        // Without a curve set x stays as it is, and the curve only carries the change of range.
        if (curves != nullptr) {
            const StatusCode status = side == Side::Input ? CurvesEvaluate(curves, space, channel, x, &x)
                                                          : CurvesEvaluateInverse(curves, space, channel, x, &x);
            if (status != kStatusOk) return status;
        }
        // Coding against top instead of end is what performs the change of encoding.
        out[j] = NumQuantize16(x, range.lo, range.top);
    }
    return kStatusOk;
}

// A curve set that changes values; identity sets are written as identities.
bool HasCorrection(const CurveSet* curves)
{
    return curves != nullptr && curves->kind != CurveIdentity;
}

// Rounds to the nearest whole number of steps, which can be 0: 127 / 255 gives 0, 128 / 255 gives
// 1. Callers must replace the useless count that a 0 leads to.
long RoundedRatio(uint32_t requested, uint32_t step)
{
    return std::lround(double(requested) / double(step));
}

// The CLUT's word count o x g1 x ... x gi; false when it would not fit a tag.
bool ClutWords(uint32_t outputs, const uint8_t* grid, uint32_t inputs, uint64_t* out)
{
    uint64_t words = outputs;
    for (uint32_t k = 0; k < inputs; ++k) {
        // An axis needs two grid points to have an interval to interpolate in.
        if (grid[k] < 2) return false;
        words *= grid[k];
        // Tested after every factor, so the 64-bit product cannot overflow before it is caught.
        // The limit is half of 32 bits because each word takes two bytes. Three outputs over four
        // inputs of 17 points give 3 * 83521 = 250563 words.
        if (words > UINT32_MAX / 2) return false;
    }
    *out = words;
    return true;
}

uint32_t Pad4(uint64_t size)
{
    return uint32_t((size + 3) & ~uint64_t(3));
}

// The word is stored in host order; memcpy allows any alignment of at. The four bytes must lie
// inside the buffer.
void StoreU32(std::vector<uint8_t>& tag, uint32_t at, uint32_t value)
{
    std::memcpy(tag.data() + at, &value, 4);
}

// A 'curv' element of n entries at offset of a tag being assembled.
StatusCode PutCurveElement(std::vector<uint8_t>& tag, uint32_t offset, const CurveSet* curves, ColorDataType space,
                           int16_t channel, Side side, const ChannelRange& range, uint32_t n)
{
    // The reserved word at offset + 4 is not written: it relies on the caller's zero-filled
    // buffer.
    StoreU32(tag, offset, IccSig("curv"));
    StoreU32(tag, offset + 8, n);
    std::vector<uint16_t> entries(n);
    const StatusCode status = SampleCurve(curves, space, channel, side, range, n, entries.data());
    if (status == kStatusOk) std::memcpy(tag.data() + offset + 12, entries.data(), 2 * size_t(n));
    return status;
}

// A 12-byte head and two bytes a point, padded so that the next element starts on a multiple of 4:
// 257 points take 526 bytes, padded to 528.
uint32_t CurveElementSize(uint32_t points)
{
    return Pad4(12 + 2 * uint64_t(points));
}

} // namespace

// The whole tag is assembled in memory first, so bad arguments or a failing curve leave the
// profile's present tag untouched. Only the last step replaces it.
StatusCode IccWriteLut16Tag(IccProfile* profile, IccSignature signature, ColorDataType inputSpace,
                            const CurveSet* inputCurves, ColorDataType outputSpace, const CurveSet* outputCurves,
                            const int32_t* matrix9, uint32_t gridPoints, uint32_t requestedEntries,
                            const uint16_t* clut)
{
    if (profile == nullptr) return kStatusColorIllegalArgument;
    uint32_t entries = 0;
    // The rounded count is what the 4096 limit below applies to: a request of 4096 becomes 4112
    // for Lab and is refused, but 4081 for other spaces and passes.
    if (inputSpace == kColorLab) {
        entries = uint32_t(257 * RoundedRatio(requestedEntries, 257));
        if (entries < 257) entries = 257;
    } else {
        // 255k + 1 entries have 255k intervals, so every 8-bit level falls exactly on an entry. A
        // request of 1000 gives 4 * 255 + 1 = 1021.
        entries = uint32_t(255 * RoundedRatio(requestedEntries, 255) + 1);
        // A request below 128 rounds to no step at all, and a single entry would make SampleCurve
        // divide by zero.
        if (entries == 1) entries = 3;
    }
    const uint32_t inputs = uint32_t(ColorGetChannelCount(inputSpace));
    const uint32_t outputs = uint32_t(ColorGetChannelCount(outputSpace));
    // The table counts are single bytes and the entry counts 16-bit words of
    // which ICC allows 4096.
    if (gridPoints < 2 || gridPoints > kIccMaxGridPoints || inputs > 15 || outputs > 15 || entries > 4096 ||
        clut == nullptr)
        return kStatusIllegalArgument;
    // An 'mft2' table has one grid count for all inputs; it is repeated per channel only because
    // ClutWords expects a list.
    uint8_t grid[16] = {};
    for (uint32_t k = 0; k < inputs; ++k) grid[k] = uint8_t(gridPoints);
    uint64_t clutWords = 0;
    if (!ClutWords(outputs, grid, inputs, &clutWords)) return kStatusIllegalArgument;
    // Four inputs, three outputs, 17 grid points and 256 entries give 501126 + 3584 + 52 = 504762
    // bytes.
    const uint64_t size = 2 * clutWords + 2 * uint64_t(inputs + outputs) * entries + kIccLut16Head;
    if (size > UINT32_MAX) return kStatusIllegalArgument;

    std::vector<uint8_t> tag;
    try {
        tag.assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    StoreU32(tag, 0, IccSig("mft2"));
    tag[8] = uint8_t(inputs);
    tag[9] = uint8_t(outputs);
    tag[10] = uint8_t(gridPoints);
    std::memcpy(tag.data() + 12, matrix9 != nullptr ? matrix9 : kIccIdentity9, 36);
    const uint16_t entryWord = uint16_t(entries);
    std::memcpy(tag.data() + 48, &entryWord, 2);
    std::memcpy(tag.data() + 50, &entryWord, 2);

    // The tag holds no offsets, so a reader finds the parts by their order alone: input tables,
    // CLUT, output tables.
    std::vector<uint16_t> table(entries);
    uint64_t at = kIccLut16Head;
    for (uint32_t k = 0; k < inputs; ++k, at += 2 * uint64_t(entries)) {
        const StatusCode status = SampleCurve(inputCurves, inputSpace, int16_t(k), Side::Input,
                                              Lut16Range(inputSpace, int16_t(k), Side::Input), entries, table.data());
        if (status != kStatusOk) return status;
        std::memcpy(tag.data() + at, table.data(), 2 * size_t(entries));
    }
    // The CLUT goes in unchanged, since the tables on either side convert to and from its
    // encoding.
    std::memcpy(tag.data() + at, clut, size_t(2 * clutWords));
    at += 2 * clutWords;
    for (uint32_t k = 0; k < outputs; ++k, at += 2 * uint64_t(entries)) {
        const StatusCode status =
            SampleCurve(outputCurves, outputSpace, int16_t(k), Side::Output,
                        Lut16Range(outputSpace, int16_t(k), Side::Output), entries, table.data());
        if (status != kStatusOk) return status;
        std::memcpy(tag.data() + at, table.data(), 2 * size_t(entries));
    }
    // IccCreateTypedTag deletes an existing tag before it allocates, so a failure from here on can
    // leave the profile without the old one.
    StatusCode status = IccCreateTypedTag(profile, signature, IccSig("mft2"), uint32_t(size));
    if (status == kStatusOk) status = IccWriteTagPart(profile, signature, 0, uint32_t(size), tag.data());
    return status;
}

// The signature decides the direction, and with it which curve set becomes the A and which the B
// curves. Sizes and offsets are all settled before the buffer is allocated; the profile is changed
// only at the end.
StatusCode IccWriteLutAtoBTag(IccProfile* profile, IccSignature signature, ColorDataType inputSpace,
                              const CurveSet* inputCurves, ColorDataType outputSpace, const CurveSet* outputCurves,
                              const CurveSet* mCurves, const int32_t* matrix12, const uint8_t* gridPoints,
                              uint32_t requestedEntries, const uint16_t* clut)
{
    (void)mCurves; // the program gives M curves no curve set: they are identities
    if (profile == nullptr) return kStatusColorIllegalArgument;
    const bool aToB = signature == IccSig("A2B0") || signature == IccSig("A2B1") || signature == IccSig("A2B2");
    const uint32_t inputs = uint32_t(ColorGetChannelCount(inputSpace));
    const uint32_t outputs = uint32_t(ColorGetChannelCount(outputSpace));
    if (inputs > 15 || outputs > 15 || (clut != nullptr && gridPoints == nullptr)) return kStatusIllegalArgument;

    // Rounded as for the non-Lab tables of 'mft2'. The largest count that passes the limit below
    // is 256 * 255 + 1 = 65281.
    uint32_t n = uint32_t(255 * RoundedRatio(requestedEntries, 255) + 1);
    if (n < 3) n = 3;
    if (n > 65535) return kStatusIllegalArgument; // keeps the curves of a tag far below 4 GB
    auto points = [&](const CurveSet* curves, bool outputSide) -> uint32_t {
        if (outputSide && outputSpace == kColorLab) {
            // Lab output needs inner points even without a correction. Sampling runs from -128 to
            // 128 while the codes end at 127, so entry 128 of 257 is a = 0 with code 32896; a
            // straight line between two 16-bit ends could not reach that at its middle.
            if (!HasCorrection(curves)) return 257;
            // The power of two nearest to n, plus one, which keeps a = 0 exactly on the middle
            // entry: 1021 gives 1025.
            const uint32_t p = n < 2 ? 2 : uint32_t(1) << uint32_t(std::lround(std::log2(double(n))));
            return p + 1;
        }
        // Two points make a straight line, enough for an identity.
        return HasCorrection(curves) ? n : 2;
    };
    // Side by side: the A curves sit on the device side.
    const CurveSet* aCurves = aToB ? inputCurves : outputCurves;
    const CurveSet* bCurves = aToB ? outputCurves : inputCurves;
    const ColorDataType aSpace = aToB ? inputSpace : outputSpace;
    const ColorDataType bSpace = aToB ? outputSpace : inputSpace;
    const ColorDataType mSpace = bSpace;
    const Side aSide = aToB ? Side::Input : Side::Output, bSide = aToB ? Side::Output : Side::Input;
    const uint32_t aPoints = points(aCurves, !aToB), bPoints = points(bCurves, aToB);
    const uint32_t mPoints = aToB && outputSpace == kColorLab ? 257 : 2;
    const uint32_t aCount = uint32_t(ColorGetChannelCount(aSpace)), bCount = uint32_t(ColorGetChannelCount(bSpace));

    // A matrix given explicitly as the identity with zero offsets is left out just like a null
    // one.
    const bool identity = matrix12 == nullptr || std::memcmp(matrix12, kIccIdentity12, sizeof kIccIdentity12) == 0;
    // The 2 stands for A curves or a CLUT, the 1 for a matrix that changes values. A CLUT with a
    // null matrix gives 2, so B curves, A curves and CLUT are written.
    const int mode = (HasCorrection(aCurves) || clut != nullptr ? 2 : 0) + (identity ? 0 : 1);
    const bool withA = mode >= 2, withMatrix = mode == 1 || mode == 3, withM = mode == 3;
    uint64_t clutWords = 0;
    if (clut != nullptr && !ClutWords(outputs, gridPoints, inputs, &clutWords)) return kStatusIllegalArgument;

    // Each part present takes the next place; offset 0 marks an absent one, as the head occupies
    // that place. For 'A2B0' from four channels to Lab, without corrections or matrix, the B
    // curves start at 32, the A curves at 32 + 3 * 528 = 1616 and the CLUT at 1616 + 4 * 16 =
    // 1680.
    uint64_t at = kIccLutABHead;
    const uint64_t bOffset = at;
    at += uint64_t(bCount) * CurveElementSize(bPoints);
    const uint64_t aOffset = withA ? at : 0;
    if (withA) at += uint64_t(aCount) * CurveElementSize(aPoints);
    const uint64_t mOffset = withM ? at : 0;
    if (withM) at += uint64_t(bCount) * CurveElementSize(mPoints);
    const uint64_t matrixOffset = withMatrix ? at : 0;
    if (withMatrix) at += kIccLutABMatrixSize;
    const uint64_t clutOffset = withA && clut != nullptr ? at : 0;
    if (clutOffset != 0) at += Pad4(kIccLutABClutHead + 2 * clutWords);
    if (at > UINT32_MAX) return kStatusIllegalArgument;
    const uint32_t size = uint32_t(at);

    std::vector<uint8_t> tag;
    try {
        tag.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    StoreU32(tag, 0, aToB ? IccSig("mAB ") : IccSig("mBA "));
    tag[8] = uint8_t(inputs);
    tag[9] = uint8_t(outputs);
    // The offset words have a fixed order, B, matrix, M, CLUT, A, which is not the order the parts
    // are laid out in.
    StoreU32(tag, 12, uint32_t(bOffset));
    StoreU32(tag, 16, uint32_t(matrixOffset));
    StoreU32(tag, 20, uint32_t(mOffset));
    StoreU32(tag, 24, uint32_t(clutOffset));
    StoreU32(tag, 28, uint32_t(aOffset));

    StatusCode status = kStatusOk;
    // Writes one curve per channel, stepping by the same padded size the layout was computed with.
    // The shared status stops the remaining curves, and later calls, after a failure.
    auto curveSet = [&](uint64_t offset, const CurveSet* curves, ColorDataType space, Side side, uint32_t count,
                        uint32_t pts) {
        for (uint32_t k = 0; k < count && status == kStatusOk; ++k) {
            status = PutCurveElement(tag, uint32_t(offset), curves, space, int16_t(k), side,
                                     LutABRange(space, int16_t(k), side), pts);
            offset += CurveElementSize(pts);
        }
    };
    // An identity set is passed as null, so it is not evaluated; the change of Lab range still
    // happens.
    curveSet(bOffset, HasCorrection(bCurves) ? bCurves : nullptr, bSpace, bSide, bCount, bPoints);
    if (withA) curveSet(aOffset, HasCorrection(aCurves) ? aCurves : nullptr, aSpace, aSide, aCount, aPoints);
    if (withM) curveSet(mOffset, nullptr, mSpace, Side::Middle, bCount, mPoints);
    if (status != kStatusOk) return status;
    // matrix12 cannot be null here, because null counts as the identity above.
    if (withMatrix) std::memcpy(tag.data() + matrixOffset, matrix12, kIccLutABMatrixSize);
    if (clutOffset != 0) {
        // Only the bytes of the channels in use are copied; the rest of the 16 stay zero.
        std::memcpy(tag.data() + clutOffset, gridPoints, inputs);
        tag[clutOffset + 16] = 2; // 16-bit precision
        std::memcpy(tag.data() + clutOffset + kIccLutABClutHead, clut, size_t(2 * clutWords));
    }
    status = IccCreateTypedTag(profile, signature, aToB ? IccSig("mAB ") : IccSig("mBA "), size);
    if (status == kStatusOk) status = IccWriteTagPart(profile, signature, 0, size, tag.data());
    return status;
}

StatusCode IccWriteLutTag(IccProfile* profile, IccSignature signature, ColorDataType inputSpace,
                          const CurveSet* inputCurves, ColorDataType outputSpace, const CurveSet* outputCurves,
                          const int32_t* matrix9, uint32_t gridPoints, uint32_t requestedEntries,
                          const uint16_t* clut)
{
    if (profile == nullptr) return kStatusColorIllegalArgument;
    if (!IccIsVersion4(profile))
        return IccWriteLut16Tag(profile, signature, inputSpace, inputCurves, outputSpace, outputCurves, matrix9,
                                gridPoints, requestedEntries, clut);
    // Must come before the narrowing to a byte, which would turn 273 into a plausible 17.
    if (gridPoints < 2 || gridPoints > kIccMaxGridPoints) return kStatusIllegalArgument;
    uint8_t grid[16] = {};
    const int inputs = ColorGetChannelCount(inputSpace);
    // The bound of 16 protects the array; IccWriteLutAtoBTag then refuses more than 15 channels.
    for (int k = 0; k < inputs && k < 16; ++k) grid[k] = uint8_t(gridPoints);
    int32_t matrix12[12] = {};
    // The nine words fill the 3 x 3 part and the offsets stay zero, so a null or identity matrix9
    // compares equal to kIccIdentity12 and no matrix is written.
    std::memcpy(matrix12, matrix9 != nullptr ? matrix9 : kIccIdentity9, 36);
    return IccWriteLutAtoBTag(profile, signature, inputSpace, inputCurves, outputSpace, outputCurves, nullptr,
                              matrix12, grid, requestedEntries, clut);
}
