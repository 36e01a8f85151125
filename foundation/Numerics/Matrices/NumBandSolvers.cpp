// Tridiagonal (Thomas) and band LU solvers without pivoting. The pivots are
// checked against the fixed pivot tolerance so that a singular system reports
// 20102 instead of dividing by zero.
#include "foundation/Numerics/Matrices/NumBandSolvers.h"

#include "foundation/Numerics/Arithmetic/NumTolerances.h"

#include <algorithm>
#include <cmath>

namespace {

bool TinyPivot(double pivot)
{
    // The comparison is negated so that a NaN pivot, for which every comparison is false, counts
    // as tiny as well.
    return !(std::fabs(pivot) >= kNumPivotTolerance);
}

StatusCode FactorTridiagonal(double* sub, int n, double* diag, const double* super)
{
    for (int i = 1; i < n; ++i) {
        if (TinyPivot(diag[i - 1])) return kStatusDivisionByZero;
        sub[i] /= diag[i - 1];
        diag[i] -= sub[i] * super[i - 1];
    }
    // The loop tests a pivot just before dividing by it, so the last one is still unchecked, and
    // the back substitution divides by it too.
    return TinyPivot(diag[n - 1]) ? kStatusDivisionByZero : kStatusOk;
}

}  // namespace

StatusCode NumTridiagonalSolve(double* sub, int n, bool factored, double* diag, const double* super,
                               double* rhs)
{
    if (n < 2) return kStatusMathIllegalArgument;
    if (!factored) {
        StatusCode status = FactorTridiagonal(sub, n, diag, super);
        if (status != kStatusOk) return status;
    }
    // Forward substitution with the multipliers, then back substitution from the last row. With
    // factored set the pivots are not tested again, so sub and diag must come from a successful
    // factorisation.
    for (int i = 1; i < n; ++i) rhs[i] -= sub[i] * rhs[i - 1];
    rhs[n - 1] /= diag[n - 1];
    for (int i = n - 2; i >= 0; --i) rhs[i] = (rhs[i] - super[i] * rhs[i + 1]) / diag[i];
    return kStatusOk;
}

StatusCode NumBandFactor(double* matrix, int n, int lower, int upper)
{
    if (n < 1 || lower < 0 || upper < 0) return kStatusMathIllegalArgument;
    // Row k is subtracted from the rows below it that reach column k. Its entries end at column k
    // + upper, so the updates stay inside the band and need no extra storage.
    for (int k = 0; k < n; ++k) {
        double pivot = matrix[NumBandIndex(k, k, lower, upper)];
        if (TinyPivot(pivot)) return kStatusDivisionByZero;
        int lastRow = std::min(n - 1, k + lower);
        int lastColumn = std::min(n - 1, k + upper);
        for (int i = k + 1; i <= lastRow; ++i) {
            double& multiplier = matrix[NumBandIndex(i, k, lower, upper)];
            multiplier /= pivot;
            for (int j = k + 1; j <= lastColumn; ++j)
                matrix[NumBandIndex(i, j, lower, upper)] -= multiplier * matrix[NumBandIndex(k, j, lower, upper)];
        }
    }
    return kStatusOk;
}

StatusCode NumBandSolve(int n, int lower, int upper, const double* matrix, double* rhs)
{
    if (n < 3 || lower < 0 || upper < 0) return kStatusMathIllegalArgument;
    // L has an implied unit diagonal, so the forward pass needs no division; each row uses only
    // the rhs entries already finished above it.
    for (int i = 1; i < n; ++i)
        for (int j = std::max(0, i - lower); j < i; ++j) rhs[i] -= matrix[NumBandIndex(i, j, lower, upper)] * rhs[j];
    for (int i = n - 1; i >= 0; --i) {
        int lastColumn = std::min(n - 1, i + upper);
        for (int j = i + 1; j <= lastColumn; ++j) rhs[i] -= matrix[NumBandIndex(i, j, lower, upper)] * rhs[j];
        rhs[i] /= matrix[NumBandIndex(i, i, lower, upper)];
    }
    return kStatusOk;
}
