// Whole-file helpers: loading a file into a moveable block, deleting, size,
// existence, comparing file names, and fresh temporary files.
#pragma once
#include "foundation/System/Memory.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The whole file in a new moveable block with a NUL after it; its length
// without the NUL goes to outLength (may be null). 20206 when the file cannot
// be opened, 3005 when it is 4 GB or more, 21002 without memory, the read
// status otherwise; the block is then null. 20003 for a null out block.
StatusCode FileLoad(const char* path, MemHandle* outBlock, uint32_t* outLength);
// Deletes the file, trying once more when the first attempt fails; minus
// errno on failure, 20003 for a null path.
StatusCode FileDelete(const char* path);
// The size of a file that can be opened for reading. 3005 (size 0) for 4 GB
// or more; minus errno when it cannot be opened (-EISDIR for a folder).
StatusCode FileGetSize(const char* path, uint32_t* outSize);
// True when the path exists.
bool FileExists(const char* path);
// Whether a write may replace or change the existing file at path (a symbolic
// link counts as the file it names): 0 when it may, when path names nothing,
// or neither a folder nor a regular file (a device answers for itself); else
// the error number of the refusal: EISDIR for a folder, whose place no file
// may take, EACCES for a file. A file that grants write to nobody is
// read-only and refused for every user, the administrator included; any
// other file is refused when this process's effective user and groups may
// not write it. A save must ask this itself: renaming another file over this
// one needs no right on it, only on its folder.
int FileWriteRefusal(const char* path);
// True when both names are given and equal ignoring ASCII case.
bool FileNameEqual(const char* a, const char* b);
// The path of the program's own data file name in folder: the exact name when
// it exists, else the first entry (in byte order) whose name equals it
// ignoring ASCII case; empty when there is neither or the name would leave
// the folder ("..").
std::string FileFindInFolder(const std::string& folder, const char* name);
// Creates a new empty file with a fresh name beginning "kel" in the system's
// temporary folder (only this call can have created it) and copies its path
// into out (size bytes). 3005 when no file can be created or the path would
// not fit.
StatusCode FileMakeTempName(char* out, size_t size = kPathBufferSize);
