// Fuzz target for the VIPDENS 2000 reply parser: one arbitrary reply goes
// through both line patterns and through the parser's single steps. Nothing
// may be read past the reply, and a refused line leaves the values alone.
#include "measuring/VD2000/VD2000Device.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t capacity = static_cast<int32_t>(std::min<size_t>(size, 1000));
    TKelReply reply(capacity, size > 0 && data[0] % 2 == 1);
    if (capacity > 0) std::memcpy(reply.Data(), data, static_cast<size_t>(capacity));

    double values[3] = {-7, -7, -7};
    ColorDataType space = 0;
    if (VD2000ParseReply(reply, values, &space) != kStatusOk && (values[0] != -7 || space != 0)) __builtin_trap();

    reply.Begin();
    char letters[5];
    for (int i = 0; i < 8; ++i) {
        letters[0] = '\0';  // a failed step writes nothing
        reply.ReadLetters(letters, i % 4);
        if (std::strlen(letters) > static_cast<size_t>(i % 4)) __builtin_trap();
        reply.ReadNumber();
        reply.Expect(",");
        reply.SkipBlanks();
    }
    if (reply.Position() < 0) __builtin_trap();
    return 0;
}
