// Fixed-point conversions. The integer part is taken with floor after a nudge
// of half a fraction step, so that a value a hair below an integer does not
// end up as integer - 1 with a fraction of 65536.
#include "foundation/Numerics/Arithmetic/NumFixedPoint.h"

#include "foundation/Numerics/Arithmetic/NumQuantize.h"

#include <cmath>

namespace {

constexpr double kHalfFixed16Step = 7.62939453125e-06;  // 2^-17
constexpr double kFixed16Min = -32768.0;
constexpr double kFixed16Max = 32767.0 + 65535.0 / 65536.0;
constexpr double kFixed8Max = 255.0 + 255.0 / 256.0;

}  // namespace

double NumFixed16ToDouble(uint32_t word)
{
    if (word == 0) return 0.0;
    if (word == 0x10000u) return 1.0;
    return static_cast<int32_t>(word) / 65536.0;
}

uint32_t NumDoubleToFixed16(double x)
{
    if (std::isnan(x)) return 0;
    if (x <= kFixed16Min) return 0x80000000u;
    if (x >= kFixed16Max) return 0x7FFFFFFFu;
    const double integer = std::floor(x + kHalfFixed16Step);
    const uint16_t fraction = NumQuantize16(x - integer, 0.0, 65535.0 / 65536.0);
    const auto high = static_cast<uint16_t>(static_cast<int16_t>(integer));
    return (static_cast<uint32_t>(high) << 16) | fraction;
}

uint16_t NumDoubleToFixed8(double x)
{
    if (!(x >= 0.0)) return 0;  // negative or NaN
    if (x >= kFixed8Max) return 0xFFFFu;
    const double integer = std::floor(x);
    double fraction = (x - integer) * 256.0 + 0.5;
    if (fraction > 255.0) fraction = 255.0;
    return static_cast<uint16_t>(static_cast<unsigned>(integer) * 256u + static_cast<unsigned>(fraction));
}

double NumFixed8ToDouble(uint32_t word)
{
    word &= 0xFFFFu;
    if (word == 0) return 0.0;
    if (word == 0x100u) return 1.0;
    return (word >> 8) + (word & 0xFFu) / 256.0;
}
