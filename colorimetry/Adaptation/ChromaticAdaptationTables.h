// The cone-response matrices of the chromatic adaptation (defined in
// ChromaticAdaptationTables.cpp), row-major 3 x 3, from XYZ to cone space.
#pragma once

extern const double kAdaptationSharpMatrix[9];
extern const double kAdaptationBradfordMatrix[9];
extern const double kAdaptationCMCCAT2000Matrix[9];
extern const double kAdaptationVonKriesMatrix[9];
extern const double kAdaptationXYZScalingMatrix[9];
extern const double kAdaptationCAT02Matrix[9];
