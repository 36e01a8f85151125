// Drawing on the port, checked pixel by pixel against the classic rules.
#include "tests/ui/UiTestSupport.h"

#include "ui/Windows/Gfx.h"

#include <string>

namespace {

// The tests draw on a real dialog window and read the result back pixel by pixel. The fixture
// selects the window as the port, whitens its top left 40 x 40 pixels and leaves black as the fore
// colour, so what a test draws stands out. Tests then call the Gfx functions, which work on the
// port selected last, and compare the text from Picture with an expected drawing. Pen style and
// port are state outside the fixture, so TearDown puts them back before the window closes. The
// geometry and cursor tests need no window and do without the fixture.
class Port : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        GfxSetPort(dialog.GetWindow());
        // The pen style is the drawing's, not the port's: a new port keeps it.
        GfxSetPenStyle(1);
        // GfxFillRect paints in the fore colour, so white is set for the fill and black only
        // afterwards.
        const GfxRect all{0, 0, 40, 40};
        const GfxColor white{255, 255, 255};
        GfxSetForeColor(&white);
        GfxFillRect(&all);
        const GfxColor black{0, 0, 0};
        GfxSetForeColor(&black);
    }
    void TearDown() override
    {
        // The dashed pen test ends with another style set, which would otherwise carry over into
        // the next test.
        GfxSetPenStyle(1);
        // The port is given up while its window still exists; the events are then handled before
        // the dialog member is destroyed.
        GfxSetPort(nullptr);
        dialog.Close();
        ProcessEvents();
    }
    // The 12 x 12 corner as text: '#' black, '.' anything else.
    std::string Picture(int size = 12)
    {
        // Each row takes size + 1 characters because of its line break, so pixel (x, y) is at y *
        // (size + 1) + x; with size 12, row 2 starts at 26.
        std::string rows;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                GfxColor c{};
                GfxGetPixelOf(dialog.GetWindow(), x, y, &c);
                // Only exact black counts, so grey or a blended edge pixel reads as '.'.
                rows += c == GfxColor{0, 0, 0} ? '#' : '.';
            }
            rows += '\n';
        }
        return rows;
    }
    RecordingDialog dialog;
};

} // namespace

// The bottom and right of the rectangle lie just outside the frame: 10 gives a last row and column
// of 9.
TEST_F(Port, FrameRectOutlinesPixelsZeroToNine)
{
    const GfxRect rect{0, 0, 10, 10};
    GfxFrameRect(&rect);
    EXPECT_EQ(Picture(),
              "##########..\n"
              "#........#..\n"
              "#........#..\n"
              "#........#..\n"
              "#........#..\n"
              "#........#..\n"
              "#........#..\n"
              "#........#..\n"
              "#........#..\n"
              "##########..\n"
              "............\n"
              "............\n");
}

// From (1, 1) to (5, 1) the pixels x 1 to 4 are set, and the diagonal from (1, 3) to (4, 6) stops
// at (3, 5). GfxSetPixel does paint the point it is given.
TEST_F(Port, LineToLeavesOutTheEndPixel)
{
    GfxMoveTo(GfxMakePoint(1, 1));
    GfxLineTo(GfxMakePoint(5, 1));
    GfxLine(GfxMakePoint(1, 3), GfxMakePoint(4, 6));
    GfxSetPixel(GfxMakePoint(10, 10));
    EXPECT_EQ(Picture(),
              "............\n"
              ".####.......\n"
              "............\n"
              ".#..........\n"
              "..#.........\n"
              "...#........\n"
              "............\n"
              "............\n"
              "............\n"
              "............\n"
              "..........#.\n"
              "............\n");
}

TEST_F(Port, FillsEraseAndClipping)
{
    const GfxColor grey{128, 128, 128};
    GfxSetBackColor(&grey);
    // The two calls build one region: mode 2 leaves x and y 0 to 5, then mode 1 takes 2 and 3 out
    // of it, which gives the hole in the picture.
    GfxClipRect(GfxMakePoint(0, 0), GfxMakePoint(6, 6), 2);
    GfxClipRect(GfxMakePoint(2, 2), GfxMakePoint(4, 4), 1);
    const GfxRect rect{0, 0, 10, 10};
    GfxFillRect(&rect);
    UiClipRegion* saved = GfxSaveClip();
    // Null lifts the clipping; pixel (8, 8) lies outside the region and could not be erased with
    // it in force.
    GfxRestoreClip(nullptr);
    const GfxRect erase{8, 8, 9, 9};
    GfxEraseRect(&erase);
    GfxColor pixel{};
    GfxGetPixelOf(dialog.GetWindow(), 8, 8, &pixel);
    // Erasing uses the back colour, while the fill above used the fore colour. Picture shows this
    // grey pixel as '.'.
    EXPECT_EQ(pixel, grey);
    GfxRestoreClip(saved);
    EXPECT_EQ(Picture(10),
              "######....\n"
              "######....\n"
              "##..##....\n"
              "##..##....\n"
              "######....\n"
              "######....\n"
              "..........\n"
              "..........\n"
              "..........\n"
              "..........\n");
}

