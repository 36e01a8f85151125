// The shaping terms of the chart models (inputs in percent of full tone) and
// the basis lists of the global and local models for RGB and CMYK charts.
#include "colordata/Models/ChartModel.h"
#include "colordata/Models/ChartModelInternal.h"

// Supplies the basis functions from which ChartModelFit builds its models. The shaping functions
// bring percent values to fractions and pass them to a saturating curve; of the lists here, the
// CMYK global one alone uses them. AddModel copies a list into the set's pool, and the
// coefficients follow the list's order. The list lengths are repeated as literals in
// ChartModelFit, so both places must change together.
double ChartShapeSat0(const double* x) { return NumSaturate1(0.01 * x[0]); }
double ChartShapeSat1(const double* x) { return NumSaturate1(0.01 * x[1]); }
double ChartShapeSat2(const double* x) { return NumSaturate1(0.01 * x[2]); }
double ChartShapeSat3(const double* x) { return NumSaturate1(0.01 * x[3]); }
double ChartShapeSoft0(const double* x) { return NumSaturate2(0.01 * x[0]); }
double ChartShapeSoft1(const double* x) { return NumSaturate2(0.01 * x[1]); }
double ChartShapeSoft2(const double* x) { return NumSaturate2(0.01 * x[2]); }
double ChartShapeSoft3(const double* x) { return NumSaturate2(0.01 * x[3]); }
// The sum is scaled as a whole, as the sign is taken of the sum.
double ChartShapeSatPair01(const double* x) { return NumSaturate1(0.01 * (x[0] + x[1])); }
double ChartShapeSatPair02(const double* x) { return NumSaturate1(0.01 * (x[0] + x[2])); }
double ChartShapeSatPair12(const double* x) { return NumSaturate1(0.01 * (x[1] + x[2])); }

// NumBasisOne is left out here, unlike in the local lists. The clamping step in ChartModelFit
// relies on exactly three coefficients per output.
const NumBasisFunction kChartRgbGlobal[3] = {NumBasisQ0, NumBasisQ1, NumBasisQ2};
const NumBasisFunction kChartRgbLocalCompact[4] = {NumBasisOne, NumBasisQ0, NumBasisQ1, NumBasisQ2};
const NumBasisFunction kChartRgbLocal[7] = {NumBasisOne, NumBasisX0, NumBasisX1, NumBasisX2,
                                            NumBasisQ0,  NumBasisQ1, NumBasisQ2};
// One function per subset of the four channels: 1 + 4 + 6 + 4 + 1 = 16.
const NumBasisFunction kChartCmykLocal[16] = {
    NumBasisOne,    NumBasisX0,     NumBasisX1,     NumBasisX2,     NumBasisX3,       NumBasisX0X1,
    NumBasisX0X2,   NumBasisX0X3,   NumBasisX1X2,   NumBasisX1X3,   NumBasisX2X3,     NumBasisX0X1X2,
    NumBasisX0X1X3, NumBasisX0X2X3, NumBasisX1X2X3, NumBasisX0X1X2X3,
};
// The 16 functions of the local list come first, followed by 4 + 4 + 3 shaping terms, 27 in total.
const NumBasisFunction kChartCmykGlobal[27] = {
    NumBasisOne,     NumBasisX0,      NumBasisX1,         NumBasisX2,          NumBasisX3,
    NumBasisX0X1,    NumBasisX0X2,    NumBasisX0X3,       NumBasisX1X2,        NumBasisX1X3,
    NumBasisX2X3,    NumBasisX0X1X2,  NumBasisX0X1X3,     NumBasisX0X2X3,      NumBasisX1X2X3,
    NumBasisX0X1X2X3, ChartShapeSat0, ChartShapeSat1,     ChartShapeSat2,      ChartShapeSat3,
    ChartShapeSoft0, ChartShapeSoft1, ChartShapeSoft2,    ChartShapeSoft3,     ChartShapeSatPair01,
    ChartShapeSatPair02, ChartShapeSatPair12,
};
