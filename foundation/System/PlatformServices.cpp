// The headless platform services: a monotonic clock, no keys held, an
// in-memory clipboard, one screen, and documents opened by handing the absolute
// path to the desktop's opener as a single argument (no shell involved), in a
// process of its own that inherits no open file.
#include "foundation/System/PlatformServices.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::map<std::string, std::string>& HeadlessClipboard()
{
    static std::map<std::string, std::string> clipboard;
    return clipboard;
}

PlatformServices& HeadlessServices()
{
    static PlatformServices services;
    return services;
}

PlatformServices* g_installed = nullptr;

// The innermost mouse event being handled, or null.
PlatformMouseEvent* g_mouseEvent = nullptr;

constexpr const char* kDocumentOpener = "xdg-open";

// The program as found on PATH (absolute folders only), as an absolute path;
// empty when it is nowhere.
std::string FindProgram(const char* name)
{
    const char* search = std::getenv("PATH");
    const std::string folders = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// A relative name is taken in the current folder: given as it stands, a name
// such as "Report:2024.pdf" would read as a URL to the opener.
std::string AbsolutePath(const char* path)
{
    if (path[0] == '/') return path;
    std::string folder(4096, '\0');
    if (getcwd(folder.data(), folder.size()) == nullptr) return {};
    folder.resize(std::strlen(folder.c_str()));
    return (folder == "/" ? folder : folder + "/") + path;
}

// In the new process: every descriptor above the standard ones is closed
// (the report pipe closes itself on exec). Only calls that are safe after a
// fork of a process with threads.
void CloseInheritedDescriptors(int keep, int highest)
{
    if (close_range(3, static_cast<unsigned>(keep - 1), 0) == 0 &&
        close_range(static_cast<unsigned>(keep + 1), ~0u, 0) == 0)
        return;
    for (int descriptor = 3; descriptor <= highest; ++descriptor)
        if (descriptor != keep) close(descriptor);
}

// Starts the opener on the document in a process of its own that this one
// neither waits for nor has to reap: an intermediate child starts it and ends
// at once, so the opener belongs to init. The opener gets no descriptor of
// ours but the standard ones (input from /dev/null). True when it started.
bool SpawnDetached(const std::string& opener, const std::string& document)
{
    std::string argument0 = kDocumentOpener;
    std::string argument1 = document;
    char* argv[] = {argument0.data(), argument1.data(), nullptr};
    struct rlimit limit {};
    const int highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536)) - 1
                            : 65535;
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int report[2];
    if (nothing < 0 || pipe2(report, O_CLOEXEC) != 0) {
        if (nothing >= 0) close(nothing);
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const pid_t viewer = fork();
        if (viewer != 0) _exit(viewer < 0 ? 1 : 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(nothing, 0);
        CloseInheritedDescriptors(report[1], highest);
        execve(opener.c_str(), argv, environ);
        const int error = errno;
        const ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    close(nothing);
    int status = 0;
    bool started = child > 0;
    if (started) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int error = 0;
        ssize_t got = 0;
        do got = read(report[0], &error, sizeof error);
        while (got < 0 && errno == EINTR);
        started = got == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    close(report[0]);
    return started;
}

} // namespace

uint64_t PlatformServices::TickCount()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool PlatformServices::IsKeyDown(int)
{
    return false;
}

void PlatformServices::CursorPosition(int32_t* x, int32_t* y)
{
    if (x != nullptr) *x = 0;
    if (y != nullptr) *y = 0;
}

void PlatformServices::PumpMessages() {}

void PlatformServices::Beep(int) {}

StatusCode PlatformServices::OpenDocument(const char* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    if (path[0] == '\0') return kStatusFileCannotOpen;
    const std::string opener = FindProgram(kDocumentOpener);
    const std::string document = AbsolutePath(path);
    if (opener.empty() || document.empty()) return kStatusFileCannotOpen;
    return SpawnDetached(opener, document) ? StatusCode{kStatusOk} : StatusCode{kStatusFileCannotOpen};
}

bool PlatformServices::ClipboardHasFormat(const char* format)
{
    return format != nullptr && HeadlessClipboard().count(format) != 0;
}

StatusCode PlatformServices::ClipboardSet(const char* format, const void* data, size_t size)
{
    if (format == nullptr || (data == nullptr && size != 0)) return kStatusIllegalArgument;
    HeadlessClipboard()[format].assign(static_cast<const char*>(data), size);
    return kStatusOk;
}

StatusCode PlatformServices::ClipboardGet(const char* format, std::string* data)
{
    if (format == nullptr || data == nullptr) return kStatusIllegalArgument;
    auto found = HeadlessClipboard().find(format);
    if (found == HeadlessClipboard().end()) return kStatusNotHandled;
    *data = found->second;
    return kStatusOk;
}

std::vector<PlatformMonitor> PlatformServices::Monitors()
{
    PlatformMonitor screen;
    screen.right = screen.workRight = 1920;
    screen.bottom = screen.workBottom = 1080;
    screen.primary = true;
    screen.name = "Headless";
    return {screen};
}

int PlatformServices::MonitorOfWindow(const void*)
{
    return -1;
}

StatusCode PlatformServices::DisplayProfile(int, std::string*)
{
    return kStatusFileNotFound;
}

StatusCode PlatformServices::DisplayGammaRamp(const char*, std::vector<uint16_t>*, std::vector<uint16_t>*,
                                              std::vector<uint16_t>*)
{
    return kStatusNotDefined;
}

PlatformServices& Platform()
{
    return g_installed != nullptr ? *g_installed : HeadlessServices();
}

void PlatformInstall(PlatformServices* services)
{
    g_installed = services;
}

PlatformMouseEvent::PlatformMouseEvent(int32_t x, int32_t y) : x_(x), y_(y), outer_(g_mouseEvent)
{
    g_mouseEvent = this;
}

PlatformMouseEvent::~PlatformMouseEvent()
{
    g_mouseEvent = outer_;
}

void PlatformMouseEvent::EventLoopRuns()
{
    for (PlatformMouseEvent* event = g_mouseEvent; event != nullptr; event = event->outer_) event->live_ = true;
}

void PlatformMousePosition(int32_t* x, int32_t* y)
{
    const PlatformMouseEvent* event = g_mouseEvent;
    if (event == nullptr || event->live_) return Platform().CursorPosition(x, y);
    if (x != nullptr) *x = event->x_;
    if (y != nullptr) *y = event->y_;
}
