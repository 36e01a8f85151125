// Reads back the colours a set keeps as its text wrote them, and finds those
// of a patch whose colour has not changed since.
#include "colordata/MeasurementText/MeasurementWrittenColours.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "colordata/MeasurementText/MeasurementTextNumbers.h"
#include "colordata/MeasurementText/MeasurementTextTables.h"

namespace {

// Three numbers of a text as written, read as values; false unless there
// are exactly three.
bool ParseTriple(std::string_view text, double* values)
{
    for (int c = 0; c < 3; ++c) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        const size_t end = std::min(text.find(' '), text.size());
        // With fewer than three numbers the text runs out early: find gives npos, end becomes 0
        // and the parse fails.
        if (end == 0 || !MeasurementParseValue(text.substr(0, end), &values[c])) return false;
        text.remove_prefix(end);
    }
    return text.find_first_not_of(' ') == std::string_view::npos;
}

bool SameValues(const double* a, const double* b)
{
    // The conversion there and back errs by a few units of the last place.
    constexpr double kRelative = 1e-9;
    for (int c = 0; c < 3; ++c)
        if (!(std::fabs(a[c] - b[c]) <= kRelative * std::max(1.0, std::fabs(b[c])))) return false;
    return true;
}

}  // namespace

// The attribute's first line names the space; each further line is sample number, XYZ and Lab,
// parted by tabs, with "-" for a group not there. Malformed rows are skipped, not treated as an
// error.
MeasurementWrittenColours MeasurementReadWrittenColours(const ColorDataSet* set)
{
    MeasurementWrittenColours colours;
    std::string_view rows = DataSetGetAttribute(set, kMeasurementColoursAsWrittenAttribute, "");
    const std::string_view readAs = rows.substr(0, rows.find('\n'));
    const ColorDataType space = readAs == "XYZ" ? kColorXYZ : readAs == "LAB" ? kColorLab : kColorNone;
    // A Lab set passes for either space read, an XYZ set only when XYZ was read.
    if (space == kColorNone || (set->colorSpace != space && set->colorSpace != kColorLab)) return colours;
    rows.remove_prefix(std::min(readAs.size() + 1, rows.size()));
    while (!rows.empty()) {
        const size_t end = std::min(rows.find('\n'), rows.size());
        const std::string_view row = rows.substr(0, end);
        rows.remove_prefix(std::min(end + 1, rows.size()));
        const size_t tab1 = row.find('\t');
        // Without this test npos + 1 would wrap to 0 and the search would start over.
        const size_t tab2 = tab1 == std::string_view::npos ? tab1 : row.find('\t', tab1 + 1);
        int32_t sample = 0;
        if (tab2 == std::string_view::npos || !MeasurementParseInteger(row.substr(0, tab1), &sample)) continue;
        MeasurementWrittenColour colour;
        const std::string_view xyz = row.substr(tab1 + 1, tab2 - tab1 - 1);
        const std::string_view lab = row.substr(tab2 + 1);
        if (xyz != "-" && ParseTriple(xyz, colour.xyz)) colour.xyzText = xyz;
        if (lab != "-" && ParseTriple(lab, colour.lab)) colour.labText = lab;
        // emplace keeps the earlier entry of a repeated number, but a row with no usable group is
        // not stored, so a later row can still fill its place.
        if (!colour.xyzText.empty() || !colour.labText.empty()) colours.emplace(sample, std::move(colour));
    }
    return colours;
}

const MeasurementWrittenColour* MeasurementWrittenColourOf(const MeasurementWrittenColours& colours,
                                                          int32_t sampleNumber, const double* xyz,
                                                          const double* lab)
{
    const auto found = colours.find(sampleNumber);
    if (found == colours.end()) return nullptr;
    const MeasurementWrittenColour& colour = found->second;
    // One matching group is enough. The empty test matters because an absent group's values are
    // zeros, which a black patch would match.
    const bool same = (!colour.xyzText.empty() && SameValues(xyz, colour.xyz)) ||
                      (!colour.labText.empty() && SameValues(lab, colour.lab));
    // The pointer leads into colours and is valid only while that map keeps the entry.
    return same ? &colour : nullptr;
}
