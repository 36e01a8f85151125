// The black-curve step of the separation methods, shared by the method
// dispatch and the settings that own the curve operations. Internal.
#pragma once

struct SepSettings;

// The black the record's curve makes of K for a colour whose grey component
// is `grey`: false when the record has no curve of more than one point or no
// curve operations are installed.
bool SepRemapBlackByCurve(const SepSettings* settings, double K, double grey, double* remapped);
