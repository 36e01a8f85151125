// Drawing on the current port: one port per module, a window's backing image
// with a foreground and background colour, pen style, clipping and text, in
// the manner of a classic graphics port. Outlines follow the rules of the
// classic window system: a line omits its end pixel, a frame ends at right - 1
// and bottom - 1.
#pragma once
#include "foundation/System/StatusCode.h"
#include "ui/Windows/UiTypes.h"

#include <cstdint>

// An opaque drawing context: the backing image of a window or a screen.
struct UiDrawContext;
using UiDC = UiDrawContext*;
// A saved clip region (owned by whoever holds it until GfxRestoreClip).
struct UiClipRegion;

// Geometry.
void GfxSetRGB(GfxColor* out, uint8_t red, uint8_t green, uint8_t blue);
void GfxSetPoint(GfxPoint* out, int32_t h, int32_t v);
bool GfxPointInRect(GfxPoint point, const GfxRect* rect);
void GfxInsetRect(GfxRect* rect, int32_t dh, int32_t dv);
void GfxOffsetRect(GfxRect* rect, int32_t dh, int32_t dv);
// 0, 0 and the primary screen's height and width.
void GfxGetScreenRect(GfxRect* out);
// The cursor position in screen coordinates.
void GfxGetMouse(GfxPoint* out);
UiWindow UiWindowFromPoint(GfxPoint point);

// The port.
void GfxSetPort(UiWindow window);
UiWindow GfxGetPort();
UiDC GfxGetDC();
void GfxSetForeColor(const GfxColor* color);
void GfxGetForeColor(GfxColor* out);
void GfxSetBackColor(const GfxColor* color);
void GfxGetBackColor(GfxColor* out);
// 1 solid, 2 dashed, 3 dotted; other values keep the style.
void GfxSetPenStyle(int32_t style);
void GfxSetPixel(GfxPoint point);
void GfxMoveTo(GfxPoint point);
void GfxLineTo(GfxPoint point);
void GfxLine(GfxPoint from, GfxPoint to);
void GfxFrameRect(const GfxRect* rect);
void GfxFrameOval(const GfxRect* rect);
void GfxPaintOval(const GfxRect* rect);
void GfxFillRect(const GfxRect* rect);
void GfxEraseRect(const GfxRect* rect);
void GfxFillPolygon(int32_t count, const GfxPoint* points);
// Mode 0 intersects the clipping with the rectangle, 1 excludes it, 2
// replaces the clipping by it.
void GfxClipRect(GfxPoint topLeft, GfxPoint bottomRight, int32_t mode);
UiClipRegion* GfxSaveClip();
void GfxRestoreClip(UiClipRegion* region);
// Font kind 0 the system font, 1 the fixed font, 4 the GUI font, else the
// window's own; background mode 1 opaque, 0 unchanged, else transparent;
// alignment 0 left, 1 right, 2 centred; the end of a long text is elided.
void GfxDrawText(GfxPoint topLeft, GfxPoint bottomRight, const char* text, int32_t ignored, int32_t backgroundMode,
                 int32_t fontKind, int32_t alignment);

// Reads one pixel of a window's backing image (tests and colour pickers).
bool GfxGetPixelOf(UiWindow window, int32_t x, int32_t y, GfxColor* out);

// Cursors: 0 and 1 the arrow, 2 a cross, 11 size-all, 3 to 10 and 12 to 17 the
// program's own cursors 901 to 910; anything else the arrow.
void CursorSetWait();
void CursorSetArrow();
void CursorSetKind(int32_t kind);
// The cursor resource of a kind (901..910), 0 for a system cursor; -1 wait,
// -2 none (tests and the dialog's cursor kinds).
int32_t CursorResourceOfKind(int32_t kind);
