// Marking and applying the word swaps of one block of ICC data.
#include "icc/Profile/IccSwapPlan.h"

#include "foundation/Streams/ByteOrder.h"

#include <cstring>
#include <limits>

namespace {

// What covers a byte: nothing, a byte read as a byte, or byte i of a word of
// width w (code 2 + w + i, so that each position of each width is distinct).
constexpr uint8_t kFree = 0;
constexpr uint8_t kByteRead = 1;

uint8_t WordMark(uint32_t width, uint32_t index)
{
    // Width 2 gives codes 4 and 5 and width 4 gives 6 to 9, so one byte tells both the width and
    // the position, clear of the two codes above.
    return static_cast<uint8_t>(2 + width + index);
}

} // namespace

// marks_ is sized from the member size_, which is declared before it and so is set first; null
// data gives size 0 and no marks.
IccSwapPlan::IccSwapPlan(const uint8_t* data, uint32_t size, bool fileOrder)
    : data_(data), size_(data == nullptr ? 0 : size), fileOrder_(fileOrder), marks_(size_, kFree)
{
}

bool IccSwapPlan::Inside(uint64_t offset, uint64_t count) const
{
    // Comparing offset first keeps the subtraction from wrapping: with size 20, offset 16 allows 4
    // bytes but not 5.
    return offset <= size_ && count <= size_ - offset;
}

IccSwapPlan::Mark IccSwapPlan::MarkWord(uint32_t offset, uint32_t width)
{
    bool free = true, same = true;
    for (uint32_t i = 0; i < width; ++i) {
        free = free && marks_[offset + i] == kFree;
        same = same && marks_[offset + i] == WordMark(width, i);
    }
    // Decided before anything is written, so a conflict leaves the marks alone: width 2 at offset
    // 10, inside a 4-byte word at 8, finds codes 8 and 9 instead of 4 and 5.
    if (same) return Mark::Taken;
    if (!free) return Mark::Conflict;
    for (uint32_t i = 0; i < width; ++i) marks_[offset + i] = WordMark(width, i);
    return Mark::Taken;
}

uint32_t IccSwapPlan::Decode(uint32_t offset, uint32_t width) const
{
    // Big-endian storage on a little-endian host needs the swap to read it.
    const bool swap = fileOrder_ && HostIsLittleEndian();
    if (width == 2) {
        uint16_t value;
        std::memcpy(&value, data_ + offset, sizeof value);
        return SwapShortIf(value, swap);
    }
    uint32_t value;
    std::memcpy(&value, data_ + offset, sizeof value);
    return SwapLongIf(value, swap);
}

uint8_t IccSwapPlan::Byte(uint64_t offset)
{
    // Reading the same byte twice is fine, but its mark stops a word from covering it later.
    if (!ok_ || !Inside(offset, 1) || (marks_[offset] != kFree && marks_[offset] != kByteRead)) {
        ok_ = false;
        return 0;
    }
    marks_[offset] = kByteRead;
    return data_[offset];
}

uint16_t IccSwapPlan::Word16(uint64_t offset)
{
    if (!ok_ || !Inside(offset, 2) || MarkWord(static_cast<uint32_t>(offset), 2) != Mark::Taken) {
        ok_ = false;
        return 0;
    }
    return static_cast<uint16_t>(Decode(static_cast<uint32_t>(offset), 2));
}

uint32_t IccSwapPlan::Word32(uint64_t offset)
{
    if (!ok_ || !Inside(offset, 4) || MarkWord(static_cast<uint32_t>(offset), 4) != Mark::Taken) {
        ok_ = false;
        return 0;
    }
    return Decode(static_cast<uint32_t>(offset), 4);
}

uint32_t IccSwapPlan::Peek32(uint64_t offset)
{
    // Marks are laid a whole word at a time and not overwritten, so codes 6 and 9 at the two ends
    // prove the word.
    if (!ok_ || !Inside(offset, 4) || marks_[offset] != WordMark(4, 0) || marks_[offset + 3] != WordMark(4, 3)) {
        ok_ = false;
        return 0;
    }
    return Decode(static_cast<uint32_t>(offset), 4);
}

uint8_t IccSwapPlan::Probe8(uint64_t offset) const
{
    return Inside(offset, 1) ? data_[offset] : 0;
}

uint32_t IccSwapPlan::Probe32(uint64_t offset) const
{
    return Inside(offset, 4) ? Decode(static_cast<uint32_t>(offset), 4) : 0;
}

void IccSwapPlan::Words(uint64_t offset, uint64_t count, uint32_t width)
{
    if (!ok_) return;
    if (!Inside(offset, IccSaturatingMultiply(count, width))) {
        ok_ = false;
        return;
    }
    // A conflict is ignored here, while Word16 and Word32 fail the plan on it.
    for (uint64_t i = 0; i < count; ++i) MarkWord(static_cast<uint32_t>(offset + i * width), width);
}

void IccSwapPlan::Apply(uint8_t* data) const
{
    if (!ok_ || !HostIsLittleEndian()) return;
    // Stepping by the full width lands just past each swapped word; data must have at least size_
    // bytes, laid out as they were when planned.
    for (uint32_t i = 0; i < size_;) {
        if (marks_[i] == WordMark(4, 0)) {
            SwapLongInPlace(data + i);
            i += 4;
        } else if (marks_[i] == WordMark(2, 0)) {
            SwapShortInPlace(data + i);
            i += 2;
        } else {
            ++i;
        }
    }
}

uint64_t IccSaturatingMultiply(uint64_t a, uint64_t b)
{
    uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<uint64_t>::max() : product;
}

uint64_t IccSaturatingAdd(uint64_t a, uint64_t b)
{
    uint64_t sum;
    // Unsaturated, UINT64_MAX + 3 would wrap to 2 and pass for an offset inside the block.
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<uint64_t>::max() : sum;
}
