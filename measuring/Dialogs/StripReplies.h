// The text side of the strip readers, kept apart from the dialogs so that it
// can be fed arbitrary lines: the value lines a strip reader sends for each
// patch, the patch and gap heights a chart carries as attributes, and the
// strip definitions written into the instruments.
#pragma once
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>

// The strip name the DTP51 learns with every definition.
inline constexpr char kDTP51StripName[] = "KELOLab";
// The largest patch counts (chart row plus white patches) the definitions
// can carry: two digits for the DTP51, three for the DTP41.
inline constexpr int32_t kDTP51MaxStripPatches = 99;
inline constexpr int32_t kDTP41MaxStripPatches = 999;

// A DTP51 line of three label/number pairs ("L 52.10 a -3.20 b 10.50"):
// exactly three numbers into lab, else 20711. Numbers that are no finite
// value (nan, inf, 1e999) are refused as well; a refused line leaves the
// caller's array (or spectrum) untouched, here and below.
StatusCode StripParseDTP51Line(const char* line, double lab[3]);
// A DTP41 line of three numbers (XYZ), else 20711.
StatusCode StripParseDTP41Xyz(const char* line, double xyz[3]);
// A DTP41 line of 31 percent values, 400 to 700 nm in 10 nm steps, as a
// 36-band spectrum: bands 2 to 32, the two bands below copied from band 2 and
// the three above from band 32, everything times 0.01; else 20711.
StatusCode StripParseDTP41Spectrum(const char* line, Spectrum* spectrum);
// A height attribute in centimetres as millimetres: a text that reads as one
// number above 0 and below 10 replaces height (the attribute's value x 10);
// false leaves it as it was.
bool StripReadHeight(const char* attribute, double* heightMm);
// The strip name of a patch label: the label with every trailing digit and
// blank removed ("A1" gives "A").
void StripNameFromLabel(char* label);
// The DTP51 strip definition for `patches` patches; 20003 when they do not
// fit its two digits (or are below 1).
StatusCode StripDTP51Definition(int32_t patches, char* out, size_t size);
// The DTP41 geometry command for `patches` patches and the heights in
// millimetres (in transmission the variant with the light table); 20003
// when the patches do not fit its three digits (or are below 1) or a height
// its four digits of hundredths of a millimetre.
StatusCode StripDTP41Geometry(int32_t patches, double patchHeightMm, double gapHeightMm, bool transmission,
                              char* out, size_t size);
// The run of `patches` "1" characters and CR that fills the DTP51's strip.
StatusCode StripDTP51Fill(int32_t patches, char* out, size_t size);
