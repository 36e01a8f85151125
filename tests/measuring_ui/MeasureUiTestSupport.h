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

inline QWidget* WindowTitled(const char* title)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    return nullptr;
}
