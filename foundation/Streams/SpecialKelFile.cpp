// The buffered stream over a runtime file stream opened from a path.
#include "foundation/Streams/Streams.h"

#include "foundation/Streams/FileStream.h"

#include <cstdint>

// Forwards the raw operations of the buffered stream to one runtime file stream, held in
// fileStream_. A null fileStream_ means closed: reads, writes, seeks and length queries then fail,
// while closing succeeds. RawOpen sets the handle and RawClose clears it. Closing happens in this
// destructor because virtual calls made from the base destructor would no longer reach the
// overrides here.
SpecialKelFile::~SpecialKelFile()
{
    if (fileStream_ != nullptr) CloseOnce();
}

StatusCode SpecialKelFile::RawOpen(const FileSpec& spec, int32_t mode)
{
    if (fileStream_ != nullptr) RawClose();
    StatusCode status = FileOpen(spec.Path(), mode, &fileStream_);
    // A failed open leaves the earlier reference in place.
    if (status == kStatusOk) spec_ = spec;
    return status;
}

StatusCode SpecialKelFile::RawClose()
{
    if (fileStream_ == nullptr) return kStatusOk;
    // Data still buffered by the runtime is written out here; when that
    // fails, the file is incomplete.
    bool failed = std::fclose(fileStream_) != 0;
    // After fclose the handle is invalid even on failure, so it is cleared either way.
    fileStream_ = nullptr;
    return failed ? kStatusFileWriteFailed : kStatusOk;
}

StatusCode SpecialKelFile::RawRead(uint32_t count, uint32_t* outCount, void* buffer)
{
    if (outCount != nullptr) *outCount = 0;
    if (fileStream_ == nullptr) return kStatusFileManagerError;
    uint32_t got = 0;
    StatusCode status = FileRead(fileStream_, count, &got, buffer);
    if (outCount != nullptr) *outCount = got;
    // A short read counts as success; the status of FileRead shows only when no byte came.
    if (got > 0) return kStatusOk;
    return status;
}

StatusCode SpecialKelFile::RawWrite(uint32_t count, uint32_t* outCount, const void* data)
{
    if (outCount != nullptr) *outCount = 0;
    if (fileStream_ == nullptr) return kStatusFileManagerError;
    return FileWrite(fileStream_, count, outCount, data);
}

StatusCode SpecialKelFile::RawSeek(int32_t offset, int32_t origin)
{
    if (fileStream_ == nullptr) return kStatusFileManagerError;
    switch (origin) {
    case kSeekFromStart: return FileSeek(fileStream_, offset, true);
    case kSeekFromCurrent: return FileSeek(fileStream_, offset, false);
    case kSeekFromEnd: {
        uint32_t length = 0;
        StatusCode status = FileGetLength(fileStream_, &length);
        if (status != kStatusOk) return status;
        // Length 100 and offset 20 give 80; 64 bits keep the subtraction from overflowing.
        int64_t target = int64_t{length} - offset;
        if (target < 0 || target > INT32_MAX) return kStatusFileSeekFailed;
        return FileSeek(fileStream_, static_cast<int32_t>(target), true);
    }
    default: return kStatusOk;
    }
}

StatusCode SpecialKelFile::RawLength(uint32_t* outLength)
{
    if (fileStream_ == nullptr) return kStatusFileManagerError;
    return FileGetLength(fileStream_, outLength);
}
