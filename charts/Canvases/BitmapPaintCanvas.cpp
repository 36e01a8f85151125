// The raster page: centimetres to pixels, and filling, framing and dashed
// runs of pixels clipped to the page. Drawing never fails once the page
// exists; without the canvas's list copy it answers 21002.
#include "charts/Canvases/BitmapPaintCanvas.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "charts/Canvases/CanvasUnits.h"
#include "charts/Canvases/TextRaster.h"

// Paints rectangles, frames, lines and text onto a page that holds one patch-list row index per
// pixel. Setup fixes the resolutions and the pixel size, AllocPage provides the pixels, and the
// centimetre operations convert their lengths and pass them to the pixel operations, which clip to
// the page. Without allocated pixels the pixel operations return kStatusOk and paint nothing, so
// AllocPage must come before drawing. Setup drops the pixels, so a new AllocPage must follow it.
uint32_t TBitmapPaintCanvas::ToPixels(double cm, double resolution)
{
    // WholeUnits absorbs rounding errors: 2.54 cm at 300 dpi gives 300 even if the product lands
    // just below it.
    const double whole = WholeUnits(CanvasCmToInch(cm * resolution));
    // Written as a negated test so that NaN gives 0 as well, like zero and negative lengths.
    if (!(whole > 0.0)) return 0;
    return whole >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(whole);
}

StatusCode TBitmapPaintCanvas::Setup(double width, double height, double xResolution, double yResolution,
                                     const TTCPatchList* list)
{
    // A failing status from Init is only returned at the end; the sizes are set and the old pixels
    // dropped all the same.
    const StatusCode status = Init(width, height, list);
    xResolution_ = xResolution;
    yResolution_ = yResolution;
    pixelWidth_ = ToPixels(width, xResolution);
    pixelHeight_ = ToPixels(height, yResolution);
    pixels_ = {};
    pageAllocated_ = false;
    dashPhase_ = 0;
    return status;
}

StatusCode TBitmapPaintCanvas::AllocPage()
{
    // A second call keeps what is already drawn.
    if (pageAllocated_) return kStatusOk;
    try {
        // Widening to size_t comes before the product, which could pass 32 bits. A side of 0
        // pixels gives an empty vector that counts as allocated, while Drawable() stays false.
        pixels_.assign(size_t{pixelWidth_} * pixelHeight_, 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    } catch (const std::length_error&) {
        return kStatusOutOfMemory;
    }
    pageAllocated_ = true;
    return kStatusOk;
}

StatusCode TBitmapPaintCanvas::FreePage()
{
    pixels_ = {};
    pageAllocated_ = false;
    return kStatusOk;
}

StatusCode TBitmapPaintCanvas::ClearPage()
{
    if (list_ == nullptr) return kStatusOutOfMemory;
    return FillPixels(0, 0, pixelWidth_, pixelHeight_, list_->GetPaperIndex());
}

StatusCode TBitmapPaintCanvas::FrameRect(double x, double y, double width, double height, int32_t style,
                                         uint16_t colour, int32_t flags)
{
    if (list_ == nullptr) return kStatusOutOfMemory;
    uint32_t w = ToPixels(width, xResolution_);
    uint32_t h = ToPixels(height, yResolution_);
    // The two flag bits shorten width and height separately; the tests against 0 keep the unsigned
    // values from wrapping.
    if ((flags & 1) && w > 0) --w;
    if ((flags & 2) && h > 0) --h;
    return FramePixels(ToPixels(x, xResolution_), ToPixels(y, yResolution_), w, h, style, colour);
}

StatusCode TBitmapPaintCanvas::FillRect(double x, double y, double width, double height, uint16_t colour,
                                        int32_t flags)
{
    if (list_ == nullptr) return kStatusOutOfMemory;
    // Rounds up, unlike ToPixels, and gives at least 1: 0.5 cm at 72 dpi is 14.17 pixels, so the
    // span is 15.
    const auto span = [](double cm, double resolution) {
        const double n = std::ceil(CanvasCmToInch(cm * resolution));
        if (!(n > 0.0)) return uint32_t{1};
        return n >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(n);
    };
    uint32_t w = span(width, xResolution_);
    uint32_t h = span(height, yResolution_);
    // Here any nonzero flag shortens both sides. A span of 1 drops to 0, which FillPixels raises
    // to 1 again.
    if (flags != 0) {
        if (w > 0) --w;
        if (h > 0) --h;
    }
    return FillPixels(ToPixels(x, xResolution_), ToPixels(y, yResolution_), w, h, colour);
}

StatusCode TBitmapPaintCanvas::DrawText(const char* text, double size, double x, double y, int32_t hAlign,
                                        int32_t vAlign, int32_t orientation, uint16_t colour)
{
    if (list_ == nullptr) return kStatusOutOfMemory;
    const double r = orientation != 0 ? xResolution_ : yResolution_;
    const double pixels = std::trunc(CanvasCmToInch(size * r));
    const uint32_t height = pixels > 0.0 ? static_cast<uint32_t>(std::min(pixels, 4294967295.0)) : 0;
    return TextPixels(text, height, ToPixels(x, xResolution_), ToPixels(y, yResolution_), hAlign, vAlign,
                      orientation, colour);
}

StatusCode TBitmapPaintCanvas::DrawLine(double x, double y, double length, int32_t vertical, int32_t style,
                                        uint16_t colour, int32_t flags)
{
    if (list_ == nullptr) return kStatusOutOfMemory;
    uint32_t px = ToPixels(x, xResolution_);
    uint32_t py = ToPixels(y, yResolution_);
    const uint32_t n = ToPixels(length, vertical ? yResolution_ : xResolution_);
    // Bit 4 shifts the line by one pixel across its own direction, towards column 0 or row 0.
    if (flags & 4) {
        if (vertical && px > 0) --px;
        if (!vertical && py > 0) --py;
    }
    return LinePixels(px, py, n, vertical, style, colour);
}

// Either pointer may be null. On a side of 0 pixels the coordinate stays as it is, since size - 1
// would wrap.
void TBitmapPaintCanvas::ClampPoint(uint32_t* x, uint32_t* y) const
{
    if (x != nullptr && pixelWidth_ > 0) *x = std::min(*x, pixelWidth_ - 1);
    if (y != nullptr && pixelHeight_ > 0) *y = std::min(*y, pixelHeight_ - 1);
}

StatusCode TBitmapPaintCanvas::FramePixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t style,
                                           uint16_t colour)
{
    if (pixelWidth_ == 0 || pixelHeight_ == 0) return kStatusOk;
    // Summed in 64 bits, as x + width can pass 32. On a page 100 pixels wide, x = 90 with width 20
    // becomes width 10; the right edge then lies at column 100 and LinePixels skips it.
    if (uint64_t{x} + width >= pixelWidth_) width = x < pixelWidth_ ? pixelWidth_ - x : 0;
    if (uint64_t{y} + height >= pixelHeight_) height = y < pixelHeight_ ? pixelHeight_ - y : 0;
    StatusCode status = LinePixels(x, y, width, 0, style, colour);
    // The extra pixel fills the bottom right corner, which neither the bottom line nor the left
    // line reaches.
    if (status == kStatusOk) status = LinePixels(x + width, y, height + 1, 1, style, colour);
    if (status == kStatusOk) status = LinePixels(x, y, height, 1, style, colour);
    if (status == kStatusOk) status = LinePixels(x, y + height, width, 0, style, colour);
    return status;
}

