// The hooks of the non-interactive mode.
#include "app/shell/TestMode.h"

#include "app/AppReceivers.h"
#include "app/documents/FilterRegistry.h"
#include "app/scripting/CmdScript.h"
#include "app/shell/TableEngineRun.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/System/LogChannels.h"
#include "foundation/System/StatusCode.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/NonInteractive.h"
#include "ui/Windows/UiHooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

// The first statement of a command script that failed in this run.
StatusCode g_scriptFailure = kStatusOk;

void NoteScriptFailure(StatusCode status)
{
    if (g_scriptFailure == kStatusOk) g_scriptFailure = status;
}

StatusCode PrintingOpener(const char* path)
{
    std::printf("opened: %s\n", path);
    std::fflush(stdout);
    return kStatusOk;
}

} // namespace

void TestModeInstall()
{
    if (IsSet("VANTARIS_NONINTERACTIVE")) {
        UiSetMessageBoxHook(UiNonInteractiveMessageBox);
        UiSetFileDialogHook(UiNonInteractiveFileDialog);
        UiSetRunModalHook(UiNonInteractiveModalAnswer);
    }
    if (IsSet("VANTARIS_TEST_OPENER")) AppSetDocumentOpener(PrintingOpener);
    // The log window's texts (a script's echo, unknown words, misses) reach
    // the test through the channel that receives every text.
    if (TestModeEndsWithCommandLine()) {
        LogSetChannel(kLogCatchAllChannel, [](void*, const char* text) {
            std::fprintf(stderr, "log: %s", text);
            std::fflush(stderr);
        }, nullptr);
        // A script goes on past a menu item that failed or is missing; a run
        // without a user must still end as a failure then.
        CmdScriptSetFailureHook(NoteScriptFailure);
    }
}

StatusCode TestModeScriptFailure() { return g_scriptFailure; }

bool TestModeEndsWithCommandLine() { return IsSet("VANTARIS_TEST_HEADLESS"); }

void TestModeReportStatus(StatusCode status, const std::string& file)
{
    if (status == kStatusOk) return;
    // The words an alert shows for the status.
    std::string text = UiSaveFailureWords(status, file.c_str());
    if (text.empty()) {
        if (status < 0) text = std::strerror(-status);
        else UiStatusWords(status, &text);
    }
    std::fprintf(stderr, "status %d: %s\n", static_cast<int>(status), text.c_str());
    std::fflush(stderr);
}

int TestModeMilliseconds(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::atoi(value) : 0;
}

namespace {

// "filter: <class>" once for every filter class with a bound constructor.
void PrintBoundFilterClasses()
{
    int32_t count = 0;
    const FilterRegistryRow* rows = FilterRegistryRows(&count);
    for (int32_t i = 0; i < count; ++i) {
        if (FilterRegistryConstructor(rows[i].command) == nullptr) continue;
        bool printed = false;
        for (int32_t k = 0; k < i && !printed; ++k)
            printed = std::strcmp(rows[k].className, rows[i].className) == 0 &&
                      FilterRegistryConstructor(rows[k].command) != nullptr;
        if (!printed) std::printf("filter: %s\n", rows[i].className);
    }
}

} // namespace

void TestModeAfterStartup()
{
    if (IsSet("VANTARIS_NONINTERACTIVE")) {
        std::printf("started\n");
        std::fflush(stdout);
    }
    if (IsSet("VANTARIS_TEST_COMPONENTS")) {
        for (int32_t i = 0; i < ComponentCount(nullptr); ++i) std::printf("component: %s\n", ComponentGetAt(nullptr, i));
        PrintBoundFilterClasses();
        std::fflush(stdout);
    }
    if (const char* engine = std::getenv("VANTARIS_TEST_TABLE_ENGINE"); engine != nullptr && engine[0] != '\0') {
        std::printf("tableengine: %d\n", static_cast<int>(TableEngineRunFile(engine)));
        std::fflush(stdout);
    }
    const char* path = std::getenv("VANTARIS_TEST_LOAD_DATASET");
    if (path == nullptr || path[0] == '\0') return;
    ColorDataSet* set = nullptr;
    const StatusCode status = DataSetLoadAnyFile(path, 0, true, false, &set);
    std::printf("dataset: %d %d\n", static_cast<int>(status), set != nullptr ? static_cast<int>(set->patchCount) : 0);
    std::fflush(stdout);
    DataSetFree(set);
}
