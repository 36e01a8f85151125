// The application as the program builds it, for benchmarks that need its
// windows: offscreen, with its settings in a folder of its own, its menu bar
// built, and document windows opened in front as the program opens them.
#pragma once
#include "app/KVSMainObj.h"
#include "app/KVSMenus.h"
#include "app/documents/DocumentFunctions.h"
#include "app/documents/TestChartDialog.h"
#include "app/shell/ProgramServices.h"
#include "colordata/Documents/ColorDocument.h"
#include "foundation/Objects/ObjectChain.h"
#include "imageio/ImageDocumentServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

namespace bench_program {

class Program {
public:
    explicit Program(const char* benchmarkName)
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        char pattern[] = "/tmp/vantaris-bench-XXXXXX";
        if (const char* folder = mkdtemp(pattern)) {
            folder_ = folder;
            setenv("XDG_CONFIG_HOME", folder, 1);
        }
        static int argc = 1;
        static std::string name;
        name = benchmarkName;
        static char* argv[] = {name.data(), nullptr};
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

    // The window of the document (taken over), in front, its events handled.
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
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return window;
    }

private:
    std::string folder_;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<TKVSMainObj> main_;
};

// Runs the benchmarks of the command line with the application living from
// before the first to after the last (and going before Qt's own statics do);
// *program points to it meanwhile.
inline int RunBenchmarks(int argc, char** argv, const char* name, Program** program)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto application = std::make_unique<Program>(name);
    *program = application.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    *program = nullptr;
    return 0;
}

} // namespace bench_program
