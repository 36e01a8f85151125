// Stage tables of LUT profiles: one A2Bn or B2An tag chosen by intent, read
// into input, middle and output curves, a matrix and a CLUT that stays in the
// tag data. Every offset, count and table extent is checked against the tag
// before it is used, and the channel counts must be those of the profile's
// spaces, so the kernels never read past the tag or the ten words of a colour.
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Arithmetic/NumFixedPoint.h"
#include "icc/Engine/IccStage.h"
#include "icc/Engine/IccStageRead.h"
#include "icc/Profile/IccSwapPlan.h"

#include <cmath>
#include <cstring>

namespace {

struct TagView {
    const uint8_t* data;
    uint32_t size;
};

IccSignature LutTagFor(uint32_t direction, int digit)
{
    return (direction == 0 ? IccSig("A2B0") : IccSig("B2A0")) + uint32_t(digit);
}

// 20203 unless both counts are 1..10 and match the channels of the spaces the
// tag connects.
StatusCode CheckChannels(const IccLutData* data, IccProfile* profile, uint32_t direction)
{
    if (data->inputs < 1 || data->outputs < 1 || data->inputs > kIccStageChannels ||
        data->outputs > kIccStageChannels)
        return kStatusFileFormat;
    const int device = ColorGetChannelCount(IccGetColorSpace(profile));
    const int connection = ColorGetChannelCount(IccGetPCS(profile));
    const int in = direction == 0 ? device : connection;
    const int out = direction == 0 ? connection : device;
    return data->inputs == in && data->outputs == out ? kStatusOk : kStatusFileFormat;
}

// Grid points per input (each at least 2), the strides and the entry count;
// 20203 when the table does not fit available bytes at entryBytes each.
StatusCode SetClutGeometry(IccLutData* data, uint32_t available, uint32_t entryBytes)
{
    uint64_t entries = data->outputs;
    for (int j = data->inputs - 1; j >= 0; --j) {
        if (data->gridPoints[j] < 2) return kStatusFileFormat; // the last cell needs two points
        data->strides[j] = uint32_t(entries); // below the checked total: no loss
        entries = IccSaturatingMultiply(entries, data->gridPoints[j]);
        if (entries > available) return kStatusFileFormat;
    }
    if (IccSaturatingMultiply(entries, entryBytes) > available) return kStatusFileFormat;
    data->clutEntries = uint32_t(entries);
    data->clutPresent = 1;
    return kStatusOk;
}

void ReadMatrix(IccLutData* data, const uint8_t* at, int numbers)
{
    for (int i = 0; i < numbers; ++i) data->matrix[i] = NumFixed16ToDouble(IccLoadU32(at + 4 * i));
}

// 'mft1' and 'mft2'.
StatusCode ReadLegacy(IccLutData* data, TagView tag, bool sixteenBit)
{
    data->legacy = 1;
    data->sixteenBitCurves = sixteenBit ? 1 : 0;
    data->clutSixteenBit = sixteenBit ? 1 : 0;
    const uint32_t header = sixteenBit ? 52 : 48;
    if (tag.size < header) return kStatusFileFormat;
    std::memset(data->gridPoints, tag.data[10], data->inputs);
    ReadMatrix(data, tag.data + 12, 9);

    const uint32_t inEntries = sixteenBit ? IccLoadU16(tag.data + 48) : 256;
    const uint32_t outEntries = sixteenBit ? IccLoadU16(tag.data + 50) : 256;
    // Tables are read as samples over [0, 1]: one entry has no interval.
    if (inEntries < 2 || outEntries < 2) return kStatusFileFormat;
    const uint32_t width = sixteenBit ? 2 : 1;
    const uint64_t inBytes = uint64_t(width) * inEntries * data->inputs;
    const uint64_t outBytes = uint64_t(width) * outEntries * data->outputs;
    if (header + inBytes + outBytes > tag.size) return kStatusFileFormat;
    const uint32_t clutRoom = uint32_t(tag.size - header - inBytes - outBytes);
    StatusCode status = SetClutGeometry(data, clutRoom, width);
    if (status != kStatusOk) return status;

    const uint8_t* inputTables = tag.data + header;
    data->clutData = inputTables + inBytes;
    const uint8_t* outputTables = data->clutData + uint64_t(data->clutEntries) * width;
    for (int i = 0; i < data->inputs; ++i) data->inputCurves.counts[i] = uint16_t(inEntries);
    for (int i = 0; i < data->outputs; ++i) data->outputCurves.counts[i] = uint16_t(outEntries);
    data->inputCurves.active = data->outputCurves.active = 1;
    if (sixteenBit) {
        status = IccReadCurveTable16(inputTables, data->inputs, &data->inputCurves);
        if (status == kStatusOk) status = IccReadCurveTable16(outputTables, data->outputs, &data->outputCurves);
    } else {
        status = IccReadCurveTable8(data->inputs, inputTables, &data->inputCurves);
        if (status == kStatusOk) status = IccReadCurveTable8(data->outputs, outputTables, &data->outputCurves);
    }
    return status;
}

// A curve set of an 'mAB '/'mBA ' tag at offset (0: absent).
StatusCode ReadElementCurves(TagView tag, uint32_t offset, int count, IccCurveSet* set)
{
    if (offset == 0) return kStatusOk;
    if (offset >= tag.size) return kStatusFileFormat;
    set->active = 1;
    return IccReadCurveSet(tag.data + offset, tag.size - offset, count, set);
}

// 'mAB ' (aToB) and 'mBA '.
StatusCode ReadLutAB(IccLutData* data, TagView tag, bool aToB)
{
    data->sixteenBitCurves = 1;
    if (tag.size < 32) return kStatusFileFormat;
    uint32_t offsets[5]; // B curves, matrix, M curves, CLUT, A curves
    for (int i = 0; i < 5; ++i) offsets[i] = IccLoadU32(tag.data + 12 + 4 * i);
    const uint32_t clut = offsets[3], matrix = offsets[1];

    if (clut != 0) {
        if (clut >= tag.size || tag.size - clut < 20) return kStatusFileFormat;
        std::memcpy(data->gridPoints, tag.data + clut, 16);
        data->clutSixteenBit = tag.data[clut + 16] == 2 ? 1 : 0;
        StatusCode status = SetClutGeometry(data, tag.size - clut - 20, data->clutSixteenBit ? 2 : 1);
        if (status != kStatusOk) return status;
        data->clutData = tag.data + clut + 20;
    } else if (data->inputs != data->outputs) {
        return kStatusFileFormat; // without a CLUT nothing changes the channel count
    }
    if (matrix != 0) {
        if (matrix >= tag.size || tag.size - matrix < 48) return kStatusFileFormat;
        ReadMatrix(data, tag.data + matrix, 12);
    }
    // A curves sit on the device side, B curves on the connection side, M
    // curves between the matrix and the CLUT on the connection side.
    const int aCount = aToB ? data->inputs : data->outputs;
    const int bCount = aToB ? data->outputs : data->inputs;
    IccCurveSet* aSet = aToB ? &data->inputCurves : &data->outputCurves;
    IccCurveSet* bSet = aToB ? &data->outputCurves : &data->inputCurves;
    StatusCode status = ReadElementCurves(tag, offsets[4], aCount, aSet);
    if (status == kStatusOk) status = ReadElementCurves(tag, offsets[0], bCount, bSet);
    if (status == kStatusOk) status = ReadElementCurves(tag, offsets[2], bCount, &data->middleCurves);
    data->matrixActive = matrix != 0 ? 1 : 0; // refined by IccCheckLutMatrix
    return status;
}

} // namespace

