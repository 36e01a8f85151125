// Vector kernels over caller-owned arrays of n doubles. Every kernel does
// nothing for n <= 0; an output may be the same array as an input. Sums and
// dot products are pairwise above 32 elements, plain running sums below.
#pragma once
#include <cstdint>

double NumVecSum(int n, const double* a);
double NumVecDot(int n, const double* a, const double* b);
double NumVecNormSquared(int n, const double* a);
double NumVecNorm(int n, const double* a);
double NumVecDistanceSquared(int n, const double* a, const double* b);
double NumVecDistance(int n, const double* a, const double* b);
// True when none of the n values is a NaN or an infinity (also for n <= 0).
bool NumVecAllFinite(int n, const double* a);
int NumVecFill(int n, double* a, double value);
// Stores the n trailing int arguments into ints, in order.
void NumIntVecSet(int n, int* ints, ...);
// The ranges may overlap.
void NumVecCopy(int n, const double* src, double* dst);
void NumVecSwap(int n, double* a, double* b);
// out[i] = max(lo, in[i]), then hi when that is above hi (hi wins when lo > hi).
void NumVecClamp(int n, const double* in, double lo, double hi, double* out);
void NumVecAdd(int n, const double* a, const double* b, double* out);
void NumVecSubtract(int n, const double* a, const double* b, double* out);
void NumVecMultiply(int n, const double* a, const double* b, double* out);
// A divisor of exactly 0 gives 3.4e38, whatever the numerator's sign.
void NumVecDivide(int n, const double* a, const double* b, double* out);
void NumVecScale(int n, const double* in, double s, double* out);
void NumVecCombine(int n, double alpha, const double* x, double beta, const double* y, double* out);
// out = in / |in|; a zero vector is copied unchanged.
void NumVecNormalize(int n, const double* in, double* out);
