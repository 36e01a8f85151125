// A ring of calibration patches around a chart document: one patch on every
// side, running cyan, magenta, yellow, black and a 30 % grey (patch k takes
// colour k mod 5), so that an instrument can be checked against the chart it
// reads. Adding and removing the ring keeps both sets of the document and
// the names stored for the inner patches.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>

class THandleColor;

inline constexpr int32_t kCalibrationColorCount = 5;

// Calibration colour k mod 5 (CMYK, percent) into out (ten doubles) in the
// type; the conversion's status.
StatusCode CalibrationColor(int32_t k, ColorDataType type, double* out);

// A chart document (THandleTC; 20003 for another class or none) of w x h
// patches becomes (w + 2) x (h + 2) with the ring around the old patches.
// 21002 when the copy cannot be made; the first failing step stops.
StatusCode AddCalibrationBorder(THandleColor* document);
// Takes the ring off again: (w - 2) x (h - 2), the inner patches' values.
StatusCode RemoveCalibrationBorder(THandleColor* document);
