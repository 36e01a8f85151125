// The program vantaris: one instance per user, every service of the lower
// layers installed, then the application runs.
#include "app/shell/KeloApp.h"
#include "app/shell/ProgramServices.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TestMode.h"
#include "foundation/System/PlatformServices.h"
#include "ui/Windows/NonInteractive.h"
#include "ui/Windows/UiStartup.h"

#include <cstdio>

namespace {

// A second start waits this long for the running program to take its files.
constexpr int kHandOverWaitMs = 15000;

} // namespace

int main(int argc, char** argv)
{
    UiChooseWindowSystem(UiIsNonInteractive());
    // Relative paths name files of the folder the program was started in,
    // before start-up changes the folder (and before a hand-over).
    const std::vector<std::string> args = AbsoluteArguments(argc, argv);
    CKeloApp app(argc, argv);

    SingleInstance instance(&app);
    std::string error;
    // A headless run runs its own command line and reports its own result:
    // it never hands over to a program already running (which would show
    // a failure to someone else and leave this run with success), and it
    // takes nothing handed over (it ends with its command line).
    const SingleInstance::Claim claim = TestModeEndsWithCommandLine() ? SingleInstance::Claim::Off
                                                                      : instance.Start(args, kHandOverWaitMs, &error);
    switch (claim) {
    case SingleInstance::Claim::HandedOver:
        return 0;
    case SingleInstance::Claim::Failed:
        std::fprintf(stderr, "vantaris: the command line could not be handed over: %s\n", error.c_str());
        return 1;
    default:
        break;
    }

    // Every hook and registration that the lower layers declare.
    PlatformInstall(UiPlatformServices());
    InstallProgramServices();
    TestModeInstall();

    int code = 0;
    if (app.InitInstance(args, &instance))
        code = app.exec();
    else
        code = app.StartStatus() == kStatusCancelled && !TestModeEndsWithCommandLine() ? 0 : 1;
    app.ExitInstance();
    return code;
}
