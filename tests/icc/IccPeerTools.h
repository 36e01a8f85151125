// Running ArgyllCMS's command-line tools on files the tests wrote.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <utility>

inline bool HaveTool(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool HaveIccDump()
{
    return HaveTool("iccdump");
}

// Runs iccdump on a file; the exit status and everything it printed.
inline std::pair<int, std::string> IccDump(const std::string& path)
{
    std::string output;
    FILE* pipe = popen(("iccdump -v3 '" + path + "' 2>&1").c_str(), "r");
    if (pipe == nullptr) return {-1, output};
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
