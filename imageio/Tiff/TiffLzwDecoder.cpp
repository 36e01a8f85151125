// The LZW strip decoder of TIFF (Compression 5): codes of 9 to 12 bits, most
// significant bit first, the width growing one code early as TIFF requires,
// and the horizontal predictor undone on 8- or 16-bit samples.
#include "imageio/Tiff/TiffDecoders.h"

#include "foundation/Streams/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint16_t kClearCode = 256;
constexpr uint16_t kEndCode = 257;
constexpr uint16_t kFirstFree = 258;
constexpr uint32_t kTableSize = 4096;
constexpr uint32_t kInputBlock = 16384;

// One table entry: the first eight bytes of its string (all of a short
// string, so that most codes are stored with one 8-byte copy), the code
// before its last byte, its length and its last byte. Codes below 256 are
// their own one-byte strings.
struct LzwEntry {
    uint64_t head;  // in memory order
    uint16_t prefix;
    uint16_t length;
    uint8_t suffix;
    uint8_t unused[3];
};
constexpr uint32_t kHeadBytes = 8;

// The head of a string of `length` bytes with `byte` added at its end (a
// head already full stays as it is).
uint64_t HeadAppend(uint64_t head, uint32_t length, uint8_t byte)
{
    if (length >= kHeadBytes) return head;
    const uint32_t shift = std::endian::native == std::endian::little ? 8 * length : 8 * (kHeadBytes - 1 - length);
    return head | (uint64_t(byte) << shift);
}

