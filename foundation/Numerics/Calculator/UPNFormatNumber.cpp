// Numbers as text in any base for the calculator tool. The integer part is
// converted exactly (a double's integer part can have over 300 decimal
// digits), the fraction digit by digit; the text never outgrows the buffer.
#include "foundation/Numerics/Calculator/UPNCalculator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The value of a non-negative integral double as 32-bit limbs, least
// significant first.
std::vector<uint32_t> IntegerLimbs(double integral)
{
    int exponent = 0;
    const double mantissa = std::frexp(integral, &exponent);
    auto bits = static_cast<uint64_t>(std::ldexp(mantissa, 53));
    int shift = exponent - 53;
    if (shift < 0) {
        bits >>= -shift;  // the dropped bits are zero: the value is integral
        shift = 0;
    }
    std::vector<uint32_t> limbs(static_cast<std::size_t>(shift / 32 + 3), 0);
    const int offset = shift % 32;
    const std::size_t first = static_cast<std::size_t>(shift / 32);
    limbs[first] = static_cast<uint32_t>(bits << offset);
    limbs[first + 1] = static_cast<uint32_t>(offset == 0 ? bits >> 32 : bits >> (32 - offset));
    limbs[first + 2] = static_cast<uint32_t>(offset == 0 ? 0 : bits >> (64 - offset));
    return limbs;
}

// Divides the limbs by base in place and answers the remainder.
uint32_t DivideLimbs(std::vector<uint32_t>& limbs, uint32_t base)
{
    uint64_t remainder = 0;
    for (std::size_t i = limbs.size(); i-- > 0;) {
        const uint64_t current = (remainder << 32) | limbs[i];
        limbs[i] = static_cast<uint32_t>(current / base);
        remainder = current % base;
    }
    return static_cast<uint32_t>(remainder);
}

bool IsZero(const std::vector<uint32_t>& limbs)
{
    return std::all_of(limbs.begin(), limbs.end(), [](uint32_t limb) { return limb == 0; });
}

std::string IntegerDigits(double integral, int base)
{
    std::vector<uint32_t> limbs = IntegerLimbs(integral);
    std::string digits;
    do {
        digits += kDigits[DivideLimbs(limbs, static_cast<uint32_t>(base))];
    } while (!IsZero(limbs));
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string FiniteNumberText(int base, double value, int fractionDigits)
{
    const double magnitude = std::fabs(value);
    const double integral = std::trunc(magnitude);
    std::string text = value < 0.0 ? "-" : "";
    text += IntegerDigits(integral, base);
    text += '.';
    double fraction = magnitude - integral;
    for (int i = 0; i < fractionDigits; ++i) {
        fraction *= base;
        const int digit = std::min(static_cast<int>(fraction), base - 1);
        text += kDigits[digit];
        fraction -= digit;
    }
    return text;
}

std::string NumberText(int base, double value, int fractionDigits)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0.0 ? "-inf" : "inf";
    return FiniteNumberText(base, value, fractionDigits);
}

}  // namespace

char* UPNFormatNumber(int base, double value, int fractionDigits, char* buffer, size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0) return buffer;
    buffer[0] = '\0';
    if (base < 2 || base > 36) return buffer;
    fractionDigits = std::max(fractionDigits, 0);
    // The fraction alone already needs that much room: no need to build it.
    if (static_cast<size_t>(fractionDigits) >= bufferSize) return buffer;
    const std::string text = NumberText(base, value, fractionDigits);
    if (text.size() < bufferSize) std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}
