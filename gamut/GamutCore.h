// The gamut core: compression of lightness and chroma toward a mid grey, the
// distance of a colour to a gamut and the bisection that finds the weakest
// compression bringing a colour inside; the test whether a colour is a
// possible surface colour under D50 and two ways to move it there; and the
// knee curve that compresses or expands chroma.
#pragma once
#include <functional>

#include "colordata/DataSet/DataSet.h"
#include "colordata/Mesh/SimplexMesh.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

struct GamutCore {
    double strictness;     // k: the lightness weight exponent is 1.5 k + 1
    double hueCorrection;  // scale of the hue-shift table
    double tolerance;      // largest accepted squared distance to the gamut
    double darkPoint[kColorValueChannels];   // darkest, least chromatic gamut colour
    double lightPoint[kColorValueChannels];  // brightest gamut colour
    // The lightnesses (J in 'Jab2') between which the grey axis lies in the
    // gamut: where a near grey's compression ends (GamutNearGreyCompress).
    double greyAxisBottom;
    double greyAxisTop;
    ColorDataSet* gamut;   // owned copy in the working type, near duplicates removed
    SimplexMesh* mesh;     // owned, null when the gamut could not be meshed
    ColorDataType workingType;  // 'Lab ' or 'Jab2'
};

// The squared distance below which a colour counts as lying in the gamut:
// the mesh's rounding leaves colours of the gamut up to about 1e-14 from it.
// The strictest tolerance the mappings' searches work to.
inline constexpr double kGamutInsideDistance = 1e-12;

// The search of the default mappings for a colour at squared distance d from
// the gamut, whose nearest gamut colour is nearest: nothing for a colour in
// the gamut (d at most kGamutInsideDistance); a colour within the tolerance
// comes to its nearest gamut colour; one beyond it to the nearest gamut
// colour of the weakest compression the bisection (ten rounds of compress,
// which answers the nearest gamut colour and the squared distance of the
// colour compressed by x, 0 strongest, 1 none) finds within the tolerance,
// or of the strongest one tried when none is. result (three values) is
// written only for a colour outside; compress's failure is answered.
StatusCode GamutSearchOntoGamut(double d, const double* nearest, double tolerance,
                                const std::function<StatusCode(double x, double* nearest, double* d)>& compress,
                                double* result);

// How far a colour of the given chroma (the length of a and b) in a working
// type ('Lab ' or 'Jab2') counts as a near grey: 1 up to chroma 4, about the
// tint of a press's paper (colourfulness 5 in 'Jab2', where a* and b* of 2
// reach 4.6), 0 from twice that on, falling smoothly between. A near grey's
// hue is little more than its tint's noise: what a mapping derives from the
// hue (a cusp's lightness, a hue shift, a line toward the axis) changes
// with that noise, and ramps of near greys outside a gamut ran backwards
// with it.
double GamutNearGreyWeight(ColorDataType type, double chroma);
// The lightnesses between which the grey axis (a = b = 0 in the type) lies
// in a gamut, searched outward from the mid lightness of its darkest and
// lightest colours through GamutDistance; 0 and 100 when that mid grey lies
// outside.
void GamutGreyAxisEnds(SimplexMesh* mesh, ColorDataType type, ColorDataSet* gamut, double dark, double light,
                       double* bottom, double* top);
// Blends the compression of a colour by x (0 strongest, 1 none) in compressed
// with its compression as a near grey by the weight: the colour's lightness
// moves (over x from 1 to 0.1) to the nearest within bottom..top, where the
// grey axis lies in the gamut, and its a and b then shrink to 0. The
// strongest step is a gamut grey and a near grey above a tinted paper or
// below a tinted black stays over its own a and b as long as the gamut is
// within reach there: its result does not slide down the gamut's tilt.
void GamutNearGreyCompress(const double* colour, double x, double weight, double bottom, double top,
                           double* compressed);

