// Normal-equation least squares and regression. Work storage is per call and
// sized to the problem, so the solvers nest and take any number of terms.
#include "foundation/Numerics/Matrices/NumLeastSquares.h"

#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "foundation/Numerics/Arithmetic/NumScratch.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"
#include "foundation/Numerics/Matrices/NumVector.h"

#include <vector>

namespace {

const double* Term(const double* basis, int m, int i)
{
    return basis + static_cast<long>(i) * m;
}

// Normal matrix (row length k) and right-hand sides of the first k terms.
void BuildNormalEquations(int k, int m, const double* basis, const double* targets, const double* weights,
                          double* u, double* normal, double* rhs)
{
    for (int i = 0; i < k; ++i) {
        const double* term = Term(basis, m, i);
        const double* weighted = term;
        // The weight goes into one factor of each product only, so a sample counts with its weight
        // and not with the square of it.
        if (weights) {
            NumVecMultiply(m, term, weights, u);
            weighted = u;
        }
        for (int j = 0; j < k; ++j) normal[i * k + j] = NumVecDot(m, weighted, Term(basis, m, j));
        rhs[i] = NumVecDot(m, weighted, targets);
    }
}

// The next set of r indices out of k in lexicographic order; false after the last.
bool NextCombination(std::vector<int>& set, int k)
{
    // Finds the rightmost index that can still grow, raises it and restarts the ones after it as a
    // consecutive run. Position i can reach at most k - r + i: for k = 4, {0, 3} has its last
    // index at the limit 3, so index 0 becomes 1 and the next set is {1, 2}.
    int r = static_cast<int>(set.size());
    int i = r - 1;
    while (i >= 0 && set[static_cast<size_t>(i)] == k - r + i) --i;
    if (i < 0) return false;
    ++set[static_cast<size_t>(i)];
    for (int j = i + 1; j < r; ++j) set[static_cast<size_t>(j)] = set[static_cast<size_t>(j - 1)] + 1;
    return true;
}

}  // namespace

StatusCode NumLeastSquares(int k, int m, const double* basis, const double* targets, const double* weights,
                           double* coefficients, bool fallback, bool dropLast)
{
    long long kk = k > 0 ? k : 0;
    NumWorkBuffer normal(kk * kk), inverse(kk * kk), rhs(kk), u(m);
    if (!normal.ok() || !inverse.ok() || !rhs.ok() || !u.ok()) return kStatusOutOfMemory;
    // Clearing all k coefficients first is what leaves 0 for terms dropped below, since a
    // successful pass writes only the first n.
    NumVecFill(k, coefficients, 0.0);
    StatusCode status;
    for (int n = k;;) {
        // The equations are rebuilt on every pass because the row length of the normal matrix is
        // n, so a smaller system has a different layout and cannot be cut out of the larger one.
        BuildNormalEquations(n, m, basis, targets, weights, u.data(), normal.data(), rhs.data());
        status = NumMatInvert(n, normal.data(), inverse.data());
        // The first attempt wrote to a separate array, so normal is still intact here. The retry
        // matters for sizes 2 and 3, where the closed forms use a relative threshold; above 3
        // NumMatInvert has already used the general method.
        if (status != kStatusOk && fallback) status = NumMatInvertGeneral(n, normal.data(), inverse.data());
        if (status == kStatusOk) {
            NumMatMulVec(n, inverse.data(), rhs.data(), coefficients);
            return kStatusOk;
        }
        if (!dropLast || --n <= 0) return status;
    }
}

