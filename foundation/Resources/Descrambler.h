// The byte descrambler of scrambled reference files: a running 8-bit state
// subtracted from each byte. The reader resets it before each file.
#pragma once
#include <cstddef>
#include <cstdint>

// Sets the state to its start value.
void DescrambleReset();
// For each byte in order: the state grows by the step (modulo 256), then the
// output byte is the input byte minus the state. Input and output may be the
// same buffer. The state carries over from call to call.
void DescrambleBytes(const void* input, void* output, size_t count);
