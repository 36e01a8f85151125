// Device models of RGB-like three-channel devices fitted from a pair of data
// sets (device values 0..255 and their measured colours): a tone curve per
// channel, then a linear combination of basis terms of the linearised
// channels. The usual form is a 3 x 3 matrix from linear device values to
// XYZ; the curve fitting alternates with it.
#pragma once
#include <cstdint>

#include "colordata/Curves/CurveSet.h"
#include "colordata/DataSet/DataSet.h"
#include "foundation/Numerics/Fitting/NumBasis.h"
#include "foundation/System/StatusCode.h"

inline constexpr int kModelFitMaxBasis = 19;
inline constexpr int kModelFitOutputs = 3;

// Rows are the outputs X, Y, Z; each row of the start matrix sums to 1.
extern const double kModelStartMatrix[9];
extern const double kModelInverseStartMatrix[9];

struct ModelFit {
    CurveSet curves;  // identity after creation
    int16_t basisCount;
    NumBasisFunction basis[kModelFitMaxBasis];
    double coefficients[kModelFitOutputs * kModelFitMaxBasis];  // output j, term b at j * basisCount + b
    ColorDataSet* deviceSet;  // only while a fit runs
    ColorDataSet* colourSet;
};

// A model over the entries first..last of the basis table (both held to
// 0..18); null when last < first or without memory. ModelFitFree frees it.
ModelFit* ModelFitNew(int32_t first, int32_t last);
void ModelFitFree(ModelFit* model);

// The model's XYZ (D50 white Y = 100) for a device colour (three values 0..255).
StatusCode ModelFitPredict(const ModelFit* model, const double* device, double* xyz);

// The matrix whose columns are the XYZ / 255 of the three primaries of a
// seven-term log-weighted model of the pair, and its inverse (either may be
// null). 20003 for a missing set or for a set holding a value that is not
// finite or beyond kPointSetLimit in size (every fit here refuses such a
// pair, changing nothing), 20703 for differing patch counts, 21002, 20104
// when the matrix is singular.
StatusCode ModelFitMatrixFromPrimaries(ColorDataSet* device, ColorDataSet* colour, double* matrix,
                                       double* inverse);
// One unweighted matrix fit for given curves: gamma curves from the
// exponents, or sampleCount evenly spaced samples per channel (channel after
// channel) when samples are given. Row j of the matrix is divided by the
// D50 white's component j and, with normalise, by its sum. Without exponents
// the primaries fit answers.
StatusCode ModelFitMatrixWithCurves(const double* exponents, double* matrix, ColorDataSet* device,
                                    ColorDataSet* colour, int32_t normalise, int32_t sampleCount,
                                    const double* samples);
// Alternates exponent estimates and matrix fits from the start matrix, up to
// 100 rounds; with mode != 0 the curves are refined by local fits, the own
// white is used, rows are normalised, and the rounds stop once the matrix
// changes by less than threshold. Equalise gives the three channels one
// exponent.
StatusCode ModelFitMatrixIterative(ColorDataSet* device, ColorDataSet* colour, double* matrix,
                                   double* exponents, int32_t equalise, int32_t mode, double threshold);

// The constant term and the product of the first two inputs.
double ModelBasisOne(const double* x);
double ModelBasisProduct(const double* x);
