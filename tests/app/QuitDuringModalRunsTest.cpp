// Ctrl+Q and then Ctrl+W pressed as a person presses them while a chart or
// picture window's command waits for a modal interaction it opened (a
// dialog, a question, a file dialog): the quit waits for the interaction,
// Close closes a modal dialog but not the window under a question, the
// command ends on its window as it would have, and nothing is closed under
// it.
#include "DocumentTestSupport.h"

#include "app/shell/MainFrame.h"
#include "app/shell/ProgramServices.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/UiHooks.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

namespace {

class QuitDuringModalRuns : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallProgramServices();
        frame_ = CreateMainFrame(nullptr, true, main_->GetFlags(), nullptr);
        BuildMenus();
        // Every interaction runs for real, as in front of a person.
        previousModal_ = UiSetRunModalHook(nullptr);
        previousFileDialog_ = UiSetFileDialogHook(nullptr);
    }
    void TearDown() override
    {
        UiSetFileDialogHook(previousFileDialog_);
        UiSetRunModalHook(previousModal_);
        DocumentFixture::TearDown();
        delete frame_;
    }

    CMainFrame* frame_ = nullptr;
    UiRunModalHook previousModal_ = nullptr;
    UiFileDialogHook previousFileDialog_ = nullptr;
};

// Presses the keys into each modal interaction that comes up until the
// command it belongs to has returned: Ctrl+Q into the first one, then
// Escape into every one. Looks again at every pass of the event loop.
struct ModalKeys {
    void Watch()
    {
        QTimer::singleShot(0, [this] {
            if (finished) return;
            if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible()) {
                QWidget* target = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
                if (!quitPressed) {
                    quitPressed = true;
                    QTest::keyPress(target, Qt::Key_Q, Qt::ControlModifier);
                    QTest::keyRelease(target, Qt::Key_Q, Qt::ControlModifier);
                    quitWasEnabled = UiGetMainObject()->IsCommandCodeEnabled(210);
                    frameStayed = AppMainFrame() != nullptr && AppMainFrame()->isVisible();
                    // Close (Ctrl+W) reaches the window in front: a modal
                    // dialog of the framework closes, a window under an
                    // alert or a file dialog stays.
                    if (QApplication::activeModalWidget() == modal) {
                        target = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
                        QTest::keyPress(target, Qt::Key_W, Qt::ControlModifier);
                        QTest::keyRelease(target, Qt::Key_W, Qt::ControlModifier);
                    }
                    if (QApplication::activeModalWidget() != modal) {
                        Watch();
                        return;
                    }
                    target = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
                }
                QTest::keyClick(target, Qt::Key_Escape);
            }
            Watch();
        });
    }
    bool finished = false;
    bool quitPressed = false;
    bool quitWasEnabled = true;
    bool frameStayed = false;
};

} // namespace

TEST_F(QuitDuringModalRuns, CtrlQInAModalInteractionOfAChartOrPictureWindowWaitsForIt)
{
    enum class Content { Chart, PlainChart, Picture };
    const struct {
        const char* interaction;
        Content content;  // a Lab chart with device values, one without, a picture
        int32_t command;
        bool selected;    // a patch selected first
        bool modified;    // the document changed first
        bool realAlerts;  // the questions asked by a real alert
    } cases[] = {
        {"Add Gradient", Content::PlainChart, 1525, false, false, false},
        {"New Patches", Content::Chart, 1507, false, false, false},
        {"Rename", Content::Chart, 313, true, false, false},
        {"Save as", Content::Chart, 205, false, false, false},
        {"Export", Content::Chart, 213, false, false, false},
        {"the question on closing a changed chart", Content::Chart, 404, false, true, true},
        {"the alert of Dot Gains without reference data", Content::PlainChart, 1141, false, false, true},
        {"Save as, picture", Content::Picture, 205, false, false, false},
        {"the question on closing a changed picture", Content::Picture, 404, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interaction);
        THandleColor* document = c.content == Content::Picture ? static_cast<THandleColor*>(MakeSmallPicture())
                                 : c.content == Content::Chart ? static_cast<THandleColor*>(MakeChartWithDeviceValues())
                                                               : static_cast<THandleColor*>(MakeLabDocument(20, 5));
        TTestChartDialog* window = OpenWindowOn(document, c.content == Content::Picture ? "Picture" : "FOGRA39L");
        ASSERT_NE(window, nullptr);
        if (c.selected) window->SetSelected(3, true);
        if (c.modified) window->GetDocument()->SetModified(1);
        window->Activate();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        TKelEvent enabling;
        enabling.SetCommandCode(static_cast<int16_t>(c.command));
        ASSERT_TRUE(window->IsCommandEnabled(&enabling));
        const int32_t count = window->GetDocument()->GetCount();

        const UiMessageBoxHook previousBox = c.realAlerts ? UiSetMessageBoxHook(nullptr) : nullptr;
        ModalKeys keys;
        keys.Watch();
        KelSendCommandTo(window, static_cast<int16_t>(c.command), 0);
        keys.finished = true;
        if (c.realAlerts) UiSetMessageBoxHook(previousBox);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

        EXPECT_TRUE(keys.quitPressed);
        EXPECT_FALSE(keys.quitWasEnabled);
        EXPECT_TRUE(keys.frameStayed);
        EXPECT_TRUE(frame_->isVisible());
        EXPECT_FALSE(UiModalRunActive());
        ASSERT_EQ(DialogIfOpen(window), window);
        // Cancelled, the command changed nothing.
        EXPECT_EQ(window->GetDocument()->GetCount(), count);
        EXPECT_TRUE(UiGetMainObject()->IsCommandCodeEnabled(210));
        CloseAllDocumentWindows();
    }
}
