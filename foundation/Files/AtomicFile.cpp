// Temporary file, flush, fsync, rename: the one way the system replaces a file.
// The temporary file is made beside the file that is finally replaced (the
// target of a symbolic link, not the link), takes over the old file's
// permissions and owner, and is locked while it is written, so that a later
// save can tell a temporary file left by a crash from one still being written.
#include "foundation/Files/AtomicFile.h"

#include "foundation/Files/FileUtils.h"
#include "foundation/System/SysUtils.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSymbolicLinkHops = 40;    // as the kernel allows (ELOOP)
constexpr int kNameAttempts = 100;
constexpr size_t kRandomCharacters = 10;
// A temporary file unchanged for this long and locked by nobody was left by a
// save that never finished.
constexpr time_t kStaleSeconds = 60;

// The folder part of a path without its last '/'; "." when there is none.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file a save into path replaces: path itself, or the end of its chain of
// symbolic links (which need not exist yet). Empty with errno set when the
// chain loops or a link cannot be read.
std::string FinalTarget(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < kSymbolicLinkHops; ++hop) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string text(PATH_MAX, '\0');
        const ssize_t length = readlink(current.c_str(), text.data(), text.size());
        if (length <= 0 || static_cast<size_t>(length) >= text.size()) {
            if (length >= 0) errno = ENAMETOOLONG;
            return {};
        }
        text.resize(static_cast<size_t>(length));
        current = text[0] == '/' ? text : FolderOf(current) + "/" + text;
    }
    errno = ELOOP;
    return {};
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Removes the temporary files of this user in the folder that no save is
// writing any more: old enough, and not locked by their writer.
void RemoveStaleTemporaries(const std::string& folder)
{
    const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (dir == nullptr) return;
    const size_t prefixLength = std::strlen(kAtomicTemporaryPrefix);
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strncmp(entry->d_name, kAtomicTemporaryPrefix, prefixLength) != 0) continue;
        const int descriptor =
            openat(dirfd(dir.get()), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (descriptor < 0) continue;
        struct stat info {};
        if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            now - info.st_mtime >= kStaleSeconds && flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirfd(dir.get()), entry->d_name, 0);
        close(descriptor);
    }
}

