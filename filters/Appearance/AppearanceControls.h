// What the colour appearance filters and the colour calculator share: the
// white-point, medium and surround choosers, and the check that viewing
// conditions and whites can be put through the appearance models at all.
#pragma once
#include "colorimetry/Appearance/ColorAppearance.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>

class TChooser;

// The entries "D50", "D65", "A", "C", "Ideal" with the given one (from 1)
// selected.
void AppearanceFillWhiteChooser(TChooser& chooser, int32_t selection);
// "Reflective", "Emissive", "Transmissive", selection 1.
void AppearanceFillMediumChooser(TChooser& chooser);
// "Bright", "Medium", "Dark", selection 1.
void AppearanceFillSurroundChooser(TChooser& chooser);

// The white of a white chooser's entry (1 to 5) into white; 20002 for any
// other entry (white unchanged).
StatusCode AppearanceChosenWhite(int32_t entry, double* white);
// The medium code of a medium chooser's entry. The chooser lists emissive
// before transmissive while the models number them the other way round, so
// the entry is mapped by meaning; anything else is reflective.
int32_t AppearanceMediumOfEntry(int32_t entry);

// 0 when the white (XYZ) can be a white (ColorCheckPlausibleWhite): a real
// colour with X, Y and Z above 0, as the models divide by them, at any level
// (a display of 12 cd/m2 as a lamp); else 20109, with words naming it and
// why noted as the status's detail.
StatusCode AppearanceCheckWhite(const double* white);
// 0 when the conditions' white is a white (else as AppearanceCheckWhite) and
// the adapting luminance and the background are finite and above 0 (else
// 20003).
StatusCode AppearanceCheckConditions(const ViewingConditions& conditions);
