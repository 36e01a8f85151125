// The application-object base: base commands, preferences, name, version,
// About text and the files of the command line.
#include "ui/Windows/MainObj.h"

#include "foundation/Files/AtomicFile.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/System/Memory.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Resources/Resources.h"
#include "foundation/Settings/SettingsStore.h"
#include "foundation/Text/StrUtils.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/DialogLoop.h"
#include "ui/Dialogs/GuiSettings.h"
#include "ui/Windows/Menus.h"
#include "ui/Windows/UiWindows.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TMainObj* g_mainObject = nullptr;

constexpr size_t kNameBufferSize = 200;
constexpr const char* kMakersNotice = "Colour laboratory software. All rights reserved.";

char* CopyCut(char* buffer, size_t size, const char* text)
{
    if (buffer == nullptr) return nullptr;
    if (size == 0) return buffer;
    const size_t length = std::min(std::strlen(text != nullptr ? text : ""), size - 1);
    if (length > 0) std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

// True when the stored tree of a preference list does not exist.
bool TreeMissing(int32_t root, const char* application, const char* section)
{
    PropertyList* probe = PListCreate();
    if (probe == nullptr) return false;
    const RegKey key{root, std::string("Software\\Kelo\\") + application};
    const StatusCode status = RegLoadPList(probe, key, section);
    PListFree(probe, true);
    return status == -ENOENT;
}

} // namespace

TMainObj* UiGetMainObject() { return g_mainObject; }
PropertyList* UiMainPrefs() { return g_mainObject != nullptr ? g_mainObject->GetPrefs() : nullptr; }

TMainObj::TMainObj()
{
    g_mainObject = this;
    KelSetFirstObject(this);
    SetName("KeloApp");
}

TMainObj::~TMainObj()
{
    PListFree(userPrefs_, true);
    PListFree(machinePrefs_, true);
    if (g_mainObject == this) g_mainObject = nullptr;
}

StatusCode TMainObj::DoCommand(TKelEvent* event, int32_t commandCode)
{
    switch (commandCode) {
    case 201:
        return OpenFile(reinterpret_cast<const char*>(event->GetParameter()));
    case 210: {
        // Asked while a window is held (a loop of its own, or a modal run that
        // one of its commands opened and still waits below), the quit would
        // close that window under the command using it: it is refused.
        if (!IsCommandCodeEnabled(210)) return kStatusCancelled;
        const StatusCode status = KelDispatchCommand(nullptr, 404, 210);
        if (status != kStatusCancelled) UiCloseMainWindow();
        return status;
    }
    case 307:
        return ShowAbout();
    case 1512:
        return OpenCommandLineFiles(reinterpret_cast<const char*>(event->GetParameter()));
    default:
        return TKelObject::DoCommand(event, commandCode);
    }
}

bool TMainObj::IsCommandEnabled(TKelEvent* event)
{
    const int32_t command = event != nullptr ? event->GetCommandCode() : 0;
    // A window held by a loop or a modal run refuses to close, and so the
    // quit.
    if (command == 210) return !UiAnyDialogLoopRunning();
    return command == 201 || command == 307;
}

StatusCode TMainObj::OnIdle(TKelEvent*)
{
    UiUpdateMenus(false);
    return kStatusOk;
}

StatusCode TMainObj::SendEventShowError(TKelEvent* event)
{
    UiFileErrorScope fileErrors;
    const StatusCode status = KelDispatchEvent(event);
    if (status != kStatusOk && status != kStatusCancelled) UiShowError(status, nullptr);
    return status;
}

StatusCode TMainObj::ReservedMainOp() { return kStatusNotDefined; }

StatusCode TMainObj::Startup()
{
    GuiSettingsLoad();
    LoadPrefs();
    return kStatusOk;
}

StatusCode TMainObj::OnFirstIdle() { return kStatusOk; }

StatusCode TMainObj::Shutdown()
{
    KelPurgeObjects();
    // Settings that cannot be saved (a read-only file, a full disk) are said
    // as every other failed save is, naming the file and the reason; at quit
    // they would otherwise be lost without a word.
    UiFileErrorScope fileErrors;
    settingsSaveStatus_ = SavePrefs();
    UiShowFileError(settingsSaveStatus_, nullptr, nullptr);
    return kStatusOk;
}

StatusCode TMainObj::LoadPrefs()
{
    char name[kNameBufferSize];
    GetName(name, sizeof name);
    StatusCode first = kStatusOk;
    if (userPrefs_ == nullptr) userPrefs_ = PListCreate();
    if (userPrefs_ == nullptr) return kStatusOutOfMemory;
    StatusCode status = PrefsLoadUser(userPrefs_, name, nullptr);
    userLoaded_ = status == kStatusOk;
    if (status != kStatusOk) first = status;
    if (machinePrefs_ == nullptr) machinePrefs_ = PListCreate();
    if (machinePrefs_ == nullptr) return first != kStatusOk ? first : StatusCode{kStatusOutOfMemory};
    if (userLoaded_) {
        status = PrefsLoadMachine(machinePrefs_, name, "MchPrefs");
        machineLoaded_ = status == kStatusOk;
        if (status != kStatusOk && first == kStatusOk) first = status;
    }
    return first;
}

