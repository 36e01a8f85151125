// Clamping colour values into the range of their code. LCh is clamped so that
// the colour stays inside the Lab cube with a and b in -128..128.
#include <algorithm>
#include <cmath>

#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorTags.h"

namespace {

bool InRange(double value, double low, double high)
{
    return value >= low && value < high;
}

// The largest chroma at hue h (degrees) whose a and b stay inside -128..128,
// found from the Cartesian a, b of chroma c at that hue.
double MaximumChroma(double c, double h, double a, double b)
{
    if (((h >= 315.0 && h <= 360.0) || InRange(h, 0.0, 45.0)) && a != 0.0)
        return c * 128.0 / a;
    if (InRange(h, 45.0, 135.0) && b != 0.0) return c * 128.0 / b;
    if (InRange(h, 135.0, 225.0) && a != 0.0) return c * -128.0 / a;
    if (InRange(h, 225.0, 315.0) && b != 0.0) return c * -128.0 / b;
    return 128.0;
}

}  // namespace

void ColorClampLCh(double* lch)
{
    double& l = lch[0];
    double& c = lch[1];
    double& h = lch[2];
    l = std::min(std::max(l, 0.0), 100.0);
    c = std::min(std::max(c, 0.0), 181.0);
    if (h < 0.0) h += 360.0;
    if (h >= 360.0) h -= 360.0;

    double a, b;
    ColorFromPolar(c, h, &a, &b);
    c = std::max(std::min(MaximumChroma(c, h, a, b), c), 0.0);
}

void ColorClampValue(ColorDataType code, double* values)
{
    if (code == kColorLCh) {
        ColorClampLCh(values);
        return;
    }
    const int16_t count = ColorGetChannelCount(code);
    for (int16_t i = 0; i < count; ++i) {
        const double low = ColorGetChannelMin(code, i);
        const double high = ColorGetChannelMax(code, i);
        if (low > high) continue;  // untyped data has no limits
        values[i] = std::min(std::max(values[i], low), high);
    }
}
