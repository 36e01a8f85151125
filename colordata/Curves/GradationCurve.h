// The editable tone curve of the gradation editor and of the separation's
// black curve: per channel a 100-entry base table over the input 0..100 and a
// correction through up to 32 control points, interpolated by a natural
// cubic spline or linearly. Inputs and values are percentages 0..100.
#pragma once
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

inline constexpr int kGradationMaxChannels = 10;
inline constexpr int kGradationMaxPoints = 32;
inline constexpr int kGradationBaseSize = 100;
inline constexpr int32_t kGradationTypeWord = 4;

// How the correction between the control points is interpolated; any other
// mode gives no correction.
enum : int32_t {
    kGradationSpline = 1,
    kGradationLinear = 2,
};

// A plain record of fixed size: copied, cleared and allocated as a block by
// its owners. Channel arguments are 0..9, or -1 for all where said; any other
// channel selects nothing (0 from the readers, 20003 from the operations that
// answer a status).
class GradationCurve {
public:
    int32_t typeWord;                                    // always kGradationTypeWord
    ColorDataType colorSpace;                            // its channel count bounds Fit and ResetToBase
    int32_t pointCount[kGradationMaxChannels];           // 2..32 per channel
    double controlX[kGradationMaxChannels][kGradationMaxPoints];  // strictly increasing, 0..100
    double controlY[kGradationMaxChannels][kGradationMaxPoints];  // 0..100
    // Spline coefficients a, b, c, d of the correction per channel; in the
    // linear mode the first holds the correction at each control point.
    double coefficients[4][kGradationMaxChannels][kGradationMaxPoints];
    int32_t mode;                                        // kGradationSpline or kGradationLinear
    double baseTable[kGradationMaxChannels][kGradationBaseSize];  // entry k at input k * 100 / 99

    // Type word, colour space and the spline mode are set first; then n above
    // 32 answers 20003 with nothing else changed. n below 2 becomes 2. Each
    // selected channel (all ten for -1) gets n points on the diagonal, cleared
    // coefficients and a zero base table, and is fitted. Otherwise 0.
    StatusCode Init(ColorDataType space, int32_t n, int32_t channel);
    // The base table at x (clamped to 0..100), linear between entries; NaN
    // for a NaN x, which reads no entry.
    double BaseValue(int32_t channel, double x) const;
    // Rebuilds the correction of the selected channels among the colour
    // space's; the first spline failure (20103: control x not rising), the
    // failing and later channels keeping their old coefficients.
    StatusCode Fit(int32_t channel);
    // Base value plus correction at x, clamped to 0..100. Never fails; a NaN
    // x gives NaN.
    double Evaluate(double x, int32_t channel) const;
    // The x in 0..100 whose value is y, by at most 12 halvings; the curve is
    // taken as non-decreasing.
    double EvaluateInverse(int32_t channel, double y) const;
    // Puts every control point of the selected channels onto the base table
    // (zero correction) and fits them; the status of the fit.
    StatusCode ResetToBase(int32_t channel);
    // 1 when the two records are equal for the channel (all ten for -1),
    // doubles compared exactly; else 0.
    int Equals(const GradationCurve& other, int32_t channel) const;
};

struct SepBlackCurveOps;
// The separation's black-curve operations over GradationCurve (blocks from
// MemAllocFixed), as GradationInstallBlackCurveOps installs them.
const SepBlackCurveOps& GradationBlackCurveOps();
// Makes the separation code build its user black curves with GradationCurve.
// Called once at start-up (and by tests and tools that separate with a black
// curve).
void GradationInstallBlackCurveOps();
