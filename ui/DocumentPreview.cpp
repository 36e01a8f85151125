// DocumentDrawPreview: the document as an image (one pixel per patch) drawn
// through the port, each image pixel filling the block of window pixels that
// a nearest-neighbour stretch gives it.
#include "ui/DocumentPreview.h"

#include "colordata/DataSetLayout.h"
#include "colorimetry/ColorTypes.h"
#include "imageio/DocumentImage.h"
#include "imageio/ImageBufferPixels.h"
#include "ui/Gfx.h"

#include <algorithm>
#include <memory>

namespace {

// The first window pixel of source cell k when count cells stretch over
// length pixels: pixel x shows cell floor(x * count / length).
int32_t CellStart(int32_t k, int32_t count, int32_t length)
{
    return int32_t((int64_t(k) * length + count - 1) / count);
}

void DrawStretched(ImageBuffer* image, const GfxRect& target)
{
    const int32_t width = target.right - target.left;
    const int32_t height = target.bottom - target.top;
    if (image->width <= 0 || image->height <= 0 || width <= 0 || height <= 0) return;
    ImagePixelsScope pixels(image);
    const size_t pixelSize = size_t(ImageBufferPixelSize(image));
    for (int32_t r = 0; r < image->height; ++r) {
        const int32_t top = target.top + CellStart(r, image->height, height);
        const int32_t bottom = target.top + CellStart(r + 1, image->height, height);
        if (bottom <= top) continue;
        for (int32_t c = 0; c < image->width; ++c) {
            const int32_t left = target.left + CellStart(c, image->width, width);
            const int32_t right = target.left + CellStart(c + 1, image->width, width);
            if (right <= left) continue;
            const uint8_t* p = pixels.Address() + (size_t(r) * size_t(image->width) + size_t(c)) * pixelSize;
            const GfxColor color{p[0], p[1], p[2]};
            GfxSetForeColor(&color);
            const GfxRect cell{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
            GfxFillRect(&cell);
        }
    }
}

// The four margins between the given and the fitted rectangle.
void EraseMargins(const GfxRect& outer, const GfxRect& inner)
{
    const GfxRect parts[4] = {{outer.top, outer.left, inner.top, outer.right},
                              {inner.bottom, outer.left, outer.bottom, outer.right},
                              {inner.top, outer.left, inner.bottom, inner.left},
                              {inner.top, inner.right, inner.bottom, outer.right}};
    for (const GfxRect& part : parts)
        if (part.bottom > part.top && part.right > part.left) GfxEraseRect(&part);
}

// The largest rectangle of the grid's aspect centred in rect: the row length
// runs down, the rows across (the known chart layouts the other way).
GfxRect FittedRect(const ColorDataSet* set, const GfxRect& rect, int32_t strip)
{
    const int32_t count = DataSetGetCount(set);
    int32_t first = DataSetGetRowLength(set);
    int32_t second = DataSetGetRowCount(set);
    if (DataSetIsKnownLayout(count, first) != 0) std::swap(first, second);
    if (strip >= 0) first = std::min(first, kDocumentStripLength);
    if (first <= 0 || second <= 0) return rect;
    const double aspect = double(first) / second;
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    int32_t fittedWidth = width;
    int32_t fittedHeight = height;
    if (aspect < 1)
        fittedHeight = int32_t(width * aspect);
    else
        fittedWidth = int32_t(height / aspect);
    GfxRect fitted;
    fitted.top = int16_t(rect.top + (height - fittedHeight) / 2);
    fitted.left = int16_t(rect.left + (width - fittedWidth) / 2);
    fitted.bottom = int16_t(fitted.top + fittedHeight);
    fitted.right = int16_t(fitted.left + fittedWidth);
    // Clipped to the given rectangle.
    fitted.top = std::max(fitted.top, rect.top);
    fitted.left = std::max(fitted.left, rect.left);
    fitted.bottom = std::min(fitted.bottom, rect.bottom);
    fitted.right = std::min(fitted.right, rect.right);
    return fitted;
}

}  // namespace

StatusCode DocumentDrawPreview(const ColorDataSet* set, UiWindow window, const GfxRect* rect, int32_t strip,
                               int32_t orientation)
{
    if (rect == nullptr) return kStatusIllegalArgument;
    StatusCode status = kStatusOk;
    const UiWindow previous = GfxGetPort();
    GfxColor foreground;
    GfxGetForeColor(&foreground);
    if (window == nullptr)
        status = kStatusCancelled;
    else
        GfxSetPort(window);
    if (set == nullptr) {
        GfxEraseRect(rect);
    } else {
        const GfxRect fitted = FittedRect(set, *rect, strip);
        ImageBuffer* image = nullptr;
        const StatusCode built = ImageBufferFromDocument(set, kColorRGB, &image, strip, orientation);
        std::unique_ptr<ImageBuffer, ImageBufferDeleter> holder(image);
        CursorSetArrow();
        EraseMargins(*rect, fitted);
        if (built == kStatusOk)
            DrawStretched(image, fitted);
        else
            status = built;
    }
    GfxSetForeColor(&foreground);
    if (window != nullptr) GfxSetPort(previous);
    return status;
}
