// Lookup in increasing tables of x values with linear interpolation between
// neighbouring points. Curve sets, pixel encodings and the colour kernel use
// these; the results at the table ends and for degenerate intervals are fixed.
#pragma once
#include <cstdint>

// 0 when x <= xs[0], n - 1 when x > xs[n-1], otherwise i with xs[i] <= x < xs[i+1]
// found by bisection (n - 2 for x = xs[n-1]).
int16_t NumTableFindInterval(int n, const double* xs, double x);
// The line through (x0, y0) and (x1, y1) at x; x itself when |x1 - x0| <= 1.2e-7.
double NumInterpolateLinear(double x0, double y0, double x1, double y1, double x);
// ys at x, clamped to the end values; x itself when a table is missing.
double NumTableLookupLinear(int n, const double* xs, const double* ys, double x);
// The entry of a table of `length` (at least 1) entries at a whole position:
// the first below 0 and for NaN, the last beyond the end, so that no position
// reads outside the table.
int NumTableIndex(double position, int length);
