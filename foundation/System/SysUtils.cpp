// System utilities over POSIX and the platform services: errno as status
// codes, the program file, the current folder, desktop services, local time
// and small shared helpers.
#include "foundation/System/SysUtils.h"

#include "foundation/System/PlatformServices.h"
#include "foundation/Text/StrUtils.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace {

// Wraps Linux calls and the platform services for the rest of the program: failures become status
// codes through errno, and desktop requests pass on to Platform(). The program file's path, read
// from /proc/self/exe, feeds both the program folder and the product name. Functions that fill a
// caller's buffer answer kStatusBufferTooSmall when the text and its NUL do not fit.
constexpr int kLargestSystemError = 0x7FFE;

// The spelling here is the one handed back, whatever case the program file uses.
constexpr const char* kProductNames[] = {
    "Vantaris", "Tonemend", "Gammaloft", "Swatchel", "Sorvalo", "Nimbra", "Spoolet", "Huebridge",
};

// The full path of the program file; empty with errno set when it cannot be had.
std::string ProgramFilePath()
{
    std::string path(1024, '\0');
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) return {};
        // readlink cuts a long target short without an error and adds no NUL, so a result that
        // fills the buffer may be incomplete. A length of 1023 is accepted in the first 1024
        // bytes; 1024 leads to another try with 2048.
        if (static_cast<size_t>(length) < path.size()) {
            path.resize(static_cast<size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

StatusCode CopyIfFits(const std::string& text, char* buffer, size_t size)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    // The NUL needs a byte too: 10 characters fit in 11 bytes but not in 10.
    if (text.size() >= size) {
        if (size > 0) buffer[0] = '\0';
        return kStatusBufferTooSmall;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return kStatusOk;
}

bool IsKeyStateCode(int keyCode)
{
    // The runs 1 to 5 and 14 to 33 leave out Tab (34), so SysIsKeyDown answers false for it
    // without asking the platform.
    return (keyCode >= kKeyCapsLock && keyCode <= kKeyReturn) || keyCode == kKeyAlt || keyCode == kKeyAlt2 ||
           (keyCode >= kKeyLeft && keyCode <= kKeyF12) || keyCode == kKeySpace;
}

} // namespace

StatusCode StatusFromLastError(int success)
{
    if (success != 0) return kStatusOk;
    // Call this right after the failed call, before anything else can change errno. ENOENT, 2 on
    // Linux, becomes -2; an errno of 0 falls through to kStatusSystemError.
    const int error = errno;
    if (error >= 1 && error <= kLargestSystemError) return static_cast<StatusCode>(-error);
    return kStatusSystemError;
}

int32_t SysGetOSVersion()
{
    return kOSLinux;
}

// The rule of the operating-system code would give LF here, but the texts the
// system writes (settings, property lists, XML, measurement text) are shared
// with peers on other systems that expect CR LF; every reader of the system
// accepts LF, CR LF and CR alike.
const char* KelGetLineEnd()
{
    return "\r\n";
}

StatusCode SysOleInit()
{
    return kStatusOk;
}

StatusCode SysOleExit()
{
    return kStatusOk;
}

std::string SysGetHomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    // The record belongs to the C library and a later lookup may overwrite it; returning a
    // std::string copies the folder out.
    const passwd* user = getpwuid(geteuid());
    if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') return user->pw_dir;
    return {};
}

std::string SysGetUserFolder(const char* variable, const char* underHome)
{
    const char* set = variable != nullptr ? std::getenv(variable) : nullptr;
    if (set != nullptr && set[0] == '/') return set;
    if (underHome == nullptr) return {};
    const std::string home = SysGetHomeFolder();
    // An empty home is returned as it is, since joining it would give an absolute path at the
    // root, such as "/.config".
    return home.empty() ? home : home + "/" + underHome;
}

StatusCode SysGetExeFolder(char* buffer, size_t size)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    std::string path = ProgramFilePath();
    if (path.empty()) {
        if (size > 0) buffer[0] = '\0';
        return StatusFromLastError(0);
    }
    const size_t slash = path.rfind('/');
    path.resize(slash == std::string::npos ? 0 : slash);
    return CopyIfFits(path, buffer, size);
}

std::string ProductNameForProgramFile(const std::string& fileName)
{
    std::string name = fileName;
    constexpr size_t kExtensionLength = 4;
    // The length check keeps the pointer below from starting before the text. "vantaris.EXE" loses
    // its ending and comes back as "Vantaris"; "tool.exe" comes back as "tool".
    if (name.size() >= kExtensionLength &&
        StrCompareNoCase(name.c_str() + name.size() - kExtensionLength, ".exe") == 0)
        name.resize(name.size() - kExtensionLength);
    for (const char* product : kProductNames)
        if (StrCompareNoCase(name.c_str(), product) == 0) return product;
    return name;
}

