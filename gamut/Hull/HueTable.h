// A gamut described per hue: lightness and colourfulness of the gamut's
// corner colours over hue 0..360 degrees in steps of 0.1 degree, read with
// wrap-around and linear interpolation.
#pragma once
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

inline constexpr int kHueTableCount = 3601;
inline constexpr int kHueTableEntries = kHueTableCount + 1;  // entry 3601 repeats entry 1

struct HueTable {
    int32_t count;
    double step;             // degrees
    int32_t perDegree;       // samples per degree
    double base[kHueTableEntries];
    double lightness[kHueTableEntries];
    double colourfulness[kHueTableEntries];
    ColorDataType type;
    double meanColourfulness;

    HueTable() { Init(); }

    // Defaults, zero rows, type 'JMh2'.
    void Init();
    // Tabulates n samples (lightness, colourfulness, hue in degrees) of the
    // given type. n = 0 leaves the rows at 0. 20003 for missing arrays or a
    // sample that is not finite, 21002 without memory.
    StatusCode Fill(const double* lightnessValues, const double* colourfulnessValues, const double* hues, int32_t n,
                    ColorDataType colourType);
    // Six corner colours (J, M, h) and six hue half-widths: three samples per
    // corner at h - w, h and h + w.
    StatusCode FillFromCorners(const double corners[6][3], const double widths[6]);

    // The rows at a hue, which wraps into [0, 360); NaN for a hue that is not
    // finite.
    double Lightness(double hue) const;
    double Colourfulness(double hue) const;
    double BaseValue(double hue) const;
};
