// LTConvertColor: colour codes through the conversion hub, into and out of
// spectra through the colour basis and the D50 integration.
#include "colorimetry/LT/LTConvertColor.h"

#include <algorithm>
#include <cstring>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"

namespace {

// Converts one colour by choosing a path from its own code and the destination. Pairs without
// spectra go straight through ColorConvert, a spectrum as destination is built by way of XYZ, and
// a spectrum as source is integrated directly into the destination code. ValueOf supplies the
// zero-filled ColorValue that ColorConvert takes.
ColorValue ValueOf(const LTColor& colour)
{
    ColorValue value = {};
    colour.GetColorValue(value.values);
    value.type = colour.GetColorSpace();
    return value;
}

}  // namespace

LTStatus LTConvertColor(ColorDataType destination, const LTColor& in, LTColor& out)
{
    // Working on a copy lets in and out be the same object, as they are when LTColorTrafo::Apply
    // calls ApplyColor.
    LTColor copy(in);
    LTStatus status = 0;
    // Tested before the equality below, so a colour without code and destination 0 is refused
    // instead of passing as already converted.
    if (destination == kColorNone) {
        status = kLTColorTrafoNoCode;
    } else if (copy.GetColorSpace() == destination) {
        // Nothing to convert.
    } else if (destination == kColorSpkt) {
        ColorValue xyz = {};
        status = ColorConvert(copy.GetColorSpace(), ValueOf(copy), kColorXYZ, xyz.values);
        Spectrum spectrum{};
        // Each step runs only after the one before succeeded. If either of the first two fails,
        // copy still holds the input, and that is what out receives.
        if (status == 0) status = SpectrumFromColor(kColorXYZ, xyz, &spectrum);
        if (status == 0) status = copy.SetColor(kColorSpkt, spectrum.data());
    } else if (copy.GetColorSpace() == kColorSpkt) {
        Spectrum spectrum;
        std::copy(copy.GetData(), copy.GetData() + kSpectrumBands, spectrum.begin());
        ColorValue value = {};
        status = SpectrumToColorValue(&spectrum, destination, &value);
        // Done even after a failed conversion, so out carries the destination code either way. The
        // conversion's status takes precedence over this one.
        const LTStatus set = copy.SetColor(destination, value.values);
        if (status == 0) status = set;
    } else {
        ColorValue value = {};
        status = ColorConvert(copy.GetColorSpace(), ValueOf(copy), destination, value.values);
        const LTStatus set = copy.SetColor(destination, value.values);
        if (status == 0) status = set;
    }
    const LTStatus assigned = out.Assign(copy);
    return status != 0 ? status : assigned;
}

int32_t LTGetChannelCount(ColorDataType code)
{
    return ColorGetChannelCount(code);
}

char* LTTagToText(ColorDataType code, char* text)
{
    // The highest byte comes first: 0x4C616220 is shifted by 24, 16, 8 and 0 and gives "Lab ".
    for (int i = 0; i < 4; ++i) text[i] = char((code >> (24 - 8 * i)) & 0xFF);
    text[4] = '\0';
    return text;
}

ColorDataType LTTagFromText(const char* text)
{
    if (text == nullptr) return kColorNone;
    const size_t length = std::strlen(text);
    // The upper limit keeps the memcpy inside padded. "XYZ" has length 3 and keeps one blank at
    // the end.
    if (length == 0 || length > 4) return kColorNone;
    char padded[4] = {' ', ' ', ' ', ' '};
    std::memcpy(padded, text, length);
    return ColorMakeTag(padded[0], padded[1], padded[2], padded[3]);
}
