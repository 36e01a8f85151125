// Shared by the measurement-dialog tests: the stepped instrument clock, the
// dialog's timer ticked on it, item texts, owned data sets and the
// comparison of a window with its stored picture.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "foundation/Objects/ComponentManager.h"
#include "measuring/Dialogs/MeasureDialog.h"
#include "support/OwnComponentManager.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// The stepped instrument clock: sleeping advances it.
inline uint64_t g_now = 0;
inline uint64_t SteppedNow() { return g_now; }
inline void SteppedSleep(uint32_t milliseconds) { g_now += milliseconds; }

// A dialog that a modal run hands to the test, with its own timer stopped:
// the test's ticks are then the only ones it gets, however long the machine
// takes between two of them.
inline TDialog* TickedByHand(TDialog* dialog)
{
    dialog->StopTimer();
    return dialog;
}

// Ticks until the dialog closes itself, at most `limit` ticks, each half a
// second later.
inline int Tick(TMeasureDialog* dialog, int limit)
{
    int ticks = 0;
    while (dialog->IsOpen() && ticks < limit) {
        g_now += kMeasureTickMs;
        dialog->OnIdle(nullptr);
        ++ticks;
    }
    return ticks;
}

inline std::string ItemText(TDialog* dialog, int16_t item)
{
    char text[1024] = {};
    dialog->GetItemText(item, text, sizeof text);
    return text;
}

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetDeleter>;

// A dialog given its instrument, reference and chart, and prepared.
inline StatusCode Prepare(TMeasureDialog& dialog, TDevice* device, const ColorDataSet* reference, ColorDataSet* chart)
{
    dialog.SetDevice(device);
    dialog.SetReference(reference, nullptr);
    dialog.SetChart(chart, nullptr);
    return dialog.PrepareMeasurement();
}

// The number of pixels in which the settled window differs from the stored
// picture; -1 when that is missing or of another size.
inline int DifferingPixels(QWidget* window, const char* name)
{
    return screenshot_test::DifferingPixels(window, std::string(VANTARIS_SOURCE_DIR "/tests/measuring_ui/data/") + name);
}

// Whether the settled window shows a frame of one colour, white or black,
// all round a rectangle: the highlight of the patches the rectangle holds.
inline bool FramedWhole(QWidget* window, const GfxRect& frame)
{
    const QImage screen = screenshot_test::OnScreen(window);
    if (screen.isNull() || frame.right <= frame.left || frame.bottom <= frame.top) return false;
    const QRgb colour = screen.pixel(frame.left, frame.top);
    if (colour != qRgb(255, 255, 255) && colour != qRgb(0, 0, 0)) return false;
    for (int x = frame.left; x < frame.right; ++x)
        if (screen.pixel(x, frame.top) != colour || screen.pixel(x, frame.bottom - 1) != colour) return false;
    for (int y = frame.top; y < frame.bottom; ++y)
        if (screen.pixel(frame.left, y) != colour || screen.pixel(frame.right - 1, y) != colour) return false;
    return true;
}

inline QWidget* WindowTitled(const char* title)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    return nullptr;
}
