// Shared by the chart-model modules: the basis lists and the blend.
#pragma once
#include "colordata/Models/ChartModel.h"

extern const NumBasisFunction kChartRgbGlobal[3];
extern const NumBasisFunction kChartRgbLocalCompact[4];
extern const NumBasisFunction kChartRgbLocal[7];
extern const NumBasisFunction kChartCmykLocal[16];
extern const NumBasisFunction kChartCmykGlobal[27];

// Gaussian weights run over distances in hundreds of device units, so that
// 255 / 100 is the span of an RGB channel.
inline constexpr double kChartDistanceScale = 0.01;

// The blended prediction of the local models for linearised device values.
StatusCode ChartModelPredictLinear(const LocalModelSet* locals, const double* x, double* out);
