// One density of a 36-band reflectance for the plain colour layer, computed
// by the colorimetry library's densitometry.
#pragma once

#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/System/StatusCode.h"

// Density kinds: 0 cyan, 1 magenta, 2 yellow, 3 black (visual) through the
// filters of the set, 4 and 5 the spectral maximum density (4 by the density
// service, 5 directly).
enum CMetryDensityKind : int32_t {
    kCMetryDensityCyan = 0,
    kCMetryDensityMagenta = 1,
    kCMetryDensityYellow = 2,
    kCMetryDensityBlack = 3,
    kCMetryDensityMax = 4,
    kCMetryDensitySpectralMax = 5,
};

// The density of the spectrum under the built-in filter set (recognised by
// identity), relative to the paper spectrum when one is given; the paper then
// stays installed as the library's paper white. The density goes to *density
// only on success: 0; 20003 for a null output, another set or kind, or a
// density that cannot be computed; 21002 without memory.
StatusCode CMetryComputeDensity(const Spectrum* spectrum, const Spectrum* paper, const DensityFilterSet* set,
                                int32_t kind, double* density);
