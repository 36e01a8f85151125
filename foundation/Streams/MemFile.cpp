// Memory-file handles: one open handle reads and writes either a file stream
// (a reference holding a path) or a memory range (a reference holding a
// descriptor). A memory file never grows.
#include "foundation/Files/FileSpec.h"

#include "foundation/Streams/FileStream.h"

#include <algorithm>

namespace {

constexpr int32_t kModeRead = 1;
constexpr int32_t kModeWrite = 2;

// Bytes between the position and the size; 0 at or beyond the size, and for a
// descriptor without memory behind it.
uint32_t BytesLeft(const MemFile& handle)
{
    if (handle.data == nullptr && handle.block == nullptr) return 0;
    return handle.position < handle.size ? handle.size - handle.position : 0;
}

// The address of the range, locking the moveable block when there is one.
unsigned char* RangeStart(const MemFile& handle)
{
    void* base = handle.block != nullptr ? MemLock(handle.block) : handle.data;
    return static_cast<unsigned char*>(base);
}

void RangeEnd(const MemFile& handle)
{
    if (handle.block != nullptr) MemUnlock(handle.block);
}

} // namespace

StatusCode MemFileOpen(const FileSpec* spec, int32_t mode, MemFile** outHandle)
{
    if (outHandle == nullptr) return kStatusIllegalArgument;
    *outHandle = nullptr;
    if (spec == nullptr) return kStatusIllegalArgument;
    auto* handle = static_cast<MemFile*>(MemAllocFixed(sizeof(MemFile)));
    if (handle == nullptr) return kStatusOutOfMemory;

    if (const MemFile* descriptor = spec->Memory()) {
        *handle = *descriptor;
        handle->mode = mode;
    } else {
        FileSpec fresh;
        MemFileInitMemory(nullptr, 0, &fresh);
        *handle = *fresh.Memory();
        StatusCode status = FileOpen(spec->Path(), mode, &handle->stream);
        if (status != kStatusOk) {
            MemDispose(handle);
            return status;
        }
    }
    *outHandle = handle;
    return kStatusOk;
}

void MemFileClose(MemFile* handle)
{
    if (handle == nullptr) return;
    if (handle->stream != nullptr) std::fclose(handle->stream);
    MemDispose(handle);
}

StatusCode MemFileRead(MemFile* handle, uint32_t count, uint32_t* outCount, void* buffer)
{
    if (outCount != nullptr) *outCount = 0;
    if (handle == nullptr) return kStatusIllegalArgument;
    if (handle->stream != nullptr) return FileRead(handle->stream, count, outCount, buffer);
    if (handle->mode == kModeWrite) return kStatusPermission;
    if (buffer == nullptr) return kStatusIllegalArgument;

    uint32_t n = std::min(count, BytesLeft(*handle));
    if (n > 0) {
        MemMoveBlock(RangeStart(*handle) + handle->position, buffer, n);
        RangeEnd(*handle);
        handle->position += n;
    }
    if (outCount != nullptr) *outCount = n;
    return n < count ? kStatusFileReadFailed : kStatusOk;
}

StatusCode MemFileWrite(MemFile* handle, uint32_t count, uint32_t* outCount, const void* data)
{
    if (outCount != nullptr) *outCount = 0;
    if (handle == nullptr) return kStatusIllegalArgument;
    if (handle->stream != nullptr) return FileWrite(handle->stream, count, outCount, data);
    if (handle->mode == kModeRead) return kStatusPermission;
    if (data == nullptr) return kStatusIllegalArgument;
    if (count > BytesLeft(*handle)) return kStatusFileWriteFailed;

    if (count > 0) {
        MemMoveBlock(data, RangeStart(*handle) + handle->position, count);
        RangeEnd(*handle);
        handle->position += count;
    }
    if (outCount != nullptr) *outCount = count;
    return kStatusOk;
}

StatusCode MemFileSeek(MemFile* handle, int32_t offset, bool absolute)
{
    if (handle == nullptr) return kStatusIllegalArgument;
    if (handle->stream != nullptr) return FileSeek(handle->stream, offset, absolute);
    // Unsigned arithmetic: a position before the start wraps beyond the size,
    // where reads and writes transfer nothing.
    handle->position = (absolute ? 0u : handle->position) + static_cast<uint32_t>(offset);
    return kStatusOk;
}

StatusCode MemFileGetLength(MemFile* handle, uint32_t* outLength)
{
    if (handle == nullptr || outLength == nullptr) return kStatusIllegalArgument;
    if (handle->stream != nullptr) return FileGetLength(handle->stream, outLength);
    *outLength = handle->size;
    return kStatusOk;
}
