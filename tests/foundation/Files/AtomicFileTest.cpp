// Replacing a file keeps the old one until the new one is complete, keeps
// what the old file was (permissions, owner, the file a link names), never
// replaces a file that may not be written, works for every valid name, never
// touches the process umask, and cleans up after saves that never finished.
#include "foundation/Files/AtomicFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <grp.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

// Every call of umask in this test program is counted: a save must never
// change the process umask, not even for a moment, because another thread
// creating a file in between would get the wrong permissions.
namespace {
std::atomic<int> g_umaskCalls{0};
}

extern "C" mode_t umask(mode_t mask)
{
    ++g_umaskCalls;
    return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets a file's modification time seconds into the past.
void Age(const std::string& path, int seconds)
{
    struct timeval times[2] {};
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// The descriptors this process holds open.
size_t OpenDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

} // namespace

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit)
{
    TempFolder folder;
    const std::string path = folder.File("settings.txt");
    ASSERT_EQ(AtomicSaveBytes(path.c_str(), "old", 3), kStatusOk);

    AtomicFile file;
    ASSERT_EQ(file.Open(path.c_str()), kStatusOk);
    std::fputs("new content", file.Stream());
    EXPECT_EQ(folder.Read("settings.txt"), "old") << "the target is untouched while writing";
    file.Abandon();
    EXPECT_EQ(folder.Read("settings.txt"), "old");
    EXPECT_EQ(folder.EntryCount(), 1u) << "an abandoned temporary file is removed";

    ASSERT_EQ(file.Open(path.c_str()), kStatusOk);
    std::fputs("new content", file.Stream());
    ASSERT_EQ(file.Commit(), kStatusOk);
    EXPECT_EQ(folder.Read("settings.txt"), "new content");
    EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(AtomicFile, FailuresLeaveNothingBehind)
{
    TempFolder folder;
    EXPECT_EQ(AtomicSaveBytes("", "x", 1), kStatusFileCannotOpen);
    EXPECT_EQ(AtomicSaveBytes(folder.File("missing/file").c_str(), "x", 1), kStatusFileCannotOpen);
    EXPECT_EQ(AtomicSaveBytes(folder.File("f").c_str(), nullptr, 1), kStatusIllegalArgument);
    {
        AtomicFile dropped;
        ASSERT_EQ(dropped.Open(folder.File("g").c_str()), kStatusOk);
        std::fputs("lost", dropped.Stream());
    }
    EXPECT_EQ(folder.EntryCount(), 0u) << "destruction without commit abandons";
}

TEST(AtomicFile, KeepsPermissionsAndTakesNewOnesFromTheUmask)
{
    TempFolder folder;
    const std::string secret = folder.Write("secret.txt", "old");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string shared = folder.Write("shared.txt", "old");
    ASSERT_EQ(chmod(shared.c_str(), 0664), 0);
    const int callsBefore = g_umaskCalls;
    EXPECT_EQ(AtomicSaveBytes(secret.c_str(), "new", 3), kStatusOk);
    EXPECT_EQ(AtomicSaveBytes(shared.c_str(), "new", 3), kStatusOk);
    EXPECT_EQ(ModeOf(secret), 0600u) << "a private file stays private";
    EXPECT_EQ(ModeOf(shared), 0664u);
    EXPECT_EQ(folder.Read("secret.txt"), "new");

    const mode_t old = static_cast<mode_t>(syscall(SYS_umask, 027));
    EXPECT_EQ(AtomicSaveBytes(folder.File("fresh.txt").c_str(), "x", 1), kStatusOk);
    syscall(SYS_umask, old);
    EXPECT_EQ(ModeOf(folder.File("fresh.txt")), 0640u) << "a new file is made as the umask says";
    EXPECT_EQ(g_umaskCalls, callsBefore) << "saving changed the process umask";
}

TEST(AtomicFile, KeepsTheOwnerWhereTheProcessMay)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    TempFolder folder;
    const std::string path = folder.Write("theirs.txt", "old");
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(AtomicSaveBytes(path.c_str(), "new", 3), kStatusOk);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u) << "a file saved by root still belongs to its user";
    EXPECT_EQ(info.st_gid, 65534u);
}

