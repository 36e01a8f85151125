// Joining folders and names, setting extensions, and the separator; results
// are built aside and copied only when they fit.
#include "foundation/Files/PathNames.h"

#include "foundation/Files/PathTail.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/System/SysUtils.h"

#include <cstring>
#include <string>

bool PathNameStaysInFolder(const char* name)
{
    if (name == nullptr) return false;
    for (const char* part = name;;) {
        const char* end = std::strchr(part, '/');
        const size_t length = end != nullptr ? static_cast<size_t>(end - part) : std::strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.') return false;
        if (end == nullptr) return true;
        part = end + 1;
    }
}

StatusCode PathJoin(char* out, const char* folder, const char* name, size_t size)
{
    if (out == nullptr || folder == nullptr || !PathNameStaysInFolder(name)) return kStatusIllegalArgument;
    std::string joined = folder;
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += name;
    if (joined.size() >= size) {
        if (size > 0) out[0] = '\0';
        return kStatusBufferTooSmall;
    }
    std::memcpy(out, joined.c_str(), joined.size() + 1);
    return kStatusOk;
}

// The dot is looked for in the file-name part only, so that a dot in a folder
// name ("/home/ann/charts.old/page") is never taken for the name's extension.
StatusCode PathSetExtension(char* name, const char* extension, bool replace, size_t size)
{
    if (name == nullptr || extension == nullptr) return kStatusIllegalArgument;
    const size_t length = std::strlen(name);
    const size_t extensionLength = std::strlen(extension);
    size_t keep = length;
    if (replace) {
        const char* dot = std::strrchr(PathGetFileName(name), '.');
        if (dot != nullptr) {
            if (std::strcmp(dot, extension) == 0) return kStatusOk;
            keep = static_cast<size_t>(dot - name);
        }
    } else if (length >= extensionLength &&
               StrCompareNoCase(name + length - extensionLength, extension) == 0) {
        return kStatusOk;
    }
    if (keep + extensionLength >= size) return kStatusBufferTooSmall;
    std::memmove(name + keep, extension, extensionLength + 1);
    return kStatusOk;
}

char PathGetSeparator()
{
    const int32_t system = SysGetOSVersion();
    if (system >= kOSWindowsOther && system < kOSMacFirst) return '\\';
    if (system >= kOSMacFirst && system <= kOSMacLast) return ':';
    return '/';
}
