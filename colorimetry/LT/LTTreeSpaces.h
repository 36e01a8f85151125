// The property-list items the colour transforms share: the class name and
// the source and destination codes as four characters.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "colorimetry/LT/LTStatus.h"

struct PropertyList;

// "Type", "SrcSpace" and "DstSpace"; stops at the first failing item.
LTStatus LTWriteTypeAndSpaces(PropertyList* tree, const char* type, ColorDataType source,
                              ColorDataType destination);
// The code under the key; 0 when it is missing or no code text.
ColorDataType LTReadSpace(const PropertyList* tree, const char* key);
