// The file reference that readers and writers take (FileSpec), the memory-file
// descriptor it may hold instead of a path (MemFile), and the memory-file
// handle operations, so that every reader and writer of a FileSpec works on
// files and on memory ranges alike.
//
// A FileSpec is a tagged value: it holds either a path text or a descriptor,
// and which one is kept in a tag beside the bytes. No path text can ever turn
// into a descriptor, whatever bytes it begins with; a descriptor comes only
// from MemFileInitMemory (or a copy of a FileSpec that holds one).
#pragma once
#include "foundation/System/Memory.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <type_traits>

// The first word of every memory-file descriptor and handle.
inline constexpr uint32_t kMemFileMagic = 0xFBDCE453u;
// The mode of a descriptor that has not been opened (neither read- nor
// write-only); MemFileOpen stores the open mode (1 read, 2 write).
inline constexpr int32_t kMemFileModeFresh = 3;

// A memory-file descriptor. The same record serves as the descriptor inside a
// FileSpec and as the open handle that MemFileOpen hands out.
struct MemFile {
    uint32_t magic = 0;      // kMemFileMagic
    int32_t mode = 0;        // kMemFileModeFresh, or the open mode (1 read, 2 write)
    uint32_t size = 0;       // byte count of the memory range
    uint32_t position = 0;   // next byte to read or write
    char name[8] = {};       // "MemFile"
    FILE* stream = nullptr;  // the file stream of a handle opened from a path
    void* data = nullptr;    // the memory range when it is fixed memory
    MemHandle block = nullptr; // the moveable block holding the range, or null;
                               // when set it is locked around each copy and
                               // data is not used
};

// The file reference: a path of at most 1023 characters, or a memory-file
// descriptor. A default FileSpec is the empty reference (an empty path). It is
// a plain value: copy it, pass it by value or by address.
class FileSpec {
public:
    FileSpec() noexcept : kind_(Kind::Path), path_{} {}

    // True when the reference holds a path (also the empty reference).
    bool HoldsPath() const { return kind_ == Kind::Path; }
    // The path text; "" for a memory-file descriptor, which therefore never
    // opens as a file.
    const char* Path() const { return kind_ == Kind::Path ? path_ : ""; }
    // The descriptor; null when the reference holds a path.
    const MemFile* Memory() const { return kind_ == Kind::Memory ? &memory_ : nullptr; }

private:
    friend void PathClear(FileSpec* spec);
    friend StatusCode PathSet(FileSpec* spec, std::string_view path);
    friend void MemFileInitMemory(void* data, uint32_t size, FileSpec* outSpec);

    enum class Kind : uint32_t { Path = 0, Memory = 1 };
    Kind kind_;
    union {
        char path_[kPathBufferSize];
        MemFile memory_;
    };
};
static_assert(std::is_trivially_copyable_v<FileSpec>, "a FileSpec copies as plain bytes");

// Makes the reference empty (an empty path, every byte zero); null does nothing.
void PathClear(FileSpec* spec);
// Sets the reference to a path. A path of more than 1023 characters gives
// 20215 and one holding a NUL 20003; the reference is then empty. 20003 for a
// null reference.
StatusCode PathSet(FileSpec* spec, std::string_view path);
// The same for a NUL-terminated text; a null text gives 20003.
StatusCode PathSet(FileSpec* spec, const char* path);

// True when the reference holds a path; false for a memory-file descriptor and
// for a null address.
bool MemFileIsPath(const FileSpec* spec);
// Makes the reference a fresh descriptor over size bytes at data (mode 3,
// position 0, no stream, no block); a null out reference does nothing.
void MemFileInitMemory(void* data, uint32_t size, FileSpec* outSpec);
// Copies the whole reference (path or descriptor); a null out reference or a
// null source does nothing.
void MemFileCopy(const FileSpec* source, FileSpec* outSpec);

// Opens a handle on a reference: a descriptor becomes a copy with the
// requested mode, a path is opened with FileOpen (its modes; the handle keeps
// mode 3 and reads and writes the stream). 21002 without memory, the status
// of FileOpen for a path that cannot be opened (the handle is then null),
// 20003 for a null reference or out handle.
StatusCode MemFileOpen(const FileSpec* spec, int32_t mode, MemFile** outHandle);
// Closes the handle's stream when it has one and frees the handle; null-safe.
void MemFileClose(MemFile* handle);
// Reads up to count bytes at the position and reports how many came (outCount
// may be null). 3003 when fewer than count came, 20211 for a handle opened for
// writing, 20003 for a null handle or buffer.
StatusCode MemFileRead(MemFile* handle, uint32_t count, uint32_t* outCount, void* buffer);
// Writes count bytes at the position and reports how many went (outCount may
// be null). A memory file never grows: 3004 when the bytes do not fit before
// its size, and then nothing is written. 20211 for a handle opened for
// reading, 20003 for a null handle or data.
StatusCode MemFileWrite(MemFile* handle, uint32_t count, uint32_t* outCount, const void* data);
// Moves to offset (absolute) or by offset (relative). Any position is accepted
// for memory; a read or write at or beyond the size transfers nothing. 20003
// for a null handle; a stream reports as FileSeek.
StatusCode MemFileSeek(MemFile* handle, int32_t offset, bool absolute);
// The length: the size of the memory range, or of the stream (FileGetLength).
// 20003 for a null handle or out length.
StatusCode MemFileGetLength(MemFile* handle, uint32_t* outLength);
