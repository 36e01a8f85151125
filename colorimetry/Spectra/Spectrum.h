// Plain functions over 36-band spectra: tristimulus integration against an
// illuminant and an observer, illuminants of a colour temperature and the
// correlated colour temperature, spectral and status densities, and plausible
// spectra for a colour (fixed basis, fitted box model, nearest samples).
#pragma once
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

// An observer: three 36-sample weighting tables (x-bar, y-bar, z-bar). The
// built-in ones are compared by their table pointers.
struct SpectralObserver {
    const double* x;
    const double* y;
    const double* z;
};

// The 2-degree observer (the default wherever an observer may be null), the
// 10-degree observer, and the Hunt-Pointer-Estevez cone weights on the same
// scale (no function here uses the last).
extern const SpectralObserver kObserver2Degree;
extern const SpectralObserver kObserver10Degree;
extern const SpectralObserver kObserverEstevez;

// The sum of the 2-degree y-bar table divided by 100: the scale of the
// absolute integration, the same for every observer.
inline constexpr double kSpectrumAbsoluteScale = 0.729831371609357;

// The D50 illuminant (the default wherever an illuminant may be null) and the
// equal-energy illuminant E (100 everywhere).
extern const Spectrum kIlluminantD50;
extern const Spectrum kIlluminantE;

// Standard illuminants from the published tables, relative to 100 at 560 nm:
// daylight D55, D65, D75, tungsten A, the CIE table C, and the fluorescent
// F2, F7, F8 and F11 as 10 nm band values.
extern const Spectrum kIlluminantD55;
extern const Spectrum kIlluminantD65;
extern const Spectrum kIlluminantD75;
extern const Spectrum kIlluminantA;
extern const Spectrum kIlluminantC;
extern const Spectrum kIlluminantF2;
extern const Spectrum kIlluminantF7;
extern const Spectrum kIlluminantF8;
extern const Spectrum kIlluminantF11;
// Daylight D70; the D50 simulator booth "Normlight" (the F8 band values);
// the white of a colour monitor's phosphors.
extern const Spectrum kIlluminantD70;
const Spectrum& IlluminantNormlight();
extern const Spectrum kIlluminantPhosphors;

// Four 36-sample density weighting tables in channel order: red (cyan
// density), green (magenta), blue (yellow), visual (black). Every row sums
// to 1, so a flat reflectance of 10^-d has density d in every channel.
struct DensityFilterSet {
    double weights[4][kSpectrumBands];
};

// The built-in sets, recognised by identity: ANSI status A, ANSI status T
// (the default wherever a set may be null), DIN 16536 and DIN narrow band.
enum DensityFilterSetIndex { kDensityFiltersAnsiA = 0, kDensityFiltersAnsiT, kDensityFiltersDin,
                             kDensityFiltersDinNB, kDensityFilterSetCount };
extern const DensityFilterSet kDensityFilterSets[kDensityFilterSetCount];
inline const DensityFilterSet* DensityFilterSetDefault()
{
    return &kDensityFilterSets[kDensityFiltersAnsiT];
}

// The three-basis spectral model: three basis spectra, the matrix whose
// columns are their XYZ (D50, 2 degrees), and its inverse (row-major).
struct SpectrumModel {
    Spectrum basis[3];
    double xyz[9];
    double inverse[9];
};

// Integration. XYZ = 100 * sum(R S xbar) / sum(S ybar) and so on; the white
// (may be null) is the same for R = 1, with Y exactly 100. A null illuminant
// is D50, a null observer the 2-degree one. 0, or 20703 for a null
// reflectance or output.
StatusCode SpectrumToXYZ(const Spectrum* reflectance, const Spectrum* illuminant,
                         const SpectralObserver* observer, double* xyz, double* whiteXYZ = nullptr);
// SpectrumToXYZ, then ColorConvertCIE from 'XYZ ' to the code; its status.
StatusCode SpectrumToColor(const Spectrum* reflectance, const Spectrum* illuminant,
                           const SpectralObserver* observer, ColorDataType code, double* out);
// An emission integrated against E, times kSpectrumAbsoluteScale: with the
// 2-degree observer X = sum(E xbar) (cd/m2 for an emission in mW/(sr m2 nm)).
// 0, or 20703 for null arguments.
StatusCode SpectrumToXYZAbsolute(const Spectrum* emission, const SpectralObserver* observer, double* xyz);
StatusCode SpectrumToColorAbsolute(const Spectrum* emission, const SpectralObserver* observer,
                                   ColorDataType code, double* out);
// The white of an emission: its sums against the observer, scaled to
// Y = 100. 20703 when any of the three sums is below 1 (or for null).
StatusCode SpectrumWhiteXYZ(const Spectrum* emission, const SpectralObserver* observer, double* xyz);

// Copy, and the product band by band (out may be an input). 20703 for null.
StatusCode SpectrumCopy(const Spectrum* source, Spectrum* destination);
StatusCode SpectrumMultiply(const Spectrum* a, const Spectrum* b, Spectrum* out);
// 1 when every band differs by at most the tolerance; 0 otherwise or for null.
int SpectrumEquals(const Spectrum* a, const Spectrum* b, double tolerance);

