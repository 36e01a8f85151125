// The data files of the spectral filters live in the program folder.
#pragma once
#include "foundation/System/StatusCode.h"

// The path of a data file: in the program folder unless a folder was set
// here (tests use this; null returns to the program folder).
StatusCode SpectralDataPath(const char* name, char* path);
void SpectralSetDataFolder(const char* folder);
