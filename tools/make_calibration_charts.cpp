// Makes the two reference calibration charts that the compensation filter
// loads ("TC35CMYKCalibration", 26 x 20, and "TC602CMYKCalibration", 37 x 27):
// each interior chart (position, column, row, C, M, Y, K per line) gets the
// program's own calibration ring, so that the ring in the reference is
// exactly the one "Add Calibration Colors..." draws. The charts are written as
// measurement text with patch names A1, A2, ... down each column. Run by hand
// when the interiors change:
//   make_calibration_charts <interior 24x18> <interior 35x25> <output folder>
#include "colordata/DataSet/DataSet.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "filters/Charts/CalibrationBorder.h"

#include <clocale>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Column 0 is "A", 25 "Z", 26 "AA", as spreadsheets count.
std::string ColumnName(int32_t column)
{
    std::string name;
    for (int32_t n = column + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

int Make(const char* interiorPath, int32_t columns, int32_t rows, const std::string& outPath)
{
    std::ifstream in(interiorPath);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", interiorPath);
        return 1;
    }
    THandleTC document;
    if (document.Create(columns, rows, columns * rows, kColorCMYK) != kStatusOk) return 1;
    int32_t filled = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int32_t position = 0, column = 0, row = 0;
        ColorValue value{{}, kColorCMYK};
        if (!(fields >> position >> column >> row >> value.values[0] >> value.values[1] >> value.values[2] >>
              value.values[3]))
            continue;
        const int32_t index = document.IndexFromPosition(column - 1, row - 1);
        if (index < 0 || document.SetColor(index, value) != kStatusOk) {
            std::fprintf(stderr, "%s: patch %d outside %dx%d\n", interiorPath, position, columns, rows);
            return 1;
        }
        ++filled;
    }
    if (filled != columns * rows) {
        std::fprintf(stderr, "%s: %d patches, %d expected\n", interiorPath, filled, columns * rows);
        return 1;
    }
    if (AddCalibrationBorder(&document) != kStatusOk) return 1;
    for (int32_t x = 0; x < document.GetWidth(); ++x)
        for (int32_t y = 0; y < document.GetHeight(); ++y) {
            const std::string name = ColumnName(x) + std::to_string(y + 1);
            if (document.SetPatchName(document.IndexFromPosition(x, y), name.c_str()) != kStatusOk) return 1;
        }
    const StatusCode status = DataSetSaveFile(document.GetDataSet(), nullptr, outPath.c_str());
    if (status != kStatusOk) {
        std::fprintf(stderr, "%s: status %d\n", outPath.c_str(), int(status));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_calibration_charts <interior 24x18> <interior 35x25> <output folder>\n");
        return 2;
    }
    std::setlocale(LC_ALL, "C");
    const std::string folder = argv[3];
    if (Make(argv[1], 24, 18, folder + "/TC35CMYKCalibration.txt") != 0) return 1;
    if (Make(argv[2], 35, 25, folder + "/TC602CMYKCalibration.txt") != 0) return 1;
    return 0;
}