StatusCode NumLeastSquaresSubset(int k, int m, const double* basis, const double* targets,
                                 const double* weights, double* coefficients)
{
    StatusCode status = NumLeastSquares(k, m, basis, targets, weights, coefficients, true, false);
    // Any failure of the full system, not just a singular one, starts the search for a subset. A
    // single term leaves nothing to drop.
    if (status == kStatusOk || k <= 1) return status;
    NumWorkBuffer reduced(static_cast<long long>(k - 1) * m), reducedCoefficients(k - 1);
    if (!reduced.ok() || !reducedCoefficients.ok()) return kStatusOutOfMemory;
    // Trying smaller drop counts first is what keeps as many terms as possible; at least one term
    // always remains. The cost grows quickly: with the full system included, up to 2^k - 1 systems
    // are solved, which is 1023 for k = 10.
    for (int r = 1; r < k; ++r) {
        std::vector<int> dropped(static_cast<size_t>(r));
        for (int i = 0; i < r; ++i) dropped[static_cast<size_t>(i)] = i;
        do {
            std::vector<bool> isDropped(static_cast<size_t>(k), false);
            for (int d : dropped) isDropped[static_cast<size_t>(d)] = true;
            int kept = 0;
            // The kept terms are packed without gaps, in their original order, because
            // NumLeastSquares expects term i at i * m.
            for (int i = 0; i < k; ++i)
                if (!isDropped[static_cast<size_t>(i)])
                    NumVecCopy(m, Term(basis, m, i), reduced.data() + static_cast<long>(kept++) * m);
            status = NumLeastSquares(kept, m, reduced.data(), targets, weights, reducedCoefficients.data(), true,
                                     false);
            if (status == kStatusOk) {
                // c advances only on kept terms and so spreads the packed results back to their
                // places: with k = 3 and term 1 dropped, the coefficients are {first result, 0,
                // second result}.
                for (int i = 0, c = 0; i < k; ++i)
                    coefficients[i] = isDropped[static_cast<size_t>(i)] ? 0.0 : reducedCoefficients[static_cast<size_t>(c++)];
                return kStatusOk;
            }
        } while (NextCombination(dropped, k));
    }
    return status;
}

StatusCode NumRegress(int m, int k, const double* basis, const double* targets, double* fitted,
                      double* coefficients)
{
    if (m < k) return kStatusIllegalArgument;
    long long kk = k > 0 ? k : 0;
    NumScratch<32 * 32> work(kk * kk);
    NumScratch<32> solution(kk), rhs(kk);
    if (!work.ok() || !solution.ok() || !rhs.ok()) return kStatusOutOfMemory;
    // With as many terms as samples the fit passes through the targets, so the fitted values are a
    // plain copy. They are written before the inversion and are there even when it fails; without
    // coefficients the basis is not inverted at all.
    if (m == k) {
        if (fitted) NumVecCopy(m, targets, fitted);
        if (!coefficients) return kStatusOk;
        StatusCode status = NumMatInvert(k, basis, work.data());
        if (status != kStatusOk) return status;
        // Row i of basis is term i, so the system to solve is the transposed basis times the
        // coefficients. Its inverse is the transpose of the inverse just computed.
        NumMatTranspose(k, work.data());
        NumMatMulVec(k, work.data(), targets, coefficients);
        return kStatusOk;
    }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) work[static_cast<size_t>(i * k + j)] = NumVecDot(m, Term(basis, m, i), Term(basis, m, j));
    // The inversion runs in place; the normal matrix itself is not needed afterwards.
    StatusCode status = NumMatInvert(k, work.data(), work.data());
    if (status != kStatusOk) return status;
    for (int i = 0; i < k; ++i) rhs[static_cast<size_t>(i)] = NumVecDot(m, targets, Term(basis, m, i));
    NumMatMulVec(k, work.data(), rhs.data(), solution.data());
    // The targets were last read for rhs, so writing the fitted values here cannot disturb the
    // solution.
    if (fitted) {
        for (int s = 0; s < m; ++s) {
            double v = 0.0;
            for (int i = 0; i < k; ++i) v += solution[static_cast<size_t>(i)] * basis[static_cast<long>(i) * m + s];
            fitted[s] = v;
        }
    }
    if (coefficients) NumVecCopy(k, solution.data(), coefficients);
    return kStatusOk;
}

void NumVecNormalizeMax(double* values, int n)
{
    // Starting from 0 means that only positive values can set the scale; negative ones are scaled
    // along with the rest. {2, -4, 1} becomes {1, -2, 0.5}, while an array of negative values only
    // is filled with 1.
    double largest = 0.0;
    for (int i = 0; i < n; ++i)
        if (values[i] > largest) largest = values[i];
    if (largest < kNumTolerance) {
        NumVecFill(n, values, 1.0);
        return;
    }
    NumVecScale(n, values, 1.0 / largest, values);
}
