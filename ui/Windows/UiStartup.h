// Start-up of the window system for the program and the instrument library:
// main() chooses the window system before the application object exists;
// the shell installs the Qt platform services (with the key filter that
// hands key messages to the front dialog) once QApplication runs.
#pragma once

// Picks the X11 window system unless QT_QPA_PLATFORM chooses one: under
// Wayland no program may place its windows.
void UiChooseWindowSystem();
// The Qt platform services, made at the first call, with the application's
// key filter (once QApplication runs); install them with PlatformInstall.
class PlatformServices;
PlatformServices* UiPlatformServices();
// Restores the headless services and removes the key filter.
void UiRemovePlatformServices();
