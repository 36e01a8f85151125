// Fuzz target for the reader of the numbers a person types into a dialog's
// fields: arbitrary bytes (cut at the first NUL, as a field's text is) are
// read as up to eight numbers. Every number read must be finite, the text
// must read the same one number at a time, and a refusal must leave the
// output untouched.
#include "foundation/Text/StrUtils.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* field = text.c_str();
    double out[8];
    for (double& value : out) value = -7;
    const int32_t count = StrReadTypedReals(field, 8, out);
    Check(count >= -1 && count <= 8);
    for (int32_t i = 0; i < 8; ++i) {
        if (i < count) Check(std::isfinite(out[i]));
        else Check(out[i] == -7);
    }
    double one = -7;
    const bool single = StrReadTypedReal(field, &one);
    Check(single == (count == 1));
    Check(single ? one == out[0] : one == -7);
    return 0;
}
