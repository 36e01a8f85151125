// The framework's geometry, colour and window types: a packed point, a
// rectangle of four signed 16-bit values, a colour of three bytes and the
// opaque window handle. No type of the window system shows through them.
#pragma once
#include <cstdint>

// Horizontal coordinate in the high 16 bits, vertical in the low 16 bits,
// both signed. A size travels the same way (width, height).
using GfxPoint = uint32_t;

struct GfxRect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

struct GfxColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

inline bool operator==(const GfxRect& a, const GfxRect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
inline bool operator==(const GfxColor& a, const GfxColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

inline GfxPoint GfxMakePoint(int32_t h, int32_t v)
{
    return (static_cast<uint32_t>(static_cast<uint16_t>(h)) << 16) | static_cast<uint16_t>(v);
}
inline int16_t GfxPointH(GfxPoint point) { return static_cast<int16_t>(point >> 16); }
inline int16_t GfxPointV(GfxPoint point) { return static_cast<int16_t>(point & 0xffff); }

// A window of the framework: an opaque handle, never reused within a run.
struct UiWindowRecord;
using UiWindow = UiWindowRecord*;

// The framework's default dialog colour.
inline constexpr GfxColor kUiDefaultDialogColor{212, 208, 200};
