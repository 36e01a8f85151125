// The QApplication of the application's tests and their helpers.
#include "AppTestSupport.h"

#include "app/AppReceivers.h"
#include "app/KVSMainObj.h"
#include "app/KVSMenus.h"
#include "app/documents/FilterRegistry.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/System/LogChannels.h"
#include "support/Screenshots.h"
#include "ui/Windows/Menus.h"

#include <QApplication>
#include <QWidget>
#include <QProcess>

#include <cstdlib>

namespace {

// Empty until SetUp has made the folder, so TestConfigFolder gives a usable path only once the
// tests are running; TearDown builds its delete command from the same string.
std::string g_configFolder;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place and returns this same buffer, so it must be a
        // writable array; g_configFolder copies the text before the array goes away.
        char pattern[] = "/tmp/vantaris-app-tests-XXXXXX";
        const char* folder = mkdtemp(pattern);
        ASSERT_NE(folder, nullptr);
        g_configFolder = folder;
        // Set before the QApplication exists, so that configuration paths looked up from then on
        // lie in the private folder.
        setenv("XDG_CONFIG_HOME", folder, 1);
        // QApplication keeps references to argc and argv for its whole life, which outlasts this
        // method; hence the statics.
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
        screenshot_test::SteadyCarets();
        // No test may wait for a real message box.
        UiSetMessageBoxHook([](const UiMessageBoxRequest&) { return UiButton::Ok; });
    }
    void TearDown() override
    {
        delete application_;
        application_ = nullptr;
        const std::string command = "rm -rf '" + g_configFolder + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
    }

private:
    QApplication* application_ = nullptr;
};

// The initialiser does the registering, before the tests start; GoogleTest owns the environment
// from here on and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

UiButton RecordBox(const UiMessageBoxRequest& request)
{
    // The answer is read afresh for each box, so a test may change it between two boxes.
    MessageBoxes::shown.push_back(request);
    return MessageBoxes::answer;
}

} // namespace

const std::string& TestConfigFolder() { return g_configFolder; }

TMenu* FindMenu(int32_t number)
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* menu = dynamic_cast<TMenu*>(object);
        if (menu != nullptr && menu->GetMenuNumber() == number) return menu;
    }
    return nullptr;
}

std::vector<UiMessageBoxRequest> MessageBoxes::shown;
UiButton MessageBoxes::answer = UiButton::Ok;

// The hook replaced here is kept for the destructor to put back. The records are static, so a
// second object made inside the life of a first clears what that one had recorded.
MessageBoxes::MessageBoxes() : previous(UiSetMessageBoxHook(RecordBox))
{
    shown.clear();
    answer = UiButton::Ok;
}

MessageBoxes::~MessageBoxes() { UiSetMessageBoxHook(previous); }

LogRoutedToWindow::LogRoutedToWindow() { AppRouteLogToWindow(); }

LogRoutedToWindow::~LogRoutedToWindow()
{
    for (int32_t channel = 0; channel <= 2; ++channel) LogSetChannel(channel, nullptr, nullptr);
}

AltKeyServices::AltKeyServices() { PlatformInstall(this); }
AltKeyServices::~AltKeyServices() { PlatformInstall(nullptr); }

bool AltKeyServices::IsKeyDown(int frameworkKeyCode)
{
    return (frameworkKeyCode == 8 || frameworkKeyCode == 13) ? alt : false;
}

void AppFixture::SetUp()
{
    main_ = std::make_unique<TKVSMainObj>();
    main_->LoadPrefs();
    AppSetMeasuringLibAttached(true);
}

void AppFixture::TearDown()
{
    AppDisposeMenuBar();
    AppSetDocumentOpener(nullptr);
    AppSetNewDocumentReceiver(nullptr);
    AppSetColorDocumentQuery(nullptr);
    // These receivers outlive the fixture, so a tool that a test binds has to be in this list, or
    // its receiver stays bound in the next test.
    for (int32_t tool : {1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 16, 17, 100, 101})
        AppSetToolReceiver(static_cast<AppTool>(tool), nullptr);
    // Bound filter constructors would enable their commands in later tests.
    int32_t rows = 0;
    const FilterRegistryRow* row = FilterRegistryRows(&rows);
    for (int32_t i = 0; i < rows; ++i) FilterRegistryBind(row[i].className, nullptr);
    KelPurgeObjects();
    main_.reset();
    // Offscreen, no window system moves the activation on when the active
    // window hides: a later test would find the hidden window in front.
    if (QWidget* active = QApplication::activeWindow(); active != nullptr && !active->isVisible())
        QApplication::setActiveWindow(nullptr);
}

void AppFixture::BuildMenus() { ASSERT_EQ(AppBuildMenuBar(), kStatusOk); }

ProgramRun RunProgramProcess(const std::string& folder, const QStringList& arguments,
                             const QStringList& extraEnvironment, const std::string& program,
                             const QStringList& removedVariables)
{
    QProcess process;
    QStringList environment = QProcess::systemEnvironment();
    // Of two entries with one name the later wins: these override the inherited ones, and
    // extraEnvironment, appended after them, overrides both.
    environment << "QT_QPA_PLATFORM=offscreen"
                << "XDG_CONFIG_HOME=" + QString::fromStdString(folder + "/config")
                << "XDG_RUNTIME_DIR=" + QString::fromStdString(folder + "/") << "VANTARIS_INSTANCE=off"
                << "VANTARIS_NONINTERACTIVE=1";
    environment << extraEnvironment;
    // Compares the part before the first '=': naming QT_QPA_PLATFORM removes the inherited entry
    // and the "offscreen" one alike.
    environment.removeIf([&](const QString& entry) { return removedVariables.contains(entry.section('=', 0, 0)); });
    process.setEnvironment(environment);
    process.start(program.empty() ? QString(VANTARIS_PROGRAM) : QString::fromStdString(program), arguments);
    ProgramRun run;
    // False also when the program could not be started; exitCode then keeps its -1.
    if (!process.waitForFinished(180000)) {
        process.kill();
        // kill only sends the signal; this waits up to five seconds for the end, so that the error
        // text read next is as full as possible.
        process.waitForFinished(5000);
        run.standardError = process.readAllStandardError().toStdString();
        ADD_FAILURE() << "the run did not end\n" << run.standardError;
        return run;
    }
    // After a crash Qt's exit code means nothing, so -1 stands for it, as for a run that was
    // killed.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput().toStdString();
    run.standardError = process.readAllStandardError().toStdString();
    return run;
}
