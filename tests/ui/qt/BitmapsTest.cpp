// Display bitmaps: the bytes of bitmaps made from image buffers, rendering
// through the colour kernel, stretched and clipped drawing into a window,
// and pictures loaded from image files among the resources.
#include "tests/ui/UiTestSupport.h"

#include "foundation/Resources/Resources.h"
#include "imageio/ImageFile.h"
#include "support/TempFolder.h"
#include "ui/Windows/Bitmaps.h"
#include "ui/Windows/Gfx.h"
#include "ui/qt/Bitmaps.h"

#include <QWidget>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using BufferOwner = std::unique_ptr<ImageBuffer, ImageBufferDeleter>;

// Owns one bitmap handle and deletes it at the end of the scope. The tests pass the address of the
// field as the output argument of the creating calls, so the result is owned even when a later
// assertion leaves the test. An owner must not be copied, as both copies would delete the same
// handle.
struct BitmapOwner {
    UiBitmap bitmap = nullptr;
    ~BitmapOwner() { BitmapDelete(bitmap); }
};

// A buffer whose samples are the given bytes, row after row.
BufferOwner MakeBuffer(int32_t height, int32_t width, ColorDataType space, int32_t bits, int32_t extra,
                       const std::vector<uint8_t>& bytes)
{
    ImageBuffer* buffer = nullptr;
    EXPECT_EQ(ImageBufferAllocate(&buffer, height, width, extra, space, bits), kStatusOk);
    // Buffer rows carry no padding, so the list needs exactly height x width x (channels + extra)
    // x bytes per sample: 1 x 2 CMYK pixels of 8 bits with one extra channel take 2 x 5 = 10
    // bytes. A plain EXPECT stands here because a fatal assertion cannot be used in a function
    // that returns a value.
    EXPECT_EQ(ImageBufferByteSize(buffer), bytes.size());
    std::memcpy(ImageBufferLock(buffer), bytes.data(), bytes.size());
    ImageBufferUnlock(buffer);
    return BufferOwner(buffer);
}

// Takes the full line length of the image rather than three bytes per pixel, so the pad bytes at
// the end of a row are compared too.
std::vector<uint8_t> RowBytes(UiBitmap bitmap, int row)
{
    const QImage* image = UiBitmapImage(bitmap);
    const uint8_t* line = image->constScanLine(row);
    return std::vector<uint8_t>(line, line + image->bytesPerLine());
}

// Runs the same five pixels through both sample depths and expects identical rows. The 15 colour
// bytes are rounded up to a multiple of four, which makes 16.
TEST(BitmapFromBuffer, DibRowsAreBlueGreenRedPaddedWith255)
{
    // 5 pixels of 8 bits: 15 colour bytes and one pad byte per row.
    std::vector<uint8_t> eight;
    for (uint8_t i = 0; i < 15; ++i) eight.push_back(static_cast<uint8_t>(10 * i + 1));
    // The same pixels as 16-bit samples with a low byte of 0x77 each.
    std::vector<uint8_t> sixteen;
    for (uint8_t value : eight) {
        // Samples lie in memory with the low byte first, so the value to keep comes second; none
        // of the 0x77 may show in the result.
        sixteen.push_back(0x77);
        sixteen.push_back(value);
    }
    // The first pixel goes in as 1, 11, 21 and comes out as 21, 11, 1; the closing 255 is the pad
    // byte.
    const std::vector<uint8_t> expected = {21, 11, 1,  51, 41, 31,  81, 71, 61, 111, 101, 91, 141, 131, 121, 255};
    for (const auto& [bits, bytes] : {std::pair{8, eight}, std::pair{16, sixteen}}) {
        SCOPED_TRACE(bits);
        BufferOwner buffer = MakeBuffer(1, 5, kColorRGB, bits, 0, bytes);
        BitmapOwner dib{ImageBufferToDib(buffer.get(), nullptr)};
        ASSERT_NE(dib.bitmap, nullptr);
        EXPECT_EQ(RowBytes(dib.bitmap, 0), expected);
    }
}

