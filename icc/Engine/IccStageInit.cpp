// Stage tables of matrix/TRC and gray profiles: the colorant matrix and the
// tone curves, read from the XYZ and TRC tags; and freeing any stage's tables.
#include "foundation/Numerics/Arithmetic/NumFixedPoint.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "icc/Engine/IccStage.h"
#include "icc/Engine/IccStageRead.h"
#include "icc/Profile/IccTagTypes.h"

#include <cstring>

namespace {

// Fills the stage records of matrix/TRC and gray profiles and frees the curves of any stage kind.
// Both initialisers zero the record, set the shared fields through InitCommon and load tone curves
// through ReadTrc; the matrix one reads the colorants before the curves and builds its matrix
// last. A status carried from step to step stops the work at the first failure, and the curve sets
// are then freed.
bool IsVersion2(const IccProfile* profile)
{
    IccHeader header;
    if (IccGetHeader(profile, &header) != kStatusOk) return true; // counts as 2.4
    return header.version < 0x04000000u;
}

// Reads the single curve of a TRC tag into set; 20003 when the tag is absent.
StatusCode ReadTrc(IccProfile* profile, IccSignature signature, IccCurveSet* set)
{
    bool exists = false;
    IccTagExists(profile, signature, &exists);
    if (!exists) return kStatusIllegalArgument;
    const auto* data = static_cast<const uint8_t*>(IccGetTag(profile, signature));
    if (data == nullptr) return kStatusFileFormat; // present, but the container refused its counts
    // Must come before the read: IccReadCurveSet does nothing for a set whose active is 0, which
    // is how the zeroed record starts.
    set->active = 1;
    const StatusCode status = IccReadCurveSet(data, IccGetTagSize(profile, signature), 1, set);
    if (status == kStatusOk) IccPrepareInverseTrc(set);
    return status;
}

// The fields the matrix/TRC and gray records share.
template <typename Data>
void InitCommon(Data* data, IccProfile* profile, uint32_t direction, int16_t intent)
{
    data->isVersion2 = IsVersion2(profile) ? 1 : 0;
    data->perceptual = intent == 0 || intent == 1028 ? 1 : 0;
    data->forward = direction == 0 ? 1 : 0;
    data->pcs = IccGetPCS(profile);
}

} // namespace

StatusCode IccReadXYZTag(IccSignature signature, double* out, IccProfile* profile)
{
    if (out == nullptr) return kStatusIllegalArgument;
    // Eight bytes of type signature and reserved space, then three 4-byte numbers.
    uint8_t bytes[20];
    const IccSignature type = IccSig("XYZ ");
    StatusCode status = IccCheckTagType(profile, signature, &type, 1, sizeof bytes);
    uint32_t length = sizeof bytes;
    if (status == kStatusOk) status = IccReadTag(profile, signature, &length, bytes);
    if (status != kStatusOk) return status;
    // The numbers are 16.16 fixed point, so 0x00018000 reads as 1.5.
    for (int i = 0; i < 3; ++i) out[i] = NumFixed16ToDouble(IccLoadU32(bytes + 8 + 4 * i));
    return kStatusOk;
}

StatusCode IccInitMatrixTrcStage(IccMatrixTrcData* data, IccProfile* profile, uint32_t direction, int16_t intent)
{
    if (data == nullptr || profile == nullptr) return kStatusIllegalArgument;
    // Zeroed curve sets have null values, so the cleanup below can run even when a colorant read
    // fails before any curve is loaded.
    std::memset(data, 0, sizeof *data);
    InitCommon(data, profile, direction, intent);

    StatusCode status = IccReadXYZTag(IccSig("rXYZ"), data->red, profile);
    if (status == kStatusOk) status = IccReadXYZTag(IccSig("gXYZ"), data->green, profile);
    if (status == kStatusOk) status = IccReadXYZTag(IccSig("bXYZ"), data->blue, profile);
    const IccSignature trcTags[3] = {IccSig("rTRC"), IccSig("gTRC"), IccSig("bTRC")};
    for (int i = 0; i < 3 && status == kStatusOk; ++i) status = ReadTrc(profile, trcTags[i], &data->trc[i]);
    if (status == kStatusOk) {
        // Each colorant becomes a column: green's X lands in matrix[1] and red's Y in matrix[3].
        // The inversion overwrites matrix alone, leaving red, green and blue as read.
        const double* columns[3] = {data->red, data->green, data->blue};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) data->matrix[3 * row + column] = columns[column][row];
        // Colorants that span no space cannot be undone: refuse the inverse
        // rather than run with an undefined matrix.
        if (direction == 1) status = NumMatInvert3(data->matrix, data->matrix);
    }
    // A failed inversion arrives here with all three curves loaded, a failed read with fewer, so
    // every set is freed.
    if (status != kStatusOk)
        for (IccCurveSet& set : data->trc) IccFreeCurveSet(&set);
    return status;
}

StatusCode IccInitGrayStage(IccGrayData* data, IccProfile* profile, uint32_t direction, int16_t intent)
{
    if (data == nullptr || profile == nullptr) return kStatusIllegalArgument;
    std::memset(data, 0, sizeof *data);
    InitCommon(data, profile, direction, intent);
    StatusCode status = ReadTrc(profile, IccSig("kTRC"), &data->trc);
    if (status != kStatusOk) IccFreeCurveSet(&data->trc);
    return status;
}

// The kind selects the union member, so it must agree with the data that was filled in. A LUT
// stage gives up its three curve sets but not its CLUT, which lies in the profile's tag data;
// conversion stages own nothing.
void IccFreeStageData(IccMatchStage* stage)
{
    if (stage == nullptr) return;
    switch (stage->kind) {
    case kIccStageMatrixTrcForward:
    case kIccStageMatrixTrcInverse:
        for (IccCurveSet& set : stage->data.matrixTrc.trc) IccFreeCurveSet(&set);
        break;
    case kIccStageGrayForward:
    case kIccStageGrayInverse: IccFreeCurveSet(&stage->data.gray.trc); break;
    case kIccStageLut:
        IccFreeCurveSet(&stage->data.lut.inputCurves);
        IccFreeCurveSet(&stage->data.lut.outputCurves);
        IccFreeCurveSet(&stage->data.lut.middleCurves);
        break;
    default: break;
    }
}
