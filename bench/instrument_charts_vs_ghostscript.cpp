// FOGRA39L.ti3 (1617 CMYK patches) laid out by each instrument painter and
// written as TIFF pages at 101.6 dpi, beside Ghostscript rasterising the PDF
// pages of the same chart to tiff32nc at the same resolution. The counter
// "s_per_page" is the wall time per page (Ghostscript runs as a process).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "charts/Generator/TestchartGenerator.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"

namespace {

// Both benchmarks go through WriteChart, which lays the shared patch set out with one instrument
// and writes the pages into a folder under the system's temp directory. The benchmark argument
// picks the instrument. One benchmark times WriteChart itself; the other calls it once before the
// clock starts to get PDF input, then times only the external process. PerPage turns the page
// count into the reported counter. A patch set that cannot be read ends either benchmark with a
// skip.
constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
// The position in this list is also the number passed to SetInstrument, so reordering it would put
// the wrong label on a result. DenseRange(1, 4) leaves out index 0.
const char* const kInstruments[] = {"Generic", "Stripola", "Traverso", "Lumivis", "Dtp41_51"};

std::string Folder()
{
    static const std::string folder = [] {
        const std::string path = (std::filesystem::temp_directory_path() / "vantaris-bench-charts").string();
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

ColorDataSet* Fogra39()
{
    // Read on the first call and kept for the whole run. A failed read is kept as null too and not
    // tried again, so callers test for null.
    static ColorDataSet* set = [] {
        ColorDataSet* read = nullptr;
        return DataSetLoadAnyFile(kFogra39, kColorCMYK, false, false, &read) == kStatusOk ? read : nullptr;
    }();
    return set;
}

// Writes the chart in the format; the page count, 0 on failure.
int32_t WriteChart(int32_t instrument, int32_t format, const std::string& name)
{
    TTestchartGeneratorOOAPI generator;
    generator.SetPatches(Fogra39(), nullptr);
    generator.SetInstrument(instrument);
    generator.SetOutputFormat(format);
    FileSpec spec;
    PathSet(&spec, Folder() + "/" + name);
    if (generator.GenerateAllPages(spec) != kStatusOk) return 0;
    return generator.GetPageCount();
}

void PerPage(benchmark::State& state, int32_t pages)
{
    state.counters["pages"] = pages;
    // The library multiplies the pages by the iterations, divides by the time and inverts: 4 pages
    // over 10 iterations in 2 s are 20 pages per second, shown as 0.05 s per page.
    state.counters["s_per_page"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
    state.SetLabel(kInstruments[state.range(0)]);
}

void BM_InstrumentChartTiff(benchmark::State& state)
{
    if (Fogra39() == nullptr) {
        state.SkipWithError("FOGRA39L.ti3 not available");
        return;
    }
    const int32_t instrument = static_cast<int32_t>(state.range(0));
    int32_t pages = 0;
    for (auto _ : state) {
        pages = WriteChart(instrument, kTCFormatTiff, "chart.tif");
        if (pages == 0) state.SkipWithError("writing failed");
    }
    PerPage(state, pages);
}
BENCHMARK(BM_InstrumentChartTiff)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GhostscriptTiff32ncOfTheChartPdf(benchmark::State& state)
{
    if (Fogra39() == nullptr || std::system("command -v gs >/dev/null") != 0) {
        state.SkipWithError("no chart or no Ghostscript");
        return;
    }
    const int32_t instrument = static_cast<int32_t>(state.range(0));
    // The instrument is part of the name because the PDFs of all runs share one folder and are
    // found again by this prefix.
    const std::string name = std::string("chart-") + kInstruments[instrument] + ".pdf";
    const int32_t pages = WriteChart(instrument, kTCFormatPdf, name);
    if (pages == 0) {
        state.SkipWithError("PDF not written");
        return;
    }
    std::string files;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(std::string("chart-") + kInstruments[instrument], 0) == 0) files += " '" + entry.path().string() + "'";
    }
    // The output names start with "render", so the prefix search above does not take them for
    // input. %d gives one TIFF per page.
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiff32nc -sCompression=none -r101.6 "
                                "-sOutputFile=" + Folder() + "/render%d.tif" + files;
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("Ghostscript failed");
    PerPage(state, pages);
}
// Wall time is needed here, since the work happens in a child process whose CPU time the benchmark
// thread does not see.
BENCHMARK(BM_GhostscriptTiff32ncOfTheChartPdf)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
