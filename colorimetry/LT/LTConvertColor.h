// Converting an LTColor to another colour-space code (spectra included), and
// the colour-space code helpers of the LT layer.
#pragma once
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "colorimetry/LT/LTColor.h"

// Out becomes the colour in the destination code (also after a failure);
// the first failing status. 20704 of the colour-transform module for
// destination 0, which converts nothing.
LTStatus LTConvertColor(ColorDataType destination, const LTColor& in, LTColor& out);

int32_t LTGetChannelCount(ColorDataType code);
// The four characters and a NUL into text (at least 5 bytes), a trailing
// blank kept ("Lab "). Returns text.
char* LTTagToText(ColorDataType code, char* text);
// The code of a text of 1 to 4 characters padded with blanks; 0 for an empty,
// missing or longer text.
ColorDataType LTTagFromText(const char* text);
