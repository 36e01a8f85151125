// Evaluation and fitting of basis-term models. The fitter fetches every
// sample once per output, so callbacks see samples x outputs calls.
#include "foundation/Numerics/Fitting/NumBasisModel.h"

#include "foundation/Numerics/Matrices/NumLeastSquares.h"
#include "foundation/Numerics/Arithmetic/NumScratch.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

// Sample vectors are at least this long: the catalogue's terms read up to
// four channels, and callbacks written for fixed 32-value buffers stay safe.
constexpr int kMinVectorSize = 32;

// Everything one fit needs besides the caller's arguments.
struct FitBuffers {
    // The basis holds one column of samples per unknown. The terms buffer keeps room for n values
    // even when only two unknowns are solved for, because the differences need all three raw
    // terms. Weights take no room without a weight callback.
    FitBuffers(int samples, int unknowns, int inputSize, int p, int n, bool weighted)
        : basis(static_cast<long long>(unknowns) * samples), targets(samples), weights(weighted ? samples : 0),
          input(inputSize), target(p > kMinVectorSize ? p : kMinVectorSize), terms(n), solution(unknowns)
    {
    }
    // Checked once, before the first callback runs.
    bool ok() { return basis.ok() && targets.ok() && weights.ok() && input.ok() && target.ok() && terms.ok() && solution.ok(); }
    NumWorkBuffer basis, targets, weights, input, target, terms, solution;
};

// Walks the samples a second time with the finished coefficients, so the callbacks must deliver
// the same vectors as during the fit. The squared distances are summed without the fit's weights,
// and residual is set only when every fetch succeeded.
StatusCode Residual(int samples, int inputDim, NumSampleCallback input, void* inputUser, int p,
                    NumSampleCallback target, void* targetUser, int n, const NumBasisFunction* terms,
                    const double* coefficients, FitBuffers& b, double& residual)
{
    NumWorkBuffer prediction(p);
    if (!prediction.ok()) return kStatusOutOfMemory;
    double sum = 0.0;
    for (int s = 0; s < samples; ++s) {
        StatusCode status = input(s, b.input.data(), inputUser);
        if (status == kStatusOk) status = target(s, b.target.data(), targetUser);
        if (status != kStatusOk) return status;
        NumEvalBasisModel(n, terms, coefficients, inputDim, b.input.data(), p, prediction.data());
        sum += NumVecDistanceSquared(p, prediction.data(), b.target.data());
    }
    residual = sum;
    return kStatusOk;
}

}  // namespace

// Evaluates each term once and reuses the values for all outputs. With n of 0 or less every output
// is 0; with p of 0 or less out is left alone.
StatusCode NumEvalBasisModel(int n, const NumBasisFunction* terms, const double* coefficients, int,
                             const double* x, int p, double* out)
{
    if (p <= 0) return kStatusOk;
    NumScratch<32> values(n > 0 ? n : 0), result(p);
    if (!values.ok() || !result.ok()) return kStatusOutOfMemory;
    // All reading of x ends here, before anything is written to out; this is what allows the two
    // to be the same array.
    for (int b = 0; b < n; ++b) values[static_cast<size_t>(b)] = terms[b](x);
    for (int j = 0; j < p; ++j) {
        double sum = 0.0;
        // Coefficients lie output by output: with n = 3, output 1 uses entries 3 to 5.
        for (int b = 0; b < n; ++b) sum += values[static_cast<size_t>(b)] * coefficients[j * n + b];
        result[static_cast<size_t>(j)] = sum;
    }
    NumVecCopy(p, result.data(), out);
    return kStatusOk;
}

// Solves one separate least-squares problem per output, refilling basis, targets and weights each
// time. A failing callback or solve ends the fit at once, leaving the coefficients of earlier
// outputs already written.
StatusCode NumFitBasisModel(int samples, int inputDim, NumSampleCallback input, void* inputUser, int p,
                            NumSampleCallback target, void* targetUser, NumWeightCallback weight,
                            void* weightUser, int n, const NumBasisFunction* terms, double* coefficients,
                            double* residual, const double* sums, const double* weightInput)
{
    // With three terms and coefficient sums, only two unknowns are free:
    // the basis becomes (f0 - f2, f1 - f2) and the targets lose sum * x2.
    bool constrained = n == 3 && sums;
    int unknowns = constrained ? 2 : n;
    int inputSize = inputDim > kMinVectorSize ? inputDim : kMinVectorSize;
    FitBuffers b(samples, unknowns, inputSize, p, n, weight != nullptr);
    if (!b.ok()) return kStatusOutOfMemory;
    double* basis = b.basis.data();
    for (int o = 0; o < p; ++o) {
        for (int s = 0; s < samples; ++s) {
            StatusCode status = input(s, b.input.data(), inputUser);
            if (status != kStatusOk) return status;
            const double* x = b.input.data();
            for (int t = 0; t < n; ++t) b.terms[static_cast<size_t>(t)] = terms[t](x);
            if (constrained) {
                // Column 0 fills the first samples entries, column 1 the next: with 10 samples,
                // sample 4 goes to entries 4 and 14.
                basis[s] = b.terms[0] - b.terms[2];
                basis[samples + s] = b.terms[1] - b.terms[2];
            } else {
                for (int t = 0; t < n; ++t) basis[static_cast<long>(t) * samples + s] = b.terms[static_cast<size_t>(t)];
            }
            status = target(s, b.target.data(), targetUser);
            if (status != kStatusOk) return status;
            double y = b.target[static_cast<size_t>(o)];
            // Channel 2 is used directly as the known part, so a constrained fit needs a third
            // term that returns x[2], as NumBasisX2 does.
            if (constrained) y -= sums[o] * x[2];
            b.targets[static_cast<size_t>(s)] = y;
            // Must follow the target fetch, since the callback sees the whole target vector,
            // without the constraint's subtraction.
            if (weight)
                b.weights[static_cast<size_t>(s)] =
                    weight(s, o, weightInput ? weightInput : x, b.target.data(), weightUser);
        }
        if (weight) NumVecNormalizeMax(b.weights.data(), samples);
        double* out = coefficients + static_cast<long>(o) * n;
        // A constrained solve yields only two numbers, which go to the side buffer; an
        // unconstrained one writes its n coefficients straight into the output's row.
        StatusCode status = NumLeastSquares(unknowns, samples, basis, b.targets.data(),
                                            weight ? b.weights.data() : nullptr,
                                            constrained ? b.solution.data() : out, false, true);
        if (status != kStatusOk) return status;
        if (constrained) {
            out[0] = b.solution[0];
            out[1] = b.solution[1];
            // Restores the eliminated coefficient: a sum of 1 with solutions 0.5 and 0.2 leaves
            // 0.3.
            out[2] = sums[o] - b.solution[0] - b.solution[1];
        }
    }
    // Without a residual pointer the second round of callbacks is skipped.
    if (!residual) return kStatusOk;
    return Residual(samples, inputDim, input, inputUser, p, target, targetUser, n, terms, coefficients, b, *residual);
}
