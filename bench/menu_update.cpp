// One update of the whole menu bar (every menu asks the chain, item by item,
// whether its command is enabled) with a document window in front: a
// 4000 x 4000 picture beside a 24-patch chart, each with one patch selected.
// The two should cost the same: what the enabling asks of a window must not
// grow with its document.
#include "app/KVSMainObj.h"
#include "app/KVSMenus.h"
#include "app/documents/DocumentFunctions.h"
#include "app/documents/TestChartDialog.h"
#include "app/shell/ProgramServices.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Objects/ObjectChain.h"
#include "imageio/ImageDocumentServices.h"
#include "ui/Windows/Menus.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The application as the program builds it, offscreen, with its settings in
// a folder of its own.
class Program {
public:
    Program()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        char pattern[] = "/tmp/vantaris-bench-XXXXXX";
        if (const char* folder = mkdtemp(pattern)) {
            folder_ = folder;
            setenv("XDG_CONFIG_HOME", folder, 1);
        }
        static int argc = 1;
        static char name[] = "menu_update";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        main_ = std::make_unique<TKVSMainObj>();
        main_->LoadPrefs();
        ImageInstallDocumentImageOps();
        DocumentInstallReceivers();
        InstallProgramServices();
        AppBuildMenuBar();
    }
    ~Program()
    {
        AppDisposeMenuBar();
        KelPurgeObjects();
        main_.reset();
        application_.reset();
        if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    // The window of the document (taken over), in front, with its first
    // patch selected.
    TTestChartDialog* OpenInFront(THandleColor* document, const char* title)
    {
        if (OpenPatchListWindow(document, title) != kStatusOk) return nullptr;
        TTestChartDialog* window = nullptr;
        for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
            if (auto* chart = dynamic_cast<TTestChartDialog*>(object); chart != nullptr && chart->IsOpen())
                window = chart;
        if (window == nullptr) return nullptr;
        window->Activate();
        window->FitSelection();
        window->SetSelected(0, true);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return window;
    }

private:
    std::string folder_;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<TKVSMainObj> main_;
};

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

// The application lives from before the first benchmark to after the last,
// and goes before Qt's own statics do.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto program = std::make_unique<Program>();
    g_program = program.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_program = nullptr;
    program.reset();
    return 0;
}
