// Direct solvers for tridiagonal and banded linear systems without pivoting,
// as the spline builders need them: a factorisation kept in place so that
// further right sides can be solved from it.
#pragma once
#include "foundation/System/StatusCode.h"

// Thomas algorithm for n >= 2 (else 20103). sub[1..n-1], diag[0..n-1] and
// super[0..n-2] hold the three diagonals (sub[0] is not read); rhs receives the
// solution. Unless factored is set, sub and diag are overwritten by the
// factorisation (20102 for a pivot below 1.2e-7), which a later call with
// factored set reuses for another right side.
StatusCode NumTridiagonalSolve(double* sub, int n, bool factored, double* diag, const double* super,
                               double* rhs);

// Band storage: row i of an n x n band matrix with lower band width l and upper
// band width u is kept as l + u + 1 doubles, element (i, j) for
// i - l <= j <= i + u at matrix[i * (l + u + 1) + (j - i + l)]; slots outside
// the matrix are not read.
inline int NumBandIndex(int i, int j, int lower, int upper)
{
    return i * (lower + upper + 1) + (j - i + lower);
}

// LU factorisation in place, no pivoting: L's multipliers below, U on and above
// the diagonal. 20102 for a pivot below 1.2e-7, 20103 for n < 1 or a negative
// band width.
StatusCode NumBandFactor(double* matrix, int n, int lower, int upper);
// Solves with a matrix factored by NumBandFactor; rhs receives the solution.
// 20103 for n < 3 or a negative band width.
StatusCode NumBandSolve(int n, int lower, int upper, const double* matrix, double* rhs);
