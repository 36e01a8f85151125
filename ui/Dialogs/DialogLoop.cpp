// The loops that hold a window while the event loop runs: registering them
// on their window, and how the window meets an action meanwhile.
#include "ui/Dialogs/DialogLoop.h"

#include "foundation/Objects/KelEvent.h"
#include "ui/Dialogs/Dialog.h"

namespace {

int32_t g_runningLoops = 0;

// The window's own commands that change nothing it shows or keeps: help,
// menu enabling, bringing it to the front, its settings and topmost state.
bool IsHousekeeping(int32_t command)
{
    switch (command) {
    case 312: case 400: case 405: case 407: case 408: case 409:
        return true;
    default:
        return false;
    }
}

} // namespace

TDialogLoop::TDialogLoop(TDialog* window, DialogLoopKind kind) : window_(window), kind_(kind)
{
    if (window_ == nullptr) return;
    window_->Retain();
    outer_ = window_->loop_;
    window_->loop_ = this;
    ++g_runningLoops;
    // What the menus enable changes with the loop, and back after it.
    UiSetMenusDirty();
}

TDialogLoop::~TDialogLoop()
{
    if (window_ == nullptr) return;
    --g_runningLoops;
    // Loops end in the reverse order of their start: each is the innermost.
    window_->loop_ = outer_;
    UiSetMenusDirty();
    window_->Release();
}

bool UiAnyDialogLoopRunning() { return g_runningLoops > 0 || UiModalRunActive(); }

// ---- the window's side -------------------------------------------------------

bool TDialog::HeldByRefusingLoop() const
{
    for (const TDialogLoop* loop = loop_; loop != nullptr; loop = loop->outer_)
        if (loop->kind_ == DialogLoopKind::kLoopRefusesActions) return true;
    return false;
}

bool TDialog::AdmitAction()
{
    if (HeldByRefusingLoop()) return false;
    for (TDialogLoop* loop = loop_; loop != nullptr; loop = loop->outer_) loop->endRequested_ = true;
    return true;
}

bool TDialog::IsCommandRefused(TKelEvent* event)
{
    if (event == nullptr) return false;
    const int32_t command = event->GetCommandCode();
    // A modal run over the window is part of a command that still uses it.
    if (command == 404 && window_ != nullptr && UiWindowHeldByModalRun(window_)) return true;
    if (loop_ == nullptr) return false;
    // Closing takes the window from under the loop, also on a quit.
    if (command == 404) return true;
    // A command for every object is none of the window's actions.
    if (event->target == nullptr || IsHousekeeping(command)) return false;
    return HeldByRefusingLoop();
}

bool TDialog::AdmitCommand(TKelEvent* event)
{
    if (event == nullptr || event->kind != kKelEventCommand) return true;
    if (IsCommandRefused(event)) return false;
    if (loop_ == nullptr) return true;
    if (event->target != nullptr && !IsHousekeeping(event->GetCommandCode())) return AdmitAction();
    return true;
}