// Dashes are three pixels on and three off, starting at the line's first pixel. The second half
// shows that colours belong to a port: red set on one does not reach a new one.
TEST_F(Port, DashedPenAndNewPortColours)
{
    GfxSetPenStyle(3);
    GfxLine(GfxMakePoint(0, 0), GfxMakePoint(12, 0));
    GfxSetPenStyle(9); // kept dotted
    GfxLine(GfxMakePoint(0, 2), GfxMakePoint(12, 2));
    // 39 characters are three rows of 12 pixels and a line break each.
    EXPECT_EQ(Picture().substr(0, 39), "###...###...\n............\n###...###...\n");

    const GfxColor red{255, 0, 0};
    GfxSetForeColor(&red);
    GfxSetBackColor(&red);
    RecordingDialog other;
    ASSERT_EQ(other.Create(0, nullptr, 0), kStatusOk);
    GfxSetPort(other.GetWindow());
    GfxColor fore{}, back{};
    GfxGetForeColor(&fore);
    GfxGetBackColor(&back);
    EXPECT_EQ(fore, (GfxColor{0, 0, 0}));
    EXPECT_EQ(back, (GfxColor{255, 255, 255}));
    GfxSetPort(nullptr);
    other.Close();
}

// A GfxRect lists top, left, bottom, right, while a point is made from h and v. So (40, 30) is the
// bottom right corner of {10, 20, 30, 40}, and an inset by 2, 3 moves left to 22 and top to 13.
TEST(GfxGeometry, PointsInRectanglesIncludeTheEdges)
{
    const GfxRect rect{10, 20, 30, 40};
    EXPECT_TRUE(GfxPointInRect(GfxMakePoint(40, 30), &rect));
    EXPECT_TRUE(GfxPointInRect(GfxMakePoint(20, 10), &rect));
    EXPECT_FALSE(GfxPointInRect(GfxMakePoint(41, 30), &rect));
    GfxRect moved = rect;
    GfxInsetRect(&moved, 2, 3);
    EXPECT_EQ(moved, (GfxRect{13, 22, 27, 38}));
    GfxOffsetRect(&moved, -2, 1);
    EXPECT_EQ(moved, (GfxRect{14, 20, 28, 36}));
    EXPECT_EQ(GfxPointH(GfxMakePoint(-3, 7)), -3);
    EXPECT_EQ(GfxPointV(GfxMakePoint(-3, -7)), -7);
}

// Several kinds may share a resource, as 12 and 3 do; a kind without one gives 0.
TEST(Cursors, KindsMapToTheirResources)
{
    EXPECT_EQ(CursorResourceOfKind(12), CursorResourceOfKind(3));
    EXPECT_EQ(CursorResourceOfKind(3), 901);
    EXPECT_EQ(CursorResourceOfKind(17), 910);
    EXPECT_EQ(CursorResourceOfKind(99), 0);
    EXPECT_EQ(CursorResourceOfKind(0), 0);
}

TEST_F(Port, OvalsAreSymmetricAndTextStaysInItsRectangle)
{
    const GfxRect oval{0, 0, 11, 11};
    GfxPaintOval(&oval);
    const std::string picture = Picture(11);
    // Mirror images left to right and top to bottom.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            // In 11 columns x mirrors to 10 - x, and the factor 12 is a row with its line break.
            EXPECT_EQ(picture[y * 12 + x], picture[y * 12 + (10 - x)]) << x << "," << y;
            EXPECT_EQ(picture[y * 12 + x], picture[(10 - y) * 12 + x]) << x << "," << y;
        }
    EXPECT_EQ(picture[5 * 12 + 5], '#');
    EXPECT_EQ(picture[0], '.');

    const GfxRect clear{0, 0, 40, 40};
    const GfxColor white{255, 255, 255};
    GfxSetForeColor(&white);
    GfxFillRect(&clear);
    const GfxColor black{0, 0, 0};
    GfxSetForeColor(&black);
    // The text is wider than its 28 pixel box on purpose, so missing clipping would leave pixels
    // outside.
    GfxDrawText(GfxMakePoint(2, 2), GfxMakePoint(30, 20), "A very long text that is cut", 0, 2, 4, 0);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            GfxColor c{};
            GfxGetPixelOf(dialog.GetWindow(), x, y, &c);
            if (c == white) continue;
            (x >= 2 && x < 30 && y >= 2 && y < 20 ? inside : outside)++;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(Port, MissingPicturesAreReported)
{
    EXPECT_EQ(dialog.SetItemPicture(99, 0, "no-such-picture", false), kStatusGeneralError);
    EXPECT_EQ(dialog.SetItemPicture(99, 0, nullptr, false), kStatusGeneralError);
}
