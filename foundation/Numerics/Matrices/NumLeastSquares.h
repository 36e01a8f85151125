// Least squares through the normal equations over a basis matrix of k terms
// by m samples, stored term by term (term i at sample s at i * m + s), with
// strategies that drop terms until the system becomes solvable.
#pragma once
#include "foundation/System/StatusCode.h"

// Coefficients of the k terms that fit the targets (optionally weighted).
// fallback: retry a failed closed-form inverse with the general method.
// dropLast: on failure drop the last term (its coefficient stays 0) and retry.
StatusCode NumLeastSquares(int k, int m, const double* basis, const double* targets, const double* weights,
                           double* coefficients, bool fallback, bool dropLast);
// As NumLeastSquares, but drops the fewest terms in combinations, in
// lexicographic order of the dropped indices; dropped terms get 0.
StatusCode NumLeastSquaresSubset(int k, int m, const double* basis, const double* targets,
                                 const double* weights, double* coefficients);
// Plain regression of m samples on k terms; fitted values and coefficients
// are optional. 20003 when m < k.
StatusCode NumRegress(int m, int k, const double* basis, const double* targets, double* fitted,
                      double* coefficients);
// Scales the values so that the largest becomes 1 (all 1 when none is above
// 1.2e-6). Note the order: array first.
void NumVecNormalizeMax(double* values, int n);
