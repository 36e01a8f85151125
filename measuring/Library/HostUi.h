// What the library asks of the window framework: the owner of its dialogs and
// prompts, the cursor, and prompts. They go to the library's own copy of the
// framework; without a window system an OK/Cancel prompt answers Cancel, so
// nothing is confirmed unseen.
#pragma once
#include "foundation/System/StatusCode.h"
#include "ui/Windows/UiTypes.h"

#include <cstdint>

enum : int32_t {
    kMeasureBoxInformation = 0,
    kMeasureBoxError = 1,
    kMeasureBoxOkCancel = 2,
};

// 0 for OK, 20002 for Cancel (an information or error box answers 0).
StatusCode MeasureUiMessageBox(const char* text, int32_t kind);
void MeasureUiCursorSetArrow();
void MeasureUiSetOwnerWindow(UiWindow window);
UiWindow MeasureUiOwnerWindow();