// The first byte of a head.
uint8_t HeadFirst(uint64_t head)
{
    return uint8_t(std::endian::native == std::endian::little ? head : head >> 56);
}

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
    uint8_t pending[kTableSize + kHeadBytes + 1] = {};
    uint32_t pendingAt = 0;
    uint32_t pendingEnd = 0;
    // Where each entry's string starts in the strip's output, counted from
    // runBase: a long string already stored whole in this call's buffer is
    // copied from there instead of walked.
    uint32_t starts[kTableSize] = {};
    uint32_t runBase = 0;
    uint32_t previousStart = 0;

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
            table[code] = LzwEntry{HeadAppend(0, 0, uint8_t(code)), 0, 1, uint8_t(code), {0, 0, 0}};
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
        ForgetStarts();
        firstCode = true;
        inputExhausted = false;
    }

    struct Window {
        uint64_t bits;
        uint32_t count;
    };

    // The bit window topped up to at least `want` bits, or as far as the
    // strip's bytes go (a code cut short by the end is not a code).
    __attribute__((noinline)) Window Refill(uint64_t bits, uint32_t count, uint32_t want)
    {
        while (count < want) {
            if (inputAt == inputEnd) {
                if (inputExhausted) break;
                const uint32_t block = stripRemaining < kInputBlock ? stripRemaining : kInputBlock;
                uint32_t got = 0;
                const StatusCode status = block > 0 ? shape.stream->Read(block, &got, input) : StatusCode(kStatusOk);
                if (status != kStatusOk || got == 0) {
                    inputExhausted = true;
                    break;
                }
                stripRemaining -= got;
                inputAt = 0;
                inputEnd = got;
            }
            while (count <= 56 && inputAt < inputEnd) {
                bits = (bits << 8) | input[inputAt++];
                count += 8;
            }
        }
        return Window{bits, count};
    }

    void EndStrip()
    {
        stripRemaining = 0;
        ended = true;
    }

    // Writes the string of an entry at into, back to front down to its
    // first eight bytes, which are copied at once: into needs room for the
    // string and at least eight bytes.
    void WriteString(uint8_t* into, LzwEntry entry) const
    {
        while (entry.length > kHeadBytes) {
            into[entry.length - 1] = entry.suffix;
            entry = table[entry.prefix];
        }
        std::memcpy(into, &entry.head, kHeadBytes);
    }

    void ForgetStarts()
    {
        runBase = 0;
        std::fill(std::begin(starts), std::end(starts), 0xFFFFFFFFu);
        previousStart = 0xFFFFFFFFu;
    }

    // Decodes codes into out until room is used up or the strip ends; the
    // bytes stored. A string longer than the room left is stored in part
    // and the rest kept pending for the next call. The hot state lives in
    // locals while the loop runs: stores through out may alias the members.
    uint32_t DecodeRun(uint8_t* out, uint32_t room)
    {
        if (ended) return 0;
        uint32_t stored = 0;
        uint64_t bits = window;
        uint32_t bitCount = windowBits;
        uint32_t free = nextFree;
        uint32_t codeWidth = width;
        uint32_t limit = largestCode;
        uint32_t previous = previousCode;
        // Offsets stay below 2^31 apart, so older starts never look recent.
        if (runBase > 0x7FFFFFFFu || room > 0x7FFFFFFFu) ForgetStarts();
        const uint32_t base = runBase;
        uint32_t previousAt = previousStart;
        uint32_t inputNext = inputAt;
        uint32_t inputStop = inputEnd;
        // The next code, or the end code when the strip's bytes run out. The
        // window takes whole bytes with one 8-byte load while the block
        // has them.
        auto next = [&]() __attribute__((always_inline)) -> uint32_t {
            if (bitCount < codeWidth) [[unlikely]] {
                if (inputStop - inputNext >= 8) {
                    uint64_t ahead;
                    std::memcpy(&ahead, input + inputNext, 8);
                    if constexpr (std::endian::native == std::endian::little) ahead = __builtin_bswap64(ahead);
                    const uint32_t take = (63 - bitCount) / 8;  // 6 or 7 bytes
                    bits = (bits << (8 * take)) | (ahead >> (64 - 8 * take));
                    bitCount += 8 * take;
                    inputNext += take;
                } else {
                    inputAt = inputNext;
                    const Window topped = Refill(bits, bitCount, codeWidth);
                    bits = topped.bits;
                    bitCount = topped.count;
                    inputNext = inputAt;
                    inputStop = inputEnd;
                    if (bitCount < codeWidth) return kEndCode;
                }
            }
            bitCount -= codeWidth;
            return uint32_t(bits >> bitCount) & ((1u << codeWidth) - 1);
        };
        while (stored < room) {
            uint32_t code = kClearCode;
            if (firstCode)
                firstCode = false;
            else
                code = next();
            uint8_t first;
            const uint32_t at = base + stored;
            // Clear, end and codes not yet in the table in one test without
            // a branch on the code's value (literals and table codes mix at
            // random); free is never below kFirstFree.
            if ((code >= free) | (code - kClearCode < 2u)) {
                if (code == kClearCode) {
                    codeWidth = 9;
                    limit = 511;
                    free = kFirstFree;
                    do code = next();
                    while (code == kClearCode);
                    // The end may follow a clear directly; it is not data.
                    if (code == kEndCode) {
                        EndStrip();
                        break;
                    }
                    if (code > 256) code = 0;
                    previous = code;
                    previousAt = at;
                    out[stored++] = uint8_t(code);
                    continue;
                }
                if (code == kEndCode) {
                    EndStrip();
                    break;
                }
                // A code not yet in the table: the previous string and its
                // own first byte.
                const LzwEntry before = table[previous];
                first = HeadFirst(before.head);
                const uint32_t length = before.length + 1u;
                const bool direct = length + kHeadBytes <= room - stored;
                uint8_t* const into = direct ? out + stored : pending;
                WriteString(into, before);
                into[before.length] = first;
                stored += direct ? length : Spill(out + stored, room - stored, length);
                if (code > free) code = 0;
            } else {
                const LzwEntry entry = table[code];
                first = HeadFirst(entry.head);
                if (entry.length <= kHeadBytes && kHeadBytes <= room - stored) {
                    std::memcpy(out + stored, &entry.head, kHeadBytes);
                    stored += entry.length;
                } else if (entry.length + kHeadBytes <= room - stored) {
                    // A string stored whole earlier in this buffer is
                    // copied from there, eight bytes at a time (the source
                    // ends before the destination begins).
                    const uint32_t from = starts[code] - base;
                    if (uint64_t(from) + entry.length <= stored) {
                        uint8_t* const to = out + stored;
                        const uint8_t* const source = out + from;
                        for (uint32_t k = 0; k < entry.length; k += 8) std::memcpy(to + k, source + k, 8);
                    } else {
                        WriteString(out + stored, entry);
                    }
                    stored += entry.length;
                } else {
                    WriteString(pending, entry);
                    stored += Spill(out + stored, room - stored, entry.length);
                }
            }
            if (free < kTableSize) {
                const LzwEntry& before = table[previous];
                LzwEntry added;
                added.head = HeadAppend(before.head, before.length, first);
                added.prefix = uint16_t(previous);
                added.length = uint16_t(before.length + 1u);
                added.suffix = first;
                table[free] = added;
                starts[free] = previousAt;
                ++free;
                if (free >= limit && codeWidth < 12) {
                    ++codeWidth;
                    limit = (1u << codeWidth) - 1;
                }
            }
            previous = code;
            previousAt = at;
        }
        window = bits;
        windowBits = bitCount;
        inputAt = inputNext;
        nextFree = free;
        width = codeWidth;
        largestCode = limit;
        previousCode = previous;
        previousStart = previousAt;
        runBase = base + stored;
        return stored;
    }

    // Stores what fits of the string decoded into pending and keeps the
    // rest for the next call; the bytes stored.
    uint32_t Spill(uint8_t* out, uint32_t room, uint32_t length)
    {
        const uint32_t now = length < room ? length : room;
        std::memcpy(out, pending, now);
        pendingAt = now;
        pendingEnd = length;
        return now;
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
