// The answers of a non-interactive run (tests and developers), switched by
// environment settings that users never need (see app/shell/TestMode.h for
// the whole list). The program and the instrument library, which carries its
// own copy of the window framework, install them into their framework alike,
// so that a prompt of either is answered the same way.
#pragma once
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/UiHooks.h"

#include <cstdint>

class TDialog;

// VANTARIS_NONINTERACTIVE is set (and not "0").
bool UiIsNonInteractive();
// Prints the text on stderr and gives VANTARIS_MESSAGEBOX_ANSWER (ok, cancel,
// yes or no; ok by default).
UiButton UiNonInteractiveMessageBox(const UiMessageBoxRequest& request);
// Save dialogs choose VANTARIS_SAVE_PATH when it is set; every other file
// dialog is cancelled.
bool UiNonInteractiveFileDialog(const UiFileDialogRequest& request, UiFileDialogAnswer* answer);
// Modal dialogs are cancelled (20002), or answered with their item 1 (OK)
// when VANTARIS_MODAL_ANSWER is "ok".
int32_t UiNonInteractiveModalAnswer(TDialog* dialog);
