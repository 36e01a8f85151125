// Helpers for the measurement text tests: the writer's text as a string (the
// block freed), split into lines, and the line that holds a key.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "foundation/System/Memory.h"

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