// Creates a new temporary file in the folder, open for writing and closed on
// exec; its path goes to *path. -1 with errno set when none can be made.
int CreateTemporary(const std::string& folder, mode_t mode, std::string* path)
{
    static constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<size_t> pick(0, sizeof kCharacters - 2);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = kAtomicTemporaryPrefix;
        for (size_t i = 0; i < kRandomCharacters; ++i) name += kCharacters[pick(random)];
        *path = folder + "/" + name;
        const int descriptor = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

// Gives the new file the old one's owner and group where this process may,
// then its permissions; set-id bits only when the owner could be kept.
void TakeOverAttributes(int descriptor, const struct stat& old)
{
    // An ordinary user may not give a file away and may set only a group of
    // its own: the new file then keeps this process's owner or group.
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
        const int groupOnly = fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
        (void)groupOnly;
    }
    struct stat now {};
    mode_t mode = old.st_mode & 07777;
    if (fstat(descriptor, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid)
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    fchmod(descriptor, mode);
}

void SyncFolder(const std::string& folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

thread_local AtomicSaveFailure t_lastFailure;

} // namespace

const AtomicSaveFailure& AtomicLastSaveFailure() { return t_lastFailure; }

void AtomicForgetSaveFailure() { t_lastFailure = AtomicSaveFailure{}; }

void AtomicNoteSaveFailure(const char* path, int error)
{
    t_lastFailure.path = path != nullptr ? path : "";
    t_lastFailure.error = error != 0 ? error : EIO;
}

// The stream a writer fills is ours, not the C library's, so that the error of
// a write that fails deep inside a writer (which answers only "short write")
// is noted with the save's path before anything else can change errno.
struct AtomicFileStream {
    static ssize_t Write(void* cookie, const char* data, size_t size)
    {
        auto* file = static_cast<AtomicFile*>(cookie);
        size_t done = 0;
        while (done < size) {
            const ssize_t went = write(file->descriptor_, data + done, size - done);
            if (went > 0) {
                done += static_cast<size_t>(went);
            } else if (went < 0 && errno == EINTR) {
                continue;
            } else {
                // A write that moves nothing without an error would loop for ever.
                file->NoteFailure(went < 0 ? errno : EIO);
                break;
            }
        }
        // Fewer bytes than asked mark the stream as failed.
        return static_cast<ssize_t>(done);
    }

    static int Seek(void* cookie, off64_t* offset, int whence)
    {
        const off64_t position = lseek64(static_cast<AtomicFile*>(cookie)->descriptor_, *offset, whence);
        if (position < 0) return -1;
        *offset = position;
        return 0;
    }

    // The descriptor outlives the stream: it keeps the file locked while an
    // outside writer fills it, and is synced before the file replaces the target.
    static int Close(void*) { return 0; }

    static FILE* Open(AtomicFile* file)
    {
        cookie_io_functions_t functions{};
        functions.write = Write;
        functions.seek = Seek;
        functions.close = Close;
        return fopencookie(file, "wb", functions);
    }
};

AtomicFile::~AtomicFile()
{
    Abandon();
}

void AtomicFile::NoteFailure(int error)
{
    if (failed_) return;
    failed_ = true;
    t_lastFailure.path = requested_;
    t_lastFailure.error = error != 0 ? error : EIO;
}

bool AtomicFile::TargetRefused()
{
    const int refusal = FileWriteRefusal(target_.c_str());
    if (refusal != 0) NoteFailure(refusal);
    return refusal != 0;
}

bool AtomicFile::CloseDescriptor()
{
    if (descriptor_ < 0) return true;
    const bool closed = close(descriptor_) == 0;
    if (!closed) NoteFailure(errno);
    descriptor_ = -1;
    return closed;
}

StatusCode AtomicFile::Open(const char* path)
{
    Abandon();
    failed_ = false;
    if (path == nullptr || path[0] == '\0') return kStatusFileCannotOpen;
    requested_ = path;
    target_ = FinalTarget(path);
    if (target_.empty()) {
        NoteFailure(errno);
        return kStatusFileCannotOpen;
    }
    if (TargetRefused()) return kStatusFileCannotOpen;
    const std::string folder = FolderOf(target_);
    RemoveStaleTemporaries(folder);

    struct stat old {};
    const bool replacing = stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A new file takes its permissions from the umask as the file is created;
    // a replacement starts private and takes the old file's permissions.
    descriptor_ = CreateTemporary(folder, replacing ? 0600 : 0666, &temporary_);
    if (descriptor_ < 0) {
        NoteFailure(errno);
        temporary_.clear();
        return kStatusFileCannotOpen;
    }
    flock(descriptor_, LOCK_EX | LOCK_NB);
    if (replacing) TakeOverAttributes(descriptor_, old);
    stream_ = AtomicFileStream::Open(this);
    if (stream_ == nullptr) {
        NoteFailure(errno);
        Abandon();
        return kStatusFileCannotOpen;
    }
    return kStatusOk;
}

StatusCode AtomicFile::Commit()
{
    if (stream_ == nullptr) return kStatusIllegalArgument;
    bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    std::fclose(stream_);
    stream_ = nullptr;
    if (written && fsync(descriptor_) != 0) {
        NoteFailure(errno);
        written = false;
    }
    written = CloseDescriptor() && written;
    return Replace(written);
}

StatusCode AtomicFile::Replace(bool written)
{
    // The target may have become read-only while the data was written.
    const bool refused = written && TargetRefused();
    if (!written || refused) {
        unlink(temporary_.c_str());
        temporary_.clear();
        return refused ? kStatusFileCannotOpen : kStatusFileWriteFailed;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const StatusCode status = StatusFromLastError(0);
        NoteFailure(-status);
        unlink(temporary_.c_str());
        temporary_.clear();
        return status;
    }
    temporary_.clear();
    SyncFolder(FolderOf(target_));
    // The file is written now: an older failure no longer says anything about it.
    if (t_lastFailure.path == requested_) AtomicForgetSaveFailure();
    return kStatusOk;
}

const char* AtomicFile::HandOverPath()
{
    if (temporary_.empty()) return nullptr;
    if (stream_ != nullptr) {
        // The descriptor stays open and keeps its lock while the outside
        // writer works, so no later save takes the file for a leftover.
        std::fflush(stream_);
        std::fclose(stream_);
        stream_ = nullptr;
        handedOver_ = true;
    }
    return temporary_.c_str();
}

StatusCode AtomicFile::CommitHandedOver()
{
    if (temporary_.empty() || stream_ != nullptr || !handedOver_) return kStatusIllegalArgument;
    handedOver_ = false;
    // The writer closed the file; make its data durable before it replaces the target.
    bool synced = fsync(descriptor_) == 0;
    if (!synced) NoteFailure(errno);
    synced = CloseDescriptor() && synced;
    return Replace(synced);
}

void AtomicFile::Abandon()
{
    if (stream_ != nullptr) {
        // What the stream still holds belongs to a file that is thrown away.
        __fpurge(stream_);
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
    handedOver_ = false;
    if (!temporary_.empty()) {
        // An outside writer saves into the temporary file as a save of its
        // own: its failure is this save's, and names this save's path.
        if (t_lastFailure.path == temporary_) t_lastFailure.path = requested_;
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

StatusCode AtomicSaveBytes(const char* path, const void* data, size_t size)
{
    if (data == nullptr && size != 0) return kStatusIllegalArgument;
    AtomicFile file;
    StatusCode status = file.Open(path);
    if (status != kStatusOk) return status;
    if (size != 0 && std::fwrite(data, 1, size, file.Stream()) != size) return kStatusFileWriteFailed;
    return file.Commit();
}
