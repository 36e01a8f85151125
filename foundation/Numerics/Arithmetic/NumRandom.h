// The program's one pseudo-random generator. Shuffles and simulated noise
// must draw the sequence of the classic C runtime generator, not whatever
// the local C library ships, so that a given seed gives the same result on
// every machine: state = state x 214013 + 2531011 (mod 2^32), and each draw
// answers bits 16..30 of the new state (0..32767).
#pragma once

#include <cstdint>

constexpr int kNumRandomMax = 32767;

// Sets the state.
void NumRandomSeed(uint32_t seed);
// Seeds with the current calendar time in whole seconds (the clock seam
// below), so that calls within one second draw the same sequence.
void NumRandomSeedFromTime();
// The next number, 0..kNumRandomMax.
int NumRandomNext();

// Where NumRandomSeedFromTime reads the calendar seconds; tests install a
// fixed clock. Null restores the system clock.
using NumRandomClock = int64_t (*)();
void NumRandomSetClock(NumRandomClock clock);
