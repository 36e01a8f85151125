// Shared helpers of the chart tests: small data sets, running the PDF tools
// installed beside the tests, and reading a PDF's cross-reference table.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "charts/Painters/TCPainter.h"
#include "colordata/DataSetTestSupport.h"
#include "support/ToolRun.h"

namespace chart_test {

// A set of n patches whose colour is fill(i, values).
template <class Fill>
DataSetPtr MakeFilledSet(ColorDataType space, int32_t n, int32_t rowLength, Fill fill)
{
    DataSetPtr set = MakeSet(space, n, rowLength);
    for (int32_t i = 0; set != nullptr && i < n; ++i) {
        double values[kColorValueChannels] = {};
        fill(i, values);
        DataSetSetColor(set.get(), i, values);
    }
    return set;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using test_tools::CommandResult;
using test_tools::HaveTool;
using test_tools::RunTool;

// The value of a "Key:   value" line of pdfinfo; "" when absent.
inline std::string InfoField(const std::string& output, const std::string& key)
{
    const size_t at = output.find("\n" + key + ":") != std::string::npos ? output.find("\n" + key + ":") + 1
                      : output.rfind(key + ":", 0) == 0 ? 0
                                                         : std::string::npos;
    if (at == std::string::npos) return "";
    const size_t value = output.find_first_not_of(' ', at + key.size() + 1);
    return output.substr(value, output.find('\n', value) - value);
}

// The offsets of the in-use cross-reference entries, in object order; each
// entry must be exactly 20 bytes. Empty when the table cannot be found.
inline std::vector<size_t> XrefOffsets(const std::string& pdf, int* size = nullptr)
{
    std::vector<size_t> offsets;
    const size_t start = pdf.rfind("startxref\n");
    if (start == std::string::npos) return offsets;
    const size_t table = std::stoul(pdf.substr(start + 10));
    if (pdf.compare(table, 5, "xref\n") != 0) return offsets;
    size_t line = pdf.find('\n', table + 5);
    const int count = std::stoi(pdf.substr(table + 7, line - table - 7));
    if (size != nullptr) *size = count;
    size_t at = line + 1;
    for (int i = 0; i < count; ++i, at += 20) {
        const std::string entry = pdf.substr(at, 20);
        if (entry.size() != 20 || entry[18] != ' ' || entry[19] != '\n') return {};
        if (entry[17] == 'n') offsets.push_back(std::stoul(entry.substr(0, 10)));
    }
    if (pdf.compare(at, 8, "trailer\n") != 0) return {};
    return offsets;
}

// A painter of fixed tiles (columns x rows patches each, with the base's
// arranging and balancing) whose painting fails from a chosen tile on.
class TilePainter : public TTCPainter {
public:
    TilePainter(int16_t columns, int16_t rows, int32_t failFrom = INT32_MAX)
        : fixedColumns_(columns), fixedRows_(rows), failFrom_(failFrom)
    {
    }
    void ComputeGrid(double, double, double, double, int16_t* columns, int16_t* rows) override
    {
        *columns = fixedColumns_;
        *rows = fixedRows_;
    }
    ColorDataSet* ArrangePatches(const ColorDataSet* set, int16_t, int16_t) override { return DataSetClone(set); }
    void TileSize(double pw, double ph, int16_t columns, int16_t rows, double* width, double* height) override
    {
        *width = columns * pw;
        *height = rows * ph;
    }
    StatusCode PaintTile(TPaintCanvas* canvas, int32_t tile, int32_t) override
    {
        if (tile >= failFrom_) return kStatusOutOfMemory;
        const int32_t count = canvas->GetPatchList()->GetCount();
        for (int32_t i = 0; i < columns_; ++i)
            for (int32_t j = 0; j < rows_; ++j) {
                const int32_t index = j + rows_ * (columns_ * tile + i);
                if (index < count)
                    canvas->FillRect(originX_ + i * patchWidth_, originY_ + j * patchHeight_, patchWidth_,
                                     patchHeight_, static_cast<uint16_t>(index), 0);
            }
        return kStatusOk;
    }

private:
    int16_t fixedColumns_, fixedRows_;
    int32_t failFrom_;
};

} // namespace chart_test
