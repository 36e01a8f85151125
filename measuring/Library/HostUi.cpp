// The library's prompts, cursor and owner window, through the framework.
#include "measuring/Library/HostUi.h"

#include "ui/Dialogs/Alerts.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/UiWindows.h"

// The framework's answer counts only for an OK/Cancel prompt; for the other kinds it is dropped,
// so callers never take a closed information or error box for a Cancel.
StatusCode MeasureUiMessageBox(const char* text, int32_t kind)
{
    const StatusCode answer = UiMessageBox(text, kind, nullptr, nullptr, 0, 1);
    return kind == kMeasureBoxOkCancel ? answer : StatusCode{kStatusOk};
}

void MeasureUiCursorSetArrow() { CursorSetArrow(); }

void MeasureUiSetOwnerWindow(UiWindow window) { UiSetOwnerWindow(window); }

UiWindow MeasureUiOwnerWindow() { return UiGetOwnerWindow(); }
