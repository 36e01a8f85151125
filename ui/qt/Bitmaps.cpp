// Display bitmaps over QImage: image buffers made into bitmaps, bitmap
// resources and image files among the resources loaded as bitmaps, and the
// stretched drawing into a window's backing image.
#include "ui/qt/Bitmaps.h"

#include "foundation/Files/FileSpec.h"
#include "foundation/System/Memory.h"
#include "foundation/Files/PathLimits.h"
#include "icc/Engine/IccPrecalc.h"
#include "imageio/ImageFile.h"
#include "ui/qt/DialogWindow.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

using BufferOwner = std::unique_ptr<ImageBuffer, ImageBufferDeleter>;

// Locks the pixels for the time of a call and leaves a caller's lock as it
// was.
class PixelLock {
public:
    // The lock state is read in the initialiser list, before ImageBufferLock runs in the body;
    // read afterwards, it could no longer show whether the caller held the lock.
    explicit PixelLock(ImageBuffer* buffer) : buffer_(buffer), wasLocked_(buffer->lockedAddress != nullptr)
    {
        address_ = static_cast<const uint8_t*>(ImageBufferLock(buffer));
    }
    ~PixelLock()
    {
        if (!wasLocked_) ImageBufferUnlock(buffer_);
    }
    const uint8_t* Address() const { return address_; }

private:
    ImageBuffer* buffer_;
    bool wasLocked_;
    const uint8_t* address_ = nullptr;
};

// Takes over the image and gives a record that the caller frees with BitmapDelete. A null image
// and a failed allocation both give null, so callers need only one test.
UiBitmap NewBitmap(QImage image)
{
    if (image.isNull()) return nullptr;
    auto* bitmap = new (std::nothrow) UiBitmapRecord;
    if (bitmap != nullptr) bitmap->image = std::move(image);
    return bitmap;
}

QRect QRectOf(const GfxRect& rect)
{
    // Right and bottom are exclusive in GfxRect, while QRect takes a width and a height: left 10
    // and right 30 give a width of 20.
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// A source rectangle that sticks out of the bitmap moves back inside it,
// keeping its size, and is at most the bitmap's size.
QRect SourceInside(const GfxRect* source, const QImage& image)
{
    if (source == nullptr) return image.rect();
    // The size is limited first, so the upper bounds of the clamps below cannot be negative for a
    // valid image. In a bitmap 100 wide, a source from 90 to 120 keeps its width of 30 and moves
    // to left 70.
    const int width = std::min(source->right - source->left, image.width());
    const int height = std::min(source->bottom - source->top, image.height());
    const int left = std::clamp<int>(source->left, 0, image.width() - width);
    const int top = std::clamp<int>(source->top, 0, image.height() - height);
    return QRect(left, top, width, height);
}

StatusCode Draw(UiDC context, UiBitmap bitmap, const GfxRect* source, const GfxRect* destination, UiWindow window,
                const GfxRect* clip)
{
    if (bitmap == nullptr || destination == nullptr) return kStatusIllegalArgument;
    // The target is the context's window, else the window given, else the current port. The
    // picture goes into that window's backing image, and ShowDrawn then gets the destination
    // rectangle.
    UiWindow target = context != nullptr ? UiWindowOfDC(context) : window != nullptr ? window : GfxGetPort();
    DialogWindow* dialogWindow = UiDialogWindowOf(target);
    if (dialogWindow == nullptr) return kStatusSystemError;
    QPainter painter(&dialogWindow->Backing());
    // Nearest source pixel: no smoothing of stretched pictures.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QRegion portClip;
    // The port's clip belongs to the current port, so it applies only when that is the target. The
    // caller's clip then narrows it further and does not replace it.
    if (target == GfxGetPort() && UiPortClip(&portClip)) painter.setClipRegion(portClip);
    if (clip != nullptr) painter.setClipRect(QRectOf(*clip), Qt::IntersectClip);
    painter.drawImage(QRectOf(*destination), bitmap->image, SourceInside(source, bitmap->image));
    // The painter ends before ShowDrawn, so that the backing image is complete when the window is
    // told of it.
    painter.end();
    dialogWindow->ShowDrawn(QRectOf(*destination));
    return kStatusOk;
}

// One row of RGB samples into a row of a 24-bit bitmap: blue, green, red,
// then the padding up to the row's multiple of 4 bytes, which reads 255. A
// 16-bit sample is stored little-endian: its high byte comes second.
template <int32_t Sample>
void PackDibRowOf(const uint8_t* in, int32_t pixelSize, QImage* image, int32_t row)
{
    // Offset of the high byte within a sample: 0 for 8 bits, 1 for 16 bits.
    constexpr int32_t kHigh = Sample - 1;
    const int32_t width = image->width();
    uint8_t* out = image->scanLine(row);
    for (int32_t column = 0; column < width; ++column, in += pixelSize, out += 3) {
        // For 16-bit samples blue, green and red come from bytes 5, 3 and 1 of the pixel, for
        // 8-bit samples from bytes 2, 1 and 0. Anything in the pixel after the three samples is
        // skipped by the step of pixelSize.
        out[0] = in[2 * Sample + kHigh];
        out[1] = in[Sample + kHigh];
        out[2] = in[kHigh];
    }
    // A row 5 pixels wide has 15 bytes of samples in a line of 16, so one byte is set to 255.
    std::memset(out, 255, static_cast<size_t>(image->bytesPerLine()) - static_cast<size_t>(width) * 3);
}

void PackDibRow(const uint8_t* in, int32_t pixelSize, int32_t sample, QImage* image, int32_t row)
{
    // The sample size is chosen once per row, which leaves the loop over the pixels with constant
    // offsets.
    if (sample == 2)
        PackDibRowOf<2>(in, pixelSize, image, row);
    else
        PackDibRowOf<1>(in, pixelSize, image, row);
}

} // namespace

