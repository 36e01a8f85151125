// Writing test charts through the "PDFExport" component: FOGRA39L.ti3 (1617
// CMYK patches) and a chart of 32767 patches, each to a file. Ghostscript's
// rendering of the same files (nullpage, and tiff32nc at 72 dpi) runs in the
// same program as a reference for how long a reader takes over them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "charts/PDFExport.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"

namespace {

constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

std::string Folder()
{
    static const std::string folder = [] {
        const std::string path = (std::filesystem::temp_directory_path() / "vantaris-bench-pdf").string();
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// The chart of a benchmark argument: 0 FOGRA39L.ti3, 1 the largest chart.
ColorDataSet* Chart(int64_t which)
{
    if (which == 0) {
        ColorDataSet* set = nullptr;
        if (DataSetLoadAnyFile(kFogra39, kColorCMYK, false, false, &set) != kStatusOk) return nullptr;
        return set;
    }
    ColorDataSet* set = DataSetCreate(kColorCMYK, kDataSetMaxPatches, 181);
    for (int32_t i = 0; set != nullptr && i < kDataSetMaxPatches; ++i) {
        const double cmyk[kColorValueChannels] = {double(i % 101), double(i / 7 % 101), double(i / 49 % 101),
                                                  double(i / 343 % 101)};
        DataSetSetColor(set, i, cmyk);
    }
    return set;
}

std::string ChartFile(int64_t which)
{
    return Folder() + (which == 0 ? "/fogra39.pdf" : "/largest.pdf");
}

void ChartLabel(benchmark::State& state, const ColorDataSet* set)
{
    state.SetLabel(std::to_string(DataSetGetCount(set)) + " patches");
}

void BM_PDFExport(benchmark::State& state)
{
    ColorDataSet* set = Chart(state.range(0));
    if (set == nullptr) {
        state.SkipWithError("chart not available");
        return;
    }
    FileSpec spec;
    PathSet(&spec, ChartFile(state.range(0)));
    for (auto _ : state) {
        auto* component = static_cast<PdfExportInterface*>(PDFExportCreate("PDFExport"));
        if (component == nullptr || component->Export(spec, set) != kStatusOk) state.SkipWithError("export failed");
        if (component != nullptr) component->Release();
    }
    ChartLabel(state, set);
    DataSetFree(set);
}
BENCHMARK(BM_PDFExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ghostscript over the file the export wrote (run after BM_PDFExport).
void Ghostscript(benchmark::State& state, const std::string& device)
{
    const std::string file = ChartFile(state.range(0));
    if (!std::filesystem::exists(file) || std::system("command -v gs >/dev/null") != 0) {
        state.SkipWithError("no chart file or no Ghostscript");
        return;
    }
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=" + device +
                                " -sCompression=none -r72 -sOutputFile=" + Folder() + "/render.tif '" + file + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("Ghostscript failed");
}
void BM_GhostscriptNullpage(benchmark::State& state)
{
    Ghostscript(state, "nullpage");
}
void BM_GhostscriptTiff32nc72dpi(benchmark::State& state)
{
    Ghostscript(state, "tiff32nc");
}
BENCHMARK(BM_GhostscriptNullpage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GhostscriptTiff32nc72dpi)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
