// Fuzz target for the table engine: two profiles cut from the input go
// through the whole entry at grid 3. Preparation reads channel counts from
// the profiles' table tags, so a crafted count must never write past the
// caller's grid. The input is four control bytes (inputs, outputs, intent,
// separation method), a 16-bit big-endian split point (the first profile's
// length) and the profile bytes.
#include "icc/LinkOpt/TableEngine.h"
#include "FuzzScratch.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The engine takes profile paths: the two profiles become files of this
// process's own, removed when it ends.
struct ProfileFiles {
    std::vector<std::string> paths;
    ~ProfileFiles()
    {
        for (const std::string& path : paths) std::remove(path.c_str());
    }
} files;

std::string WriteProfile(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = FuzzTemporaryFolder() + "/vantaris_table_engine_" + std::to_string(getpid()) + "_" + name + ".icc";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return "";
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    if (files.paths.size() < 2) files.paths.push_back(path);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6 || size > (1u << 20)) return 0;
    const int inputs = 1 + data[0] % 9, outputs = 1 + data[1] % 9;
    const size_t split = size_t(data[4]) << 8 | data[5];
    if (split > size - 6) return 0;
    IccPrecalcParams params{};
    params.useTableEngine = 1;
    params.intent = int16_t(data[2] % 6);
    params.separationMethod = data[3] % 4;
    params.chromaGainStrength = 1.0;
    const std::string source = WriteProfile("a", data + 6, split);
    const std::string destination = WriteProfile("b", data + 6 + split, size - 6 - split);
    if (source.empty() || destination.empty()) return 0;
    std::strncpy(params.sourceProfile, source.c_str(), sizeof params.sourceProfile - 1);
    std::strncpy(params.destinationProfile, destination.c_str(), sizeof params.destinationProfile - 1);
    size_t count = size_t(outputs);
    for (int i = 0; i < inputs; ++i) count *= 3;
    // Sized exactly, so that any write past it is seen by the sanitizer.
    std::vector<uint16_t> grid(count);
    LutFillGridByTableEngine(grid.data(), &params, inputs, outputs, 3);
    return 0;
}
