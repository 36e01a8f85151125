// The gradient dialog: what OK accepts, what keeps it open, and its look.
#include "tests/ui/UiTestSupport.h"
#include "ui/Dialogs/EnterGradientDialog.h"

#include <QWidget>

#include <string>
#include <vector>

namespace {

const char kStoredShot[] = VANTARIS_SOURCE_DIR "/tests/ui/data/867.png";

TEST(EnterGradientDialog, OkReadsEveryFieldOrStaysOpen)
{
    struct Case {
        ColorDataType type;
        const char *start, *end, *count;
        StatusCode status;
        int32_t readCount;
    };
    const Case cases[] = {
        {kColorRGB, "0 0 0", "100 100 100", "11", kStatusOk, 11},
        {kColorRGB, "0 0 0", "100 100 100", "2.95", kStatusOk, 3},
        {kColorCMYK, "0 0 0 0", "100 100 100 100", "5", kStatusOk, 5},
        {kColorRGB, "0 0 0", "100 100 100", "1", kStatusIllegalArgument, 0},
        {kColorRGB, "0 0 0", "100 100 100", "-4", kStatusIllegalArgument, 0},
        {kColorRGB, "0 0", "100 100 100", "11", kStatusCancelled, 0},   // two numbers for three channels
        {kColorRGB, "0 0 0", "100 100 100", "many", kStatusCancelled, 0},
        {kColorSpkt, "0", "1", "11", kStatusIllegalColorType, 0},        // spectra are not entered here
    };
    for (const Case& c : cases) {
        TEnterGradientDialog dialog(c.type);
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        dialog.SetItemText(4, c.start);
        dialog.SetItemText(6, c.end);
        dialog.SetItemText(8, c.count);
        EXPECT_EQ(dialog.ItemHit(nullptr, 1), c.status) << c.count;
        EXPECT_EQ(dialog.IsOpen(), c.status != kStatusOk) << c.count;
        EXPECT_EQ(dialog.IsAccepted(), c.status == kStatusOk);
        if (c.status == kStatusOk) {
            EXPECT_EQ(dialog.GetCount(), c.readCount);
            EXPECT_EQ(dialog.GetEnd()[2], 100);
        } else {
            dialog.Close();
        }
        ProcessEvents();
    }
}

TEST(EnterGradientDialog, LooksAsStored)
{
    TEnterGradientDialog dialog(kColorRGB);
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    dialog.Show();
    QWidget* window = WindowWidgetOf(&dialog);
    if (window->devicePixelRatioF() != 1.0) {
        dialog.Close();
        GTEST_SKIP() << "the stored screenshot is at scale 1";
    }
    window->update();
    ProcessEvents();
    EXPECT_EQ(DifferingPixelsFromStored(window, kStoredShot), 0);
    dialog.Close();
    ProcessEvents();
}

} // namespace
