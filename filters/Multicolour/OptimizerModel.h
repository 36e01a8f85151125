// The automatic tone and colour-balance optimiser: statistics of a sample of
// colours (a lightness histogram, its near-neutral part, the extremes) and
// the per-channel levels and tone curves built from them. A plain record with
// plain functions, so that it works on any source of colours.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>

inline constexpr int kOptimizerBins = 100;
inline constexpr int kOptimizerStrengths = 6;

// Tuning shared by every optimiser while the program runs: the last values
// typed into an optimiser become the next one's defaults.
struct OptimizerTuning {
    double clipDivisor = 400;      // a black or white slice holds 1/400 of the samples
    double maximumCast = 0.05;     // largest HSV saturation of the black, white and mid colours
    double neutralThreshold = 0.1; // near-neutral below threshold x 255 of summed deviation
    double targetBalance = 0.5;    // the histogram balance the tone curve aims at
    double curveExponent = 1.8;    // of the histogram remapping
};
OptimizerTuning& OptimizerGlobalTuning();

struct OptimizerModel {
    int32_t sampleCount;
    double lightest, darkest;
    double lightestColour[kColorValueChannels], darkestColour[kColorValueChannels];
    // Lightness bins: the RGB sum (the average once the statistics are done).
    double bins[kOptimizerBins][3];
    int32_t binCounts[kOptimizerBins];
    double neutralBins[kOptimizerBins][3];
    int32_t neutralCounts[kOptimizerBins];
    int32_t neutralTotal;
    double strengths[kOptimizerStrengths]; // s0 .. s5, 0..1
    double blackPoint[kColorValueChannels], whitePoint[kColorValueChannels];
    double mid[3];
    // Per channel R, G, B.
    double newBlack[3], newWhite[3], inputRange[3], outputRange[3], bases[3];
    // Pictures bring whole values 0..255: OptimizerCompute works out each
    // channel's correction of them once from the levels and bases above (0
    // until then). Whoever sets levels or bases by hand clears tabulated.
    int32_t tabulated;
    double wholeValues[3][256];
};

// Clears everything; strengths and curve bases 1.
void OptimizerInit(OptimizerModel* model);
// Clears the statistics only.
void OptimizerClearStatistics(OptimizerModel* model);
// Adds one colour of the space to the statistics; the conversion's status.
StatusCode OptimizerAddSample(OptimizerModel* model, ColorDataType space, const double* colour);
// Turns every bin sum into its average (empty bins stay 0).
void OptimizerFinishStatistics(OptimizerModel* model);
// s_k := percent / 100 held to 0..1; 20003 for k outside 0..5 or a percent
// outside -1..101.
StatusCode OptimizerSetStrength(OptimizerModel* model, int32_t k, double percent);
// Finds black, white and mid colours and builds the levels and curve bases.
StatusCode OptimizerCompute(OptimizerModel* model);
// Corrects ten values of the space in place.
void OptimizerApply(const OptimizerModel* model, ColorDataType space, double* values);

// The weighted mean position (0..1) of a histogram slice after remapping it
// through the log curve of the base; counts holds n >= 2 values.
double OptimizerBalanceScore(const int32_t* counts, int32_t n, double base, double curveExponent);
