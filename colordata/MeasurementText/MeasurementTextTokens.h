// Splits measurement text into tokens without copying it: blanks, TABs, CR
// and LF separate tokens, a double-quoted run keeps its blanks (the quotes are
// dropped, two quotes inside it stand for one; an unclosed quote ends with its
// line), a token in single quotes ('text', as other readers of the format
// take it) keeps its blanks and double quotes, and an unquoted "#" at the
// start of a token opens a comment that runs to the end of the line. Used by
// the measurement text reader only.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class MeasurementTextTokenizer {
public:
    MeasurementTextTokenizer(const char* begin, const char* end) : position_(begin), end_(end) {}

    // The next token (valid until the next call); false at the end of the text.
    bool Next(std::string_view* token)
    {
        startsLine_ = position_ == lineStartHint_;
        quoted_ = false;
        if (!SkipSeparatorsAndComments()) return false;
        tokenStart_ = position_;
        if (*position_ == '"') {
            quoted_ = true;
            return NextQuoted(token);
        }
        if (*position_ == '\'' && NextSingleQuoted(token)) return true;
        const char* p = position_;
        while (p != end_ && !IsSeparator(*p) && *p != '"') ++p;
        if (p != end_ && *p == '"') {
            quoted_ = true;
            return NextMixed(token);
        }
        *token = std::string_view(position_, size_t(p - position_));
        position_ = p;
        return true;
    }

    // The next word up to a separator, quotes and "#" taken as they are;
    // false at the end of the text.
    bool NextRaw(std::string_view* word)
    {
        startsLine_ = position_ == lineStartHint_;
        quoted_ = false;
        while (position_ != end_ && IsSeparator(*position_)) {
            if (IsLineEnd(*position_)) startsLine_ = true;
            ++position_;
        }
        if (position_ == end_) return false;
        tokenStart_ = position_;
        const char* p = position_;
        while (p != end_ && !IsSeparator(*p)) ++p;
        *word = std::string_view(position_, size_t(p - position_));
        position_ = p;
        return true;
    }

    // True when the last token is the first of its line.
    bool StartsLine() const { return startsLine_; }
    // True when the last token (of Next) held a quote: it is a value, never a
    // keyword.
    bool Quoted() const { return quoted_; }
    // Where the last token began (its opening quote included).
    const char* TokenStart() const { return tokenStart_; }
    // Just after the last token.
    const char* Position() const { return position_; }
    const char* End() const { return end_; }

private:
    static bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

    // Moves to the first byte of the next token; false at the end.
    bool SkipSeparatorsAndComments()
    {
        for (;;) {
            while (position_ != end_ && IsSeparator(*position_)) {
                if (IsLineEnd(*position_)) startsLine_ = true;
                ++position_;
            }
            if (position_ == end_) return false;
            if (*position_ != '#') return true;
            while (position_ != end_ && !IsLineEnd(*position_)) ++position_;
        }
    }

    // A token that opens with a quote: the common form "text" gives a view of
    // the text; anything else goes through NextMixed.
    bool NextQuoted(std::string_view* token)
    {
        const char* p = position_ + 1;
        while (p != end_ && *p != '"' && !IsLineEnd(*p)) ++p;
        if (p == end_ || IsLineEnd(*p)) {  // unclosed: the text ends with its line
            *token = std::string_view(position_ + 1, size_t(p - position_ - 1));
            position_ = p;
            return true;
        }
        const char* after = p + 1;
        if (after != end_ && !IsSeparator(*after)) return NextMixed(token);
        *token = std::string_view(position_ + 1, size_t(p - position_ - 1));
        position_ = after;
        return true;
    }

    // A token that opens with a single quote and ends with the next one on
    // its line, just before a separator or the end; false (nothing taken)
    // for any other form, which is read as an unquoted token.
    bool NextSingleQuoted(std::string_view* token)
    {
        const char* p = position_ + 1;
        while (p != end_ && *p != '\'' && !IsLineEnd(*p)) ++p;
        if (p == end_ || *p != '\'') return false;
        const char* after = p + 1;
        if (after != end_ && !IsSeparator(*after)) return false;
        quoted_ = true;
        *token = std::string_view(position_ + 1, size_t(p - position_ - 1));
        position_ = after;
        return true;
    }

    // A token mixing quoted and unquoted parts: each quote switches quoting
    // and is dropped, two quotes inside quotes are one quote of the text;
    // blanks inside quotes are kept, a line end always ends.
    bool NextMixed(std::string_view* token)
    {
        scratch_.clear();
        bool quoted = false;
        const char* p = tokenStart_;
        for (; p != end_; ++p) {
            const char c = *p;
            if (c == '"' && quoted && p + 1 != end_ && p[1] == '"') {
                scratch_.push_back('"');
                ++p;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (IsLineEnd(c) || (!quoted && IsSeparator(c))) {
                break;
            } else {
                scratch_.push_back(c);
            }
        }
        position_ = p;
        *token = scratch_;
        return true;
    }

    const char* position_;
    const char* end_;
    const char* tokenStart_ = nullptr;
    const char* lineStartHint_ = position_;  // the text's first byte starts a line
    bool startsLine_ = false;
    bool quoted_ = false;
    std::string scratch_;
};