TEST(AtomicFile, ASetGroupIdFileWhoseGroupCannotBeKeptLosesTheBit)
{
    // An ordinary user (nobody, in no other group) replaces its own set-gid
    // file of group 0, which it may not give to new files: the new file has
    // the user's group, and the set-gid bit must not pass to that group.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up a file of a foreign group";
    TempFolder folder;
    const std::string path = folder.Write("tool.sh", "old");
    ASSERT_EQ(chown(folder.Path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 0), 0);
    // Without group execute, so that the kernel keeps the bit on writes and
    // only the save decides whether it stays.
    ASSERT_EQ(chmod(path.c_str(), 02664), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(AtomicSaveBytes(path.c_str(), "new", 3) == kStatusOk ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(folder.Read("tool.sh"), "new");
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

TEST(AtomicFile, SavesThroughASymbolicLinkIntoTheFileItNames)
{
    TempFolder folder;
    TempFolder elsewhere;
    const std::string real = elsewhere.Write("real.txt", "old");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink(real.c_str(), folder.File("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("link.txt", folder.File("second.txt").c_str()), 0); // relative, two hops
    ASSERT_EQ(AtomicSaveBytes(folder.File("second.txt").c_str(), "new", 3), kStatusOk);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("second.txt")));
    EXPECT_EQ(elsewhere.Read("real.txt"), "new");
    EXPECT_EQ(ModeOf(real), 0640u);
    EXPECT_EQ(folder.EntryCount(), 2u) << "the temporary file was made beside the real file";
    EXPECT_EQ(elsewhere.EntryCount(), 1u);

    // A link to a file that does not exist yet creates that file.
    ASSERT_EQ(symlink(elsewhere.File("later.txt").c_str(), folder.File("later.txt").c_str()), 0);
    ASSERT_EQ(AtomicSaveBytes(folder.File("later.txt").c_str(), "made", 4), kStatusOk);
    EXPECT_EQ(elsewhere.Read("later.txt"), "made");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("later.txt")));

    ASSERT_EQ(symlink("loop-b", folder.File("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", folder.File("loop-b").c_str()), 0);
    EXPECT_EQ(AtomicSaveBytes(folder.File("loop-a").c_str(), "x", 1), kStatusFileCannotOpen);
}

TEST(AtomicFile, SavesUnderTheLongestValidName)
{
    TempFolder folder;
    for (size_t length : {249u, 255u}) {
        const std::string name(length, 'n');
        EXPECT_EQ(AtomicSaveBytes(folder.File(name).c_str(), "x", 1), kStatusOk) << length;
        EXPECT_EQ(folder.Read(name), "x");
    }
}

// The stream writes through a descriptor of the save's own: that one, the
// only one open on the temporary file, is closed on exec.
TEST(AtomicFile, StreamIsClosedOnExec)
{
    TempFolder folder;
    AtomicFile file;
    ASSERT_EQ(file.Open(folder.File("a.txt").c_str()), kStatusOk);
    int descriptors = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string opened = std::filesystem::read_symlink(entry.path(), error).string();
        if (opened.rfind(folder.File(kAtomicTemporaryPrefix), 0) != 0) continue;
        ++descriptors;
        EXPECT_NE(fcntl(std::stoi(entry.path().filename().string()), F_GETFD) & FD_CLOEXEC, 0);
    }
    EXPECT_EQ(descriptors, 1);
}

TEST(AtomicFile, RemovesOnlyTemporaryFilesThatNoSaveIsWriting)
{
    TempFolder folder;
    const std::string prefix = kAtomicTemporaryPrefix;
    const std::string crashed = folder.Write(prefix + "crashed123", "left by a crash");
    Age(crashed, 3600);
    const std::string fresh = folder.Write(prefix + "fresh12345", "being written");
    const std::string busy = folder.Write(prefix + "busy123456", "written slowly");
    Age(busy, 3600);
    const int writer = open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX), 0); // as a save in another process holds it
    const std::string foreign = folder.Write("notes.txt.AbC123", "not ours");
    Age(foreign, 3600);

    const size_t descriptors = OpenDescriptors();
    ASSERT_EQ(AtomicSaveBytes(folder.File("doc.txt").c_str(), "x", 1), kStatusOk);
    EXPECT_FALSE(std::filesystem::exists(crashed));
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_TRUE(std::filesystem::exists(busy));
    EXPECT_TRUE(std::filesystem::exists(foreign));
    // Every file the scan looked at was closed again.
    EXPECT_EQ(OpenDescriptors(), descriptors);
    close(writer);
}

