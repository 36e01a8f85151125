// The file-stream wrappers: open, read, write, seek, length and whole-stream
// reads over the runtime library's FILE streams.
#include "foundation/Streams/FileStream.h"

#include "foundation/Files/FileUtils.h"
#include "foundation/System/Memory.h"

#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every stream is closed on exec ("e"), so that no program the system starts
// inherits an open file.
const char* OpenModeText(int32_t mode)
{
    switch (mode) {
    case kFileModeRead: return "rbe";
    case kFileModeWrite:
    case kFileModeWriteAlt: return "wbe";
    case kFileModeAppend: return "a+be";
    default: return nullptr;
    }
}

// Every file read by name goes through here. It is opened without waiting and
// kept only when it is a regular file: a named pipe would hold the program
// until someone writes into it, and a device or a folder is no document or
// profile. 20203 for those, 20204 when the file cannot be opened at all.
StatusCode OpenRegularForReading(const char* path, FILE** outStream)
{
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) return kStatusFileCannotOpen;
    struct stat info {};
    const bool statted = fstat(descriptor, &info) == 0;
    if (!statted || !S_ISREG(info.st_mode)) {
        close(descriptor);
        return statted ? kStatusFileFormat : kStatusFileCannotOpen;
    }
    // Reads of a regular file never wait; the flag goes for the stream's sake.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return kStatusFileCannotOpen;
    }
    *outStream = fdopen(descriptor, "rb");
    if (*outStream != nullptr) return kStatusOk;
    close(descriptor);
    return kStatusFileCannotOpen;
}

} // namespace

StatusCode FileOpen(const char* path, int32_t mode, FILE** outStream)
{
    if (outStream == nullptr) return kStatusIllegalArgument;
    *outStream = nullptr;
    const char* modeText = OpenModeText(mode);
    if (path == nullptr || path[0] == '\0' || modeText == nullptr) return kStatusFileCannotOpen;
    if (mode == kFileModeRead) return OpenRegularForReading(path, outStream);
    // A read-only file stays so also for a process the system lets write it.
    if (FileWriteRefusal(path) != 0) return kStatusFileCannotOpen;
    *outStream = std::fopen(path, modeText);
    return *outStream != nullptr ? kStatusOk : kStatusFileCannotOpen;
}

StatusCode FileRead(FILE* stream, uint32_t count, uint32_t* outCount, void* buffer)
{
    if (outCount != nullptr) *outCount = 0;
    if (stream == nullptr || buffer == nullptr) return kStatusIllegalArgument;
    size_t got = std::fread(buffer, 1, count, stream);
    if (outCount != nullptr) *outCount = static_cast<uint32_t>(got);
    return got < count ? kStatusFileReadFailed : kStatusOk;
}

StatusCode FileWrite(FILE* stream, uint32_t count, uint32_t* outCount, const void* data)
{
    if (outCount != nullptr) *outCount = 0;
    if (stream == nullptr || data == nullptr) return kStatusIllegalArgument;
    size_t went = std::fwrite(data, 1, count, stream);
    if (outCount != nullptr) *outCount = static_cast<uint32_t>(went);
    return went < count ? kStatusFileWriteFailed : kStatusOk;
}

StatusCode FileSeek(FILE* stream, int32_t offset, bool absolute)
{
    if (stream == nullptr) return kStatusIllegalArgument;
    return std::fseek(stream, offset, absolute ? SEEK_SET : SEEK_CUR) == 0 ? kStatusOk
                                                                          : kStatusFileSeekFailed;
}

StatusCode FileGetLength(FILE* stream, uint32_t* outLength)
{
    if (stream == nullptr || outLength == nullptr) return kStatusIllegalArgument;
    long position = std::ftell(stream);
    if (position < 0 || std::fseek(stream, 0, SEEK_END) != 0) return kStatusFileLengthFailed;
    long length = std::ftell(stream);
    if (std::fseek(stream, position, SEEK_SET) != 0) return kStatusFileLengthFailed;
    if (length < 0 || static_cast<unsigned long>(length) > UINT32_MAX) return kStatusFileLengthFailed;
    *outLength = static_cast<uint32_t>(length);
    return kStatusOk;
}

char* FileReadAll(FILE* stream, uint32_t* outLength)
{
    if (outLength != nullptr) *outLength = 0;
    uint32_t length = 0;
    if (FileGetLength(stream, &length) != kStatusOk) return nullptr;
    if (length == UINT32_MAX || FileSeek(stream, 0, true) != kStatusOk) return nullptr;
    auto* block = static_cast<char*>(MemAllocFixed(size_t{length} + 1));
    if (block == nullptr) return nullptr;
    if (length > 0 && FileRead(stream, length, nullptr, block) != kStatusOk) {
        MemDispose(block);
        return nullptr;
    }
    block[length] = '\0';
    if (outLength != nullptr) *outLength = length;
    return block;
}

StatusCode FileWriteString(FILE* stream, const char* text)
{
    if (text == nullptr) return kStatusIllegalArgument;
    return FileWrite(stream, static_cast<uint32_t>(std::strlen(text)), nullptr, text);
}