TEST(BitmapFromBuffer, OtherSpacesFallBackToTheFirstThreeBytesOfEachPixel)
{
    // Extra channels stretch the pixel; the first three bytes still count.
    BufferOwner cmyk = MakeBuffer(1, 2, kColorCMYK, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // The direct way to a DIB refuses CMYK with a null handle, while the call below it still
    // delivers a bitmap by taking the bytes as they are, with no colour conversion.
    EXPECT_EQ(ImageBufferToDib(cmyk.get(), nullptr), nullptr);
    BitmapOwner bitmap;
    ASSERT_EQ(ImageBufferCreateBitmap(cmyk.get(), nullptr, &bitmap.bitmap), kStatusOk);
    const QImage* image = UiBitmapImage(bitmap.bitmap);
    EXPECT_EQ(image->pixel(0, 0), qRgb(1, 2, 3));
    // A pixel is 4 + 1 = 5 bytes long, so the second one starts at the sixth byte, whose value is
    // 6.
    EXPECT_EQ(image->pixel(1, 0), qRgb(6, 7, 8));
    EXPECT_EQ(ImageBufferCreateBitmap(nullptr, nullptr, &bitmap.bitmap), kStatusIllegalArgument);
}

TEST(BitmapFromBuffer, RenderingWithoutTransformConvertsToRgb)
{
    // The pixels are the colour kernel's RGB of the buffer; a caller's lock
    // survives the rendering.
    BufferOwner gray = MakeBuffer(1, 3, kColorGray, 8, 0, {0, 128, 255});
    ImageBuffer* expected = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&expected, 1, 3, 0, kColorRGB, 8), kStatusOk);
    const BufferOwner expectedOwner(expected);
    ASSERT_EQ(ImageBufferConvert(gray.get(), expected, nullptr, 0), kStatusOk);
    // This lock is held across the rendering, which locks and unlocks for itself; the address
    // checked afterwards must still be set.
    ImageBufferLock(gray.get());
    BitmapOwner rendered;
    ASSERT_EQ(ImageBufferRenderBitmap(gray.get(), nullptr, nullptr, &rendered.bitmap), kStatusOk);
    EXPECT_NE(gray->lockedAddress, nullptr);
    const auto* rgbBytes = static_cast<const uint8_t*>(ImageBufferLock(expected));
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(UiBitmapImage(rendered.bitmap)->pixel(x, 0),
                  qRgb(rgbBytes[3 * x], rgbBytes[3 * x + 1], rgbBytes[3 * x + 2]));
    // Each pixel has four 16-bit samples, 8 bytes in all. The second pixel starts at the ninth
    // byte, and its high bytes are 40, 50, 60 and the extra 99, which has to be dropped.
    BufferOwner rgb = MakeBuffer(1, 2, kColorRGB, 16, 1, {0, 10, 0, 20, 0, 30, 0, 99, 0, 40, 0, 50, 0, 60, 0, 99});
    BitmapOwner same;
    ASSERT_EQ(ImageBufferRenderBitmap(rgb.get(), nullptr, nullptr, &same.bitmap), kStatusOk);
    EXPECT_EQ(UiBitmapImage(same.bitmap)->pixel(1, 0), qRgb(40, 50, 60));

}

