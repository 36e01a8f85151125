// The simulators' instrument clock (see SimClock.h). Its time is kept in
// instrument microseconds: each reading adds the real time passed since the
// last one, times the measuring clock's scale (so that a test may change the
// scale midway), but not beyond the earliest moment a simulator owes
// something, nor below the time already given out.
#include "sim/SimClock.h"

#include "measuring/Clock/MeasuringClock.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

// File-local names of their own: the tests' sources are compiled in batches.
namespace simclock {

// Guards the clock's state and the debts, so that a debt is never removed
// while a reading asks it.
std::mutex g_clock;
std::map<uint64_t, SimDebt> g_debts;
uint64_t g_nextToken = 0;
uint64_t g_lastReal = 0;  // real microseconds at the last reading
uint64_t g_now = 0;       // instrument microseconds

uint64_t RealMicroseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t SimNow()
{
    std::lock_guard<std::mutex> lock(g_clock);
    const uint64_t real = RealMicroseconds();
    uint64_t next = g_now + (real - g_lastReal) * MeasureClockScale();
    g_lastReal = real;
    uint64_t due = kSimNothingDue;
    for (const auto& entry : g_debts) due = std::min(due, entry.second());
    if (due != kSimNothingDue) next = std::min(next, std::max(g_now, due * 1000));
    g_now = next;
    return g_now / 1000;
}

void SimSleep(uint32_t milliseconds)
{
    if (milliseconds == 0) return;
    const uint64_t end = SimNow() + milliseconds;
    for (uint64_t now = SimNow(); now < end; now = SimNow()) {
        // Short real slices, so that a clock held meanwhile is looked at
        // again soon after it is let go.
        const uint64_t left = (end - now) * 1000 / MeasureClockScale();
        std::this_thread::sleep_for(std::chrono::microseconds(std::clamp<uint64_t>(left, 50, 2000)));
    }
}

} // namespace simclock

uint64_t SimClockAddDebt(SimDebt debt)
{
    std::lock_guard<std::mutex> lock(simclock::g_clock);
    simclock::g_debts.emplace(++simclock::g_nextToken, std::move(debt));
    return simclock::g_nextToken;
}

void SimClockRemoveDebt(uint64_t token)
{
    std::lock_guard<std::mutex> lock(simclock::g_clock);
    simclock::g_debts.erase(token);
}

SimClockScope::SimClockScope(uint32_t scale)
{
    MeasureClockSetScale(scale);
    {
        std::lock_guard<std::mutex> lock(simclock::g_clock);
        simclock::g_lastReal = simclock::RealMicroseconds();
        simclock::g_now = simclock::g_lastReal * MeasureClockScale();
    }
    MeasureClockSetTestClock(simclock::SimNow, simclock::SimSleep);
}

SimClockScope::~SimClockScope()
{
    MeasureClockSetTestClock(nullptr, nullptr);
    MeasureClockSetScale(1);
}
