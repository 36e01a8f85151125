// Fuzz target for the stream reader: a buffered TMemoryFile over arbitrary
// bytes driven by a sequence of reads, lines, push-backs, seeks and read
// limits taken from the input, with a tee into a second memory-backed stream;
// and memory-file handles over the same bytes.
#include "foundation/Files/FileSpec.h"
#include "foundation/Streams/Streams.h"

#include "tests/foundation/StreamTestStreams.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

namespace {

// Traps instead of using assert, so a broken rule still stops the run in builds that define
// NDEBUG.
void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

// Each step draws an operation and then its arguments; the run ends after 200 steps or once the
// input is used up, which bounds the time spent on one input.
void RunStream(FuzzedDataProvider& input, const std::vector<uint8_t>& bytes)
{
    // data() of an empty vector may or may not be null, so the empty case is pinned to null with
    // length 0.
    TMemoryFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.SetBuffer(nullptr, input.ConsumeIntegralInRange<uint32_t>(0, 40));
    file.Open(1);
    StringSinkFile tee;
    tee.SetBuffer(nullptr, input.ConsumeIntegralInRange<uint32_t>(0, 16));
    if (input.ConsumeBool()) file.SetTeeStream(&tee);
    file.SetAutoClose(input.ConsumeBool());

    // Must hold the largest request below, a read of 512 bytes.
    std::vector<char> scratch(600);
    for (int step = 0; step < 200 && input.remaining_bytes() > 0; ++step) {
        uint32_t got = 0;
        switch (input.ConsumeIntegralInRange(0, 8)) {
        case 0: {
            uint32_t count = input.ConsumeIntegralInRange<uint32_t>(0, 512);
            file.Read(count, &got, scratch.data());
            Check(got <= count);
            break;
        }
        case 1: {
            uint32_t size = input.ConsumeIntegralInRange<uint32_t>(0, 12);
            file.ReadLine(scratch.data(), size, &got);
            // With size 0 nothing may be reported. Otherwise the terminator needs a place too:
            // size 12 allows at most 11 characters, and size 1 only an empty string.
            Check(size == 0 ? got == 0 : got < size && scratch[got] == '\0');
            break;
        }
        case 2: {
            int byte = file.GetChar();
            // A byte returned with its sign extended, such as 0x80 as -128, fails here; -1 is the
            // only negative result allowed.
            Check(byte >= -1 && byte <= 255);
            break;
        }
        case 3: file.Unget(input.ConsumeIntegral<uint8_t>()); break;
        case 4: file.Seek(input.ConsumeIntegral<int32_t>(), input.ConsumeIntegralInRange(0, 3)); break;
        // Short moves land in or just beyond a buffer of at most 40 bytes, which random 32-bit
        // offsets would rarely do.
        case 5: file.Seek(input.ConsumeIntegralInRange<int32_t>(-64, 64), kSeekFromCurrent); break;
        case 6:
            file.SetReadLimit(input.ConsumeBool() ? kNoReadLimit : input.ConsumeIntegralInRange<uint32_t>(0, 4096));
            break;
        case 7: file.Finish(); break;
        case 8: tee.UnreadByte(); break;
        }
    }
    file.Close();
    tee.Close();
}

void RunMemFile(FuzzedDataProvider& input, std::vector<uint8_t>& bytes)
{
    FileSpec spec;
    MemFileInitMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()), &spec);
    MemFile* handle = nullptr;
    if (MemFileOpen(&spec, input.ConsumeIntegralInRange(1, 3), &handle) != kStatusOk) return;
    std::vector<uint8_t> scratch(600);
    for (int step = 0; step < 100 && input.remaining_bytes() > 0; ++step) {
        uint32_t got = 0;
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0: {
            uint32_t count = input.ConsumeIntegralInRange<uint32_t>(0, 600);
            MemFileRead(handle, count, &got, scratch.data());
            Check(got <= count);
            break;
        }
        case 1:
            MemFileWrite(handle, input.ConsumeIntegralInRange<uint32_t>(0, 600), &got, scratch.data());
            break;
        case 2: MemFileSeek(handle, input.ConsumeIntegral<int32_t>(), input.ConsumeBool()); break;
        case 3: {
            uint32_t length = 0;
            // Writes may come before this query, yet the length must still be that of the block
            // given at the start.
            Check(MemFileGetLength(handle, &length) == kStatusOk && length == bytes.size());
            break;
        }
        }
    }
    MemFileClose(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, size));
    std::vector<uint8_t> copy = bytes;
    RunStream(input, bytes);
    // Works on what RunStream left over. If that is nothing, the open mode falls to its minimum,
    // 1, and no step runs.
    RunMemFile(input, copy);
    return 0;
}
