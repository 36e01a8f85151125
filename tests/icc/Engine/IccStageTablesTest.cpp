// Stage tables read from hand-made tags: curve sets, matrix/TRC and gray
// stages, the LUT tag chosen by intent, CLUT geometry, the matrix decision,
// and malformed tags refused with their statuses.
#include "tests/icc/IccStageTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds small ICC profiles in memory and checks the stage tables read from them. Byte builders
// make the tags, StageProfile wraps them in a profile, OpenedProfile opens it, and an init
// function then fills the data of a matrix/TRC, gray or LUT stage. Opening is expected to succeed
// even when a tag is malformed, so a refusal shows up as the status of the init call. The last
// test skips profiles and hands raw curve bytes straight to IccReadCurveSet.
std::vector<TestTag> MatrixTrcTags(std::vector<uint8_t> trc)
{
    // The order matters: MatrixTrcAndGrayFailures patches tags by position, with 0 to 2 the red,
    // green and blue colorants and 3 the red curve.
    return {{IccSig("rXYZ"), XYZTag(0.4361, 0.2225, 0.0139)}, {IccSig("gXYZ"), XYZTag(0.3851, 0.7169, 0.0971)},
            {IccSig("bXYZ"), XYZTag(0.1431, 0.0606, 0.7141)}, {IccSig("rTRC"), trc},
            {IccSig("gTRC"), trc},                             {IccSig("bTRC"), trc}};
}

// An 'mft1' 3 -> 3 tag with grid 2, ramps and a zero CLUT.
std::vector<uint8_t> Mft1Tag()
{
    BigEndianBytes bytes;
    // Three inputs, three outputs, two grid points per input and a padding byte.
    bytes.Type("mft1").U8(3).U8(3).U8(2).U8(0);
    // Indices 0, 4 and 8 are the diagonal of the 3 x 3 matrix, and 0x10000 is 1.0 in 16.16 fixed
    // point, so this writes the identity.
    for (int i = 0; i < 9; ++i) bytes.U32(i % 4 == 0 ? 0x10000 : 0);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 256; ++k) bytes.U8(uint8_t(k));
    // Two grid points on three inputs give 2 * 2 * 2 = 8 nodes, each with three one-byte outputs.
    bytes.Zeros(8 * 3);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 256; ++k) bytes.U8(uint8_t(k));
    return bytes.Bytes();
}

// A 3 -> 3 'mft2' A2B0 profile around an 'mft2' spec.
std::vector<uint8_t> LabLutProfile(const std::vector<TestTag>& tags)
{
    return StageProfile("scnr", "RGB ", "Lab ", 0x02400000, tags);
}

TEST(IccStageTables, TrcCurvesOfEveryShape)
{
    // The expected fields describe the first curve of a set, except active, which holds for the
    // whole set. The kind is 0 for 'curv' and the function type plus one for 'para', so type 3
    // reads as 4. The count is the number of stored values: table entries, one gamma, or the
    // parameters.
    struct Case {
        std::string name;
        std::vector<uint8_t> trc;
        uint32_t active;
        uint8_t kind;
        uint16_t count;
        double first;
    };
    // A 'curv' without entries is the identity, and a full ramp is recognised as one too, though
    // its 256 entries are still counted. A single entry is a gamma in 8.8 fixed point: 0x0233 is 2
    // + 51 / 256, about 2.199. Gamma 1.0 still makes the set active, so it is not folded into the
    // identity.
    const Case cases[] = {
        {"identity", CurvTag({}), 0, 0, 0, 0.0},
        {"gamma 1.0", CurvTag({0x0100}), 1, 0, 1, 1.0},
        {"gamma 2.2", CurvTag({0x0233}), 1, 0, 1, 2.0 + 0x33 / 256.0},
        {"ramp", RampCurv(256), 0, 0, 256, 0.0},
        {"table", CurvTag({0, 1000, 65535}), 1, 0, 3, 0.0},
        {"para type 3", ParaTag(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}), 1, 4, 5, 2.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedProfile opened(StageProfile("mntr", "RGB ", "XYZ ", 0x02400000, MatrixTrcTags(c.trc)));
        ASSERT_EQ(opened.status, kStatusOk);
        StageHolder holder;
        // The init call receives only the data member, so it cannot set the stage's kind; the test
        // does it.
        holder.stage.kind = kIccStageMatrixTrcForward;
        IccMatrixTrcData& data = holder.stage.data.matrixTrc;
        ASSERT_EQ(IccInitMatrixTrcStage(&data, opened.profile, 0, 1), kStatusOk);
        // The red, green and blue tags share the same bytes, so the three sets must agree.
        for (const IccCurveSet& set : data.trc) {
            EXPECT_EQ(set.active, c.active);
            EXPECT_EQ(set.paramKind[0], c.kind);
            EXPECT_EQ(set.counts[0], c.count);
            // The empty 'curv' has no first value to look at.
            if (c.count > 0) {
                EXPECT_NEAR(set.values[0], c.first, 1e-4);
            }
        }
        // The profile version 0x02400000 sets isVersion2, and direction 0 sets forward. Intent 1
        // leaves perceptual clear, whereas 1028 sets it in the inverse test below.
        EXPECT_EQ(data.isVersion2, 1u);
        EXPECT_EQ(data.perceptual, 0u);
        EXPECT_EQ(data.forward, 1u);
        EXPECT_EQ(data.pcs, IccSig("XYZ "));
        // The matrix is stored row by row with one colorant per column, so index 3 * row + column
        // picks a value. The tolerance covers the rounding of the tag's fixed-point numbers.
        EXPECT_NEAR(data.matrix[1], 0.3851, 1e-4); // row X, column green
        EXPECT_NEAR(data.matrix[3], 0.2225, 1e-4); // row Y, column red
    }
}

