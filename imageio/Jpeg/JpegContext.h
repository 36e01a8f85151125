// The two contexts that turn libjpeg's scanline interface into a byte
// interface: decoding hands the image out one byte at a time, fed by a byte
// reader; encoding takes the image one sample at a time and hands the
// compressed file to a byte writer. Around libjpeg they add error recovery
// by a long jump back into the context, libjpeg's messages routed to a
// message callback, the ICC profile carried in APP2 "ICC_PROFILE" markers and
// the data of an APP13 marker kept for rewriting.
//
// libjpeg reports errors by a long jump, so every function that calls into
// it keeps no object with a destructor in its frame; the contexts are plain
// records.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"
#include "imageio/ImageCodec.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

// The next byte (0 to 255), or -1 at the end.
using JpegByteReader = int (*)(intptr_t user);
// Up to `capacity` bytes into out; fewer only at the end of the data. When a
// context has one, it fills libjpeg's input with it instead of byte by byte.
using JpegBlockReader = size_t (*)(intptr_t user, uint8_t* out, size_t capacity);
// Takes one byte; a non-zero status ends the compression as a libjpeg error.
using JpegByteWriter = StatusCode (*)(intptr_t user, int byte);
// Optional memory callbacks; without them the fixed-memory functions are used.
using JpegAllocProc = void* (*)(intptr_t user, size_t count);
using JpegReleaseProc = void (*)(intptr_t user, void* block);

// The memory callbacks of a context; without them the fixed-memory
// functions are used.
struct JpegMemory {
    JpegAllocProc alloc;
    JpegReleaseProc release;
    intptr_t user;
};
void* JpegMemoryAllocate(const JpegMemory& memory, size_t count);
// Null is ignored.
void JpegMemoryRelease(const JpegMemory& memory, void* block);

// libjpeg's error manager with the jump back into the context that armed it.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    ImageMessageProc messages;
    intptr_t messageUser;
    StatusCode status;  // what the jump reports (20208, or 21002 without memory)
};

// libjpeg's standard error manager whose fatal errors pass their message on
// and jump back to manager->jump, and whose messages go to the callback as
// "%s\n" (at most 200 characters).
jpeg_error_mgr* JpegErrorManagerInit(JpegErrorManager* manager, ImageMessageProc messages, intptr_t messageUser);

struct JpegDecodeContext {
    JpegByteReader reader;
    intptr_t readerUser;
    JpegBlockReader blockReader;  // over the same data as reader; may be null
    JpegMemory memory;
    JpegErrorManager error;
    jpeg_decompress_struct info;
    jpeg_source_mgr* source;
    uint8_t* row;
    size_t rowSize;
    size_t rowPosition;
    uint32_t rowsRead;  // rows decoded or passed over; the last decoded is in the row buffer
    uint32_t width;
    uint32_t height;
    uint32_t components;
    bool created;    // the decompression object exists
    bool started;
    bool finished;   // all rows read, or an error
    bool endOfData;
    bool cancelled;  // finishing is skipped
    StatusCode status;  // the first failure; 0 while decoding goes well
    // ICC assembly.
    uint32_t iccCount;
    uint32_t iccNext;
    uint32_t iccStored;
    uint32_t iccSize;
    uint8_t* icc;
    bool iccDropped;
    // APP13.
    uint32_t app13Length;
    uint8_t* app13;
};

// How the encoder is set up beyond libjpeg's defaults.
struct JpegWriteSettings {
    bool density = false;  // a JFIF density is given
    int densityUnit = 0;   // 0 aspect ratio only, 1 per inch, 2 per centimetre
    uint16_t xDensity = 1;
    uint16_t yDensity = 1;
    int quality = -1;      // -1 keeps libjpeg's default
    bool progressive = false;
    const uint8_t* app13 = nullptr;
    uint32_t app13Length = 0;
    const uint8_t* profile = nullptr;
    uint32_t profileLength = 0;
};

