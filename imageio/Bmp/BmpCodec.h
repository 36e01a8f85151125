// The BMP reader and writer objects of the codec framework: uncompressed
// 24-bit files are read; "RGB " images are written as 24-bit files and
// "GRAY" images as 8-bit files with a black-to-white palette. BMP rows run
// bottom-up, so the reader asks for a vertical flip and the writer asks for
// its rows bottom-up (orientation flag 8).
#pragma once
#include "imageio/ImageCodec.h"

#include <vector>

// The two BMP headers as the file holds them (little-endian on disk).
struct BmpHeaders {
    uint16_t type = 0;
    uint32_t fileSize = 0;
    uint32_t dataOffset = 0;
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPerMetre = 0;
    int32_t yPerMetre = 0;
    uint32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;
};

class TBitmapReader : public TImageReader {
public:
    // The source information is (18, the reader's headers).
    StatusCode Open(TFile* stream, ImageSourceInfo* outSource) override;
    // 21506 for a compressed file, 20203 for planes other than 1, a width
    // of 0 or less, a height of 0 or pixel rows beyond the end of the file,
    // 20217 for other than 24 bits per pixel, 20207 for a short header.
    // A negative height is a top-down file and asks for no flip.
    StatusCode ReadHeader(ImageFileInfo* info) override;
    // Rows as red, green, blue in file order; 20003 for null pixels, 20207
    // when the pixel data end early.
    StatusCode ReadRows(uint8_t* pixels, uint32_t rowCount) override;
    StatusCode FinishRead() override;
    StatusCode Close() override;

private:
    BmpHeaders headers_;
    std::vector<uint8_t> row_;
    uint32_t rowBytes_ = 0;
};

class TBitmapWriter : public TImageWriter {
public:
    // 20704 for colour spaces other than RGB and grey, 20217 for bits other
    // than 8, 20203 for extra channels, 20506 for an image whose file would
    // not fit BMP's 32-bit sizes.
    StatusCode WriteHeader(ImageFileInfo* info) override;
    // Rows of width pixels, bottom row first.
    StatusCode WriteRows(const uint8_t* pixels, uint32_t rowCount) override;
    StatusCode FinishWrite() override;
    StatusCode Close() override;

private:
    std::vector<uint8_t> row_;
    uint32_t rowBytes_ = 0;
};
