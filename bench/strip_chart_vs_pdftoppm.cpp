// Painting a strip chart: FOGRA39L.ti3's 1617 CMYK patches laid out 49 x 33
// as one Generic chart at 300 dpi, in megapixels per second. In the same run
// poppler's pdftoppm rasterises the program's own PDF export of the same
// document at 300 dpi, as a reference for what a page renderer takes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "charts/PDFExport.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "filters/Charts/DefineStripsFilter.h"
#include "filters/DocumentWindowOps.h"
#include "imageio/ImageDocumentServices.h"

namespace {

constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

// The directory is created on the first call; later calls return the stored path without touching
// the disk.
std::string Folder()
{
    static const std::string folder = [] {
        const std::string path = (std::filesystem::temp_directory_path() / "vantaris-bench-strips").string();
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// Returns null if the file does not load. The row length of 33 matches the layout below, where 49
// x 33 = 1617 uses up the patches exactly.
ColorDataSet* Fogra39()
{
    ColorDataSet* set = nullptr;
    if (DataSetLoadAnyFile(kFogra39, kColorCMYK, false, false, &set) != kStatusOk) return nullptr;
    DataSetSetRowLength(set, 33);
    return set;
}

// Result windows are not wanted here: the lists are dropped.
StatusCode DropDocument(THandleColor* document, const char*)
{
    // The document is released here because no window takes it over; reporting success lets the
    // filter carry on.
    document->Release();
    return kStatusOk;
}
// Has static storage because the filter code is handed its address, which must stay valid until
// the pointer is reset at the end of the benchmark.
const FilterDocumentWindowOps kNoWindows = {nullptr, DropDocument};

void BM_StripChart300dpi(benchmark::State& state)
{
    ColorDataSet* set = Fogra39();
    if (set == nullptr) {
        state.SkipWithError("FOGRA39L.ti3 not available");
        return;
    }
    // Both sets of operations are put in place before the filter is created and run.
    ImageInstallDocumentImageOps();
    FilterSetDocumentWindowOps(&kNoWindows);
    auto* source = new THandleTC;
    source->SetDataSet(set);
    auto* filter = new TDefineStripsPI;
    filter->SetEnabled(true);
    // An error reported before the loop makes the loop run no iterations, so the releases below
    // are still reached.
    if (filter->SetGeometry(kStripDeviceGeneric, 300, 49, 33, 7, 7, 0.5, source->GetCount()) != kStatusOk)
        state.SkipWithError("geometry refused");
    int64_t pixels = 0;
    for (auto _ : state) {
        FilterIORecord record{source, nullptr};
        // Each step runs only if the one before it succeeded: prepare, create the destination,
        // then paint into it.
        StatusCode status = filter->Prepare(&record);
        if (status == kStatusOk) status = filter->CreateDestination(&record);
        if (status == kStatusOk) status = filter->Run(&record);
        if (status != kStatusOk) state.SkipWithError("the run failed");
        // Tested apart from the status, because a destination may exist although the run failed,
        // and it must be released in that case too.
        if (record.destination != nullptr) {
            // Widened before multiplying, so that a large chart cannot overflow 32 bits.
            pixels += int64_t(record.destination->GetWidth()) * record.destination->GetHeight();
            record.destination->Release();
        }
    }
    // The pixels are already summed over the iterations, so the total is not multiplied by their
    // number again.
    state.counters["Mpx/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
    filter->Release();
    source->Release();
    FilterSetDocumentWindowOps(nullptr);
}
BENCHMARK(BM_StripChart300dpi)->Unit(benchmark::kMillisecond);

// pdftoppm over the program's PDF export of the same patches.
void BM_PdftoppmOfPdfExport300dpi(benchmark::State& state)
{
    ColorDataSet* set = Fogra39();
    if (set == nullptr || std::system("command -v pdftoppm >/dev/null") != 0) {
        // The condition also holds when the set loaded but pdftoppm is missing, and then the set
        // has to be freed here.
        if (set != nullptr) DataSetFree(set);
        state.SkipWithError("FOGRA39L.ti3 or pdftoppm not available");
        return;
    }
    const std::string pdf = Folder() + "/fogra39.pdf";
    FileSpec spec;
    PathSet(&spec, pdf);
    auto* component = static_cast<PdfExportInterface*>(PDFExportCreate("PDFExport"));
    // The export happens once, before the loop, and is not timed. The component and the set are
    // finished with as soon as the file is written.
    const bool written = component != nullptr && component->Export(spec, set) == kStatusOk;
    if (component != nullptr) component->Release();
    DataSetFree(set);
    if (!written || !std::filesystem::exists(pdf)) {
        state.SkipWithError("export failed");
        return;
    }
    // Limits the work to the first page. The quotes keep a temporary path with spaces in one
    // piece, and the last argument is a prefix to which pdftoppm adds page number and extension.
    const std::string command = "pdftoppm -r 300 -f 1 -l 1 '" + pdf + "' '" + Folder() + "/page'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("pdftoppm failed");
}
BENCHMARK(BM_PdftoppmOfPdfExport300dpi)->Unit(benchmark::kMillisecond);

} // namespace
