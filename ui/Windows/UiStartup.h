// Start-up of the window system for the program and the instrument library:
// main() chooses the window system before the application object exists;
// the shell installs the Qt platform services (with the key filter that
// hands key messages to the front dialog) once QApplication runs.
#pragma once

// Picks the X11 window system unless QT_QPA_PLATFORM chooses one: under
// Wayland no program may place its windows. A run without a user where no
// display is named (neither DISPLAY nor WAYLAND_DISPLAY: a server, a CI job)
// draws offscreen instead, so that it runs at all.
void UiChooseWindowSystem(bool withoutUser);
// The Qt platform that choice sets for the present environment, or null
// where the user named one (QT_QPA_PLATFORM) and it is kept.
const char* UiWindowSystemFor(bool withoutUser);
// The Qt platform services, made at the first call, with the application's
// key filter (once QApplication runs); install them with PlatformInstall.
class PlatformServices;
PlatformServices* UiPlatformServices();
// Restores the headless services and removes the key filter.
void UiRemovePlatformServices();
