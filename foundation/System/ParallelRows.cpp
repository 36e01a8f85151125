// Rows handed out one at a time from a shared counter, so that threads that
// get less of the machine simply do fewer rows.
#include "foundation/System/ParallelRows.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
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
    explicit Run(int32_t count) : rows(count) {}
    const int32_t rows;
    std::atomic<int32_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable changed;
    int32_t finished = 0;  // under lock
    int32_t helpers = 0;   // helpers still running, under lock
    StatusCode status = kStatusOk;

    // The next row to do, or -1 when all are taken or the run stops.
    int32_t Take()
    {
        if (stop) return -1;
        const int32_t y = next++;
        return y < rows ? y : -1;
    }
    void Finished(StatusCode result)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            ++finished;
            if (result != kStatusOk && status == kStatusOk) status = result;
            if (result != kStatusOk) stop = true;
        }
        changed.notify_one();
    }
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
    Run run(rows);
    auto work = [&](int32_t worker) {
        for (int32_t y = run.Take(); y >= 0; y = run.Take()) run.Finished(row(worker, y));
        {
            std::lock_guard<std::mutex> guard(run.lock);
            --run.helpers;
        }
        run.changed.notify_one();
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (int32_t worker = 1; worker < threads; ++worker) {
        try {
            {
                std::lock_guard<std::mutex> guard(run.lock);
                ++run.helpers;
            }
            helpers.emplace_back(work, worker);
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> guard(run.lock);
            --run.helpers;
            break;
        }
    }
    // Progress is reported here alone, for the rows finished by any thread
    // since the last report.
    int32_t reported = 0;
    auto report = [&] {
        int32_t finished = 0;
        {
            std::lock_guard<std::mutex> guard(run.lock);
            finished = run.finished;
        }
        if (finished <= reported || run.stop) return;
        reported = finished;
        const StatusCode status = done(finished - 1);
        if (status != kStatusOk) run.Fail(status);
    };
    for (int32_t y = run.Take(); y >= 0; y = run.Take()) {
        run.Finished(row(0, y));
        report();
    }
    // With no row left to take, the calling thread reports the helpers' rows
    // as they finish them, so that a stop still reaches them.
    std::unique_lock<std::mutex> guard(run.lock);
    while (run.helpers > 0) {
        run.changed.wait(guard);
        guard.unlock();
        report();
        guard.lock();
    }
    guard.unlock();
    for (std::thread& helper : helpers) helper.join();
    report();
    return run.status;
}
