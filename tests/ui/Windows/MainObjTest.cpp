// The application-object base: names, About text, command-line files, the
// quit protocol and the preference lists.
#include "tests/ui/UiTestSupport.h"

#include "foundation/Files/PathLimits.h"
#include "support/TempFolder.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/Menus.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class OpeningMain : public TMainObj {
public:
    StatusCode OpenFile(const char* path) override
    {
        opened.emplace_back(path);
        return kStatusOk;
    }
    std::vector<std::string> opened;
    // The state a failing user load leaves: empty lists, neither read.
    void SimulateFailedUserLoad()
    {
        userPrefs_ = PListCreate();
        machinePrefs_ = PListCreate();
        userLoaded_ = false;
        machineLoaded_ = false;
    }
};

} // namespace

TEST(MainObj, NamesAndAboutText)
{
    TKelObject* head = KelGetFirstObject();
    {
        OpeningMain app;
        ChainHeadRestore restore(head);
        EXPECT_EQ(KelGetFirstObject(), &app);
        EXPECT_EQ(UiGetMainObject(), &app);
        char name[4];
        EXPECT_STREQ(app.GetName(name, sizeof name), "Kel");
        EXPECT_EQ(app.GetName(nullptr, 4), nullptr);
        char about[256];
        app.GetAboutText(about, 255);
        EXPECT_EQ(std::string(about).rfind("KeloApp", 0), 0u);
        EXPECT_EQ(app.GetFlags(), 15u);
        char tiny[3];
        app.GetAboutText(tiny, sizeof tiny);
        EXPECT_STREQ(tiny, "");
    }
}

TEST(MainObj, CommandLineOpensFilesAndReportsTheFirstFailure)
{
    TempFolder folder;
    for (const char* name : {"a.txt", "b.icc", "c.icc"}) std::ofstream(folder.File(name)) << "x";
    TKelObject* head = KelGetFirstObject();
    {
        OpeningMain app;
        ChainHeadRestore restore(head);
        const std::string line = "prog /p -x \"" + folder.File("a.txt") + "\" \"" + folder.File("*.icc") + "\" \"" +
                                 folder.File("missing.txt") + "\" \"" + folder.File("a.txt") + "\"";
        EXPECT_EQ(app.OpenCommandLineFiles(line.c_str()), kStatusFileNotFound);
        ASSERT_EQ(app.opened.size(), 3u);
        EXPECT_EQ(app.opened[0], folder.File("a.txt"));
        EXPECT_EQ(app.opened[1], folder.File("b.icc"));
        EXPECT_EQ(app.opened[2], folder.File("a.txt"));
        const std::string tooLong = "prog " + std::string(1100, 'q');
        EXPECT_EQ(app.OpenCommandLineFiles(tooLong.c_str()), kStatusBufferTooSmall);
    }
}

TEST(MainObj, ArgumentsAreOpenedWholeAsOnePathEach)
{
    TempFolder folder;
    const std::vector<std::string> names = {"say \"hi\" there.txt", "two  blanks \".txt", "[1].txt", "-dash.txt"};
    for (const std::string& name : names) std::ofstream(folder.File(name)) << "x";
    std::vector<std::string> args = {"prog", "-x", "/p"};
    for (const std::string& name : names) args.push_back(folder.File(name));
    // A file at the top of the tree reads as an option unless it exists.
    const std::string top = "/vantaris-argument-" + std::to_string(getpid()) + ".txt";
    const bool topMade = static_cast<bool>(std::ofstream(top) << "x");
    if (topMade) args.push_back(top);
    args.push_back(folder.File("x*.none"));

    TKelObject* head = KelGetFirstObject();
    {
        OpeningMain app;
        std::string failed = "stale";
        EXPECT_EQ(app.OpenCommandLineArgs(args, &failed), kStatusFileNotFound);
        // The failure's alert names the argument that failed.
        EXPECT_EQ(failed, folder.File("x*.none"));
        std::vector<std::string> expected;
        for (const std::string& name : names) expected.push_back(folder.File(name));
        if (topMade) expected.push_back(top);
        EXPECT_EQ(app.opened, expected);
        // The earlier head back first, so that the object unlinks itself.
        KelSetFirstObject(head);
    }
    if (topMade) std::remove(top.c_str());
}

TEST(MainObj, QuitStopsWhenAWindowRefuses)
{
    TKelObject* head = KelGetFirstObject();
    {
        OpeningMain app;
        ChainHeadRestore restore(head);
        RecordingDialog dialog;
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        dialog.refuseClose = true;
        EXPECT_EQ(KelDispatchCommand(nullptr, 210, 0), kStatusCancelled);
        EXPECT_TRUE(dialog.IsOpen());
        dialog.refuseClose = false;
        EXPECT_EQ(KelDispatchCommand(nullptr, 210, 0), kStatusOk);
        EXPECT_FALSE(dialog.IsOpen());
        TKelEvent event;
        event.InitCommand(nullptr, 307, 0);
        EXPECT_TRUE(app.IsCommandEnabled(&event));
        event.InitCommand(nullptr, 211, 0);
        EXPECT_FALSE(app.IsCommandEnabled(&event));
    }
    ProcessEvents();
}

