#include "filters/Charts/StripSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const StripSettingsRow kRows[] = {
    {"DeviceChooser", 5, true},
    {"Resolution", 8, false},
    {"PatchWidth", 10, false},
    {"PatchHeight", 12, false},
    {"PatchGap", 14, false},
    {"ChartWidth", 16, false},
    {"ChartHeight", 18, false},
    {"NumberOfCharts", 22, false},
    {"NumberOfPatchesHorz", 23, false},
    {"NumberOfPatchesVert", 25, false},
    {"DefaultNumberOfPatchesHorz", 45, false},
    {"DefaultNumberOfPatchesVert", 48, false},
    {"FixedPatchWidth", 11, true},
    {"FixedPatchHeight", 13, true},
    {"FixedChartWidth", 17, true},
    {"FixedChartHeight", 19, true},
    {"FixedNumberOfPatchesHorz", 24, true},
    {"FixedNumberOfPatchesVert", 26, true},
    {"InclFrame", 20, true},
    {"CalibrFrame", 21, true},
};

constexpr size_t kTokenSize = 1024;

const StripSettingsRow* FindRow(const char* key)
{
    for (const StripSettingsRow& row : kRows)
        if (std::strcmp(row.key, key) == 0) return &row;
    return nullptr;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A value as one token: an empty one, or one that holds a separator or a
// double quote or begins like a comment, goes in double quotes (a quote
// inside doubled), so that it reads back as it was; any other value is
// written as it is, as files have always held it.
std::string Quoted(const std::string& value)
{
    const bool plain = !value.empty() && value[0] != '#' &&
                       std::none_of(value.begin(), value.end(), [](char c) { return IsSeparator(c) || c == '"'; });
    if (plain) return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// One token: up to the next separator; a double quote switches quoting on
// and off (separators inside are kept), and inside quotes a doubled one
// stands for itself. Longer tokens are cut to kTokenSize - 1 characters.
// Answers the position where reading stopped.
const char* ReadToken(const char* at, std::string* token)
{
    token->clear();
    bool quoting = false;
    for (; *at != '\0' && (quoting || !IsSeparator(*at)); ++at) {
        char c = *at;
        if (c == '"') {
            if (!quoting || at[1] != '"') {
                quoting = !quoting;
                continue;
            }
            ++at;
        }
        if (token->size() + 1 < kTokenSize) *token += c;
    }
    return at;
}

} // namespace

const StripSettingsRow* StripSettingsTable(size_t* count)
{
    if (count != nullptr) *count = sizeof kRows / sizeof kRows[0];
    return kRows;
}

std::string StripSettingsFormat(const std::function<std::string(const StripSettingsRow&)>& valueOf)
{
    std::string text;
    for (const StripSettingsRow& row : kRows) {
        text += row.key;
        text += "\t\t";
        text += Quoted(valueOf(row).substr(0, 99));
        text += "\r\n";
    }
    return text;
}

void StripSettingsParse(const char* text, const std::function<void(const StripSettingsRow&, const char*)>& apply)
{
    if (text == nullptr) return;
    std::string token;
    const char* at = text;
    bool expectKey = true;
    const StripSettingsRow* row = nullptr;
    for (;;) {
        while (IsSeparator(*at)) ++at;
        if (*at == '\0') break;
        if (*at == '#') {
            // A comment runs to its line end, whatever it holds.
            while (*at != '\0' && *at != '\r' && *at != '\n') ++at;
            while (*at == '\r' || *at == '\n') ++at;
            continue;
        }
        at = ReadToken(at, &token);
        if (expectKey) {
            row = FindRow(token.c_str());
        } else if (row != nullptr) {
            apply(*row, token.c_str());
        }
        expectKey = !expectKey;
    }
}

bool StripSettingsNumber(const char* value, int32_t* out)
{
    int number = 0;
    if (value == nullptr || std::sscanf(value, "%d", &number) != 1) return false;
    *out = number;
    return true;
}
