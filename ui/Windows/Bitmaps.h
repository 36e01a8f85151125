// Display bitmaps: image buffers and bitmap resources turned into bitmaps of
// the window system, and their stretched drawing into windows. A bitmap is an
// opaque handle owned by whoever received it, freed with BitmapDelete.
// Stretching picks the nearest source pixel (no smoothing, no halftoning).
#pragma once
#include "foundation/Resources/Resources.h"
#include "foundation/System/StatusCode.h"
#include "imageio/ImageBuffer.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/UiTypes.h"

#include <cstdint>

struct UiBitmapRecord;
using UiBitmap = UiBitmapRecord*;
struct IccPrecalc;

// A 24-bit device-independent bitmap of an 'RGB ' buffer: rows top-down,
// samples blue-green-red, each row padded to a multiple of 4 bytes with 255;
// a 16-bit buffer gives the high bytes. Null for other colour spaces, a
// buffer without pixels, or no memory.
UiBitmap ImageBufferToDib(ImageBuffer* buffer, UiWindow window);
// ImageBufferToDib, else a bitmap filled pixel by pixel with the first three
// bytes of each pixel as red, green and blue; null without pixels.
UiBitmap ImageBufferToBitmap(ImageBuffer* buffer, UiWindow window);
// ImageBufferToBitmap into *out; 20003 for no out pointer or buffer, 21002
// when no bitmap could be made.
StatusCode ImageBufferCreateBitmap(ImageBuffer* buffer, UiWindow window, UiBitmap* out);
// The buffer converted to 'RGB ' in a temporary buffer of the same size,
// extra channels and bits, made into a bitmap. With a precalculated
// transform from the buffer's space to 'RGB ' the pixels go through its table
// straight into a 24-bit bitmap: a 16-bit buffer meets an 8-bit table with
// its high bytes, and an 8-bit buffer cannot meet a 16-bit table (20005).
// 20003 when the table's spaces do not fit.
StatusCode ImageBufferRenderBitmap(ImageBuffer* buffer, const IccPrecalc* precalc, UiWindow window, UiBitmap* out);

// Draws the source rectangle of the bitmap stretched into the destination.
// The context is the given one, else the window's, else the current port. A
// source that sticks out of the bitmap is moved back inside it, keeping its
// size, and is at most the bitmap's size. 21001 when there is nothing to draw
// into, 20003 for no bitmap or rectangles.
StatusCode BitmapDrawToDC(UiDC context, UiBitmap bitmap, const GfxRect* source, const GfxRect* destination,
                          UiWindow window);
// Into the window (null: the current port), clipped to the clip rectangle;
// the window's whole backing image counts as the update region.
StatusCode BitmapDrawClipped(UiBitmap bitmap, UiWindow window, const GfxRect* destination, const GfxRect* clip,
                             const GfxRect* source, bool useUpdateRegion);
StatusCode BitmapDrawInWindow(UiBitmap bitmap, UiWindow window, const GfxRect* destination);
StatusCode BitmapDrawPart(UiBitmap bitmap, const GfxRect* source, const GfxRect* destination, UiWindow window);
// The whole bitmap into a rectangle of the current port.
StatusCode BitmapDrawWhole(UiBitmap bitmap, const GfxRect* destination);
// Width and height (either out may be null); 20003 for no bitmap.
StatusCode BitmapGetSize(UiBitmap bitmap, int32_t* width, int32_t* height);
// The rectangle 0, 0, height, width.
void BitmapGetBounds(GfxRect* out, UiBitmap bitmap);
void BitmapDelete(UiBitmap bitmap);

// A bitmap by resource number (its decimal text) or name: first an image file
// of that name among the resources, else the bitmap resource from the module
// (null: the module that holds it). 20001 when neither exists.
StatusCode BitmapLoad(int32_t number, const char* name, UiWindow window, UiBitmap* out, ResModule module);
// The bitmap resource alone; 20001 when missing.
StatusCode BitmapLoadResource(const char* name, UiBitmap* out, ResModule module);
// The image file of that name in the resource folder, read by its type.
StatusCode ImageBufferLoadResourceFile(const char* name, ImageBuffer** out);
// The bitmap resource as a new 8-bit 'RGB ' buffer, else the image file of
// that name among the resources.
StatusCode ImageBufferLoadBitmap(const char* name, ImageBuffer** out);
// A new 8-bit 'RGB ' buffer of the bitmap's pixels; 20003 for no bitmap or
// out pointer, 21002 without memory.
StatusCode BitmapToImageBuffer(UiBitmap bitmap, ImageBuffer** out);
