// The instrument clock of tests that talk to simulators. It runs the
// monotonic time times a scale, as the measuring clock does, except that it
// never passes a moment at which a simulator owes the line something it has
// not done yet: while a command sits unanswered, or a reply byte is due, the
// instrument time stands still. A reply therefore never comes "late" because
// the machine ran the simulator's thread late, and a time-out the driver
// reaches is one the simulated instrument really let pass. A simulator's own
// deliberate pauses (a slow or split reply, a silent instrument) still pass
// on the clock, so time-outs stay testable.
#pragma once
#include <cstdint>
#include <functional>

// What a simulator owes: nothing, or the instrument time from which a thing
// it has to do is due (any time already reached means now).
inline constexpr uint64_t kSimNothingDue = UINT64_MAX;
inline constexpr uint64_t kSimDueNow = 0;
using SimDebt = std::function<uint64_t()>;

// A simulator registers what it owes for as long as it exists. The function
// is called from any thread that reads the clock, with the clock's lock held:
// it must not read the clock and must not wait for a lock a thread may hold
// while reading the clock (try a lock, and count a busy one as due now).
uint64_t SimClockAddDebt(SimDebt debt);
void SimClockRemoveDebt(uint64_t token);

// Installs the clock at a scale (instrument milliseconds per real one) for
// the life of the scope; the real clock at scale 1 comes back at its end.
// MeasureClockSetScale changes the scale meanwhile.
class SimClockScope {
public:
    explicit SimClockScope(uint32_t scale);
    ~SimClockScope();
    SimClockScope(const SimClockScope&) = delete;
    SimClockScope& operator=(const SimClockScope&) = delete;
};
