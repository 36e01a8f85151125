// The window messages a framework dialog's procedures receive. The Qt bridge
// turns user input and window-system events into these messages, with the
// numbers and parameter packing of the classic window system, so a derived
// dialog's DialogProc and SubclassProc read as such procedures always have.
#pragma once
#include "ui/Windows/UiTypes.h"

#include <cstdint>
#include <string>

enum : uint32_t {
    kWmDestroy = 0x0002, kWmMove = 0x0003, kWmSize = 0x0005, kWmActivate = 0x0006, kWmPaint = 0x000F,
    kWmClose = 0x0010, kWmEraseBkgnd = 0x0014, kWmActivateApp = 0x001C, kWmSetCursor = 0x0020,
    kWmNotify = 0x004E, kWmHelp = 0x0053, kWmKeyDown = 0x0100, kWmKeyUp = 0x0101, kWmChar = 0x0102,
    kWmSysKeyDown = 0x0104, kWmSysKeyUp = 0x0105, kWmInitDialog = 0x0110, kWmCommand = 0x0111,
    kWmSysCommand = 0x0112, kWmTimer = 0x0113, kWmHScroll = 0x0114, kWmVScroll = 0x0115,
    kWmMouseMove = 0x0200, kWmLButtonDown = 0x0201, kWmLButtonUp = 0x0202, kWmLButtonDblClk = 0x0203,
    kWmSizing = 0x0214, kWmDropFiles = 0x0233,
};
// An owner-drawn item asks its control to paint it (wParam: the item).
enum : uint32_t { kWmDrawItem = 0x002B };

// WM_COMMAND notifications (high word of wParam).
enum : uint32_t {
    kBnClicked = 0, kLbnSelChange = 1, kCbnSelChange = 1, kLbnDblClk = 2, kCbnSetFocus = 3, kCbnSelEndOk = 9,
    kBnSetFocus = 6, kBnKillFocus = 7, kEnChange = 0x0300,
    // The user's typing in an edit is done (the edit's kill-focus, sent only
    // when the user typed into it since its text was last taken).
    kEnTypingDone = 0x0200,
};

// WM_NOTIFY codes.
enum : int32_t {
    kNmClick = -2, kNmDblClk = -3, kNmRClick = -5, kLvnItemChanged = -101, kLvnEndLabelEdit = -106,
    kUdnDeltaPos = -722, kTtnGetDispInfo = -520,
};

enum : uint32_t { kScClose = 0xF060, kWaInactive = 0, kWaActive = 1, kWaClickActive = 2, kSizeRestored = 0, kSizeMaximized = 2 };

inline uint32_t UiMakeWParam(uint32_t low, uint32_t high) { return (low & 0xffff) | (high << 16); }

// The record a WM_NOTIFY message points to (lParam).
struct UiNotifyRecord {
    UiWindow from = nullptr;   // the control
    int32_t item = 0;          // its item number
    int32_t code = 0;          // the notification
    int32_t delta = 0;         // up-down step
    int32_t row = -1;          // list-view row
    bool hasText = false;      // a label edit that produced a text
    std::string text;          // that text, or the tooltip text asked for
};

// The client point of a mouse message's lParam (x low, y high word).
inline uint32_t UiMakeLParamPoint(int32_t x, int32_t y)
{
    return (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}
