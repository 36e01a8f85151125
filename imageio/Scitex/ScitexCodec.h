// The Scitex CT reader and writer objects of the codec framework: grey, RGB
// and CMYK, 8 bits per sample, each line stored separation by separation.
// Grey and CMYK samples are stored as light (255 - ink). The reader hands out
// its 256-byte parameter block as source information, so that a rewrite
// keeps it.
#pragma once
#include "imageio/ImageCodec.h"

#include <cstdint>
#include <vector>

class TScitexCTReader : public TImageReader {
public:
    // The source information is (12, the parameter block) once the block
    // could be read.
    StatusCode Open(TFile* stream, ImageSourceInfo* outSource) override;
    // 20001 for a separation count other than 1, 3 or 4; 20203 for line or
    // pixel counts that are not positive or exceed the cap; 20207 for a short
    // parameter block. The resolution is taken only from positive sizes.
    StatusCode ReadHeader(ImageFileInfo* info) override;
    // 20003 for null pixels, 20207 when the image data end early.
    StatusCode ReadRows(uint8_t* pixels, uint32_t rowCount) override;
    StatusCode FinishRead() override;
    StatusCode Close() override;

private:
    uint8_t block_[256] = {};
    std::vector<uint8_t> line_;
    uint32_t samples_ = 0;
    bool invert_ = false;
};

class TScitexCTWriter : public TImageWriter {
public:
    // 20217 for bits other than 8, 21525 for colour spaces other than CMYK,
    // RGB and grey, 20203 for extra channels.
    StatusCode WriteHeader(ImageFileInfo* info) override;
    StatusCode WriteRows(const uint8_t* pixels, uint32_t rowCount) override;
    StatusCode FinishWrite() override;
    StatusCode Close() override;

private:
    std::vector<uint8_t> line_;
    uint32_t samples_ = 0;
    bool invert_ = false;
};

