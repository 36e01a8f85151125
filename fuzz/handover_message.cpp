// Fuzz target for the hand-over message of a second start: any bytes either
// wait for more, are refused, or decode into arguments that encode back into
// exactly the bytes consumed.
#include "app/HandOverMessage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args;
    size_t consumed = 0;
    const HandOverResult result = HandOverDecode(data, size, &args, &consumed);
    if (result != HandOverResult::Complete) return 0;
    Check(consumed <= size);
    const std::string again = HandOverEncode(args);
    Check(again.size() == consumed);
    Check(again.compare(0, again.size(), reinterpret_cast<const char*>(data), consumed) == 0);
    return 0;
}
