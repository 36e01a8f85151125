// The black-curve step of the separation methods, shared by the method
// dispatch and the settings that own the curve operations. Internal.
#pragma once

struct SepSettings;

// The black the record's curve makes of K: false when the record has no
// curve of more than one point, no curve operations are installed, or the
// working copy cannot be allocated.
bool SepRemapBlackByCurve(const SepSettings* settings, double K, double* remapped);
