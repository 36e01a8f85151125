// A chart model predicts the measured colour of any device colour (RGB
// 0..255 or CMYK 0..100) from a test chart: per-channel tone curves, then a
// blend of one global polynomial model and local models, each fitted with
// Gaussian weights around the patch that was worst predicted when it was
// added. The data-set interpolation builds on it.
#pragma once
#include <cstdint>

#include "colordata/Curves/CurveSet.h"
#include "colordata/Curves/CurveSetFit.h"
#include "colordata/DataSet/DataSet.h"
#include "foundation/Numerics/Fitting/NumBasis.h"
#include "foundation/System/StatusCode.h"

struct LocalModel {
    int16_t basisCount;
    double centre[4];
    double width;                      // the Gaussian coefficient; 0 for the global model
    const NumBasisFunction* basis;     // into the set's basis pool
    double* coefficients;              // output-major, 3 x basisCount, into the coefficient pool
};

struct LocalModelSet {
    int16_t inputs;   // 3 or 4
    int16_t outputs;  // 3
    int16_t count;
    int32_t basisUsed;
    int32_t coefficientsUsed;
    int16_t modelCapacity;
    int32_t basisCapacity;
    int32_t coefficientCapacity;
    LocalModel* models;
    NumBasisFunction* basisPool;
    double* coefficientPool;
    double* weights;  // one per model, the blend weights of the last prediction
};

struct ChartModel {
    CurveSet curves;                // identity after creation
    ColorDataType sourceType;       // 'RGB ' or 'CMYK', 0 before a fit
    ColorDataType destinationType;  // 'XYZ ' for RGB, 'Lab ' for CMYK, 0 before a fit
    LocalModelSet* locals;          // owned
};

// The progress as a fraction x 65535; a non-zero answer stops the fit with it.
using ChartModelProgress = StatusCode (*)(void* data, int32_t progress);

// The curve options of the RGB fit (the device-model method's flags and an
// optional matrix); a non-zero extendEnds also selects the compact local basis.
struct ChartModelCurveOptions {
    int32_t extendEnds = 0;
    int32_t greyBalance = 0;
    int32_t soft = 0;
    int32_t powerBlend = 0;
    const double* matrix = nullptr;
};

// Null without memory. ChartModelFree frees the local models and the model.
ChartModel* ChartModelNew();
void ChartModelFree(ChartModel* model);

// Fits the model to a device set ('RGB ' or 'CMYK') and a measured set of a
// colorimetric space with the same patches: the global model, then up to
// maxModels - 1 local models until the worst patch is predicted within 1.0.
// width <= 0 takes 0.04 (RGB) or 0.2 (CMYK). 20003 for a missing argument or
// for a set holding a value that is not finite or beyond kPointSetLimit in
// size (the model then as before a fit), 20703 for differing counts, 20704
// for other spaces, 21002, 20108, or the progress callback's answer.
StatusCode ChartModelFit(ColorDataSet* device, ColorDataSet* measured, double width, int32_t maxModels,
                         ChartModel* model, ChartModelProgress progress, void* progressData, double progressStart,
                         double progressEnd, const ChartModelCurveOptions& curveOptions);
// The prediction for a colour (converted to the model's source type) in the
// output type. 20003 without model; 20704 before a fit.
StatusCode ChartModelApply(const ColorValue& color, ColorDataType outType, double* out, const ChartModel* model);
// Every patch replaced by its prediction; the set takes the destination type.
StatusCode ChartModelApplyToSet(ColorDataSet* set, const ChartModel* model);

// The shaping terms over inputs in percent: saturating towards 1.1 and 3,
// and the saturating sum of two channels.
double ChartShapeSat0(const double* x);
double ChartShapeSat1(const double* x);
double ChartShapeSat2(const double* x);
double ChartShapeSat3(const double* x);
double ChartShapeSoft0(const double* x);
double ChartShapeSoft1(const double* x);
double ChartShapeSoft2(const double* x);
double ChartShapeSoft3(const double* x);
double ChartShapeSatPair01(const double* x);
double ChartShapeSatPair02(const double* x);
double ChartShapeSatPair12(const double* x);
