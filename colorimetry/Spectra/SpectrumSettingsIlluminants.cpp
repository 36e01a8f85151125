// Three illuminants of the spectral settings: daylight D70, the viewing
// booth "Normlight" and the light of a colour monitor's phosphors.
#include "colorimetry/Spectra/Spectrum.h"

// The CIE daylight recipe at 7003.9 K, relative to 100 at 560 nm.
const Spectrum kIlluminantD70 = {
    58.511, 62.5116, 92.6815, 102.03, 103.445, 95.1856,
    113.373, 125.354, 125.403, 121.371, 121.616, 113.496,
    113.134, 110.886, 106.824, 109.142, 105.393, 104.498,
    100, 95.9574, 94.9595, 87.7483, 88.472, 87.6859,
    85.4269, 80.7853, 80.7693, 77.1015, 76.9058, 78.4334,
    74.5034, 66.4329, 67.9372, 70.8427, 58.7218, 66.7356,
};

// A D50 simulator booth: the F8 band values stand in for it.
const Spectrum& IlluminantNormlight() { return kIlluminantF8; }

// The sum of typical CRT red, green and blue phosphors, 100 at 560 nm.
const Spectrum kIlluminantPhosphors = {
    6.0403, 11.7086, 24.5688, 49.6398, 89.6865, 131.0166,
    155.8036, 158.2539, 143.3644, 121.4489, 101.9633, 101.0603,
    112.2108, 129.2715, 138.9255, 142.3853, 140.8076, 121.4539,
    100.0000, 72.3519, 60.7194, 66.1577, 41.4570, 70.3937,
    217.2332, 159.9584, 12.9211, 5.8847, 4.7991, 4.9513,
    9.4968, 17.3904, 137.8703, 90.8787, 4.1599, 2.7344,
};
