// Bisection root finder; stops when the value is within 1.2e-7 of the target
// or the interval is narrower than 1.2e-7.
#include "foundation/Numerics/Fitting/NumRootFind.h"

#include "foundation/Numerics/Arithmetic/NumTolerances.h"

#include <cmath>

void NumFindRootBisect(NumRootFunction f, double target, double lo, double hi, int maxSteps, double* x,
                       void* user)
{
    double mid = (lo + hi) / 2;
    double fLo = f(lo, user);
    double fHi = f(hi, user);
    double fMid = f(mid, user);
    for (int step = 0; step < maxSteps; ++step) {
        if (!(std::fabs(fMid - target) >= kNumPivotTolerance && std::fabs(hi - lo) >= kNumPivotTolerance)) break;
        if (fMid < target && fHi > fLo) {
            lo = mid;
            fLo = fMid;
        } else {
            hi = mid;
            fHi = fMid;
        }
        mid = (lo + hi) / 2;
        fMid = f(mid, user);
    }
    *x = mid;
}
