// Shared set-up of the framework's tests: one QApplication for the whole
// program (offscreen), the test templates' resource folder, hooks that answer
// message boxes and modal runs, and a dialog that records its handler calls.
#pragma once
#include <gtest/gtest.h>

#include "foundation/Objects/KelEvent.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Windows/UiHooks.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

// The widget of a dialog item (null when none).
QWidget* ItemWidgetOf(TDialog* dialog, int16_t item);
QWidget* WindowWidgetOf(TDialog* dialog);
// Lets queued events run.
void ProcessEvents();
// The number of pixels in which a window's screenshot, taken once the
// windows have settled, differs from the stored PNG; -1 when that is missing
// or of another size (see support/Screenshots.h).
int DifferingPixelsFromStored(QWidget* window, const std::string& storedPath);

// One ItemHit as the dialog saw it.
struct ItemHitRecord {
    int16_t item = 0;
    bool hasEvent = false;
    int32_t kind = 0;
    bool doubleClick = false;
    uint32_t notifyCode = 0;
    uint32_t listNotification = 0;
    intptr_t parameter = 0;
};

// Puts the object chain's head back when it leaves scope. A test's application
// object makes itself the head; declared right after that object, this
// restores the earlier head first, so the object then unlinks itself from the
// chain it joined instead of leaving the chain pointing at it.
class ChainHeadRestore {
public:
    explicit ChainHeadRestore(TKelObject* head) : head_(head) {}
    ~ChainHeadRestore() { KelSetFirstObject(head_); }
    ChainHeadRestore(const ChainHeadRestore&) = delete;
    ChainHeadRestore& operator=(const ChainHeadRestore&) = delete;

private:
    TKelObject* head_;
};

class RecordingDialog : public TDialog {
public:
    explicit RecordingDialog(int16_t number = 900) { SetDialogNumber(number); }
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode OnKeyDown(TKelEvent* event) override;
    StatusCode OnKeyUp(TKelEvent* event) override;
    StatusCode GetItemHelpText(int16_t item, char* buffer, size_t size) override;
    StatusCode OnIdle(TKelEvent* event) override;
    StatusCode Close() override;

    std::vector<ItemHitRecord> hits;
    std::vector<std::pair<uint8_t, intptr_t>> keysDown, keysUp;
    StatusCode answer = 0;        // what ItemHit answers
    std::string helpText;
    bool refuseClose = false;
    std::function<void(RecordingDialog*)> onIdle;
};

// Records the message boxes shown and answers them.
struct MessageBoxRecorder {
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    static std::vector<UiMessageBoxRequest> shown;
    static UiButton answer;
    UiMessageBoxHook previous;
};
