// The 3 x 3 matrix product that every per-pixel colour rule uses: small
// enough to inline, and safe when the output is the input.
#pragma once

// out = m * in for a row-major 3 x 3 matrix; out may be in.
inline void ColorMul3(const double* m, const double* in, double* out)
{
    const double x = in[0], y = in[1], z = in[2];
    out[0] = m[0] * x + m[1] * y + m[2] * z;
    out[1] = m[3] * x + m[4] * y + m[5] * z;
    out[2] = m[6] * x + m[7] * y + m[8] * z;
}
