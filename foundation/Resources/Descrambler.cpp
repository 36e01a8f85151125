// The descrambler's state (one per module) and its arithmetic.
#include "foundation/Resources/Descrambler.h"

namespace {

// Start value and step are this system's own choice. Reference files
// scrambled by a writer that used other values do not unscramble with them.
constexpr uint8_t kDescrambleStart = 0x5B;
constexpr uint8_t kDescrambleStep = 0x1D;

uint8_t g_descrambleState = kDescrambleStart;

} // namespace

void DescrambleReset()
{
    g_descrambleState = kDescrambleStart;
}

void DescrambleBytes(const void* input, void* output, size_t count)
{
    if (input == nullptr || output == nullptr) return;
    const auto* in = static_cast<const uint8_t*>(input);
    auto* out = static_cast<uint8_t*>(output);
    for (size_t i = 0; i < count; ++i) {
        g_descrambleState = static_cast<uint8_t>(g_descrambleState + kDescrambleStep);
        out[i] = static_cast<uint8_t>(in[i] - g_descrambleState);
    }
}
