// The grey-balance fit: moves cyan against magenta and yellow so that a CMYK
// value prints as neutral as a printer's characterisation predicts, keeping
// its black and (while yellow stays in range) its sum of C + M + Y.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"

// cmykPoint holds C, M, Y, K (percent). The printer is predicted through a
// data-set transform from deviceSet (CMYK) to labSet. 20003 for a missing
// set or point (the point untouched); the transform's or the minimiser's
// status otherwise, else 0 with the adjusted point.
StatusCode FitGreyBalance(ColorDataSet* deviceSet, ColorDataSet* labSet, double* cmykPoint);

// The pieces of the fit, for tests: while it runs the point's third value
// holds the sum to keep. The cost is 3.4e38 when a prediction fails.
double GreyBalanceCost(const double* point, void* trafo);
void GreyBalanceClamp(double* point, void* user);