const char* SysGetProductName()
{
    // The static string is built on the first call and lives on, which keeps the returned pointer
    // valid for every caller.
    static const std::string productName = [] {
        const std::string path = ProgramFilePath();
        // Without a '/', rfind gives npos and npos + 1 wraps to 0, so the whole text is taken as
        // the name.
        return ProductNameForProgramFile(path.substr(path.rfind('/') + 1));
    }();
    return productName.c_str();
}

StatusCode SysGetCurrentDir(char* buffer, size_t size)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    // getcwd reports a zero size as EINVAL rather than ERANGE, and the failure path below writes
    // buffer[0], so this case is settled first.
    if (size == 0) return kStatusBufferTooSmall;
    if (getcwd(buffer, size) != nullptr) return kStatusOk;
    buffer[0] = '\0';
    if (errno == ERANGE) return kStatusBufferTooSmall;
    return StatusFromLastError(0);
}

StatusCode SysSetCurrentDir(const char* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    // chdir answers 0 on success; the comparison turns that into the non-zero success value
    // StatusFromLastError expects.
    return StatusFromLastError(chdir(path) == 0);
}

StatusCode SysOpenDocument(const char* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    return Platform().OpenDocument(path);
}

void SysPumpMessages()
{
    Platform().PumpMessages();
}

void SysSleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SysBeep(int n)
{
    Platform().Beep(n);
}

bool SysIsKeyDown(int keyCode)
{
    return IsKeyStateCode(keyCode) && Platform().IsKeyDown(keyCode);
}

bool SysIsAltKeyDown()
{
    return SysIsKeyDown(kKeyAlt);
}

void SysGetDateTime(DateTimeRecord* record)
{
    if (record == nullptr) return;
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr) gmtime_r(&now, &parts);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    record->year = parts.tm_year + 1900;
    record->month = parts.tm_mon + 1;
    record->day = parts.tm_mday;
    record->hour = parts.tm_hour;
    record->minute = parts.tm_min;
    record->second = parts.tm_sec;
}

StatusCode SysFormatDateTime(const DateTimeRecord* record, char* buffer, size_t size)
{
    if (record == nullptr || buffer == nullptr) return kStatusIllegalArgument;
    // The text is built here first so that a caller's buffer that is too small stays untouched.
    char text[96];
    const int length = std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d\n", record->month,
                                     record->day, record->year % 100, record->hour, record->minute,
                                     record->second);
    // With two-digit fields the text has 18 characters, line feed included, so size must be at
    // least 19.
    if (length < 0 || static_cast<size_t>(length) >= size) return kStatusBufferTooSmall;
    std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
    return kStatusOk;
}

int32_t TrueStub()
{
    return 1;
}

StatusCode NoErrorStub()
{
    return kStatusOk;
}

StatusCode TruncateStatus(int32_t value)
{
    // Only the low half survives: 0x12345 gives 0x2345.
    return static_cast<StatusCode>(static_cast<uint16_t>(value));
}

int32_t IntPowerInt(int32_t base, int32_t exponent)
{
    // Unsigned arithmetic wraps like the machine does instead of overflowing.
    uint32_t factor = static_cast<uint32_t>(base);
    // Negating in unsigned arithmetic also gives the right magnitude for the smallest int32_t,
    // whose positive counterpart does not fit in the signed type.
    uint32_t remaining = exponent < 0 ? 0u - static_cast<uint32_t>(exponent) : static_cast<uint32_t>(exponent);
    uint32_t power = 1;
    while (remaining != 0) {
        // Each set bit of the exponent multiplies in the matching square: for 3 ^ 5, binary 101,
        // these are 3 and 81, giving 243.
        if ((remaining & 1u) != 0) power *= factor;
        factor *= factor;
        remaining >>= 1;
    }
    const auto result = static_cast<int32_t>(power);
    if (exponent >= 0) return result;
    // 1 / 0 has no integer value; 0 is what every other power beyond +-1 gives.
    if (result == 0) return 0;
    // Integer division leaves 0 for any power beyond +-1: 2 ^ -1 is 1 / 2 = 0, while (-1) ^ -3
    // stays -1.
    return 1 / result;
}

double IntPower(int32_t base, int32_t exponent)
{
    // The conversion comes after the integer work, so 2 ^ -1 is 0.0 here, not 0.5, and large
    // powers have already wrapped.
    return static_cast<double>(IntPowerInt(base, exponent));
}