// The 36 bands from samples taken at other wavelengths (in nm, rising, none
// twice): each band by linear interpolation between the samples on either
// side of it, and a band outside the samples' range takes the nearest end
// sample, as is usual for bands a measurement did not cover. 20003 for null
// arguments, fewer than two samples, wavelengths that do not rise, or samples
// that all lie outside 380..730 nm.
StatusCode SpectrumFromSamples(int32_t count, const double* wavelengths, const double* values, Spectrum* out);
// The 36 bands of an emission spectrum (a light source) from its samples.
// Samples closer than the bands (a 5 nm or 1 nm file) give each band the
// mean over its 10 nm (from 5 nm below its wavelength to 5 nm above, as far
// as the samples reach) of the spectrum they make by linear interpolation,
// so that the energy of a line between two band wavelengths stays in the
// bands; samples 10 nm or more apart, and bands beyond the samples, are
// taken as SpectrumFromSamples takes them. The same failures.
StatusCode SpectrumFromEmissionSamples(int32_t count, const double* wavelengths, const double* values, Spectrum* out);

// The blackbody at the temperature in kelvin, 100 at 560 nm exactly. 20703
// for a null spectrum or a temperature <= 0.
StatusCode SpectrumPlanck(Spectrum* out, int32_t kelvin);
// The blackbody below 4000 K, CIE daylight (not normalised) from 4000 K with
// the daylight coefficients interpolated in their table and held at its ends.
StatusCode SpectrumOfTemperature(Spectrum* out, int32_t kelvin);
// The 2-degree white (Y = 100) of the illuminant of the temperature.
StatusCode ColorTemperatureWhite(double* xyz, int32_t kelvin);
// The correlated colour temperature: the temperature of 1000 to 24900 K in
// 100 K steps whose white lies nearest in CIE 1960 (u, v); 5000 when none is
// usable. Never fails.
int32_t ColorTemperatureOf(ColorDataType code, const ColorValue& value);

// Density spectrum -log10 R (4.0 below R = 0.0001), and back R = 10^-D.
// 0, or 20703 for null. The output may be the input.
StatusCode SpectrumToDensitySpectrum(const Spectrum* reflectance, Spectrum* densities);
StatusCode SpectrumFromDensitySpectrum(const Spectrum* densities, Spectrum* reflectance);
// The four status densities: the density spectrum weighted by each row of the
// set (null: the default set). 0, or 20703 for a null reflectance or output.
StatusCode SpectrumToStatusDensities(const Spectrum* reflectance, const DensityFilterSet* set,
                                     double* densities);
// The status densities of the spectrum that SpectrumFromColor makes.
StatusCode ColorToDensity(ColorDataType code, const ColorValue& value, const DensityFilterSet* set,
                          double* densities);
// The density spectrum d0 T0 + d1 T1 + d2 T2 + d3 T3 of the built-in density
// basis. 0, or 20703 for null.
StatusCode SpectrumFromDensities(const double* densities, Spectrum* out);
// That density spectrum as a reflectance under D50 and 2 degrees, in the
// code; the triple is left as it was when the conversion fails.
void ColorFromDensities(const double* densities, ColorDataType code, double* out);

// A spectrum or the four densities of a code: colorimetric codes by the
// integration (D50, 2 degrees), 'dens' by the default status densities, any
// other code through ColorConvert from XYZ. out->type becomes the code.
StatusCode SpectrumToColorValue(const Spectrum* spectrum, ColorDataType code, ColorValue* out);

// 0.01 (X B0 + Y B1 + Z B2) of the built-in colour basis; the status of the
// conversion to XYZ (the spectrum is written only on success).
StatusCode SpectrumFromColor(ColorDataType code, const ColorValue& value, Spectrum* out);
// Builds the red, green and blue box spectra of the model, their XYZ matrix
// and its inverse, which is also copied to inverse (may be null).
StatusCode SpectrumModelInit(SpectrumModel* model, double* inverse);
// w = inverse x XYZ of the colour, spectrum = w0 B0 + w1 B1 + w2 B2.
StatusCode SpectrumFromColorModel(ColorDataType code, const ColorValue& value, const Spectrum* basis,
                                  const double* inverse, Spectrum* out);
// The affine fit through the four table entries nearest in XYZ, evaluated at
// the colour. xyz holds three values per entry. 20703 for fewer than four
// entries; the inversion's status when the four lie in one plane.
StatusCode SpectrumFromColorNeighbours(ColorDataType code, const ColorValue& value, const Spectrum* spectra,
                                       const double* xyz, int32_t count, Spectrum* out);

// Reads the sample file "Spc.txt" of the sample folder: after the token
// "BEGIN_DATA", entries of a name and 36 numbers up to "END_DATA", at most
// *count (in: capacity) of them; stores each spectrum and its XYZ (D50,
// 2 degrees; three values per entry) and sets *count to the number stored.
// 20206 when the file is missing, 20203 when an XYZ computation failed,
// 20703 for null arguments.
StatusCode SpectrumLoadSampleFile(Spectrum* spectra, double* xyz, int32_t* count);
// The folder "Spc.txt" is read from: the program folder unless a folder was
// set here (tests use this; null returns to the program folder).
void SpectrumSetSampleFolder(const char* folder);
