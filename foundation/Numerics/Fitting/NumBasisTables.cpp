// The fixed term table of the three-channel saturating model, in its order.
#include "foundation/Numerics/Fitting/NumBasis.h"

const NumBasisFunction NumBasis3Saturating[20] = {
    NumBasisOne,
    NumBasisX0,
    NumBasisX1,
    NumBasisX2,
    NumBasisS1X0,
    NumBasisS1X1,
    NumBasisS1X2,
    NumBasisS2X0,
    NumBasisS2X1,
    NumBasisS2X2,
    NumBasisS1Sum01,
    NumBasisS1Sum02,
    NumBasisS1Sum12,
    NumBasisS2Sum01,
    NumBasisS2Sum02,
    NumBasisS2Sum12,
    NumBasisS1Sum012,
    NumBasisS2Sum012,
    NumBasisX0X1X2,
    nullptr,
};
