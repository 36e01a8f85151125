// The Orvik answer parsers. Each works on its own copy of the line, so that a
// caller's answer buffer is never changed and every parse starts clean.
#include "measuring/Orvik/OrvikParse.h"

#include "foundation/Text/StrUtils.h"

#include <charconv>
#include <cstring>
#include <string>

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Walks the tokens of a copy of one answer line.
class Tokens {
public:
    explicit Tokens(const char* line) : text_(line != nullptr ? line : "") {}
    // The next token; false when none is left or it is over-long.
    bool Next()
    {
        last_ = OrvikNextToken(text_.data(), token_);
        return last_ == kStatusOk;
    }
    bool Overlong() const { return last_ == kStatusBufferTooSmall; }
    bool Skip(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            if (!Next()) return false;
        return true;
    }
    bool Int(int32_t* out) { return Next() && OrvikParseInt(token_, out); }
    bool Number(double* out) { return Next() && OrvikParseNumber(token_, out); }
    const char* Token() const { return token_; }

private:
    std::string text_;
    StatusCode last_ = kStatusOk;
    char token_[kOrvikTokenSize] = {};
};

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool Same(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

} // namespace

StatusCode OrvikNextToken(char* text, char* token)
{
    if (text == nullptr || token == nullptr) return kStatusIllegalArgument;
    token[0] = '\0';
    char* start = text;
    while (*start != '\0' && IsSeparator(*start)) ++start;
    if (*start == '\0') return kStatusGeneralError;
    size_t length = 0;
    while (start[length] != '\0' && !IsSeparator(start[length])) ++length;
    if (length >= kOrvikTokenSize) return kStatusBufferTooSmall;
    std::memcpy(token, start, length);
    token[length] = '\0';
    std::memset(start, ' ', length);
    return kStatusOk;
}

bool OrvikParseInt(const char* token, int32_t* out)
{
    if (token == nullptr || *token == '\0') return false;
    const char* end = token + std::strlen(token);
    // from_chars takes no plus sign: it is skipped, but not before a minus.
    if (*token == '+' && token[1] != '-') ++token;
    int32_t value = 0;
    const auto result = std::from_chars(token, end, value);
    if (result.ec != std::errc() || result.ptr != end) return false;
    *out = value;
    return true;
}

bool OrvikParseNumber(const char* token, double* out)
{
    if (token == nullptr || *token == '\0') return false;
    const char* end = token + std::strlen(token);
    // from_chars takes no plus sign: it is skipped, but not before a minus.
    if (*token == '+' && token[1] != '-') ++token;
    double value = 0;
    const auto result = StrReadFiniteReal(token, end, &value);
    if (result.ec != std::errc() || result.ptr != end) return false;
    *out = value;
    return true;
}

int32_t OrvikAnswerCode(const char* line)
{
    Tokens tokens(line);
    int32_t code = -1;
    if (!tokens.Skip(1) || !tokens.Int(&code)) return -1;
    return code;
}

int32_t OrvikAnswerNumbers(const char* line, int32_t* numbers, int32_t capacity)
{
    Tokens tokens(line);
    if (!tokens.Skip(1)) return 0;
    int32_t count = 0;
    while (count < capacity) {
        if (!tokens.Next()) return tokens.Overlong() ? -1 : count;
        if (!OrvikParseInt(tokens.Token(), &numbers[count])) break;
        ++count;
    }
    return count;
}

StatusCode OrvikParseIdentity(const char* line, int32_t skip, char name[kOrvikNameSize], int32_t* outType)
{
    Tokens tokens(line);
    if (!tokens.Skip(skip + 2)) return kStatusInstrumentNotFound;
    char read[kOrvikNameSize] = {};
    for (size_t i = 0; i < kOrvikNameCodes; ++i) {
        int32_t code = 0;
        if (!tokens.Int(&code)) return kStatusInstrumentNotFound;
        read[i] = static_cast<char>(code);
    }
    // A name of 18 non-zero codes still ends within its 19 bytes.
    read[kOrvikNameCodes] = '\0';
    int32_t type = -1;
    if (tokens.Skip(8)) {
        if (!tokens.Int(&type)) type = -1;
    }
    std::memcpy(name, read, kOrvikNameSize);
    if (outType != nullptr) *outType = type;
    return kStatusOk;
}

