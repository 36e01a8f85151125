// The drawing colour of a curve or gamut by colour index: indices 2 to 7 are
// the framework's named colours red, green, blue, cyan, magenta and yellow,
// every other index the default drawing colour black.
#pragma once
#include "ui/Windows/UiTypes.h"

#include <cstdint>

void GetCurveColor(GfxColor* out, int32_t index);
