// Chart layouts and labels: positions of the four charts with their own
// geometry and of plain row layouts, the way back from a position, the grid
// sizes, and the labels of unnamed patches. Every index of a special layout
// must map to its own position inside the grid and back, which checks the
// group and block tables as a whole.
#include "colordata/Charts/DataSetLayout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "tests/colordata/DataSetTestSupport.h"

namespace {

// The label is converted to a string on return, before the local buffer it was written to goes out
// of scope.
std::string Label(const ColorDataSet* set, int32_t index)
{
    char text[100];
    return DataSetGetPatchLabel(set, index, text, sizeof(text));
}

struct PositionCase {
    int32_t count, rowLength, index;
    int16_t x, y;
};

TEST(DataSetLayout, PositionsOfIndices)
{
    // Plain layouts fill column by column, with the row length as the number of patches down a
    // column: index 23 of 100/10 gives x = 23 / 10 = 2 and y = 23 % 10 = 3. A row length of 0 acts
    // as 1, so index 3 of 5/0 lands at (3, 0). With another row length 264 and 928 patches fall
    // back to this rule, but 528 patches keep their own geometry even at row length 10. A negative
    // index gives (-1, -1).
    const PositionCase cases[] = {
        {264, 19, 0, 1, 0},    {264, 19, 151, 19, 7},  {264, 19, 153, 2, 8},   {264, 19, 239, 22, 11},
        {264, 19, 240, 0, 13}, {264, 19, 263, 23, 13}, {288, 22, 263, 22, 11}, {288, 22, 264, 0, 13},
        {928, 38, 0, 12, 18},  {928, 38, 78, 25, 18},  {928, 38, 182, 14, 17}, {928, 38, 183, 14, 16},
        {928, 38, 188, 15, 17}, {528, 29, 0, 0, 0},    {528, 29, 3, 28, 0},    {528, 10, 4, 0, 1},
        {100, 10, 23, 2, 3},   {27, 1, 26, 26, 0},     {5, 0, 3, 3, 0},        {264, 12, 20, 1, 8},
        {928, 37, 40, 1, 3},   {100, 10, -1, -1, -1},
    };
    for (const PositionCase& c : cases) {
        const LayoutPosition p = DataSetPositionFromIndex(c.count, c.rowLength, c.index);
        EXPECT_EQ(p.x, c.x) << c.count << "/" << c.rowLength << " index " << c.index;
        EXPECT_EQ(p.y, c.y) << c.count << "/" << c.rowLength << " index " << c.index;
    }
}

TEST(DataSetLayout, SpecialLayoutsMapEveryIndexToItsOwnPositionInsideTheGrid)
{
    // The pair 528/7 stands beside 528/29 because the row length must make no difference for 528
    // patches.
    const std::pair<int32_t, int32_t> layouts[] = {{264, 19}, {288, 22}, {928, 38}, {528, 29}, {528, 7}};
    for (const auto& [count, rowLength] : layouts) {
        const LayoutSize size = DataSetGetLayoutSize(count, rowLength);
        std::set<std::pair<int, int>> seen;
        for (int32_t i = 0; i < count; ++i) {
            const LayoutPosition p = DataSetPositionFromIndex(count, rowLength, i);
            EXPECT_TRUE(p.x >= 0 && p.x < size.width && p.y >= 0 && p.y < size.height)
                << count << " index " << i << " at " << p.x << "," << p.y;
            // The insertion reports false when the position is already taken, so two indices that
            // land on the same cell fail here even where the way back would find one of them.
            EXPECT_TRUE(seen.insert({p.x, p.y}).second) << count << " index " << i << " shares a position";
            EXPECT_EQ(DataSetIndexFromPosition(count, rowLength, p), i) << count << " index " << i;
        }
    }
}

TEST(DataSetLayout, IndexFromPosition)
{
    // The grey patches fill two grid rows, 13 and 14. PositionsOfIndices gives y = 13 for index
    // 240, but a position in either row must lead back to it, so several positions can share one
    // index.
    EXPECT_EQ(DataSetIndexFromPosition(264, 19, {0, 14}), 240) << "second grey row";
    // Cells inside the grid may hold no patch: the upper rows of the 264 chart end at x = 19, and
    // row 12 is the gap above the grey rows.
    EXPECT_EQ(DataSetIndexFromPosition(264, 19, {20, 3}), -1);
    EXPECT_EQ(DataSetIndexFromPosition(264, 19, {0, 12}), -1);
    EXPECT_EQ(DataSetIndexFromPosition(288, 22, {23, 14}), 287);
    EXPECT_EQ(DataSetIndexFromPosition(928, 38, {0, 25}), -1);
    EXPECT_EQ(DataSetIndexFromPosition(528, 29, {1, 0}), -1);
    EXPECT_EQ(DataSetIndexFromPosition(100, 10, {2, 3}), 23);
    // The way back in a plain layout is x * rowLength + y: 9 * 10 + 4 = 94 is the last of 95
    // patches, and (9, 5) would be 95, in the grid but past the end.
    EXPECT_EQ(DataSetIndexFromPosition(95, 10, {9, 4}), 94);
    EXPECT_EQ(DataSetIndexFromPosition(95, 10, {9, 5}), -1) << "beyond the patch count";
    EXPECT_EQ(DataSetIndexFromPosition(95, 10, {-1, 0}), -1);

    int32_t index = 0;
    EXPECT_EQ(DataSetIndexAtPosition(nullptr, {0, 0}, &index), kStatusIllegalArgument);
    DataSetPtr set = MakeSet(kColorLab, 264);
    ASSERT_EQ(DataSetIndexAtPosition(set.get(), {2, 8}, &index), kStatusOk);
    EXPECT_EQ(index, 153);
}

TEST(DataSetLayout, SizesAndKnownLayouts)
{
    // Height comes before width here, the reverse of the x, y order of PositionCase.
    struct Case {
        int32_t count, rowLength;
        int16_t height, width;
        int32_t known;
    };
    // The width of a plain layout is the count divided by the row length, rounded up: 101/10 needs
    // 11 columns and 264/20 needs 14. Row lengths below 1 count as 1, and no patches give width 0
    // but still height 1. The 528 chart has its own grid and yet is not reported as known.
    const Case cases[] = {
        {264, 19, 15, 24, 1}, {288, 22, 15, 24, 1}, {928, 38, 26, 38, 1}, {528, 29, 22, 29, 0},
        {528, 3, 22, 29, 0},  {100, 10, 10, 10, 0}, {101, 10, 10, 11, 0}, {264, 20, 20, 14, 0},
        {0, 0, 1, 0, 0},      {5, -2, 1, 5, 0},
    };
    for (const Case& c : cases) {
        const LayoutSize size = DataSetGetLayoutSize(c.count, c.rowLength);
        EXPECT_EQ(size.height, c.height) << c.count << "/" << c.rowLength;
        EXPECT_EQ(size.width, c.width) << c.count << "/" << c.rowLength;
        EXPECT_EQ(DataSetIsKnownLayout(c.count, c.rowLength), c.known) << c.count << "/" << c.rowLength;
    }
}

TEST(DataSetLabels, RowAndColumnLabels)
{
    char text[8];
    EXPECT_STREQ(DataSetRowLabel(0, text, sizeof(text), 26), "A");
    EXPECT_STREQ(DataSetRowLabel(25, text, sizeof(text), 26), "Z");
    EXPECT_STREQ(DataSetRowLabel(26, text, sizeof(text), 26), "2A");
    // The letter is the index modulo the letter count, and the prefix counts the rounds from the
    // second on: with 4 letters index 5 is 5 % 4 = 1, B, in round 5 / 4 + 1 = 2.
    EXPECT_STREQ(DataSetRowLabel(5, text, sizeof(text), 4), "2B");
    EXPECT_STREQ(DataSetRowLabel(30, text, sizeof(text), 0), "2E") << "letters outside 1..26 count as 26";
    // Index 1000 is round 1000 / 26 + 1 = 39 with letter M. A buffer of 3 holds two characters and
    // the terminator, so the letter is lost.
    EXPECT_STREQ(DataSetRowLabel(1000, text, 3, 26), "39") << "cut to the buffer";
    EXPECT_STREQ(DataSetColumnLabel(0, text, sizeof(text)), "1");
    EXPECT_STREQ(DataSetColumnLabel(12344, text, 4), "123");
}

TEST(DataSetLabels, LayoutLabelsOfUnnamedPatches)
{
    struct Case {
        int32_t count, rowLength, index;
        const char* label;
    };
    // In the 928 chart six rows of 13 patches (A to F) and eight more (G to N) fill indices 0 to
    // 181. From 182 on come numbered blocks, the first ones with 36 patches: 1A1 is 182, 1F6 is
    // 217 and 13A1 is 182 + 12 * 36 = 614. In plain layouts the letter stands for the column and
    // the number for the place in it, so index 23 of 100/10 is C4.
    const Case cases[] = {
        {264, 19, 0, "A1"},    {264, 19, 151, "H19"},  {264, 19, 153, "I2"},   {264, 19, 239, "L22"},
        {264, 19, 240, "GS0"}, {264, 19, 263, "GS23"}, {264, 5, 1, "A2"},      {928, 38, 0, "A1"},
        {928, 38, 77, "F13"},  {928, 38, 78, "G1"},    {928, 38, 181, "N13"},  {928, 38, 182, "1A1"},
        {928, 38, 217, "1F6"}, {928, 38, 614, "13A1"}, {928, 38, 927, "26D4"}, {100, 10, 23, "C4"},
        {27, 1, 26, "2A1"},    {528, 29, 3, "A29"},    {528, 29, 4, "B1"},     {1218, 35, 36, "B-2"},
        {30, 5, 29, "F5"},
    };
    for (const Case& c : cases) {
        DataSetPtr set = MakeSet(kColorLab, c.count, c.rowLength);
        EXPECT_EQ(Label(set.get(), c.index), c.label) << c.count << "/" << c.rowLength << " index " << c.index;
    }
}

TEST(DataSetLabels, FixedWidthLabelsArePaddedUntilTrimmed)
{
    DataSetPtr set = MakeSet(kColorLab, 264);
    char text[16];
    int32_t flag = -1;
    // The flag tells where the text came from: 1 for a label made from the layout, 0 for the
    // patch's own name, as NamesWinOverLayoutLabels shows. The pointer may be null when the caller
    // does not care.
    EXPECT_STREQ(DataSetMakePatchLabel(set.get(), 264, 0, 19, text, sizeof(text), &flag), "A1   ");
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(DataSetMakePatchLabel(set.get(), 264, 240, 19, text, sizeof(text), nullptr), "GS0   ");
    EXPECT_STREQ(DataSetMakePatchLabel(nullptr, 928, 182, 38, text, 3, nullptr), "1A");
}

TEST(DataSetLabels, NamesWinOverLayoutLabels)
{
    DataSetPtr set = MakeSet(kColorLab, 3, 3);
    DataSetSetPatchName(set.get(), 0, "Paper ");
    char text[100];
    int32_t flag = -1;
    EXPECT_STREQ(DataSetMakePatchLabel(set.get(), 3, 0, 3, text, sizeof(text), &flag), "Paper ");
    EXPECT_EQ(flag, 0);
    EXPECT_STREQ(DataSetMakePatchLabel(set.get(), 3, 0, 3, text, 4, nullptr), "Pap");
    EXPECT_EQ(Label(set.get(), 0), "Paper");
    EXPECT_EQ(Label(set.get(), 1), "A2");
    // Index 5 at row length 3 is column 5 / 3 = 1, B, and place 5 % 3 + 1 = 3.
    EXPECT_EQ(Label(set.get(), 5), "B3") << "beyond the patches the layout still answers";
    EXPECT_EQ(Label(nullptr, 0), "A 1");
    EXPECT_EQ(Label(nullptr, 11), "A12");
}

TEST(DataSetLabels, Iso12642FormatLabelsAnyCount)
{
    DataSetPtr set = MakeSet(kColorLab, 200, 10);
    // Without the attribute 200 patches at row length 10 use the plain rule: 182 / 10 = 18 is S
    // and 182 % 10 + 1 = 3. With the format set, the same index takes the 928 chart's label
    // whatever the count.
    EXPECT_EQ(Label(set.get(), 182), "S3");
    DataSetSetAttribute(set.get(), "FORMAT", "kelo_is12642");
    EXPECT_EQ(DataSetIsIS12642Format(set.get()), 1);
    EXPECT_EQ(Label(set.get(), 182), "1A1");
    DataSetSetAttribute(set.get(), "FORMAT", "IS12642 ");
    EXPECT_EQ(DataSetIsIS12642Format(set.get()), 0);
    EXPECT_EQ(DataSetIsIS12642Format(nullptr), 0);
}

TEST(DataSetFindPatchByLabel, MatchesTrimmedLabelsExactly)
{
    DataSetPtr set = MakeSet(kColorLab, 264);
    DataSetSetPatchName(set.get(), 5, "Paper");
    // Patch 7 would be A8 by its layout. Naming it A1 creates a duplicate of patch 0's layout
    // label and leaves A8 without a patch, which the first two lookups check.
    DataSetSetPatchName(set.get(), 7, "A1");
    EXPECT_EQ(DataSetFindPatchByLabel(set.get(), "A1"), 0) << "the first patch with that label";
    EXPECT_EQ(DataSetFindPatchByLabel(set.get(), "A8"), -1) << "a named patch loses its layout label";
    EXPECT_EQ(DataSetFindPatchByLabel(set.get(), "Paper"), 5);
    EXPECT_EQ(DataSetFindPatchByLabel(set.get(), "paper"), -1);
    EXPECT_EQ(DataSetFindPatchByLabel(set.get(), "GS23"), 263);
    // Trimming applies to the patches' labels, not to the text searched for, so a trailing blank
    // there prevents a match.
    EXPECT_EQ(DataSetFindPatchByLabel(set.get(), "A1 "), -1);
    EXPECT_EQ(DataSetFindPatchByLabel(nullptr, "A1"), -1);
}

}  // namespace
