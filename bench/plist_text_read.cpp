// Reading property-list text with many distinct keys, as large settings files,
// GUI settings, dropped files and linearisation files can hold: 10,000 and
// 100,000 keys (the larger about 1.2 MB). Every key is new, so each item is
// looked up before it is appended. Next to it, the same keys inserted into a
// std::unordered_map: the cost of the lookups and insertions alone, without
// the text.
#include "foundation/PropertyLists/PropertyList.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::string KeyName(int i)
{
    return "k" + std::to_string(i);
}

// "k0 = 0" CR LF ... for n keys.
const std::string& SettingsText(int n)
{
    static std::unordered_map<int, std::string> texts;
    std::string& text = texts[n];
    if (text.empty())
        for (int i = 0; i < n; ++i) text += KeyName(i) + " = " + std::to_string(i % 1000) + "\r\n";
    return text;
}

void BM_PListReadDistinctKeys(benchmark::State& state)
{
    const std::string& text = SettingsText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PropertyList* list = PListCreate();
        const StatusCode status = PListReadFromMemory(list, text.data(), static_cast<uint32_t>(text.size()));
        if (status != kStatusOk || list->count != state.range(0)) state.SkipWithError("the text did not read");
        PListFree(list, true);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PListReadDistinctKeys)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapInsertDistinctKeys(benchmark::State& state)
{
    std::vector<std::string> keys;
    for (int i = 0; i < state.range(0); ++i) keys.push_back(KeyName(i));
    for (auto _ : state) {
        std::unordered_map<std::string, int> map;
        for (size_t i = 0; i < keys.size(); ++i) map.try_emplace(keys[i], static_cast<int>(i % 1000));
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UnorderedMapInsertDistinctKeys)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
