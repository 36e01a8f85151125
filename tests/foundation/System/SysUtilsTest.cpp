// System utilities: errno as status, the system code and line end, program
// folder and product name, current folder, desktop services through the
// platform, date formatting and the integer power.
#include "tests/foundation/FakePlatform.h"
#include "foundation/System/SysUtils.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// These tests check the system helpers against the real process, its files and its environment, or
// against a FakePlatform where desktop services are involved. Status results follow one scheme: 0
// for success, a negated errno for system errors, and positive codes such as 20003 for a null
// argument and 20215 for a buffer that is too small. Several tests change state the whole process
// shares, such as the current folder, HOME and PATH, and put it back so that later tests start
// from the same place.
TEST(SysUtils, StatusFromLastErrorNegatesErrnoInRange)
{
    struct Case {
        int success;
        int error;
        StatusCode expected;
    };
    // A non-zero success flag gives 0 whatever errno holds. Otherwise 1 to 0x7FFE is negated, and
    // anything outside, including 0 and negative values, becomes 21001.
    const Case cases[] = {
        {1, ENOENT, 0},           {0, ENOENT, -ENOENT},       {0, EACCES, -EACCES},
        {0, 0, 21001},            {0, 0x7FFE, -0x7FFE},       {0, 0x7FFF, 21001},
        {0, 100000, 21001},       {0, -3, 21001},
    };
    for (const Case& c : cases) {
        // Set right before the call, because library calls in between may change errno.
        errno = c.error;
        EXPECT_EQ(StatusFromLastError(c.success), c.expected) << "errno " << c.error;
    }
}

TEST(SysUtils, SystemIsNeitherWindowsNorMacAndWritesCrLf)
{
    const int32_t code = SysGetOSVersion();
    EXPECT_FALSE(code >= 0x20000 && code <= 0x3FFFF);
    EXPECT_STREQ(KelGetLineEnd(), "\r\n");
    EXPECT_EQ(SysOleInit(), 0);
    EXPECT_EQ(SysOleExit(), 0);
}

TEST(SysUtils, ExeFolderIsTheFolderOfTheProgramAndIsBounded)
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    char folder[1024];
    ASSERT_EQ(SysGetExeFolder(folder, sizeof folder), 0);
    EXPECT_EQ(std::string(folder), program.parent_path().string());

    const size_t length = std::strlen(folder);
    char exact[1024];
    // length + 1 leaves just enough room for the NUL; with length alone the call fails and empties
    // the buffer.
    EXPECT_EQ(SysGetExeFolder(exact, length + 1), 0);
    char tooSmall[1024];
    // The filling makes a write past the given size visible.
    std::memset(tooSmall, 'x', sizeof tooSmall);
    EXPECT_EQ(SysGetExeFolder(tooSmall, length), 20215);
    EXPECT_EQ(tooSmall[0], '\0');
    EXPECT_EQ(tooSmall[length], 'x') << "nothing written beyond the size";
    EXPECT_EQ(SysGetExeFolder(nullptr, 1024), 20003);
}

