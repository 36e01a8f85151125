// The developers' run of the table engine (VANTARIS_TEST_TABLE_ENGINE, see
// TestMode.h): a precalculated transform built by the table engine from a
// property-list text, a measurement file's device set through it.
#pragma once
#include "foundation/System/StatusCode.h"

// Keys of the text: Source, Destination (profile paths), Intent,
// KPassLevel, AxisPassLevel, CornerAnchoringOff, CornerRadius,
// ChromaGainStrength, SeparationMethod, BlackStart, MaxBlack, TotalInkLimit
// (the parameter block's fields), Quality (precalculation quality code),
// Input (measurement file with device values) and Output (where the
// converted set is written as measurement text).
StatusCode TableEngineRunFile(const char* path);
