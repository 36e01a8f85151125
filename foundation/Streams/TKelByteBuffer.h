// A fixed-capacity byte buffer that writers of byte-oriented records and page
// descriptions fill with big-endian numbers, padded length-prefixed strings
// and hexadecimal comment lines. Every appending operation checks the room
// first and answers 21002 without writing anything when the bytes do not fit.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

class TKelByteBuffer {
public:
    TKelByteBuffer() = default;
    TKelByteBuffer(const TKelByteBuffer&) = delete;
    TKelByteBuffer& operator=(const TKelByteBuffer&) = delete;
    virtual ~TKelByteBuffer();

    // Allocates a block of the capacity (a previous block is freed), length
    // 0; 21002 without memory.
    virtual StatusCode Init(uint32_t capacity);

    void Clear() { length_ = 0; }
    const uint8_t* GetData() const { return data_; }
    uint32_t GetLength() const { return length_; }
    uint32_t GetCapacity() const { return capacity_; }

    // Appends one byte while the length is below capacity - 1 (the last byte
    // of the block is never filled this way).
    StatusCode PutByte(uint8_t byte);
    StatusCode PutBytes(const void* data, uint32_t n);
    StatusCode PutShort(int16_t value);
    StatusCode PutUShort(uint16_t value);
    StatusCode PutLong(int32_t value);
    // The characters without the NUL.
    StatusCode PutString(const char* text);
    // The other buffer's used bytes.
    StatusCode PutBuffer(const TKelByteBuffer& other);

    // Write at an offset without changing the length; 21002 when the bytes
    // would end beyond the capacity.
    StatusCode PutLongAt(int32_t value, uint32_t offset);
    StatusCode PutStringAt(const char* text, uint32_t offset);

    // A length byte, at most 255 characters of the text (a longer text is
    // cut), then zero bytes up to a multiple of the alignment.
    StatusCode PutPascalString(const char* text, uint32_t alignment);
    StatusCode PutPascalStringAt(const char* text, uint32_t offset, uint32_t alignment);

    // Lines of "% " and two lower-case hexadecimal digits for each of up to 32
    // bytes, each line ended by CR.
    StatusCode PutHexLines(const void* data, uint32_t n);
    static uint32_t HexLinesSize(uint32_t n);

    // Writes the used bytes to the path, replacing a file there only once all
    // bytes are written; the status of the first failure.
    StatusCode SaveToFile(const char* path) const;

private:
    bool Fits(uint32_t offset, uint64_t count) const { return offset + count <= capacity_; }
    StatusCode WriteAt(uint32_t offset, const void* data, uint32_t n);
    // The bytes of a Pascal string padded to the alignment.
    static uint64_t PascalStringSize(uint32_t textLength, uint32_t alignment);
    StatusCode WritePascalString(const char* text, uint32_t offset, uint32_t alignment, uint32_t* written);

    uint8_t* data_ = nullptr;
    uint32_t length_ = 0;
    uint32_t capacity_ = 0;
};
