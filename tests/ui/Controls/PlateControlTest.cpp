// Printing plates: the colourising of the frame pictures, the control on its
// item and the arranging of the plates of a dialog.
#include "tests/ui/UiTestSupport.h"

#include "foundation/System/Memory.h"
#include "imageio/ImageBuffer.h"
#include "ui/Windows/Gfx.h"
#include "ui/Controls/PlateControl.h"

#include <memory>
#include <vector>

namespace {

using BufferPtr = std::unique_ptr<ImageBuffer, ImageBufferDeleter>;

// An 8-bit RGB picture of the given pixels (rows of width pixels).
BufferPtr Picture(int32_t width, const std::vector<GfxColor>& pixels)
{
    ImageBuffer* buffer = nullptr;
    const int32_t height = int32_t(pixels.size()) / width;
    EXPECT_EQ(ImageBufferAllocate(&buffer, height, width, 0, kColorRGB, 8), kStatusOk);
    auto* bytes = static_cast<uint8_t*>(MemLock(buffer->pixels));
    for (size_t i = 0; i < pixels.size(); ++i) {
        bytes[3 * i] = pixels[i].red;
        bytes[3 * i + 1] = pixels[i].green;
        bytes[3 * i + 2] = pixels[i].blue;
    }
    MemUnlock(buffer->pixels);
    return BufferPtr(buffer);
}

std::vector<GfxColor> Pixels(ImageBuffer* buffer)
{
    std::vector<GfxColor> out;
    const auto* bytes = static_cast<const uint8_t*>(MemLock(buffer->pixels));
    for (int32_t i = 0; i < buffer->width * buffer->height; ++i)
        out.push_back(GfxColor{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
    MemUnlock(buffer->pixels);
    return out;
}

GfxColor Grey(uint8_t g) { return GfxColor{g, g, g}; }

class PlateDialog : public RecordingDialog {
public:
    PlateDialog() : RecordingDialog(931) {}
};

} // namespace

TEST(PlateControl, ColorizeTintsBaseAndOpaqueOverlayPixels)
{
    const GfxColor a{200, 100, 50}, b{100, 200, 40};
    // Base 3 x 2, overlay 2 x 1 aligned right and bottom: it covers the
    // base's pixels (1, 1) and (2, 1).
    BufferPtr base = Picture(3, {Grey(255), Grey(255), Grey(255), Grey(255), Grey(102), Grey(51)});
    BufferPtr overlay = Picture(2, {GfxColor{0, 250, 0}, Grey(204)});
    ImageBuffer* out = nullptr;
    ASSERT_EQ(PlateColorize(base.get(), overlay.get(), &out, &a, &b, true, true), kStatusOk);
    BufferPtr owned(out);
    const std::vector<GfxColor> pixels = Pixels(out);
    EXPECT_EQ(pixels[0], a);                            // base white: colour a
    EXPECT_EQ(pixels[4], (GfxColor{80, 40, 20}));       // transparent overlay pixel: the base
    EXPECT_EQ(pixels[5], b);                            // overlay grey 204: colour b itself
    // Aligned left and top the overlay covers (0, 0) and (1, 0) instead; a
    // light overlay pixel is brightened at most to 255.
    BufferPtr light = Picture(2, {Grey(255), GfxColor{10, 20, 0}});
    ASSERT_EQ(PlateColorize(base.get(), light.get(), &out, &a, &b, false, false), kStatusOk);
    owned.reset(out);
    const std::vector<GfxColor> second = Pixels(out);
    EXPECT_EQ(second[0], (GfxColor{125, 250, 50}));
    EXPECT_EQ(second[1], a); // B = 0 is transparent
    EXPECT_EQ(second[5], (GfxColor{40, 20, 10}));

    EXPECT_EQ(PlateColorize(nullptr, overlay.get(), &out, &a, &b, false, false), kStatusIllegalArgument);
    ImageBuffer* deep = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&deep, 1, 1, 0, kColorRGB, 16), kStatusOk);
    BufferPtr deepOwned(deep);
    EXPECT_EQ(PlateColorize(base.get(), deep, &out, &a, &b, false, false), kStatusIllegalArgument);
    EXPECT_EQ(out, nullptr);
}

