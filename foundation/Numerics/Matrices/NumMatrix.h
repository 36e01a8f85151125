// Kernels over square n x n matrices of doubles in row-major order (element
// (r, c) at r * n + c): products, transposition and inversion. Inverses
// return 0, or 20104 (singular) / 20103 (bad size, or singular 1 x 1 for the
// general method); A and inv may be the same array for every inverse.
#pragma once
#include "foundation/System/StatusCode.h"

// C = A * B; C must be a third array.
void NumMatMultiply(int n, const double* A, const double* B, double* C);
// out = M * v; out may be v.
void NumMatMulVec(int n, const double* M, const double* v, double* out);
void NumMatTranspose(int n, double* M);
void NumMatCopy(int n, const double* src, double* dst);

StatusCode NumMatInvert2(const double* A, double* inv);
StatusCode NumMatInvert3(const double* A, double* inv);
// Exchange method with complete pivoting, 1 <= n <= 1023. err receives
// sum|A * inv| - n and cond the product of the infinity norms of A and inv;
// both need A intact, so pass two arrays when asking for them.
StatusCode NumMatInvertGeneral(int n, const double* A, double* inv, double* err = nullptr,
                               double* cond = nullptr);
// n = 1 reciprocal, 2 and 3 closed forms, otherwise the general method.
StatusCode NumMatInvert(int n, const double* A, double* inv);
// out = B * A^-1 through NumMatInvert on a block of its own: 21002 when the
// block cannot be had, else the inversion's status; out is left untouched
// when the inversion fails and may be A or B.
StatusCode NumMatTimesInverse(int n, const double* A, const double* B, double* out);
