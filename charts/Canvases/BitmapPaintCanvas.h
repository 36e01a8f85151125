// The raster canvases: a page of one 16-bit patch-list row index per pixel,
// the centimetre operations turned into pixel operations, and the in-memory
// RGB page fitted into a pixel box that previews a chart page.
#pragma once
#include <vector>

#include "charts/Canvases/PaintCanvas.h"
#include "colordata/DataSet/DataSet.h"

class TBitmapPaintCanvas : public TPaintCanvas {
public:
    // Init, the resolutions (dots per inch) and the page size in pixels; no
    // pixels yet.
    StatusCode Setup(double width, double height, double xResolution, double yResolution, const TTCPatchList* list);

    StatusCode ClearPage() override;
    StatusCode FrameRect(double x, double y, double width, double height, int32_t style, uint16_t colour,
                         int32_t flags) override;
    StatusCode FillRect(double x, double y, double width, double height, uint16_t colour, int32_t flags) override;
    StatusCode DrawText(const char* text, double size, double x, double y, int32_t hAlign, int32_t vAlign,
                        int32_t orientation, uint16_t colour) override;
    StatusCode DrawLine(double x, double y, double length, int32_t vertical, int32_t style, uint16_t colour,
                        int32_t flags) override;
    // A zero-filled page (row 0 everywhere); 21002 without memory.
    StatusCode AllocPage() override;
    StatusCode FreePage() override;

    void ClampPoint(uint32_t* x, uint32_t* y) const;
    StatusCode FramePixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t style, uint16_t colour);
    StatusCode FillPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint16_t colour);
    // The text in the colour, its box placed by the alignments (moves stop at
    // the page edge); the orientation is not used. Always 0; nothing is
    // drawn without the face.
    StatusCode TextPixels(const char* text, uint32_t size, uint32_t x, uint32_t y, int32_t hAlign, int32_t vAlign,
                          int32_t orientation, uint16_t colour);
    StatusCode LinePixels(uint32_t x, uint32_t y, uint32_t n, int32_t vertical, int32_t style, uint16_t colour);

    double GetXResolution() const { return xResolution_; }
    double GetYResolution() const { return yResolution_; }
    uint32_t GetPixelWidth() const { return pixelWidth_; }
    uint32_t GetPixelHeight() const { return pixelHeight_; }
    // The pixel at (x, y); null outside the page or without one.
    const uint16_t* PixelAt(uint32_t x, uint32_t y) const;

protected:
    // Pixels for a length in cm at a resolution.
    static uint32_t ToPixels(double cm, double resolution);
    bool Drawable() const { return pageAllocated_ && !pixels_.empty(); }

    std::vector<uint16_t> pixels_;
    uint32_t pixelWidth_ = 0;
    uint32_t pixelHeight_ = 0;
    double xResolution_ = 0.0;
    double yResolution_ = 0.0;
    int32_t dashPhase_ = 0;
};

// The preview page: a chart page scaled to fit a box of pixels, in RGB.
class TRGBDataPaintCanvas : public TBitmapPaintCanvas {
public:
    // Fits the paper (cm) into the box (pixels), derives the resolution from
    // the scaled content width and sets the page up for the content with an
    // RGB copy of the list. An empty box or content gives resolution 0.
    StatusCode SetupFitted(double paperWidth, double paperHeight, double top, double left, double bottom,
                           double right, double contentWidth, double contentHeight, int32_t boxWidth,
                           int32_t boxHeight, const TTCPatchList* list);

    StatusCode WriteDocument(const char*) override { return kStatusOk; }
    StatusCode Open(const char*) override { return kStatusOk; }
    StatusCode WritePage() override { return kStatusOk; }
    StatusCode Close() override { return kStatusOk; }
    int32_t FileTypeId() const override { return kCanvasNoFile; }

    struct Fit {
        int32_t boxWidth, boxHeight;
        int32_t paperWidth, paperHeight;
        int32_t top, left, bottom, right;
        int32_t innerWidth, innerHeight;
        int32_t contentWidth, contentHeight;
        int32_t topOffset, leftOffset, bottomRest, rightRest;
    };
    const Fit& GetFit() const { return fit_; }

private:
    Fit fit_ = {};
};

// A new 'RGB ' set of the set's colours: multicolour sets through the
// prediction of their inks (clamped to 0..255), others converted directly.
// Null without a set or when a set cannot be made; the caller frees it.
ColorDataSet* DataSetToRGB(const ColorDataSet* set);
