// The headless platform services: a monotonic clock, no keys held, an
// in-memory clipboard, one screen, and documents opened by handing the path to
// the desktop's opener as a single argument (no shell involved).
#include "foundation/PlatformServices.h"

#include <chrono>
#include <map>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

std::map<std::string, std::string>& HeadlessClipboard()
{
    // Built on first use, so callers running during static initialisation find it ready; every
    // PlatformServices object shares this one map.
    static std::map<std::string, std::string> clipboard;
    return clipboard;
}

PlatformServices& HeadlessServices()
{
    static PlatformServices services;
    return services;
}

// Null selects the headless services; Platform() tests it on each call.
PlatformServices* g_installed = nullptr;

} // namespace

uint64_t PlatformServices::TickCount()
{
    using namespace std::chrono;
    // The steady clock does not jump when the wall clock is set, but its starting point is
    // arbitrary, so only differences between two counts mean anything.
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
    char opener[] = "xdg-open";
    // A relative path starting with '-' would read as an option of the opener.
    std::string argument = path[0] == '-' ? std::string("./") + path : std::string(path);
    char* argv[] = {opener, argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp finds the opener through PATH and returns an error number instead of setting
    // errno. The arguments go over as they are, so spaces or quotes in the path need no escaping.
    if (posix_spawnp(&child, opener, nullptr, nullptr, argv, environ) != 0) return kStatusFileCannotOpen;
    int status = 0;
    // Blocks until the opener itself ends; death by a signal or a non-zero exit code counts as a
    // failure to open.
    if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return kStatusFileCannotOpen;
    return kStatusOk;
}

bool PlatformServices::ClipboardHasFormat(const char* format)
{
    return format != nullptr && HeadlessClipboard().count(format) != 0;
}

StatusCode PlatformServices::ClipboardSet(const char* format, const void* data, size_t size)
{
    // Null data passes only with size 0, which stores an empty entry that ClipboardHasFormat still
    // reports.
    if (format == nullptr || (data == nullptr && size != 0)) return kStatusIllegalArgument;
    // Replaces the entry of this format and leaves other formats alone; the explicit size keeps
    // zero bytes inside the data.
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

PlatformServices& Platform()
{
    return g_installed != nullptr ? *g_installed : HeadlessServices();
}

void PlatformInstall(PlatformServices* services)
{
    // Only the pointer is kept, so the services must outlive their installation; null brings the
    // headless ones back.
    g_installed = services;
}
