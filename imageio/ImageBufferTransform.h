// Pictures through an ICC transform: every row of a buffer runs through a
// precalculated table or a front-end transform into another buffer.
#pragma once
#include "imageio/ImageBuffer.h"

struct IccPrecalc;
struct IccTrafo;

// Converts source into destination (same height and width) row by row,
// through the precalculated table when one is given, else the front-end
// transform; both buffers' extra channels are skipped. The samples are of
// the transform's size (its data format, or the table's entry size): 8-bit
// transforms take buffers of 1 to 8 bits, 16-bit ones buffers of 9 to 16.
// 20003 when neither transform or either buffer (or its pixels) is missing,
// and when a buffer's samples are not of the transform's size or its colour
// channels are not the transform's on its side (an RGB destination of a CMYK
// transform), nothing written; 21502 when the sizes differ, 20704 when the
// transform takes another colour space than the source's. The progress
// callback gets row x 65535 / height after each row; a non-zero answer stops
// the run and becomes its status. A large picture is shared out among the
// cores the process may use when the engine is the program's own; the rows
// are then counted as they are finished, and only the calling thread reports
// them. The result is the same on any number of threads.
StatusCode ImageBufferTransform(ImageBuffer* source, ImageBuffer* destination, const IccPrecalc* precalc,
                                IccTrafo* trafo, ImageProgressProc progress, intptr_t user);
// The same into a new buffer of the source's height, width and bits, without
// extra channels, in the transform's destination space; handed out on
// success only (*out stays null otherwise). A source the transform does not
// read is refused (20003) before a buffer is made.
StatusCode ImageBufferTransformNew(ImageBuffer* source, ImageBuffer** out, const IccPrecalc* precalc,
                                   IccTrafo* trafo, ImageProgressProc progress, intptr_t user);
