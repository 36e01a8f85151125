// TKelByteBuffer: bounded appends and writes at offsets, big-endian numbers,
// Pascal strings, hexadecimal lines and saving to a file.
#include "foundation/Streams/TKelByteBuffer.h"

#include "foundation/Files/AtomicFile.h"
#include "foundation/System/Memory.h"
#include "foundation/System/SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Fills one fixed block with binary records and text. The appending calls write at length_ and
// advance it only on success, while the calls taking an offset leave it alone, so a field can be
// reserved first and filled in later. Both kinds check the room against capacity_ before touching
// the block, which keeps length_ within capacity_. Init must come first: until then the capacity
// is 0 and nothing but empty data fits.
constexpr uint32_t kHexBytesPerLine = 32;
constexpr uint32_t kHexLineOverhead = 3; // "% " and CR
constexpr uint32_t kLongestPascalString = 255;

// Fills from the last byte backwards, taking the low eight bits each time: 0x1234 in two bytes
// becomes 0x12, 0x34. The result does not depend on the byte order of the machine.
void StoreBigEndian(uint8_t* out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<uint8_t>(value & 0xFFu);
        value >>= 8;
    }
}

// The size of the hexadecimal lines for n bytes, without overflow.
uint64_t HexTextSize(uint32_t n)
{
    // Rounds up, so a partly filled line counts as a whole one: 33 bytes need 2 lines and 2 * 3 +
    // 2 * 33 = 72 characters.
    const uint64_t lines = (uint64_t{n} + kHexBytesPerLine - 1) / kHexBytesPerLine;
    return kHexLineOverhead * lines + 2 * uint64_t{n};
}

uint32_t TextLength(const char* text)
{
    return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

} // namespace

TKelByteBuffer::~TKelByteBuffer()
{
    MemDispose(data_);
}

StatusCode TKelByteBuffer::Init(uint32_t capacity)
{
    MemDispose(data_);
    data_ = static_cast<uint8_t*>(MemAllocFixed(capacity));
    length_ = 0;
    // Capacity 0 after a failed allocation makes later writes fail the room check instead of
    // reaching a null block.
    capacity_ = data_ != nullptr ? capacity : 0;
    return data_ != nullptr ? kStatusOk : kStatusOutOfMemory;
}

StatusCode TKelByteBuffer::WriteAt(uint32_t offset, const void* data, uint32_t n)
{
    // Null data is accepted only with a count of 0, and memcpy is then skipped.
    if (!Fits(offset, n) || (data == nullptr && n > 0)) return kStatusOutOfMemory;
    if (n > 0) std::memcpy(data_ + offset, data, n);
    return kStatusOk;
}

StatusCode TKelByteBuffer::PutByte(uint8_t byte)
{
    // The test for capacity 0 must come first, since 0 - 1 would wrap to the largest unsigned
    // value.
    if (capacity_ == 0 || length_ >= capacity_ - 1) return kStatusOutOfMemory;
    data_[length_++] = byte;
    return kStatusOk;
}

StatusCode TKelByteBuffer::PutBytes(const void* data, uint32_t n)
{
    const StatusCode status = WriteAt(length_, data, n);
    if (status == kStatusOk) length_ += n;
    return status;
}

StatusCode TKelByteBuffer::PutShort(int16_t value)
{
    return PutUShort(static_cast<uint16_t>(value));
}

StatusCode TKelByteBuffer::PutUShort(uint16_t value)
{
    uint8_t bytes[2];
    StoreBigEndian(bytes, value, 2);
    return PutBytes(bytes, 2);
}

StatusCode TKelByteBuffer::PutLong(int32_t value)
{
    uint8_t bytes[4];
    StoreBigEndian(bytes, static_cast<uint32_t>(value), 4);
    return PutBytes(bytes, 4);
}

StatusCode TKelByteBuffer::PutString(const char* text)
{
    return PutBytes(text, TextLength(text));
}

