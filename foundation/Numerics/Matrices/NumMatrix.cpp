// Matrix products, transposition and copies for square row-major matrices.
#include "foundation/Numerics/Matrices/NumMatrix.h"

#include "foundation/Numerics/Arithmetic/NumScratch.h"
#include "foundation/Numerics/Matrices/NumVector.h"

#include <cstring>

void NumMatMultiply(int n, const double* A, const double* B, double* C)
{
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            double& cell = C[r * n + c];
            cell = 0.0;
            for (int k = 0; k < n; ++k) cell += A[r * n + k] * B[k * n + c];
        }
    }
}

void NumMatMulVec(int n, const double* M, const double* v, double* out)
{
    if (n <= 0) return;
    // The product goes through a buffer so that out may be v; the colour
    // code's sizes (at most 32) stay on the stack.
    NumScratch<32> buffer(n);
    if (!buffer.ok()) return;
    for (int r = 0; r < n; ++r) buffer[r] = NumVecDot(n, M + static_cast<long>(r) * n, v);
    NumVecCopy(n, buffer.data(), out);
}

void NumMatTranspose(int n, double* M)
{
    for (int r = 0; r < n; ++r) {
        for (int c = r + 1; c < n; ++c) {
            double t = M[r * n + c];
            M[r * n + c] = M[c * n + r];
            M[c * n + r] = t;
        }
    }
}

void NumMatCopy(int n, const double* src, double* dst)
{
    if (n <= 0) return;
    std::memmove(dst, src, static_cast<size_t>(n) * static_cast<size_t>(n) * sizeof(double));
}
