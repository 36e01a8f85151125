// Fuzz target for the Lua state and its document functions: arbitrary bytes
// as a Lua text, run in a fresh state with print and the 21 functions, on
// documents without windows. The state has no io, no os functions that change
// the system, no dynamic loading and no loading of files by name; run, open
// and export see a fixture folder only. An instruction limit and a memory cap
// keep every input short.
#include "app/scripting/LuaScript.h"
#include "foundation/System/LogChannels.h"
#include "tests/support/HeadlessScriptBridge.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kChart = R"(CGATS.17
NUMBER_OF_FIELDS 4
BEGIN_DATA_FORMAT
SAMPLE_ID LAB_L LAB_A LAB_B
END_DATA_FORMAT
NUMBER_OF_SETS 3
BEGIN_DATA
1 50 0 0
2 60 10 -10
3 70 -20 30
END_DATA
)";

// The fixture folder: a chart to open and a Lua file to run.
std::string MakeFixture()
{
    const std::string folder = FuzzTemporaryFolder() + "/vantaris-fuzz-lua-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    if (FILE* file = std::fopen((folder + "/chart.ti3").c_str(), "wb")) {
        std::fputs(kChart, file);
        std::fclose(file);
    }
    if (FILE* file = std::fopen((folder + "/lib.lua").c_str(), "wb")) {
        std::fputs("function twice(x) return 2 * x end\n", file);
        std::fclose(file);
    }
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        LogSetChannel(0, [](void*, const char*) {}, nullptr);
        const std::string made = MakeFixture();
        ScriptStateOptions options;
        options.memoryLimit = 64u << 20;
        options.instructionLimit = 20000;
        options.withoutSystemAccess = true;
        options.fileFolder = made;
        ScriptSetStateOptions(options);
        ScriptSetStartupFolder(made.c_str());
        return made;
    }();
    HeadlessScriptBridge bridge;
    bridge.folder = folder;
    if (ScriptResetState() != kStatusOk) return 0;
    ScriptRunText(("FIXTURE = '" + folder + "'").c_str());
    const std::string text(reinterpret_cast<const char*>(data), size);
    ScriptRunText(text.c_str());
    return 0;
}
