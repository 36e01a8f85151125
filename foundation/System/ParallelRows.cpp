// Rows handed out one at a time from a shared counter, so that threads that
// get less of the machine simply do fewer rows.
#include "foundation/System/ParallelRows.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

int32_t UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int32_t(std::thread::hardware_concurrency()));
}

struct Run {
    std::atomic<int32_t> next{0};
    std::atomic<int32_t> finished{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    StatusCode status = kStatusOk;

    void Fail(StatusCode failure)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (status == kStatusOk) status = failure;
        stop = true;
    }
};

} // namespace

int32_t ParallelThreadCount(int64_t units, int64_t minimumPerThread, int32_t rows)
{
    int64_t threads = UsableCores();
    if (minimumPerThread > 0) threads = std::min<int64_t>(threads, units / minimumPerThread);
    threads = std::min<int64_t>(threads, rows);
    return int32_t(std::max<int64_t>(threads, 1));
}

StatusCode ParallelRows(int32_t rows, int32_t threads, const std::function<StatusCode(int32_t, int32_t)>& row,
                        const std::function<StatusCode(int32_t)>& done)
{
    if (threads <= 1 || rows <= 1) {
        for (int32_t y = 0; y < rows; ++y) {
            StatusCode status = row(0, y);
            if (status == kStatusOk) status = done(y);
            if (status != kStatusOk) return status;
        }
        return kStatusOk;
    }
    Run run;
    auto work = [&](int32_t worker) {
        while (!run.stop) {
            const int32_t y = run.next++;
            if (y >= rows) return;
            const StatusCode status = row(worker, y);
            ++run.finished;
            if (status != kStatusOk) run.Fail(status);
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (int32_t worker = 1; worker < threads; ++worker) {
        try {
            helpers.emplace_back(work, worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    while (!run.stop) {
        const int32_t y = run.next++;
        if (y >= rows) break;
        StatusCode status = row(0, y);
        const int32_t finished = ++run.finished;
        if (status == kStatusOk) status = done(finished - 1);
        if (status != kStatusOk) run.Fail(status);
    }
    for (std::thread& helper : helpers) helper.join();
    return run.status;
}
