// The LZW strip decoder of TIFF (Compression 5): codes of 9 to 12 bits, most
// significant bit first, the width growing one code early as TIFF requires,
// and the horizontal predictor undone on 8- or 16-bit samples.
#include "imageio/Tiff/TiffDecoders.h"

#include "foundation/Streams/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint16_t kClearCode = 256;
constexpr uint16_t kEndCode = 257;
constexpr uint16_t kFirstFree = 258;
constexpr uint32_t kTableSize = 4096;
constexpr uint32_t kInputBlock = 512;

}  // namespace

struct LzwDecoder final : TiffDecoder {
    TiffDecoderShape shape;
    uint32_t pixelBytes = 1;
    uint32_t stripRemaining = 0;   // bytes of the strip not yet read
    uint32_t stripByteCount = 0;
    uint64_t decodedInStrip = 0;   // the predictor's position in the strip

    uint8_t input[kInputBlock + 2 + 2] = {};  // two carried bytes, a block, and slack for the 24-bit window
    uint32_t bytesInBuffer = 2;
    uint32_t bitsAvailable = 0;
    uint32_t bitPosition = 0;
    bool inputExhausted = false;

    uint16_t prefix[kTableSize] = {};
    uint8_t suffix[kTableSize] = {};
    uint8_t stack[kTableSize] = {};
    uint16_t lengths[kTableSize] = {};  // of each entry's string
    uint32_t stackTop = 0;

    uint32_t nextFree = kFirstFree;
    uint32_t width = 9;
    uint32_t largestCode = 511;
    uint32_t previousCode = 0;
    uint8_t previousFirst = 0;
    bool firstCode = true;
    bool ended = false;
    std::vector<uint8_t> lastPixel;

    void Reset(uint32_t byteCount) override { LzwReset(this, byteCount); }
    StatusCode Read(uint32_t* consumed, uint32_t* count, uint8_t* buffer) override
    {
        return LzwRead(this, consumed, count, buffer);
    }

    void ResetTable()
    {
        bitsAvailable = 0;
        bitPosition = 0;
        bytesInBuffer = 2;
        ended = false;
        width = 9;
        largestCode = 511;
        nextFree = kFirstFree;
        stackTop = 0;
        firstCode = true;
        inputExhausted = false;
    }

    uint32_t NextCode()
    {
        while (bitPosition + width > bitsAvailable) {
            if (inputExhausted) return kEndCode;
            input[0] = input[bytesInBuffer - 2];
            input[1] = input[bytesInBuffer - 1];
            const uint32_t want = stripRemaining < kInputBlock ? stripRemaining : kInputBlock;
            uint32_t got = 0;
            const StatusCode status = want > 0 ? shape.stream->Read(want, &got, input + 2) : StatusCode(kStatusOk);
            if (status != kStatusOk || got == 0) {
                inputExhausted = true;
                return kEndCode;
            }
            stripRemaining -= got;
            bitPosition = bitPosition - bitsAvailable + 16;
            bytesInBuffer = got + 2;
            bitsAvailable = 8 * bytesInBuffer;
            input[bytesInBuffer] = 0;
            input[bytesInBuffer + 1] = 0;
        }
        const uint32_t at = bitPosition / 8;
        const uint32_t window = (uint32_t(input[at]) << 16) | (uint32_t(input[at + 1]) << 8) | input[at + 2];
        const uint32_t code = (window >> (24 - (bitPosition % 8) - width)) & ((1u << width) - 1);
        bitPosition += width;
        return code;
    }

    void EndStrip()
    {
        stripRemaining = 0;
        ended = true;
    }

    // Decodes the next code: its whole string into out when it fits in
    // room, else its first byte into out and the rest onto the stack (to be
    // taken from the top). The bytes stored, or -1 when the strip has ended.
    // Call with an empty stack.
    int DecodeInto(uint8_t* out, uint32_t room)
    {
        if (ended) return -1;
        uint32_t code = firstCode ? kClearCode : NextCode();
        firstCode = false;
        if (code == kClearCode) {
            width = 9;
            largestCode = 511;
            nextFree = kFirstFree;
            stackTop = 0;
            do code = NextCode();
            while (code == kClearCode);
            // The end may follow a clear directly; it is not data.
            if (code == kEndCode) {
                EndStrip();
                return -1;
            }
            if (code > 256) code = 0;
            previousCode = code;
            previousFirst = uint8_t(code);
            out[0] = uint8_t(code);
            return 1;
        }
        if (code == kEndCode) {
            EndStrip();
            return -1;
        }
        uint32_t current = code;
        uint32_t remembered = code;
        const bool repeat = code >= nextFree;
        if (repeat) {
            current = previousCode;
            if (code > nextFree) remembered = 0;
        }
        const uint32_t length = (current < 256 ? 1u : lengths[current]) + (repeat ? 1u : 0u);
        uint32_t stored = 1;
        if (length <= room) {
            // Written back to front straight into the output.
            uint8_t* at = out + length - 1;
            if (repeat) *at-- = previousFirst;
            while (current >= 256) {
                if (current >= nextFree || at <= out) {
                    EndStrip();
                    return -1;
                }
                *at-- = suffix[current];
                current = prefix[current];
            }
            stored = length;
        } else {
            if (repeat) stack[stackTop++] = previousFirst;
            while (current >= 256) {
                // A chain can never be longer than the table; a broken one
                // ends the strip instead of running past the stack.
                if (stackTop >= kTableSize || current >= nextFree) {
                    EndStrip();
                    stackTop = 0;
                    return -1;
                }
                stack[stackTop++] = suffix[current];
                current = prefix[current];
            }
        }
        const uint8_t first = uint8_t(current);
        out[0] = first;
        if (nextFree < kTableSize) {
            prefix[nextFree] = uint16_t(previousCode);
            suffix[nextFree] = first;
            lengths[nextFree] = uint16_t((previousCode < 256 ? 1u : lengths[previousCode]) + 1u);
            ++nextFree;
            if (nextFree >= largestCode && width < 12) {
                ++width;
                largestCode = (1u << width) - 1;
            }
        }
        previousCode = remembered;
        previousFirst = first;
        return int(stored);
    }

