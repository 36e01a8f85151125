// Folder scans over opendir/readdir. The entries are read and sorted when the
// scan opens, so a scan's order does not depend on the file system and a
// restarted scan delivers the same entries again.
#include "foundation/Files/DirScan.h"

#include "foundation/System/Memory.h"
#include "foundation/System/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <new>
#include <string>
#include <vector>

// DirOpen resolves a folder, loads its names into a heap-allocated scan and hands that scan to the
// caller, who ends it with DirClose. DirNext joins the stored folder with the name at the scan's
// cursor and moves the cursor on. DirCount reads the same cursor and then puts it back to the
// first entry, so a call in mid-scan restarts delivery. DirList runs this whole cycle itself and
// returns the paths as one block of equal slots.
struct DirScan {
    std::string folder;              // full path, no trailing '/'
    std::vector<std::string> names;  // sorted, without "." and ".."
    size_t next = 0;                 // index of the next entry to deliver
};

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The folder's full path as the system gives it; empty with errno set.
std::string FullFolderPath(const char* folder)
{
    // Given a null buffer, realpath allocates the result with malloc, so free must release it.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(folder, nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

StatusCode ReadEntryNames(const std::string& folder, std::vector<std::string>* names)
{
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return StatusFromLastError(0);
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names->emplace_back(entry->d_name);
    }
    // Strings compare by byte value, so "B" comes before "a".
    std::sort(names->begin(), names->end());
    return kStatusOk;
}

} // namespace

StatusCode DirOpen(const char* folder, DirScan** outScan)
{
    if (outScan == nullptr) return kStatusIllegalArgument;
    *outScan = nullptr;
    if (folder == nullptr) return kStatusIllegalArgument;
    std::string full = FullFolderPath(folder);
    if (full.empty()) return StatusFromLastError(0);
    if (full.size() > kPathMaxLength) return kStatusBufferTooSmall;
    if (full.size() > 1 && full.back() == '/') full.pop_back();
    std::unique_ptr<DirScan> scan(new (std::nothrow) DirScan);
    if (!scan) return kStatusOutOfMemory;
    // The root is kept as an empty string so that the '/' added by DirNext gives "/etc" and not
    // "//etc". Reading the entries still needs the real "/", hence full in the next call.
    scan->folder = full == "/" ? std::string() : full;
    const StatusCode status = ReadEntryNames(full, &scan->names);
    if (status != kStatusOk) return status;
    *outScan = scan.release();
    return kStatusOk;
}

StatusCode DirNext(DirScan* scan, char* out, size_t size)
{
    if (scan == nullptr) return kStatusIllegalArgument;
    if (scan->next >= scan->names.size()) return kStatusDirEnd;
    // The cursor moves before the buffer is looked at: a null out skips one entry, and an entry
    // that does not fit is not offered again.
    const std::string& name = scan->names[scan->next++];
    if (out == nullptr) return kStatusOk;
    const size_t length = scan->folder.size() + 1 + name.size();
    // The length leaves out the closing NUL, so an equal size is already too small: "/a" and "b"
    // give 2 + 1 + 1 = 4 and need 5 bytes.
    if (length >= size) {
        if (size > 0) out[0] = '\0';
        return kStatusBufferTooSmall;
    }
    std::memcpy(out, scan->folder.data(), scan->folder.size());
    out[scan->folder.size()] = '/';
    std::memcpy(out + scan->folder.size() + 1, name.c_str(), name.size() + 1);
    return kStatusOk;
}

int32_t DirCount(DirScan* scan)
{
    if (scan == nullptr) return 0;
    const size_t remaining = scan->names.size() - std::min(scan->next, scan->names.size());
    scan->next = 0;
    return static_cast<int32_t>(std::min<size_t>(remaining, INT32_MAX));
}

void DirClose(DirScan* scan)
{
    delete scan;
}

StatusCode DirList(const char* folder, int16_t* outCount, char** outBlock)
{
    if (outCount == nullptr || outBlock == nullptr) return kStatusIllegalArgument;
    *outCount = 0;
    *outBlock = nullptr;
    DirScan* opened = nullptr;
    StatusCode status = DirOpen(folder, &opened);
    if (status != kStatusOk) return status;
    std::unique_ptr<DirScan, decltype(&DirClose)> scan(opened, &DirClose);
    // The cursor of a new scan is at 0, so this is the full number of entries, and the loop below
    // ends before DirNext could answer kStatusDirEnd.
    const int32_t count = DirCount(scan.get());
    if (count > INT16_MAX) return kStatusBufferTooSmall;
    char* block = static_cast<char*>(MemAllocFixed(static_cast<size_t>(count) * kPathBufferSize));
    if (block == nullptr) return kStatusOutOfMemory;
    for (int32_t i = 0; i < count; ++i) {
        status = DirNext(scan.get(), block + static_cast<size_t>(i) * kPathBufferSize, kPathBufferSize);
        if (status != kStatusOk) {
            // Both outputs still hold 0 and null here, so the caller never receives a partly
            // filled block.
            MemDispose(block);
            return status;
        }
    }
    *outCount = static_cast<int16_t>(count);
    *outBlock = block;
    return kStatusOk;
}