StatusCode IccFindLutTag(IccSignature signature, IccProfile* profile, IccSignature* found)
{
    if (profile == nullptr || found == nullptr) return kStatusIllegalArgument;
    bool exists = false;
    IccTagExists(profile, signature, &exists);
    if (!exists && (signature & 0xFFu) != '0') {
        signature = (signature & ~0xFFu) | '0';
        IccTagExists(profile, signature, &exists);
    }
    if (!exists) return kStatusProfileTagNotFound;
    *found = signature;
    return kStatusOk;
}

void IccCheckLutMatrix(IccLutData* data)
{
    // The matrix acts on the three channels of its side: the device side of a
    // legacy tag and of 'mBA ', the output side of 'mAB '.
    const bool afterClut = !data->legacy && data->forward;
    const int channels = afterClut ? data->outputs : data->inputs;
    if (channels != 3 || (!data->legacy && !data->matrixActive)) {
        data->matrixActive = 0;
        return;
    }
    const double* m = data->matrix;
    const bool identity = m[0] == 1.0 && m[4] == 1.0 && m[8] == 1.0 &&
                          std::fabs(m[1]) + std::fabs(m[2]) + std::fabs(m[3]) + std::fabs(m[5]) +
                                  std::fabs(m[6]) + std::fabs(m[7]) ==
                              0.0;
    data->matrixActive = !identity || m[9] != 0.0 || m[10] != 0.0 || m[11] != 0.0 ? 1 : 0;
}