struct JpegEncodeContext {
    JpegByteWriter writer;
    intptr_t writerUser;
    JpegMemory memory;
    JpegErrorManager error;
    jpeg_compress_struct info;
    jpeg_destination_mgr* destination;
    uint32_t width;
    uint32_t height;
    uint32_t components;
    J_COLOR_SPACE colorSpace;
    uint8_t* row;
    size_t rowFill;
    uint32_t rowsWritten;
    bool created;
    bool started;
    bool finished;
    StatusCode status;
};

// libjpeg's colour-space code of a colour space (0 for anything but grey,
// RGB and CMYK) and the colour space of libjpeg's output code (0 for others).
int JpegColorSpaceCode(ColorDataType colorSpace);
ColorDataType JpegColorDataType(int code);

// Decoding. Create: 21002 without memory, nothing is read yet.
StatusCode JpegReaderCreate(JpegDecodeContext** outContext, JpegByteReader reader, intptr_t readerUser,
                            JpegAllocProc alloc, JpegReleaseProc release, intptr_t allocUser,
                            ImageMessageProc messages, intptr_t messageUser);
// The first call reads the header and starts decompression; every call
// decodes one row into the row buffer. 20208 on any libjpeg error (finished
// is then set), 21002 without memory, 0 otherwise (also once all is read).
StatusCode JpegReadNextRow(JpegDecodeContext* context);
// Makes row `index` the one in the row buffer (setting up first when
// nothing is started). The rows between the current one and it are passed
// over: libjpeg reads their data but turns whole row groups into no pixels,
// so a read that keeps a few rows of a large picture costs little more than
// those rows. 20208 for a row the picture does not have, after the end or
// on a libjpeg error; 20003 for a row already passed.
StatusCode JpegReadRow(JpegDecodeContext* context, uint32_t index);
// The next byte of the image in row order, -1 after the last byte; handing
// out the last byte ends the decompression.
int JpegReadByte(JpegDecodeContext* context);
// Ends (unless cancelled) and destroys the decompression; the profile and
// the APP13 data survive until JpegReaderFree.
void JpegReadFinish(JpegDecodeContext* context);
void JpegReaderFree(JpegDecodeContext* context);

// Encoding. Create: allocates the context and the row buffer (21002 without
// memory); 21401 for a colour space libjpeg does not take, 20506 for a
// picture without pixels.
StatusCode JpegWriterCreate(JpegEncodeContext** outContext, JpegByteWriter writer, intptr_t writerUser,
                            JpegAllocProc alloc, JpegReleaseProc release, intptr_t allocUser,
                            ImageMessageProc messages, intptr_t messageUser, uint32_t width, uint32_t height,
                            ColorDataType colorSpace);
// Sets libjpeg up with the settings and starts compression, then writes the
// APP13 and ICC markers the settings hold. 20208 on a libjpeg error; a
// second call does nothing.
StatusCode JpegWriteStart(JpegEncodeContext* context, const JpegWriteSettings* settings);
// Appends one sample; a full row is written with JpegWriteRow.
StatusCode JpegWritePushByte(JpegEncodeContext* context, int sample);
// Writes the row buffer as one scanline (starting compression with
// libjpeg's defaults first when nothing started it); after the last row the
// compression is finished and destroyed. 20208 on a libjpeg error.
StatusCode JpegWriteRow(JpegEncodeContext* context);
void JpegWriterFree(JpegEncodeContext* context);
// Writes the profile as APP2 markers of at most 65519 profile bytes each,
// after compression has started. A profile needing more than 255 markers
// cannot be numbered: it is not embedded and a warning goes to the message
// callback. A null profile or length 0 writes nothing.
StatusCode JpegWriteIccMarkers(j_compress_ptr info, const uint8_t* profile, uint32_t length);

// Byte reader and writer over the program's streams (the user value is the
// TFile); the reader answers -1 unless exactly one byte came.
int StreamReadByte(intptr_t stream);
StatusCode StreamWriteByte(intptr_t stream, int byte);
