// The reply parser. Every read checks the position against the length
// first, so no step reads past the text however the steps are combined.
#include "measuring/VD2000/KelReply.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <new>

namespace {

// Parses an instrument reply step by step inside its own buffer. The caller fills Data(), calls
// Begin() to measure the text and rewind, and then chains the read and expect steps, which move
// position_ forward. All steps share ok_: once it is false, later ones return at once, so testing
// the last step is enough. Begin() may be called again to try another pattern on the same text.
constexpr int32_t kNumberLimit = 100;

bool IsNumberChar(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
}

bool IsLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

} // namespace

TKelBuf::TKelBuf(int32_t capacity)
{
    if (capacity < 0) return;
    // The extra zero byte keeps a terminator behind a text that fills the whole capacity. When the
    // allocation fails, capacity_ stays 0 and Data() is null.
    data_.reset(new (std::nothrow) char[static_cast<size_t>(capacity) + 1]());
    if (data_ != nullptr) capacity_ = capacity;
}

TKelReply::TKelReply(int32_t capacity, bool strict) : TKelBuf(capacity), strict_(strict) {}

void TKelReply::Begin()
{
    length_ = data_ != nullptr ? static_cast<int32_t>(strnlen(data_.get(), static_cast<size_t>(capacity_))) : 0;
    position_ = 0;
    ok_ = true;
}

void TKelReply::SkipBlanks()
{
    while (ok_ && position_ < length_ && data_[position_] == ' ') ++position_;
}

double TKelReply::ReadNumber()
{
    if (!ok_) return 0.0;
    SkipBlanks();
    const int32_t start = position_;
    while (position_ < length_ && IsNumberChar(data_[position_])) ++position_;
    const int32_t taken = position_ - start;
    double value = 0.0;
    if (taken == 0 || taken >= kNumberLimit) {
        ok_ = false;
        return 0.0;
    }
    const char* first = data_.get() + start;
    const std::from_chars_result result = std::from_chars(first, first + taken, value);
    // from_chars stops at the first character it cannot use. For "1-2" three characters were taken
    // but only "1" converts, so the end pointer falls short and the step fails.
    if (result.ec != std::errc() || result.ptr != first + taken) {
        ok_ = false;
        return 0.0;
    }
    return value;
}

bool TKelReply::Expect(const char* text)
{
    if (!ok_) return false;
    if (!strict_) SkipBlanks();
    const int32_t size = text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
    if (length_ - position_ < size) {
        ok_ = false;
    } else {
        ok_ = std::memcmp(data_.get() + position_, text, static_cast<size_t>(size)) == 0;
    }
    // The position moves on after a mismatch too and may then pass length_. That does no harm,
    // because ok_ is false and no step reads again before Begin().
    position_ += size;
    return ok_;
}

bool TKelReply::ReadLetters(char* buffer, int32_t count)
{
    if (!ok_) return false;
    if (count < 0) return ok_ = false;
    SkipBlanks();
    ok_ = length_ - position_ >= count;
    int32_t copied = 0;
    for (int32_t i = 0; ok_ && i < count; ++i) {
        const char c = data_[position_ + i];
        if (!IsLetter(c)) ok_ = false;
        if (ok_ && buffer != nullptr) buffer[copied++] = c;
    }
    // After a failure the buffer holds the letters before the bad one: three letters asked of
    // "L5b" leave "L".
    if (buffer != nullptr) buffer[copied] = '\0';
    position_ += count;
    return ok_;
}

bool TKelReply::ExpectLetter(char letter)
{
    if (!ok_) return false;
    char read[2];
    if (ReadLetters(read, 1)) ok_ = read[0] == letter;
    return ok_;
}