TEST(AtomicFile, WritersThatOpenAPathGetTheTemporaryOne)
{
    TempFolder folder;
    const std::string path = folder.File("image.tif");
    ASSERT_EQ(AtomicSaveBytes(path.c_str(), "old", 3), kStatusOk);
    for (bool commit : {false, true}) {
        AtomicFile file;
        EXPECT_EQ(file.HandOverPath(), nullptr) << "nothing to hand over before Open";
        ASSERT_EQ(file.Open(path.c_str()), kStatusOk);
        const std::string temporary = file.HandOverPath();
        EXPECT_EQ(file.Stream(), nullptr);
        EXPECT_NE(temporary, path);
        EXPECT_EQ(std::filesystem::path(temporary).parent_path(), std::filesystem::path(path).parent_path());
        FILE* writer = std::fopen(temporary.c_str(), "wb");
        ASSERT_NE(writer, nullptr);
        std::fputs("new", writer);
        std::fclose(writer);
        EXPECT_EQ(folder.Read("image.tif"), "old");
        if (commit) {
            EXPECT_EQ(file.CommitHandedOver(), kStatusOk);
        }
    }
    EXPECT_EQ(folder.Read("image.tif"), "new") << "only the committed hand-over replaced the target";
    EXPECT_EQ(folder.EntryCount(), 1u);
}

// An outside writer may take long: its temporary file stays locked, so a save
// into the same folder never takes it for a leftover of a crash.
TEST(AtomicFile, AHandedOverTemporaryFileIsNeverTakenForALeftover)
{
    TempFolder folder;
    const std::string path = folder.File("picture.tif");
    AtomicFile file;
    ASSERT_EQ(file.Open(path.c_str()), kStatusOk);
    const std::string temporary = file.HandOverPath();
    FILE* writer = std::fopen(temporary.c_str(), "wb");
    ASSERT_NE(writer, nullptr);
    std::fputs("slow", writer);
    std::fclose(writer);
    Age(temporary, 3600);

    ASSERT_EQ(AtomicSaveBytes(folder.File("other.txt").c_str(), "x", 1), kStatusOk);
    EXPECT_TRUE(std::filesystem::exists(temporary));
    EXPECT_EQ(file.CommitHandedOver(), kStatusOk);
    EXPECT_EQ(folder.Read("picture.tif"), "slow");
}

