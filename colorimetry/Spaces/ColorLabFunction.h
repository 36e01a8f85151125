// The CIELAB compression function f and its inverse g as every colorimetric
// rule here uses them: the classic rounded constants 0.008856 and 7.787
// (not the exact 216/24389 and 841/108), so values near the joint follow the
// long-standing form.
#pragma once
#include <cmath>

inline double ColorLabF(double t)
{
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

inline double ColorLabFInverse(double f)
{
    return f >= 6.0 / 29.0 ? f * f * f : (f - 16.0 / 116.0) / 7.787;
}
