// The published XYZ of ArgyllCMS's reference charts (argyll-ref), for tests
// that take an instrument's readings from them.
#pragma once
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The XYZ of the patches of /usr/share/color/argyll/ref/<name> (the last three
// numbers of each data line), in the chart's order; empty when it is not
// installed.
inline std::vector<std::array<double, 3>> ArgyllReferenceXyz(const char* name)
{
    std::ifstream file(std::string("/usr/share/color/argyll/ref/") + name);
    std::vector<std::array<double, 3>> xyz;
    std::string line;
    bool data = false;
    while (std::getline(file, line)) {
        if (line.rfind("BEGIN_DATA_FORMAT", 0) == 0) continue;
        if (line.rfind("BEGIN_DATA", 0) == 0) {
            data = true;
            continue;
        }
        if (line.rfind("END_DATA", 0) == 0) data = false;
        if (!data) continue;
        std::istringstream fields(line);
        std::vector<double> numbers;
        std::string field;
        while (fields >> field)
            if (field.front() != '"') numbers.push_back(std::atof(field.c_str()));
        if (numbers.size() >= 3)
            xyz.push_back({numbers[numbers.size() - 3], numbers[numbers.size() - 2], numbers[numbers.size() - 1]});
    }
    return xyz;
}
