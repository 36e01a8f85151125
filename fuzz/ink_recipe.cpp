// Fuzz target for the recipe import: arbitrary bytes are written to a file
// and imported as a recipe text into a colorant. Nothing may crash, leak or
// hang; a spectrum is only ever taken whole, and of finite values.
#include "colordata/Colorants/ColorantList.h"
#include "FuzzScratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

// A spectrum of all the bands, each a finite number.
bool Whole(const kelVectorG<double>& spectrum)
{
    const auto finite = [](double v) { return std::isfinite(v); };
    return spectrum.Size() == kSpectrumBands &&
           std::all_of(spectrum.elements, spectrum.elements + kSpectrumBands, finite);
}

// One scratch file per fuzzing process, removed at exit.
const std::string& ScratchPath()
{
    static const std::string path = [] {
        std::string pattern = FuzzTemporaryFolder() + "/vantaris-ink-recipe-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) close(fd);
        std::atexit([] { std::remove(ScratchPath().c_str()); });
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    TColorant colorant;
    const StatusCode status = ImportInkRecipe(ScratchPath().c_str(), &colorant);
    Check(status == kStatusOk || status == kStatusIllegalArgument);
    Check(!colorant.HasInkSample() || Whole(colorant.InkSample()));
    Check(!colorant.HasPaperSpectrum() || Whole(colorant.PaperSpectrum()));
    Check((status == kStatusOk) == (colorant.HasInkSample() && colorant.HasPaperSpectrum()));
    return 0;
}