TEST(PlateControl, PicturesGiveTheFrameMargins)
{
    EXPECT_EQ(PlateLoadBitmaps(), kStatusOk);
    EXPECT_EQ(PlateLoadBitmaps(), kStatusOk);
    GfxRect rect{20, 30, 120, 230};
    PlateOuterRect(&rect);
    EXPECT_EQ(rect, (GfxRect{18, 28, 126, 236}));
}

TEST(PlateControl, AttachGrowsItemAndColoursTheLabelsOnIt)
{
    PlateDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    GfxRect before{}, after{};
    dialog.GetItemRect(2, &before);
    TPlateControl plate;
    const GfxColor colour{230, 220, 180};
    plate.SetColor(&colour);
    ASSERT_EQ(plate.Attach(&dialog, 2), kStatusOk);
    dialog.GetItemRect(2, &after);
    GfxRect grown = before;
    PlateOuterRect(&grown);
    EXPECT_EQ(after, grown);
    EXPECT_TRUE(dialog.ItemHasBackColor(3));
    EXPECT_EQ(dialog.GetItemBackColor(3), colour);
    EXPECT_FALSE(dialog.ItemHasBackColor(4));

    // Drawn: the content is the plate colour; a plate of zero height draws nothing.
    plate.Draw();
    GfxColor inside{};
    GfxGetPixelOf(dialog.GetWindow(), after.left + 8, after.bottom - 10, &inside);
    EXPECT_EQ(inside, colour);
    TPlateControl flat;
    flat.SetNoGrow(true);
    ASSERT_EQ(flat.Attach(&dialog, 6), kStatusOk);
    GfxRect flatRect{};
    dialog.GetItemRect(6, &flatRect);
    ASSERT_EQ(flatRect.bottom, flatRect.top);
    GfxColor under{};
    GfxGetPixelOf(dialog.GetWindow(), flatRect.left + 2, flatRect.top, &under);
    flat.Draw();
    GfxColor afterDraw{};
    GfxGetPixelOf(dialog.GetWindow(), flatRect.left + 2, flatRect.top, &afterDraw);
    EXPECT_EQ(afterDraw, under);
    dialog.Close();
    ProcessEvents();
}

TEST(PlateControl, ArrangingCascadesAndLinesUpPlates)
{
    struct Case {
        GfxRect first, second;          // content rectangles before
        GfxRect firstAfter, secondAfter;
    };
    const Case cases[] = {
        // Left edges 2 apart: a 10-pixel cascade step.
        {{100, 100, 160, 200}, {120, 102, 180, 260}, {100, 100, 160, 200}, {110, 110, 180, 260}},
        // 20 apart: also 10; right edges 2 apart become equal.
        {{100, 100, 160, 200}, {200, 120, 260, 202}, {100, 100, 160, 200}, {200, 110, 260, 200}},
        // Equal left edges stay equal.
        {{100, 100, 160, 200}, {200, 100, 260, 300}, {100, 100, 160, 200}, {200, 100, 260, 300}},
        // A plate 10 pixels from the left edge of the window moves to 15.
        {{100, 10, 160, 200}, {200, 300, 260, 400}, {100, 15, 160, 200}, {200, 300, 260, 400}},
    };
    for (const Case& c : cases) {
        PlateDialog dialog;
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        TPlateControl first, second;
        first.SetNoGrow(true);
        second.SetNoGrow(true);
        first.Attach(&dialog, 2);
        second.Attach(&dialog, 5);
        GfxRect a = c.first, b = c.second;
        PlateOuterRect(&a);
        PlateOuterRect(&b);
        dialog.SetItemRect(2, &a);
        dialog.SetItemRect(5, &b);
        ASSERT_EQ(PlateArrangeAll(&dialog), kStatusOk);
        GfxRect expectA = c.firstAfter, expectB = c.secondAfter;
        PlateOuterRect(&expectA);
        PlateOuterRect(&expectB);
        dialog.GetItemRect(2, &a);
        dialog.GetItemRect(5, &b);
        EXPECT_EQ(a, expectA) << c.second.left;
        EXPECT_EQ(b, expectB) << c.second.left;
        dialog.Close();
        ProcessEvents();
    }
}