TEST(BitmapFromBuffer, BitmapBackToABufferKeepsThePixels)
{
    BufferOwner rgb = MakeBuffer(2, 3, kColorRGB, 8, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    BitmapOwner bitmap{ImageBufferToBitmap(rgb.get(), nullptr)};
    ImageBuffer* back = nullptr;
    ASSERT_EQ(BitmapToImageBuffer(bitmap.bitmap, &back), kStatusOk);
    const BufferOwner owner(back);
    ASSERT_EQ(back->height, 2);
    ASSERT_EQ(back->width, 3);
    // 18 bytes are 2 rows of 3 pixels with 3 samples each. Going through the bitmap and back must
    // restore the red, green, blue order and leave out any row padding.
    EXPECT_EQ(std::memcmp(ImageBufferLock(back), ImageBufferLock(rgb.get()), 18), 0);
    GfxRect bounds;
    BitmapGetBounds(&bounds, bitmap.bitmap);
    // Rectangles are given as top, left, bottom, right, so a bitmap 2 high and 3 wide ends in 2,
    // 3.
    EXPECT_EQ(bounds, (GfxRect{0, 0, 2, 3}));
}

// Gives each test an open dialog with a white 20 x 20 corner and a four-colour bitmap. The
// dialog's window is the current port from SetUp on, which the drawing calls without a window
// argument depend on.
class BitmapDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        GfxSetPort(dialog.GetWindow());
        const GfxRect all{0, 0, 20, 20};
        const GfxColor white{255, 255, 255};
        GfxSetForeColor(&white);
        GfxFillRect(&all);
        // A 2 x 2 bitmap: red, green / blue, black.
        BufferOwner buffer = MakeBuffer(2, 2, kColorRGB, 8, 0, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
        bitmap.bitmap = ImageBufferToBitmap(buffer.get(), nullptr);
    }
    void TearDown() override
    {
        // The port is taken away before the dialog closes, so that it does not go on naming a
        // closed window.
        GfxSetPort(nullptr);
        dialog.Close();
        ProcessEvents();
    }
    // The 8 x 8 corner: R, G, B, K for the bitmap's colours, '.' for white.
    std::string Picture()
    {
        std::string rows;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                GfxColor c{};
                GfxGetPixelOf(dialog.GetWindow(), x, y, &c);
                // Colours must match exactly. A shade mixed by smooth scaling would turn into a
                // dot like the white ground, and the comparison would fail.
                rows += c == GfxColor{255, 0, 0} ? 'R' : c == GfxColor{0, 255, 0} ? 'G' : c == GfxColor{0, 0, 255}
                                                                                              ? 'B'
                        : c == GfxColor{0, 0, 0} ? 'K'
                                                 : '.';
            }
            rows += '\n';
        }
        return rows;
    }
    RecordingDialog dialog;
    BitmapOwner bitmap;
};

TEST_F(BitmapDrawing, WholeBitmapStretchesToNearestPixels)
{
    // Right and bottom edges are exclusive, so the target covers rows and columns 1 to 4 and each
    // bitmap pixel becomes a 2 x 2 block.
    const GfxRect target{1, 1, 5, 5};
    ASSERT_EQ(BitmapDrawWhole(bitmap.bitmap, &target), kStatusOk);
    EXPECT_EQ(Picture(),
              "........\n"
              ".RRGG...\n"
              ".RRGG...\n"
              ".BBKK...\n"
              ".BBKK...\n"
              "........\n"
              "........\n"
              "........\n");
}

TEST_F(BitmapDrawing, SourceOutsideTheBitmapMovesBackAndClipsHold)
{
    // A 1 x 2 source starting at the last column moves back to column 0..1;
    // a source larger than the bitmap shrinks to it.
    const GfxRect source{1, 1, 2, 3};
    // The source, one row high from row 1, holds blue and black once it has moved back. Stretched
    // to four columns it gives BBKK in the top row.
    const GfxRect target{0, 0, 1, 4};
    ASSERT_EQ(BitmapDrawPart(bitmap.bitmap, &source, &target, dialog.GetWindow()), kStatusOk);
    // This source is 14 x 14 and is cut down to the whole 2 x 2 bitmap, which lands unscaled at
    // row 2, column 0.
    const GfxRect big{-5, -5, 9, 9};
    const GfxRect second{2, 0, 4, 2};
    ASSERT_EQ(BitmapDrawToDC(GfxGetDC(), bitmap.bitmap, &big, &second, nullptr), kStatusOk);
    // Clipped to the lower half of the destination.
    const GfxRect third{4, 4, 8, 8};
    // The clip starts at row 6, so of the target's rows 4 to 7 just the last two are drawn, and
    // they show the bitmap's lower row.
    const GfxRect clip{6, 0, 20, 20};
    ASSERT_EQ(BitmapDrawClipped(bitmap.bitmap, dialog.GetWindow(), &third, &clip, nullptr, true), kStatusOk);
    EXPECT_EQ(Picture(),
              "BBKK....\n"
              "........\n"
              "RG......\n"
              "BK......\n"
              "........\n"
              "........\n"
              "....BBKK\n"
              "....BBKK\n");
    EXPECT_EQ(BitmapDrawWhole(nullptr, &third), kStatusIllegalArgument);
    GfxSetPort(nullptr);
    // With a valid bitmap but no current port the status is a different one from that for a null
    // bitmap.
    EXPECT_EQ(BitmapDrawWhole(bitmap.bitmap, &third), kStatusSystemError);
}

