// Ours beside the peer in one run: each side of a pair times its loop with a
// SideTimer and keeps its best time per iteration under a key; a comparison
// registered after both sides prints the two times and their ratio (the
// peer's time over ours, so above 1 means ours is faster). Processor time of
// the calling thread by default; wall time for work spread over threads.
#pragma once
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

namespace side_by_side {

inline std::map<std::string, double>& BestSeconds()
{
    static std::map<std::string, double> best;
    return best;
}

enum class Clock { ThreadCpu, Wall };

// For work that ours may spread over threads: wall time when the run may use
// several cores, the calling thread's processor time when taskset gives it
// one (then the thread does all the work, and the load of other processes
// on that core does not count).
inline Clock ClockForThisRun()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1 ? Clock::ThreadCpu : Clock::Wall;
}

class SideTimer {
public:
    explicit SideTimer(std::string key, Clock clock = Clock::ThreadCpu) : key_(std::move(key)), clock_(clock)
    {
        start_ = Now();
    }
    // Keeps the time per iteration of the loop just run when it is the best.
    void Stop(const benchmark::State& state)
    {
        const double seconds = Now() - start_;
        if (state.iterations() == 0 || state.error_occurred()) return;
        const double perIteration = seconds / double(state.iterations());
        auto [entry, fresh] = BestSeconds().emplace(key_, perIteration);
        if (!fresh) entry->second = std::min(entry->second, perIteration);
    }

private:
    double Now() const
    {
        if (clock_ == Clock::Wall)
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    std::string key_;
    Clock clock_;
    double start_ = 0;
};

// Reports the best times of two keys and the ratio; goal > 0 adds whether
// the ratio reaches it.
inline void Compare(benchmark::State& state, const std::string& ours, const std::string& peer, double goal)
{
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    const auto& best = BestSeconds();
    const auto o = best.find(ours), p = best.find(peer);
    if (o == best.end() || p == best.end() || o->second <= 0) {
        state.SkipWithError("a side did not run");
        return;
    }
    state.counters["ours_ms"] = o->second * 1e3;
    state.counters["peer_ms"] = p->second * 1e3;
    const double ratio = p->second / o->second;
    state.counters["ratio"] = ratio;
    if (goal > 0) {
        char label[48];
        std::snprintf(label, sizeof label, "goal %.2fx %s", goal, ratio >= goal ? "met" : "MISSED");
        state.SetLabel(label);
    }
}

// Registers the comparison of two keys under the name (which a filter should
// match along with both sides); call it after registering both sides.
inline void RegisterComparison(const std::string& name, const std::string& ours, const std::string& peer,
                               double goal = 0)
{
    benchmark::RegisterBenchmark(name.c_str(), [ours, peer, goal](benchmark::State& state) {
        Compare(state, ours, peer, goal);
    })->Iterations(1);
}

} // namespace side_by_side
