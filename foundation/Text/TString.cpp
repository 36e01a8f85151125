// TString: inline or heap storage, change stamps, searching and field
// splitting.
#include "foundation/Text/TString.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t g_stampCounter = 0;

uint32_t NextStamp()
{
    return ++g_stampCounter;
}

} // namespace

// While the text is inline, data_ points into the object itself. A bytewise copy would point into
// its source, which is why copying goes through Assign.
TString::TString() : data_(inline_), inline_{}, length_(0), stamp_(NextStamp()) {}

TString::TString(const char* text)
    : TString(text != nullptr ? text : "", text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0)
{
}

TString::TString(const char* characters, int32_t length) : data_(inline_), inline_{}, length_(0), stamp_(NextStamp())
{
    Assign(characters, length);
}

TString::TString(const TString& other) : data_(inline_), inline_{}, length_(0), stamp_(other.stamp_)
{
    Assign(other.data_, other.length_);
}

TString& TString::operator=(const TString& other)
{
    if (this == &other) return *this;
    Assign(other.data_, other.length_);
    // Assign leaves the stamp alone, so each caller sets it: here the source's, as the text is now
    // the same.
    stamp_ = other.stamp_;
    return *this;
}

TString::~TString()
{
    FreeHeap();
}

void TString::FreeHeap()
{
    // A data_ other than inline_ is the only mark of an owned heap block. Pointing it back to
    // inline_ makes a second call harmless.
    if (data_ != inline_) delete[] data_;
    data_ = inline_;
}

void TString::Assign(const char* characters, int32_t length)
{
    char* target = inline_;
    // The NUL needs a place too: 19 characters fill the 20 inline bytes, 20 characters go to the
    // heap. The old text is released only after the copy, so an allocation that throws leaves the
    // object as it was.
    if (length >= kInlineSize) target = new char[static_cast<size_t>(length) + 1];
    std::memmove(target, characters, static_cast<size_t>(length));
    target[length] = '\0';
    FreeHeap();
    data_ = target;
    length_ = length;
}

bool TString::operator==(const TString& other) const
{
    // Only the characters decide; two equal texts made separately have different stamps.
    return length_ == other.length_ && std::memcmp(data_, other.data_, static_cast<size_t>(length_)) == 0;
}

void TString::Append(const TString& other)
{
    if (other.length_ == 0) return;
    const int32_t combined = length_ + other.length_;
    // Storage follows length: a text is on the heap exactly when it has 20 characters or more. A
    // combined length below that therefore means this text is inline already, and the other branch
    // can write to inline_ directly. 12 + 7 characters stay inline, 12 + 8 move to a block.
    if (combined >= kInlineSize) {
        char* block = new char[static_cast<size_t>(combined) + 1];
        std::memcpy(block, data_, static_cast<size_t>(length_));
        std::memcpy(block + length_, other.data_, static_cast<size_t>(other.length_));
        block[combined] = '\0';
        // The old block goes only after both copies, because other may be this same object.
        FreeHeap();
        data_ = block;
    } else {
        std::memmove(inline_ + length_, other.data_, static_cast<size_t>(other.length_));
        inline_[combined] = '\0';
    }
    length_ = combined;
    stamp_ = NextStamp();
}

int32_t TString::ClampPosition(int32_t position) const
{
    return std::clamp(position, 0, length_);
}

int32_t TString::FindChar(char c, int32_t from) const
{
    for (int32_t i = ClampPosition(from); i < length_; ++i)
        if (data_[i] == c) return i;
    return -1;
}

int32_t TString::Find(const TString& other, int32_t from) const
{
    const int32_t start = ClampPosition(from);
    // An empty text is found at the clamped start, which may be the end of the text.
    if (other.length_ == 0) return start;
    for (int32_t i = start; i + other.length_ <= length_; ++i)
        if (std::memcmp(data_ + i, other.data_, static_cast<size_t>(other.length_)) == 0) return i;
    return -1;
}

TString TString::SubString(int32_t from, int32_t count) const
{
    if (from < 0) from = 0;
    if (from >= length_) return TString();
    const int32_t rest = length_ - from;
    // Comparing count with rest, not from + count with the length, cannot overflow for a huge
    // count.
    return TString(data_ + from, count <= 0 || count > rest ? rest : count);
}

int32_t TString::CountFields(char separator) const
{
    if (length_ == 0) return 0;
    // Empty fields count: "a,,b" has three and "a," has two.
    return static_cast<int32_t>(std::count(data_, data_ + length_, separator)) + 1;
}

int32_t TString::FieldStart(int32_t n, char separator) const
{
    // This bound guarantees n separators, so FindChar cannot answer -1 in the loop below. For
    // "a,bb,c" and n = 2, start goes 0, 2, 5.
    if (n < 0 || n >= CountFields(separator)) return -1;
    int32_t start = 0;
    for (int32_t field = 0; field < n; ++field) start = FindChar(separator, start) + 1;
    return start;
}

TString TString::Field(int32_t n, char separator) const
{
    const int32_t start = FieldStart(n, separator);
    if (start < 0) return TString();
    // The last field has no separator after it and runs to the end of the text. In "a,bb,c" field
    // 1 starts at 2 and ends at 4, so two characters are taken.
    const int32_t end = FindChar(separator, start);
    return TString(data_ + start, (end < 0 ? length_ : end) - start);
}

TString TString::FieldsFrom(int32_t n, char separator) const
{
    const int32_t start = FieldStart(n, separator);
    if (start < 0) return TString();
    return TString(data_ + start, length_ - start);
}
