// The raster canvases that write their page as a picture file through the
// image writer of their file type: each pixel's patch-list row becomes the
// list's 8-bit channel values.
#pragma once
#include <string>

#include "charts/Canvases/BitmapPaintCanvas.h"

class TImageWriterPaintCanvas : public TBitmapPaintCanvas {
public:
    StatusCode Open(const char* path) override;
    StatusCode Close() override;
    // Writes the page into a temporary file that replaces the path only when
    // the whole picture was written: a failed rewrite keeps the old page.
    StatusCode WritePage() override;
    // 8: the writer takes the bottom row first; 0: the top row first.
    virtual int32_t RowOrder() const { return 0; }
    const std::string& GetPath() const { return path_; }

private:
    std::string path_;
};

class TTiffPaintCanvas : public TImageWriterPaintCanvas {
public:
    int32_t FileTypeId() const override { return 0; }
};

class TScitexCTPaintCanvas : public TImageWriterPaintCanvas {
public:
    int32_t FileTypeId() const override { return 12; }
};

class TPngPaintCanvas : public TImageWriterPaintCanvas {
public:
    int32_t FileTypeId() const override { return 15; }
};

class TBmpPaintCanvas : public TImageWriterPaintCanvas {
public:
    int32_t FileTypeId() const override { return 18; }
    int32_t RowOrder() const override { return 8; }
};
