/*
 * Keeps one process-wide generator state in an atomic: seeding overwrites it and each draw
 * advances it. The clock for time seeding sits in a second atomic, where null selects the system
 * clock.
 */
#include "foundation/Numerics/Arithmetic/NumRandom.h"

#include <atomic>
#include <ctime>

namespace {

// The state starts at 1, as the C runtime's does before any seed.
std::atomic<uint32_t> gState{1};
std::atomic<NumRandomClock> gClock{nullptr};

int64_t SystemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

void NumRandomSeed(uint32_t seed) { gState.store(seed, std::memory_order_relaxed); }

void NumRandomSeedFromTime()
{
    NumRandomClock clock = gClock.load(std::memory_order_relaxed);
    NumRandomSeed(static_cast<uint32_t>(clock ? clock() : SystemSeconds()));
}

int NumRandomNext()
{
    uint32_t state = gState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        // From state 1 this gives 2745024, whose upper half is 41, the first draw.
        next = state * 214013u + 2531011u;
    } while (!gState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7fffu);
}

void NumRandomSetClock(NumRandomClock clock) { gClock.store(clock, std::memory_order_relaxed); }
