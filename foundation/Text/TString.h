// A small string value: texts of up to 19 characters live in the object
// itself, longer ones in a heap block. Every new or changed text draws a new
// change stamp from one global counter, and a copy keeps its source's stamp,
// so a holder can tell whether a text it saw has changed.
#pragma once
#include <cstdint>

class TString {
public:
    TString();
    // A copy of the text; null gives an empty text.
    TString(const char* text); // NOLINT: converts like a text
    TString(const TString& other);
    TString& operator=(const TString& other);
    ~TString();

    bool operator==(const TString& other) const;
    bool operator!=(const TString& other) const { return !(*this == other); }

    // Appends the other's characters and draws a new stamp; an empty other
    // changes nothing, the stamp included.
    void Append(const TString& other);

    const char* c_str() const { return data_; }
    int32_t Length() const { return length_; }
    uint32_t GetStamp() const { return stamp_; }

    // The first position of the character at or after from (clamped to the
    // text); -1 when there is none.
    int32_t FindChar(char c, int32_t from = 0) const;
    // The first position of the other text at or after from; -1 when there is
    // none; an empty other gives from (clamped to the text).
    int32_t Find(const TString& other, int32_t from = 0) const;
    // The characters from the position, count of them (0, or a count running
    // past the end, takes the rest); empty when the position is at or past the
    // end.
    TString SubString(int32_t from, int32_t count = 0) const;

    // Separators + 1; 0 for an empty text.
    int32_t CountFields(char separator) const;
    // Field n (from 0) of the text split at the separator; empty when there
    // are fewer fields.
    TString Field(int32_t n, char separator) const;
    // Fields n to the last, joined with the separator; empty when n is not
    // below CountFields.
    TString FieldsFrom(int32_t n, char separator) const;

private:
    static constexpr int32_t kInlineSize = 20;

    TString(const char* characters, int32_t length);
    void Assign(const char* characters, int32_t length);
    void FreeHeap();
    int32_t ClampPosition(int32_t position) const;
    // The position of the start of field n, or -1 when there is no such field.
    int32_t FieldStart(int32_t n, char separator) const;

    char* data_;
    char inline_[kInlineSize];
    int32_t length_;
    uint32_t stamp_;
};
