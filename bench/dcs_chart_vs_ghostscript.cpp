// FOGRA39L.ti3 (1617 CMYK patches) as a generic-grid chart written as a
// single-file DCS with its TIFF preview at 101.6 dpi, and the same file read
// back as a picture, beside Ghostscript's tiffsep device separating the PDF
// chart of the same patches into its plates at the same resolution. The
// reading benchmark reports an error until the picture front end reads
// DCS files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "charts/Generator/TestchartGenerator.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "imageio/ImageFile.h"

namespace {

constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

std::string Folder()
{
    static const std::string folder = [] {
        const std::string path = (std::filesystem::temp_directory_path() / "vantaris-bench-dcs").string();
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

ColorDataSet* Fogra39()
{
    static ColorDataSet* set = [] {
        ColorDataSet* read = nullptr;
        return DataSetLoadAnyFile(kFogra39, kColorCMYK, false, false, &read) == kStatusOk ? read : nullptr;
    }();
    return set;
}

// The generic grid of the PDF export (20 % patches) in the format.
StatusCode WriteChart(int32_t format, const std::string& name)
{
    TTestchartGeneratorOOAPI generator;
    generator.SetPatches(Fogra39(), nullptr);
    generator.SetInstrument(kTCInstrumentGeneric);
    generator.SetPatchSizePercent(20);
    generator.SetOutputFormat(format);
    FileSpec spec;
    PathSet(&spec, Folder() + "/" + name);
    return generator.GenerateAllPages(spec);
}

void Bytes(benchmark::State& state, const std::string& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (!error) state.counters["file_bytes"] = double(size);
}

void BM_DcsChartWithPreview(benchmark::State& state)
{
    if (Fogra39() == nullptr) {
        state.SkipWithError("FOGRA39L.ti3 not available");
        return;
    }
    for (auto _ : state)
        if (WriteChart(kTCFormatEpsDcs, "chart.eps") != kStatusOk) state.SkipWithError("writing failed");
    Bytes(state, Folder() + "/chart.eps");
}
BENCHMARK(BM_DcsChartWithPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DcsChartReadBack(benchmark::State& state)
{
    const std::string file = Folder() + "/chart.eps";
    if (!std::filesystem::exists(file) && (Fogra39() == nullptr || WriteChart(kTCFormatEpsDcs, "chart.eps") != 0)) {
        state.SkipWithError("no chart file");
        return;
    }
    FileSpec spec;
    PathSet(&spec, file);
    for (auto _ : state) {
        ImageBuffer* buffer = nullptr;
        const StatusCode status = ImageFileRead(&spec, &buffer, nullptr, 0);
        ImageBufferFree(buffer);
        if (status != kStatusOk) {
            state.SkipWithError(("reading failed with " + std::to_string(status)).c_str());
            break;
        }
    }
}
BENCHMARK(BM_DcsChartReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ghostscript separates the PDF chart into one TIFF per plate (plus the
// composite) at the generator's resolution.
void BM_GhostscriptTiffsepOfTheChartPdf(benchmark::State& state)
{
    if (Fogra39() == nullptr || std::system("command -v gs >/dev/null") != 0) {
        state.SkipWithError("no chart or no Ghostscript");
        return;
    }
    if (WriteChart(kTCFormatPdf, "chart.pdf") != kStatusOk) {
        state.SkipWithError("PDF chart not written");
        return;
    }
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffsep -r101.6 -sOutputFile=" + Folder() +
                                "/separated.tif '" + Folder() + "/chart.pdf'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("Ghostscript failed");
    Bytes(state, Folder() + "/separated.tif");
}
BENCHMARK(BM_GhostscriptTiffsepOfTheChartPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
