// The dialog template parser: one pass of a small tokenizer over the text.
// Every number is range-checked before it is stored, and any statement, style
// name or class the framework does not know makes the whole template a format
// error rather than a dialog with missing parts.
#include "ui/Dialogs/DialogTemplate.h"

#include "foundation/Files/FileUtils.h"
#include "foundation/System/Memory.h"
#include "foundation/Resources/Resources.h"
#include "ui/Dialogs/WinStyles.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <string_view>

namespace {

// Bad stands for text that forms no token. No Take method of the parser accepts it, so it ends the
// parse with a format error.
enum class TokenKind { End, Word, Number, Text, Comma, Bar, Bad };

// For a Word or Text the content is in text, for a Number in number; the kind must be tested
// before either is read. A Bad token may hold the part of a text read before the error.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    int64_t number = 0;
};

// Cuts the template text into tokens on demand. It keeps a view and no copy, so the caller's
// buffer must outlive it; the tokens own their strings.
class Tokenizer {
public:
    Tokenizer(const char* text, size_t size) : text_(text, size) {}

    // At the end of the data it returns End, however often it is called. An unknown character
    // gives Bad without moving on, so a caller must stop at Bad or it would get the same token
    // again.
    Token Next()
    {
        SkipBlanksAndComments();
        Token token;
        if (pos_ >= text_.size()) return token;
        const char c = text_[pos_];
        if (c == ',') {
            ++pos_;
            token.kind = TokenKind::Comma;
        } else if (c == '|') {
            ++pos_;
            token.kind = TokenKind::Bar;
        } else if (c == '"') {
            ReadText(&token);
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            ReadNumber(&token);
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const size_t start = pos_;
            while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
                ++pos_;
            token.kind = TokenKind::Word;
            token.text.assign(text_.substr(start, pos_ - start));
        } else {
            token.kind = TokenKind::Bad;
        }
        return token;
    }

private:
    // Loops until something else stands at the position, since blanks and comments can follow one
    // another in any mix.
    void SkipBlanksAndComments()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (text_.substr(pos_, 2) == "/*") {
                const size_t end = text_.find("*/", pos_ + 2);
                pos_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    // A quoted text: "" stands for one quote, as in resource scripts, and the
    // escapes \" \\ \n \t are understood; a line end or the end of data before
    // the closing quote is an error.
    void ReadText(Token* token)
    {
        ++pos_;
        // The token counts as Bad until the closing quote is found, so both early ends of the loop
        // report an error without further code.
        token->kind = TokenKind::Bad;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') {
                // Inside a text, "a""b" yields a"b: the second quote is consumed here, or it would
                // end the text and start another.
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    token->text += '"';
                    ++pos_;
                    continue;
                }
                token->kind = TokenKind::Text;
                return;
            }
            if (c == '\n' || c == '\r') return;
            if (c == '\\' && pos_ < text_.size()) {
                const char e = text_[pos_++];
                // A character other than n and t stands for itself after the backslash, which
                // covers the quote and the backslash too.
                token->text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                continue;
            }
            token->text += c;
        }
    }

    void ReadNumber(Token* token)
    {
        token->kind = TokenKind::Bad;
        bool negative = false;
        if (text_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        int base = 10;
        // from_chars does not accept a 0x prefix, so it is skipped here and turned into the base.
        // The sign was taken before it: "-0x10" gives -16.
        if (text_.substr(pos_, 2) == "0x" || text_.substr(pos_, 2) == "0X") {
            base = 16;
            pos_ += 2;
        }
        const char* first = text_.data() + pos_;
        const char* last = text_.data() + text_.size();
        uint64_t value = 0;
        const auto result = std::from_chars(first, last, value, base);
        // Fails on missing digits, on 64-bit overflow and on values above 32 bits: 4294967295
        // passes, 4294967296 does not. The limit also keeps the negation below within int64_t.
        if (result.ec != std::errc() || value > 0xffffffffu) return;
        pos_ += static_cast<size_t>(result.ptr - first);
        // A number runs into no letters ("12px" is no number).
        if (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            return;
        token->kind = TokenKind::Number;
        token->number = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Comparing the lengths first keeps the index valid for both strings. The casts are needed because
// tolower is undefined for negative char values.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Maps a window class name to the framework's item class, ignoring case, so "LISTBOX" is found. On
// a miss out stays unchanged and the control is refused.
bool ClassOfName(std::string_view name, DialogItemClass* out)
{
    static const struct {
        const char* name;
        DialogItemClass itemClass;
    } kClasses[] = {
        {"Button", DialogItemClass::Button},
        {"Static", DialogItemClass::Static},
        {"Edit", DialogItemClass::Edit},
        {"ListBox", DialogItemClass::ListBox},
        {"ComboBox", DialogItemClass::ComboBox},
        {"SysListView32", DialogItemClass::ListView},
        {"msctls_trackbar32", DialogItemClass::Trackbar},
        {"msctls_updown32", DialogItemClass::UpDown},
    };
    for (const auto& entry : kClasses) {
        if (EqualsNoCase(name, entry.name)) {
            *out = entry.itemClass;
            return true;
        }
    }
    return false;
}

// A recursive descent parser with one token of lookahead in token_. The small Take methods consume
// a token when it fits and leave it in place when it does not, which lets Parse try one keyword
// after another. The larger ones may fail halfway with part of their output written; that is
// harmless because a failure ends the whole parse.
class Parser {
public:
    Parser(const char* text, size_t size) : tokens_(text, size) { Advance(); }

    // Reads the number, the keyword, the geometry, the header statements and then the controls
    // between BEGIN and END. On failure out may be half filled, so DialogTemplateParse hands in a
    // local object.
    StatusCode Parse(DialogTemplate* out)
    {
        int64_t number = 0;
        if (!TakeNumber(&number, 1, 0xffff)) return kStatusFileFormat;
        out->number = static_cast<int32_t>(number);
        if (!TakeKeyword("DIALOGEX") && !TakeKeyword("DIALOG")) return kStatusFileFormat;
        if (!TakeGeometry(&out->x, &out->y, &out->cx, &out->cy)) return kStatusFileFormat;
        // The header statements may come in any order, and a repeated one replaces the earlier
        // value. Running out of text ends in the else branch, so a missing BEGIN cannot loop for
        // good.
        while (!IsKeyword("BEGIN")) {
            if (TakeKeyword("STYLE")) {
                if (!TakeStyle(0, &out->style)) return kStatusFileFormat;
            } else if (TakeKeyword("EXSTYLE")) {
                if (!TakeStyle(0, &out->exStyle)) return kStatusFileFormat;
            } else if (TakeKeyword("CAPTION")) {
                if (!TakeText(&out->caption)) return kStatusFileFormat;
            } else if (TakeKeyword("FONT")) {
                if (!TakeFont(out)) return kStatusFileFormat;
            } else {
                return kStatusFileFormat;
            }
        }
        Advance();
        // Set after the header so that a STYLE statement cannot drop it, and also without a FONT
        // statement. RewriteTemplateFont refuses templates that lack this bit.
        out->style |= kDsSetFont;
        while (!IsKeyword("END")) {
            if (!TakeKeyword("CONTROL")) return kStatusFileFormat;
            // Tested before the next control is read, so the list cannot grow past the limit,
            // however long the text is.
            if (out->items.size() >= kDialogTemplateMaxItems) return kStatusFileFormat;
            DialogItemTemplate item;
            if (!TakeControl(&item)) return kStatusFileFormat;
            out->items.push_back(std::move(item));
        }
        Advance();
        // Blanks and comments may follow END; another token makes the template a format error.
        return token_.kind == TokenKind::End ? kStatusOk : kStatusFileFormat;
    }

private:
    void Advance() { token_ = tokens_.Next(); }

    bool IsKeyword(const char* word) const
    {
        return token_.kind == TokenKind::Word && EqualsNoCase(token_.text, word);
    }

    bool TakeKeyword(const char* word)
    {
        if (!IsKeyword(word)) return false;
        Advance();
        return true;
    }

    bool TakeComma()
    {
        if (token_.kind != TokenKind::Comma) return false;
        Advance();
        return true;
    }

    // Both bounds are inclusive. On failure neither the value nor the current token changes.
    bool TakeNumber(int64_t* value, int64_t low, int64_t high)
    {
        if (token_.kind != TokenKind::Number || token_.number < low || token_.number > high) return false;
        *value = token_.number;
        Advance();
        return true;
    }

    bool TakeShort(int16_t* value)
    {
        int64_t number = 0;
        // The range is tested on the 64-bit number before the cast: 40000 is refused instead of
        // wrapping to a negative coordinate.
        if (!TakeNumber(&number, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()))
            return false;
        *value = static_cast<int16_t>(number);
        return true;
    }

    bool TakeText(std::string* text)
    {
        if (token_.kind != TokenKind::Text) return false;
        *text = std::move(token_.text);
        Advance();
        return true;
    }

    bool TakeGeometry(int16_t* x, int16_t* y, int16_t* cx, int16_t* cy)
    {
        // The chain stops at the first part that does not fit, so its order is the order in the
        // text. Positions may be negative, sizes may not.
        return TakeShort(x) && TakeComma() && TakeShort(y) && TakeComma() && TakeShort(cx) && TakeComma() &&
               TakeShort(cy) && *cx >= 0 && *cy >= 0;
    }

    // name-or-number { | [NOT] name-or-number }, each term added to the
    // start value, or removed from it after NOT.
    bool TakeStyle(uint32_t start, uint32_t* style)
    {
        // Terms apply from left to right, and NOT covers just the term behind it. Starting from
        // child and visible, "NOT WS_VISIBLE | 0x3" leaves child plus 0x3. The caller's style is
        // written once the whole expression has been read.
        uint32_t value = start;
        do {
            const bool remove = TakeKeyword("NOT");
            uint32_t bits = 0;
            if (token_.kind == TokenKind::Number && token_.number >= 0 && token_.number <= 0xffffffffLL) {
                bits = static_cast<uint32_t>(token_.number);
            } else if (token_.kind != TokenKind::Word || !DialogStyleValue(token_.text.c_str(), &bits)) {
                return false;
            }
            Advance();
            value = remove ? value & ~bits : value | bits;
        } while (token_.kind == TokenKind::Bar && (Advance(), true));
        *style = value;
        return true;
    }

    bool TakeFont(DialogTemplate* out)
    {
        int64_t points = 0;
        if (!TakeNumber(&points, 1, 72) || !TakeComma() || !TakeText(&out->face)) return false;
        out->pointSize = static_cast<int16_t>(points);
        // Weight, italic flag and character set may follow; they are read and
        // left aside: the framework draws every dialog in its one face.
        for (int i = 0; i < 3 && token_.kind == TokenKind::Comma; ++i) {
            Advance();
            int64_t ignored = 0;
            if (!TakeNumber(&ignored, 0, 1000)) return false;
        }
        // A quoted but empty face name is an error too.
        return !out->face.empty();
    }

    // Reads what follows the CONTROL keyword, for example: "OK", 1, "Button", WS_TABSTOP, 10, 20,
    // 50, 14. The extended style may follow as a ninth part.
    bool TakeControl(DialogItemTemplate* item)
    {
        if (!TakeText(&item->text) || !TakeComma()) return false;
        int64_t id = 0;
        // -1 is allowed besides the 16-bit range; resource scripts use it for items that need no
        // id of their own.
        if (!TakeNumber(&id, -1, 0xffff) || !TakeComma()) return false;
        item->id = static_cast<int32_t>(id);
        if (!TakeText(&item->className) || !ClassOfName(item->className, &item->itemClass) || !TakeComma())
            return false;
        // A control starts as a visible child, so a template has to write NOT WS_VISIBLE to hide
        // one.
        if (!TakeStyle(kWsChild | kWsVisible, &item->style) || !TakeComma()) return false;
        if (!TakeGeometry(&item->x, &item->y, &item->cx, &item->cy)) return false;
        // A comma here can only announce the extended style, since the next statement starts with
        // a word.
        if (token_.kind == TokenKind::Comma) {
            Advance();
            if (!TakeStyle(0, &item->exStyle)) return false;
        }
        return true;
    }

    Tokenizer tokens_;
    Token token_;
};

} // namespace

// Parses into a local template and moves it out on success, so a failed parse leaves the caller's
// template as it was. An empty text is a format error, as the dialog number is missing.
StatusCode DialogTemplateParse(const char* text, size_t size, DialogTemplate* out)
{
    if (text == nullptr || out == nullptr) return kStatusIllegalArgument;
    DialogTemplate parsed;
    const StatusCode status = Parser(text, size).Parse(&parsed);
    if (status == kStatusOk) *out = std::move(parsed);
    return status;
}

// Finds the text of a dialog by its number and parses it. A failure to load is reported as
// kStatusFileNotFound, while a parse error is passed on.
StatusCode DialogTemplateLoad(int32_t number, DialogTemplate* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    const std::string name = std::to_string(number);
    constexpr int32_t kKindDialog = 5;
    MemHandle block = nullptr;
    // A template file in the resource folder overrides the one carried along.
    char folder[kResFolderBufferSize];
    // Starting with an error makes the module lookup below run when there is no folder, no file,
    // or the file cannot be loaded. A file that loads but does not parse gets no such second try.
    StatusCode status = kStatusFileNotFound;
    if (ResGetFolder(folder, sizeof folder) == kStatusOk && folder[0] != '\0') {
        // Dialog 12 is looked for as "12.rc" in the folder.
        const std::string path = std::string(folder) + "/" + name + ".rc";
        if (FileExists(path.c_str())) status = FileLoad(path.c_str(), &block, nullptr);
    }
    if (status != kStatusOk)
        status = ResLoadNamed(ResFindModuleByKind(kKindDialog, name.c_str()), kKindDialog, name.c_str(), &block);
    if (status != kStatusOk || block == nullptr) return kStatusFileNotFound;
    const size_t size = MemGetSize(block);
    const char* bytes = static_cast<const char*>(MemLock(block));
    // Loaded blocks carry a terminating NUL that is no part of the text.
    size_t length = 0;
    while (length < size && bytes[length] != '\0') ++length;
    // The parsed template holds its own strings, so the block can be unlocked and disposed of
    // right after, whatever the status.
    status = DialogTemplateParse(bytes, length, out);
    MemUnlock(block);
    MemDispose(block);
    return status;
}

// Gives out a copy of the template with another font; a size of zero or less keeps the old one.
// Because the copy is complete before out is written, source and out may be the same object.
StatusCode RewriteTemplateFont(const DialogTemplate* source, const char* face, int16_t points, DialogTemplate* out)
{
    if (source == nullptr || face == nullptr || out == nullptr) return kStatusIllegalArgument;
    if (!(source->style & kDsSetFont)) return kStatusNotDefined;
    DialogTemplate copy = *source;
    copy.face = face;
    if (points > 0) copy.pointSize = points;
    *out = std::move(copy);
    return kStatusOk;
}

// Either pointer may be null when the caller wants just the other value. At 96 dots per inch, 8
// points are 8 * 96 / 72, about 10.7 pixels.
void GetDefaultGuiFont(std::string* face, int32_t* points)
{
    // The framework's GUI font (the screen is taken at 96 dots per inch).
    if (face != nullptr) *face = "DejaVu Sans";
    if (points != nullptr) *points = 8;
}
