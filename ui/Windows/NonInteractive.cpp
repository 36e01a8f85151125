/*
 * Answers message boxes, file dialogs and modal runs from environment variables, read again at
 * each question, so a changed setting counts from the next prompt on. Values are compared exactly:
 * "Yes" with a capital matches nothing and gives Ok.
 */
#include "ui/Windows/NonInteractive.h"

#include "foundation/System/StatusCode.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool UiIsNonInteractive()
{
    const char* value = std::getenv("VANTARIS_NONINTERACTIVE");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

UiButton UiNonInteractiveMessageBox(const UiMessageBoxRequest& request)
{
    std::fprintf(stderr, "message: %s\n", request.text.c_str());
    std::fflush(stderr);
    const char* answer = std::getenv("VANTARIS_MESSAGEBOX_ANSWER");
    if (answer == nullptr) return UiButton::Ok;
    if (std::strcmp(answer, "cancel") == 0) return UiButton::Cancel;
    if (std::strcmp(answer, "yes") == 0) return UiButton::Yes;
    if (std::strcmp(answer, "no") == 0) return UiButton::No;
    return UiButton::Ok;
}

bool UiNonInteractiveFileDialog(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
{
    const char* path = std::getenv("VANTARIS_SAVE_PATH");
    // The request must be a save and the path non-empty; otherwise the answer is left untouched.
    if (!request.save || path == nullptr || path[0] == '\0' || answer == nullptr) return false;
    answer->path = path;
    return true;
}

int32_t UiNonInteractiveModalAnswer(TDialog* dialog)
{
    const char* answer = std::getenv("VANTARIS_MODAL_ANSWER");
    if (dialog == nullptr || answer == nullptr || std::strcmp(answer, "ok") != 0) return kStatusCancelled;
    // The item is hit without an event. A failing status becomes the answer itself, otherwise the
    // result the dialog then holds.
    const StatusCode status = dialog->ItemHit(nullptr, 1);
    return status != kStatusOk ? status : dialog->GetResult();
}
