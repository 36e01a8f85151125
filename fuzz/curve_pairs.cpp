// Fuzz target for the reader of two-column curve files dropped onto a curve
// plot: arbitrary bytes are read as pairs. Every pair must come from two
// numbers of the text, both finite, the first pair must start a line, and a
// pair must start a line exactly when its x falls below the previous x.
#include "ui/Displays/CurvePairsReader.h"

#include <cmath>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<CurvePair> pairs = CurvePairsParse(reinterpret_cast<const char*>(data), size);
    // Each number takes at least one byte and is followed by a separator.
    Check(pairs.size() * 3 <= size + 1);
    for (size_t i = 0; i < pairs.size(); ++i) {
        Check(std::isfinite(pairs[i].x) && std::isfinite(pairs[i].y));
        if (i == 0)
            Check(pairs[i].startsLine);
        else
            Check(pairs[i].startsLine == (pairs[i].x < pairs[i - 1].x));
    }
    return 0;
}
