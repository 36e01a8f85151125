// The conversion of read values into the caller's colour.
#include "measuring/XRite/XRiteColor.h"

#include "colorimetry/Spaces/ColorConvert.h"

#include <cstring>

// Wraps three instrument values in a typed colour and lets ColorConvert change the space, touching
// the caller's colour only after success. XYZ measured against an equal white is rescaled to D50
// beforehand, as a separate step.
StatusCode XRiteStoreColor(ColorDataType source, const double in[3], ColorDataType space, ColorValue* color)
{
    if (color == nullptr || in == nullptr) return kStatusIllegalArgument;
    ColorValue read{};
    read.values[0] = in[0];
    read.values[1] = in[1];
    read.values[2] = in[2];
    read.type = source;
    double converted[kColorValueChannels] = {};
    const StatusCode status = ColorConvert(source, read, space, converted);
    if (status != kStatusOk) return status;
    std::memcpy(color->values, converted, sizeof converted);
    color->type = space;
    return kStatusOk;
}

void XRiteScaleToD50(double xyz[3])
{
    // White (100, 100, 100) becomes (96.42, 100, 82.49); Y needs no factor.
    xyz[0] = xyz[0] * 96.42 / 100.0;
    xyz[2] = xyz[2] * 82.49 / 100.0;
}