TEST_F(BitmapDrawing, PicturesComeFromImageFilesAmongTheResources)
{
    char folder[kResFolderBufferSize];
    // The folder in use is kept and set again at the end, since the resource folder is shared
    // state that outlives this test.
    ASSERT_EQ(ResGetFolder(folder), kStatusOk);
    TempFolder resources;
    BufferOwner picture = MakeBuffer(1, 2, kColorRGB, 8, 0, {255, 0, 0, 0, 0, 255});
    ASSERT_EQ(ImageFileWrite(resources.File("logo.tif").c_str(), picture.get(), kImageWriteTiff, nullptr, 0),
              kStatusOk);
    ASSERT_EQ(ResSetFolder(resources.File("").c_str()), kStatusOk);

    BitmapOwner loaded;
    // The picture is asked for without the extension it was written with.
    EXPECT_EQ(BitmapLoad(0, "logo", dialog.GetWindow(), &loaded.bitmap, nullptr), kStatusOk);
    int32_t width = 0, height = 0;
    EXPECT_EQ(BitmapGetSize(loaded.bitmap, &width, &height), kStatusOk);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    UiBitmap missing = nullptr;
    EXPECT_EQ(BitmapLoad(0, "nothing", nullptr, &missing, nullptr), kStatusGeneralError);
    // An id without a name fails in the same way as an unknown name, and neither touches the
    // output handle.
    EXPECT_EQ(BitmapLoad(7, nullptr, nullptr, &missing, nullptr), kStatusGeneralError);
    EXPECT_EQ(missing, nullptr);

    // As the dialog's background picture: over the whole client area, or
    // fitted to an item keeping the picture's aspect (2 : 1).
    EXPECT_EQ(dialog.SetItemPicture(99, 0, "logo", false), kStatusOk);
    EXPECT_EQ(dialog.DrawContents(nullptr), kStatusOk);
    GfxColor left{}, right{};
    QWidget* window = WindowWidgetOf(&dialog);
    // Stretched over the client area, the left pixel of the 2 x 1 picture covers the left half and
    // the right one the rest, so one point near each edge is enough.
    GfxGetPixelOf(dialog.GetWindow(), 1, window->height() / 2, &left);
    GfxGetPixelOf(dialog.GetWindow(), window->width() - 2, window->height() / 2, &right);
    EXPECT_EQ(left, (GfxColor{255, 0, 0}));
    EXPECT_EQ(right, (GfxColor{0, 0, 255}));
    GfxRect before, after;
    dialog.GetItemRect(10, &before);
    EXPECT_EQ(dialog.SetItemPicture(10, 0, "logo", true), kStatusOk);
    dialog.GetItemRect(10, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    // Fitting keeps the top left corner and the width and sets the height alone: a 2 : 1 picture
    // makes it half the width.
    EXPECT_EQ(after.bottom - after.top, (before.right - before.left) / 2);
    EXPECT_EQ(dialog.SetItemPicture(10, 0, "nothing", false), kStatusGeneralError);
    ASSERT_EQ(ResSetFolder(folder), kStatusOk);
}

} // namespace
