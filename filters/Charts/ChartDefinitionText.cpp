#include "filters/Charts/ChartDefinitionText.h"

#include "foundation/Numerics/Arithmetic/NumCheckedInt.h"

#include <cstdio>

namespace {

std::string Pair(const char* key, const int32_t (&pair)[2])
{
    char line[96];
    std::snprintf(line, sizeof line, "%s=%d %d", key, pair[0], pair[1]);
    return line;
}

// The label as one line of either form: a CR or LF would end a line of the
// file, a "|" one of the attribute, and the instrument's software would read
// the rest as a line of its own.
std::string LabelLine(const std::string& label)
{
    std::string line = label.substr(0, 99);
    for (char& c : line)
        if (c == '\r' || c == '\n' || c == '|') c = '?';
    return line;
}

} // namespace

std::optional<int32_t> ChartDefinitionTenths(double millimetres)
{
    return NumCheckedInt<int32_t>(millimetres * 10 + 0.5);
}

std::string ChartDefinitionText(const ChartDefinitionValues& v, bool attributeForm)
{
    // The reader's software takes these fixed lines as they stand.
    const std::string lines[] = {
        "[File]",
        "Application=Tabulist",
        "Version=1",
        "ChartType=Spectral",
        "MeasurementOptics=Remission",
        "DensityStandard=ANSIA",
        "Illumination=D50",
        "Observer=2",
        "Export format file extension=it8",
        "Export-Format=SampleID SampleName Spectrum",
        "ID=CSVChart",
        Pair("ChartSize", v.chartSize),
        "[PositionBars]",
        Pair("SmallBarPos", v.smallBarPos),
        Pair("SmallBarSize", v.smallBarSize),
        Pair("LargeBarPos", v.largeBarPos),
        Pair("LargeBarSize", v.largeBarSize),
        "[InvalidPatch]",
        "LastValidPatch=" + LabelLine(v.lastValidPatch),
        "[PatchArray]",
        Pair("PatchArray", v.patchArray),
        Pair("FirstPatchPos", v.firstPatchPos),
        Pair("LastPatchPos", v.lastPatchPos),
        Pair("PatchSize", v.patchSize),
    };
    std::string text;
    bool first = true;
    for (const std::string& line : lines) {
        if (attributeForm && !first) text += '|';
        text += line;
        if (!attributeForm) text += "\r\n";
        first = false;
    }
    return text;
}
