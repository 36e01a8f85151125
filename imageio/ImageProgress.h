// The progress callback of the image routes: called with the caller's user
// value and the progress from 0 to 65535 (65535 = done). A non-zero answer
// stops a read and becomes its status (20002 marks a cancel).
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

using ImageProgressProc = StatusCode (*)(intptr_t user, int32_t progress);

inline constexpr int32_t kImageProgressDone = 65535;

// Calls the callback when there is one; 0 otherwise.
inline StatusCode ImageProgressReport(ImageProgressProc progress, intptr_t user, int32_t value)
{
    return progress != nullptr ? progress(user, value) : StatusCode(kStatusOk);
}

// done / total scaled onto 0..65535 without overflow; 0 for an empty total.
inline int32_t ImageProgressScale(uint64_t done, uint64_t total)
{
    if (total == 0) return 0;
    if (done >= total) return kImageProgressDone;
    return static_cast<int32_t>((static_cast<unsigned __int128>(done) * kImageProgressDone) / total);
}
