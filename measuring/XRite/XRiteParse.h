// Readers of the X-Rite instruments' answers. Each works on its own copy of
// the text and reads numbers in the C locale (a decimal point, whatever the
// desktop's language); none changes the caller's values on failure.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

// The module names of the X-Rite instruments.
inline constexpr char kXRiteDTP41[] = "DeviceDTP41";
inline constexpr char kXRiteDTP41T[] = "DeviceDTP41T";
inline constexpr char kXRiteDTP51[] = "DeviceDTP51";
inline constexpr char kXRiteDTP938[] = "DeviceDTP938";
inline constexpr char kXRiteDTP92[] = "DeviceDTP92";
inline constexpr char kXRiteDTP92USB[] = "DeviceDTP92USB";
inline constexpr char kXRiteDTP22[] = "DeviceDTP22";
inline constexpr char kXRiteDTP500[] = "DeviceDTP500";

// The model named by an identification answer of a strip or spot reader:
// "DeviceDTP41", "DeviceDTP51" or "DeviceDTP92" (a later match winning);
// null when the answer holds no "X-Rite" or names none of them.
const char* XRiteStripModel(const char* answer);
// The model named by an identification answer for the Swatchbook and 528/530
// drivers (see TXRiteDTPDevice::Identify); null without "X-Rite" or a model.
const char* XRiteDtpModel(const char* answer);

// Three numbers of a line in which every character but digits, ',', '-' and
// '.' counts as a blank (a comma right after a number separates it from the
// next): the 938's "L=…/a=…/b=…" line and the Swatchbook's Lab answer. 20711
// when three numbers cannot be read.
StatusCode XRiteReadThreeNumbers(const char* text, double out[3]);
// Three values each behind a label token. With `trailingToken` a further
// token must follow the last value. 20711 when the text does not read so;
// with `checkLabels`, 20710 when the labels are not exactly "X", "Y", "Z".
StatusCode XRiteReadLabelledXYZ(const char* text, bool trailingToken, bool checkLabels, double out[3]);
// The Swatchbook's spectral answer: 31 label-value pairs for 400..700 nm,
// spread to the 36 bands (the end bands repeat the nearest measured one) and
// scaled by 0.01. 20711 when fewer pairs read.
StatusCode XRiteReadSpectrumPairs(const char* text, Spectrum* out);
// The 528/530 Lab result: "L*" number "a*" number "b*" number, commas read as
// decimal points; a status token "<nn>" and the prompt ">" may follow, any
// other token gives 20711.
StatusCode XRiteRead500Lab(const char* text, double out[3]);
// The 528/530 spectral result: pairs of a value and a wavelength "<n>nm" on
// the 10 nm grid from 380 to 730, up to 36, ended by "<00>" or the end of the
// text; values scaled by 0.01 and the bands outside the measured range filled
// from its ends. On an error (and for a text without any pair) 20711 and 36
// zeros.
StatusCode XRiteRead500Spectrum(const char* text, Spectrum* out);
