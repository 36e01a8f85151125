// Matrix inversion: closed forms for 2 x 2 and 3 x 3 with thresholds relative
// to the mean absolute element, and the exchange method with complete
// pivoting and an absolute pivot tolerance for everything else.
#include "foundation/Numerics/Matrices/NumMatrix.h"

#include "foundation/Numerics/Arithmetic/NumTolerances.h"

#include <array>
#include <cstddef>
#include <new>
#include <memory>
#include <cmath>
#include <utility>

namespace {

constexpr int kGeneralLimit = 1024;

// Pivot bookkeeping of the exchange method: the pivot column of each row and
// the pivot row of each column, -1 while unused. Kept per call, so inversions
// may nest (a callback may invert while another inversion runs).
// Fixed arrays: the method is limited to n < 1024 and must not allocate.
struct PivotMarkers {
    explicit PivotMarkers(int n)
    {
        for (int k = 0; k < n; ++k) columnOfRow[k] = rowOfColumn[k] = -1;
    }
    std::array<int, kGeneralLimit> columnOfRow;
    std::array<int, kGeneralLimit> rowOfColumn;
};

// The largest remaining element, scanned row by row; the first maximum wins.
bool FindPivot(int n, const double* m, const PivotMarkers& markers, int& row, int& column)
{
    double best = -1.0;
    row = column = -1;
    for (int r = 0; r < n; ++r) {
        if (markers.columnOfRow[r] != -1) continue;
        for (int c = 0; c < n; ++c) {
            if (markers.rowOfColumn[c] != -1) continue;
            double a = std::fabs(m[r * n + c]);
            if (a > best) {
                best = a;
                row = r;
                column = c;
            }
        }
    }
    return row >= 0;
}

// One exchange step on pivot (t, m).
void ExchangeStep(int n, double* a, int t, int m)
{
    double w = 1.0 / a[t * n + m];
    double* pivotRow = a + t * n;
    for (int r = 0; r < n; ++r) {
        if (r == t) continue;
        double* row = a + r * n;
        double b = w * row[m];
        for (int c = 0; c < n; ++c) row[c] -= b * pivotRow[c];
        row[m] = b;
    }
    for (int c = 0; c < n; ++c) pivotRow[c] = -w * pivotRow[c];
    pivotRow[m] = w;
}

void SwapRows(int n, double* a, int r1, int r2)
{
    for (int c = 0; c < n; ++c) std::swap(a[r1 * n + c], a[r2 * n + c]);
}

void SwapColumns(int n, double* a, int c1, int c2)
{
    for (int r = 0; r < n; ++r) std::swap(a[r * n + c1], a[r * n + c2]);
}

// Row k of the table is the unknown of its pivot column, column k the
// equation of its pivot row: bring both into natural order.
void UndoPermutation(int n, double* a, PivotMarkers& markers)
{
    for (int k = 0; k < n; ++k) {
        for (int r = k; r < n; ++r) {
            if (markers.columnOfRow[r] != k) continue;
            if (r != k) {
                SwapRows(n, a, r, k);
                std::swap(markers.columnOfRow[r], markers.columnOfRow[k]);
            }
            break;
        }
        for (int c = k; c < n; ++c) {
            if (markers.rowOfColumn[c] != k) continue;
            if (c != k) {
                SwapColumns(n, a, c, k);
                std::swap(markers.rowOfColumn[c], markers.rowOfColumn[k]);
            }
            break;
        }
    }
}

double MaxRowSum(int n, const double* a)
{
    double best = 0.0;
    for (int r = 0; r < n; ++r) {
        double s = 0.0;
        for (int c = 0; c < n; ++c) s += std::fabs(a[r * n + c]);
        if (s > best) best = s;
    }
    return best;
}

void Estimates(int n, const double* A, const double* inv, double* err, double* cond)
{
    if (err) {
        double total = 0.0;
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                double p = 0.0;
                for (int k = 0; k < n; ++k) p += A[r * n + k] * inv[k * n + c];
                total += std::fabs(p);
            }
        }
        *err = total - n;
    }
    if (cond) *cond = MaxRowSum(n, A) * MaxRowSum(n, inv);
}

