// The PNG reader and writer objects of the codec framework, built on libpng.
// Grey samples are inverted at the file boundary (memory holds ink amounts),
// alpha travels as the one extra channel, the ICC profile as the iCCP chunk
// and the resolution as the pHYs chunk. Reading always delivers 8 bits.
#pragma once
#include "imageio/ImageCodec.h"

#include <png.h>

class TPngReader : public TImageReader {
public:
    ~TPngReader() override;
    // 21002 (and no libpng state) when libpng cannot be set up.
    StatusCode Open(TFile* stream, ImageSourceInfo* outSource) override;
    // 20203 after a libpng error or for a colour type without mapping; 21002
    // without memory.
    StatusCode ReadHeader(ImageFileInfo* info) override;
    // 20003 for null pixels; 20203 after a libpng error.
    StatusCode ReadRows(uint8_t* pixels, uint32_t rowCount) override;
    // An interlaced image is decoded whole: all its rows.
    uint32_t RowsPerRead() const override;
    StatusCode FinishRead() override;
    StatusCode Close() override;

private:
    static void OnError(png_structp png, png_const_charp text);
    static void OnWarning(png_structp png, png_const_charp text);
    static void OnRead(png_structp png, png_bytep data, size_t length);
    StatusCode FillRows();
    StatusCode ReadPasses(uint8_t* pixels);

    png_structp png_ = nullptr;
    png_infop pngInfo_ = nullptr;
    png_infop endInfo_ = nullptr;
    uint8_t* rows_ = nullptr;
    uint64_t rowsSize_ = 0;
    uint64_t rowsLeft_ = 0;
    uint64_t rowBytes_ = 0;
    uint64_t rowsDelivered_ = 0;
    uint32_t channels_ = 0;
    int passes_ = 1;
    uint8_t* profile_ = nullptr;
};

class TPngWriter : public TImageWriter {
public:
    ~TPngWriter() override;
    // Takes "PNG_InterlaceOption" (0) and "PNG_FilterOption" (8) from the
    // "PNG_WriterOptions" sub-list; 21002 when libpng cannot be set up.
    StatusCode Open(TFile* stream, const ImageSourceInfo* source, const PropertyList* options) override;
    // 20003 for null information or no libpng state, 20217 for depths other
    // than 1, 2, 4, 8 and 16, 21525 for colour spaces other than grey and
    // RGB, 20203 after a libpng error, 21002 without memory.
    StatusCode WriteHeader(ImageFileInfo* info) override;
    StatusCode WriteRows(const uint8_t* pixels, uint32_t rowCount) override;
    StatusCode FinishWrite() override;
    StatusCode Close() override;

private:
    static void OnError(png_structp png, png_const_charp text);
    static void OnWarning(png_structp png, png_const_charp text);
    static void OnWrite(png_structp png, png_bytep data, size_t length);
    static void OnFlush(png_structp png);
    void Message(const char* format, const char* text);
    StatusCode EmitRows();

    png_structp png_ = nullptr;
    png_infop pngInfo_ = nullptr;
    uint8_t* rows_ = nullptr;
    uint64_t rowsSize_ = 0;
    uint64_t rowsFill_ = 0;
    uint64_t rowBytes_ = 0;
    int passes_ = 1;
    int32_t filterOption_ = 8;
    int32_t interlaceOption_ = 0;
    bool headerDone_ = false;
};
