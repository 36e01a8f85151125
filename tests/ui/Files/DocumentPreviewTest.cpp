// The document preview drawn into a window's backing image, checked pixel by
// pixel: the fitted rectangle, the erased margins and the patch colours.
#include "tests/ui/UiTestSupport.h"
#include "tests/colordata/DataSetTestSupport.h"

#include "colordata/DataSet/DataSet.h"
#include "ui/Files/DocumentPreview.h"
#include "ui/Windows/Gfx.h"

#include <memory>

namespace {

// An RGB set whose patch i has the colour (i, 255 - i, 7).
DataSetPtr NumberedSet(int32_t count, int32_t rowLength)
{
    DataSetPtr set(DataSetCreate(kColorRGB, count, rowLength));
    for (int32_t i = 0; i < count; ++i) {
        double values[kColorValueChannels] = {double(i), double(255 - i), 7};
        EXPECT_EQ(DataSetSetColor(set.get(), i, values), kStatusOk);
    }
    return set;
}

GfxColor PatchColour(int32_t i)
{
    return GfxColor{uint8_t(i), uint8_t(255 - i), 7};
}

const GfxColor kBlack{0, 0, 0};
const GfxColor kWhite{255, 255, 255};

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        GfxSetPort(dialog.GetWindow());
        // Black everywhere, white as the colour erasing paints.
        const GfxRect all{0, 0, 60, 100};
        GfxSetForeColor(&kBlack);
        GfxFillRect(&all);
        GfxSetBackColor(&kWhite);
    }
    void TearDown() override
    {
        GfxSetPort(nullptr);
        dialog.Close();
        ProcessEvents();
    }
    GfxColor At(int x, int y)
    {
        GfxColor c{};
        GfxGetPixelOf(dialog.GetWindow(), x, y, &c);
        return c;
    }
    RecordingDialog dialog;
};

}  // namespace

// 100 patches in rows of 10 are square: fitted into 80 x 40 they fill the
// middle 40 x 40, each patch a 4 x 4 block at row i % 10, column i / 10; the
// margins are erased and nothing outside the rectangle is touched.
TEST_F(Preview, SquareGridIsCentredWithErasedMargins)
{
    const DataSetPtr set = NumberedSet(100, 10);
    const GfxRect rect{0, 0, 40, 80};
    ASSERT_EQ(DocumentDrawPreview(set.get(), dialog.GetWindow(), &rect, -1, 0), kStatusOk);
    size_t wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inside = x >= 20 && x < 60;
            const GfxColor expected = inside ? PatchColour((x - 20) / 4 * 10 + y / 4) : kWhite;
            wrong += !(At(x, y) == expected);
        }
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(At(0, 40) == kBlack);
    EXPECT_TRUE(At(80, 0) == kBlack);
}

// A strip of 17 places of rows of 20 is tall: the fitted rectangle keeps the
// height, 40 / (17 / 3) = 7 pixels wide, centred; each window pixel shows
// the nearest patch.
TEST_F(Preview, StripIsFittedByItsAspect)
{
    const DataSetPtr set = NumberedSet(60, 20);
    const GfxRect rect{0, 0, 40, 80};
    ASSERT_EQ(DocumentDrawPreview(set.get(), dialog.GetWindow(), &rect, 0, 0), kStatusOk);
    EXPECT_TRUE(At(35, 10) == kWhite);
    EXPECT_TRUE(At(43, 10) == kWhite);
    EXPECT_TRUE(At(36, 0) == PatchColour(0));
    EXPECT_TRUE(At(42, 39) == PatchColour(2 * 20 + 16));
    // Column 3 of 7 shows grid row 1 (3 * 3 / 7 = 1), pixel row 20 place 8.
    EXPECT_TRUE(At(39, 20) == PatchColour(20 + 8));
}

// Without a set the rectangle is erased; without a window the drawing goes
// to the current port and says so.
TEST_F(Preview, NoSetErasesAndNoWindowAnswers20002)
{
    const GfxRect rect{0, 0, 10, 10};
    EXPECT_EQ(DocumentDrawPreview(nullptr, dialog.GetWindow(), &rect, -1, 0), kStatusOk);
    EXPECT_TRUE(At(5, 5) == kWhite);
    const DataSetPtr set = NumberedSet(4, 2);
    const GfxRect other{20, 0, 30, 10};
    EXPECT_EQ(DocumentDrawPreview(set.get(), nullptr, &other, -1, 0), kStatusCancelled);
    EXPECT_TRUE(At(0, 20) == PatchColour(0));
    EXPECT_TRUE(At(9, 29) == PatchColour(3));
}

// The preview's bitmap: one pixel per patch, rows across; a strip keeps 17
// places of each row. Without an out pointer nothing is made.
TEST_F(Preview, BitmapHoldsOnePixelPerPatch)
{
    const DataSetPtr set = NumberedSet(60, 20);
    const GfxRect rect{0, 0, 40, 80};
    UiBitmap bitmap = nullptr;
    ASSERT_EQ(DocumentDrawInWindow(set.get(), dialog.GetWindow(), &rect, &bitmap, -1, 0), kStatusOk);
    int32_t width = 0, height = 0;
    EXPECT_EQ(BitmapGetSize(bitmap, &width, &height), kStatusOk);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 20);
    BitmapDelete(bitmap);
    ASSERT_EQ(DocumentDrawInWindow(set.get(), dialog.GetWindow(), &rect, &bitmap, 0, 0), kStatusOk);
    EXPECT_EQ(BitmapGetSize(bitmap, &width, &height), kStatusOk);
    EXPECT_EQ(height, 17);
    BitmapDelete(bitmap);
    EXPECT_EQ(DocumentDrawInWindow(set.get(), dialog.GetWindow(), &rect, nullptr, -1, 0), kStatusIllegalArgument);
    EXPECT_NE(DocumentDrawInWindow(nullptr, dialog.GetWindow(), &rect, &bitmap, -1, 0), kStatusOk);
    EXPECT_EQ(bitmap, nullptr);
}
