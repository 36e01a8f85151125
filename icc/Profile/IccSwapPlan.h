// A checked plan of the words to reverse in one block of ICC data. The
// conversion of a tag first marks every word it would swap, reading the
// counts and offsets that steer it in host order; only when every word lies
// inside the block is the plan applied, so a malformed tag is never half
// converted and nothing outside it is ever read or written.
//
// Each byte belongs to at most one word. Malformed tags may point two elements
// at the same bytes: a word marked twice is swapped once, and a table word
// that would cut through another word is left as it is. A count or offset that
// cannot be read consistently fails the plan. So the plan comes out the same
// in both directions, and converting to the file and back restores every byte.
#pragma once
#include <cstdint>
#include <vector>

class IccSwapPlan {
public:
    // fileOrder: the block is in file order (big-endian) now, so the numbers
    // read while planning are decoded as big-endian; otherwise as host order.
    IccSwapPlan(const uint8_t* data, uint32_t size, bool fileOrder);

    uint32_t Size() const { return size_; }
    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }
    // True when count bytes at offset lie inside the block.
    bool Inside(uint64_t offset, uint64_t count) const;

    // The byte at offset, which no word may cover; 0 and a failed plan when
    // outside or covered.
    uint8_t Byte(uint64_t offset);
    // A steering field: marks the word at offset for swapping and answers its
    // host-order value; 0 and a failed plan when outside or cut by another word.
    uint16_t Word16(uint64_t offset);
    uint32_t Word32(uint64_t offset);
    // The host-order value of a 32-bit word already marked; 0 and a failed
    // plan otherwise.
    uint32_t Peek32(uint64_t offset);
    // Looks at bytes without marking them: the byte, or the 32-bit word in
    // host order; 0 when outside.
    uint8_t Probe8(uint64_t offset) const;
    uint32_t Probe32(uint64_t offset) const;
    // Table words: marks count words of width 2 or 4 from offset; a failed
    // plan when they do not all lie inside.
    void Words(uint64_t offset, uint64_t count, uint32_t width);

    // Reverses every marked word; nothing when the plan failed.
    void Apply(uint8_t* data) const;

private:
    enum class Mark { Free, Taken, Conflict };
    // Marks one word; Taken when it is marked now or was marked already.
    Mark MarkWord(uint32_t offset, uint32_t width);
    uint32_t Decode(uint32_t offset, uint32_t width) const;

    const uint8_t* data_;
    uint32_t size_;
    bool fileOrder_;
    bool ok_ = true;
    std::vector<uint8_t> marks_; // per byte: what covers it
};

// a x b, or UINT64_MAX when that overflows: sizes computed from counts in the
// data stay comparable with the block size without wrapping.
uint64_t IccSaturatingMultiply(uint64_t a, uint64_t b);
uint64_t IccSaturatingAdd(uint64_t a, uint64_t b);
