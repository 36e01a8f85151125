// The class name and codes of a colour transform in its property list.
#include "colorimetry/LT/LTTreeSpaces.h"

#include "colorimetry/LT/LTConvertColor.h"
#include "foundation/PropertyLists/PropertyList.h"

// A colour code travels through the property list as text, converted on the way out and back in.
// One buffer of four characters and a terminator serves both codes, so each item must be stored
// before the next conversion.
LTStatus LTWriteTypeAndSpaces(PropertyList* tree, const char* type, ColorDataType source,
                              ColorDataType destination)
{
    char text[5];
    StatusCode status = PListSetString(tree, "Type", type);
    if (status == kStatusOk) status = PListSetString(tree, "SrcSpace", LTTagToText(source, text));
    if (status == kStatusOk) status = PListSetString(tree, "DstSpace", LTTagToText(destination, text));
    return status;
}

ColorDataType LTReadSpace(const PropertyList* tree, const char* key)
{
    return LTTagFromText(PListGetString(tree, key, ""));
}
