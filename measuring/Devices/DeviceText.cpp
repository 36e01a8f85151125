// Copying a driver's fixed text into a caller's buffer.
#include "measuring/Devices/DeviceText.h"

#include <cstring>

StatusCode DeviceCopyText(const char* text, char* buffer, size_t size)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    // A null text is copied as an empty one.
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // Equal is too long as well, because of the terminator: five characters need a size of six.
    if (length >= size) {
        if (size > 0) buffer[0] = '\0';
        return kStatusBufferTooSmall;
    }
    if (length > 0) std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return kStatusOk;
}
