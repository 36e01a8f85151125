// Interpolation through a pair of data sets with the same patches: a source
// set (say measured Lab) and a destination set (say the device values that
// produced them) define a scattered-data mapping. A colour is mapped by
// choosing neighbouring source patches (one of five neighbour strategies),
// finding non-negative weights summing to 1 whose mix of those patches comes
// nearest the colour, and mixing the neighbours' destination values with the
// same weights, optionally on top of a chart model. A local weighted affine
// fit estimates device values of a colour for the gamut code.
#pragma once
#include <cstdint>

#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

struct ChartModel;

// No strategy selects more neighbours than this.
inline constexpr int kDataSetMaxNeighbours = 128;

// A neighbour strategy: up to 128 patch indices of the source set around the
// colour (ten doubles in the source space). A set without patches selects
// none (count 0). 20107 for a set of more than ten channels.
using DataSetNeighbourFunction = StatusCode (*)(const ColorDataSet* source, const double* color, int32_t* count,
                                                int32_t* indices);

// The five strategies, offered as choices 1 to 5 in this order.
StatusCode DataSetNeighboursByOrthant(const ColorDataSet* source, const double* color, int32_t* count,
                                      int32_t* indices);
StatusCode DataSetNeighboursVisible(const ColorDataSet* source, const double* color, int32_t* count,
                                    int32_t* indices);
StatusCode DataSetNeighboursSpread(const ColorDataSet* source, const double* color, int32_t* count,
                                   int32_t* indices);
StatusCode DataSetNeighboursNearest(const ColorDataSet* source, const double* color, int32_t* count,
                                    int32_t* indices);
StatusCode DataSetNeighboursHalfSpace(const ColorDataSet* source, const double* color, int32_t* count,
                                      int32_t* indices);

// The strategy the interpolation uses (DataSetNeighboursVisible until one is
// set). The setter returns the previous one so that it can be put back; null
// puts back the initial strategy. One per deliverable, used from one thread.
DataSetNeighbourFunction DataSetGetNeighbourStrategy();
DataSetNeighbourFunction DataSetSetNeighbourStrategy(DataSetNeighbourFunction strategy);
// Choice 1..5 of the list above; null for any other number.
DataSetNeighbourFunction DataSetNeighbourStrategyByChoice(int32_t choice);

// Maps a colour (ten doubles in the source space) with the current strategy
// and the local fit without chart model. Outputs may be null: destination
// values (ten doubles), the fitted source colour (ten doubles: the point of
// the neighbours' hull nearest the colour) and the residual (its squared
// distance). 20101 when the source set has no patches; 20003 when either set
// holds a value that is not finite or beyond kPointSetLimit in size.
StatusCode DataSetInterpolate(const ColorDataSet* source, const ColorDataSet* destination, const double* color,
                              double* outDestination, double* outFitted, double* outResidual);
// The same, mixing whole value rows of the destination set (its channel
// count of doubles, up to 36 for spectra).
StatusCode DataSetInterpolateIndexed(const ColorDataSet* source, const ColorDataSet* destination,
                                     const double* color, double* outRow, double* outFitted, double* outResidual);
StatusCode DataSetInterpolateBasic(const ColorDataSet* source, const ColorDataSet* destination, const double* color,
                                   double* outDestination);
StatusCode DataSetInterpolateIndexedBasic(const ColorDataSet* source, const ColorDataSet* destination,
                                          const double* color, double* outRow);

// Weights of the given neighbours and the outputs from them; destination,
// chart model and every output may be null. With a chart model the
// destination values are the model's prediction plus the weighted residuals
// of the neighbours. 20101 for no neighbours (nothing is combined); 20003 as
// for DataSetInterpolate.
StatusCode DataSetInterpLocalFit(const ColorDataSet* source, const ColorDataSet* destination, int32_t count,
                                 const int32_t* indices, const double* color, double* outDestination,
                                 double* outFitted, double* outResidual, const ChartModel* model, double* outRow);
// sum of weight x destination colour (or value row) of the neighbours; a
// single neighbour is copied. Nothing asked for: 0. 20101 for no neighbours.
StatusCode DataSetCombineNeighbours(const ColorDataSet* destination, int32_t count, const int32_t* indices,
                                    const double* weights, double* outColor, double* outRow);

// Device values of a colour by a local weighted affine fit over the nearest
// patches (colour set of n channels, device set of m channels), clamped to
// the device ranges. inRange (may be null) receives 1 when the clamping moved
// the estimate by less than m x tolerance (squared). 20101 for fewer than
// n + 1 patches, 20003 for a missing set or output or for a set holding a
// value that is not finite or beyond kPointSetLimit in size.
StatusCode DataSetInvertByWeighting(ColorDataSet* colorSet, ColorDataSet* deviceSet, const double* color,
                                    double* outDevice, double tolerance, int32_t* inRange);

// Copies the whole record; returns the destination.
ColorValue* ColorValueCopy(ColorValue* destination, const ColorValue* source);
// Channels 0..2 become x, y, z and the code 'XYZ '; channels 3..9 stay.
ColorValue* ColorValueFromXYZ(ColorValue* destination, double x, double y, double z);
