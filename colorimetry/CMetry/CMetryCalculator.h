// Colour-difference computations of the colorimetry library on Lab vectors:
// the LCh vector, the (dL, dC, dH) difference vector and CIEDE2000.
#pragma once

#include "colorimetry/CMetry/CVColorVector.h"

namespace Corvane::CMetry {

// What GetDeltaE_2000 answers for a zero weighting factor or an undefined hue.
inline constexpr float kDeltaE2000Failure = 1000000.0f;

// CIEDE2000 of two (L, a, b) float triples with the weighting factors, or
// kDeltaE2000Failure: what GetDeltaE_2000 computes, without the vectors.
float DeltaE2000(const float* lab1, const float* lab2, float kL, float kC, float kH);

class CMetryCalculator {
public:
    // (L, C, h, 0) with h in (0, 360] degrees; a neutral colour has h = 360.
    // The out vector takes the Lab vector's conditions.
    bool GetVector_CIELCh_ab(const CVColorVector& lab, CVColorVector& lch) const;
    // (L1 - L2, C1 - C2, dH, 0); dH is negative when colour 2 lies
    // counter-clockwise of colour 1. The out vector takes vector 1's conditions.
    bool GetVector_DeltaCIELCH_ab(const CVColorVector& lab1, const CVColorVector& lab2, CVColorVector& delta) const;
    // CIEDE2000 with the weighting factors, or kDeltaE2000Failure.
    float GetDeltaE_2000(const CVColorVector& lab1, const CVColorVector& lab2, float kL, float kC, float kH) const;
};

}  // namespace Corvane::CMetry
