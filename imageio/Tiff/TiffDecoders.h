// The strip decoders of compressed TIFF strips: LZW (optionally with the
// horizontal predictor) and PackBits. One decoder serves every strip of an
// image; the caller positions the stream at a strip and resets the decoder
// with the strip's byte count.
//
// Read contract: on entry *count is the capacity, rounded down to whole
// pixels; bytes are decoded until that many are stored or the strip ends. On
// return *count holds the bytes stored (whole pixels) and *consumed is the
// strip's byte count when the strip has ended, else 0. A broken stream ends
// the strip; the status is always 0.
#pragma once
#include "foundation/System/StatusCode.h"
#include "foundation/Streams/Streams.h"

#include <cstdint>

struct TiffImage;

// What a decoder needs of its image.
struct TiffDecoderShape {
    TFile* stream = nullptr;
    uint32_t width = 0;
    uint32_t samplesPerPixel = 1;
    uint32_t bytesPerSample = 1;
    bool predictor = false;       // undo horizontal differencing
    bool fileIsLittleEndian = true;  // the byte order of 16-bit samples
};

struct TiffDecoder {
    virtual ~TiffDecoder() = default;
    virtual void Reset(uint32_t stripByteCount) = 0;
    virtual StatusCode Read(uint32_t* consumed, uint32_t* count, uint8_t* buffer) = 0;
};

struct LzwDecoder;
struct PackBitsDecoder;

// Null when memory is short.
LzwDecoder* LzwCreate(const TiffDecoderShape& shape);
void LzwReset(LzwDecoder* decoder, uint32_t stripByteCount);
StatusCode LzwRead(LzwDecoder* decoder, uint32_t* consumed, uint32_t* count, uint8_t* buffer);
void LzwFree(LzwDecoder* decoder);

// The same decoders behind the common interface; null without memory.
TiffDecoder* TiffNewLzwDecoder(const TiffDecoderShape& shape);
TiffDecoder* TiffNewPackBitsDecoder(const TiffDecoderShape& shape);

PackBitsDecoder* PackBitsCreate(const TiffDecoderShape& shape);
void PackBitsReset(PackBitsDecoder* decoder, uint32_t stripByteCount);
StatusCode PackBitsRead(PackBitsDecoder* decoder, uint32_t* consumed, uint32_t* count, uint8_t* buffer);
void PackBitsFree(PackBitsDecoder* decoder);