StatusCode TMainObj::SavePrefs()
{
    char name[kNameBufferSize];
    GetName(name, sizeof name);
    // A list that could not be read is saved only when its tree does not
    // exist: saving it would replace the stored settings with an empty list.
    StatusCode first = kStatusOk;
    AtomicSaveFailure firstFailure;
    if (userPrefs_ != nullptr) {
        if (userLoaded_ || TreeMissing(kRegCurrentUser, name, nullptr))
            first = PrefsSaveUser(userPrefs_, name, nullptr);
        if (first != kStatusOk) firstFailure = AtomicLastSaveFailure();
        PListFree(userPrefs_, true);
        userPrefs_ = nullptr;
    }
    if (machinePrefs_ != nullptr) {
        if (machineLoaded_ || TreeMissing(kRegLocalMachine, name, "MchPrefs")) {
            const StatusCode status = PrefsSaveMachine(machinePrefs_, name, "MchPrefs");
            if (first == kStatusOk) {
                first = status;
            } else if (firstFailure.error != 0) {
                // The failure answered is the first one: so is the file it
                // names (the settings whose change was lost, not the machine
                // settings saved after them on the same full disk).
                AtomicNoteSaveFailure(firstFailure.path.c_str(), firstFailure.error);
            } else {
                AtomicForgetSaveFailure();
            }
        }
        PListFree(machinePrefs_, true);
        machinePrefs_ = nullptr;
    }
    return first;
}

char* TMainObj::GetAboutText(char* buffer, size_t size)
{
    if (buffer == nullptr) return nullptr;
    if (size == 0) return buffer;
    buffer[0] = '\0';
    size_t room = size - 1;
    const char* name = TKelObject::GetName() != nullptr ? TKelObject::GetName() : "";
    const size_t nameLength = std::strlen(name);
    if (nameLength < room) {
        std::strcat(buffer, name);
        room -= nameLength;
    }
    const char* kVersionWord = " Version ";
    char version[64];
    if (nameLength + std::strlen(kVersionWord) < room && GetVersion(version) != nullptr) {
        std::strcat(buffer, kVersionWord);
        std::strncat(buffer, version, room - std::strlen(kVersionWord) - 1);
        room -= std::strlen(kVersionWord) + std::strlen(version);
    }
    const std::string notice = std::string("\n") + kMakersNotice;
    if (notice.size() < room && std::strlen(buffer) + notice.size() < size) std::strcat(buffer, notice.c_str());
    return buffer;
}

StatusCode TMainObj::ShowAbout()
{
    char text[256];
    GetAboutText(text, 255);
    return UiMessageBox(text, 0, "About", nullptr, 0, 0);
}

int32_t TMainObj::ReservedMainQuery() { return 1; }
StatusCode TMainObj::OpenFile(const char*) { return kStatusOk; }
StatusCode TMainObj::ReservedMainOp2() { return kStatusNotDefined; }

char* TMainObj::GetVersion(char* buffer)
{
    if (buffer == nullptr) return nullptr;
    const uint32_t version = ResGetModuleVersion(nullptr);
    if (version == 0) return nullptr;
    std::snprintf(buffer, 32, "%d.%d.%d", static_cast<int>(version >> 24), static_cast<int>((version >> 20) & 0xF),
                  static_cast<int>((version >> 16) & 0xF));
    return buffer;
}

char* TMainObj::GetName(char* buffer, size_t size)
{
    return CopyCut(buffer, size, TKelObject::GetName());
}

char* TMainObj::GetNameAndVersion(char* buffer, size_t size)
{
    if (buffer == nullptr) return nullptr;
    if (size == 0) return buffer;
    GetName(buffer, size);
    char version[64];
    const size_t used = std::strlen(buffer);
    if (GetVersion(version) != nullptr && used + 1 < size - 1) {
        std::strcat(buffer, " ");
        std::strncat(buffer, version, size - 1 - used - 1);
    }
    return buffer;
}

uint32_t TMainObj::GetFlags() { return flags_; }
StatusCode TMainObj::OnCommandLine(const char*) { return kStatusOk; }

StatusCode TMainObj::OpenCommandLineFiles(const char* commandLine)
{
    int32_t count = 0;
    char** args = nullptr;
    StatusCode status = StrSplitArgs(commandLine != nullptr ? commandLine : "", &count, &args);
    if (status != kStatusOk) return status;
    std::vector<std::string> arguments;
    for (int32_t i = 0; i < count; ++i) arguments.emplace_back(args[i] != nullptr ? args[i] : "");
    for (int32_t i = 0; i < count; ++i) MemDispose(args[i]);
    MemDispose(args);
    return OpenCommandLineArgs(arguments);
}

StatusCode TMainObj::OpenCommandLineArgs(const std::vector<std::string>& args, std::string* failedFile)
{
    if (failedFile != nullptr) failedFile->clear();
    // The first failure is reported, after every argument was tried.
    StatusCode first = kStatusOk;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& argument = args[i];
        // An existing file is opened as it is named, even when its name reads
        // as an option or a pattern. Otherwise an argument is an option when
        // it begins with "-", or with "/" and holds no further "/" (every
        // absolute path begins with "/" too).
        StatusCode status = kStatusOk;
        // A script among the files names the file it failed on.
        UiFileErrorScope fileErrors;
        std::error_code error;
        if (std::filesystem::is_regular_file(argument, error)) {
            status = OpenFile(argument.c_str());
        } else {
            if (argument.empty() || argument[0] == '-' ||
                (argument[0] == '/' && argument.find('/', 1) == std::string::npos))
                continue;
            std::string path = argument;
            status = PathResolveWildcard(&path);
            if (status == kStatusOk) status = OpenFile(path.c_str());
        }
        if (status != kStatusOk && first == kStatusOk) {
            first = status;
            const std::string noted = UiNotedFileError(status);
            if (failedFile != nullptr) *failedFile = noted.empty() ? argument : noted;
        }
    }
    return first;
}
