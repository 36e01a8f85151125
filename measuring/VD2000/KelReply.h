// TKelBuf, a zero-filled byte buffer, and TKelReply, a small parser over it
// for instrument reply lines: numbers, letters and fixed texts read in turn,
// where the first step that fails makes every later step fail too.
#pragma once
#include <cstdint>
#include <memory>

class TKelBuf {
public:
    // capacity + 1 bytes, zero-filled; a negative capacity gives none.
    explicit TKelBuf(int32_t capacity);
    virtual ~TKelBuf() = default;
    TKelBuf(const TKelBuf&) = delete;
    TKelBuf& operator=(const TKelBuf&) = delete;
    char* Data() { return data_.get(); }
    const char* Data() const { return data_.get(); }
    int32_t Capacity() const { return capacity_; }
    int32_t Length() const { return length_; }

protected:
    int32_t length_ = 0;
    int32_t capacity_ = 0;
    std::unique_ptr<char[]> data_;
};

class TKelReply : public TKelBuf {
public:
    TKelReply(int32_t capacity, bool strict);
    // Starts over on the text now in the buffer.
    void Begin();
    void SkipBlanks();
    // A decimal number of digits, '.' and '-' (C locale); 0 with the parse
    // failed when there is none, when it is not one whole number ("1-2",
    // "-", ".") or when it runs to 100 characters or more.
    double ReadNumber();
    // The next characters are the text (after blanks unless strict).
    bool Expect(const char* text);
    // count letters into buffer (count + 1 bytes), after blanks.
    bool ReadLetters(char* buffer, int32_t count);
    bool ExpectLetter(char letter);
    bool Ok() const { return ok_; }
    int32_t Position() const { return position_; }

private:
    int32_t position_ = 0;
    bool ok_ = true;
    bool strict_ = false;
};
