// The one way a computed double becomes an integer where it may not fit: a
// screen coordinate, a zoom step, a size in pixels. Converting a double that
// lies beyond the integer type (or NaN, or an infinity) is undefined
// behaviour, so the value is checked in double before it is converted.
#pragma once
#include <algorithm>
#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

// x truncated toward zero, when that lies within lo..hi (by default the
// type's whole range); nothing for NaN, an infinity or a value outside.
// Callers round first where they want another rounding; where a value is
// limited rather than refused, NumClampedInt. Bounds other than the type's
// own must be exact in a double, as every integer below 2^53 in magnitude is.
template <std::integral T>
std::optional<T> NumCheckedInt(double x, T lo = std::numeric_limits<T>::lowest(),
                               T hi = std::numeric_limits<T>::max())
{
    const double whole = std::trunc(x);
    // The type's largest value may not be exact in a double (2^63 - 1 rounds
    // up to 2^63), so the upper test is strict, against hi + 1: a whole
    // number below that is at most hi.
    const double above = static_cast<double>(hi) + 1.0;
    if (!(whole >= static_cast<double>(lo) && whole < above)) return std::nullopt;
    return static_cast<T>(whole);
}

// x truncated toward zero and limited to lo..hi (an infinity to the bound it
// points at); nothing for NaN alone. Both bounds must be exact in a double.
template <std::integral T>
std::optional<T> NumClampedInt(double x, T lo, T hi)
{
    // std::clamp keeps NaN, which the check then refuses.
    return NumCheckedInt<T>(std::clamp(x, static_cast<double>(lo), static_cast<double>(hi)), lo, hi);
}
