// Two small filters that exercise models with known answers: TCTestPI turns
// RGB into XYZ through a fixed gamma-and-matrix model, and
// TInterpolationTestPI paints the hue hexagon that the scattered-point
// weighting methods interpolate between six coloured nodes.
#pragma once
#include "filters/GenericFilterDialog.h"

#include <cstdint>

class TCTestPI : public TCGenericFilterDialog {
public:
    TCTestPI();
    StatusCode Prepare(FilterIORecord* record) override;
    // The first three values as RGB 0..255 into XYZ; always 0.
    StatusCode TransformColor(double* values) override;
};

// The weighting methods of the hue hexagon, numbered as the filter's mode.
enum HueHexagonMode : int32_t {
    kHexagonConvex = 0,
    kHexagonBordered = 1,
    kHexagonBorderedInverseDistance = 2,
    kHexagonInverseDistance = 3,
    kHexagonInverseSquareDistance = 4,
};

// The RGB colour (three values 0..255) of the point (u, v) of the unit square
// laid over the hue hexagon: the node colours mixed with the weights of the
// mode. Weights whose mix misses the point by more than maxErrorSquared
// (squared) give way to equal weights. 20003 for an unknown mode; the
// weighting's own failure otherwise.
StatusCode HueHexagonColor(double u, double v, int32_t mode, double maxErrorSquared, double* rgb);

class TInterpolationTestPI : public TCGenericFilterDialog {
public:
    // Parameter 0 the mode (0), parameter 1 the largest accepted squared
    // error (1.0).
    TInterpolationTestPI();
    StatusCode OnInitDialog() override;
    StatusCode Prepare(FilterIORecord* record) override;
    // Paints every patch from its place in the layout; the source colours
    // are not read.
    StatusCode Run(FilterIORecord* record) override;
};

// Constructors for the filter registry.
TFilterDialog* NewColorTestFilter(int32_t command, intptr_t argument);
TFilterDialog* NewInterpolationTestFilter(int32_t command, intptr_t argument);
