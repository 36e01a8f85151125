// Conversion of a whole colour between any two codes. Ink data is first
// reduced to grey or CMY, device codes meet the colorimetric codes through
// the built-in device RGB model (gamma 2.0, D50 white), CMYK is reached by
// black generation from CMY, and densities through the spectral density
// model.
#include <algorithm>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorDeviceFormulas.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Separation/SepBlackGeneration.h"
#include "colorimetry/Spectra/Spectrum.h"

namespace {

bool IsMultichannel(ColorDataType code)
{
    return code >= kColorMCH2 && code <= kColorMCH8;
}

// Ink of channel value e laid over ink x (both percent).
double OverprintInk(double x, double e)
{
    return 100.0 - (100.0 - e) * (100.0 - x) / 100.0;
}

// Five to seven inks: the extra channels folded into C, M, Y, leaving CMYK
// in channels 0 to 3.
void FoldExtraInks(int inkCount, double* v)
{
    double& c = v[0];
    double& m = v[1];
    double& y = v[2];
    switch (inkCount) {
    case 5:
        m = OverprintInk(m, v[4]);
        y = OverprintInk(y, v[4]);
        break;
    case 6:
        m = OverprintInk(m, v[4]);
        c = OverprintInk(c, v[5]);
        y = OverprintInk(OverprintInk(y, v[4]), v[5]);
        break;
    case 7:
        c = OverprintInk(OverprintInk(c, v[5]), v[6]);
        y = OverprintInk(OverprintInk(y, v[4]), v[5]);
        m = OverprintInk(OverprintInk(m, v[4]), v[6]);
        break;
    default:
        break;
    }
}

// The number of inks of an n-colour or multichannel code, else 0.
int InkCount(ColorDataType code)
{
    if (ColorIsNColorTag(code) || IsMultichannel(code)) return ColorGetChannelCount(code);
    return 0;
}

// Reduces ink data to the code the device models know: grey for two or
// eight and more inks, CMY for three to seven. Other codes stay as they are.
ColorDataType ReduceInks(ColorDataType source, double* v)
{
    const int inks = source == kColorCMYK ? 4 : InkCount(source);
    if (inks == 0) return source;
    if (inks == 3) return kColorCMY;
    if (inks >= 4 && inks <= 7) {
        FoldExtraInks(inks, v);
        SepCmykToCmy(v[0], v[1], v[2], v[3], v);
        return kColorCMY;
    }
    // A colour holds at most ten channels, so codes of more inks average
    // the ten it has.
    const int count = std::min(inks, kColorValueChannels);
    double sum = 0.0;
    for (int i = 0; i < count; ++i) sum += v[i];
    v[0] = sum / count;
    return kColorGray;
}

// CMY, HSV and HLS go to RGB 0..255; other codes stay.
ColorDataType ToDeviceRGB(ColorDataType work, double* v)
{
    switch (work) {
    case kColorCMY:
        for (int i = 0; i < 3; ++i) v[i] = 255.0 - 2.55 * v[i];
        return kColorRGB;
    case kColorHSV:
        ColorHSVToRGB(v, v);
        return kColorRGB;
    case kColorHLS:
        ColorHLSToRGB(v, v);
        return kColorRGB;
    default:
        return work;
    }
}

bool IsRGBFamily(ColorDataType code)
{
    return code == kColorCMY || code == kColorCMYK || code == kColorHLS || code == kColorHSV;
}

// From RGB 0..255 to HSV, HLS, RGB, CMY or (by black generation) CMYK.
StatusCode FromDeviceRGB(ColorDataType destination, double* v)
{
    if (destination == kColorHSV) {
        ColorRGBToHSV(v, v);
        return kStatusOk;
    }
    if (destination == kColorHLS) {
        ColorRGBToHLS(v, v);
        return kStatusOk;
    }
    if (destination == kColorRGB) return kStatusOk;
    for (int i = 0; i < 3; ++i) v[i] = 100.0 - v[i] * 100.0 / 255.0;
    if (destination == kColorCMY) return kStatusOk;
    SepCmyToCmyk(v[0], v[1], v[2], std::min({v[0], v[1], v[2]}), v);
    return destination == kColorCMYK ? kStatusOk : kStatusIllegalColorType;
}

// The colorimetric side of the conversion, from the working code onwards.
StatusCode ToDestination(ColorDataType source, const ColorValue& value, ColorDataType work,
                         ColorDataType destination, double* v)
{
    if (ColorIsColorimetric(destination)) return ColorConvertCIE(work, v, destination, v);
    if (destination == kColorLabK) {
        const StatusCode status = ColorConvertCIE(work, v, kColorLab, v);
        v[3] = source == kColorCMYK ? value.values[3] : (source == kColorGray ? value.values[0] : 0.0);
        return status;
    }
    if (destination == kColorGray) {
        const StatusCode status = ColorConvertCIE(work, v, kColorLab, v);
        v[0] = 100.0 - v[0];
        return status;
    }
    const StatusCode status = ColorConvertCIE(work, v, kColorXYZ, v);
    if (status != kStatusOk) return status;
    if (destination == kColorDens) {
        ColorValue xyz{};
        std::copy(v, v + 3, xyz.values);
        xyz.type = kColorXYZ;
        return ColorToDensity(kColorXYZ, xyz, nullptr, v);
    }
    const double* white = WhitePointTable[kWhiteD50];
    ColorXYZToRGB(v, kColorDeviceXYZToRGB, kColorDeviceRGBGamma, white, v);
    return FromDeviceRGB(destination, v);
}

// CMYK to a colorimetric code, the commonest ink conversion: the general
// road's steps (black folded into CMY, device RGB, XYZ, the code) with its
// arithmetic, without the dispatch between them.
StatusCode CmykToColorimetric(const double* cmyk, ColorDataType destination, double* out)
{
    double v[3];
    SepCmykToCmy(cmyk[0], cmyk[1], cmyk[2], cmyk[3], v);
    for (double& channel : v) channel = 255.0 - 2.55 * channel;
    ColorRGBToXYZ(v, kColorDeviceRGBToXYZ, kColorDeviceRGBGamma, WhitePointTable[kWhiteD50], out);
    return ColorConvertCIE(kColorXYZ, out, destination, out);
}

}  // namespace

