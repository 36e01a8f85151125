// The document as an image (one pixel per patch) made into a display bitmap,
// and that bitmap stretched into a window as the document's preview.
#include "ui/Files/DocumentPreview.h"

#include "colordata/Charts/DataSetLayout.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "imageio/DocumentImage.h"
#include "ui/Windows/Bitmaps.h"
#include "ui/Windows/Gfx.h"

#include <algorithm>
#include <memory>

namespace {

// The four margins between the given and the fitted rectangle.
void EraseMargins(const GfxRect& outer, const GfxRect& inner)
{
    // The top and bottom strips span the full outer width, while the side strips span only the
    // inner height, so the four meet without overlapping. This relies on inner lying within outer.
    const GfxRect parts[4] = {{outer.top, outer.left, inner.top, outer.right},
                              {inner.bottom, outer.left, outer.bottom, outer.right},
                              {inner.top, outer.left, inner.bottom, inner.left},
                              {inner.top, inner.right, inner.bottom, outer.right}};
    // A fit that touches an edge leaves an empty strip there, which is skipped; when inner equals
    // outer nothing is erased.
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
    // The layout test needs the row length as stored, so it comes before the swap. From here on
    // first counts the cells down and second the cells across, and the strip limit applies to the
    // cells down.
    if (DataSetIsKnownLayout(count, first) != 0) std::swap(first, second);
    if (strip >= 0) first = std::min(first, kDocumentStripLength);
    // An empty grid has no aspect and would divide by zero below, so it takes the whole rectangle
    // and leaves no margins.
    if (first <= 0 || second <= 0) return rect;
    // Height over width: 10 cells down and 20 across give 0.5, so a 200 by 200 rectangle keeps its
    // width of 200 and gets a height of 100, starting 50 below the top.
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

StatusCode DocumentDrawInWindow(const ColorDataSet* set, UiWindow window, const GfxRect* /*rect*/, UiBitmap* out,
                                int32_t strip, int32_t orientation)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    ImageBuffer* image = nullptr;
    const StatusCode status = ImageBufferFromDocument(set, kColorRGB, &image, strip, orientation);
    if (status != kStatusOk) return status;
    // Owns the image until the render has returned; the caller receives only the bitmap.
    std::unique_ptr<ImageBuffer, ImageBufferDeleter> holder(image);
    return ImageBufferRenderBitmap(image, nullptr, window, out);
}

StatusCode DocumentDrawPreview(const ColorDataSet* set, UiWindow window, const GfxRect* rect, int32_t strip,
                               int32_t orientation)
{
    if (rect == nullptr) return kStatusIllegalArgument;
    StatusCode status = kStatusOk;
    const UiWindow previous = GfxGetPort();
    GfxColor foreground;
    GfxGetForeColor(&foreground);
    // The missing window does not stop the drawing, and a failed build further down replaces this
    // status.
    if (window == nullptr)
        status = kStatusCancelled;
    else
        GfxSetPort(window);
    if (set == nullptr) {
        GfxEraseRect(rect);
    } else {
        const GfxRect fitted = FittedRect(set, *rect, strip);
        UiBitmap bitmap = nullptr;
        const StatusCode built = DocumentDrawInWindow(set, window, &fitted, &bitmap, strip, orientation);
        CursorSetArrow();
        // Done even when the build failed; the fitted area then keeps what it showed before.
        EraseMargins(*rect, fitted);
        if (built == kStatusOk)
            BitmapDrawWhole(bitmap, &fitted);
        else
            status = built;
        // Also reached after a failed build, where bitmap is still null if no image could be made.
        BitmapDelete(bitmap);
    }
    GfxSetForeColor(&foreground);
    if (window != nullptr) GfxSetPort(previous);
    return status;
}