// A quit asked while a modal interaction runs its own event loop (a dialog's
// modal run, an alert, a file dialog, a popup menu) is refused, and the
// menus show it disabled; the window the interaction runs over refuses to
// close as well: the command that opened the interaction still waits below
// it and uses its window afterwards. Once the interaction has ended, both go
// through.
TEST(MainObj, AModalRunHoldsTheQuitAndItsWindow)
{
    const struct {
        const char* interaction;
        std::function<QWidget*()> find;
        std::function<void(RecordingDialog* owner)> run;
    } cases[] = {
        {"a dialog's modal run", [] { return QApplication::activeModalWidget(); },
         [](RecordingDialog* owner) {
             RecordingDialog modal;
             modal.RunModal(0, owner->GetWindow());
         }},
        {"an alert", [] { return QApplication::activeModalWidget(); },
         [](RecordingDialog* owner) {
             const UiMessageBoxHook previous = UiSetMessageBoxHook(nullptr);
             UiMessageBox("Quit now?", 0, nullptr, owner->GetWindow(), 0, 1);
             UiSetMessageBoxHook(previous);
         }},
        {"a file dialog", [] { return QApplication::activeModalWidget(); },
         [](RecordingDialog* owner) {
             const UiFileDialogHook previous = UiSetFileDialogHook(nullptr);
             char path[kPathBufferSize] = "";
             UiGetOpenFileName(path, -1, owner->GetWindow(), nullptr, nullptr);
             UiSetFileDialogHook(previous);
         }},
        {"a popup menu", [] { return QApplication::activePopupWidget(); },
         [](RecordingDialog* owner) {
             MenuRecord* menu = MenuCreate(77, "Popup", true);
             MenuAppendItem(menu, "Item", nullptr, nullptr);
             MenuTrackPopup(menu, nullptr, owner->GetWindow());
             MenuDispose(menu);
         }},
    };
    TKelObject* head = KelGetFirstObject();
    OpeningMain app;
    ChainHeadRestore restore(head);
    // Calls act with the widget find gives once it gives one: looked for at
    // every pass of the event loop (the modal loop's too), some thousand times.
    std::function<void(const std::function<QWidget*()>&, const std::function<void(QWidget*)>&, int)> whenShown =
        [&whenShown](const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& act, int tries) {
            QTimer::singleShot(0, [&whenShown, find, act, tries] {
                if (QWidget* widget = find())
                    act(widget);
                else if (tries > 0)
                    whenShown(find, act, tries - 1);
            });
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interaction);
        RecordingDialog owner;
        ASSERT_EQ(owner.Create(0, nullptr, 0), kStatusOk);
        bool acted = false, enabled = true, ownerOpen = false;
        StatusCode quit = kStatusOk, close = kStatusOk;
        whenShown(c.find, [&](QWidget* widget) {
            acted = true;
            enabled = app.IsCommandCodeEnabled(210);
            quit = KelDispatchCommand(nullptr, 210, 0);
            close = KelSendCommandTo(&owner, 404, 0);
            ownerOpen = owner.IsOpen();
            // The interaction ends as its user ends it, or closes if a quit
            // that went through left it nothing to end.
            TDialog* dialog = dynamic_cast<DialogWindow*>(widget) != nullptr
                                  ? UiDialogOfWindow(UiHandleOfWidget(widget))
                                  : nullptr;
            if (dialog != nullptr)
                dialog->Close();
            else
                widget->close();
        }, 5000);
        c.run(&owner);
        ProcessEvents();
        ASSERT_TRUE(acted);
        EXPECT_FALSE(enabled);
        EXPECT_EQ(quit, kStatusCancelled);
        EXPECT_EQ(close, kStatusCancelled);
        EXPECT_TRUE(ownerOpen);
        EXPECT_TRUE(owner.IsOpen());
        EXPECT_FALSE(UiModalRunActive());
        EXPECT_TRUE(app.IsCommandCodeEnabled(210));
        EXPECT_EQ(KelDispatchCommand(nullptr, 210, 0), kStatusOk);
        EXPECT_FALSE(owner.IsOpen());
        ProcessEvents();
    }
}

TEST(MainObj, AnUnreadableUserTreeIsNeverOverwritten)
{
    TempFolder config;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_CONFIG_HOME", config.File("").c_str(), 1);
    TKelObject* head = KelGetFirstObject();
    {
        OpeningMain app;
        ChainHeadRestore restore(head);
        app.SetName("PrefsTestApp");
        // First run: nothing stored yet, so both lists are saved.
        ASSERT_EQ(app.LoadPrefs(), kStatusOk);
        PListSetInt(app.GetPrefs(), "Answer", 42);
        PListSetInt(app.GetMachinePrefs(), "Machine", 7);
        app.SavePrefs();
        ASSERT_EQ(app.LoadPrefs(), kStatusOk);
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "Answer", 0), 42);
        EXPECT_EQ(PListGetInt(app.GetMachinePrefs(), "Machine", 0), 7);
        app.SavePrefs();
        // A failed user load leaves the machine list unloaded: saving must
        // not replace the stored machine tree with that empty list.
        app.SimulateFailedUserLoad();
        PListSetInt(app.GetPrefs(), "Answer", 43);
        app.SavePrefs();
        ASSERT_EQ(app.LoadPrefs(), kStatusOk);
        EXPECT_EQ(PListGetInt(app.GetMachinePrefs(), "Machine", 0), 7);
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "Answer", 0), 42);
        app.SavePrefs();
    }
    if (old != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