const char* OrvikModuleForName(const char* name, int32_t type, bool withDefault)
{
    struct Row {
        const char* prefix;
        const char* module;
        bool stripReader;
    };
    static constexpr Row kRows[] = {
        {"Glimmora", kOrvikFalcora, false},    {"Falcora", kOrvikFalcora, false},
        {"Traverso", kOrvikTraverso, false},   {"TraversoT", kOrvikTraversoT, false},
        {"Tabloria", kOrvikTabloria, false},   {"Ocello", kOrvikOcello, false},
        {"ZPT", kOrvikStripReader, true},      {"Stripola", kOrvikStripReader, true},
    };
    const char* module = withDefault ? kOrvikKVT : nullptr;
    if (name == nullptr) return module;
    // Later rows replace earlier ones, so the longer prefix wins.
    for (const Row& row : kRows) {
        if (row.stripReader && !withDefault) continue;
        if (StartsWith(name, row.prefix)) module = row.module;
    }
    if (withDefault && type == 7) module = kOrvikStripReader;
    return module;
}

bool OrvikAcceptsModule(const char* deviceModule, const char* foundModule)
{
    if (deviceModule == nullptr || foundModule == nullptr) return false;
    if (Same(deviceModule, foundModule)) return true;
    if (Same(deviceModule, kOrvikFalcora)) return Same(foundModule, kOrvikTraverso) || Same(foundModule, kOrvikTraversoT);
    if (Same(deviceModule, kOrvikTraverso)) return Same(foundModule, kOrvikTraversoT);
    return false;
}

bool OrvikIsTableModule(const char* module)
{
    return Same(module, kOrvikTraverso) || Same(module, kOrvikTraversoT) || Same(module, kOrvikTabloria);
}

bool OrvikNeedsWakeUp(const char* module)
{
    return Same(module, kOrvikKVT) || Same(module, kOrvikOcello);
}

int32_t OrvikParseKey(const char* line)
{
    int32_t numbers[4] = {};
    if (OrvikAnswerNumbers(line, numbers, 4) != 3 || numbers[0] != 18 || numbers[2] != 9) return 0;
    return numbers[1];
}

bool OrvikParseStatus(const char* line, int32_t* outIllumination, int32_t* outObserver, int32_t* outFilter)
{
    int32_t numbers[6] = {};
    if (OrvikAnswerNumbers(line, numbers, 6) != 6 || numbers[0] != 11) return false;
    if (outIllumination != nullptr) *outIllumination = numbers[3];
    if (outObserver != nullptr) *outObserver = numbers[4];
    if (outFilter != nullptr) *outFilter = numbers[5];
    return true;
}

bool OrvikParseError(const char* line, int32_t* outError)
{
    Tokens tokens(line);
    return tokens.Skip(2) && tokens.Int(outError);
}

StatusCode OrvikParseTrigger(const char* line)
{
    int32_t numbers[3] = {};
    if (OrvikAnswerNumbers(line, numbers, 3) != 2) return kStatusMeasureTransmission;
    return numbers[1] == 0 ? StatusCode{kStatusOk} : StatusCode{kStatusMeasuringError};
}

StatusCode OrvikParseColor(const char* line, double values[3])
{
    Tokens tokens(line);
    double read[3] = {};
    int32_t error = -1;
    if (!tokens.Skip(5) || !tokens.Number(&read[0]) || !tokens.Number(&read[1]) || !tokens.Number(&read[2]) ||
        !tokens.Skip(1) || !tokens.Int(&error) || error != 0)
        return kStatusMeasureTransmission;
    for (int i = 0; i < 3; ++i) values[i] = read[i];
    return kStatusOk;
}

StatusCode OrvikParseSpectrum(const char* line, double bands[kOrvikSpectrumBands])
{
    Tokens tokens(line);
    int32_t code = 0;
    int32_t field = 0;
    if (!tokens.Skip(1) || !tokens.Int(&code) || code != 16 || !tokens.Int(&field) || !tokens.Int(&field))
        return kStatusMeasureTransmission;
    double read[kOrvikSpectrumBands] = {};
    for (double& band : read)
        if (!tokens.Number(&band)) return kStatusMeasureTransmission;
    std::memcpy(bands, read, sizeof read);
    return kStatusOk;
}

int32_t OrvikParseTableState(const char* line)
{
    Tokens tokens(line);
    int32_t code = 0;
    int32_t state = 0;
    if (!tokens.Skip(1) || !tokens.Int(&code) || code != 209 || !tokens.Skip(1) || !tokens.Int(&state)) return 0;
    return state;
}
