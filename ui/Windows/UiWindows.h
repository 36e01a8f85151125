// The framework's window globals (menu window, main window, default owner),
// window placement saved in property lists, icons, the message pump of one
// window and the wildcard resolution of paths.
#pragma once
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"
#include "ui/Windows/UiTypes.h"

#include <functional>
#include <string>

void UiSetMenuWindow(UiWindow window);
UiWindow UiGetMenuWindow();
void UiSetMainWindow(UiWindow window);
UiWindow UiGetMainWindow();
// The main window that the program of this process set, found through the
// window system (so also from a loaded library); null without one or when
// called outside the window system's thread.
UiWindow UiFindProgramMainWindow();
// Asks the main window to close (the quit command).
void UiCloseMainWindow();
void UiSetOwnerWindow(UiWindow window);
UiWindow UiGetOwnerWindow();
// The current folder followed by the separator (a static buffer).
const char* UiGetCurrentFolder();
void UiGetWindowRect(UiWindow window, GfxRect* out);
StatusCode UiMoveWindowToRect(const GfxRect* rect, UiWindow window);
// "%d %d %d %d" (left, top, right, bottom) under the key; 20003 without
// window or list.
StatusCode UiSaveWindowRect(UiWindow window, PropertyList* list, const char* key);
// Restores a saved rectangle that lies wholly on the primary screen; with
// keepSize only its top-left corner.
StatusCode UiRestoreWindowRect(UiWindow window, const PropertyList* list, const char* key, bool keepSize);
StatusCode UiGrowWindow(UiWindow window, int32_t dw, int32_t dh);
// Gives the window the icon of a number; 21201 when there is none.
StatusCode UiSetWindowIcon(UiWindow window, int32_t iconNumber);
// Runs the task from the event loop after the milliseconds, once every
// handler now running has returned; at once when there is no event loop.
void UiRunLater(std::function<void()> task, int milliseconds = 0);
// Handles one waiting event when it is a paint or belongs to the window;
// other windows' input and timer ticks are dropped. True when one was taken.
bool UiPumpMessageFor(UiWindow window);
// The path with its file-name pattern replaced by the first match; 20215 past
// 1023 characters, 20206 when nothing matches.
StatusCode PathResolveWildcard(std::string* path);
// The rectangle of an item of another window in that window's client
// coordinates; false when there is no such item.
bool UiGetWindowItemRect(UiWindow window, int16_t item, GfxRect* out);