// The pointer leads into the record and is valid only until BitmapDelete.
const QImage* UiBitmapImage(UiBitmap bitmap) { return bitmap != nullptr ? &bitmap->image : nullptr; }

StatusCode UiLoadBitmapResource(const char* name, ResModule module, QImage* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    if (name == nullptr || name[0] == '\0') return kStatusGeneralError;
    constexpr int32_t kKindBitmap = 2;
    MemHandle block = nullptr;
    // Without a module, the one that holds a bitmap of that name is looked up first.
    if (ResLoadNamed(module != nullptr ? module : ResFindModuleByKind(kKindBitmap, name), kKindBitmap, name,
                     &block) != kStatusOk ||
        block == nullptr)
        return kStatusGeneralError;
    const size_t size = MemGetSize(block);
    // The decoded image has its own pixels, so the block can be released at once, whether decoding
    // worked or not.
    const bool decoded = out->loadFromData(static_cast<const uchar*>(MemLock(block)), static_cast<int>(size));
    MemUnlock(block);
    MemDispose(block);
    return decoded ? kStatusOk : kStatusFileFormat;
}

UiBitmap ImageBufferToDib(ImageBuffer* buffer, UiWindow)
{
    // Only RGB pictures are taken. Null for the others is what sends ImageBufferToBitmap to its
    // own conversion.
    if (buffer == nullptr || buffer->pixels == nullptr || buffer->colorSpace != kColorRGB || buffer->width <= 0 ||
        buffer->height <= 0)
        return nullptr;
    // Format_BGR888 keeps blue, green, red in memory, the order in which PackDibRow writes them.
    QImage image(buffer->width, buffer->height, QImage::Format_BGR888);
    if (image.isNull()) return nullptr;
    const PixelLock lock(buffer);
    if (lock.Address() == nullptr) return nullptr;
    const int32_t pixelSize = ImageBufferPixelSize(buffer);
    const int32_t sample = ImageBufferBytesPerSample(buffer);
    // Rows of the buffer follow each other without padding, so a row starts at row x width x
    // pixelSize; the 64-bit arithmetic of size_t keeps large pictures from overflowing where
    // size_t is that wide.
    for (int32_t row = 0; row < buffer->height; ++row)
        PackDibRow(lock.Address() + static_cast<size_t>(row) * buffer->width * pixelSize, pixelSize, sample, &image,
                   row);
    return NewBitmap(std::move(image));
}

UiBitmap ImageBufferToBitmap(ImageBuffer* buffer, UiWindow window)
{
    if (UiBitmap dib = ImageBufferToDib(buffer, window)) return dib;
    // Reached for pictures that are not RGB, and when the first attempt failed. A pixel needs at
    // least 3 bytes, because the loop below reads in[0] to in[2]; at the last pixel a smaller one
    // would be read past its end.
    if (buffer == nullptr || buffer->pixels == nullptr || buffer->width <= 0 || buffer->height <= 0 ||
        ImageBufferPixelSize(buffer) < 3)
        return nullptr;
    QImage image(buffer->width, buffer->height, QImage::Format_RGB32);
    if (image.isNull()) return nullptr;
    const PixelLock lock(buffer);
    if (lock.Address() == nullptr) return nullptr;
    const int32_t pixelSize = ImageBufferPixelSize(buffer);
    for (int32_t row = 0; row < buffer->height; ++row) {
        const uint8_t* in = lock.Address() + static_cast<size_t>(row) * buffer->width * pixelSize;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        // The first three bytes are shown as red, green and blue with no colour conversion. qRgb
        // sets the top byte to 255, as Format_RGB32 expects.
        for (int32_t column = 0; column < buffer->width; ++column, in += pixelSize) out[column] = qRgb(in[0], in[1], in[2]);
    }
    return NewBitmap(std::move(image));
}

