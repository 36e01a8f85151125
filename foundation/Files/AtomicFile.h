// Saving without losing the old file: the data goes to a temporary file in the
// target's folder, which replaces the target (rename) only once everything was
// written and flushed. A crash or a full disk leaves the old file as it was.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdio>
#include <string>

// Temporary files of a save are named this prefix and a few random characters,
// whatever the length of the target's name.
inline constexpr const char* kAtomicTemporaryPrefix = ".kelsave-";

class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Abandons the temporary file unless Commit succeeded.
    ~AtomicFile();

    // Creates the temporary file for path; 20204 (as FileOpen) when the path
    // is empty or the folder refuses the file. A path that is a symbolic link
    // saves into the file the link names, in that file's folder. An existing
    // target's permissions (and its owner and group, as far as this process
    // may set them) pass to the new file; a new file gets the permissions the
    // process's umask gives. Temporary files that a save which never finished
    // left in the folder are removed.
    StatusCode Open(const char* path);
    // The stream to write to (binary, closed on exec); null before Open and
    // after Commit.
    FILE* Stream() const { return stream_; }
    // Flushes, closes and renames the temporary file over the target. 3004
    // when the data could not all be written; the target is then unchanged.
    StatusCode Commit();
    // Closes and removes the temporary file; the target stays unchanged.
    void Abandon();

    // For writers that open a path themselves: closes the stream and answers
    // the temporary file's path (null before Open) for the writer to fill.
    const char* HandOverPath();
    // After the writer succeeded: renames the temporary file over the target
    // (the target unchanged on failure).
    StatusCode CommitHandedOver();

private:
    // Renames the written temporary file over the target, or removes it when
    // it was not written whole.
    StatusCode Replace(bool written);

    std::string target_;
    std::string temporary_;
    FILE* stream_ = nullptr;
    int handedOver_ = -1;  // the temporary file while an outside writer fills it
};

// Writes size bytes as the whole content of path, atomically.
StatusCode AtomicSaveBytes(const char* path, const void* data, size_t size);
