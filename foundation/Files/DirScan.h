// Folder scans: the entries of one folder, one full path at a time, in a
// stable order (by name, byte for byte). A scan never changes the process's
// current folder.
#pragma once
#include "foundation/Files/PathLimits.h"
#include "foundation/System/StatusCode.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>

struct DirScan;

// What DirNext answers once every entry was delivered (a negative code).
inline constexpr StatusCode kStatusDirEnd = -ENOENT;

// Opens a scan of the folder; the scanned folder is its full path with links
// resolved, as the system reports a current folder. Minus errno when the
// folder cannot be opened, 20215 when its full path is longer than 1023
// characters, 21002 without memory, 20003 for null arguments.
StatusCode DirOpen(const char* folder, DirScan** outScan);
// Delivers the next entry (files and folders alike, "." and ".." skipped):
// with out (size bytes), the scanned folder, '/' and the entry's name.
// kStatusDirEnd after the last entry; 20215 when the path does not fit (out
// is then empty and the entry counts as delivered); 20003 for a null scan.
StatusCode DirNext(DirScan* scan, char* out, size_t size = kPathBufferSize);
// Counts the entries not yet delivered, then starts again from the first.
int32_t DirCount(DirScan* scan);
// Ends the scan and frees it; null does nothing.
void DirClose(DirScan* scan);
// Every entry of the folder as a full path in a 1024-byte slot of a new fixed
// block (count x 1024 bytes; free it with MemDispose). 21002 without memory,
// 20215 for more than 32767 entries, the status of the first failure
// otherwise (the block is then null and the count 0).
StatusCode DirList(const char* folder, int16_t* outCount, char** outBlock);
