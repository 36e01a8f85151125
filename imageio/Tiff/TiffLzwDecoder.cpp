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
constexpr uint32_t kInputBlock = 16384;

// One table entry in one 8-byte record, so that a step of the chain walk is
// one load: the code before the last byte, the string's length, its last
// byte and its first byte. Codes below 256 are their own one-byte strings.
struct LzwEntry {
    uint16_t prefix;
    uint16_t length;
    uint8_t suffix;
    uint8_t first;
    uint16_t unused;
};

}  // namespace

struct LzwDecoder final : TiffDecoder {
    TiffDecoderShape shape;
    uint32_t pixelBytes = 1;
    uint32_t stripRemaining = 0;   // bytes of the strip not yet read
    uint32_t stripByteCount = 0;
    uint64_t decodedInStrip = 0;   // the predictor's position in the strip

    uint8_t input[kInputBlock] = {};
    uint32_t inputAt = 0;          // next byte of input not yet in the bit window
    uint32_t inputEnd = 0;
    uint64_t window = 0;           // the lowest windowBits bits are unread, oldest first
    uint32_t windowBits = 0;
    bool inputExhausted = false;

    LzwEntry table[kTableSize] = {};
    // The rest of a string that did not fit the caller's room, in order.
    uint8_t pending[kTableSize + 1] = {};
    uint32_t pendingAt = 0;
    uint32_t pendingEnd = 0;

    uint32_t nextFree = kFirstFree;
    uint32_t width = 9;
    uint32_t largestCode = 511;
    uint32_t previousCode = 0;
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
        for (uint32_t code = 0; code < 256; ++code)
            table[code] = LzwEntry{0, 1, uint8_t(code), uint8_t(code), 0};
        inputAt = 0;
        inputEnd = 0;
        window = 0;
        windowBits = 0;
        ended = false;
        width = 9;
        largestCode = 511;
        nextFree = kFirstFree;
        pendingAt = 0;
        pendingEnd = 0;
        firstCode = true;
        inputExhausted = false;
    }

    // Tops the bit window up to at least `want` bits; false when the strip's
    // bytes run out first (a code cut short by the end is not a code).
    bool Refill(uint32_t want)
    {
        while (windowBits < want) {
            if (inputAt == inputEnd) {
                if (inputExhausted) return false;
                const uint32_t block = stripRemaining < kInputBlock ? stripRemaining : kInputBlock;
                uint32_t got = 0;
                const StatusCode status = block > 0 ? shape.stream->Read(block, &got, input) : StatusCode(kStatusOk);
                if (status != kStatusOk || got == 0) {
                    inputExhausted = true;
                    return false;
                }
                stripRemaining -= got;
                inputAt = 0;
                inputEnd = got;
            }
            while (windowBits <= 56 && inputAt < inputEnd) {
                window = (window << 8) | input[inputAt++];
                windowBits += 8;
            }
        }
        return true;
    }

    uint32_t NextCode()
    {
        if (windowBits < width && !Refill(width)) return kEndCode;
        windowBits -= width;
        return uint32_t(window >> windowBits) & ((1u << width) - 1);
    }

    void EndStrip()
    {
        stripRemaining = 0;
        ended = true;
    }

    // Decodes codes into out until room is used up or the strip ends; the
    // bytes stored. A string longer than the room left is stored in part
    // and the rest kept pending for the next call.
    uint32_t DecodeRun(uint8_t* out, uint32_t room)
    {
        uint32_t stored = 0;
        while (stored < room && !ended) {
            uint32_t code = firstCode ? kClearCode : NextCode();
            firstCode = false;
            if (code == kClearCode) {
                width = 9;
                largestCode = 511;
                nextFree = kFirstFree;
                do code = NextCode();
                while (code == kClearCode);
                // The end may follow a clear directly; it is not data.
                if (code == kEndCode) {
                    EndStrip();
                    break;
                }
                if (code > 256) code = 0;
                previousCode = code;
                out[stored++] = uint8_t(code);
                continue;
            }
            if (code == kEndCode) {
                EndStrip();
                break;
            }
            const LzwEntry previous = table[previousCode];
            uint32_t first;
            if (code < 256) {
                // The commonest short case: one byte, no chain.
                first = code;
                out[stored++] = uint8_t(code);
            } else {
                uint32_t current = code;
                const bool repeat = code >= nextFree;
                if (repeat) {
                    current = previousCode;
                    if (code > nextFree) code = 0;
                }
                LzwEntry entry = table[current];
                first = entry.first;
                const uint32_t length = entry.length + (repeat ? 1u : 0u);
                const bool fits = length <= room - stored;
                uint8_t* const begin = fits ? out + stored : pending;
                // Written back to front: every chain step gives the byte
                // before the last one written.
                uint8_t* at = begin + length - 1;
                if (repeat) *at-- = previous.first;
                while (at > begin) {
                    *at-- = entry.suffix;
                    entry = table[entry.prefix];
                }
                *begin = uint8_t(first);
                if (fits) {
                    stored += length;
                } else {
                    const uint32_t now = room - stored;
                    std::memcpy(out + stored, pending, now);
                    stored += now;
                    pendingAt = now;
                    pendingEnd = length;
                }
            }
            if (nextFree < kTableSize) {
                table[nextFree] = LzwEntry{uint16_t(previousCode), uint16_t(previous.length + 1u), uint8_t(first),
                                           previous.first, 0};
                ++nextFree;
                if (nextFree >= largestCode && width < 12) {
                    ++width;
                    largestCode = (1u << width) - 1;
                }
            }
            previousCode = code;
        }
        return stored;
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
    // The rest of a string decoded before comes first.
    if (decoder->pendingAt < decoder->pendingEnd) {
        const uint32_t n = std::min(decoder->pendingEnd - decoder->pendingAt, capacity);
        std::memcpy(buffer, decoder->pending + decoder->pendingAt, n);
        decoder->pendingAt += n;
        stored = n;
    }
    if (decoder->pendingAt == decoder->pendingEnd) stored += decoder->DecodeRun(buffer + stored, capacity - stored);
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
