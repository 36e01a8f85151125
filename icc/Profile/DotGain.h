// Dot-gain analysis: per-channel tone curves of a printing condition, either
// swept through an output profile (device -> XYZ, absolute colorimetric) or
// read from the single-channel wedges of a measured chart as printed dot area
// (Murray-Davies), held in a GradationCurve.
#pragma once
#include "colordata/Curves/GradationCurve.h"
#include "colordata/DataSet/DataSet.h"
#include "foundation/Files/FileSpec.h"
#include "icc/Profile/IccProfile.h"

// Tone methods of the profile sweep.
enum : int32_t {
    kToneDensity = 1,          // channel density x 25, as it is
    kToneDotGain = 2,          // weighted XYZ distance from paper, dot gain in %
    kToneDensityDotGain = 3,   // channel density, Murray-Davies dot gain in %
    kToneXYZDotGain = 4,       // X, Y, Z, Y for channels 0..3, dot gain in %
};

// Sweeps each channel of the profile in 100 steps from no ink to full ink and
// writes the method's value into that channel's base table (entry k at the
// nominal tone value k x 100 / 99); the control points carry no correction.
// 20003 for a method outside 1..4 or null arguments, 20704 for a non-CMYK
// profile with a method other than 2, 21002 without a match; a channel whose
// paper and solid are equal (no normalisation possible) gives 20003. The
// match's status passes through.
StatusCode CalcToneCurvesFromProfile(IccProfile* profile, int32_t method, GradationCurve* curve);
// The same from a profile file (opened and freed here).
StatusCode CalcToneCurvesFromProfileFile(const FileSpec* file, int32_t method, GradationCurve* curve);

// The wedge of a channel of the device set: its patches whose every other
// channel is at most 1.2e-6, ascending by the channel's value (ties by patch
// index). indices has room for the set's patch count. 20003 for null
// arguments or a channel outside the set.
StatusCode CollectWedge(const ColorDataSet* device, int32_t channel, int32_t* indices, int32_t* count);

// Eleven control points per channel of the device set's colour space: the
// printed dot area in % at tone values 0, 10 .. 100, from the paper-relative
// densities of the measured set (spectra, or colours by their status
// densities) along each channel's wedge. 20003 when a wedge has fewer than 3
// distinct steps or no density rise (the remaining channels skipped); the
// sets must have equal counts (20003).
StatusCode CalcDotGainFromWedges(const ColorDataSet* measured, const ColorDataSet* device, GradationCurve* curve);
