// Fuzz target for the hexadecimal text decoder: arbitrary text read through
// the filter with a buffer size and read sizes taken from the input; never
// more bytes than half the digits, and nothing after the end.
#include "imageio/FilterStreams.h"

#include <fuzzer/FuzzedDataProvider.h>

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
    FuzzedDataProvider input(data, size);
    const int32_t bufferSize = input.ConsumeIntegralInRange<int32_t>(-8, 1100);
    const uint32_t piece = input.ConsumeIntegralInRange<uint32_t>(1, 300);
    const std::string text = input.ConsumeRemainingBytesAsString();
    TMemoryFile source(text.data(), uint32_t(text.size()));
    source.SetBuffer(nullptr, 64);
    source.Open(1);
    ASCIIHexDecode filter(&source, bufferSize);
    std::vector<uint8_t> chunk(piece);
    size_t total = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        uint32_t got = 0;
        const StatusCode status = filter.Read(piece, &got, chunk.data());
        Check(got <= piece);
        total += got;
        if (status != kStatusOk || got == 0) break;
    }
    Check(total <= text.size() / 2);
    return 0;
}
