// Ramps from 0 to 1 and the logarithmic and exponential bends of base b that
// map 0 to 0 and 1 to 1; the curve sets and the optimiser build on them.
#pragma once

// out[i] = i / (n - 1); a single point is 0.
void NumRampLinear(int n, double* out);
// out[i] = (i / (n - 1))^power; a single point is 0.
void NumRampGamma(int n, double* out, double power);
// ln((b - 1) x + 1) / ln b (its argument kept at 1.2e-6 or above); x itself
// when b is within 1.2e-6 of 1.
double NumLogCurve(double x, double b);
// The inverse: (b^x - 1) / (b - 1); x itself when b is within 1.2e-6 of 1.
double NumExpCurve(double x, double b);
