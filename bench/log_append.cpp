// A hundred lines written to the log window (shown, as the program hosts it)
// that already holds 1 000, 10 000 or 50 000 lines, with the event loop
// turning after every line as it does while a script prints. The time for the
// hundred should not grow with the lines before them.
#include "BenchProgram.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using bench_program::Program;

Program* g_program = nullptr;

void BM_LogHundredLinesAfter(benchmark::State& state)
{
    auto* log = new TLogDialog;
    if (log->Create(kDlgDeleteWhenClosed, nullptr, 0) != kStatusOk) {
        state.SkipWithError("the log did not open");
        return;
    }
    log->Show();
    for (int64_t i = 0; i < state.range(0); ++i) log->Print("earlier line %d\n", static_cast<int>(i));
    QCoreApplication::processEvents();
    int64_t written = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            log->Print("line %d of a script's output\n", static_cast<int>(written++));
            QCoreApplication::processEvents();
        }
    }
    log->Close();
    KelPurgeObjects();
}
BENCHMARK(BM_LogHundredLinesAfter)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return bench_program::RunBenchmarks(argc, argv, "log_append", &g_program); }