StatusCode ImageBufferCreateBitmap(ImageBuffer* buffer, UiWindow window, UiBitmap* out)
{
    if (out == nullptr || buffer == nullptr) return kStatusIllegalArgument;
    *out = ImageBufferToBitmap(buffer, window);
    // The status does not tell the causes apart: a picture with no pixels or with too small a
    // pixel size also gives kStatusOutOfMemory.
    return *out != nullptr ? kStatusOk : kStatusOutOfMemory;
}

namespace {

// Pixels converted per step: enough to spread the table's setup for a call
// thinly, few enough that the step's samples are still in the cache when
// they are packed into the bitmap's rows.
constexpr int64_t kRenderStepPixels = 16384;

// The high bytes of little-endian 16-bit samples.
void HighBytes(const uint8_t* in, size_t samples, uint8_t* out)
{
    for (size_t i = 0; i < samples; ++i) {
        uint16_t word;
        // Copied by memcpy because the input need not be aligned for 16-bit access. The bytes 34
        // 12 (hex) read as 1234 on a little-endian machine and give 12.
        std::memcpy(&word, in + 2 * i, 2);
        out[i] = static_cast<uint8_t>(word >> 8);
    }
}

// The picture through a precalculated transform into a 24-bit bitmap. The
// table's samples are of its entry size: a 16-bit picture meets an 8-bit
// table as its high bytes, and a 16-bit table gives the bitmap its high
// bytes. The picture goes through in steps of whole rows, each converted
// into a small buffer and packed from there into the bitmap's rows, so no
// copy of the whole picture is made. 20003 when the picture is not in the
// table's source space or the table does not end in 'RGB '.
StatusCode RenderThroughPrecalc(ImageBuffer* buffer, const IccPrecalc* precalc, UiBitmap* out)
{
    if (IccGetPrecalcSourceSpace(precalc) != buffer->colorSpace || IccGetPrecalcDestSpace(precalc) != kColorRGB)
        return kStatusIllegalArgument;
    LutInfo info{};
    StatusCode status = LutGetInfo(precalc->lut, &info);
    if (status != kStatusOk) return status;
    const int32_t bits = info.entrySize == 1 ? 8 : 16;
    const int32_t sample = bits / 8;
    // True for a 16-bit picture with an 8-bit table, whose samples are reduced before the
    // transform. The opposite case, an 8-bit picture with a 16-bit table, is refused on the next
    // line.
    const bool narrow = buffer->bitsPerSample != bits && ImageBufferBytesPerSample(buffer) == 2;
    if (buffer->bitsPerSample != bits && bits != 8) return kStatusNotDefined;
    // Multiplied in 64 bits, since two 32-bit sizes can overflow 32 bits.
    const int64_t pixels = static_cast<int64_t>(buffer->width) * buffer->height;
    // The positive sizes tested here are needed below: the width is a divisor and the height the
    // upper bound of a clamp whose lower bound is 1. The pixel limit also keeps rows x width
    // within 32 bits.
    if (buffer->width <= 0 || buffer->height <= 0 || pixels > INT32_MAX ||
        static_cast<uint64_t>(pixels) * 3 * sample > kImageBufferMaxBytes)
        return kStatusOutOfMemory;
    const PixelLock lock(buffer);
    if (lock.Address() == nullptr) return kStatusOutOfMemory;

    const int32_t width = buffer->width;
    // A width of 1000 gives steps of 16 rows. A width of 20000 would give 0 and is raised to 1,
    // and a low picture is done in one step of its full height.
    const int32_t stepRows = static_cast<int32_t>(std::clamp<int64_t>(kRenderStepPixels / width, 1, buffer->height));
    const size_t inRowBytes = static_cast<size_t>(width) * ImageBufferPixelSize(buffer);
    // Samples per pixel: all of them are narrowed, because the transform steps over the input by
    // whole pixels.
    const size_t channels = static_cast<size_t>(ImageBufferPixelSize(buffer) / ImageBufferBytesPerSample(buffer));
    const size_t resultBytes = static_cast<size_t>(stepRows) * width * 3 * sample;
    const size_t narrowBytes = narrow ? static_cast<size_t>(stepRows) * width * channels : 0;
    // One block serves both buffers, the results first and the narrowed input after them. A 16-bit
    // picture of three channels, 1000 wide, with an 8-bit table takes 48000 bytes for each.
    const std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[resultBytes + narrowBytes]);
    QImage image(width, buffer->height, QImage::Format_BGR888);
    if (scratch == nullptr || image.isNull()) return kStatusOutOfMemory;
    uint8_t* result = scratch.get();
    uint8_t* narrowed = result + resultBytes;

