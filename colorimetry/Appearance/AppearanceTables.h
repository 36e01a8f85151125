// The fixed matrices of RLAB and LLAB (defined in AppearanceTables.cpp),
// row-major 3 x 3. The inverses are the four-decimal tables, not computed
// inverses. RLAB's M is the von Kries (Hunt-Pointer-Estevez) and LLAB's the
// Bradford cone matrix of the chromatic adaptation.
#pragma once
#include "colorimetry/Adaptation/ChromaticAdaptationTables.h"

inline const double* const kRlabM = kAdaptationVonKriesMatrix;
extern const double kRlabMInverse[9];
extern const double kRlabR[9];
extern const double kRlabRInverse[9];
inline const double* const kLlabBradford = kAdaptationBradfordMatrix;
extern const double kLlabBradfordInverse[9];
