// The application object: its flags and About text, the settings dialog,
// start-up with and without the instrument library, and the recent files
// and preferences that shut-down keeps for the next start.
#include "AppTestSupport.h"

#include "app/AppReceivers.h"
#include "app/KVSMainObj.h"
#include "app/KVSMenus.h"
#include "app/MeasuringHost.h"
#include "app/RecentFiles.h"
#include "app/SettingsDialog.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Resources.h"
#include "foundation/System/LogChannels.h"
#include "foundation/System/SysUtils.h"
#include "support/TempFolder.h"
#include "ui/Windows/Menus.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class VersionedMainObj : public TKVSMainObj {
public:
    explicit VersionedMainObj(const char* version) : version_(version) {}
    char* GetVersion(char* buffer) override
    {
        if (version_ == nullptr) return nullptr;
        std::strcpy(buffer, version_);
        return buffer;
    }

private:
    const char* version_;
};

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(KVSMainObj, FlagsAndAboutText)
{
    const struct {
        const char* version;
        const char* firstLine;
    } cases[] = {{"5.2.0", "Vantaris, Version 5.2.0"}, {"v5.2.0", "Vantaris, Version 5.2.0"}, {nullptr, "Vantaris"}};
    for (const auto& c : cases) {
        VersionedMainObj main(c.version);
        char text[256];
        ASSERT_EQ(main.GetAboutText(text, sizeof text), text);
        const std::string about = text;
        EXPECT_EQ(FirstLine(about), c.firstLine);
        // One further line, which names no maker.
        ASSERT_NE(about.find('\n'), std::string::npos);
        EXPECT_FALSE(about.substr(about.find('\n') + 1).empty());
        EXPECT_EQ(about.find('\n', about.find('\n') + 1), std::string::npos);
        EXPECT_EQ(main.GetAboutText(nullptr, 10), nullptr);
        EXPECT_EQ(main.GetFlags(), 0x39u);
    }
    // About shows the text in an information box with an empty caption.
    MessageBoxes boxes;
    VersionedMainObj main("1.2.3");
    EXPECT_EQ(KelDispatchCommand(&main, 307, 0), kStatusOk);
    ASSERT_EQ(MessageBoxes::shown.size(), 1u);
    EXPECT_EQ(FirstLine(MessageBoxes::shown[0].text), "Vantaris, Version 1.2.3");
    EXPECT_EQ(MessageBoxes::shown[0].caption, "");
}

// What the settings dialog's user does: the width text, then OK or Cancel.
struct SettingsEntry {
    static const char* width;
    static bool toggle;
    static int16_t button;
};
const char* SettingsEntry::width = nullptr;
bool SettingsEntry::toggle = false;
int16_t SettingsEntry::button = 1;

int32_t EnterSettings(TDialog* dialog)
{
    if (SettingsEntry::width != nullptr) dialog->SetItemText(4, SettingsEntry::width);
    if (SettingsEntry::toggle) dialog->SetItemValue(5, dialog->GetItemValue(5) == 1 ? 0 : 1);
    const StatusCode status = dialog->ItemHit(nullptr, SettingsEntry::button);
    return status;
}

class Settings : public AppFixture {};

TEST_F(Settings, WidthAsEnteredAndTheCloseQuestion)
{
    PropertyList* prefs = main_->GetPrefs();
    ASSERT_NE(prefs, nullptr);
    PListSetInt(prefs, kPrefImageMaxWidth, 640);
    UiSetRunModalHook(EnterSettings);
    const struct {
        const char* text;
        int16_t button;
        StatusCode result;
        int32_t stored;
    } cases[] = {
        {"1200", 1, kStatusOk, 1200}, {"letters", 1, kStatusOk, 1200},
        // 0 and below are kept as typed: pictures then open at full size.
        {"0", 1, kStatusOk, 0},       {"-5", 1, kStatusOk, -5}, {"640,4", 1, kStatusOk, 640},
        {"77", 2, kStatusCancelled, 640},
    };
    for (const auto& c : cases) {
        SettingsEntry::width = c.text;
        SettingsEntry::button = c.button;
        EXPECT_EQ(RunSettingsDialog(), c.result) << c.text;
        EXPECT_EQ(PListGetInt(prefs, kPrefImageMaxWidth, 800), c.stored) << c.text;
    }
    // The check box starts on and is stored as it is left.
    EXPECT_EQ(PListGetBool(prefs, kPrefAskBeforeClose, 1), 1);
    SettingsEntry::width = nullptr;
    SettingsEntry::toggle = true;
    SettingsEntry::button = 1;
    EXPECT_EQ(RunSettingsDialog(), kStatusOk);
    EXPECT_EQ(PListGetBool(prefs, kPrefAskBeforeClose, 1), 0);
    SettingsEntry::toggle = false;
    UiSetRunModalHook(nullptr);
}

