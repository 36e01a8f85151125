// The clipboard functions over the platform services' clipboard.
#include "foundation/System/Clipboard.h"

#include "foundation/System/Memory.h"
#include "foundation/System/PlatformServices.h"

#include <cstring>
#include <string>

namespace {

// The platform's name of a clipboard kind; null for an unknown kind.
const char* FormatName(int32_t kind)
{
    // These names must be the same for putting and getting, so both functions take them from here.
    if (kind == kClipText) return "TEXT";
    if (kind == kClipCxf) return "CXF";
    return nullptr;
}

} // namespace

StatusCode ClipPut(const void* data, uint32_t count, int32_t kind)
{
    const char* format = FormatName(kind);
    if (format == nullptr) return kStatusClipboardKind;
    if (data == nullptr) return kStatusCancelled;
    size_t size = count;
    if (kind == kClipText) {
        // Text ends at its first NUL, which is not passed on: "ab", NUL, "c" with count 4 gives
        // size 2. The search stays within count, so text without a NUL is allowed.
        const void* nul = std::memchr(data, '\0', count);
        if (nul != nullptr) size = static_cast<size_t>(static_cast<const char*>(nul) - static_cast<const char*>(data));
    }
    return Platform().ClipboardSet(format, data, size);
}

// Returns a newly allocated block that the caller owns, or null for an unknown kind, a failed
// fetch or lack of memory.
char* ClipGet(int32_t kind)
{
    const char* format = FormatName(kind);
    std::string data;
    if (format == nullptr || Platform().ClipboardGet(format, &data) != kStatusOk) return nullptr;
    // The extra byte holds a closing NUL.
    auto* block = static_cast<char*>(MemAllocFixed(data.size() + 1));
    if (block == nullptr) return nullptr;
    std::memcpy(block, data.data(), data.size());
    block[data.size()] = '\0';
    return block;
}
