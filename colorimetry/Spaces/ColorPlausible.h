// Whether numbers handed in as a colour describe a colour at all, on the
// scale the colour is measured on. Colours measured against a white (a print,
// a display normalised to its white: Y 100 for the white) keep within bounds
// far wider than any measured surface or display colour (a print's L* stays
// within 0..100, real surface colours keep a* and b* within about -170..150
// under D50, lights a little beyond). A light's own colour (an emission, Y
// its luminance in cd/m2) has no such bound on its level: a lamp of 20 000
// cd/m2 is as real as a dim display; only a luminance below 0 or a
// chromaticity no light has make it no colour. A white is any real colour
// of positive luminance, whatever its level. The rule refuses only numbers
// that no measurement can give (overflowed, mistyped or absurd values)
// before they are built into a document, a gamut or a mapping.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>
#include <string>

inline constexpr double kPlausibleLightnessMin = -50.0;
inline constexpr double kPlausibleLightnessMax = 200.0;
inline constexpr double kPlausibleOpponentLimit = 500.0;
// XYZ (white Y 100) below this is no colour either; the conversion to CIELAB
// would hide it, taking negative components as 0.
inline constexpr double kPlausibleXYZMin = -10.0;
// How far (in x and y) a light's chromaticity may lie outside the spectrum
// locus as the observers' 10 nm tables draw it: the locus between their
// bands bulges out by up to 0.015 (near 515 nm), and a measurement adds its
// noise.
inline constexpr double kPlausibleChromaticityTolerance = 0.02;

// The luminance a white may have: any light's, from the faintest the eye
// sees (about 1e-6 cd/m2) to beyond the sun's disk (1.6e9 cd/m2). Whites on
// the relative scale (Y 100) and every real white in cd/m2 (a display of
// 0.1, a lamp of 20 000) lie far inside; numbers such as 1e-300 or 1e300 are
// no light's, and the models would lose every colour against them.
inline constexpr double kPlausibleWhiteLuminanceMin = 1e-6;
inline constexpr double kPlausibleWhiteLuminanceMax = 1e10;

// The scale the colours of a document are measured on.
enum class ColorScale : uint8_t {
    kRelative,  // against a white of Y 100: prints, normalised displays
    kAbsolute,  // a light's own colour, Y in cd/m2: emissions, luminances
};

// Why numbers are no colour (kNone when they are one).
enum class ColorFault : uint8_t {
    kNone,
    kNotFinite,           // a value that is not a finite number
    kNoConversion,        // the code's values give no CIELAB or XYZ, or infinite ones
    kBelowXYZ,            // relative: X, Y or Z below kPlausibleXYZMin
    kLightness,           // relative: L* outside kPlausibleLightnessMin..Max
    kOpponent,            // relative: a* or b* beyond kPlausibleOpponentLimit
    kNegativeLuminance,   // absolute: Y below 0
    kUnrealChromaticity,  // absolute and whites: a chromaticity no light has
    kWhiteComponent,      // whites: X, Y or Z not above 0
    kWhiteLuminance,      // whites: Y outside kPlausibleWhiteLuminanceMin..Max
};

// Why the colour (the code's values; three for the colorimetric codes) is no
// colour on the scale. A code that is not colorimetric only needs its
// ColorGetChannelCount values finite. A colorimetric colour converts to
// CIELAB and XYZ under D50 with finite values; relative to a white it has no
// XYZ component below kPlausibleXYZMin, L* within kPlausibleLightnessMin..Max
// and a*, b* within +-kPlausibleOpponentLimit; as a light's own colour its Y
// is 0 or more and its chromaticity one that a light has (within the convex
// hull of the spectrum locus of the 2- and 10-degree observers, widened by
// kPlausibleChromaticityTolerance; X = Y = Z = 0 is the dark). Null values
// are kNotFinite.
ColorFault ColorFindFault(ColorDataType code, const double* values, ColorScale scale = ColorScale::kRelative);
// ColorFindFault() == kNone.
bool ColorIsPlausible(ColorDataType code, const double* values, ColorScale scale = ColorScale::kRelative);

// Why the colour cannot be a white point, the colour other colours are
// measured against: it is colorimetric (else kNoConversion), finite, its X,
// Y and Z above 0 (the models divide by them), its chromaticity one that a
// light has (within the hull itself: a white is no pure spectral light with
// an X or Z next to 0), and its Y a luminance that a light has
// (kPlausibleWhiteLuminanceMin..Max), whatever its level there (a display
// of 12 cd/m2 as a lamp of 20 000, or Y 100 on the relative scale).
ColorFault ColorFindWhiteFault(ColorDataType code, const double* values);
// ColorFindWhiteFault() == kNone.
bool ColorIsPlausibleWhite(ColorDataType code, const double* values);

// The words of a refusal, naming what was refused (a patch, a parameter:
// "Patch 3 (A3)", "The white"), its code and values, and why: "Patch 3 (A3),
// Lab 1e+30 0 0, is no colour: ...", "... is no white: ..." for a white.
std::string ColorFaultWords(ColorFault fault, const std::string& what, ColorDataType code, const double* values,
                            bool white = false);
// The subject of such words for a parameter: "The white", "The black", "The
// entry" (a colour typed into a calculator); the text of a patch, "Patch 3
// (A3)" (1-based index, label).
std::string ColorWhiteSubject();
std::string ColorBlackSubject();
std::string ColorEntrySubject();
std::string ColorPatchSubject(int32_t index, const char* label);

// 0 when the colour is one on the scale; else 20109, its words
// (ColorFaultWords) noted as the status's detail (StatusNoteDetail).
StatusCode ColorCheckPlausible(const std::string& what, ColorDataType code, const double* values,
                               ColorScale scale = ColorScale::kRelative);
// The same for a white (ColorFindWhiteFault).
StatusCode ColorCheckPlausibleWhite(const std::string& what, ColorDataType code, const double* values);
