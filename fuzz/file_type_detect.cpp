// Fuzz target for file-type recognition: the content test over arbitrary first
// bytes, under each file-name extension that changes its course.
#include "foundation/Files/FileTypes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kNames[] = {"file", "file.eps", "file.ps", "file.PRN", "file.pdf",
                                         "file.txt", "dir.x/file", "file."};
    for (const char* name : kNames) {
        const int32_t code = FileTypeFromContent(data, size, name);
        if (code < -1 || code > 36) __builtin_trap();
    }
    return 0;
}