// Runs start-up in a program folder of the test's own and puts the current
// folder back afterwards.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        SysGetCurrentDir(folderBefore_, sizeof folderBefore_);
        ResGetFolder(resourcesBefore_);
        AppSetProgramFolder(programFolder_.File("").c_str());
    }
    void TearDown() override
    {
        // The start-up took the program's resource folder.
        ResSetFolder(resourcesBefore_);
        AppSetProgramFolder(nullptr);
        AppSetMeasuringLibPath(nullptr);
        AppSetDocumentOpener(nullptr);
        AppSetMeasuringLibAttached(true);
        SysSetCurrentDir(folderBefore_);
    }
    // Start-up, then shut-down after the action.
    template <class Action>
    void Run(Action action)
    {
        auto* main = new TKVSMainObj;
        ASSERT_EQ(main->Startup(), kStatusOk);
        action(main);
        main->Shutdown();
        AppDisposeMenuBar();
        KelDispatchCommand(nullptr, 404, 210);
        KelPurgeObjects();
        main->Release();
    }

    TempFolder programFolder_;
    char folderBefore_[1024] = "";
    char resourcesBefore_[kResFolderBufferSize] = "";
};

TEST_F(Startup, RecentFilesAndPreferencesLastToTheNextStart)
{
    const std::string kept = programFolder_.Write("kept.txt", "x");
    const std::string removed = programFolder_.Write("removed.txt", "y");
    AppSetDocumentOpener([](const char*) { return StatusCode{kStatusOk}; });
    AppSetMeasuringLibPath(programFolder_.File("no-such-library.so").c_str());
    Run([&](TKVSMainObj* main) {
        EXPECT_FALSE(AppIsMeasuringLibAttached());
        ASSERT_NE(AppGetRecentMenu(), nullptr);
        EXPECT_EQ(main->OpenFile(removed.c_str()), kStatusOk);
        EXPECT_EQ(main->OpenFile(kept.c_str()), kStatusOk);
        PListSetInt(main->GetPrefs(), kPrefImageMaxWidth, 1234);
        // The current folder is the program folder now.
        char folder[1024];
        SysGetCurrentDir(folder, sizeof folder);
        EXPECT_EQ(std::string(folder) + "/", programFolder_.File(""));
    });
    // Written atomically into the user's settings file.
    std::ifstream stored(TestConfigFolder() + "/Kelo/Vantaris/Settings.txt");
    std::stringstream text;
    text << stored.rdbuf();
    EXPECT_NE(text.str().find("RecentFiles"), std::string::npos);
    EXPECT_NE(text.str().find(kept), std::string::npos);

    std::remove(removed.c_str());
    AppSetMeasuringLibAttached(true);
    Run([&](TKVSMainObj* main) {
        TOpenRecentMenu* recent = AppGetRecentMenu();
        ASSERT_NE(recent, nullptr);
        ASSERT_EQ(recent->GetList()->Count(), 1);
        EXPECT_STREQ(recent->GetList()->Get(0), kept.c_str());
        EXPECT_EQ(PListGetInt(main->GetPrefs(), kPrefImageMaxWidth, 800), 1234);
    });
}

TEST_F(Startup, AnInstrumentLibraryThatRefusesTheVersionIsNotAttached)
{
    AppSetMeasuringLibPath(VANTARIS_REFUSING_MEASURING_LIB);
    Run([](TKVSMainObj*) {
        EXPECT_FALSE(AppIsMeasuringLibAttached());
        EXPECT_FALSE(FindMenu(3)->IsItemEnabled(19));
        EXPECT_FALSE(FindMenu(306)->IsItemEnabled(3));
    });
    EXPECT_EQ(AppAttachMeasuringLib(nullptr, kAppMeasuringLibVersion, nullptr), kStatusLibraryTooOld);
    // A library without the entry point is no instrument library.
    AppSetMeasuringLibPath(VANTARIS_APP_PLUGIN_DIR "/AppTestPlugin.so");
    EXPECT_EQ(AppAttachMeasuringLib(nullptr, kAppMeasuringLibVersion, nullptr), kStatusNotDefined);
}

// The instrument library is code the program runs: one that someone else
// could have changed is refused as a plug-in module would be, without being
// opened, and the program starts without it.
TEST_F(Startup, AnInstrumentLibraryOthersCouldChangeIsNeverOpened)
{
    const std::string open = programFolder_.File("open.so");
    std::filesystem::copy_file(VANTARIS_REFUSING_MEASURING_LIB, open);
    ASSERT_EQ(chmod(open.c_str(), 0666), 0);
    const std::string linked = programFolder_.File("linked.so");
    ASSERT_EQ(symlink(open.c_str(), linked.c_str()), 0);
    std::string log;
    for (const std::string& path : {open, linked}) {
        AppSetMeasuringLibPath(path.c_str());
        Run([](TKVSMainObj*) { EXPECT_FALSE(AppIsMeasuringLibAttached()); });
        // Start-up routed the log to its window; the refusal again, logged here.
        log.clear();
        LogSetChannel(0, [](void* to, const char* text) { *static_cast<std::string*>(to) += text; }, &log);
        EXPECT_EQ(AppAttachMeasuringLib(nullptr, kAppMeasuringLibVersion, nullptr), kStatusPermission) << path;
        EXPECT_EQ(dlopen(open.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << path << " was opened";
        EXPECT_NE(log.find("Plug-in " + path + " not loaded: "), std::string::npos) << log;
    }
    LogSetChannel(0, nullptr, nullptr);
}

#ifdef VANTARIS_MEASURING_LIB
TEST_F(Startup, TheInstrumentLibraryAttaches)
{
    AppSetMeasuringLibPath(VANTARIS_MEASURING_LIB);
    Run([](TKVSMainObj*) { EXPECT_TRUE(AppIsMeasuringLibAttached()); });
}
#endif

} // namespace
