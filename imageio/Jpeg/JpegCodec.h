// The JPEG reader and writer objects of the codec framework, over the
// decoding and encoding contexts. Grey and CMYK samples are inverted at the
// file boundary (memory holds ink amounts); the ICC profile travels in APP2
// markers, the JFIF density as the resolution, and the APP13 data from a
// reader to a writer as source information.
#pragma once
#include "imageio/ImageCodec.h"
#include "imageio/Jpeg/JpegContext.h"

// The source information of a JPEG reader: the file's APP13 data.
struct JpegApp13 {
    uint32_t length = 0;
    uint8_t* bytes = nullptr;
};

class TJFIFReader : public TImageReader {
public:
    ~TJFIFReader() override;
    // The source information is (2, the APP13 data, filled by ReadHeader).
    // The message callback set at this moment is the one libjpeg reaches.
    StatusCode Open(TFile* stream, ImageSourceInfo* outSource) override;
    // 20208 when the header cannot be decoded, 21002 without memory.
    StatusCode ReadHeader(ImageFileInfo* info) override;
    // 20003 for null pixels; the decoder's status when the data fail.
    StatusCode ReadRows(uint8_t* pixels, uint32_t rowCount) override;
    StatusCode FinishRead() override;
    StatusCode Close() override;

private:
    JpegDecodeContext* context_ = nullptr;
    JpegApp13 app13_;
};

class TJFIFWriter : public TImageWriter {
public:
    ~TJFIFWriter() override;
    // Takes "JPG_CompressionRate" (the quality, only when present) and
    // "JPG_UseProgressive" (false) from the "JPG_WriterOptions" sub-list.
    StatusCode Open(TFile* stream, const ImageSourceInfo* source, const PropertyList* options) override;
    // 20217 for bits other than 8, 21401 for colour spaces other than grey,
    // RGB and CMYK, 20203 for extra channels, 20208 when libjpeg fails.
    StatusCode WriteHeader(ImageFileInfo* info) override;
    StatusCode WriteRows(const uint8_t* pixels, uint32_t rowCount) override;
    StatusCode FinishWrite() override;
    StatusCode Close() override;

private:
    JpegEncodeContext* context_ = nullptr;
    bool progressive_ = false;
    bool qualityGiven_ = false;
    int32_t quality_ = 75;
};
