// Root finding by bisection for a monotone function given as a callback.
#pragma once

using NumRootFunction = double (*)(double x, void* user);

// Solves f(x) = target on [lo, hi] in at most maxSteps halvings; for a rising
// function plain bisection, for one with f(hi) <= f(lo) the upper end moves
// at every step. The result (also when the steps run out) goes to x.
void NumFindRootBisect(NumRootFunction f, double target, double lo, double hi, int maxSteps, double* x,
                       void* user);