    // Horizontal differencing undone on the stored bytes, per sample in the
    // file's byte order; the first pixel of each row is stored as is. The
    // bytes come in whole pixels, so a call starts on a pixel and each row
    // is undone from its second pixel on in one run.
    void UndoPredictor(uint8_t* bytes, uint32_t count)
    {
        const uint64_t rowBytes = uint64_t(shape.width) * pixelBytes;
        if (rowBytes == 0) return;
        const uint32_t step = shape.bytesPerSample;
        const bool swap = shape.fileIsLittleEndian != HostIsLittleEndian();
        auto add = [&](uint8_t* at, const uint8_t* before) {
            if (step == 1) {
                at[0] = uint8_t(at[0] + before[0]);
            } else {
                uint16_t a, b;
                std::memcpy(&a, at, 2);
                std::memcpy(&b, before, 2);
                const uint16_t sum = uint16_t(SwapShortIf(a, swap) + SwapShortIf(b, swap));
                const uint16_t stored = SwapShortIf(sum, swap);
                std::memcpy(at, &stored, 2);
            }
        };
        uint64_t inRow = decodedInStrip % rowBytes;
        uint32_t i = 0;
        // The first pixel of the call adds the last one of the call before.
        if (count >= pixelBytes && inRow >= pixelBytes)
            for (uint32_t k = 0; k + step <= pixelBytes; k += step) add(bytes + k, lastPixel.data() + k);
        while (i < count) {
            const uint64_t rowLeft = rowBytes - inRow;
            const uint32_t end = uint32_t(std::min<uint64_t>(count, i + rowLeft));
            uint32_t from = i + (inRow < pixelBytes ? uint32_t(pixelBytes - inRow) : 0);
            if (i == 0 && inRow >= pixelBytes) from = pixelBytes;
            if (step == 1) {
                for (uint32_t k = from; k < end; ++k) bytes[k] = uint8_t(bytes[k] + bytes[k - pixelBytes]);
            } else {
                for (uint32_t k = from; k + step <= end; k += step) add(bytes + k, bytes + k - pixelBytes);
            }
            inRow = 0;
            i = end;
        }
        if (count >= pixelBytes) std::memcpy(lastPixel.data(), bytes + count - pixelBytes, pixelBytes);
    }
};

LzwDecoder* LzwCreate(const TiffDecoderShape& shape)
{
    LzwDecoder* decoder = new (std::nothrow) LzwDecoder();
    if (decoder == nullptr) return nullptr;
    decoder->shape = shape;
    decoder->pixelBytes = shape.samplesPerPixel * shape.bytesPerSample;
    if (decoder->pixelBytes == 0) decoder->pixelBytes = 1;
    try {
        decoder->lastPixel.assign(decoder->pixelBytes, 0);
    } catch (const std::bad_alloc&) {
        delete decoder;
        return nullptr;
    }
    decoder->ResetTable();
    return decoder;
}

TiffDecoder* TiffNewLzwDecoder(const TiffDecoderShape& shape)
{
    return LzwCreate(shape);
}

void LzwReset(LzwDecoder* decoder, uint32_t stripByteCount)
{
    decoder->stripRemaining = stripByteCount;
    decoder->stripByteCount = stripByteCount;
    decoder->decodedInStrip = 0;
    decoder->ResetTable();
}

StatusCode LzwRead(LzwDecoder* decoder, uint32_t* consumed, uint32_t* count, uint8_t* buffer)
{
    const uint32_t capacity = *count - *count % decoder->pixelBytes;
    uint32_t stored = 0;
    while (stored < capacity) {
        // The rest of a string decoded before comes off the stack in one run.
        if (decoder->stackTop > 0) {
            const uint32_t n = std::min(decoder->stackTop, capacity - stored);
            const uint8_t* top = decoder->stack + decoder->stackTop;
            for (uint32_t j = 1; j <= n; ++j) buffer[stored++] = top[-int32_t(j)];
            decoder->stackTop -= n;
            continue;
        }
        const int n = decoder->DecodeInto(buffer + stored, capacity - stored);
        if (n < 0) break;
        stored += uint32_t(n);
    }
    stored -= stored % decoder->pixelBytes;
    if (decoder->shape.predictor) decoder->UndoPredictor(buffer, stored);
    decoder->decodedInStrip += stored;
    *count = stored;
    *consumed = decoder->ended ? decoder->stripByteCount : 0;
    return kStatusOk;
}

void LzwFree(LzwDecoder* decoder)
{
    delete decoder;
}
