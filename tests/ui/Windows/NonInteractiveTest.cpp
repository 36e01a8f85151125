// The answers of a non-interactive run, which the program and the instrument
// library install alike: message boxes by VANTARIS_MESSAGEBOX_ANSWER, save
// dialogs by VANTARIS_SAVE_PATH, modal dialogs by VANTARIS_MODAL_ANSWER, and
// a run-modal hook that lets a dialog run as usual.
#include "tests/ui/UiTestSupport.h"

#include "ui/Windows/NonInteractive.h"

#include <QTimer>

#include <cstdlib>

namespace {

// Sets an environment setting for the test's duration.
class Setting {
public:
    Setting(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~Setting() { ::unsetenv(name_); }

private:
    const char* name_;
};

} // namespace

TEST(NonInteractive, MessageBoxesSaveDialogsAndModalDialogsTakeTheConfiguredAnswers)
{
    EXPECT_FALSE(UiIsNonInteractive());
    {
        Setting off("VANTARIS_NONINTERACTIVE", "0");
        EXPECT_FALSE(UiIsNonInteractive());
    }
    Setting on("VANTARIS_NONINTERACTIVE", "1");
    EXPECT_TRUE(UiIsNonInteractive());

    UiMessageBoxRequest request;
    request.text = "Replace the file?";
    EXPECT_EQ(UiNonInteractiveMessageBox(request), UiButton::Ok);
    const struct {
        const char* answer;
        UiButton button;
    } answers[] = {{"cancel", UiButton::Cancel}, {"yes", UiButton::Yes}, {"no", UiButton::No}, {"other", UiButton::Ok}};
    for (const auto& a : answers) {
        Setting answer("VANTARIS_MESSAGEBOX_ANSWER", a.answer);
        EXPECT_EQ(UiNonInteractiveMessageBox(request), a.button) << a.answer;
    }

    UiFileDialogRequest save;
    save.save = true;
    UiFileDialogAnswer chosen;
    EXPECT_FALSE(UiNonInteractiveFileDialog(save, &chosen));
    {
        Setting path("VANTARIS_SAVE_PATH", "/tmp/chosen.txt");
        ASSERT_TRUE(UiNonInteractiveFileDialog(save, &chosen));
        EXPECT_EQ(chosen.path, "/tmp/chosen.txt");
        UiFileDialogRequest open;
        EXPECT_FALSE(UiNonInteractiveFileDialog(open, &chosen));
    }

    RecordingDialog dialog;
    EXPECT_EQ(UiNonInteractiveModalAnswer(&dialog), kStatusCancelled);
    EXPECT_TRUE(dialog.hits.empty());
    Setting ok("VANTARIS_MODAL_ANSWER", "ok");
    dialog.answer = 0;
    EXPECT_EQ(UiNonInteractiveModalAnswer(&dialog), 0);
    ASSERT_EQ(dialog.hits.size(), 1u);
    EXPECT_EQ(dialog.hits[0].item, 1);
}

// A hook that answers kUiRunModalAsUsual leaves the dialog to its own modal
// loop, which ends when the dialog closes itself.
TEST(NonInteractive, AModalDialogLeftToItselfRunsItsOwnLoop)
{
    int calls = 0;
    static int* counter = nullptr;
    counter = &calls;
    const UiRunModalHook previous = UiSetRunModalHook([](TDialog*) -> int32_t {
        ++*counter;
        return kUiRunModalAsUsual;
    });
    RecordingDialog dialog;
    bool sawLoop = false;
    QTimer::singleShot(0, [&] {
        sawLoop = dialog.IsOpen();
        dialog.Close();
    });
    dialog.RunModal(0, nullptr);
    UiSetRunModalHook(previous);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sawLoop);
    EXPECT_FALSE(dialog.IsOpen());
    ProcessEvents();
}
