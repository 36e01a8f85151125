// Linear models over basis terms: p outputs, each a weighted sum of n terms
// of an input vector (coefficient of term b for output j at j * n + b), and
// their fit by weighted least squares from sample callbacks.
#pragma once
#include "foundation/Numerics/Fitting/NumBasis.h"
#include "foundation/System/StatusCode.h"

// Fetches the input or target vector of one sample.
using NumSampleCallback = StatusCode (*)(int sample, double* values, void* user);
// The weight of one sample for one output.
using NumWeightCallback = double (*)(int sample, int output, const double* input, const double* target, void* user);

// out[j] = sum over b of term_b(x) * coefficients[j * n + b]; out may be x.
StatusCode NumEvalBasisModel(int n, const NumBasisFunction* terms, const double* coefficients, int inputDim,
                             const double* x, int p, double* out);

// Fits p outputs over the samples. With n = 3 and coefficient sums given, the
// three coefficients of output o are constrained to add up to sums[o]. The
// weight callback (optional) receives weightInput instead of the sample's own
// input when that is given. residual (optional) receives the sum over samples
// of the squared distance between prediction and target.
StatusCode NumFitBasisModel(int samples, int inputDim, NumSampleCallback input, void* inputUser, int p,
                            NumSampleCallback target, void* targetUser, NumWeightCallback weight,
                            void* weightUser, int n, const NumBasisFunction* terms, double* coefficients,
                            double* residual, const double* sums, const double* weightInput);
