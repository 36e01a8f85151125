#!/usr/bin/env python3
"""Derives the built-in colour basis B0..B2 and density basis T0..T3.

Both bases are the smoothest spectra that keep their defining property and
start with the fixed values the tables must hold:
- colour basis: least slope (sum of squared first differences) with
  M B_j = 100 e_j, where M integrates a reflectance to XYZ under D50 and the
  2-degree observer, so that 0.01 (X B0 + Y B1 + Z B2) integrates back to XYZ;
  B_j at 380 and 390 nm fixed;
- density basis: least curvature (second differences) with W T_k = e_k, where
  W holds the default density filter set (ANSI status T red, green, blue and
  visual / 100), so that the status densities of d0 T0 + ... + d3 T3 are d;
  T_k at 380 nm fixed.
Reads the tables from the C++ sources, prints the rows to paste into
colorimetry/SpectrumBasisTables.cpp. Plain Python, no packages.
"""
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BANDS = 36

COLOUR_PINS = [{0: 0.4722, 1: 0.4331}, {0: -0.353, 1: -0.3305}, {0: 0.1058, 1: 0.1997}]
DENSITY_PINS = [{0: -3.139}, {0: -5.4407}, {0: 1.0204}, {0: 8.414}]


def read_array(path, name):
    text = open(os.path.join(ROOT, path)).read()
    body = re.search(name + r"\s*(?:\[[^\]]*\])?\s*=\s*\{([^}]*)\}", text).group(1)
    body = re.sub(r"//[^\n]*", "", body)
    return [float(v) for v in body.replace("\n", " ").split(",") if v.strip()]


def solve(a, b):
    """Gaussian elimination with partial pivoting."""
    n = len(a)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for col in range(n):
        piv = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[piv] = m[piv], m[col]
        for r in range(col + 1, n):
            f = m[r][col] / m[col][col]
            if f:
                for c in range(col, n + 1):
                    m[r][c] -= f * m[col][c]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (m[r][n] - sum(m[r][c] * x[c] for c in range(r + 1, n))) / m[r][r]
    return x


def smoothest(order, constraints, values):
    """Minimises the squared differences of the given order under A x = c."""
    d = []
    for i in range(BANDS - order):
        row = [0.0] * BANDS
        coeffs = [1.0, -1.0] if order == 1 else [1.0, -2.0, 1.0]
        for k, c in enumerate(coeffs):
            row[i + k] = c
        d.append(row)
    p = [[2 * sum(r[i] * r[j] for r in d) for j in range(BANDS)] for i in range(BANDS)]
    n = BANDS + len(constraints)
    kkt = [[0.0] * n for _ in range(n)]
    for i in range(BANDS):
        kkt[i][:BANDS] = p[i]
    for k, row in enumerate(constraints):
        for j in range(BANDS):
            kkt[BANDS + k][j] = row[j]
            kkt[j][BANDS + k] = row[j]
    rhs = [0.0] * BANDS + values
    return solve(kkt, rhs)[:BANDS]


def pinned_basis(order, weights, scale, all_pins):
    """One smoothest spectrum per pin set: weights x b = scale e_j, pins held."""
    basis = []
    for j, pins in enumerate(all_pins):
        rows = []
        for band in pins:
            row = [0.0] * BANDS
            row[band] = 1.0
            rows.append(row)
        target = [scale if i == j else 0.0 for i in range(len(weights))]
        basis.append(smoothest(order, weights + rows, target + list(pins.values())))
    return basis


def colour_basis():
    obs = "colorimetry/Spectra/SpectrumObserverTables.cpp"
    x, y, z = (read_array(obs, n) for n in ("kObserver2X", "kObserver2Y", "kObserver2Z"))
    d50 = read_array("colorimetry/Spectra/SpectrumIlluminantTables.cpp", "kIlluminantD50")
    k = 100.0 / sum(s * w for s, w in zip(d50, y))
    m = [[k * s * w for s, w in zip(d50, bar)] for bar in (x, y, z)]
    return pinned_basis(1, m, 100.0, COLOUR_PINS)


def density_basis():
    data = os.path.join(ROOT, "data/density_weights_ansi_visual_10nm.txt")
    rows = [l.split() for l in open(data) if l.strip() and not l.startswith("#")]
    cols = list(zip(*rows))
    w = [[float(v) for v in cols[c]] for c in (7, 8, 9)]
    w.append([float(v) / 100.0 for v in cols[10]])
    return pinned_basis(2, w, 1.0, DENSITY_PINS)


def show(name, basis, pins):
    print("// " + name)
    for j, b in enumerate(basis):
        vals = [repr(pins[j][i]) if i in pins[j] else "%.6f" % v for i, v in enumerate(b)]
        print("    {")
        for i in range(0, BANDS, 6):
            print("        " + ", ".join(vals[i:i + 6]) + ",")
        print("    },")


if __name__ == "__main__":
    show("colour basis", colour_basis(), COLOUR_PINS)
    show("density basis", density_basis(), DENSITY_PINS)
