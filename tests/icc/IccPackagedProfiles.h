// The ICC profiles Debian's colour packages install, for the comparisons
// with LittleCMS 2.
#pragma once
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline const char* const kProfilePackages[] = {"icc-profiles-free", "colord-data", "libgs-common", "argyll-ref", "argyll"};

// The .icc and .icm files a Debian package installed; empty when it is not.
inline std::vector<std::string> PackagedProfiles(const std::string& package)
{
    std::vector<std::string> paths;
    FILE* list = popen(("dpkg -L " + package + " 2>/dev/null").c_str(), "r");
    if (list == nullptr) return paths;
    char line[4096];
    while (std::fgets(line, sizeof line, list) != nullptr) {
        std::string path(line);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : "";
        for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".icc" || tail == ".icm") paths.push_back(path);
    }
    pclose(list);
    return paths;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
