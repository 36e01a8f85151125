// The one clock of the instrument layer: every wait and time-out of measuring/
// reads and sleeps through it. Its time is the monotonic tick times a scale
// factor that only tests change, so that waits of many seconds run fast.
#pragma once
#include <cstdint>

// Milliseconds of instrument time.
uint64_t MeasureClockNow();
// Sleeps for milliseconds of instrument time.
void MeasureClockSleep(uint32_t milliseconds);
// Instrument milliseconds per real millisecond (1 unless a test speeds the
// clock up); values below 1 count as 1.
void MeasureClockSetScale(uint32_t scale);
uint32_t MeasureClockScale();
// Tests replace the clock by a stepped one: now answers the time, sleep
// advances it. Nulls restore the real clock.
using MeasureClockNowHook = uint64_t (*)();
using MeasureClockSleepHook = void (*)(uint32_t milliseconds);
void MeasureClockSetTestClock(MeasureClockNowHook now, MeasureClockSleepHook sleep);
