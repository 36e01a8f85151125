// Sets up the knee-curve tables on first use: each attaches its stored
// coefficients without owning them and takes its input range.
#include "foundation/Numerics/Splines/SplineKneeTables.h"

namespace {

splineLookupTable1D AttachedTable(double* coefficients, int count, double range)
{
    splineLookupTable1D table;
    table.AttachBuffer(coefficients, 1, count);
    table.SetRange(range);
    return table;
}

}  // namespace

const splineLookupTable1D& SplineKneeCompressTable()
{
    static const splineLookupTable1D table = AttachedTable(kSplineKneeCompressCoefficients, 202, 0.99);
    return table;
}

const splineLookupTable1D& SplineKneeExpandTable()
{
    static const splineLookupTable1D table = AttachedTable(kSplineKneeExpandCoefficients, 803, 3.995);
    return table;
}
