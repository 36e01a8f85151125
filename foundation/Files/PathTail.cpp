// The file-name part of a path: finding, copying and replacing it.
#include "foundation/Files/PathTail.h"

#include <cstring>

// Finds the last '/' and returns a pointer into the caller's string, so copying starts there and
// replacing takes its distance from the path as the folder length, slash included.
const char* PathGetFileName(const char* path)
{
    if (path == nullptr) return "";
    const char* separator = std::strrchr(path, '/');
    return separator != nullptr ? separator + 1 : path;
}

StatusCode PathCopyFileName(const char* path, char* buffer, size_t bufferSize)
{
    if (path == nullptr || buffer == nullptr) return kStatusIllegalArgument;
    if (bufferSize == 0) return kStatusBufferTooSmall;
    const char* name = PathGetFileName(path);
    size_t length = std::strlen(name);
    if (length >= bufferSize) {
        buffer[0] = '\0';
        return kStatusBufferTooSmall;
    }
    // The buffer may be the path itself, hence memmove.
    std::memmove(buffer, name, length + 1);
    return kStatusOk;
}

StatusCode PathReplaceFileName(char* path, const char* name, size_t bufferSize)
{
    if (path == nullptr || name == nullptr) return kStatusIllegalArgument;
    size_t folderLength = static_cast<size_t>(PathGetFileName(path) - path);
    size_t nameLength = std::strlen(name);
    // The first test keeps the subtraction from wrapping. "/a/b" in 8 bytes keeps 3, leaving 4
    // characters and the NUL.
    if (folderLength >= bufferSize || nameLength >= bufferSize - folderLength) return kStatusBufferTooSmall;
    std::memmove(path + folderLength, name, nameLength + 1);
    return kStatusOk;
}
