// The common shape of the raster codecs: the image information exchanged with
// readers and writers, the source information a reader hands to a writer of
// the same format, and the reader and writer base classes with their
// factories.
//
// Reader order: Open, optionally SetMessageCallback, ReadHeader, ReadRows
// until every row is read (rows from the top, samples interleaved), FinishRead,
// Close, Release. Writer order: Open, optionally SetMessageCallback,
// WriteHeader, WriteRows for every row, FinishWrite, Close, Release. Close may
// follow a failure at any step and frees whatever exists; the stream belongs
// to the caller.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Objects/BasicObject.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"
#include "foundation/Streams/Streams.h"

#include <cstdarg>
#include <cstdint>

// File-type codes of the codecs.
inline constexpr int32_t kImageFileTiff = 0;
inline constexpr int32_t kImageFileJpeg = 2;
inline constexpr int32_t kImageFileScitexCT = 12;
inline constexpr int32_t kImageFilePng = 15;
inline constexpr int32_t kImageFileBmp = 18;
// The program's own EPS/DCS charts, read by their own route (no reader object).
inline constexpr int32_t kImageFileEpsDcs = 24;

// Resolution units of ImageFileInfo.
inline constexpr int32_t kImageUnitPerMillimetre = 0;
inline constexpr int32_t kImageUnitPerInch = 1;
inline constexpr int32_t kImageUnitNone = 2;
inline constexpr int32_t kImageUnitUnknown = 666;

struct ImageFileInfo {
    ColorDataType colorSpace;
    uint32_t width;
    uint32_t height;
    uint32_t samplesPerPixel;   // colour channels plus extra channels
    uint32_t bitsPerSample;
    int32_t resolutionUnit;     // kImageUnit...
    double xResolution;         // pixels per unit
    double yResolution;
    uint32_t orientationFlags;  // to apply after reading; 8 = rows arrive bottom-up
    uint32_t profileLength;     // bytes of an embedded ICC profile, 0 for none
    uint8_t* profileData;       // a reader's own copy, freed in FinishRead
};

// Sets every field to 0; null is ignored.
void ImageFileInfoClear(ImageFileInfo* info);

// The pair a reader hands out so that a writer of the same format can carry
// the data the program does not interpret; (-1, null) before a reader fills
// it. The data belong to the reader and live until its Close.
struct ImageSourceInfo {
    int32_t fileType = -1;
    void* data = nullptr;
};

// Receives the messages of the libraries a codec uses (printf-style).
using ImageMessageProc = void (*)(intptr_t user, const char* format, va_list arguments);
// Passes a message to the callback when there is one.
void ImageMessageEmit(ImageMessageProc callback, intptr_t user, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

class TImageReader : public TBasicObject {
public:
    // Stores the stream and, when asked for, resets the source information.
    virtual StatusCode Open(TFile* stream, ImageSourceInfo* outSource);
    virtual StatusCode SetMessageCallback(ImageMessageProc callback, intptr_t user);
    // Stores the record and clears its profile fields; 20003 for null.
    virtual StatusCode ReadHeader(ImageFileInfo* info);
    virtual StatusCode ReadRows(uint8_t* pixels, uint32_t rowCount) = 0;
    // How many rows one ReadRows call should ask for: a reader that decodes
    // the whole image before it can deliver a row says its height.
    virtual uint32_t RowsPerRead() const { return 1; }
    virtual StatusCode FinishRead() = 0;
    virtual StatusCode Close() = 0;

protected:
    TFile* stream_ = nullptr;
    ImageFileInfo* info_ = nullptr;
    ImageMessageProc messageCallback_ = nullptr;
    intptr_t messageUser_ = 0;
};

class TImageWriter : public TBasicObject {
public:
    // Stores the stream and the source information, forgets the record.
    virtual StatusCode Open(TFile* stream, const ImageSourceInfo* source, const PropertyList* options);
    virtual StatusCode SetMessageCallback(ImageMessageProc callback, intptr_t user);
    // Stores the record and clears its orientation flags; 20003 for null.
    virtual StatusCode WriteHeader(ImageFileInfo* info);
    virtual StatusCode WriteRows(const uint8_t* pixels, uint32_t rowCount) = 0;
    virtual StatusCode FinishWrite() = 0;
    virtual StatusCode Close() = 0;

protected:
    TFile* stream_ = nullptr;
    ImageFileInfo* info_ = nullptr;
    const ImageSourceInfo* source_ = nullptr;
    ImageMessageProc messageCallback_ = nullptr;
    intptr_t messageUser_ = 0;
};

// The reader or writer object for a file-type code, with a reference count of
// 1; the caller gives it back with Release. 21506 for a code without a codec,
// 21002 when the object cannot be allocated; *out is then null.
StatusCode ImageReaderCreate(int32_t fileType, TImageReader** outReader);
StatusCode ImageWriterCreate(int32_t fileType, TImageWriter** outWriter);
// 20506 for a picture without pixels (a side of 0): no format stores one that
// its readers take back, and writing it would replace a file with nothing.
StatusCode ImageSizeWritable(uint64_t width, uint64_t height);
// Writes all count bytes; 3004 when the stream takes fewer.
StatusCode ImageStreamWriteAll(TFile* stream, const void* data, uint32_t count);
// Release when the object is not null.
void ImageCodecRelease(TBasicObject* codec);