StatusCode IccInitLutStage(IccLutData* data, IccProfile* profile, uint32_t direction, int16_t intent)
{
    if (data == nullptr || profile == nullptr) return kStatusIllegalArgument;
    std::memset(data, 0, sizeof *data);
    data->forward = direction == 0 ? 1 : 0;

    int digit;
    switch (intent) {
    case 0:
    case 1028: digit = 0; break;
    case 1:
    case 3:
    case 4: digit = 1; break;
    case 2: digit = 2; break;
    default: return kStatusRenderOptInvalid;
    }
    data->perceptualTag = digit == 0 ? 1 : 0;
    IccSignature signature = 0;
    StatusCode status = IccFindLutTag(LutTagFor(direction, digit), profile, &signature);
    if (status != kStatusOk) return status;
    const TagView tag{static_cast<const uint8_t*>(IccGetTag(profile, signature)), IccGetTagSize(profile, signature)};
    // The container refuses to load a tag whose counts point outside it.
    if (tag.data == nullptr) return kStatusFileFormat;

    IccHeader header;
    data->isVersion2 = IccGetHeader(profile, &header) != kStatusOk || header.version < 0x04000000u ? 1 : 0;
    // A tag of an unknown type must not pass colours through as if it were read.
    if (tag.size < 12) return kStatusFileFormat;
    const IccSignature type = IccLoadU32(tag.data);
    data->inputs = tag.data[8];
    data->outputs = tag.data[9];
    status = CheckChannels(data, profile, direction);
    if (status == kStatusOk) {
        switch (type) {
        case IccSig("mft1"): status = ReadLegacy(data, tag, false); break;
        case IccSig("mft2"): status = ReadLegacy(data, tag, true); break;
        // The element order of these types is that of their direction; read
        // the other way it would be read with the wrong layout.
        case IccSig("mAB "):
        case IccSig("mBA "):
            if ((type == IccSig("mAB ")) != (direction == 0)) status = kStatusFileFormat;
            else status = ReadLutAB(data, tag, direction == 0);
            break;
        default: status = kStatusFileFormat; break;
        }
    }
    if (status == kStatusOk) {
        IccCheckLutMatrix(data);
        // Tetrahedra share the cell's main diagonal, along which the
        // neutrals of device and XYZ grids run; in a Lab grid the neutrals
        // run along L, and tetrahedra would bend hues around them.
        const ColorDataType indexedBy = direction == 0 ? IccGetColorSpace(profile) : IccGetPCS(profile);
        data->tetrahedral = data->inputs == 3 && indexedBy != kColorLab ? 1 : 0;
        return kStatusOk;
    }
    IccFreeCurveSet(&data->inputCurves);
    IccFreeCurveSet(&data->outputCurves);
    IccFreeCurveSet(&data->middleCurves);
    return status;
}
