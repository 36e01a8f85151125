// The reader of a two-column text file dropped onto a curve plot: pairs of
// numbers read as "%lf %lf" until a read fails. A pair whose x is smaller
// than the previous one starts a new line; so does the first pair, whatever
// its x. Kept apart from the drawing, so it can be tested and fuzzed alone.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <vector>

struct CurvePair {
    double x = 0;
    double y = 0;
    bool startsLine = false;
};

// The pairs of a text (not NUL-terminated); reading stops at the first pair
// that is not two numbers.
std::vector<CurvePair> CurvePairsParse(const char* text, size_t length);
// The pairs of a file; FileOpen's status (20204) when it cannot be opened.
StatusCode CurvePairsReadFile(const char* path, std::vector<CurvePair>* out);
