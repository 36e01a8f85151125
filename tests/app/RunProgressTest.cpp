// The progress display of runs that nest: a script run while a filter's run
// keeps the event loop going shares the filter's display and leaves it to
// the filter's run when it ends, so that the rest of that run keeps its
// progress and its Cancel.
#include "DocumentTestSupport.h"

#include "app/scripting/LuaScript.h"
#include "support/TestGridFilter.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <QCoreApplication>
#include <QTimer>

#include <lua.hpp>

#include <algorithm>
#include <vector>

namespace run_progress {

// The progress display that is open now, null when none.
TStdProgressDlg* OpenDisplay()
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* progress = dynamic_cast<TStdProgressDlg*>(object);
        if (progress != nullptr && progress->IsOpen() && !progress->IsMarkedForDeletion()) return progress;
    }
    return nullptr;
}

// tick(): the script has run another 100 ms; notes whether the display it
// shares keeps to its own messages meanwhile.
DocumentTestServices* g_services = nullptr;
bool g_scriptKeptToItsDisplay = false;
int Tick(lua_State*)
{
    g_services->now += 100;
    const TStdProgressDlg* display = OpenDisplay();
    if (display != nullptr && display->IsOwnWindowOnly()) g_scriptKeptToItsDisplay = true;
    return 0;
}

class RunProgress : public DocumentFixture {};

// A filter's run on 400 patches shows its display; while the display lets
// the event loop run, a script of several seconds is run (from a timer, as a
// click on the script window's Run would). The rest of the filter's run
// keeps its display, and the display goes with the run.
TEST_F(RunProgress, AScriptRunDuringAFiltersRunLeavesTheFilterItsDisplay)
{
    g_services = &services;
    g_scriptKeptToItsDisplay = false;
    services.ownClock = true;
    services.now = 100000;
    lua_register(ScriptGetState(), "tick", Tick);
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(400, 20), "filtered");
    ASSERT_NE(window, nullptr);

    TestFilterSwitches switches;
    bool scriptAsked = false, scriptRan = false;
    StatusCode scriptStatus = kStatusMiscError;
    std::vector<bool> displayAfterScript;
    switches.onPatch = [&](int32_t) {
        services.now += 20;
        if (scriptRan) displayAfterScript.push_back(OpenDisplay() != nullptr);
        if (scriptAsked || OpenDisplay() == nullptr) return;
        scriptAsked = true;
        QTimer::singleShot(0, [&] {
            scriptStatus = ScriptRunText("for i = 1, 100000 do if i % 1000 == 0 then tick() end end");
            scriptRan = true;
        });
    };
    auto* filter = new TestGridFilter(switches);
    filter->Retain();
    filter->SetEnabled(true);
    EXPECT_EQ(window->AttachFilter(filter, true), kStatusOk);
    EXPECT_TRUE(scriptRan);
    EXPECT_EQ(scriptStatus, kStatusOk);
    EXPECT_TRUE(g_scriptKeptToItsDisplay);
    ASSERT_FALSE(displayAfterScript.empty());
    EXPECT_EQ(std::count(displayAfterScript.begin(), displayAfterScript.end(), false), 0)
        << "of " << displayAfterScript.size() << " patches after the script";
    EXPECT_EQ(filter->patches, 400);
    EXPECT_EQ(OpenDisplay(), nullptr);
    filter->Close();
    filter->Release();
    lua_pushnil(ScriptGetState());
    lua_setglobal(ScriptGetState(), "tick");
    g_services = nullptr;
}

} // namespace run_progress
