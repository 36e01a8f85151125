// Reader of the program's own single-file DCS 2.0 EPS charts: the plate table
// in the master's "%%PlateFile:" comments gives where each plate lies, and
// each plate's "%ImageData:" comment and start marker lead to its 8-bit grey
// image data (binary or hexadecimal text). Plate n becomes channel n of an
// n-colour picture holding ink amounts (255 minus the file's grey value).
// Anything else, a general EPS or PostScript file included, is refused.
#pragma once
#include "foundation/Files/FileSpec.h"
#include "foundation/Streams/Streams.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageProgress.h"

#include <cstdint>

// The most plates a file may list: 15 colour channels plus extra channels.
// Pictures are saved as TIFF, which counts the samples of a pixel in 16 bits,
// so a picture of more channels could never be saved again.
inline constexpr int32_t kEpsDcsMaxPlates = 65535;

// Reads the file into *buffer, which is created when it holds null (21002 when
// that fails). 2 to 14 plates give '2CLR' to 'ECLR', 15 and more 'FCLR' with
// the plates beyond 15 as extra channels. On failure the buffer is freed and
// *buffer set to null. 20207 without "%!PS-Adobe"; 20203 for no or one plate,
// a malformed plate line, more than kEpsDcsMaxPlates plates, plates that
// share bytes with one another or lie before the end of the plate table, or
// plates of different sizes; 20208 for plate offsets or lengths that are
// negative, lie beyond the file or overflow, for a plate too short for the
// pixels of one channel, and for plate data cut short or invalid; 21002 for a
// picture beyond the image buffer's limit. Comments count only at the start
// of a line. A non-zero answer of the progress callback (after each plate)
// stops the read and is returned.
StatusCode EpsDcsFileRead(ImageBuffer** buffer, const FileSpec* spec, ImageProgressProc progress, intptr_t user);

// Reads the plate whose first byte is the stream's position into channel plate
// of every pixel; plateEnd is the offset just past the plate. The first plate
// read sizes the buffer (its colour space and extra channels must be set).
// 20003 for a null stream or buffer or a channel the buffer does not have.
StatusCode EpsPlateRead(SpecialFile* stream, ImageBuffer* buffer, int32_t plate, int32_t plateEnd);
