// Whole-file helpers over the file-stream wrappers and POSIX calls.
#include "foundation/Files/FileUtils.h"

#include "foundation/Files/DirScan.h"
#include "foundation/Streams/FileStream.h"
#include "foundation/Files/PathNames.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/System/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t kLargestFileSize = 0xFFFFFFFFull;

// The system's temporary folder: TMPDIR and its kin, else /tmp.
std::string TemporaryFolder()
{
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    if (error || folder.empty()) folder = "/tmp";
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

} // namespace

StatusCode FileLoad(const char* path, MemHandle* outBlock, uint32_t* outLength)
{
    if (outBlock == nullptr) return kStatusIllegalArgument;
    *outBlock = nullptr;
    if (outLength != nullptr) *outLength = 0;
    FILE* stream = nullptr;
    if (FileOpen(path, kFileModeRead, &stream) != kStatusOk) return kStatusFileNotFound;
    uint32_t length = 0;
    StatusCode status = FileGetLength(stream, &length);
    MemHandle block = status == kStatusOk ? MemAllocMoveable(static_cast<size_t>(length) + 1) : nullptr;
    if (status == kStatusOk && block == nullptr) status = kStatusOutOfMemory;
    if (status == kStatusOk) {
        status = FileRead(stream, length, nullptr, MemLock(block));
        MemUnlock(block);
    }
    std::fclose(stream);
    if (status != kStatusOk) {
        MemDispose(block);
        return status;
    }
    *outBlock = block;
    if (outLength != nullptr) *outLength = length;
    return kStatusOk;
}

// A read-only file needs no attribute change here: deleting a file depends on
// its folder's permissions, not on the file's own.
StatusCode FileDelete(const char* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    if (unlink(path) == 0) return kStatusOk;
    return StatusFromLastError(unlink(path) == 0);
}

StatusCode FileGetSize(const char* path, uint32_t* outSize)
{
    if (outSize == nullptr || path == nullptr) return kStatusIllegalArgument;
    *outSize = 0;
    // Non-blocking, so that a named pipe does not hang the caller.
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return StatusFromLastError(0);
    struct stat info {};
    const bool statted = fstat(descriptor, &info) == 0;
    const StatusCode statStatus = StatusFromLastError(statted);
    close(descriptor);
    if (!statted) return statStatus;
    if (S_ISDIR(info.st_mode)) return static_cast<StatusCode>(-EISDIR);
    if (static_cast<uint64_t>(info.st_size) > kLargestFileSize) return kStatusFileLengthFailed;
    *outSize = static_cast<uint32_t>(info.st_size);
    return kStatusOk;
}

bool FileExists(const char* path)
{
    return path != nullptr && access(path, F_OK) == 0;
}

int FileWriteRefusal(const char* path)
{
    struct stat info {};
    if (path == nullptr || stat(path, &info) != 0) return 0;
    // A save would put a file in the folder's place: no file may replace it.
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return 0;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    // The access check of the effective ids passes every file for root; for
    // anyone else it is the kernel's own answer, access lists included. Only
    // a refusal counts: a busy program file or a read-only file system fail
    // the save themselves where they matter.
    if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)) return errno;
    return 0;
}

bool FileNameEqual(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && StrCompareNoCase(a, b) == 0;
}

std::string FileFindInFolder(const std::string& folder, const char* name)
{
    if (name == nullptr || name[0] == '\0' || !PathNameStaysInFolder(name)) return {};
    const std::string exact = folder + "/" + name;
    if (FileExists(exact.c_str())) return exact;
    DirScan* opened = nullptr;
    if (DirOpen(folder.c_str(), &opened) != kStatusOk) return {};
    std::unique_ptr<DirScan, decltype(&DirClose)> scan(opened, &DirClose);
    char path[kPathBufferSize];
    for (StatusCode next; (next = DirNext(scan.get(), path)) != kStatusDirEnd;)
        if (next == kStatusOk && FileNameEqual(PathGetFileName(path), name)) return path;
    return {};
}

StatusCode FileMakeTempName(char* out, size_t size)
{
    if (out == nullptr) return kStatusIllegalArgument;
    std::string path = TemporaryFolder() + "/kelXXXXXX";
    if (path.size() >= size) return kStatusFileLengthFailed;
    const int descriptor = mkostemp(path.data(), O_CLOEXEC);
    if (descriptor < 0) return kStatusFileLengthFailed;
    close(descriptor);
    std::memcpy(out, path.c_str(), path.size() + 1);
    return kStatusOk;
}
