// Helpers for the measurement text tests: the writer's text as a string (the
// block freed), split into lines, and the line that holds a key.
#pragma once
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/Memory.h"
#include "foundation/Text/Utf16Text.h"
#include "tests/colordata/DataSetTestSupport.h"

// DataSetToText as a string; nothing when the writer gives no text.
inline std::optional<std::string> WrittenText(const ColorDataSet* set, const ColorDataSet* second = nullptr,
                                              int32_t emission = 0)
{
    char* block = DataSetToText(set, second, emission);
    if (block == nullptr) return std::nullopt;
    std::string text(block);
    MemDispose(block);
    return text;
}

// DataSetToTextCRLF as a string, as the program saves the set; empty when
// the writer gives no text.
inline std::string SavedText(const ColorDataSet* set, const ColorDataSet* second = nullptr)
{
    char* block = DataSetToTextCRLF(set, second);
    if (block == nullptr) return {};
    const std::string text = block;
    MemDispose(block);
    return text;
}

// The text cut at every CR (a last empty piece after the final CR dropped).
inline std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\r', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A name or value as the writer saves it: in UTF-8, a text in Windows-1252
// transcoded.
inline std::string InUtf8(const std::string& text)
{
    std::string utf8;
    StrAppendAsUtf8(utf8, text);
    return utf8;
}

// The first line that begins with prefix, or "(none)".
inline std::string LineStarting(const std::string& text, const std::string& prefix)
{
    for (const std::string& line : TextLines(text)) {
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
    return "(none)";
}

// The field-name line (the one after BEGIN_DATA_FORMAT).
inline std::string FieldLine(const std::string& text)
{
    const std::vector<std::string> lines = TextLines(text);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == "BEGIN_DATA_FORMAT") return lines[i + 1];
    }
    return "(none)";
}

// The data row of patch index (0-based) in the first data block.
inline std::string DataRow(const std::string& text, size_t index)
{
    const std::vector<std::string> lines = TextLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "BEGIN_DATA") return i + 1 + index < lines.size() ? lines[i + 1 + index] : "(none)";
    }
    return "(none)";
}

// Patch names that a bare token cannot carry, and what each is saved as: a
// double quote, which no form carries to every reader, becomes a single
// quote; a name in Windows-1252 is saved in UTF-8; every other name is saved
// as itself (saved is null).
struct AwkwardPatchName {
    const char* name;
    const char* saved;
};
inline constexpr AwkwardPatchName kAwkwardPatchNames[] = {
    {"7_", nullptr}, {"12_3", nullptr}, {"Cyan_100", nullptr}, {"__", nullptr}, {"_x", nullptr},  // underscores
    {"say \"hi\"", "say 'hi'"}, {"it's", nullptr}, {"it's \"both\"", "it's 'both'"},         // quotes
    {"5' 2\"", "5' 2'"}, {"\"", "'"}, {"'", nullptr},
    {"Patch 1", nullptr}, {" lead", nullptr}, {"a  b", nullptr}, {"Tab\there", nullptr},       // blanks, TABs
    {"007", nullptr}, {"3", nullptr}, {"12.5", nullptr}, {"-4", nullptr}, {"+5", nullptr},      // numbers, or
    {"1e3", nullptr}, {"0", nullptr},                                                           // look-alikes
    {"END_DATA", nullptr}, {"end data", nullptr}, {"BEGIN_DATA", nullptr}, {"KEYWORD", nullptr},  // keywords
    {"", nullptr}, {"#1", nullptr}, {"a#b", nullptr}, {"Gr\xfcn", "Gr\xc3\xbcn"}, {"A", nullptr}, {"B", nullptr},
};
inline constexpr int32_t kAwkwardPatchNameCount = int32_t(std::size(kAwkwardPatchNames));

inline std::string SavedPatchName(const AwkwardPatchName& entry)
{
    return entry.saved != nullptr ? entry.saved : entry.name;
}

// A Lab set holding the awkward names, patch i named kAwkwardPatchNames[i]:
// with sample numbers of its own (500, 493, ...), or with text sample IDs
// as a text read with the IDs P0, P1, ... makes it (the names are the IDs).
inline DataSetPtr AwkwardlyNamedSet(bool textIds)
{
    const int32_t count = kAwkwardPatchNameCount;
    std::string text = "CTI3\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
    for (int32_t i = 0; i < count; ++i) {
        text += (textIds ? "P" : "") + std::to_string(textIds ? i : 500 - 7 * i) + " " + std::to_string(20 + 2 * i) +
                " " + std::to_string(i - 15) + ".25 " + std::to_string(30 - 2 * i) + ".5\r\n";
    }
    text += "END_DATA\r\n";
    ColorDataSet* set = nullptr;
    if (DataSetParseTextAs(text.data(), text.size(), kColorLab, true, false, &set) != kStatusOk) return nullptr;
    DataSetPtr owned(set);
    for (int32_t i = 0; i < count; ++i)
        if (DataSetSetPatchName(set, i, kAwkwardPatchNames[i].name) != kStatusOk) return nullptr;
    return owned;
}
