// Rows shared out among threads: each done once, progress on the calling
// thread only, and the first failure stopping the run.
#include "foundation/System/ParallelRows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// The tests run ParallelRows with one thread and with several, watching it through its two
// callbacks. The row callback runs on the workers, so it counts in atomics; the progress callback
// runs on the calling thread and may use a plain vector or int. Either callback ends the run by
// returning a status other than kStatusOk, which then becomes the result.
TEST(ParallelRows, EveryRowOnceAndProgressOnTheCallingThread)
{
    for (int32_t threads : {1, 4}) {
        SCOPED_TRACE(threads);
        constexpr int32_t kRows = 500;
        std::vector<std::atomic<int>> done(kRows);
        // Counts the calls in flight for each worker index: raised on entry and lowered on exit,
        // so a value other than 0 on entry means two threads share an index.
        std::vector<std::atomic<int>> byWorker(static_cast<size_t>(threads));
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<int32_t> reported;
        const StatusCode status = ParallelRows(
            kRows, threads,
            [&](int32_t worker, int32_t row) {
                EXPECT_GE(worker, 0);
                EXPECT_LT(worker, threads);
                // One thread per worker index at a time.
                EXPECT_EQ(byWorker[size_t(worker)]++, 0);
                ++done[size_t(row)];
                --byWorker[size_t(worker)];
                return StatusCode(kStatusOk);
            },
            [&](int32_t last) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                reported.push_back(last);
                return StatusCode(kStatusOk);
            });
        EXPECT_EQ(status, kStatusOk);
        for (const auto& count : done) EXPECT_EQ(count, 1);
        ASSERT_FALSE(reported.empty());
        // Each report gives a last row, higher than the one before. With several threads a report
        // may cover many rows; with one thread there is a report for each row.
        for (size_t i = 1; i < reported.size(); ++i) EXPECT_GT(reported[i], reported[i - 1]);
        EXPECT_LT(reported.back(), kRows);
        if (threads == 1) {
            EXPECT_EQ(reported.size(), size_t(kRows));
        }
    }
}

TEST(ParallelRows, TheFirstFailureStopsTheRun)
{
    for (int32_t threads : {1, 3}) {
        SCOPED_TRACE(threads);
        std::atomic<int> begun{0};
        const StatusCode failing = ParallelRows(
            10000, threads,
            [&](int32_t, int32_t row) {
                ++begun;
                return StatusCode(row == 20 ? kStatusMiscError : kStatusOk);
            },
            [](int32_t) { return StatusCode(kStatusOk); });
        EXPECT_EQ(failing, kStatusMiscError);
        // How many rows had begun before the failure of row 20 took effect depends on the threads,
        // so the test claims no more than that the run was cut short.
        EXPECT_LT(begun, 10000);

        // A stop from the progress: how many rows each report covers
        // depends on the threads, but the first stop is the last report.
        int calls = 0;
        begun = 0;
        const StatusCode cancelled = ParallelRows(
            10000, threads,
            [&](int32_t, int32_t) {
                ++begun;
                // Slows the rows down, so that the workers cannot run through all 10000 before the
                // first progress report has its effect.
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                return StatusCode(kStatusOk);
            },
            [&](int32_t) {
                ++calls;
                return StatusCode(kStatusCancelled);
            });
        EXPECT_EQ(cancelled, kStatusCancelled);
        EXPECT_EQ(calls, 1);
        EXPECT_LT(begun, 10000);
    }
    EXPECT_EQ(ParallelThreadCount(100, 1000, 50), 1);
    // The count for a huge amount of work may differ between machines, so it is only bounded: at
    // least 1 and at most the limit passed last.
    EXPECT_GE(ParallelThreadCount(int64_t(1) << 40, 1, 2), 1);
    EXPECT_LE(ParallelThreadCount(int64_t(1) << 40, 1, 2), 2);
}