// A per-user folder comes from its variable only when that names an
// absolute path; a relative or empty one counts as unset, and the folder is
// then the one within the home (an absolute HOME, else the user
// database's), or none without a place in the home.
TEST(SysUtils, UserFoldersAreAbsoluteOrNone)
{
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    // Copied, because getpwuid returns static storage that a later lookup may overwrite.
    const std::string database = user->pw_dir;
    // An absolute variable wins even when no place in the home is given. With "./cfg" and HOME
    // "Scripts" both are relative, so the user database decides.
    const struct {
        const char* variable;  // null: unset
        const char* home;      // null: unset
        const char* underHome;
        std::string expected;
    } cases[] = {
        {"/run/user/0", "/home/ann", ".cache", "/run/user/0"},
        {"cache", "/home/ann", ".cache", "/home/ann/.cache"},
        {"", "/home/ann", ".cache", "/home/ann/.cache"},
        {nullptr, "/home/ann", ".local/share", "/home/ann/.local/share"},
        {nullptr, ".", ".config", database + "/.config"},
        {"./cfg", "Scripts", ".config", database + "/.config"},
        {nullptr, nullptr, ".cache", database + "/.cache"},
        {"run", "/home/ann", nullptr, ""},
        {"/tmp/run", "/home/ann", nullptr, "/tmp/run"},
    };
    const char* oldHome = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer from getenv; oldHome is used
    // afterwards only to tell unset from set.
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable != nullptr ? c.variable : "(unset)") + ", HOME " +
                     (c.home != nullptr ? c.home : "(unset)"));
        if (c.variable != nullptr) setenv("VANTARIS_TEST_USER_FOLDER", c.variable, 1);
        else unsetenv("VANTARIS_TEST_USER_FOLDER");
        if (c.home != nullptr) setenv("HOME", c.home, 1);
        else unsetenv("HOME");
        const std::string folder = SysGetUserFolder("VANTARIS_TEST_USER_FOLDER", c.underHome);
        // HOME goes back right after the call, before the result is compared, so no round leaves a
        // false home behind.
        if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1);
        else unsetenv("HOME");
        EXPECT_EQ(folder, c.expected);
    }
    unsetenv("VANTARIS_TEST_USER_FOLDER");
}

