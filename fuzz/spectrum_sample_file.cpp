// Fuzz target for the sample-file reader ("Spc.txt"): arbitrary bytes are
// written as the sample file of a scratch folder and read with a small
// capacity; every stored entry must lie within the capacity and hold finite
// bands, and when the reader answers 0 their XYZ are finite as well.
#include "colorimetry/Spectra/Spectrum.h"
#include "FuzzScratch.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string g_folder;

// Removes the scratch folder when the run ends.
void RemoveScratchFolder()
{
    std::remove((g_folder + "/Spc.txt").c_str());
    std::remove(g_folder.c_str());
}

const std::string& ScratchFolder()
{
    if (g_folder.empty()) {
        std::string pattern = FuzzTemporaryFolder() + "/vantaris-fuzz-spc-XXXXXX";
        if (!mkdtemp(pattern.data())) abort();
        g_folder = pattern;
        std::atexit(RemoveScratchFolder);
    }
    return g_folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = ScratchFolder();
    FILE* file = fopen((folder + "/Spc.txt").c_str(), "wb");
    if (!file) return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    SpectrumSetSampleFolder(folder.c_str());

    constexpr int32_t kCapacity = 8;
    Spectrum spectra[kCapacity];
    double xyz[3 * kCapacity];
    int32_t count = kCapacity;
    const StatusCode status = SpectrumLoadSampleFile(spectra, xyz, &count);
    if (count < 0 || count > kCapacity) abort();
    for (int32_t k = 0; k < count; ++k) {
        for (double band : spectra[k])
            if (!std::isfinite(band)) abort();
        for (int c = 0; status == kStatusOk && c < 3; ++c)
            if (!std::isfinite(xyz[3 * k + c])) abort();
    }
    return 0;
}
