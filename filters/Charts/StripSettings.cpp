#include "filters/Charts/StripSettings.h"

#include "foundation/Text/StrUtils.h"

#include <cstdio>
#include <cstring>
#include <vector>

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
        text += valueOf(row).substr(0, 99);
        text += "\r\n";
    }
    return text;
}

void StripSettingsParse(const char* text, const std::function<void(const StripSettingsRow&, const char*)>& apply)
{
    if (text == nullptr) return;
    std::vector<char> token(kTokenSize);
    const char* at = text;
    bool expectKey = true;
    const StripSettingsRow* row = nullptr;
    for (;;) {
        token[0] = '\0';
        at += StrReadToken(at, token.data(), token.size(), true);
        if (token[0] == '\0') {
            // An empty quoted value ("") is a token; only the end stops.
            const char* rest = at;
            while (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n') ++rest;
            if (*rest == '\0') break;
        }
        if (token[0] == '#') {
            // A comment runs to its line end, whatever it holds.
            while (*at != '\0' && *at != '\r' && *at != '\n') ++at;
            while (*at == '\r' || *at == '\n') ++at;
            continue;
        }
        if (expectKey) {
            row = FindRow(token.data());
        } else if (row != nullptr) {
            apply(*row, token.data());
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
