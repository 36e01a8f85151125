// Mapping whole data sets through a white and black point transformation:
// every patch in order, written back in place, with an optional chroma
// pre-compression of saturated colours before the transformation.
#pragma once
#include <cstdint>

#include "colordata/DataSet/DataSet.h"
#include "gamut/WhiteBlack/GamutTransformation.h"

// Creates the transformation of the kind and applies it to the set. The
// working space is the code the black and white values are given in (0 for
// the set's own); without values the set's darkest and lightest patches are
// used. 20003 for a kind without a transformation, for points that leave it
// undefined, or for a set holding a value that is not finite or beyond
// kPointSetLimit in size (the set then unchanged); else as GamutApplyToDataSet.
StatusCode GamutMapDataSet(ColorDataSet* set, int32_t kind, ColorDataType space, const double* black,
                           const double* white, uint8_t flag);

// Applies the transformation to every patch. A null set: 0. A null
// transformation, or one whose points leave it undefined: 20003 with nothing
// changed. The first failing read or store ends the loop with its status,
// the patches before it transformed. For a composite transformation each
// patch's mark becomes -1 when its colour was clipped, else 0.
StatusCode GamutApplyToDataSet(ColorDataSet* set, gamutTransformation* transformation);

// Softens saturated Lab colours: chroma up to 10 is kept, chroma 50 and above
// loses 20 %, with a smooth rise in between. out may be in.
void GamutPrecompressChroma(const double* in, double* out);
