// The test template as the user sees it: a screenshot equal to the stored one,
// and geometry in logical pixels whatever the screen's scale factor.
#include "tests/ui/UiTestSupport.h"

#include "ui/qt/DialogWindow.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>

namespace {

const char kStoredShot[] = VANTARIS_SOURCE_DIR "/tests/ui/data/900.png";

void FillTestDialog(RecordingDialog* dialog)
{
    dialog->AddListItem(10, "Lab", false);
    dialog->AddListItem(10, "XYZ", false);
    dialog->AddListItem(11, "D50", false);
    dialog->SetItemValue(11, 1);
    dialog->SetItemValue(13, 30);
    dialog->SetItemText(17, "Note");
    const GfxColor accent{230, 240, 255};
    dialog->SetItemBackColor(17, &accent);
}

} // namespace

TEST(Screenshot, GeometryIsInLogicalPixels)
{
    RecordingDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    QWidget* window = WindowWidgetOf(&dialog);
    // 260 x 200 dialog units at 6 x 13 pixels per 4 x 8 units.
    EXPECT_EQ(window->size(), QSize(390, 325));
    EXPECT_EQ(ItemWidgetOf(&dialog, 1)->geometry(), QRect(300, 286, 75, 23));
    GfxRect rect{};
    dialog.GetItemRect(4, &rect);
    EXPECT_EQ(rect, (GfxRect{13, 81, 33, 231}));
    const QPixmap shot = window->grab();
    EXPECT_EQ(shot.deviceIndependentSize().toSize(), QSize(390, 325));
    EXPECT_EQ(shot.devicePixelRatio(), window->devicePixelRatioF());
    dialog.Close();
    ProcessEvents();
}

TEST(Screenshot, TestTemplateLooksAsStored)
{
    RecordingDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    FillTestDialog(&dialog);
    QWidget* window = WindowWidgetOf(&dialog);
    if (window->devicePixelRatioF() != 1.0) {
        dialog.Close();
        GTEST_SKIP() << "the stored screenshot is at scale 1";
    }
    ProcessEvents();
    EXPECT_EQ(DifferingPixelsFromStored(window, kStoredShot), 0);
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The framework's window colour shows where no item is.
    EXPECT_EQ(QColor(shot.pixel(5, 320)), QColor(212, 208, 200));
    dialog.Close();
    ProcessEvents();
}

TEST(Screenshot, JapaneseRescaleTakesTheProportionsOf6By13)
{
    // Fixed base units make the rescale the identity; injected 8 x 16 units
    // show it working.
    UiSetDialogBaseUnits(8, 16);
    RecordingDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    QWidget* window = WindowWidgetOf(&dialog);
    EXPECT_EQ(window->size(), QSize(520, 400));
    dialog.RescaleForJapanese();
    EXPECT_EQ(window->size(), QSize(390, 325));
    EXPECT_EQ(ItemWidgetOf(&dialog, 1)->geometry(), QRect(300, 286, 75, 22));
    UiSetDialogBaseUnits(6, 13);
    dialog.RescaleForJapanese();
    EXPECT_EQ(window->size(), QSize(390, 325));
    dialog.Close();
    ProcessEvents();
}
