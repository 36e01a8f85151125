// Colour-swatch files in the published ACO form: a version 1 block of colours
// followed by a version 2 block of the same colours with names.
#pragma once
#include <cstdio>

#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"

// Writes every patch of the set to the open stream: RGB and CMYK sets as
// themselves, every colorimetric set as Lab. 20704 for any other space
// (nothing written); the first failure of reading a patch colour, of a colour
// that is no finite number (20003, also a Lab the conversion makes so) or of
// writing (3004) ends the file there.
StatusCode WriteAcoSwatches(FILE* stream, const ColorDataSet* set);
