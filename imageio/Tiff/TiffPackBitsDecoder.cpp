// The PackBits strip decoder of TIFF (Compression 32773): literal runs of
// n + 1 bytes for headers 0 to 127, repeat runs of 1 - n copies for -1 to
// -127, and -128 skipped.
#include "imageio/Tiff/TiffDecoders.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kInputBlock = 4096;
constexpr int kNoRun = 128;  // the run state "none"

}  // namespace

struct PackBitsDecoder final : TiffDecoder {
    TiffDecoderShape shape;
    uint32_t pixelBytes = 1;
    uint32_t stripRemaining = 0;
    uint32_t stripByteCount = 0;
    bool ended = false;
    uint8_t input[kInputBlock] = {};
    int32_t inputCount = -1;  // -1 forces a fill on first use
    uint32_t inputPosition = 0;
    uint32_t runCount = 0;
    int runState = kNoRun;    // the last header byte, or kNoRun
    uint8_t repeated = 0;

    void Reset(uint32_t byteCount) override { PackBitsReset(this, byteCount); }
    StatusCode Read(uint32_t* consumed, uint32_t* count, uint8_t* buffer) override
    {
        return PackBitsRead(this, consumed, count, buffer);
    }

    // The next input byte, or -1 at the end of the strip.
    int NextInput()
    {
        if (inputCount < 0 || inputPosition >= uint32_t(inputCount)) {
            const uint32_t want = stripRemaining < kInputBlock ? stripRemaining : kInputBlock;
            uint32_t got = 0;
            const StatusCode status = want > 0 ? shape.stream->Read(want, &got, input) : StatusCode(kStatusOk);
            if (status != kStatusOk || got == 0) {
                ended = true;
                stripRemaining = 0;
                return -1;
            }
            stripRemaining -= got;
            inputCount = int32_t(got);
            inputPosition = 0;
        }
        return input[inputPosition++];
    }

    // The next run's header (and a repeat run's byte); false at the end of
    // the strip. -128 starts no run.
    bool NextRun()
    {
        const int header = NextInput();
        if (header < 0) return false;
        const int n = int8_t(header);
        if (n >= 0) {
            runState = n;
            runCount = uint32_t(n) + 1;
        } else if (n != -128) {
            const int byte = NextInput();
            if (byte < 0) return false;
            runState = n;
            runCount = uint32_t(1 - n);
            repeated = uint8_t(byte);
        }
        return true;
    }

    // Up to `room` bytes of the current run into out, a literal run as far
    // as the input block reaches; the count stored, -1 at the end of the
    // strip.
    int64_t CopyRun(uint8_t* out, uint32_t room)
    {
        uint32_t n = std::min(runCount, room);
        if (runState >= 0) {
            if (inputCount < 0 || inputPosition >= uint32_t(inputCount)) {
                const int byte = NextInput();
                if (byte < 0) return -1;
                out[0] = uint8_t(byte);
                n = 1;
            } else {
                n = std::min(n, uint32_t(inputCount) - inputPosition);
                std::memcpy(out, input + inputPosition, n);
                inputPosition += n;
            }
        } else {
            std::memset(out, repeated, n);
        }
        runCount -= n;
        if (runCount == 0) runState = kNoRun;
        return n;
    }
};

PackBitsDecoder* PackBitsCreate(const TiffDecoderShape& shape)
{
    PackBitsDecoder* decoder = new (std::nothrow) PackBitsDecoder();
    if (decoder == nullptr) return nullptr;
    decoder->shape = shape;
    decoder->pixelBytes = shape.samplesPerPixel * shape.bytesPerSample;
    if (decoder->pixelBytes == 0) decoder->pixelBytes = 1;
    return decoder;
}

TiffDecoder* TiffNewPackBitsDecoder(const TiffDecoderShape& shape)
{
    return PackBitsCreate(shape);
}

void PackBitsReset(PackBitsDecoder* decoder, uint32_t stripByteCount)
{
    decoder->stripRemaining = stripByteCount;
    decoder->stripByteCount = stripByteCount;
    decoder->ended = false;
    decoder->inputCount = -1;
    decoder->inputPosition = 0;
    decoder->runCount = 0;
    decoder->runState = kNoRun;
}

StatusCode PackBitsRead(PackBitsDecoder* decoder, uint32_t* consumed, uint32_t* count, uint8_t* buffer)
{
    const uint32_t capacity = *count - *count % decoder->pixelBytes;
    uint32_t stored = 0;
    while (stored < capacity) {
        if (decoder->runState == kNoRun) {
            if (!decoder->NextRun()) break;
            continue;
        }
        const int64_t n = decoder->CopyRun(buffer + stored, capacity - stored);
        if (n < 0) break;
        stored += uint32_t(n);
    }
    stored -= stored % decoder->pixelBytes;
    *count = stored;
    *consumed = decoder->ended ? decoder->stripByteCount : 0;
    return kStatusOk;
}

void PackBitsFree(PackBitsDecoder* decoder)
{
    delete decoder;
}