TEST(IccStageTables, InverseMatrixTrcStageInvertsTheColorants)
{
    OpenedProfile opened(StageProfile("mntr", "RGB ", "XYZ ", 0x04200000, MatrixTrcTags(CurvTag({0x0233}))));
    ASSERT_EQ(opened.status, kStatusOk);
    StageHolder forward, inverse;
    forward.stage.kind = kIccStageMatrixTrcForward;
    inverse.stage.kind = kIccStageMatrixTrcInverse;
    // Direction 0 keeps the colorant matrix as it is, while direction 1 on the next line stores
    // its inverse.
    ASSERT_EQ(IccInitMatrixTrcStage(&forward.stage.data.matrixTrc, opened.profile, 0, 0), kStatusOk);
    ASSERT_EQ(IccInitMatrixTrcStage(&inverse.stage.data.matrixTrc, opened.profile, 1, 1028), kStatusOk);
    EXPECT_EQ(inverse.stage.data.matrixTrc.isVersion2, 0u);
    EXPECT_EQ(inverse.stage.data.matrixTrc.perceptual, 1u);
    EXPECT_EQ(inverse.stage.data.matrixTrc.forward, 0u);
    const double* m = forward.stage.data.matrixTrc.matrix;
    const double* inv = inverse.stage.data.matrixTrc.matrix;
    // Multiplies the two row-major matrices and expects the identity. Both come from the same
    // stored colorants, so the fixed-point rounding of the tags cancels out and the tolerance can
    // be as tight as 1e-12.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += m[3 * r + k] * inv[3 * k + c];
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12);
        }
}

