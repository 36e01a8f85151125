// The image-file front end: the one way pictures enter and leave the program
// as files. The file type is recognised by content and the route for that
// type fills or writes an ImageBuffer. A failed read never hands out a
// buffer; a failed write never leaves a half-written file (files are written
// beside the target and renamed over it only when complete).
#pragma once
#include "foundation/Files/FileSpec.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageProgress.h"

#include <cstdint>

// Write kinds of ImageFileWrite.
inline constexpr int32_t kImageWriteTiff = 0;
inline constexpr int32_t kImageWriteJpeg = 2;

// A new buffer filled from the file; *outBuffer is null on failure. 3001 for
// a null spec, 20203 for a type without a route.
StatusCode ImageFileRead(const FileSpec* spec, ImageBuffer** outBuffer, ImageProgressProc progress, intptr_t user);
// Reads a TIFF or JPEG scaled down to fit maxWidth x maxHeight (never enlarged, the
// aspect ratio kept); other files, and files whose header cannot be queried,
// at full size. The buffer is created when *buffer is null; on failure it is
// freed and *buffer set to null.
StatusCode ImageFileReadScaled(const FileSpec* spec, ImageBuffer** buffer, int32_t maxWidth, int32_t maxHeight,
                               ImageProgressProc progress, intptr_t user);
// Reads into buffer, whose height and width on entry are the largest size
// wanted, cutting margins (fractions 0 to below 0.5 of the width and height)
// on each side. On any failure the buffer is freed.
StatusCode ImageFileReadSampled(const FileSpec* spec, ImageBuffer* buffer, double horizontalMargin,
                                double verticalMargin, ImageProgressProc progress, intptr_t user);
// Writes an 8-bit buffer as TIFF (kind 0) or JPEG (kind 2). 20003 for a null buffer, 20005 for
// a buffer that is not 8-bit, 3001 for a null path, 20203 for a kind without
// a route.
StatusCode ImageFileWrite(const char* path, ImageBuffer* buffer, int32_t kind, ImageProgressProc progress,
                          intptr_t user);
// Colour space, width and height from the header (each out may be null).
StatusCode ImageFileGetInfo(const FileSpec* spec, ColorDataType* outColorSpace, int32_t* outWidth,
                            int32_t* outHeight);
// Reads through the reader object of a file type (21506 without one) and
// applies the orientation it asks for.
StatusCode ImageFileReadWithReader(int32_t fileType, ImageBuffer* buffer, const FileSpec* spec,
                                   ImageProgressProc progress, intptr_t user);

// The TIFF routes of the front end. On failure the buffer keeps no pixels.
StatusCode TiffFileRead(const FileSpec* spec, ImageBuffer* buffer, ImageProgressProc progress, intptr_t user);
StatusCode TiffFileReadSampled(const FileSpec* spec, ImageBuffer* buffer, double horizontalMargin,
                               double verticalMargin, ImageProgressProc progress, intptr_t user);
StatusCode TiffFileWrite(const char* path, ImageBuffer* buffer, ImageProgressProc progress, intptr_t user);
// Grey-as-light is reported as 'GRAY', 'LabS' as it is; 20501 when the
// first directory cannot be read.
StatusCode TiffFileGetInfo(const FileSpec* spec, ColorDataType* outColorSpace, int32_t* outWidth,
                           int32_t* outHeight);

// The JPEG routes of the front end. 20204 when the file cannot be opened,
// 20208 when it cannot be decoded, 21401 for colour spaces other than grey,
// RGB and CMYK. A read stopped by a cancel (20002) leaves no pixels.
StatusCode JpegFileRead(const FileSpec* spec, ImageBuffer* buffer, ImageProgressProc progress, intptr_t user);
StatusCode JpegFileReadSampled(const FileSpec* spec, ImageBuffer* buffer, double horizontalMargin,
                               double verticalMargin, ImageProgressProc progress, intptr_t user);
// Writes the colour channels (extra channels are skipped) with libjpeg's
// defaults: no density and no profile.
StatusCode JpegFileWrite(const char* path, ImageBuffer* buffer, ImageProgressProc progress, intptr_t user);
StatusCode JpegFileGetInfo(const FileSpec* spec, ColorDataType* outColorSpace, int32_t* outWidth,
                           int32_t* outHeight);
