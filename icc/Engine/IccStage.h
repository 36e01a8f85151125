// The stages of the colour engine: the tables each stage reads from its
// profile's tags (colorant matrix and tone curves, the gray curve, or the
// curves, matrix and colour lookup table of one LUT tag), how they are filled
// and freed, and the kernels that run one colour of ten 16-bit words through
// a stage. The chain that strings stages together builds on these.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"
#include "icc/Profile/IccProfile.h"

#include <cstddef>
#include <cstdint>

// A colour between stages: one word per channel, at most ten channels.
inline constexpr int kIccStageChannels = 10;

// Steps of y in the index that starts the inverse search of a monotone table.
inline constexpr int kIccSearchBuckets = 1024;

// One to ten curves acting on consecutive channels. Curves of one set may be
// of different kinds (LUT tags may mix sampled and parametric curves).
struct IccCurveSet {
    uint32_t active;                       // 1: evaluate the set; 0 when every curve is the identity
    uint8_t paramKind[kIccStageChannels];  // per curve: 0 sampled, 1..5 parametric (function type + 1)
    uint16_t counts[kIccStageChannels];    // per curve: samples, or parameters
    uint32_t offsets[kIccStageChannels];   // per curve: where its numbers start in values
    double* values;                        // every curve's samples or parameters, owned
    // For a parametric first curve: its value at the knee of kinds 4 and 5,
    // which its inverse compares against, and 1 / g; worked out on every
    // call while kneeKnown is 0 (see IccPrepareInverseTrc).
    uint32_t kneeKnown;
    double knee;
    double inverseGamma;
    // The first curve is a table that never turns back, and where its
    // inverse starts searching for each of kIccSearchBuckets steps of y.
    uint32_t monotone;
    uint16_t searchStarts[kIccSearchBuckets + 1];
};

// Kinds 1 and 2: matrix/TRC profiles.
struct IccMatrixTrcData {
    uint32_t isVersion2;  // profile version below 4.0 (the perceptual black does not depend on it)
    uint32_t perceptual;  // intent 0 or 1028
    uint32_t forward;     // direction 0
    IccSignature pcs;
    double red[3], green[3], blue[3];  // XYZ of the colorants
    double matrix[9];     // row-major, columns red, green, blue; inverted for kind 2
    IccCurveSet trc[3];
};

// Kinds 3 and 4: gray profiles.
struct IccGrayData {
    uint32_t isVersion2;
    uint32_t perceptual;
    uint32_t forward;
    IccSignature pcs;
    IccCurveSet trc;
};

// Kind 5: one A2Bn or B2An tag. The CLUT stays in the profile's tag data.
struct IccLutData {
    uint32_t isVersion2;
    uint32_t legacy;            // 'mft1' or 'mft2'
    uint32_t perceptualTag;     // the 0 tag was chosen for intent 0 or 1028
    uint32_t sixteenBitCurves;  // 'mft2', 'mAB ', 'mBA '
    uint32_t forward;           // an A2B tag
    uint8_t inputs, outputs;
    uint32_t matrixActive;
    double matrix[12];          // 3 x 3 row-major, then three offsets
    IccCurveSet inputCurves;    // 'mAB ': A curves; 'mBA ': B curves; legacy: input tables
    IccCurveSet outputCurves;   // 'mAB ': B curves; 'mBA ': A curves; legacy: output tables
    IccCurveSet middleCurves;   // M curves
    uint32_t clutPresent;
    uint32_t clutSixteenBit;
    uint32_t clutEntries;       // outputs x product of the grid points
    const uint8_t* clutData;    // first entry, host order
    uint8_t gridPoints[16];
    uint32_t strides[kIccStageChannels];  // entries per grid step of each input
    // A 3-input CLUT indexed by anything but Lab is interpolated in the
    // tetrahedron of its cell that holds the colour; others n-linearly.
    uint32_t tetrahedral;
};

// Kind 6: a conversion between two colorimetric spaces.
struct IccPcsConversionData {
    ColorDataType fromSpace;
    ColorDataType toSpace;
};

enum IccStageKind : uint32_t {
    kIccStageMatrixTrcForward = 1,
    kIccStageMatrixTrcInverse = 2,
    kIccStageGrayForward = 3,
    kIccStageGrayInverse = 4,
    kIccStageLut = 5,
    kIccStagePcsConversion = 6,
};

union IccStageData {
    IccMatrixTrcData matrixTrc;
    IccGrayData gray;
    IccLutData lut;
    IccPcsConversionData pcsConversion;
};

