// One update of the whole menu bar (every menu asks the chain, item by item,
// whether its command is enabled) with a document window in front: a
// 4000 x 4000 picture beside a 24-patch chart, each with one patch selected.
// The two should cost the same: what the enabling asks of a window must not
// grow with its document.
#include "BenchProgram.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "ui/Windows/Menus.h"

#include <benchmark/benchmark.h>

namespace {

using bench_program::Program;

Program* g_program = nullptr;

// The updates with a window in front over the document (taken over), made
// with the status created.
void MeasureMenuUpdate(benchmark::State& state, THandleColor* document, StatusCode created, const char* title)
{
    if (created != kStatusOk) {
        document->Release();
        state.SkipWithError("no document");
        return;
    }
    TTestChartDialog* window = g_program->OpenInFront(document, title);
    if (window == nullptr) {
        state.SkipWithError("the window did not open");
        return;
    }
    window->SetSelected(0, true);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    for (auto _ : state) UiUpdateMenus(true);
    window->Close();
    KelPurgeObjects();
}

void BM_MenuUpdatePicture16Megapixels(benchmark::State& state)
{
    auto* picture = new THandlePict;
    MeasureMenuUpdate(state, picture, picture->Create(4000, 4000, 0, kColorRGB), "picture");
}
BENCHMARK(BM_MenuUpdatePicture16Megapixels)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MenuUpdateChart24Patches(benchmark::State& state)
{
    auto* chart = new THandleTC;
    MeasureMenuUpdate(state, chart, chart->Create(0, 6, 24, kColorLab), "chart");
}
BENCHMARK(BM_MenuUpdateChart24Patches)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return bench_program::RunBenchmarks(argc, argv, "menu_update", &g_program); }
