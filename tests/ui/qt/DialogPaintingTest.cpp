// How a dialog's drawing reaches the screen: what is drawn outside the
// dialog's paint goes straight to the screen and stays there, and a paint
// erases and draws anew only the areas invalidated since the last one, read
// from the screen after the event loop has run.
#include "tests/ui/UiTestSupport.h"
#include "support/Screenshots.h"

#include "ui/Windows/Gfx.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <functional>

namespace {

constexpr GfxColor kMark{255, 0, 0};
constexpr QRgb kMarkRgb = qRgb(255, 0, 0);
// Areas of the window that no item covers.
constexpr GfxRect kMarked{20, 20, 40, 40};
constexpr GfxRect kElsewhere{20, 300, 40, 340};

QRgb RgbOf(const GfxColor& c) { return qRgb(c.red, c.green, c.blue); }

// A dialog whose paint fills the whole window with one colour; its
// template has no slider, whose tick marks Qt draws differently on the
// screen and in a grab.
class FillingDialog : public RecordingDialog {
public:
    FillingDialog() : RecordingDialog(931) {}
    StatusCode OnPaint(TKelEvent* event) override
    {
        ++paints;
        const StatusCode status = RecordingDialog::OnPaint(event);
        GfxRect all{};
        GetClientRect(&all);
        GfxSetForeColor(&fill);
        GfxFillRect(&all);
        return status;
    }
    int paints = 0;
    GfxColor fill{200, 200, 255};
};

class DialogPainting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        window = WindowWidgetOf(&dialog);
        ASSERT_NE(window, nullptr);
        // The activation paints the whole window anew: it is over before
        // anything is drawn.
        static_cast<void>(QTest::qWaitForWindowActive(window));
        ASSERT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    }
    void TearDown() override
    {
        GfxSetPort(nullptr);
        dialog.Close();
        ProcessEvents();
    }
    // Draws the mark as code outside the paint does, then lets the event
    // loop run for a while.
    void DrawMark()
    {
        dialog.SelectPort();
        GfxSetForeColor(&kMark);
        GfxFillRect(&kMarked);
        GfxSetPort(nullptr);
        Idle();
    }
    static void Idle()
    {
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QTest::qWait(2);
        }
    }
    // The colour the screen shows in the middle of an area.
    QRgb OnScreenAt(const GfxRect& area)
    {
        return screenshot_test::OnScreen(window).pixel((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    }
    FillingDialog dialog;
    QWidget* window = nullptr;
};

} // namespace

// Drawing outside the paint is shown without the dialog painting, and stays
// while the event loop runs and other areas are painted anew.
TEST_F(DialogPainting, DrawingOutsideThePaintStaysOnTheScreen)
{
    dialog.paints = 0;
    DrawMark();
    EXPECT_EQ(OnScreenAt(kMarked), kMarkRgb);
    EXPECT_EQ(dialog.paints, 0);

    // Each way another area is painted anew; the paint now fills with
    // another colour, which shows there and only there.
    // The area is the item's when there is one.
    const struct {
        const char* name;
        std::function<void()> invalidate;
        int16_t item;
    } cases[] = {
        {"a rectangle", [&] { dialog.InvalidateRect(&kElsewhere); }, 0},
        {"an empty item's area", [&] { dialog.InvalidateItem(2); }, 2},
        {"an item hidden", [&] { dialog.SetItemVisible(4, false); }, 4},
    };
    uint8_t shade = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.fill = GfxColor{shade, shade, 0};
        shade = uint8_t(shade + 40);
        dialog.paints = 0;
        c.invalidate();
        Idle();
        EXPECT_EQ(OnScreenAt(kMarked), kMarkRgb);
        // Painted once, then the window rests.
        EXPECT_EQ(dialog.paints, 1);
        GfxRect area = kElsewhere;
        if (c.item != 0) dialog.GetItemRect(c.item, &area);
        EXPECT_EQ(OnScreenAt(area), RgbOf(dialog.fill));
    }

    // A new size paints the whole window: the mark goes, and the screen
    // shows what a full paint shows.
    window->resize(window->width() + 20, window->height() + 10);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    EXPECT_EQ(OnScreenAt(kMarked), RgbOf(dialog.fill));
}

// An invalidated area is erased and painted anew: what the paint no longer
// draws there goes, whatever was drawn into it before.
TEST_F(DialogPainting, AnInvalidatedAreaShowsOnlyWhatThePaintDraws)
{
    DrawMark();
    const GfxRect around{int16_t(kMarked.top - 5), int16_t(kMarked.left - 5), int16_t(kMarked.bottom + 5),
                         int16_t(kMarked.right + 5)};
    dialog.InvalidateRect(&around);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    EXPECT_EQ(OnScreenAt(kMarked), RgbOf(dialog.fill));
}
