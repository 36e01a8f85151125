// The application: the first instance's start-up in the order the shell
// needs (settings, application object, main frame, start routine, command
// line), the idle timer and the shut-down.
#include "app/shell/KeloApp.h"

#include "app/HandOverMessage.h"
#include "app/KVSMainObj.h"
#include "app/KVSMenus.h"
#include "app/shell/MainFrame.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TestMode.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Settings/SettingsStore.h"
#include "foundation/System/SysUtils.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Windows/Menus.h"

#include <QEventLoop>

#include <clocale>
#include <cstring>

namespace {

constexpr int kIdleIntervalMs = 50;
constexpr size_t kProgramFolderLimit = 512;

RegKey ApplicationKey(int32_t root, const std::string& name)
{
    return RegKey{root, "Software\\Kelo\\" + name};
}

// A machine setting may name the folder the program works in.
void ApplyProgramFolder(const std::string& name)
{
    PropertyList* machine = PListCreate();
    if (machine == nullptr) return;
    if (RegLoadPList(machine, ApplicationKey(kRegLocalMachine, name), nullptr) == kStatusOk) {
        const char* folder = PListGetString(machine, "ProgramFolder", nullptr);
        if (folder != nullptr && std::strlen(folder) < kProgramFolderLimit) SysSetCurrentDir(folder);
    }
    PListFree(machine, true);
}

// Lets events run for a while, so that hand-overs arrive during start-up.
void RunEventsFor(int milliseconds)
{
    if (milliseconds <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// file names the command-line argument that failed; empty for a failure of
// the start itself.
void ShowStartStatus(StatusCode status, const std::string& file)
{
    if (status == kStatusOk || status == kStatusCancelled) return;
    UiShowFileError(status == -2 ? StatusCode{kStatusFileNotFound} : status, file.c_str(), nullptr);
}

} // namespace

std::vector<std::string> AbsoluteArguments(int argc, char** argv)
{
    std::vector<std::string> args;
    char folder[kPathBufferSize] = "";
    SysGetCurrentDir(folder, sizeof folder);
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i] != nullptr ? argv[i] : "";
        if (i > 0 && !arg.empty() && arg[0] != '-' && arg[0] != '/' && folder[0] != '\0')
            arg = std::string(folder) + (folder[std::strlen(folder) - 1] == '/' ? "" : "/") + arg;
        args.push_back(std::move(arg));
    }
    return args;
}

CKeloApp::CKeloApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // Numbers in files never follow the desktop's locale.
    std::setlocale(LC_NUMERIC, "C");
    setQuitOnLastWindowClosed(false);
    connect(&idleTimer_, &QTimer::timeout, this, [this] { OnIdle(); });
}

CKeloApp::~CKeloApp() = default;

bool CKeloApp::InitInstance(const std::vector<std::string>& args, SingleInstance* instance)
{
    SysOleInit();
    settings_ = PListCreate();
    main_ = new (std::nothrow) TKVSMainObj;
    char name[200] = "";
    if (main_ != nullptr) main_->GetName(name, sizeof name);
    appName_ = name[0] != '\0' ? name : "Vantaris";
    if (settings_ != nullptr) RegLoadPList(settings_, ApplicationKey(kRegCurrentUser, appName_), "Framework");
    if (main_ == nullptr) {
        startStatus_ = kStatusOutOfMemory;
        return false;
    }
    UiSetAppTitle(appName_.c_str());
    ApplyProgramFolder(appName_);

    const uint32_t flags = main_->GetFlags();
    const std::string commandLine = HandOverCommandLine(args);
    StatusCode status = main_->OnCommandLine(commandLine.c_str());
    if (status == kStatusOk) {
        CreateMainFrame(nullptr, (flags & kAppShowMainWindow) != 0, flags, settings_);
        AppSetDialogHost(HostDialogInView);
        RunEventsFor(TestModeMilliseconds("VANTARIS_TEST_STARTUP_MS"));
        status = main_->Startup();
    }
    UiUpdateMenus(true);
    // The files are opened from the argument list itself: joined into one
    // text, a name holding quotes and blanks would split into several.
    std::string failedFile;
    StatusCode files = kStatusOk;
    if (status == kStatusOk) files = main_->OpenCommandLineArgs(args, &failedFile);
    ShowStartStatus(status != kStatusOk ? status : files, failedFile);
    // A file that was refused has been said, and the program goes on with
    // the others. Without a user, a refused file, or a script that went on
    // past a failed statement, still fails the run; with one, the log window
    // or an alert has told.
    if (status == kStatusOk && TestModeEndsWithCommandLine())
        status = files != kStatusOk ? files : TestModeScriptFailure();
    startStatus_ = status;
    if (status != kStatusOk) {
        if (TestModeEndsWithCommandLine()) TestModeReportStatus(status, failedFile);
        return false;
    }
    TestModeAfterStartup();

    // Command lines of later starts, also those that came during start-up.
    if (instance != nullptr) {
        instance->SetReceiver([this](const std::vector<std::string>& handed) {
            if (CMainFrame* frame = AppMainFrame()) {
                if (frame->isMinimized()) frame->showNormal();
                frame->raise();
                frame->activateWindow();
            }
            std::string failed;
            const StatusCode opened = main_->OpenCommandLineArgs(handed, &failed);
            ShowStartStatus(opened, failed);
            UiUpdateMenus(true);
        });
    }
    idleTimer_.start(kIdleIntervalMs);
    // A headless run quits as a user would once the command line is done;
    // a refused quit ends it as a failure.
    if (TestModeEndsWithCommandLine())
        QTimer::singleShot(0, this, [this] {
            const StatusCode quit = KelDispatchCommand(main_, 210, 0);
            if (quit != kStatusOk) {
                TestModeReportStatus(quit);
                exit(1);
            }
        });
    if (const int quitAfter = TestModeMilliseconds("VANTARIS_TEST_QUIT_AFTER_MS"); quitAfter > 0)
        QTimer::singleShot(quitAfter, this, [this] { KelDispatchCommand(main_, 210, 0); });
    return true;
}

void CKeloApp::OnIdle()
{
    KelBroadcastIdle();
    if (!firstIdleDone_ && main_ != nullptr) {
        firstIdleDone_ = true;
        main_->OnFirstIdle();
    }
}

int CKeloApp::ExitInstance()
{
    idleTimer_.stop();
    StatusCode settingsSaved = kStatusOk;
    if (main_ != nullptr) {
        // Windows still open (after a failed start) close with the program.
        KelDispatchCommand(nullptr, 404, 210);
        main_->Shutdown();
        settingsSaved = main_->SettingsSaveStatus();
        AppDisposeMenuBar();
        delete AppMainFrame();
        main_->Release();
        main_ = nullptr;
    }
    if (settings_ != nullptr) {
        UiFileErrorScope fileErrors;
        const StatusCode saved = RegSavePList(settings_, ApplicationKey(kRegCurrentUser, appName_), "Framework");
        // The framework's settings share the program's settings file: a
        // failure that the program's save has said already is not said twice.
        if (settingsSaved == kStatusOk) UiShowFileError(saved, nullptr, nullptr);
        PListFree(settings_, true);
        settings_ = nullptr;
    }
    SysOleExit();
    return 0;
}
