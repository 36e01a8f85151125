// The TIFF reader and writer objects of the codec framework. The reader
// carries the file's IPTC (33723), Photoshop (34377) and ImageDescription
// (270) tags as its source information, so that a writer given it keeps them.
#pragma once
#include "imageio/ImageCodec.h"
#include "imageio/Tiff/TiffFormat.h"

#include <memory>
#include <vector>

class TTiffReader : public TImageReader {
public:
    ~TTiffReader() override;
    StatusCode Open(TFile* stream, ImageSourceInfo* outSource) override;
    // 20501 for an unreadable directory; the checks of TiffImageCheck and
    // TiffImageCheckSize; 21002 without memory.
    StatusCode ReadHeader(ImageFileInfo* info) override;
    // 20003 for null pixels; 20501 (or the decoder's failure) when the strips
    // hold fewer bytes than the rows.
    StatusCode ReadRows(uint8_t* pixels, uint32_t rowCount) override;
    StatusCode FinishRead() override;
    StatusCode Close() override;

private:
    std::unique_ptr<TiffStream> tiff_;
    std::unique_ptr<TiffImage> image_;
    std::unique_ptr<TiffDirectory> carried_;
    std::vector<uint8_t> profile_;
};

class TTiffWriter : public TImageWriter {
public:
    ~TTiffWriter() override;
    StatusCode Open(TFile* stream, const ImageSourceInfo* source, const PropertyList* options) override;
    // 20217 for bits other than 8 and 16, 20505 for a colour space TIFF cannot
    // take, 20003 when the samples are fewer than the colour channels.
    StatusCode WriteHeader(ImageFileInfo* info) override;
    StatusCode WriteRows(const uint8_t* pixels, uint32_t rowCount) override;
    StatusCode FinishWrite() override;
    StatusCode Close() override;

private:
    std::unique_ptr<TiffStream> tiff_;
    TiffDirectory* directory_ = nullptr;  // the source's or the owned one
    std::unique_ptr<TiffDirectory> owned_;
    std::vector<uint8_t> row_;
    uint32_t extraChannels_ = 0;
};
