// Shared set-up of the application's tests: one offscreen QApplication, a
// private configuration folder, message boxes that are recorded and
// answered, platform services with a settable Alt key, and the application
// object with its menu bar.
#pragma once
#include <gtest/gtest.h>

#include "app/KVSMainObj.h"
#include "foundation/System/PlatformServices.h"
#include "ui/Windows/UiHooks.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class TKVSMainObj;
class TMenu;

// The menu of a number in the object chain; null when none.
TMenu* FindMenu(int32_t number);

// Records the message boxes shown and answers them.
struct MessageBoxes {
    MessageBoxes();
    ~MessageBoxes();
    static std::vector<UiMessageBoxRequest> shown;
    static UiButton answer;
    UiMessageBoxHook previous;
};

// Log channels 0 to 2 routed to the log window as the program routes them,
// for the life of the object.
struct LogRoutedToWindow {
    LogRoutedToWindow();
    ~LogRoutedToWindow();
};

// Platform services whose Alt key the test holds down or releases.
class AltKeyServices : public PlatformServices {
public:
    AltKeyServices();
    ~AltKeyServices() override;
    bool IsKeyDown(int frameworkKeyCode) override;
    bool alt = false;
};

// An application object with preferences and its menu bar, removed again at
// the end of the test.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds the menu bar and the recent files from the preferences.
    void BuildMenus();

    std::unique_ptr<TKVSMainObj> main_;
};

// The folder of the process's configuration (a private temporary folder).
const std::string& TestConfigFolder();

// The program run as a process of its own: offscreen, with its configuration
// and runtime folders in the given folder, no single-instance socket and no
// one to answer it (VANTARIS_NONINTERACTIVE), plus the extra environment.
// A run that has not ended after three minutes (a hang, even on a loaded
// machine) is killed and fails the test. A program other than the built one
// (a copy in a private program folder) may be named, and variables taken
// out of its environment (offscreen included) after the rest is set.
struct ProgramRun {
    int exitCode = -1;
    std::string output;
    std::string standardError;
};
ProgramRun RunProgramProcess(const std::string& folder, const QStringList& arguments,
                             const QStringList& extraEnvironment, const std::string& program = {},
                             const QStringList& removedVariables = {});