// One stage of an engine chain.
struct IccMatchStage {
    IccProfile* profile;   // null for conversion stages
    IccStageData data;
    IccStageKind kind;
    uint32_t direction;    // 0 device to connection space, 1 the reverse
    int16_t intent;
    double mediaWhite[3];
    uint32_t adapt;
    double adaptMatrix[9];
    double blackPoint[3];
    // The device colour space the chain gives this stage: the profile's, or
    // a caller's override of it. 0 means the profile's header.
    ColorDataType colorSpace;
};

// Which parts of a stage to evaluate: input curves, the middle (matrix,
// CLUT, middle curves, TRCs), output curves; 7 is the whole stage.
using IccStageFlags = int;
inline constexpr IccStageFlags kIccPartInput = 1;
inline constexpr IccStageFlags kIccPartMiddle = 2;
inline constexpr IccStageFlags kIccPartOutput = 4;
inline constexpr IccStageFlags kIccPartsAll = 7;

// Filling and freeing stage tables.

// Fill the stage data from the profile for a direction (0 forward, 1 inverse)
// and a rendering intent. On failure nothing stays allocated.
StatusCode IccInitMatrixTrcStage(IccMatrixTrcData* data, IccProfile* profile, uint32_t direction, int16_t intent);
StatusCode IccInitGrayStage(IccGrayData* data, IccProfile* profile, uint32_t direction, int16_t intent);
StatusCode IccInitLutStage(IccLutData* data, IccProfile* profile, uint32_t direction, int16_t intent);
// Reads count consecutive 'curv'/'para' curves from the available bytes at
// tagData into set; nothing when the set's active is 0 on entry.
StatusCode IccReadCurveSet(const uint8_t* tagData, uint32_t available, int count, IccCurveSet* set);
// Legacy tables of counts[i] entries per curve (set by the caller).
StatusCode IccReadCurveTable8(int count, const uint8_t* bytes, IccCurveSet* set);
StatusCode IccReadCurveTable16(const uint8_t* words, int count, IccCurveSet* set);
// X, Y, Z of an 'XYZ ' tag.
StatusCode IccReadXYZTag(IccSignature signature, double* out, IccProfile* profile);
// The LUT tag to read for signature: the tag itself, or for the 1 and 2 tags
// the 0 tag of the same direction when it is absent; 5005 when none is there.
StatusCode IccFindLutTag(IccSignature signature, IccProfile* profile, IccSignature* found);
// Sets matrixActive.
void IccCheckLutMatrix(IccLutData* data);
// Frees the curve values of the stage by its kind.
void IccFreeStageData(IccMatchStage* stage);
void IccFreeCurveSet(IccCurveSet* set);

// Kernels. in and out hold ten words; out may be in.

StatusCode IccEvalMatrixTrcForward(const IccMatrixTrcData* data, const uint16_t* in, uint16_t* out,
                                   IccStageFlags flags, bool skipPerceptualBlack);
// Tone curve values of recent words, a slot per channel and top six bits of
// the word, for a stage that meets the same few words on every channel again
// and again (the nodes of a table's grid). A value comes from the same call
// either way.
inline constexpr uint32_t kIccTrcMemoEmpty = 0xFFFFFFFFu;
struct IccTrcMemo {
    uint32_t words[3][64];
    double values[3][64];
};
void IccResetTrcMemo(IccTrcMemo* memo);
// IccEvalMatrixTrcForward with the tone curves' values looked up in memo
// first (none when memo is null).
StatusCode IccEvalMatrixTrcForwardMemo(const IccMatrixTrcData* data, const uint16_t* in, uint16_t* out,
                                       IccStageFlags flags, bool skipPerceptualBlack, IccTrcMemo* memo);
StatusCode IccEvalMatrixTrcInverse(const IccMatrixTrcData* data, const uint16_t* in, uint16_t* out,
                                   IccStageFlags flags, bool skipPerceptualBlack);
StatusCode IccEvalGrayForward(const IccGrayData* data, const uint16_t* in, uint16_t* out, IccStageFlags flags,
                              bool skipPerceptualBlack);
StatusCode IccEvalGrayInverse(const IccGrayData* data, const uint16_t* in, uint16_t* out, IccStageFlags flags,
                              bool skipPerceptualBlack);
// A LUT stage: the tag's encoding of its sides comes from the stage's profile.
StatusCode IccEvalLutStage(const IccMatchStage* stage, const uint16_t* in, uint16_t* out, IccStageFlags flags,
                           bool skipPerceptualBlack);
