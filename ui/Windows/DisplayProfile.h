// The ICC profile of the display a window is on: the profile the window
// system attaches to the screen, else the one named in the user's settings,
// else a bare default name. The settings are only read here.
#pragma once
#include "foundation/System/StatusCode.h"
#include "ui/Windows/Gfx.h"

#include <cstddef>
#include <cstdint>

// Buffers of the lookup hold a path of at most 1023 bytes and its NUL.
inline constexpr size_t kDisplayProfileNameSize = 1024;
// The name the lookup answers when nothing names a profile.
inline constexpr char kDefaultDisplayProfileName[] = "DisplayProfile.icc";

// The profile of a screen (its number; -1 the main display) into the buffer
// (1024 bytes). Always 0: the buffer holds at least the default name.
StatusCode GetDisplayProfileName(char* buffer, int32_t screen);
// The window system's profile of the screen a drawing context names (null:
// the main display); its status (21201 when no screen can be had).
StatusCode GetScreenIcmProfile(char* buffer, UiDC context);
// The user's setting "Monitor Profile" of "Software\Kelo\Common"; minus
// ENOENT when it is not set, 20215 when it does not fit the buffer.
StatusCode ReadMonitorProfileSetting(char* buffer);
// The machine-wide monitor profile of another vendor's key, which lies outside
// the settings store: it is never found here.
StatusCode ReadAdobeMonitorProfile(char* buffer);
