// Temporary file, flush, fsync, rename: the one way the system replaces a file.
#include "foundation/AtomicFile.h"

#include "foundation/SysUtils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces a file by writing a temporary one beside it and renaming that over the target, which
// keeps its old content until then. After Open the caller either writes to the stream and calls
// Commit, or passes the name from HandOverPath to another writer and then calls CommitHandedOver.
// A non-empty temporary_ means there is a file still to be removed, and a non-null stream_ means
// it is open here; Abandon and the destructor clean up by these two. New files get the usual mode,
// 0644 under a umask of 022, and the umask can only be read by setting it and putting it back.
mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicFile::~AtomicFile()
{
    Abandon();
}

StatusCode AtomicFile::Open(const char* path)
{
    Abandon();
    if (path == nullptr || path[0] == '\0') return kStatusFileCannotOpen;
    target_ = path;
    // The temporary file shares the target's directory because rename cannot cross file systems.
    // mkstemp replaces the six X characters in place, so temporary_ then holds the real name.
    temporary_ = target_ + ".XXXXXX";
    const int descriptor = mkstemp(temporary_.data());
    if (descriptor < 0) {
        temporary_.clear();
        return kStatusFileCannotOpen;
    }
    // mkstemp creates the file for its owner alone, hence the change of mode. Once fdopen succeeds
    // the stream owns the descriptor, so it is closed by hand only on this path.
    if (fchmod(descriptor, NewFileMode()) != 0 || (stream_ = fdopen(descriptor, "wb")) == nullptr) {
        close(descriptor);
        unlink(temporary_.c_str());
        temporary_.clear();
        return kStatusFileCannotOpen;
    }
    return kStatusOk;
}

StatusCode AtomicFile::Commit()
{
    if (stream_ == nullptr) return kStatusIllegalArgument;
    // The order counts: fflush passes the buffered bytes to the system, ferror catches earlier
    // failed writes, and only then can fsync force everything to disk.
    const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_) && fsync(fileno(stream_)) == 0;
    // The stream is closed even after a failed flush, and an error reported by the close also
    // stops the rename.
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        unlink(temporary_.c_str());
        temporary_.clear();
        return kStatusFileWriteFailed;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        // The status is taken before unlink, which could overwrite the error left by rename.
        const StatusCode status = StatusFromLastError(0);
        unlink(temporary_.c_str());
        temporary_.clear();
        return status;
    }
    // Clearing the name tells the destructor that nothing is left to delete.
    temporary_.clear();
    return kStatusOk;
}

const char* AtomicFile::HandOverPath()
{
    if (temporary_.empty()) return nullptr;
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    // The pointer refers to temporary_ itself, so it holds only until a commit, Abandon or another
    // Open.
    return temporary_.c_str();
}

StatusCode AtomicFile::CommitHandedOver()
{
    // A stream that is still open means HandOverPath was not called, and the file is not ready to
    // be renamed.
    if (temporary_.empty() || stream_ != nullptr) return kStatusIllegalArgument;
    // The writer closed the file; make its data durable before it replaces the target.
    const int descriptor = open(temporary_.c_str(), O_RDONLY);
    const bool synced = descriptor >= 0 && fsync(descriptor) == 0;
    if (descriptor >= 0) close(descriptor);
    if (!synced) {
        unlink(temporary_.c_str());
        temporary_.clear();
        return kStatusFileWriteFailed;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const StatusCode status = StatusFromLastError(0);
        unlink(temporary_.c_str());
        temporary_.clear();
        return status;
    }
    temporary_.clear();
    return kStatusOk;
}

void AtomicFile::Abandon()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

StatusCode AtomicSaveBytes(const char* path, const void* data, size_t size)
{
    // Null data is accepted with size 0 and produces an empty file.
    if (data == nullptr && size != 0) return kStatusIllegalArgument;
    AtomicFile file;
    StatusCode status = file.Open(path);
    if (status != kStatusOk) return status;
    // On a short write the destructor of file removes the temporary file, and the target stays
    // untouched.
    if (size != 0 && std::fwrite(data, 1, size, file.Stream()) != size) return kStatusFileWriteFailed;
    return file.Commit();
}
