// The few services of the desktop that the layers below the user interface
// need: clock, keyboard and cursor state, message pump, beep, opening a
// document, the clipboard, the screens and the display profile. A headless
// default answers them without a display; the Qt shell installs its own
// implementation at start-up.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PlatformMonitor {
    int32_t left = 0, top = 0, right = 0, bottom = 0;              // whole screen
    int32_t workLeft = 0, workTop = 0, workRight = 0, workBottom = 0; // without panels
    bool primary = false;
    std::string name;
};

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // Milliseconds of a monotonic clock.
    virtual uint64_t TickCount();
    // True while the key of a framework key code is held down.
    virtual bool IsKeyDown(int frameworkKeyCode);
    // The mouse position in screen coordinates.
    virtual void CursorPosition(int32_t* x, int32_t* y);
    // Handles every waiting window-system event.
    virtual void PumpMessages();
    // A beep of tenths x 100 ms.
    virtual void Beep(int tenths);
    // Opens a document with the desktop's application for it (never through a
    // shell command line), a relative path taken in the current folder. Does
    // not wait for the application; 20204 when it cannot be started.
    virtual StatusCode OpenDocument(const char* path);

    // Clipboard: "TEXT" is plain text; any other name is a registered format
    // such as "CXF".
    virtual bool ClipboardHasFormat(const char* format);
    virtual StatusCode ClipboardSet(const char* format, const void* data, size_t size);
    virtual StatusCode ClipboardGet(const char* format, std::string* data);

    // The screens, the primary one first.
    virtual std::vector<PlatformMonitor> Monitors();
    // The position in Monitors() of the screen showing most of a window (the
    // nearest one when it shows on none); -1 for an unknown window. The window
    // is whatever the user-interface layer uses to name its windows.
    virtual int MonitorOfWindow(const void* window);
    // The ICC profile the desktop assigns to a screen (-1 the main one);
    // 20206 when it names none.
    virtual StatusCode DisplayProfile(int screen, std::string* path);
    // The video card's gamma ramp of the display output of that device name,
    // at the card's own size; 20005 where the desktop does not tell it.
    virtual StatusCode DisplayGammaRamp(const char* output, std::vector<uint16_t>* red, std::vector<uint16_t>* green,
                                        std::vector<uint16_t>* blue);
};

// The installed services (the headless default until something is installed).
PlatformServices& Platform();
// Installs services; null restores the headless default. The caller keeps
// ownership and keeps the object alive while it is installed.
void PlatformInstall(PlatformServices* services);

// The mouse as the handler of a mouse event means it. While the user
// interface hands a press, a move or a release to its handler, the mouse is
// where that event happened, not where it has gone since the event was
// queued: a press followed at once by a move acts on what was pressed. Once
// the handler runs the event loop itself (a drag that follows the mouse, a
// modal dialog), the mouse is read live again. Scopes nest: the innermost
// one gives the position unless the event loop has run since it began.
class PlatformMouseEvent {
public:
    // Screen coordinates of the event.
    PlatformMouseEvent(int32_t x, int32_t y);
    ~PlatformMouseEvent();
    PlatformMouseEvent(const PlatformMouseEvent&) = delete;
    PlatformMouseEvent& operator=(const PlatformMouseEvent&) = delete;
    // The event loop runs again: every event being handled gives up its
    // position.
    static void EventLoopRuns();

private:
    friend void PlatformMousePosition(int32_t* x, int32_t* y);
    int32_t x_, y_;
    bool live_ = false;
    PlatformMouseEvent* outer_;
};
// The mouse position in screen coordinates as a handler means it: the event's
// while one is handled (see above), else the cursor's position now.
void PlatformMousePosition(int32_t* x, int32_t* y);
