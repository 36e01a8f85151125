// Qhull's command-line programs as a test oracle: points written in Qhull's
// input format, the program's output read back as text.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

inline bool HaveQhull()
{
    return std::system("command -v qdelaunay >/dev/null 2>&1 && command -v qconvex >/dev/null 2>&1") == 0;
}

// Runs a Qhull program on the points (d coordinates each) and answers what it
// prints.
inline std::string RunQhull(const std::string& command, const std::vector<std::vector<double>>& points, int d)
{
    TempFolder folder;
    const std::string input = folder.File("points.txt");
    {
        std::ofstream out(input);
        out.precision(17);
        out << d << "\n" << points.size() << "\n";
        for (const auto& p : points) {
            for (int i = 0; i < d; ++i) out << p[i] << (i + 1 < d ? " " : "\n");
        }
    }
    std::string output;
    FILE* pipe = popen((command + " < '" + input + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
}

// The volume qconvex reports (exact or, with merged facets, approximate);
// -1 when it reports none.
inline double QhullVolume(const std::vector<std::vector<double>>& points, int d)
{
    const std::string text = RunQhull("qconvex FA", points, d);
    for (const std::string label : {"Total volume:", "Approximate volume:"}) {
        const size_t at = text.find(label);
        if (at != std::string::npos) return std::stod(text.substr(at + label.size()));
    }
    return -1.0;
}
