// The seven-entry curve palette.
#include "ui/Displays/CurveColor.h"

namespace {

// Entry 0 is the default drawing colour; entries 1 to 6 the named colours.
constexpr GfxColor kCurvePalette[7] = {
    {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0},
};

} // namespace

void GetCurveColor(GfxColor* out, int32_t index)
{
    if (out == nullptr) return;
    *out = index >= 2 && index <= 7 ? kCurvePalette[index - 1] : kCurvePalette[0];
}
