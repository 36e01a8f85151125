// Helpers for the measurement text tests: texts built from lines, parsing into
// an owning pointer, and the patch values of a set.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "DataSetTestSupport.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"

// Kept in a namespace of their own: other suites have helpers of their own.
namespace measurement_reader_test {

// The lines joined with CR LF, as the program writes measurement text.
inline std::string TextOf(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

struct ParseResult {
    StatusCode status;
    DataSetPtr set;
};

inline ParseResult Parse(const std::string& text, ColorDataType wanted = 0, bool names = true,
                         bool scrambled = false)
{
    ColorDataSet* set = nullptr;
    const StatusCode status = DataSetParseText(text.data(), text.size(), wanted, names, scrambled, &set);
    if (status != kStatusOk) {
        EXPECT_EQ(set, nullptr);
    }
    return {status, DataSetPtr(set)};
}

inline ParseResult ParseAs(const std::string& text, ColorDataType wanted = 0, bool names = true)
{
    ColorDataSet* set = nullptr;
    const StatusCode status = DataSetParseTextAs(text.data(), text.size(), wanted, names, false, &set);
    if (status != kStatusOk) {
        EXPECT_EQ(set, nullptr);
    }
    return {status, DataSetPtr(set)};
}

inline std::vector<double> ValuesOf(const ColorDataSet* set, int32_t index)
{
    std::vector<double> values(size_t(set->channelCount));
    EXPECT_EQ(DataSetGetValues(set, index, values.data()), kStatusOk);
    return values;
}

inline std::string Attribute(const ColorDataSet* set, const char* key)
{
    return DataSetGetAttribute(set, key, "(absent)");
}

// The bytes of a file, or an empty text when it cannot be read.
inline std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace measurement_reader_test