    for (int32_t top = 0; top < buffer->height; top += stepRows) {
        // The last step may be shorter: 100 rows in steps of 16 leave 4.
        const int32_t rows = std::min(stepRows, buffer->height - top);
        const uint8_t* in = lock.Address() + static_cast<size_t>(top) * inRowBytes;
        if (narrow) {
            HighBytes(in, static_cast<size_t>(rows) * width * channels, narrowed);
            in = narrowed;
        }
        // The count is in pixels, not rows. If a step fails, the half-filled image is dropped and
        // the caller's bitmap stays null.
        status = IccApplyPrecalc(precalc, rows * width, in, result, buffer->extraChannels, 0, nullptr, nullptr);
        if (status != kStatusOk) return status;
        // The results are packed as three samples per pixel whatever the picture had, hence the
        // pixel size of 3 x sample. With a 16-bit table, PackDibRow keeps the high bytes.
        for (int32_t row = 0; row < rows; ++row)
            PackDibRow(result + static_cast<size_t>(row) * width * 3 * sample, 3 * sample, sample, &image, top + row);
    }
    *out = NewBitmap(std::move(image));
    return *out != nullptr ? kStatusOk : kStatusOutOfMemory;
}

} // namespace

StatusCode ImageBufferRenderBitmap(ImageBuffer* buffer, const IccPrecalc* precalc, UiWindow window, UiBitmap* out)
{
    if (out == nullptr || buffer == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    // With a precalculated transform the picture is converted in steps straight into the bitmap.
    // Without one it is converted as a whole into an RGB buffer of the same depth, which is then
    // made into a bitmap.
    if (precalc != nullptr) return RenderThroughPrecalc(buffer, precalc, out);
    ImageBuffer* rgb = nullptr;
    StatusCode status = ImageBufferAllocate(&rgb, buffer->height, buffer->width, buffer->extraChannels, kColorRGB,
                                            buffer->bitsPerSample);
    // Takes hold of the buffer before the status is tested, so that each return below frees it.
    // The bitmap has its own pixels and outlives it.
    const BufferOwner owner(rgb);
    if (status != kStatusOk) return status;
    status = ImageBufferConvert(buffer, rgb, nullptr, 0);
    if (status != kStatusOk) return status;
    return ImageBufferCreateBitmap(rgb, window, out);
}

StatusCode BitmapDrawToDC(UiDC context, UiBitmap bitmap, const GfxRect* source, const GfxRect* destination,
                          UiWindow window)
{
    return Draw(context, bitmap, source, destination, window, nullptr);
}

StatusCode BitmapDrawClipped(UiBitmap bitmap, UiWindow window, const GfxRect* destination, const GfxRect* clip,
                             const GfxRect* source, bool)
{
    // Draw takes a null clip as no clip at all, so a missing one must be refused here.
    if (clip == nullptr) return kStatusIllegalArgument;
    return Draw(nullptr, bitmap, source, destination, window, clip);
}

StatusCode BitmapDrawInWindow(UiBitmap bitmap, UiWindow window, const GfxRect* destination)
{
    if (destination == nullptr) return kStatusIllegalArgument;
    // The destination also serves as the clip, so nothing is painted outside it.
    return Draw(nullptr, bitmap, nullptr, destination, window, destination);
}

StatusCode BitmapDrawPart(UiBitmap bitmap, const GfxRect* source, const GfxRect* destination, UiWindow window)
{
    return Draw(nullptr, bitmap, source, destination, window, nullptr);
}

StatusCode BitmapDrawWhole(UiBitmap bitmap, const GfxRect* destination)
{
    // With neither context nor window, Draw falls back to the current port.
    return Draw(nullptr, bitmap, nullptr, destination, nullptr, nullptr);
}

StatusCode BitmapGetSize(UiBitmap bitmap, int32_t* width, int32_t* height)
{
    if (bitmap == nullptr) return kStatusIllegalArgument;
    // Either pointer may be null when only one of the sizes is wanted.
    if (width != nullptr) *width = bitmap->image.width();
    if (height != nullptr) *height = bitmap->image.height();
    return kStatusOk;
}

void BitmapGetBounds(GfxRect* out, UiBitmap bitmap)
{
    if (out == nullptr) return;
    *out = GfxRect{};
    // A null bitmap leaves the empty rectangle set above. GfxRect holds sizes up to 32767;
    // BitmapGetSize gives them in 32 bits.
    if (bitmap == nullptr) return;
    out->bottom = static_cast<int16_t>(bitmap->image.height());
    out->right = static_cast<int16_t>(bitmap->image.width());
}

void BitmapDelete(UiBitmap bitmap) { delete bitmap; }

StatusCode ImageBufferLoadResourceFile(const char* name, ImageBuffer** out)
{
    if (name == nullptr || out == nullptr) return kStatusIllegalArgument;
    char path[kPathBufferSize];
    // The name is resolved to a path, the path to a FileSpec, and that is read as an image file;
    // the status of the first step that fails is returned.
    StatusCode status = ResFindFile(nullptr, kResKindImage, name, path, sizeof path);
    if (status != kStatusOk) return status;
    FileSpec spec;
    status = PathSet(&spec, path);
    if (status != kStatusOk) return status;
    return ImageFileRead(&spec, out, nullptr, 0);
}

StatusCode BitmapLoadResource(const char* name, UiBitmap* out, ResModule module)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    QImage image;
    // The decoded image may have any format Qt chose; the bitmap is brought to 32-bit RGB below.
    const StatusCode status = UiLoadBitmapResource(name, module, &image);
    if (status != kStatusOk) return status;
    *out = NewBitmap(image.convertToFormat(QImage::Format_RGB32));
    return *out != nullptr ? kStatusOk : kStatusOutOfMemory;
}

