// What the library needs of a window system while it has none: the owner of
// its dialogs and prompts, the cursor, and OK/Cancel prompts. Without a person
// to ask, every OK/Cancel prompt answers Cancel, so nothing is confirmed
// unseen; tests script the answers.
#pragma once
#include "foundation/StatusCode.h"

#include <cstddef>
#include <cstdint>

enum : int32_t {
    kMeasureBoxInformation = 0,
    kMeasureBoxError = 1,
    kMeasureBoxOkCancel = 2,
};

// 0 for OK, 20002 for Cancel (an information or error box answers 0).
StatusCode MeasureUiMessageBox(const char* text, int32_t kind);
void MeasureUiCursorSetArrow();
void MeasureUiSetOwnerWindow(void* window);
void* MeasureUiOwnerWindow();
// Tests: the answers of the next OK/Cancel prompts, in order; afterwards
// Cancel again. The texts asked are counted.
void MeasureUiScriptAnswers(const StatusCode* answers, size_t count);
size_t MeasureUiPromptCount();