StatusCode TKelByteBuffer::PutBuffer(const TKelByteBuffer& other)
{
    return PutBytes(other.data_, other.length_);
}

// Overwrites four bytes in place. The check is against the capacity, not the length, so bytes
// beyond the used part can be written without becoming part of it.
StatusCode TKelByteBuffer::PutLongAt(int32_t value, uint32_t offset)
{
    uint8_t bytes[4];
    StoreBigEndian(bytes, static_cast<uint32_t>(value), 4);
    return WriteAt(offset, bytes, 4);
}

StatusCode TKelByteBuffer::PutStringAt(const char* text, uint32_t offset)
{
    return WriteAt(offset, text, TextLength(text));
}

// In 64 bits: a large alignment must not wrap the padded size round to a small
// one.
uint64_t TKelByteBuffer::PascalStringSize(uint32_t textLength, uint32_t alignment)
{
    const uint64_t unpadded = 1 + uint64_t{textLength};
    if (alignment <= 1) return unpadded;
    // Rounds up to the next multiple: 4 characters make 5 bytes, which alignment 4 pads to 8.
    return (unpadded + alignment - 1) / alignment * alignment;
}

StatusCode TKelByteBuffer::WritePascalString(const char* text, uint32_t offset, uint32_t alignment,
                                             uint32_t* written)
{
    // The length byte cannot count more than 255 characters.
    const uint32_t length = std::min(TextLength(text), kLongestPascalString);
    const uint64_t total = PascalStringSize(length, alignment);
    // The padding is included in the check, so a string whose characters fit is still refused when
    // its zero bytes do not.
    if (!Fits(offset, total)) return kStatusOutOfMemory;
    data_[offset] = static_cast<uint8_t>(length);
    if (length > 0) std::memcpy(data_ + offset + 1, text, length);
    // With total 8 and length 4 this clears 3 bytes, so no old block contents remain in the
    // padding.
    std::memset(data_ + offset + 1 + length, 0, static_cast<size_t>(total - 1 - length));
    *written = static_cast<uint32_t>(total);
    return kStatusOk;
}

StatusCode TKelByteBuffer::PutPascalString(const char* text, uint32_t alignment)
{
    uint32_t written = 0;
    const StatusCode status = WritePascalString(text, length_, alignment, &written);
    // On failure written is still 0, so the length stays as it was.
    length_ += written;
    return status;
}

StatusCode TKelByteBuffer::PutPascalStringAt(const char* text, uint32_t offset, uint32_t alignment)
{
    uint32_t written = 0;
    return WritePascalString(text, offset, alignment, &written);
}

uint32_t TKelByteBuffer::HexLinesSize(uint32_t n)
{
    return static_cast<uint32_t>(HexTextSize(n));
}

StatusCode TKelByteBuffer::PutHexLines(const void* data, uint32_t n)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const uint64_t size = HexTextSize(n);
    // Checking the whole size once lets the loop below write without further checks; it must
    // produce exactly size bytes.
    if (!Fits(length_, size) || (data == nullptr && n > 0)) return kStatusOutOfMemory;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint8_t* out = data_ + length_;
    for (uint32_t i = 0; i < n; ++i) {
        if (i % kHexBytesPerLine == 0) {
            *out++ = '%';
            *out++ = ' ';
        }
        *out++ = static_cast<uint8_t>(kDigits[bytes[i] >> 4]);
        *out++ = static_cast<uint8_t>(kDigits[bytes[i] & 0x0F]);
        // The second test ends a short last line; a full last line meets both tests but still gets
        // one CR.
        if (i % kHexBytesPerLine == kHexBytesPerLine - 1 || i == n - 1) *out++ = '\r';
    }
    length_ += static_cast<uint32_t>(size);
    return kStatusOk;
}

StatusCode TKelByteBuffer::SaveToFile(const char* path) const
{
    if (path == nullptr || path[0] == '\0') return kStatusFileCannotOpen;
    return AtomicSaveBytes(path, data_, length_);
}
