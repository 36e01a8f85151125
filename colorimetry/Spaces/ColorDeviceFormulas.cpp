// HSV, HLS and matrix-with-gamma RGB: the device side of the colour
// conversions, plain arithmetic on caller arrays.
#include "colorimetry/Spaces/ColorDeviceFormulas.h"

#include <algorithm>
#include <cmath>

#include "colorimetry/Spaces/ColorMatrix3.h"

namespace {

// The hue in degrees shared by HSV and HLS, from r, g, b in 0..1 with their
// maximum, minimum and delta > 0.
double HueOf(double r, double g, double b, double max, double delta)
{
    double h;
    // Exact comparison works because max is a copy of one of the three. Ties go to red first, then
    // green.
    if (r == max)
        h = (g - b) / delta;
    else if (g == max)
        h = 2.0 + (b - r) / delta;
    else
        h = 4.0 + (r - g) / delta;
    h *= 60.0;
    // The red case alone can turn negative: (1, 0, 0.5) gives -30, which becomes 330.
    return h < 0.0 ? h + 360.0 : h;
}

// One channel of HLS to RGB: x wrapped once into 0..360.
double HlsChannel(double m1, double m2, double x)
{
    // Callers pass a hue shifted by at most 120, so for hues in 0..360 a single wrap is enough.
    if (x > 360.0)
        x -= 360.0;
    else if (x < 0.0)
        x += 360.0;
    // The channel ramps up from m1 to m2 over 60 degrees, stays at m2 until 180, ramps down until
    // 240 and rests at m1.
    if (x < 60.0) return m1 + (m2 - m1) * x / 60.0;
    if (x < 180.0) return m2;
    if (x < 240.0) return m1 + (m2 - m1) * (240.0 - x) / 60.0;
    return m1;
}

// x^(1/gamma) or x^gamma for the common gamma 2 without a general power.
double GammaDecode(double x, double gamma)
{
    return gamma == 2.0 ? std::sqrt(x) : std::pow(x, 1.0 / gamma);
}

}  // namespace

void ColorRGBToHSV01(const double* rgb, double* hsv)
{
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    double h = 0.0, s = 0.0;
    // Black keeps hue and saturation 0, which avoids dividing by a zero maximum.
    if (max != 0.0) {
        s = (max - min) / max;
        // A nonzero s means max exceeds min, which HueOf needs for its division.
        if (s != 0.0) h = HueOf(r, g, b, max, max - min);
    }
    hsv[0] = h;
    hsv[1] = s;
    hsv[2] = max;
}

void ColorHSV01ToRGB(const double* hsv, double* rgb)
{
    double h = hsv[0];
    const double s = hsv[1], v = hsv[2];
    double r, g, b;
    if (s == 0.0) {
        r = g = b = v;
    } else {
        // Without this, 360 would give sector 6 and fall into the default case with f = 0, turning
        // red into magenta.
        if (h == 360.0) h = 0.0;
        const double sector = std::trunc(h / 60.0);  // the integer part
        // f is the position inside the 60-degree sector. Hue 90 with s = v = 1 gives sector 1 and
        // f = 0.5, so p = 0, q = 0.5 and the result is (127.5, 255, 0).
        const double f = h / 60.0 - sector;
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        switch (static_cast<int>(sector)) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    rgb[0] = r * 255.0;
    rgb[1] = g * 255.0;
    rgb[2] = b * 255.0;
}

void ColorRGBToHSV(const double* rgb, double* hsv)
{
    ColorRGBToHSV01(rgb, hsv);
    hsv[1] *= 100.0;
    hsv[2] *= 100.0;
}

void ColorHSVToRGB(const double* hsv, double* rgb)
{
    // The scaled copy leaves the caller's input unchanged unless rgb is the same array.
    const double unit[3] = {hsv[0], hsv[1] * 0.01, hsv[2] * 0.01};
    ColorHSV01ToRGB(unit, rgb);
}

void ColorRGBToHLS(const double* rgb, double* hls)
{
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double l = (max + min) / 2.0;
    double h = 0.0, s = 0.0;
    // Besides greys, this keeps out black and white, where one of the saturation divisors below
    // would be zero.
    if (max != min) {
        const double delta = max - min;
        s = l <= 0.5 ? delta / (max + min) : delta / (2.0 - max - min);
        h = HueOf(r, g, b, max, delta);
    }
    hls[0] = h;
    // Lightness comes before saturation here, unlike the s, v order of HSV.
    hls[1] = l * 100.0;
    hls[2] = s * 100.0;
}

void ColorHLSToRGB(const double* hls, double* rgb)
{
    const double h = hls[0], l = hls[1] * 0.01, s = hls[2] * 0.01;
    double r, g, b;
    if (s == 0.0) {
        r = g = b = l;
    } else {
        // m2 is the highest channel value and m1 the lowest, with l as their mean. For l = 0.5 and
        // s = 1 they are 1 and 0, and hue 0 then gives pure red.
        const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
        const double m1 = 2.0 * l - m2;
        r = HlsChannel(m1, m2, h + 120.0);
        g = HlsChannel(m1, m2, h);
        b = HlsChannel(m1, m2, h - 120.0);
    }
    rgb[0] = r * 255.0;
    rgb[1] = g * 255.0;
    rgb[2] = b * 255.0;
}

void ColorXYZToRGB(const double* xyz, const double* matrix, const double* gamma,
                   const double* white, double* rgb)
{
    // The separate array also allows rgb to be xyz. Each white component must be nonzero.
    const double relative[3] = {xyz[0] / white[0], xyz[1] / white[1], xyz[2] / white[2]};
    ColorMul3(matrix, relative, rgb);
    for (int i = 0; i < 3; ++i) {
        // Negative channels skip the power, since a root of them would be NaN, and stay negative
        // in the result. A linear 0.25 with gamma 2 becomes 0.5, then 127.5.
        if (gamma != nullptr && rgb[i] > 0.0) rgb[i] = GammaDecode(rgb[i], gamma[i]);
        rgb[i] *= 255.0;
    }
}