StatusCode BitmapLoad(int32_t number, const char* name, UiWindow window, UiBitmap* out, ResModule module)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    // A number other than 0 wins over the name and becomes its decimal text: 128 is looked up as
    // "128". With 0 and no name the key is empty and the call fails.
    const std::string key = number != 0 ? std::to_string(number) : std::string(name != nullptr ? name : "");
    if (key.empty()) return kStatusGeneralError;
    ImageBuffer* buffer = nullptr;
    // An image file of that name is tried before the bitmap resource. A file that reads but cannot
    // be made into a bitmap also falls through to the resource.
    if (ImageBufferLoadResourceFile(key.c_str(), &buffer) == kStatusOk) {
        const BufferOwner owner(buffer);
        *out = ImageBufferToBitmap(buffer, window);
        if (*out != nullptr) return kStatusOk;
    }
    // The exact status of the resource is not passed on: each failure here becomes
    // kStatusGeneralError.
    return BitmapLoadResource(key.c_str(), out, module) == kStatusOk ? kStatusOk : kStatusGeneralError;
}

StatusCode BitmapToImageBuffer(UiBitmap bitmap, ImageBuffer** out)
{
    if (bitmap == nullptr || out == nullptr) return kStatusIllegalArgument;
    // Format_RGB888 has the buffer's layout, red, green, blue at one byte each, so whole rows can
    // be copied.
    const QImage image = bitmap->image.convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) return kStatusSystemCallFailed;
    ImageBuffer* buffer = nullptr;
    const StatusCode status = ImageBufferAllocate(&buffer, image.height(), image.width(), 0, kColorRGB, 8);
    if (status != kStatusOk) return status;
    auto* pixels = static_cast<uint8_t*>(ImageBufferLock(buffer));
    const size_t rowBytes = static_cast<size_t>(image.width()) * 3;
    // Copied row by row because QImage pads its lines to 4 bytes and the buffer does not: at width
    // 5, 15 bytes are copied from a line of 16.
    for (int row = 0; row < image.height(); ++row) std::memcpy(pixels + row * rowBytes, image.constScanLine(row), rowBytes);
    ImageBufferUnlock(buffer);
    *out = buffer;
    return kStatusOk;
}

StatusCode ImageBufferLoadBitmap(const char* name, ImageBuffer** out)
{
    if (name == nullptr || out == nullptr) return kStatusIllegalArgument;
    UiBitmap bitmap = nullptr;
    // The order is the reverse of BitmapLoad: the bitmap resource first, the image file when there
    // is none or its conversion fails.
    if (BitmapLoadResource(name, &bitmap, nullptr) == kStatusOk) {
        const StatusCode status = BitmapToImageBuffer(bitmap, out);
        // The bitmap is only a step on the way, so it is freed before the status is looked at, on
        // success and failure alike.
        BitmapDelete(bitmap);
        if (status == kStatusOk) return kStatusOk;
    }
    return ImageBufferLoadResourceFile(name, out);
}
