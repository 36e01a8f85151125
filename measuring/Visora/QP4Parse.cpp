// Reading the Visora QP4's replies. Every reply is outside input: counts are
// checked before anything is stored.
#include "measuring/Visora/QP4Parse.h"

#include "foundation/Text/StrUtils.h"

#include <charconv>
#include <cstring>
#include <vector>

namespace {

// Turns the instrument's reply texts into numbers and verdicts without touching the port. Settings
// and spectral lines are cut into pieces, WholeNumber converts each piece, and the results gather
// in a local array that is copied to the caller only when every piece was good. The short replies
// are judged by their first characters alone. Two ReadNumber overloads let the one WholeNumber
// template serve both integers and finite reals.
bool IsSeparator(char c)
{
    return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n';
}

// The pieces of a text between any of the separators (empty pieces are
// skipped).
std::vector<std::string> Pieces(const char* text, const char* separators)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (const char* c = text; *c != '\0'; ++c) {
        if (std::strchr(separators, *c) != nullptr) {
            // Skipping empty pieces makes CR LF act as one break: "5\r\n7\r\n" gives "5" and "7".
            // It also means that an empty line is not counted and the pieces after it move up by
            // one.
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += *c;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

std::from_chars_result ReadNumber(const char* first, const char* last, int32_t* value)
{
    return std::from_chars(first, last, *value);
}

// Only a finite value is a measurement.
std::from_chars_result ReadNumber(const char* first, const char* last, double* value)
{
    return StrReadFiniteReal(first, last, value);
}

template <class Number>
bool WholeNumber(const std::string& text, Number* value)
{
    const char* first = text.c_str();
    const char* last = first + text.size();
    // from_chars accepts no leading plus sign, so it is stepped over: "+5" reads as 5, while "+"
    // alone leaves nothing and is refused below.
    if (first != last && *first == '+') ++first;
    const std::from_chars_result result = ReadNumber(first, last, value);
    // The whole piece must be used up, so "12x" is no number.
    return result.ec == std::errc() && result.ptr == last && first != last;
}

} // namespace

bool QP4IdentificationOk(const char* reply)
{
    return reply != nullptr && strnlen(reply, 6) >= 6;
}

bool QP4StatusReady(const char* line)
{
    // The second character is looked at only when the first is not the terminator. "10" and "01"
    // are ready, "00" and an empty line are not.
    return line != nullptr && (line[0] == '1' || (line[0] != '\0' && line[1] == '1'));
}

QP4TriggerAnswer QP4ParseTrigger(const char* line)
{
    if (line == nullptr) return QP4TriggerAnswer::kOther;
    if (std::strncmp(line, "11", 2) == 0) return QP4TriggerAnswer::kTaken;
    if (std::strncmp(line, "99", 2) == 0) return QP4TriggerAnswer::kFailed;
    return QP4TriggerAnswer::kOther;
}

StatusCode QP4ParseSettings(const char* reply, int32_t values[kQP4SettingCount], std::string* text)
{
    if (reply == nullptr || values == nullptr) return kStatusIllegalArgument;
    const std::vector<std::string> pieces = Pieces(reply, "\r\n");
    if (static_cast<int32_t>(pieces.size()) < kQP4SettingCount + (text != nullptr ? 1 : 0)) return kStatusCommunication;
    int32_t read[kQP4SettingCount];
    for (int32_t i = 0; i < kQP4SettingCount; ++i) {
        // WholeNumber refuses blanks, so they are trimmed at both ends: " 3 " is 3, but "3 4"
        // still fails.
        std::string piece = pieces[i];
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.erase(0, 1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.pop_back();
        if (!WholeNumber(piece, &read[i])) return kStatusCommunication;
    }
    std::memcpy(values, read, sizeof read);
    if (text != nullptr) *text = pieces[kQP4SettingCount];
    return kStatusOk;
}

bool QP4ParseSpectralLine(const char* line, int32_t count, double* values)
{
    if (line == nullptr || values == nullptr || count < 0) return false;
    std::vector<std::string> pieces;
    std::string piece;
    for (const char* c = line;; ++c) {
        // The terminator is handled like a separator, so that the last piece is stored before the
        // loop ends.
        if (*c == '\0' || IsSeparator(*c)) {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
            if (*c == '\0') break;
        } else {
            piece += *c;
        }
    }
    // The count must match exactly, so a cut or overlong line is refused. Separators in a row
    // count as one: "1,,2" has two pieces.
    if (static_cast<int32_t>(pieces.size()) != count) return false;
    std::vector<double> read(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        if (!WholeNumber(pieces[i], &read[i])) return false;
    std::copy(read.begin(), read.end(), values);
    return true;
}

int32_t QP4SpectralLineCount(int32_t index)
{
    // Six lines of 6 and one of 4 make 40. The sum must stay equal to kQP4RawBands, because
    // GetSpectrum stores the lines one after another in an array of that size.
    return index < kQP4SpectralLines - 1 ? 6 : 4;
}
