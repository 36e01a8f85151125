// A loop that lets the event loop run while it holds what a window shows or
// keeps: the rotation of a 3-D view holds the view's camera, a filter run
// lends the window's kept content to the filter and puts its result in
// place of the content. Whatever the user or another window does meanwhile
// reaches the window from inside that loop, so the loop registers itself on
// the window for its duration and the window meets every such action in one
// way:
// - a loop that may end early (kLoopEndsOnAction, the rotation) is asked to
//   end, and the action is carried out at once: the loop looks at nothing of
//   the window any more once asked, so the action may free or replace what
//   it held;
// - a loop that must run to its end (kLoopRefusesActions, a filter run)
//   makes the window refuse the action: its commands count as disabled and
//   are turned away, its mouse presses, item hits and drops are ignored.
// Either way the window refuses to close while a loop holds it. Paints,
// idle time, key presses, moves and resizes pass: they only show what the
// window holds. The window's own housekeeping commands (the front window,
// help, menu enabling, topmost) pass as well.
#pragma once
#include <cstdint>

class TDialog;
class TKelEvent;

enum class DialogLoopKind { kLoopEndsOnAction, kLoopRefusesActions };

class TDialogLoop {
public:
    // Registers the loop on the window (null: none) and keeps the window
    // referenced until the loop ends.
    TDialogLoop(TDialog* window, DialogLoopKind kind);
    ~TDialogLoop();
    TDialogLoop(const TDialogLoop&) = delete;
    TDialogLoop& operator=(const TDialogLoop&) = delete;

    // Whether an action on the window asked the loop to end: from then on it
    // must touch nothing it held.
    bool EndRequested() const { return endRequested_; }

private:
    friend class TDialog;
    TDialog* window_;
    DialogLoopKind kind_;
    bool endRequested_ = false;
    TDialogLoop* outer_ = nullptr; // a loop of the same window that this one runs inside
};

// Whether some window is held by a loop now, or by a modal interaction that
// runs its own event loop below one of its commands (UiModalRunActive):
// Quit is refused then, and a quit asked for by a script waits.
bool UiAnyDialogLoopRunning();
