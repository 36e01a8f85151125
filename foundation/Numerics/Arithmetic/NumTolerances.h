// The fixed absolute tolerances of the numerics. Colour code elsewhere relies
// on these exact values (zero lengths, determinants, weights and sums; pivots,
// interval widths and root tests; the stand-in for an unbounded value).
#pragma once

inline constexpr double kNumTolerance = 1.2e-6;       // lengths, determinants, weights, sums
inline constexpr double kNumPivotTolerance = 1.2e-7;  // pivots, interval widths, root tests
inline constexpr double kNumUnbounded = 3.4e38;       // an unbounded result
