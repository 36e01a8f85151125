// Running the command-line tools installed beside the tests (peers such as
// ArgyllCMS's and the PDF tools) on files the tests wrote.
#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace test_tools {

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs a shell command (arguments the test made itself) and collects what it
// printed, standard error too.
inline CommandResult RunTool(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

inline bool HaveTool(const char* name)
{
    return RunTool(std::string("command -v ") + name + " >/dev/null").status == 0;
}

}  // namespace test_tools
