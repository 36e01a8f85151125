// The chart patch list: rows of the source set, the paper and full-ink rows
// of each colour type, and copies that keep the full-ink row.
#include "ChartTestSupport.h"
#include "charts/TCPatchList.h"

namespace {

using namespace chart_test;

TEST(TCPatchList, PaperAndFullInkRowsFollowTheColourType)
{
    struct Case {
        ColorDataType type;
        std::vector<double> paper, fullInk;
        std::vector<uint8_t> paperBytes, fullInkBytes;
    };
    // Paper is 255 in each RGB channel but 0 in the ink spaces. Full ink for CMYK is black alone,
    // while a multicolour set has all its channels at 100. The byte rows scale 0..100 percent to
    // 0..255 and keep RGB values as they are.
    const Case cases[] = {
        {kColorRGB, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}},
        {kColorCMYK, {0, 0, 0, 0}, {0, 0, 0, 100}, {0, 0, 0, 0}, {0, 0, 0, 255}},
        {ColorMakeTag('3', 'C', 'L', 'R'), {0, 0, 0}, {100, 100, 100}, {0, 0, 0}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        DataSetPtr set = MakeFilledSet(c.type, 3, 3, [](int32_t i, double* v) { v[0] = 10.0 * (i + 1); });
        TTCPatchList list(set.get(), "chart");
        ASSERT_EQ(list.GetCount(), 3);
        // This has to stop the test on a mismatch, because the vectors below read that many values
        // from the raw row pointers.
        ASSERT_EQ(list.GetChannelCount(), c.paper.size());
        // The extra rows follow the patches: with three patches, rows 0 to 2 are patches, 3 is
        // paper and 4 is full ink. Row 5 is past the end and gives null.
        EXPECT_EQ(list.GetFullInkIndex(), 4);
        EXPECT_EQ(list.RowReals(1)[0], 20.0);
        EXPECT_EQ(std::vector<double>(list.RowReals(3), list.RowReals(3) + c.paper.size()), c.paper);
        EXPECT_EQ(std::vector<double>(list.RowReals(4), list.RowReals(4) + c.paper.size()), c.fullInk);
        EXPECT_EQ(std::vector<uint8_t>(list.RowBytes(3), list.RowBytes(3) + c.paper.size()), c.paperBytes);
        EXPECT_EQ(std::vector<uint8_t>(list.RowBytes(4), list.RowBytes(4) + c.paper.size()), c.fullInkBytes);
        EXPECT_EQ(list.RowReals(5), nullptr);
    }
}

TEST(TCPatchList, CopyCarriesTheFullInkRowAndStaysApart)
{
    DataSetPtr set = MakeFilledSet(kColorCMYK, 4, 2, [](int32_t i, double* v) { v[1] = 25.0 * i; });
    TTCPatchList list(set.get(), nullptr);
    // These values differ from the CMYK default of 0, 0, 0, 100, so a copy that rebuilt its
    // full-ink row instead of carrying it over would fail. With four patches that row has index 5.
    const double ink[4] = {80, 70, 60, 60};
    ASSERT_EQ(list.SetFullInkRow(ink), kStatusOk);
    list.SetName("original");
    TTCPatchList copy(list);
    EXPECT_TRUE(copy.IsCopyOf(list));
    EXPECT_STREQ(copy.Name(), "original");
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(copy.RowReals(5)[c], ink[c]);
        EXPECT_EQ(copy.RowBytes(5)[c], list.RowBytes(5)[c]);
    }
    EXPECT_EQ(copy.RowBytes(5)[3], 153);  // 60 % of 255
    // Later changes to the original do not reach the copy.
    const double other[4] = {0, 0, 0, 0};
    // Both the row and the source set of the original are replaced here. The copy must still have
    // its four patches and the ink value 80, which it can only do with storage of its own.
    list.SetFullInkRow(other);
    list.SetFromDataSet(nullptr);
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(copy.RowReals(5)[0], 80);
    // The copy must not point at the set the original was built from, whose lifetime is managed by
    // this test.
    EXPECT_NE(copy.GetDataSet(), set.get());
}

TEST(TCPatchList, NamesAreCutAndEmptyListsHaveNoRows)
{
    TTCPatchList empty;
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.GetDataSet(), nullptr);
    EXPECT_EQ(empty.RowReals(0), nullptr);
    const std::string longName(1500, 'n');
    empty.SetName(longName.c_str());
    EXPECT_EQ(std::string(empty.Name()).size(), 1023u);
    // A null name is ignored: the length stays 1023 from the call before, where clearing would
    // make it 0.
    empty.SetName(nullptr);
    EXPECT_EQ(std::string(empty.Name()).size(), 1023u);
    char buffer[5];
    // Five bytes take four characters and the terminating zero.
    empty.GetName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "nnnn");
}

} // namespace