StatusCode ColorConvert(ColorDataType source, ColorValue value, ColorDataType destination, double* out)
{
    std::copy(value.values, value.values + kColorValueChannels, out);
    if (source == destination) return kStatusOk;
    if (source == kColorCMYK && ColorIsColorimetric(destination))
        return CmykToColorimetric(value.values, destination, out);

    if (ColorIsNColorTag(destination) || IsMultichannel(destination)) {
        const int from = ColorGetChannelCount(source);
        const int to = std::min<int>(ColorGetChannelCount(destination), kColorValueChannels);
        for (int i = from; i < to; ++i) out[i] = 0.0;
        return kStatusOk;
    }
    if (ColorIsColorimetric(source) && ColorIsColorimetric(destination))
        return ColorConvertCIE(source, out, destination, out);

    ColorDataType work = ReduceInks(source, out);
    if (work == destination) return kStatusOk;
    work = ToDeviceRGB(work, out);
    if (work == destination) return kStatusOk;

    const double* white = WhitePointTable[kWhiteD50];
    switch (work) {
    case kColorRGB:
        if (IsRGBFamily(destination)) return FromDeviceRGB(destination, out);
        ColorRGBToXYZ(out, kColorDeviceRGBToXYZ, kColorDeviceRGBGamma, white, out);
        work = kColorXYZ;
        break;
    case kColorGray:
        out[0] = 100.0 - out[0];
        out[1] = out[2] = 0.0;
        work = kColorLab;
        break;
    case kColorLabK:
        work = kColorLab;
        break;
    case kColorDens:
        ColorFromDensities(out, kColorLab, out);
        work = kColorLab;
        break;
    default:
        break;
    }
    return ToDestination(source, value, work, destination, out);
}
