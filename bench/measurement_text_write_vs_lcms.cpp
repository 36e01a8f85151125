// Throughput of the measurement text writer against LittleCMS 2's CGATS
// writer on the same data: FOGRA39L's 1617 patches (CMYK with XYZ and Lab,
// read once with the measurement text reader) and a generated set of 30000
// spectra. Bytes per second are bytes of text produced. LittleCMS is timed twice: filling its table with the numbers and
// saving (the whole way from values to text, like DataSetToTextCRLF), and
// saving a table filled beforehand (its numbers are already text then).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <fstream>
#include <iterator>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/System/Memory.h"

namespace {

// Two workloads, one read from a file and one generated, are each built on first use and then
// shared by three benchmarks. A workload holds the same data twice: as data sets for the program's
// writer and as plain rows, labels and field names for LittleCMS. RunWriter times the writer,
// RunLcmsFillAndSave builds and saves a LittleCMS table in every iteration, and RunLcmsSaveOnly
// saves one table built beforehand. All three check the workload first and report throughput from
// the length of the text produced.
constexpr char kFogra39Path[] = "/usr/share/color/icc/FOGRA39L.ti3";
constexpr int32_t kSpectralPatches = 30000;

// The data of one benchmark: the set (and the device set) for the writer, and
// the same columns as rows of numbers for LittleCMS.
struct Workload {
    ColorDataSet* set = nullptr;
    // Stays null for the spectra, which have no device values; the writer is then called with a
    // null device set.
    ColorDataSet* device = nullptr;
    std::vector<std::string> fields;     // after SAMPLE_ID and SAMPLE_NAME
    std::vector<std::vector<double>> rows;
    std::vector<std::string> labels;
    // Used for the LittleCMS table only. The spectra change it to four decimals.
    const char* numberFormat = "%.2f";
    // Set as the last step of a loader, so a workload abandoned halfway stays marked as unusable.
    bool ok = false;
};

// Needs work.set to be filled already, so both loaders call it after their patches are in place.
void FillLcmsRows(Workload& work)
{
    work.labels.resize(size_t(work.set->patchCount));
    for (int32_t i = 0; i < work.set->patchCount; ++i) {
        char label[64];
        // Assigning to a std::string copies the characters, so the label does not depend on the
        // local buffer.
        work.labels[size_t(i)] = DataSetGetPatchLabel(work.set, i, label, sizeof(label));
    }
}

// FOGRA39L read once: the Lab values make the set, the CMYK values the device
// set; LittleCMS gets CMYK, XYZ and Lab, the columns the writer writes.
Workload LoadFogra39()
{
    Workload work;
    std::ifstream in(kFogra39Path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The same text is parsed twice, once for each colour group. The second parse runs only if the
    // first succeeded.
    if (DataSetParseTextAs(text.data(), text.size(), kColorLab, true, false, &work.set) != kStatusOk ||
        DataSetParseDeviceText(text.data(), text.size(), kColorCMYK, true, false, &work.device) != kStatusOk) {
        return work;
    }
    // Patch i of the Lab set is joined with patch i of the device set, which relies on both parses
    // keeping the order of the file.
    for (int32_t i = 0; i < work.set->patchCount; ++i) {
        double lab[3], cmyk[4], xyz[3];
        DataSetGetValues(work.set, i, lab);
        DataSetGetValues(work.device, i, cmyk);
        // XYZ is calculated from Lab and not taken from the file.
        ColorConvertCIE(kColorLab, lab, kColorXYZ, xyz);
        work.rows.push_back({cmyk[0], cmyk[1], cmyk[2], cmyk[3], xyz[0], xyz[1], xyz[2], lab[0], lab[1], lab[2]});
    }
    // The order must match the row built above: name f belongs to row[f], and FillLcmsTable puts
    // both into column f + 2.
    work.fields = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "XYZ_X", "XYZ_Y", "XYZ_Z", "LAB_L", "LAB_A", "LAB_B"};
    FillLcmsRows(work);
    work.ok = true;
    return work;
}

Workload MakeSpectra()
{
    Workload work;
    // A fixed seed, so every run writes the same spectra.
    std::mt19937 engine(7);
    std::uniform_real_distribution<double> reflectance(0.0, 1.2);
    work.set = DataSetCreate(kColorSpkt, kSpectralPatches, 0);
    for (int32_t i = 0; i < kSpectralPatches; ++i) {
        // 36 bands cover 380 to 730 nm in steps of 10, the same count as the field names added
        // below.
        std::vector<double> bands(36);
        for (double& band : bands) band = reflectance(engine);
        DataSetSetValues(work.set, i, bands.data());
        work.rows.push_back(bands);
    }
    for (int nm = 380; nm <= 730; nm += 10) work.fields.push_back("nm" + std::to_string(nm));
    work.numberFormat = "%.4f";
    FillLcmsRows(work);
    work.ok = true;
    return work;
}

const Workload& Fogra39()
{
    // Built when a benchmark first asks for it, so a run filtered to the spectra does not read
    // this file. The call stands in the argument list of the runners, which keeps the loading out
    // of the timing.
    static const Workload work = LoadFogra39();
    return work;
}

const Workload& Spectra()
{
    static const Workload work = MakeSpectra();
    return work;
}

cmsHANDLE FillLcmsTable(const Workload& work)
{
    cmsHANDLE handle = cmsIT8Alloc(nullptr);
    // Has to come before the cells are filled, because LittleCMS turns a number into text at the
    // moment it is stored.
    cmsIT8DefineDblFormat(handle, work.numberFormat);
    cmsIT8SetPropertyStr(handle, "INSTRUMENTATION", "Unknown");
    // The two extra fields are the sample columns: 10 + 2 = 12 for FOGRA39L and 36 + 2 = 38 for
    // the spectra. LittleCMS sizes its format list from this property, so it is set before the
    // field names.
    cmsIT8SetPropertyDbl(handle, "NUMBER_OF_FIELDS", double(work.fields.size() + 2));
    cmsIT8SetDataFormat(handle, 0, "SAMPLE_ID");
    cmsIT8SetDataFormat(handle, 1, "SAMPLE_NAME");
    for (size_t f = 0; f < work.fields.size(); ++f) cmsIT8SetDataFormat(handle, int(f) + 2, work.fields[f].c_str());
    // LittleCMS sizes its cell storage from this count, so it must be known before the first cell
    // is written.
    cmsIT8SetPropertyDbl(handle, "NUMBER_OF_SETS", double(work.rows.size()));
    for (size_t r = 0; r < work.rows.size(); ++r) {
        // Sample numbers start at 1 while the row index starts at 0.
        cmsIT8SetDataRowCol(handle, int(r), 0, std::to_string(r + 1).c_str());
        cmsIT8SetDataRowCol(handle, int(r), 1, work.labels[r].c_str());
        const std::vector<double>& row = work.rows[r];
        for (size_t f = 0; f < row.size(); ++f) cmsIT8SetDataRowColDbl(handle, int(r), int(f) + 2, row[f]);
    }
    return handle;
}

// Marks the benchmark as skipped when there is no data; the caller still has to return by itself
// before touching the sets.
bool Available(benchmark::State& state, const Workload& work)
{
    if (!work.ok) state.SkipWithError("data not available");
    return work.ok;
}

void RunWriter(benchmark::State& state, const Workload& work)
{
    if (!Available(state, work)) return;
    size_t bytes = 0;
    for (auto _ : state) {
        char* text = DataSetToTextCRLF(work.set, work.device);
        // A null text counts as 0 bytes. The length is kept from the last iteration, which is
        // enough because every iteration writes the same sets.
        bytes = text != nullptr ? std::strlen(text) : 0;
        benchmark::DoNotOptimize(text);
        MemDispose(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["text_bytes"] = double(bytes);
}

void RunLcmsFillAndSave(benchmark::State& state, const Workload& work)
{
    if (!Available(state, work)) return;
    cmsUInt32Number bytes = 0;
    std::vector<char> buffer;
    for (auto _ : state) {
        cmsHANDLE handle = FillLcmsTable(work);
        // With a null buffer LittleCMS only reports the size needed, so every save here goes
        // through the table twice, once to measure and once to write.
        cmsIT8SaveToMem(handle, nullptr, &bytes);
        buffer.resize(bytes);
        cmsIT8SaveToMem(handle, buffer.data(), &bytes);
        benchmark::DoNotOptimize(buffer.data());
        cmsIT8Free(handle);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["text_bytes"] = double(bytes);
}

void RunLcmsSaveOnly(benchmark::State& state, const Workload& work)
{
    if (!Available(state, work)) return;
    // Filled before the clock starts, so the loop measures the saving alone. The size is asked for
    // once out here too, which leaves one pass per iteration.
    cmsHANDLE handle = FillLcmsTable(work);
    cmsUInt32Number bytes = 0;
    cmsIT8SaveToMem(handle, nullptr, &bytes);
    std::vector<char> buffer(bytes);
    for (auto _ : state) {
        // The call takes the buffer size in this variable and writes the used size back, so it
        // gets a fresh copy and bytes keeps its value.
        cmsUInt32Number size = bytes;
        cmsIT8SaveToMem(handle, buffer.data(), &size);
        benchmark::DoNotOptimize(buffer.data());
    }
    cmsIT8Free(handle);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["text_bytes"] = double(bytes);
}

void BM_Fogra39_Writer(benchmark::State& state) { RunWriter(state, Fogra39()); }
void BM_Fogra39_LcmsFillAndSave(benchmark::State& state) { RunLcmsFillAndSave(state, Fogra39()); }
void BM_Fogra39_LcmsSaveOnly(benchmark::State& state) { RunLcmsSaveOnly(state, Fogra39()); }
void BM_Spectra30000_Writer(benchmark::State& state) { RunWriter(state, Spectra()); }
void BM_Spectra30000_LcmsFillAndSave(benchmark::State& state) { RunLcmsFillAndSave(state, Spectra()); }
void BM_Spectra30000_LcmsSaveOnly(benchmark::State& state) { RunLcmsSaveOnly(state, Spectra()); }

BENCHMARK(BM_Fogra39_Writer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fogra39_LcmsFillAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fogra39_LcmsSaveOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spectra30000_Writer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spectra30000_LcmsFillAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spectra30000_LcmsSaveOnly)->Unit(benchmark::kMillisecond);

}  // namespace