TEST(IccStageTables, MatrixTrcAndGrayFailures)
{
    auto tags = MatrixTrcTags(CurvTag({0x0100}));
    // Returns a copy of the good tags with one left out. The parameter type takes a four-letter
    // literal plus its terminator.
    auto without = [&](const char (&signature)[5]) {
        std::vector<TestTag> kept;
        for (const TestTag& tag : tags)
            if (tag.signature != IccSig(signature)) kept.push_back(tag);
        return kept;
    };
    auto singular = tags;
    // Two equal columns make the determinant zero. Only the inverse direction has to divide by it,
    // so the same tags are accepted forward.
    singular[1].data = XYZTag(0.4361, 0.2225, 0.0139); // green = red
    auto shortXyz = tags;
    // An XYZ tag has 8 bytes of header and three 4-byte numbers, 20 in all; 16 bytes leave only X
    // and Y.
    shortXyz[0].data.resize(16);
    auto unknownCurve = tags;
    unknownCurve[3].data = BigEndianBytes().Type("sf32").U32(0).Bytes();
    auto badFunction = tags;
    badFunction[3].data = ParaTag(5, {1, 1, 1, 1, 1, 1, 1});
    auto longCurve = tags;
    // All 140000 bytes for the 70000 two-byte entries are present, so the refusal comes from the
    // count and not from missing data.
    longCurve[3].data = BigEndianBytes().Type("curv").U32(70000).Zeros(140000).Bytes();
    auto truncatedCurve = tags;
    // 300 entries need 600 bytes, but only 400 follow the count.
    truncatedCurve[3].data = BigEndianBytes().Type("curv").U32(300).Zeros(400).Bytes();
    struct Case {
        std::string name;
        std::vector<TestTag> tags;
        uint32_t direction;
        StatusCode status;
    };
    // The statuses tell the causes apart. A missing curve gives kStatusIllegalArgument, as
    // IccReadCurveSet does for null bytes, whereas a missing colorant gives
    // kStatusProfileTagNotFound.
    const Case cases[] = {
        {"missing rTRC", without("rTRC"), 0, kStatusIllegalArgument},
        {"missing bXYZ", without("bXYZ"), 0, kStatusProfileTagNotFound},
        {"singular colorants, inverse", singular, 1, kStatusMathSingular},
        {"singular colorants, forward", singular, 0, kStatusOk},
        {"XYZ tag too short", shortXyz, 0, kStatusFileFormat},
        {"unknown curve type", unknownCurve, 0, kStatusIllegalArgument},
        {"para function type 5", badFunction, 0, kStatusIllegalArgument},
        {"curv above 65535 entries", longCurve, 0, kStatusFileFormat},
        {"curv longer than its tag (not loaded)", truncatedCurve, 0, kStatusFileFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedProfile opened(StageProfile("mntr", "RGB ", "XYZ ", 0x02400000, c.tags));
        ASSERT_EQ(opened.status, kStatusOk);
        StageHolder holder;
        holder.stage.kind = kIccStageMatrixTrcForward;
        EXPECT_EQ(IccInitMatrixTrcStage(&holder.stage.data.matrixTrc, opened.profile, c.direction, 1), c.status);
        // A refused stage must hold no curve values, even where the curves themselves were
        // readable, as with the singular colorants.
        if (c.status != kStatusOk) {
            for (const IccCurveSet& set : holder.stage.data.matrixTrc.trc) EXPECT_EQ(set.values, nullptr);
        }
    }

    // The only tag is the white point, so the gray curve that the stage needs is absent.
    OpenedProfile gray(StageProfile("mntr", "GRAY", "Lab ", 0x02400000, {{IccSig("wtpt"), XYZTag(0.9642, 1, 0.8249)}}));
    ASSERT_EQ(gray.status, kStatusOk);
    IccGrayData data;
    EXPECT_EQ(IccInitGrayStage(&data, gray.profile, 0, 0), kStatusIllegalArgument);
}

TEST(IccStageTables, LutTagChosenByIntentWithFallback)
{
    const auto mft = Mft2Tag(Mft2Spec{});
    // A2B1 and B2A2 are left out on purpose of the cases below, which need the fallback to A2B0
    // and B2A0.
    OpenedProfile opened(LabLutProfile({{IccSig("A2B0"), mft}, {IccSig("A2B2"), mft}, {IccSig("B2A0"), mft}}));
    ASSERT_EQ(opened.status, kStatusOk);
    struct Case {
        uint32_t direction;
        int16_t intent;
        StatusCode status;
        uint32_t perceptualTag;
    };
    // perceptualTag follows the requested intent, not the tag that was found: intent 1 ends up at
    // A2B0 through the fallback and still expects 0, while 0 and 1028 expect 1. Intents 5 and -1
    // lie outside the accepted range and are refused before any table counts.
    const Case cases[] = {
        {0, 0, kStatusOk, 1},    {0, 1028, kStatusOk, 1}, {0, 1, kStatusOk, 0}, {0, 3, kStatusOk, 0},
        {0, 4, kStatusOk, 0},    {0, 2, kStatusOk, 0},    {1, 2, kStatusOk, 0}, {0, 5, kStatusRenderOptInvalid, 0},
        {1, -1, kStatusRenderOptInvalid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + " intent " + std::to_string(c.intent));
        StageHolder holder;
        holder.stage.kind = kIccStageLut;
        EXPECT_EQ(IccInitLutStage(&holder.stage.data.lut, opened.profile, c.direction, c.intent), c.status);
        if (c.status == kStatusOk) {
            EXPECT_EQ(holder.stage.data.lut.perceptualTag, c.perceptualTag);
        }
    }
    IccSignature found = 0;
    // A missing tag is replaced by the one ending in 0, while a tag that exists, such as A2B2
    // below, is returned unchanged.
    EXPECT_EQ(IccFindLutTag(IccSig("A2B1"), opened.profile, &found), kStatusOk);
    EXPECT_EQ(found, IccSig("A2B0"));
    EXPECT_EQ(IccFindLutTag(IccSig("A2B2"), opened.profile, &found), kStatusOk);
    EXPECT_EQ(found, IccSig("A2B2"));

    // With A2B1 alone there is nothing to fall back on: the search tries only the tag ending in 0,
    // never another sibling, and never crosses from B2A to A2B.
    OpenedProfile bare(LabLutProfile({{IccSig("A2B1"), mft}}));
    ASSERT_EQ(bare.status, kStatusOk);
    EXPECT_EQ(IccFindLutTag(IccSig("A2B2"), bare.profile, &found), kStatusProfileTagNotFound);
    EXPECT_EQ(IccFindLutTag(IccSig("B2A1"), bare.profile, &found), kStatusProfileTagNotFound);
    IccLutData data;
    EXPECT_EQ(IccInitLutStage(&data, bare.profile, 0, 0), kStatusProfileTagNotFound);
}

TEST(IccStageTables, LegacyTablesRampsAndMatrix)
{
    Mft2Spec ramps;
    ramps.inEntries = 4096;
    ramps.outEntries = 2;
    Mft2Spec shaped = ramps;
    shaped.inEntries = 3;
    // The middle of a three-entry ramp is 65535 / 2 = 32767.5. The first channel has 32768 and the
    // others 32767, so they cannot all match one ramp, and a single differing entry makes the
    // whole input set active.
    shaped.inTables = {0, 32768, 65535, 0, 32767, 65535, 0, 32767, 65535};
    shaped.matrix[1] = 0.25;
    Mft2Spec identityMatrix;
    Mft2Spec offDiagonal;
    // Index 5 is row 1, column 2. One value off the diagonal is enough to make the matrix active,
    // whatever its sign.
    offDiagonal.matrix[5] = -0.5;
    struct Case {
        std::string name;
        Mft2Spec spec;
        uint32_t inputActive, outputActive, matrixActive;
    };
    const Case cases[] = {
        {"exact ramps", ramps, 0, 0, 0},
        {"one entry off the ramp, matrix", shaped, 1, 0, 1},
        {"identity matrix", identityMatrix, 0, 0, 0},
        {"off-diagonal matrix", offDiagonal, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ICC gives the matrix of a legacy LUT a meaning only for XYZ input, which is the data
        // space here.
        OpenedProfile opened(StageProfile("spac", "XYZ ", "Lab ", 0x02400000, {{IccSig("A2B0"), Mft2Tag(c.spec)}}));
        ASSERT_EQ(opened.status, kStatusOk);
        StageHolder holder;
        holder.stage.kind = kIccStageLut;
        IccLutData& data = holder.stage.data.lut;
        ASSERT_EQ(IccInitLutStage(&data, opened.profile, 0, 0), kStatusOk);
        EXPECT_EQ(data.legacy, 1u);
        EXPECT_EQ(data.sixteenBitCurves, 1u);
        EXPECT_EQ(data.clutSixteenBit, 1u);
        EXPECT_EQ(data.inputCurves.active, c.inputActive);
        EXPECT_EQ(data.outputCurves.active, c.outputActive);
        EXPECT_EQ(data.matrixActive, c.matrixActive);
        // The count covers output values, not nodes: 2 * 2 * 2 nodes with three outputs each make
        // 24.
        EXPECT_EQ(data.clutEntries, 24u);
        // Inactive ramps keep their entry count too, here checked on the last channel.
        EXPECT_EQ(data.inputCurves.counts[2], c.spec.inEntries);
    }

    // A matrix in front of fewer than three inputs is never applied.
    Mft2Spec gray;
    gray.inputs = 1;
    gray.matrix[1] = 0.5;
    OpenedProfile opened(StageProfile("scnr", "GRAY", "Lab ", 0x02400000, {{IccSig("A2B0"), Mft2Tag(gray)}}));
    ASSERT_EQ(opened.status, kStatusOk);
    StageHolder holder;
    holder.stage.kind = kIccStageLut;
    ASSERT_EQ(IccInitLutStage(&holder.stage.data.lut, opened.profile, 0, 0), kStatusOk);
    EXPECT_EQ(holder.stage.data.lut.matrixActive, 0u);
}

TEST(IccStageTables, LutAtoBElementsStridesAndMixedCurves)
{
    // CMYK -> Lab: A curves mix 'curv' and 'para', three M curves, a 17 x 9 x 5 x 2 CLUT.
    const std::vector<uint8_t> grid = {17, 9, 5, 2};
    // One entry per output at each node: 17 * 9 * 5 * 2 * 3 = 4590.
    std::vector<uint16_t> entries(17 * 9 * 5 * 2 * 3, 0x1234);
    LutABSpec spec;
    spec.inputs = 4;
    spec.aCurves = Concat({CurvTag({}), ParaTag(0, {2.0}), CurvTag({0, 100, 65535}), ParaTag(1, {1.0, 2.0, -0.5})});
    spec.clut = ClutElement(grid, 2, entries);
    spec.mCurves = Concat({ParaTag(0, {1.5}), CurvTag({}), CurvTag({0x0100})});
    // Nine matrix elements, here the identity, are followed by three offsets.
    spec.matrix = MatrixElement({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0.25});
    spec.bCurves = Concat({CurvTag({}), CurvTag({}), CurvTag({})});
    OpenedProfile opened(StageProfile("prtr", "CMYK", "Lab ", 0x04300000, {{IccSig("A2B0"), LutABTag(spec)}}));
    ASSERT_EQ(opened.status, kStatusOk);
    StageHolder holder;
    holder.stage.kind = kIccStageLut;
    IccLutData& data = holder.stage.data.lut;
    ASSERT_EQ(IccInitLutStage(&data, opened.profile, 0, 0), kStatusOk);
    EXPECT_EQ(data.legacy, 0u);
    EXPECT_EQ(data.isVersion2, 0u);
    EXPECT_EQ(data.inputs, 4);
    EXPECT_EQ(data.outputs, 3);
    EXPECT_EQ(data.clutPresent, 1u);
    EXPECT_EQ(data.clutEntries, 17u * 9 * 5 * 2 * 3);
    // A stride is the distance in entries between neighbouring grid points of one input. The last
    // input varies fastest and steps by the three outputs; going back, each stride is the next one
    // times the next grid size: 3, 2 * 3 = 6, 5 * 6 = 30, 9 * 30 = 270.
    EXPECT_EQ(data.strides[0], 9u * 5 * 2 * 3);
    EXPECT_EQ(data.strides[1], 5u * 2 * 3);
    EXPECT_EQ(data.strides[2], 2u * 3);
    EXPECT_EQ(data.strides[3], 3u);
    // The same coding as for TRC curves: 0 for 'curv', function type plus one for 'para'. Function
    // types 0 and 1 carry one and three parameters.
    const uint8_t kinds[] = {0, 1, 0, 2};
    const uint16_t counts[] = {0, 1, 3, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(data.inputCurves.paramKind[i], kinds[i]);
        EXPECT_EQ(data.inputCurves.counts[i], counts[i]);
    }
    // The curves share one values array, and offsets gives the start of each. The fourth curve
    // holds 1.0, 2.0, -0.5, so one past its start is 2.0.
    EXPECT_DOUBLE_EQ(data.inputCurves.values[data.inputCurves.offsets[3] + 1], 2.0);
    // One curve that is not the identity activates the whole set, even though the second M curve
    // is empty.
    EXPECT_EQ(data.middleCurves.active, 1u);
    EXPECT_EQ(data.middleCurves.paramKind[0], 1);
    EXPECT_EQ(data.middleCurves.counts[2], 1);
    EXPECT_EQ(data.outputCurves.active, 0u);
    // The matrix sits on the three outputs of an 'mAB ', and only its offset differs.
    EXPECT_EQ(data.matrixActive, 1u);
}

TEST(IccStageTables, MalformedLutTagsAreRefused)
{
    const std::vector<uint16_t> clut8(2 * 2 * 2 * 3, 7);
    // A tag that would be accepted; the broken specs below are copies of it with a change of their
    // own.
    LutABSpec good;
    good.aCurves = Concat({CurvTag({}), CurvTag({}), CurvTag({})});
    good.clut = ClutElement({2, 2, 2}, 2, clut8);
    good.bCurves = good.aCurves;
    // Drops the last cut bytes of a finished tag and leaves its header as it was, so the header
    // promises more data than remains.
    auto withTail = [](std::vector<uint8_t> tag, size_t cut) {
        tag.resize(tag.size() - cut);
        return tag;
    };

    Mft2Spec tooManyInputs;
    // One above the limit of ten. Two grid points keep the CLUT small despite the eleven inputs.
    tooManyInputs.inputs = 11;
    tooManyInputs.grid = 2;
    Mft2Spec oneGridPoint;
    oneGridPoint.grid = 1;
    Mft2Spec oneEntry;
    oneEntry.inEntries = 1;
    oneEntry.inTables = {0, 0, 0};
    Mft2Spec wrongOutputs;
    wrongOutputs.outputs = 4;
    LutABSpec badOffset = good;
    LutABSpec oneGrid = good;
    // The 2 * 1 * 2 * 3 = 12 entries match the grid, so the size is right and the single grid
    // point is what gets refused.
    oneGrid.clut = ClutElement({2, 1, 2}, 2, std::vector<uint16_t>(12, 0));
    LutABSpec noClutChannelChange = good;
    // Three channels go in and three come out, so the stage can do without a CLUT and this tag is
    // accepted. The refused change from four to three channels is built inside the case table.
    noClutChannelChange.clut.clear();
    noClutChannelChange.inputs = 3;
    noClutChannelChange.outputs = 3;
    LutABSpec mixedCurves = good;
    mixedCurves.aCurves = Concat({CurvTag({}), ParaTag(6, {}), CurvTag({})});
    LutABSpec wrongDirection = good;
    // Writes the tag as 'mBA ', which is then stored under A2B0, where an 'mAB ' belongs.
    wrongDirection.aToB = false;

    auto mftProfile = [](const std::vector<uint8_t>& tag) {
        return StageProfile("scnr", "RGB ", "Lab ", 0x02400000, {{IccSig("A2B0"), tag}});
    };
    auto mabProfile = [](const std::vector<uint8_t>& tag) {
        return StageProfile("scnr", "RGB ", "Lab ", 0x04300000, {{IccSig("A2B0"), tag}});
    };
    std::vector<uint8_t> offsetPastEnd = LutABTag(badOffset);
    // Bytes 24 to 27 of an 'mAB ' header hold the CLUT offset, which becomes 0xFFFFFFFF.
    for (int i = 0; i < 4; ++i) offsetPastEnd[24 + i] = uint8_t(0xFF);
    // CLUTs cut short: the container refuses 16-bit entries it cannot
    // convert, the reader refuses 8-bit ones.
    auto clutCut = [&](uint8_t precision) {
        LutABSpec cut = good;
        // With the A curves gone the CLUT ends the tag, so the 6 bytes removed below come out of
        // it: three 16-bit entries or six 8-bit ones.
        cut.aCurves.clear();
        cut.clut = ClutElement({2, 2, 2}, precision, clut8);
        std::vector<uint8_t> tag = LutABTag(cut);
        tag.resize(tag.size() - 6);
        return tag;
    };
    std::vector<uint8_t> mft1Cut = Mft1Tag();
    // The missing 10 bytes belong to the last output table.
    mft1Cut.resize(mft1Cut.size() - 10);
    auto mft1Profile = [](const std::vector<uint8_t>& tag) {
        return StageProfile("scnr", "RGB ", "Lab ", 0x02400000, {{IccSig("A2B0"), tag}});
    };

    struct Case {
        std::string name;
        std::vector<uint8_t> profile;
        StatusCode status;
    };
    // Structural faults give kStatusFileFormat, while an unknown 'para' function type gives
    // kStatusIllegalArgument, as it does for TRC curves. The "garbage" row has plausible channel
    // counts after its type, so the signature alone has to stop it. The two rows expecting
    // kStatusOk show that the builders also produce readable tags.
    const Case cases[] = {
        {"more than ten inputs", mftProfile(Mft2Tag(tooManyInputs)), kStatusFileFormat},
        {"one grid point", mftProfile(Mft2Tag(oneGridPoint)), kStatusFileFormat},
        {"one table entry", mftProfile(Mft2Tag(oneEntry)), kStatusFileFormat},
        {"outputs not those of the connection space", mftProfile(Mft2Tag(wrongOutputs)), kStatusFileFormat},
        {"mft2 tables cut short (not loaded)", mftProfile(withTail(Mft2Tag(Mft2Spec{}), 8)), kStatusFileFormat},
        {"mft2 header only (not loaded)", mftProfile(withTail(Mft2Tag(Mft2Spec{}), 50)), kStatusFileFormat},
        {"mpet", mftProfile(BigEndianBytes().Type("mpet").U16(3).U16(3).U32(0).Bytes()), kStatusFileFormat},
        {"garbage", mftProfile(BigEndianBytes().Type("junk").U32(0x03030000).Zeros(40).Bytes()), kStatusFileFormat},
        {"tag shorter than its header (not loaded)", mftProfile(BigEndianBytes().Type("mft2").Bytes()), kStatusFileFormat},
        {"element offset past the end (not loaded)", mabProfile(offsetPastEnd), kStatusFileFormat},
        {"16-bit CLUT past the end (not loaded)", mabProfile(clutCut(2)), kStatusFileFormat},
        {"8-bit CLUT past the end", mabProfile(clutCut(1)), kStatusFileFormat},
        {"mft1 tables cut short", mft1Profile(mft1Cut), kStatusFileFormat},
        {"mft1 whole", mft1Profile(Mft1Tag()), kStatusOk},
        {"CLUT with one grid point", mabProfile(LutABTag(oneGrid)), kStatusFileFormat},
        {"channel change without CLUT", StageProfile("scnr", "CMYK", "Lab ", 0x04300000,
                                                     {{IccSig("A2B0"), [] {
                                                           LutABSpec s;
                                                           s.inputs = 4;
                                                           // One A curve for each of the four inputs, so the
                                                           // curve count fits and the missing CLUT is the
                                                           // problem.
                                                           s.aCurves = Concat({CurvTag({}), CurvTag({}), CurvTag({}),
                                                                               CurvTag({})});
                                                           return LutABTag(s);
                                                       }()}}),
         kStatusFileFormat},
        {"para function type 6", mabProfile(LutABTag(mixedCurves)), kStatusIllegalArgument},
        {"'mBA ' in an A2B tag", mabProfile(LutABTag(wrongDirection)), kStatusFileFormat},
        {"without CLUT, same channels", mabProfile(LutABTag(noClutChannelChange)), kStatusOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedProfile opened(c.profile);
        ASSERT_EQ(opened.status, kStatusOk);
        StageHolder holder;
        holder.stage.kind = kIccStageLut;
        EXPECT_EQ(IccInitLutStage(&holder.stage.data.lut, opened.profile, 0, 0), c.status);
        // A refused tag must leave no curve values in the stage, wherever in the tag the reading
        // stopped.
        if (c.status != kStatusOk) {
            EXPECT_EQ(holder.stage.data.lut.inputCurves.values, nullptr);
            EXPECT_EQ(holder.stage.data.lut.outputCurves.values, nullptr);
        }
    }
}

TEST(IccStageTables, CurveSetReaderStaysInsideItsBytes)
{
    const auto two = Concat({CurvTag({0, 65535}), CurvTag({1, 2, 3})});
    IccCurveSet inactive{};
    EXPECT_EQ(IccReadCurveSet(nullptr, 0, 3, &inactive), kStatusIllegalArgument);
    // Eight bytes cannot hold even one curve's 12-byte header, yet the call succeeds: a set that
    // is not active is not parsed and gets no values.
    EXPECT_EQ(IccReadCurveSet(two.data(), 8, 3, &inactive), kStatusOk);
    EXPECT_EQ(inactive.values, nullptr);

    // The reader takes curves in host byte order. The first takes 12 + 4 = 16 bytes; the second
    // takes 12 + 6 and two bytes of padding, 20 in all, so the total is 36.
    HostOrderBytes host;
    host.Sig("curv").U32(0).U32(2).U16(0).U16(65535);
    host.Sig("curv").U32(0).U32(3).U16(1).U16(2).U16(3).U16(0);
    // Only the stated size shrinks while the buffer stays whole. Cutting 1 byte loses just
    // padding, and the last entry still ends at byte 34. Cutting 4 leaves 32 bytes and loses the
    // third entry; cutting 10 leaves 26 and splits the second curve's count field.
    for (uint32_t cut : {0u, 1u, 4u, 10u}) {
        IccCurveSet s{};
        s.active = 1;
        EXPECT_EQ(IccReadCurveSet(host.Bytes().data(), uint32_t(host.Size() - cut), 2, &s),
                  cut <= 2 ? kStatusOk : kStatusFileFormat)
            << cut;
        // Runs after refused reads as well, so freeing has to cope with a set whose read failed.
        IccFreeCurveSet(&s);
    }
}

} // namespace
