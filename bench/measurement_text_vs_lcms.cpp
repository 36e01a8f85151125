// Reading measurement text against LittleCMS 2's CGATS reader on the same
// bytes: FOGRA39L.ti3 (1617 CMYK and Lab patches, from icc-profiles-free) and
// a generated spectral file of 30000 patches. Bytes per second are bytes of
// text read. LittleCMS keeps the values as text until they are asked for, so
// it runs twice: loading only, and loading plus every value the program
// reads (the chosen colour group) as a number.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colordata/MeasurementText/MeasurementTextReader.h"

namespace {

// The two text functions each build their input once and keep it in memory, so no disk access or
// text generation falls into the timed loops. RunOurs parses the bytes into a data set and frees
// it; RunLcms loads the same bytes and, when it is given field names, also converts those columns
// to numbers. Both compare the patch count with the expected one and report throughput from the
// size of the text. The small benchmark functions at the end only combine a text, a field list and
// a count.
const std::string& Fogra39Text()
{
    // A file that cannot be opened gives an empty string, which the runners report as not
    // installed.
    static const std::string text = [] {
        std::ifstream file("/usr/share/color/icc/FOGRA39L.ti3", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    return text;
}

const std::string& SpectralText()
{
    static const std::string text = [] {
        constexpr int kPatches = 30000;
        // 38 fields are the two sample columns plus 36 bands, 380 to 730 nm in steps of 10. The
        // number must follow any change to the band loops.
        std::string t = "ORIGINATOR \"bench\"\r\nNUMBER_OF_FIELDS 38\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID SAMPLE_NAME";
        for (int nm = 380; nm <= 730; nm += 10) t += " SPECTRAL_NM_" + std::to_string(nm);
        t += "\r\nEND_DATA_FORMAT\r\nNUMBER_OF_SETS " + std::to_string(kPatches) + "\r\nBEGIN_DATA\r\n";
        char value[16];
        for (int i = 0; i < kPatches; ++i) {
            t += std::to_string(i + 1) + " P" + std::to_string(i + 1);
            for (int band = 0; band < 36; ++band) {
                // Repeatable values from 0 to 0.9999 without a random generator: patch index 1,
                // band 2 gives 37 + 202 = 239, written as 0.0239. With the leading space that is 7
                // characters, well inside the buffer.
                std::snprintf(value, sizeof value, " %.4f", double((i * 37 + band * 101) % 10000) / 10000.0);
                t += value;
            }
            t += "\r\n";
        }
        return t + "END_DATA\r\n";
    }();
    return text;
}

void RunOurs(benchmark::State& state, const std::string& text, int32_t expected)
{
    if (text.empty()) {
        state.SkipWithError("FOGRA39L.ti3 is not installed");
        return;
    }
    for (auto _ : state) {
        // Reset in every iteration, so a failed parse cannot be mistaken for the set of the round
        // before.
        ColorDataSet* set = nullptr;
        DataSetParseTextAs(text.data(), text.size(), 0, true, false, &set);
        if (set == nullptr || set->patchCount != expected) state.SkipWithError("not read");
        DataSetFree(set);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void RunLcms(benchmark::State& state, const std::string& text, const std::vector<const char*>& fields,
             int32_t expected)
{
    if (text.empty()) {
        state.SkipWithError("FOGRA39L.ti3 is not installed");
        return;
    }
    for (auto _ : state) {
        cmsHANDLE it8 = cmsIT8LoadFromMem(nullptr, text.data(), cmsUInt32Number(text.size()));
        if (it8 == nullptr || int32_t(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS")) != expected)
            state.SkipWithError("not read");
        // Names are resolved to column numbers once per load, and the cells are then read by
        // number. An empty field list leaves this empty, which makes the run a load only.
        std::vector<int> columns;
        for (const char* field : fields)
            if (it8 != nullptr) columns.push_back(cmsIT8FindDataFormat(it8, field));
        // Adding up the values and handing the sum to DoNotOptimize gives the conversions a result
        // that is used.
        double sum = 0;
        for (int32_t row = 0; it8 != nullptr && row < expected; ++row)
            for (int column : columns) sum += cmsIT8GetDataRowColDbl(it8, row, column);
        benchmark::DoNotOptimize(sum);
        if (it8 != nullptr) cmsIT8Free(it8);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

const std::vector<const char*> kLabFields = {"LAB_L", "LAB_A", "LAB_B"};

std::vector<const char*> SpectralFields()
{
    // The returned pointers point into these strings, so the strings have to outlive the call. All
    // names are added before the first pointer is taken, because a growing vector moves its
    // strings.
    static std::vector<std::string> names;
    std::vector<const char*> fields;
    if (names.empty())
        for (int nm = 380; nm <= 730; nm += 10) names.push_back("SPECTRAL_NM_" + std::to_string(nm));
    for (const std::string& name : names) fields.push_back(name.c_str());
    return fields;
}

void BM_Fogra39_Vantaris(benchmark::State& state) { RunOurs(state, Fogra39Text(), 1617); }
void BM_Fogra39_LcmsLoad(benchmark::State& state) { RunLcms(state, Fogra39Text(), {}, 1617); }
void BM_Fogra39_LcmsLoadAndValues(benchmark::State& state) { RunLcms(state, Fogra39Text(), kLabFields, 1617); }
// The text is an argument, so building it on first use is over before the timed loop starts.
void BM_Spectral30000_Vantaris(benchmark::State& state) { RunOurs(state, SpectralText(), 30000); }
void BM_Spectral30000_LcmsLoad(benchmark::State& state) { RunLcms(state, SpectralText(), {}, 30000); }
void BM_Spectral30000_LcmsLoadAndValues(benchmark::State& state)
{
    RunLcms(state, SpectralText(), SpectralFields(), 30000);
}

BENCHMARK(BM_Fogra39_Vantaris)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fogra39_LcmsLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fogra39_LcmsLoadAndValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spectral30000_Vantaris)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spectral30000_LcmsLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spectral30000_LcmsLoadAndValues)->Unit(benchmark::kMillisecond);

}  // namespace