// The closed forms' singularity test: the determinant below the threshold.
// A zero (or NaN) determinant also fails when the threshold is zero, as for
// the zero matrix, instead of dividing by it.
bool TooSmall(double det, double threshold)
{
    return threshold > std::fabs(det) || !(det != 0.0) || std::isnan(det);
}

}  // namespace

StatusCode NumMatInvert2(const double* A, double* inv)
{
    double a = A[0], b = A[1], c = A[2], d = A[3];
    double det = a * d - b * c;
    if (TooSmall(det, (std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(d)) * 3e-7)) return kStatusMathSingular;
    inv[0] = d / det;
    inv[1] = -b / det;
    inv[2] = -c / det;
    inv[3] = a / det;
    return kStatusOk;
}

StatusCode NumMatInvert3(const double* A, double* inv)
{
    double a = A[0], b = A[1], c = A[2];
    double d = A[3], e = A[4], f = A[5];
    double g = A[6], h = A[7], i = A[8];
    double m0 = e * i - f * h;
    double m1 = d * i - f * g;
    double m2 = d * h - e * g;
    double det = a * m0 - b * m1 + c * m2;
    double sum = 0.0;
    for (int k = 0; k < 9; ++k) sum += std::fabs(A[k]);
    if (TooSmall(det, sum * 1.333333333333333e-7)) return kStatusMathSingular;
    inv[0] = m0 / det;
    inv[1] = (c * h - b * i) / det;
    inv[2] = (b * f - c * e) / det;
    inv[3] = (f * g - d * i) / det;
    inv[4] = (a * i - c * g) / det;
    inv[5] = (c * d - a * f) / det;
    inv[6] = m2 / det;
    inv[7] = (b * g - a * h) / det;
    inv[8] = (a * e - b * d) / det;
    return kStatusOk;
}

StatusCode NumMatInvertGeneral(int n, const double* A, double* inv, double* err, double* cond)
{
    if (n < 1 || n >= kGeneralLimit) return kStatusMathIllegalArgument;
    if (n == 1) {
        if (std::fabs(A[0]) < kNumTolerance) return kStatusMathIllegalArgument;
        inv[0] = 1.0 / A[0];
        if (err) *err = 0.0;
        if (cond) *cond = 1.0;
        return kStatusOk;
    }
    if (inv != A) NumMatCopy(n, A, inv);
    PivotMarkers markers(n);
    for (int step = 0; step < n; ++step) {
        int t, m;
        if (!FindPivot(n, inv, markers, t, m)) return kStatusMathSingular;
        if (std::fabs(inv[t * n + m]) < kNumPivotTolerance) return kStatusMathSingular;
        markers.columnOfRow[t] = m;
        markers.rowOfColumn[m] = t;
        ExchangeStep(n, inv, t, m);
    }
    UndoPermutation(n, inv, markers);
    if (err || cond) Estimates(n, A, inv, err, cond);
    return kStatusOk;
}

StatusCode NumMatInvert(int n, const double* A, double* inv)
{
    switch (n) {
    case 1:
        if (!(std::fabs(A[0]) > kNumTolerance)) return kStatusMathSingular;
        inv[0] = 1.0 / A[0];
        return kStatusOk;
    case 2:
        return NumMatInvert2(A, inv);
    case 3:
        return NumMatInvert3(A, inv);
    default:
        return NumMatInvertGeneral(n, A, inv);
    }
}

StatusCode NumMatTimesInverse(int n, const double* A, const double* B, double* out)
{
    if (n < 1 || n >= kGeneralLimit) return kStatusMathIllegalArgument;
    const size_t cells = size_t(n) * size_t(n);
    // One block holds the inverse and the product, so that out is written
    // only once both exist.
    std::unique_ptr<double[]> block(new (std::nothrow) double[2 * cells]);
    if (block == nullptr) return kStatusOutOfMemory;
    double* inverse = block.get();
    double* product = block.get() + cells;
    const StatusCode status = NumMatInvert(n, A, inverse);
    if (status != kStatusOk) return status;
    NumMatMultiply(n, B, inverse, product);
    NumMatCopy(n, product, out);
    return kStatusOk;
}