// A save that the system refuses says why: the error and the path the save
// was asked to write, whether the refusal comes while the writer writes,
// when the rest is flushed at the end, when the temporary file cannot be
// made, or inside an outside writer's own save of the temporary file. The
// target keeps its old content. A refusal of the writer's own notes nothing;
// a later save of the same file that succeeds forgets the failure.
TEST(AtomicFile, ASaveRefusedByTheSystemNotesWhyWithItsPath)
{
    const std::string large(20000, 'n');
    const struct {
        const char* name;
        bool inMissingFolder;
        std::function<StatusCode(const std::string& path)> save;
        StatusCode status;
        int error;
    } cases[] = {
        {"writing", false,
         [&](const std::string& path) {
             FileSizeLimit limit(4096);
             return AtomicSaveBytes(path.c_str(), large.data(), large.size());
         },
         kStatusFileWriteFailed, EFBIG},
        {"flushing", false,
         [](const std::string& path) {
             FileSizeLimit limit(10);
             AtomicFile file;
             EXPECT_EQ(file.Open(path.c_str()), kStatusOk);
             EXPECT_EQ(std::fputs("more than ten bytes", file.Stream()), 1) << "held in the buffer";
             return file.Commit();
         },
         kStatusFileWriteFailed, EFBIG},
        {"creating", true,
         [](const std::string& path) { return AtomicSaveBytes(path.c_str(), "x", 1); },
         kStatusFileCannotOpen, ENOENT},
        {"an outside writer", false,
         [&](const std::string& path) {
             AtomicFile file;
             EXPECT_EQ(file.Open(path.c_str()), kStatusOk);
             FileSizeLimit limit(4096);
             return AtomicSaveBytes(file.HandOverPath(), large.data(), large.size());
         },
         kStatusFileWriteFailed, EFBIG},
        {"the writer's own refusal", false,
         [](const std::string& path) {
             AtomicFile file;
             EXPECT_EQ(file.Open(path.c_str()), kStatusOk);
             std::fputs("half", file.Stream());
             return StatusCode{kStatusNotDefined};
         },
         kStatusNotDefined, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = c.inMissingFolder ? folder.File("missing/chart.txt") : folder.Write("chart.txt", "old");
        AtomicForgetSaveFailure();
        EXPECT_EQ(c.save(path), c.status);
        EXPECT_EQ(AtomicLastSaveFailure().error, c.error);
        EXPECT_EQ(AtomicLastSaveFailure().path, c.error != 0 ? path : "");
        if (c.inMissingFolder) continue;
        EXPECT_EQ(folder.Read("chart.txt"), "old");
        EXPECT_EQ(folder.EntryCount(), 1u);
        // Another file saved keeps the note; this one saved forgets it.
        ASSERT_EQ(AtomicSaveBytes(folder.File("other.txt").c_str(), "x", 1), kStatusOk);
        EXPECT_EQ(AtomicLastSaveFailure().error, c.error);
        ASSERT_EQ(AtomicSaveBytes(path.c_str(), "new", 3), kStatusOk);
        EXPECT_EQ(AtomicLastSaveFailure().error, 0);
    }
}

// A file that grants write to nobody is read-only, for root as well: a save
// over it (also through a link, by an outside writer, or once it became
// read-only while the new data was written) is refused as a file that cannot
// be opened, says why, and leaves the file, its mode and its folder as they
// were. Made writable again, it saves.
TEST(AtomicFile, AReadOnlyFileIsRefusedAndKept)
{
    const struct {
        const char* name;
        mode_t mode;
        bool throughLink;
        std::function<StatusCode(const std::string& path, const std::string& real)> save;
    } cases[] = {
        {"read-only", 0444, false,
         [](const std::string& path, const std::string&) { return AtomicSaveBytes(path.c_str(), "new", 3); }},
        {"readable by its owner only", 0400, false,
         [](const std::string& path, const std::string&) { return AtomicSaveBytes(path.c_str(), "new", 3); }},
        {"read-only program", 0555, false,
         [](const std::string& path, const std::string&) { return AtomicSaveBytes(path.c_str(), "new", 3); }},
        {"through a link", 0444, true,
         [](const std::string& path, const std::string&) { return AtomicSaveBytes(path.c_str(), "new", 3); }},
        {"an outside writer", 0444, false,
         [](const std::string& path, const std::string&) {
             AtomicFile file;
             const StatusCode status = file.Open(path.c_str());
             EXPECT_EQ(file.HandOverPath(), nullptr) << "no temporary file to fill";
             return status;
         }},
        {"made read-only while written", 0444, false,
         [](const std::string& path, const std::string& real) {
             EXPECT_EQ(chmod(real.c_str(), 0644), 0);
             AtomicFile file;
             EXPECT_EQ(file.Open(path.c_str()), kStatusOk);
             std::fputs("new", file.Stream());
             EXPECT_EQ(chmod(real.c_str(), 0444), 0);
             return file.Commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        TempFolder links;
        const std::string real = folder.Write("chart.txt", "old");
        ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
        const std::string path = c.throughLink ? links.File("link.txt") : real;
        if (c.throughLink) ASSERT_EQ(symlink(real.c_str(), path.c_str()), 0);
        AtomicForgetSaveFailure();
        EXPECT_EQ(c.save(path, real), kStatusFileCannotOpen);
        EXPECT_EQ(AtomicLastSaveFailure().error, EACCES);
        EXPECT_EQ(AtomicLastSaveFailure().path, path);
        EXPECT_EQ(folder.Read("chart.txt"), "old");
        EXPECT_EQ(ModeOf(real), c.mode);
        EXPECT_EQ(folder.EntryCount(), 1u) << "no temporary file is left";
        EXPECT_EQ(links.EntryCount(), c.throughLink ? 1u : 0u);

        ASSERT_EQ(chmod(real.c_str(), c.mode | S_IWUSR), 0);
        EXPECT_EQ(AtomicSaveBytes(path.c_str(), "new", 3), kStatusOk);
        EXPECT_EQ(folder.Read("chart.txt"), "new");
    }
}

// An ordinary user (nobody, run in a child so that the test keeps root) in a
// folder of its own may replace only what it may write: its own read-only
// file and a file of another user that it may only read stay; a file its
// group may write and its own writable file are saved.
TEST(AtomicFile, AnOrdinaryUserReplacesOnlyWhatItMayWrite)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool saved;
    } cases[] = {
        {"its own read-only file", nobody, nogroup, 0444, false},
        {"another user's file", 0, 0, 0644, false},
        {"a file its group may write", 0, nogroup, 0664, true},
        {"its own file", nobody, nogroup, 0644, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_EQ(chown(folder.Path().c_str(), nobody, nogroup), 0);
        const std::string path = folder.Write("chart.txt", "old");
        ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0) _exit(9);
            AtomicForgetSaveFailure();
            const StatusCode status = AtomicSaveBytes(path.c_str(), "new", 3);
            if (status == kStatusOk) _exit(0);
            _exit(status == kStatusFileCannotOpen && AtomicLastSaveFailure().error == EACCES ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.saved ? 0 : 1) << "0 saved, 1 refused as unwritable, 2 otherwise";
        EXPECT_EQ(folder.Read("chart.txt"), c.saved ? "new" : "old");
        EXPECT_EQ(ModeOf(path), c.mode);
        EXPECT_EQ(folder.EntryCount(), 1u);
    }
}

// No file may take a folder's place: a save onto a folder (named as it is,
// with a trailing slash, through a link, by an outside writer, or one that
// took the file's place while the data was written) is refused as a file that
// cannot be opened, says why (EISDIR, with the path as the save was given
// it), and leaves the folder, what it holds and the folder around it as they
// were.
TEST(AtomicFile, ASaveOntoAFolderIsRefusedWithItsReason)
{
    const struct {
        const char* name;
        const char* named;  // the path given to the save, in the test's folder
        std::function<StatusCode(const std::string& path, const std::string& folder)> save;
    } cases[] = {
        {"the folder", "chart.txt",
         [](const std::string& path, const std::string&) { return AtomicSaveBytes(path.c_str(), "new", 3); }},
        {"with a trailing slash", "chart.txt/",
         [](const std::string& path, const std::string&) { return AtomicSaveBytes(path.c_str(), "new", 3); }},
        {"through a link", "link.txt",
         [](const std::string& path, const std::string&) { return AtomicSaveBytes(path.c_str(), "new", 3); }},
        {"an outside writer", "chart.txt",
         [](const std::string& path, const std::string&) {
             AtomicFile file;
             const StatusCode status = file.Open(path.c_str());
             EXPECT_EQ(file.HandOverPath(), nullptr) << "no temporary file to fill";
             return status;
         }},
        {"made a folder while written", "chart.txt",
         [](const std::string& path, const std::string& folder) {
             EXPECT_EQ(std::filesystem::remove_all(folder), 2u);
             AtomicFile file;
             EXPECT_EQ(file.Open(path.c_str()), kStatusOk);
             std::fputs("new", file.Stream());
             EXPECT_TRUE(std::filesystem::create_directory(folder));
             std::ofstream(folder + "/inside.txt") << "kept";
             return file.Commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string target = folder.File("chart.txt");
        ASSERT_TRUE(std::filesystem::create_directory(target));
        folder.Write("chart.txt/inside.txt", "kept");
        ASSERT_EQ(symlink(target.c_str(), folder.File("link.txt").c_str()), 0);
        const std::string path = folder.File(c.named);
        AtomicForgetSaveFailure();
        EXPECT_EQ(c.save(path, target), kStatusFileCannotOpen);
        EXPECT_EQ(AtomicLastSaveFailure().error, EISDIR);
        EXPECT_EQ(AtomicLastSaveFailure().path, path);
        EXPECT_TRUE(std::filesystem::is_directory(target));
        EXPECT_EQ(folder.Read("chart.txt/inside.txt"), "kept");
        EXPECT_EQ(folder.EntryCount(), 2u) << "no temporary file is left";
    }
}