// The fixed tables (GamutTables.cpp).
inline constexpr int kGamutHueShiftCount = 8;
extern const double kGamutHueShiftHues[kGamutHueShiftCount];
extern const double kGamutHueShiftDegrees[kGamutHueShiftCount];
inline constexpr int kSpectrumLocusVertexCount = 23;  // the last repeats the first
extern const double kSpectrumLocusPolygon[kSpectrumLocusVertexCount][2];
inline constexpr double kGamutWhiteX = 96.42;
inline constexpr double kGamutWhiteY = 100.0;
inline constexpr double kGamutWhiteZ = 82.49;
inline constexpr double kGamutWhiteChromaX = 0.3457;
inline constexpr double kGamutWhiteChromaY = 0.3585;

// The hue shift in degrees at hue h (degrees), clamped to the table's ends.
double GamutHueShift(double hue);

// 20003 for a null address, 21002 without memory; the core starts empty
// (strictness 1, no gamut, 'Lab ').
StatusCode GamutCoreNew(GamutCore** core);
void GamutCoreFree(GamutCore* core);
void GamutCoreClear(GamutCore* core);
// Copies the gamut (null: none) into the working type and meshes it; the
// status of the last mesh build. Hue correction and tolerance become 1. A
// gamut holding a value that is not finite or beyond kPointSetLimit in size
// (also once in the working type), or whose working values have no finite
// Lab form (an appearance model saturated by huge colours), is refused:
// 20003, the core without gamut.
StatusCode GamutCoreSetup(GamutCore* core, double strictness, const ColorDataSet* gamut, ColorDataType workingType);
void GamutCoreSetTolerances(GamutCore* core, double hueCorrection, double tolerance);
// Compression by a factor s (0 strongest, 1 none) of three components in the
// working type toward the mid lightness of the gamut.
void GamutCoreCompressLightness(const GamutCore* core, const double* color, double s, double* out);
StatusCode GamutCoreCompress(const GamutCore* core, double c0, double c1, double c2, double s, double* out);
// The same without a core, toward (l1 + l2) / 2 with strictness k; only for
// 'Lab ' (other types leave out unwritten).
void GamutCompressLightness(ColorDataType type, double l1, double l2, double k, const double* color, double s,
                            double* out);
// The gamut colour nearest the colour (first three components): through the
// mesh, else the convex hull of a gamut of at most 50 patches, else the
// interpolation through the gamut; squared distance into *distance.
StatusCode GamutDistance(SimplexMesh* mesh, ColorDataType type, const double* color, ColorDataSet* gamut,
                         double* nearest, double* distance);
// Maps ten values of the type into the core's gamut (out: ten values). Out
// is written only on success; a finite colour whose result would not be
// finite is 20003.
StatusCode GamutMapColor(GamutCore* core, ColorDataType type, const double* values, double* out);
// The nearest gamut colour, likewise.
StatusCode GamutMapColorMinDelta(GamutCore* core, ColorDataType type, const double* values, double* out);

// 1 when the colour is a possible surface colour under D50 (its chromaticity
// mixed with the white's by u inside the spectrum locus, with strict also its
// complement, and XYZ within the white), else 0. Colours that are not
// colorimetric or cannot be converted count as real.
int GamutIsRealColorEx(ColorDataType type, const double* color, double whiteMix, int strict);
int GamutIsRealColor(ColorDataType type, const double* color, double whiteMix);
// Moves a colour into the real region by scaling a and b (and, with anchor,
// lightness toward an anchor lightness).
StatusCode GamutClipToRealColorEx(ColorDataType type, double whiteMix, int strict, int anchor, const double* in,
                                  double* out);
StatusCode GamutClipToRealColor(ColorDataType type, const double* in, double* out, double whiteMix);
// Compresses a 'Lab ' colour toward L 50 until it is real; other types pass.
StatusCode GamutCompressToRealColor(ColorDataType type, const double* in, double* out);

// The knee curve mapping [0, S] onto [0, D] with slope 1 at 0.
double GamutSoftScale(double value, double sourceLimit, double destinationLimit, int noCompress, int noExpand);
// r with r tan(1/r) = g (100 below 1.005, 0.2141478380179072 above 5) and r
// with r atan(1/r) = g (-0.001 below 0.005, -10 above 0.995).
double GamutSoftScaleExpandParam(double g);
double GamutSoftScaleCompressParam(double g);