// The same with the profile's connection space and, for a legacy tag, the
// stage's sides for the flags (IccGetStageSpaces) worked out by the caller.
StatusCode IccEvalLutStageOnSides(const IccMatchStage* stage, ColorDataType connection, ColorDataType inSpace,
                                  ColorDataType outSpace, const uint16_t* in, uint16_t* out, IccStageFlags flags,
                                  bool skipPerceptualBlack);
// IccEvalLutStageOnSides on count colours, words + p x stride each, with the black
// moves over the whole run (see IccAdjustPerceptualBlackRun; scratch holds
// 3 x count doubles). On a failure the words are left part way: the caller
// runs the colours one at a time instead.
StatusCode IccEvalLutStageRun(const IccMatchStage* stage, ColorDataType connection, ColorDataType inSpace,
                              ColorDataType outSpace, uint16_t* words, size_t stride, int count, IccStageFlags flags,
                              bool skipPerceptualBlack, double* scratch);
// The kernels behind IccEvalLutStage, on the stage's sides for the flags in
// hand; the LUT's values are doubles in [0, 1].
StatusCode IccEvalMftStage(const IccLutData* data, ColorDataType inSpace, ColorDataType outSpace,
                           const uint16_t* in, uint16_t* out, IccStageFlags flags);
StatusCode IccEvalLutAtoB(const IccLutData* data, double* values, uint16_t* out, IccStageFlags flags);
StatusCode IccEvalLutBtoA(const IccLutData* data, double* values, uint16_t* out, IccStageFlags flags);
// ColorEncode16Scaled and ColorDecode16Scaled, with a direct route for Lab
// and XYZ.
void IccEncodeWords(ColorDataType space, const double* values, uint16_t* words);
void IccDecodeWords(ColorDataType space, const uint16_t* words, double* values);
// Three words of one colorimetric space to another, as ColorDecode16Scaled,
// ColorConvertCIE and ColorEncode16Scaled would; Lab and XYZ, the usual pair
// at a connection space, take a direct route with the same arithmetic.
StatusCode IccConvertWords(ColorDataType from, ColorDataType to, uint16_t* words);
StatusCode IccEvalPcsConversion(const IccPcsConversionData* data, const uint16_t* in, uint16_t* out,
                                IccStageFlags flags);
// The CLUT alone: inputs values in [0, 1] to outputs values, n-linearly or,
// when the data asks for it, tetrahedrally.
void IccEvalStageClut(const IccLutData* data, const double* in, double* out);
// The input and output sides of a profile stage for the parts in hand.
void IccGetStageSpaces(const IccMatchStage* stage, IccStageFlags flags, ColorDataType* inSpace,
                       ColorDataType* outSpace);

// Curves on doubles.
double IccEvalTableCurve(double x, uint32_t n, const double* samples);
// Inverse of a monotone table, increasing or decreasing.
double IccEvalInverseTableCurve(double y, uint32_t n, const double* samples);
double IccEvalCurveSetMember(const IccCurveSet* set, int curve, double x);
double IccEvalTrc(double x, const IccCurveSet* set);
double IccEvalInverseTrc(double y, const IccCurveSet* set);
// Works out what IccEvalInverseTrc would otherwise compute on every call.
void IccPrepareInverseTrc(IccCurveSet* set);

// Between the version-2 and the version-4 perceptual black, on three words of
// 'Lab ' or (any other space) 'XYZ '. Nothing unless enabled.
StatusCode IccAdjustPerceptualBlack(bool enabled, bool toVersion4, uint16_t* words, ColorDataType space);
// The same on count colours, words + p x stride each, and IccConvertWords
// from XYZ to Lab on count colours: the same words as one colour at a time,
// with the cube roots of the run taken together. scratch holds 3 x count
// doubles.
void IccAdjustPerceptualBlackRun(bool toVersion4, uint16_t* words, size_t stride, int count, ColorDataType space,
                                 double* scratch);
void IccXyzToLabWordsRun(uint16_t* words, size_t stride, int count, double* scratch);
// IccEvalMatrixTrcForward on count colours in the same way; trcOfByte, when
// not null, holds each curve at the 256 words of 8-bit samples (made by
// IccMatrixTrcOfBytes), which the words must then all be.
void IccEvalMatrixTrcForwardRun(const IccMatrixTrcData* data, uint16_t* words, size_t stride, int count,
                                IccStageFlags flags, bool skipPerceptualBlack, const double (*trcOfByte)[256],
                                double* scratch);
void IccMatrixTrcOfBytes(const IccMatrixTrcData* data, double (*trcOfByte)[256]);
