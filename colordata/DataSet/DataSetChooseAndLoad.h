// Loading a measurement data set from a file the user picks.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"

// Asks for a measurement text file (open dialog, prompt as title or null) and
// reads it with DataSetReadStream (wanted 0: the file's own space). On
// success *outSet holds the new set, owned by the caller; null otherwise.
// 20002 when the user cancels, 21524 without a file dialog, the statuses of
// opening and reading the file; 20003 for a null out address.
StatusCode DataSetChooseAndLoad(const char* prompt, ColorDataType wanted, bool names, bool scrambled,
                                ColorDataSet** outSet);
// The same for a light source chosen as illumination: the file's spectra
// read as emission (DataSetReadEmissionStream).
StatusCode DataSetChooseAndLoadEmission(const char* prompt, ColorDataSet** outSet);