TEST(SysUtils, ProductNameFollowsTheListIgnoringCase)
{
    // A trailing ".exe" is dropped in any case, then the rest is looked up. "tool" is not on the
    // list and keeps its spelling, and "Vantaris.exe.bak" does not end in ".exe", so it stays
    // whole.
    const std::pair<const char*, const char*> cases[] = {
        {"VANTARIS.EXE", "Vantaris"},     {"nimbra", "Nimbra"},         {"HueBridge.Exe", "Huebridge"},
        {"spoolet.exe", "Spoolet"},       {"tool.exe", "tool"},         {"Vantaris.exe.bak", "Vantaris.exe.bak"},
        {"Vantaris2", "Vantaris2"},       {".exe", ""},                 {"vantaris", "Vantaris"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(ProductNameForProgramFile(file), expected) << file;
    EXPECT_STREQ(SysGetProductName(), std::filesystem::read_symlink("/proc/self/exe").filename().c_str());
}

TEST(SysUtils, CurrentFolderRoundTripsAndReportsErrors)
{
    char before[1024];
    ASSERT_EQ(SysGetCurrentDir(before, sizeof before), 0);
    // The system reports the current folder with links resolved, so the temporary path must be
    // resolved as well to compare equal.
    const std::string temp = std::filesystem::canonical(std::filesystem::temp_directory_path()).string();
    ASSERT_EQ(SysSetCurrentDir(temp.c_str()), 0);
    char now[1024];
    EXPECT_EQ(SysGetCurrentDir(now, sizeof now), 0);
    EXPECT_EQ(std::string(now), temp);
    // The size equals the length of the path and leaves no room for the NUL.
    EXPECT_EQ(SysGetCurrentDir(now, temp.size()), 20215);
    EXPECT_EQ(SysGetCurrentDir(now, 0), 20215);
    EXPECT_EQ(SysSetCurrentDir("/no/such/folder/here"), -ENOENT);
    EXPECT_EQ(SysSetCurrentDir(nullptr), 20003);
    // Relative paths in later tests depend on this folder.
    ASSERT_EQ(SysSetCurrentDir(before), 0);
}

TEST(SysUtils, DesktopServicesGoThroughThePlatform)
{
    FakePlatform platform;
    // Spaces and shell characters would be split or run if the path went through a shell.
    const char* path = "/tmp/a file; rm -rf ~ $(x).pdf";
    EXPECT_EQ(SysOpenDocument(path), 0);
    ASSERT_EQ(platform.openedDocuments.size(), 1u);
    EXPECT_EQ(platform.openedDocuments[0], path) << "the path reaches the opener as it is, as one argument";
    EXPECT_EQ(SysOpenDocument(nullptr), 20003);
    // The null path was refused before it reached the platform.
    EXPECT_EQ(platform.openedDocuments.size(), 1u);
    SysBeep(3);
    EXPECT_EQ(platform.beeps, std::vector<int>{3});
    SysPumpMessages();
}

TEST(SysUtils, OnlyKeyStateCodesAreAskedOf)
{
    FakePlatform platform; // every key reads as held
    // The range runs past the codes on both sides. As the fake reports every key as held, a false
    // answer means that the code was turned away before the platform was asked.
    for (int code = -1; code <= 40; ++code) {
        const bool isStateCode = (code >= 1 && code <= 5) || code == 8 || code == 13 ||
                                 (code >= 14 && code <= 33) || code == 36;
        EXPECT_EQ(SysIsKeyDown(code), isStateCode) << "code " << code;
    }
    EXPECT_FALSE(SysIsKeyDown(34)) << "Tab is a key-event code only";
    EXPECT_TRUE(SysIsAltKeyDown());
}

TEST(SysUtils, HeadlessPlatformHoldsNoKeys)
{
    EXPECT_FALSE(SysIsKeyDown(kKeyShift));
    EXPECT_FALSE(SysIsAltKeyDown());
}

namespace {

// Sets an environment variable for the life of the object.
class EnvironmentScope {
public:
    // The name is kept as a pointer and must outlive the object; the old value is copied before
    // setenv can invalidate it.
    EnvironmentScope(const char* name, const std::string& value) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentScope()
    {
        // A variable that was unset before is removed again, not left behind as an empty one.
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// A desktop opener standing in for the real one: it writes down its process,
// its argument and what the given descriptor is open on in the opener, then
// stays until it is released or its folder is gone (at most 20 s).
constexpr const char* kOpenerScript = R"(#!/bin/sh
dir=$(dirname "$0")
{
  echo "$$"
  printf '%s\n' "$1"
  readlink "/proc/$$/fd/$VANTARIS_TEST_FD" || echo closed
} > "$dir/record.tmp"
mv "$dir/record.tmp" "$dir/record"
i=0
while [ -d "$dir" ] && [ ! -e "$dir/release" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done
)";

} // namespace

TEST(SysUtils, HeadlessOpenerGetsAnAbsolutePathNoDescriptorsAndIsNotWaitedFor)
{
    TempFolder bin;
    const std::string opener = bin.Write("xdg-open", kOpenerScript);
    // Written files are not executable by default, and the opener must be started as a program.
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    TempFolder work;
    const std::string folder = std::filesystem::canonical(work.Path()).string();
    // An open file without close-on-exec, as any library might leave one.
    const std::string measured = work.Write("measured.ti3", "data");
    // Without O_CLOEXEC the descriptor survives exec, so the opener would hold the file unless the
    // call closes it.
    const int inherited = open(measured.c_str(), O_RDONLY);
    ASSERT_GE(inherited, 0);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // Declared outside the block so that it is checked after the environment and the current
    // folder are back.
    StatusCode status = -1;
    {
        // The script's folder comes first, so its xdg-open is found before a real one; the system
        // folders stay for the tools the script calls.
        EnvironmentScope path("PATH", bin.Path() + ":/usr/bin:/bin");
        EnvironmentScope descriptor("VANTARIS_TEST_FD", std::to_string(inherited));
        // A relative name with a colon: read as a URL, "Report" would be its scheme.
        status = SysOpenDocument("Report:2024.pdf");
    }
    ASSERT_EQ(chdir(previous), 0);
    close(inherited);
    EXPECT_EQ(status, kStatusOk);

    std::string record;
    // Waits up to 400 * 50 ms = 20 s. The script renames its finished record into place, so a
    // non-empty read is a complete one.
    for (int i = 0; i < 400 && (record = bin.Read("record")).empty(); ++i) usleep(50000);
    std::istringstream lines(record);
    std::string pid, argument, descriptorTarget;
    std::getline(lines, pid);
    std::getline(lines, argument);
    std::getline(lines, descriptorTarget);
    ASSERT_FALSE(pid.empty()) << "the opener did not run";
    EXPECT_EQ(argument, folder + "/Report:2024.pdf") << "a relative name would read as a URL";
    // The descriptor number may be in use for something else in the opener, so the test compares
    // what it points to instead of asking for "closed".
    EXPECT_NE(descriptorTarget, std::filesystem::canonical(measured).string()) << "the opener inherited a file";
    const pid_t viewer = static_cast<pid_t>(std::stol(pid));
    // Signal 0 is not delivered; it just tells whether the process still exists.
    EXPECT_EQ(kill(viewer, 0), 0) << "the call returned only after the opener had ended";
    // For a living child WNOHANG would give 0. The -1 shows that the opener was detached, so no
    // zombie is left to this process.
    EXPECT_EQ(waitpid(viewer, nullptr, WNOHANG), -1) << "the opener is no child of ours to be reaped";
    // Ends the script's waiting loop, which would otherwise run until the folder is gone or its
    // own limit is reached.
    bin.Write("release", "");
}

TEST(SysUtils, FormatDateTimeWritesMonthDayYearAndCopiesOnlyWhenItFits)
{
    const DateTimeRecord record{2004, 3, 5, 7, 8, 9};
    char text[32];
    ASSERT_EQ(SysFormatDateTime(&record, text, sizeof text), 0);
    EXPECT_STREQ(text, "03/05/04 07:08:09\n");

    // 8 + 1 + 8 characters, the newline and the NUL make 19. One byte less gives 20215 and leaves
    // the buffer as it was, whereas SysGetExeFolder empties it.
    char exact[19];
    EXPECT_EQ(SysFormatDateTime(&record, exact, sizeof exact), 0);
    EXPECT_STREQ(exact, "03/05/04 07:08:09\n");
    char small[18] = "untouched";
    EXPECT_EQ(SysFormatDateTime(&record, small, sizeof small), 20215);
    EXPECT_STREQ(small, "untouched");
    EXPECT_EQ(SysFormatDateTime(nullptr, text, sizeof text), 20003);
}

TEST(SysUtils, DateTimeIsTodaysLocalDate)
{
    DateTimeRecord record;
    SysGetDateTime(&record);
    // A year copied raw from struct tm, which counts from 1900, would fail here.
    EXPECT_GE(record.year, 2024);
    EXPECT_GE(record.month, 1);
    EXPECT_LE(record.month, 12);
    EXPECT_GE(record.day, 1);
    EXPECT_LE(record.day, 31);
}

TEST(SysUtils, StubsAndTruncation)
{
    EXPECT_EQ(TrueStub(), 1);
    EXPECT_EQ(NoErrorStub(), 0);
    // Keeps the low 16 bits and reads them as signed: 0x1FFFF leaves 0xFFFF, which is -1, while
    // -20003 is in range and passes unchanged.
    EXPECT_EQ(TruncateStatus(0x12345), 0x2345);
    EXPECT_EQ(TruncateStatus(0x1FFFF), -1);
    EXPECT_EQ(TruncateStatus(-20003), -20003);
}

TEST(SysUtils, IntPowerIntIncludingNegativeExponentsAndZeroBase)
{
    struct Case {
        int32_t base, exponent, expected;
    };
    // A negative exponent gives the integer quotient 1 / power: 1 / 2 = 0 and 1 / -1 = -1. Powers
    // wrap at 32 bits, so 2^31 is INT_MIN and 2^32 is 0. INT_MIN as exponent has no positive
    // counterpart in int32_t and still has to give an answer.
    const Case cases[] = {
        {2, 10, 1024}, {3, 0, 1},   {0, 0, 1},   {-2, 3, -8},  {-3, 4, 81},  {7, 1, 7},
        {2, -1, 0},    {1, -5, 1},  {-1, -3, -1}, {-1, -4, 1}, {5, -2, 0},
        {0, -1, 0},    {0, -7, 0},  // 1 / 0 answers 0 instead of trapping
        {2, -32, 0},   // the power wraps to 0: no division by zero either
        {2, 31, INT_MIN}, {0, INT_MIN, 0}, {1, INT_MIN, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntPowerInt(c.base, c.exponent), c.expected) << c.base << "^" << c.exponent;
    EXPECT_DOUBLE_EQ(IntPower(2, 3), 8.0);
    // The quotient is formed in integers before it becomes a double, so the answer is 0 and not
    // 0.5.
    EXPECT_DOUBLE_EQ(IntPower(2, -1), 0.0);
}
