// A Ctrl-drag over a 4000 x 4000 picture shown scaled down in its window:
// the press, moves to the opposite corner of the block with the event loop
// running between them, the release, and the window settled (its paint
// included); then the same drag from the marked corner, which takes the
// marks away again. A block of 2000 x 2000 pixels beside one of 20 x 20, each
// reached in one move: marking a block should cost about the same whatever
// its size, the marks being set as a block and the window painted once for
// them. The large block once more in eight moves, as a drag by hand goes.
// Then the large block, marked, dragged by a plain press inside it (a block
// move, which a picture does not make) for 0 and 100 pixels: a click and a
// drag on a marked block should cost no more than on a small one.
#include "BenchProgram.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/SysUtils.h"
#include "ui/Windows/Gfx.h"
#include "ui/qt/QtPlatformServices.h"
#include "ui/qt/WindowRegistry.h"

#include <benchmark/benchmark.h>

#include <QMouseEvent>
#include <QWidget>

namespace {

using bench_program::Program;

Program* g_program = nullptr;

// Qt's services with the Ctrl key held while the drags run.
class CtrlHeld : public QtPlatformServices {
public:
    bool IsKeyDown(int frameworkKeyCode) override
    {
        return frameworkKeyCode == kKeyCtrl ? held : QtPlatformServices::IsKeyDown(frameworkKeyCode);
    }
    bool held = false;
};

void RunEventLoop()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The client point of the window over the picture's pixel (x, y): the first
// point of the grid whose cell is that pixel or the next one beyond it.
QPoint PointOfPixel(TTestChartDialog* window, int32_t x, int32_t y)
{
    const GfxRect& grid = window->GetGridRect();
    const int64_t width = window->GetCellsWide(), height = window->GetCellsHigh();
    const int64_t w1 = grid.right - grid.left - 1, h1 = grid.bottom - grid.top - 1;
    return QPoint(grid.left + int((x * w1 + width - 1) / width), grid.top + int((y * h1 + height - 1) / height));
}

void Send(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButtons buttons, bool ctrl = false)
{
    QMouseEvent event(type, point, widget->mapToGlobal(point), Qt::LeftButton, buttons,
                      ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Press at from, moves in equal steps to to with the loop running between,
// release.
void CtrlDrag(CtrlHeld& services, QWidget* widget, QPoint from, QPoint to, int moves)
{
    services.held = true;
    Send(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, true);
    RunEventLoop();
    for (int step = 1; step <= moves; ++step) {
        Send(widget, QEvent::MouseMove, from + (to - from) * step / moves, Qt::LeftButton, true);
        RunEventLoop();
    }
    Send(widget, QEvent::MouseButtonRelease, to, Qt::NoButton, true);
    services.held = false;
    RunEventLoop();
}

// A window in front over a black 4000 x 4000 picture, shown reduced; null
// (and the state skipped) when it cannot be had.
TTestChartDialog* OpenPictureWindow(benchmark::State& state)
{
    auto* picture = new THandlePict;
    if (picture->Create(4000, 4000, 0, kColorRGB) != kStatusOk) {
        picture->Release();
        state.SkipWithError("no picture");
        return nullptr;
    }
    TTestChartDialog* window = g_program->OpenInFront(picture, "picture");
    if (window == nullptr) {
        state.SkipWithError("the window did not open");
        return nullptr;
    }
    window->Resize(GfxMakePoint(600, 480));
    RunEventLoop();
    return window;
}

// Argument 0: the side of the block in pixels; 1: the moves of the drag.
void BM_DragSelectOf16Megapixels(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    const int moves = int(state.range(1));
    TTestChartDialog* window = OpenPictureWindow(state);
    if (window == nullptr) return;
    QWidget* widget = UiWidgetOfHandle(window->GetWindow());
    CtrlHeld services;
    PlatformInstall(&services);
    const QPoint from = PointOfPixel(window, 1000, 1000), to = PointOfPixel(window, 1000 + side - 1, 1000 + side - 1);
    int32_t marked = 0;
    for (auto _ : state) {
        CtrlDrag(services, widget, from, to, moves);
        marked = window->SelectedCount();
        CtrlDrag(services, widget, from, to, moves);
        if (window->SelectedCount() != 0) state.SkipWithError("the second drag left marks");
    }
    state.counters["pixels"] = marked;
    PlatformInstall(nullptr);
    window->Close();
    KelPurgeObjects();
}

BENCHMARK(BM_DragSelectOf16Megapixels)
    ->ArgNames({"side", "moves"})
    ->Args({2000, 1})
    ->Args({20, 1})
    ->Args({2000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Argument: how far the press inside the marked block is dragged, in pixels.
void BM_BlockMoveOf16Megapixels(benchmark::State& state)
{
    TTestChartDialog* window = OpenPictureWindow(state);
    if (window == nullptr) return;
    QWidget* widget = UiWidgetOfHandle(window->GetWindow());
    CtrlHeld services;
    PlatformInstall(&services);
    CtrlDrag(services, widget, PointOfPixel(window, 1000, 1000), PointOfPixel(window, 2999, 2999), 1);
    const QPoint pressed = PointOfPixel(window, 2000, 2000);
    const QPoint released = PointOfPixel(window, 2000 + int32_t(state.range(0)), 2000);
    for (auto _ : state) {
        Send(widget, QEvent::MouseButtonPress, pressed, Qt::LeftButton);
        RunEventLoop();
        Send(widget, QEvent::MouseMove, released, Qt::LeftButton);
        RunEventLoop();
        Send(widget, QEvent::MouseButtonRelease, released, Qt::NoButton);
        RunEventLoop();
    }
    state.counters["pixels"] = window->SelectedCount();
    PlatformInstall(nullptr);
    window->Close();
    KelPurgeObjects();
}
BENCHMARK(BM_BlockMoveOf16Megapixels)
    ->ArgName("pixels")
    ->Arg(0)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) { return bench_program::RunBenchmarks(argc, argv, "drag_select", &g_program); }
