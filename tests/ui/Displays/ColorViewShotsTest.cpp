// The colour views as their users see them: screenshots equal to stored ones
// for a CMYK chart, the 288-patch chart with its double-height strip, the
// plane view, a picture and plate mode.
#include "tests/ui/UiTestSupport.h"
#include "support/TempFolder.h"

#include "colordata/Documents/ColorDocument.h"
#include "foundation/System/Memory.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageDocumentServices.h"
#include "ui/Displays/ColorDialogs.h"

#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

std::string Stored(const char* name) { return std::string(VANTARIS_SOURCE_DIR "/tests/ui/data/") + name; }

// Builds a document of count patches, rowLength to a row. The callback gets the patch index and
// the component array, which starts at zero, so components it leaves alone stay 0.
THandleTC* Document(ColorDataType space, int32_t count, int32_t rowLength,
                    const std::function<void(int32_t, double*)>& colour)
{
    auto* document = new THandleTC();
    EXPECT_EQ(document->Create(0, rowLength, count, space), kStatusOk);
    for (int32_t i = 0; i < count; ++i) {
        ColorValue value{};
        value.type = space;
        colour(i, value.values);
        EXPECT_EQ(document->SetColor(i, value), kStatusOk);
    }
    return document;
}

// Colours through plain conversion: no display profile is found in a
// settings home of the test's own.
class ColorViewShots : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadOld_ = old != nullptr;
        // Copied before setenv runs, because the pointer from getenv may no longer be valid once
        // the variable changes.
        if (hadOld_) old_ = old;
        setenv("XDG_CONFIG_HOME", folder_.File("").c_str(), 1);
        // The transform is shared between dialogs, so it is reset after the variable has changed;
        // one left from an earlier test could otherwise colour these pictures.
        TBasicColorDlg::ResetSharedDisplayTransform();
        ImageInstallDocumentImageOps();
    }
    void TearDown() override
    {
        TBasicColorDlg::ResetSharedDisplayTransform();
        // A variable that was unset must be removed again, since setting it to an empty string is
        // a different state.
        if (hadOld_)
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Opens the view on the document, compares and closes it.
    void Compare(TBasicColorDlg* view, THandleColor* document, const char* name,
                 const std::function<void(TBasicColorDlg*)>& prepare = nullptr)
    {
        view->SetDocument(document);
        ASSERT_EQ(view->Create(0, nullptr, 0), kStatusOk);
        view->SetTitle(name);
        // Runs on the created window but before events are processed, so its changes are in the
        // compared picture.
        if (prepare) prepare(view);
        ProcessEvents();
        QWidget* window = WindowWidgetOf(view);
        // The stored pictures are at scale 1; on any other scale the comparison is skipped and the
        // test passes without it.
        if (window->devicePixelRatioF() == 1.0) {
            EXPECT_EQ(DifferingPixelsFromStored(window, Stored(name)), 0);
        }
        // The tests keep their views on the stack, so closing and its pending events must be over
        // before the view leaves scope.
        view->Close();
        ProcessEvents();
    }

private:
    TempFolder folder_;
    bool hadOld_ = false;
    std::string old_;
};

} // namespace

TEST_F(ColorViewShots, CmykChartOf928Patches)
{
    TViewColorDlg view;
    // 928 patches in rows of 38 make 24 full rows and one of 16, so i / 38 runs from 0 to 24 and
    // the second component reaches exactly 100.
    Compare(&view, Document(kColorCMYK, 928, 38, [](int32_t i, double* v) {
                v[0] = (i % 38) * 100.0 / 37;
                v[1] = (i / 38) * 100.0 / 24;
                v[2] = (i % 7) * 100.0 / 6;
                v[3] = (i % 5) * 10.0;
            }),
            "colorview-cmyk928.png");
}

TEST_F(ColorViewShots, ChartOf288PatchesWithDoubleHeightStrip)
{
    TViewColorDlg view;
    // The colours repeat on a cycle of 24 while rows hold 22, so the pattern shifts by two patches
    // from row to row.
    Compare(&view, Document(kColorLab, 288, 22, [](int32_t i, double* v) {
                v[0] = 20 + (i % 24) * 3;
                v[1] = -60 + (i / 24) * 10;
                v[2] = 40 - (i % 12) * 7;
            }),
            "colorview-chart288.png");
}

TEST_F(ColorViewShots, PlaneView)
{
    TViewColorDlg view;
    // A 6 x 6 x 6 cube: the first component changes fastest, from 10 to 90, the other two run from
    // -75 to 75. Patch 215 is the last corner, 90, 75, 75.
    Compare(&view, Document(kColorLab, 216, 6, [](int32_t i, double* v) {
                v[0] = 10 + (i % 6) * 16;
                v[1] = -75 + (i / 6 % 6) * 30;
                v[2] = -75 + (i / 36) * 30;
            }),
            "colorview-plane.png", [](TBasicColorDlg* dialog) {
                // A failed assertion leaves only this lambda; Compare still goes on to the
                // picture.
                ASSERT_EQ(static_cast<TViewColorDlg*>(dialog)->TogglePlaneView(), kStatusOk);
            });
}

TEST_F(ColorViewShots, Picture)
{
    auto* picture = new THandlePict();
    ASSERT_EQ(picture->Create(96, 64, 0, kColorRGB), kStatusOk);
    ImageBuffer* image = picture->GetImage();
    auto* bytes = static_cast<uint8_t*>(ImageBufferLock(image));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            // Three bytes a pixel and no padding between rows: each row is taken to be 288 bytes
            // long.
            uint8_t* px = bytes + 3 * (y * 96 + x);
            px[0] = uint8_t(x * 255 / 95);
            px[1] = uint8_t(y * 255 / 63);
            // A checkerboard of 8-pixel squares, 0 or 200, over the two ramps.
            px[2] = uint8_t(((x / 8 + y / 8) % 2) * 200);
        }
    ImageBufferUnlock(image);
    TViewColorDlg view;
    Compare(&view, picture, "colorview-picture.png");
}

TEST_F(ColorViewShots, PlateMode)
{
    TBasicColorDlg view;
    view.SetDialogNumber(932);
    // Set before Compare creates the window, unlike the steps in the callback, which need it open.
    view.SetPlateMode(true);
    // The second component repeats every 3 patches and the third every 4, so no two of the 12
    // share the same pair.
    Compare(&view, Document(kColorLab, 12, 4, [](int32_t i, double* v) {
                v[0] = 30 + i * 5;
                v[1] = (i % 3 - 1) * 40;
                v[2] = (i % 4 - 1.5) * 30;
            }),
            "colorview-plate.png", [](TBasicColorDlg* dialog) {
                EXPECT_EQ(dialog->UpdateFromDocument(), kStatusOk);
                dialog->SelectPatch(5);
            });
}