StatusCode TBitmapPaintCanvas::FillPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint16_t colour)
{
    if (pixelWidth_ == 0 || pixelHeight_ == 0 || !Drawable()) return kStatusOk;
    // A rectangle that starts on or beyond an edge paints the last line there.
    const auto fit = [](uint32_t* at, uint32_t* span, uint32_t size) {
        *at = std::min(*at, size);
        *span = std::max(*span, uint32_t{1});
        // With size 100, a span of 20 at 95 is cut to 5; a start of 100 or more leaves 0 and
        // becomes one line at 99.
        if (uint64_t{*at} + *span >= size) {
            *span = size - *at;
            if (*span == 0) *at = size - 1, *span = 1;
        }
    };
    fit(&x, &width, pixelWidth_);
    fit(&y, &height, pixelHeight_);
    for (uint32_t row = y; row < y + height; ++row)
        std::fill_n(pixels_.begin() + size_t{row} * pixelWidth_ + x, width, colour);
    return kStatusOk;
}

StatusCode TBitmapPaintCanvas::TextPixels(const char* text, uint32_t size, uint32_t x, uint32_t y, int32_t hAlign,
                                          int32_t vAlign, int32_t, uint16_t colour)
{
    TextRaster raster;
    if (!RasteriseChartText(text, size, &raster)) return kStatusOk;
    const uint32_t moveX = hAlign == kCanvasAlignCentre ? raster.width / 2 : hAlign == kCanvasAlignRight ? raster.width : 0;
    const uint32_t moveY = vAlign == kCanvasAlignMiddle ? raster.height / 2 : vAlign == kCanvasAlignBottom ? raster.height : 0;
    x = x > moveX ? x - moveX : 0;
    y = y > moveY ? y - moveY : 0;
    if (!Drawable()) return kStatusOk;
    // Clips at the right and bottom edges; raster bytes of 0 leave the page as it was.
    for (uint32_t row = 0; row < raster.height && uint64_t{y} + row < pixelHeight_; ++row) {
        const uint8_t* bits = &raster.bits[size_t{row} * raster.width];
        uint16_t* line = &pixels_[size_t{y + row} * pixelWidth_];
        for (uint32_t column = 0; column < raster.width && uint64_t{x} + column < pixelWidth_; ++column)
            if (bits[column] != 0) line[x + column] = colour;
    }
    return kStatusOk;
}

StatusCode TBitmapPaintCanvas::LinePixels(uint32_t x, uint32_t y, uint32_t n, int32_t vertical, int32_t style,
                                          uint16_t colour)
{
    dashPhase_ = 0;
    if (n == 0 || x >= pixelWidth_ || y >= pixelHeight_ || !Drawable()) return kStatusOk;
    const uint32_t room = vertical ? pixelHeight_ - y : pixelWidth_ - x;
    n = std::min(n, room);
    for (uint32_t k = 0; k < n; ++k) {
        // Dashes run two pixels on and two off: k = 0 and 1 are painted, 2 and 3 skipped, 4 and 5
        // painted.
        if (style != kCanvasDashed || dashPhase_ < 2) {
            const uint32_t px = vertical ? x : x + k;
            const uint32_t py = vertical ? y + k : y;
            pixels_[size_t{py} * pixelWidth_ + px] = colour;
        }
        if (style == kCanvasDashed) dashPhase_ = (dashPhase_ + 1) % 4;
    }
    return kStatusOk;
}

const uint16_t* TBitmapPaintCanvas::PixelAt(uint32_t x, uint32_t y) const
{
    if (!Drawable() || x >= pixelWidth_ || y >= pixelHeight_) return nullptr;
    // Points into the page, so it is valid only until the pixels are freed or set up again.
    return &pixels_[size_t{y} * pixelWidth_ + x];
}
