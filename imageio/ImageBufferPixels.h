// Scoped access to a buffer's pixels for the functions that touch them: a
// caller's lock is used as it stands and left in place; otherwise the block
// is locked for the scope only.
#pragma once
#include "imageio/ImageBuffer.h"

#include <cstdint>

// Pictures big enough to share out among threads: at least this many pixels
// per thread, so that starting one pays.
constexpr int64_t kImagePixelsPerThread = int64_t(1) << 17;

class ImagePixelsScope {
public:
    explicit ImagePixelsScope(ImageBuffer* buffer) : buffer_(buffer)
    {
        if (buffer_ == nullptr || buffer_->pixels == nullptr) return;
        if (buffer_->lockedAddress != nullptr) {
            address_ = static_cast<uint8_t*>(buffer_->lockedAddress);
        } else {
            address_ = static_cast<uint8_t*>(MemLock(buffer_->pixels));
            ownsLock_ = true;
        }
    }
    ~ImagePixelsScope()
    {
        if (ownsLock_) MemUnlock(buffer_->pixels);
    }
    ImagePixelsScope(const ImagePixelsScope&) = delete;
    ImagePixelsScope& operator=(const ImagePixelsScope&) = delete;

    // Null when the buffer has no pixels.
    uint8_t* Address() const { return address_; }

private:
    ImageBuffer* buffer_;
    uint8_t* address_ = nullptr;
    bool ownsLock_ = false;
};

// Leaves a buffer that a failed read had started without pixels or size, so
// that no half-filled picture is handed on; answers status.
inline StatusCode ImageBufferDiscardPixels(ImageBuffer* buffer, StatusCode status)
{
    if (buffer == nullptr) return status;
    ImageBufferUnlock(buffer);
    MemDispose(buffer->pixels);
    buffer->pixels = nullptr;
    buffer->height = 0;
    buffer->width = 0;
    return status;
}
