// The paint canvas: the abstract page that painters draw on in centimetres
// (origin top left, y downwards). A colour is a row of the canvas's own copy
// of the chart patch list; families turn the page into a file or a picture.
#pragma once
#include <cstdint>
#include <memory>

#include "charts/TCPatchList.h"
#include "foundation/System/StatusCode.h"

// Line styles, text alignments and edge flags of the drawing operations.
enum : int32_t {
    kCanvasSolid = 0,
    kCanvasDashed = 1,
};
enum : int32_t {
    kCanvasAlignLeft = 0,
    kCanvasAlignCentre = 1,
    kCanvasAlignRight = 2,
    kCanvasAlignTop = 3,
    kCanvasAlignMiddle = 4,
    kCanvasAlignBottom = 5,
};
// File-type code of a canvas that writes no file.
inline constexpr int32_t kCanvasNoFile = -1;

class TPaintCanvas {
public:
    TPaintCanvas() = default;
    TPaintCanvas(const TPaintCanvas&) = delete;
    TPaintCanvas& operator=(const TPaintCanvas&) = delete;
    virtual ~TPaintCanvas();

    // Stores the page size and a deep copy of the list (none without a list or
    // memory; drawing then answers 21002). Always 0.
    virtual StatusCode Init(double width, double height, const TTCPatchList* list);
    // Open, WritePage, Close; the first non-zero status.
    virtual StatusCode WriteDocument(const char* path);
    virtual StatusCode Open(const char* path);
    // 20006 when the canvas is not open; else one page more.
    virtual StatusCode WritePage();
    // Closes and forgets the page count.
    virtual StatusCode Close();
    // Paints the page with the paper row.
    virtual StatusCode ClearPage() = 0;
    virtual StatusCode FrameRect(double x, double y, double width, double height, int32_t style, uint16_t colour,
                                 int32_t flags) = 0;
    virtual StatusCode FillRect(double x, double y, double width, double height, uint16_t colour, int32_t flags) = 0;
    virtual StatusCode DrawText(const char* text, double size, double x, double y, int32_t hAlign, int32_t vAlign,
                                int32_t orientation, uint16_t colour) = 0;
    // A horizontal line to the right or a vertical one downwards.
    virtual StatusCode DrawLine(double x, double y, double length, int32_t vertical, int32_t style, uint16_t colour,
                                int32_t flags) = 0;
    virtual StatusCode AllocPage() = 0;
    virtual StatusCode FreePage() = 0;
    virtual int32_t FileTypeId() const = 0;

    double GetWidth() const { return width_; }
    double GetHeight() const { return height_; }
    bool IsOpen() const { return open_; }
    bool IsPageAllocated() const { return pageAllocated_; }
    uint32_t GetPageCount() const { return pageCount_; }
    // The canvas's own list; null when none could be had.
    TTCPatchList* GetPatchList() const { return list_.get(); }

protected:
    double width_ = 0.0;
    double height_ = 0.0;
    bool pageAllocated_ = false;
    bool open_ = false;
    uint32_t pageCount_ = 0;
    std::unique_ptr<TTCPatchList> list_;
};
