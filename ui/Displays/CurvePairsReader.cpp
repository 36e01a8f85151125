// Two-column curve files: whitespace-separated numbers in the C locale, as
// scanf's "%lf" reads them (a leading sign, decimals, exponents); a number
// that is no finite one ("nan", "inf", beyond a double's range) ends the
// pairs as any unreadable text does.
#include "ui/Displays/CurvePairsReader.h"

#include "foundation/Streams/FileStream.h"
#include "foundation/System/Memory.h"
#include "foundation/Text/StrUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>

namespace {

// Reads one number after optional white space; false at the end or when no
// number stands there.
bool ReadNumber(const char*& cursor, const char* end, double* out)
{
    while (cursor < end && std::isspace(static_cast<unsigned char>(*cursor))) ++cursor;
    if (cursor >= end) return false;
    const char* start = cursor;
    bool negative = false;
    if (*start == '+' || *start == '-') {
        negative = *start == '-';
        ++start;
        // from_chars takes no sign of its own before a second sign.
        if (start < end && (*start == '+' || *start == '-')) return false;
    }
    double value = 0;
    const auto [next, error] = StrReadFiniteReal(start, end, &value);
    if (error == std::errc::invalid_argument || next == start) return false;
    // Out of range: a tiny number reads as scanf reads it, 0 (only a negative
    // exponent holds a minus here); a huge one is unreadable.
    if (error == std::errc::result_out_of_range) {
        if (std::find(start, next, '-') == next) return false;
        value = 0.0;
    }
    cursor = next;
    *out = negative ? -value : value;
    return true;
}

} // namespace

std::vector<CurvePair> CurvePairsParse(const char* text, size_t length)
{
    std::vector<CurvePair> pairs;
    if (text == nullptr) return pairs;
    const char* cursor = text;
    const char* const end = text + length;
    // The previous x starts high, but the first pair starts a line even when
    // its x is higher still: it must never continue a stale point.
    double previous = 1000000;
    CurvePair pair;
    while (ReadNumber(cursor, end, &pair.x) && ReadNumber(cursor, end, &pair.y)) {
        pair.startsLine = pairs.empty() || pair.x < previous;
        previous = pair.x;
        pairs.push_back(pair);
    }
    return pairs;
}

StatusCode CurvePairsReadFile(const char* path, std::vector<CurvePair>* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    out->clear();
    FILE* stream = nullptr;
    const StatusCode status = FileOpen(path, kFileModeRead, &stream);
    if (status != kStatusOk) return status;
    uint32_t length = 0;
    char* text = FileReadAll(stream, &length);
    std::fclose(stream);
    if (text == nullptr) return kStatusFileCannotLoad;
    *out = CurvePairsParse(text, length);
    MemDispose(text);
    return kStatusOk;
}
