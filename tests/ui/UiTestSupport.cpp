// The QApplication of the framework's tests and the recording helpers.
#include "UiTestSupport.h"

#include "foundation/Objects/ObjectChain.h"
#include "foundation/Resources/Resources.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/WindowRegistry.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QWidget>

#include <cstring>

namespace {

// Test framework hooks that run once around the whole test run, so the tests share one
// QApplication.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so they must live as long as it does;
        // static storage ensures that.
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
        screenshot_test::SteadyCarets();
        // No test may wait for a real message box.
        UiSetMessageBoxHook([](const UiMessageBoxRequest&) { return UiButton::Ok; });
        ASSERT_EQ(ResSetFolder(VANTARIS_SOURCE_DIR "/tests/ui/data"), kStatusOk);
        // The first object of the chain for the whole run, as the program's
        // main object is: the head is never purged, so the first object a
        // test made would otherwise stay in the chain for the tests after it.
        if (KelGetFirstObject() == nullptr) anchor_ = new TKelObject;
    }
    void TearDown() override
    {
        // Torn down in reverse order of creation. The anchor is null if the chain already had an
        // object, and deleting null does nothing.
        delete anchor_;
        anchor_ = nullptr;
        delete application_;
        application_ = nullptr;
    }

private:
    QApplication* application_ = nullptr;
    TKelObject* anchor_ = nullptr;
};

// Initializing this constant registers the environment before main starts. The test framework
// takes ownership of the object, so nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

UiButton RecordBox(const UiMessageBoxRequest& request)
{
    MessageBoxRecorder::shown.push_back(request);
    return MessageBoxRecorder::answer;
}

} // namespace

std::vector<UiMessageBoxRequest> MessageBoxRecorder::shown;
UiButton MessageBoxRecorder::answer = UiButton::Ok;

// Replaces the current message box hook and keeps it for the destructor to put back. The list and
// the answer are static, so a new recorder also wipes what an earlier one recorded.
MessageBoxRecorder::MessageBoxRecorder() : previous(UiSetMessageBoxHook(RecordBox))
{
    shown.clear();
    answer = UiButton::Ok;
}

MessageBoxRecorder::~MessageBoxRecorder() { UiSetMessageBoxHook(previous); }


// Gives null when the dialog's handle has no dialog window. The dialog itself must not be null.
QWidget* ItemWidgetOf(TDialog* dialog, int16_t item)
{
    DialogWindow* window = UiDialogWindowOf(dialog->GetWindow());
    return window != nullptr ? window->ItemWidget(item) : nullptr;
}

QWidget* WindowWidgetOf(TDialog* dialog) { return UiWidgetOfHandle(dialog->GetWindow()); }

void ProcessEvents()
{
    // Handling one event can post others, so several passes let such follow-up work run too.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

int DifferingPixelsFromStored(QWidget* window, const std::string& storedPath)
{
    return screenshot_test::DifferingPixels(window, storedPath);
}

// Copies the values out of the event, so a test can check them after the event is gone. The event
// may be null, in which case only the item is filled in. The base class is not called; the test's
// preset answer is returned.
StatusCode RecordingDialog::ItemHit(TKelEvent* event, int16_t item)
{
    ItemHitRecord record;
    record.item = item;
    if (event != nullptr) {
        record.hasEvent = true;
        record.kind = event->kind;
        record.doubleClick = event->IsDoubleClick();
        record.notifyCode = event->GetNotifyCode();
        record.listNotification = event->GetListNotification();
        record.parameter = event->GetParameter();
    }
    hits.push_back(record);
    return answer;
}

StatusCode RecordingDialog::OnKeyDown(TKelEvent* event)
{
    keysDown.emplace_back(event->GetKey(), event->GetParameter());
    return kStatusOk;
}

StatusCode RecordingDialog::OnKeyUp(TKelEvent* event)
{
    keysUp.emplace_back(event->GetKey(), event->GetParameter());
    return kStatusOk;
}

StatusCode RecordingDialog::GetItemHelpText(int16_t, char* buffer, size_t size)
{
    // strncpy adds no terminator when the text fills the space, so the last byte is set by hand:
    // with size 4, "Help" becomes "Hel". The size must be at least 1, as size - 1 would wrap
    // around at 0.
    std::strncpy(buffer, helpText.c_str(), size - 1);
    buffer[size - 1] = '\0';
    return kStatusOk;
}

StatusCode RecordingDialog::OnIdle(TKelEvent*)
{
    if (onIdle) onIdle(this);
    return kStatusOk;
}

StatusCode RecordingDialog::Close()
{
    // A refused close still reports kStatusOk, so the caller cannot tell from the status that the
    // dialog stayed open.
    if (refuseClose) return kStatusOk;
    return TDialog::Close();
}
