// A colour transform of the LT objects applied to an 8-bit image, pixel by
// pixel, from a source image into a destination image of the same size.
#pragma once
#include "colorimetry/LT/LTTrafo.h"
#include "imageio/ImageBuffer.h"

// Every pixel of source (with its extra channels) goes through the
// transform's ApplyBytes with the source's colour space and is written into
// the same position of destination; the first failure ends the run and is
// returned. 20003 for a missing transform or image, images without pixels,
// images of different sizes, or an image that is not 8 bits per sample.
LTStatus LTApplyToImage(LTColorTrafo* trafo, ImageBuffer* source, ImageBuffer* destination);
