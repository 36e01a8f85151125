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

// The last save of this thread that failed for a reason of the system (a full
// disk, a file grown past its limit, a folder that refuses files): the path
// the save was asked to write, as it was given, and the error number. The
// status a save answers says only that it failed; this says why.
struct AtomicSaveFailure {
    std::string path;
    int error = 0;  // 0: no such failure is noted
};
const AtomicSaveFailure& AtomicLastSaveFailure();
// Forgets the noted failure, so that an older one is never taken for the
// reason of a later failure.
void AtomicForgetSaveFailure();
// Notes the system's error as the failure of a save of path that could not
// begin (its folder cannot be made), as a save that fails on the way does.
void AtomicNoteSaveFailure(const char* path, int error);

class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Abandons the temporary file unless Commit succeeded.
    ~AtomicFile();

    // Creates the temporary file for path; 20204 (as FileOpen) when the path
    // is empty, the folder refuses the file, or the file it would replace may
    // not be written (FileWriteRefusal: read-only, or not this user's to
    // write, as a rename would replace it all the same; or a folder). Every
    // failure of the system while the save runs (creating, writing, flushing
    // or renaming the file; a refused target as EACCES, a folder as EISDIR,
    // also one that took the target's place meanwhile) is noted for
    // AtomicLastSaveFailure with path; a save that succeeds forgets a failure
    // noted for its path. A path that is a symbolic link saves into the file
    // the link names, in that file's folder. An existing target's permissions
    // (and its owner and group, as far as this process may set them) pass to
    // the new file; a new file gets the permissions the process's umask gives.
    // Temporary files that a save which never finished left in the folder are
    // removed.
    StatusCode Open(const char* path);
    // The stream to write to (binary; its file is closed on exec); null
    // before Open and after Commit.
    FILE* Stream() const { return stream_; }
    // Flushes, closes and renames the temporary file over the target. 3004
    // when the data could not all be written, 20204 when the target may no
    // longer be written; the target is then unchanged.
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
    friend struct AtomicFileStream;

    // Renames the written temporary file over the target, or removes it when
    // it was not written whole.
    StatusCode Replace(bool written);
    // Notes the system's error as this save's failure; the first one counts.
    void NoteFailure(int error);
    // Whether the file a save replaces may not be written by this process
    // (FileWriteRefusal); the refusal is noted as this save's failure.
    bool TargetRefused();
    // Closes the temporary file's descriptor; false (noted) when the system
    // reports that its data did not all reach the file.
    bool CloseDescriptor();

    std::string requested_;  // the path as Open was given it
    std::string target_;
    std::string temporary_;
    FILE* stream_ = nullptr;
    int descriptor_ = -1;     // the temporary file, locked while it is written
    bool handedOver_ = false; // an outside writer fills the temporary file
    bool failed_ = false;     // a failure of the system is noted for this save
};

// Writes size bytes as the whole content of path, atomically.
StatusCode AtomicSaveBytes(const char* path, const void* data, size_t size);
