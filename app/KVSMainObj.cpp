// The application object: its commands, the start routine and shut-down,
// opening files and the About text.
#include "app/KVSMainObj.h"

#include "app/AppReceivers.h"
#include "app/KVSMenus.h"
#include "app/MeasuringHost.h"
#include "app/RecentFiles.h"
#include "app/SettingsDialog.h"
#include "app/documents/VSColorDialog.h"
#include "app/scripting/ScriptRuns.h"
#include "colorimetry/LT/LTTrafoRegistry.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/LogChannels.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Plugins/PluginLoader.h"
#include "foundation/Resources/Resources.h"
#include "foundation/System/SysUtils.h"
#include "gamut/GamutMapping.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

AppDialogHost g_dialogHost = nullptr;
std::string g_programFolder;
TDialog* g_frontColorDialog = nullptr;

constexpr const char* kAboutSecondLine = "A colour laboratory for measurement data, ICC profiles and test charts.";

// Log channels 0 to 2 end in the log window.
void BroadcastLogText(void*, const char* text)
{
    KelDispatchCommand(nullptr, static_cast<int16_t>(kCmdLogWriteText), reinterpret_cast<std::intptr_t>(text));
}

void MakeProgramFolderCurrent()
{
    if (!g_programFolder.empty()) {
        SysSetCurrentDir(g_programFolder.c_str());
        return;
    }
    char folder[kPathBufferSize];
    if (SysGetExeFolder(folder, sizeof folder) == kStatusOk) SysSetCurrentDir(folder);
}

void HostLogWindow()
{
    auto* log = new (std::nothrow) TLogDialog;
    if (log == nullptr) return;
    if (g_dialogHost != nullptr) {
        g_dialogHost(log, 1, true);
        return;
    }
    // Without a shell the log window is a hidden window of its own.
    log->Create(kDlgDeleteWhenClosed | kDlgHidden, nullptr, 0);
}

// Calls the function for every open document window until it answers
// false; false then. The list is taken first and each window looked up
// again, as a question asked on the way may close windows.
template <typename Function>
bool ForEachDocumentWindow(Function function)
{
    std::vector<TKelObject*> objects;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        objects.push_back(object);
    for (TKelObject* object : objects) {
        auto* window = dynamic_cast<TVSColorDialog*>(KelFindObject(object));
        if (window != nullptr && window->IsOpen() && !function(window)) return false;
    }
    return true;
}

void ForgetQuitAnswers()
{
    ForEachDocumentWindow([](TVSColorDialog* window) {
        window->QuitRefused();
        return true;
    });
}

} // namespace

void AppSetDialogHost(AppDialogHost host) { g_dialogHost = host; }
void AppSetProgramFolder(const char* folder) { g_programFolder = folder != nullptr ? folder : ""; }

void AppRouteLogToWindow()
{
    for (int32_t channel = 0; channel <= 2; ++channel) LogSetChannel(channel, BroadcastLogText, nullptr);
}

TDialog* GetFrontColorDialog()
{
    if (g_frontColorDialog != nullptr && KelFindObject(g_frontColorDialog) == nullptr) g_frontColorDialog = nullptr;
    return g_frontColorDialog;
}

void AppSetFrontColorDialog(TDialog* dialog) { g_frontColorDialog = dialog; }

TBasicColorDlg* AppFrontColorDialog() { return dynamic_cast<TBasicColorDlg*>(GetFrontColorDialog()); }

TKVSMainObj::TKVSMainObj() { SetName(kAppName); }

StatusCode TKVSMainObj::DoCommand(TKelEvent* event, int32_t commandCode)
{
    switch (commandCode) {
    case 200: {
        char path[kPathBufferSize] = "";
        const StatusCode status = UiGetOpenFileName(path, -1, nullptr, nullptr, nullptr);
        return status != kStatusOk ? status : OpenFile(path);
    }
    case 211:
        return NewUntitledDocument(0);
    case 212:
        return RunSettingsDialog();
    case 308:
        return AppRunTool(AppTool::DocumentInfo);
    case 210: {
        // A script's quit waits until the script and its window are done.
        if (ScriptIsRunning()) return ScriptQuitAfterRun();
        // Refused at once while a window is held (nothing asked in vain).
        if (!IsCommandCodeEnabled(210)) return kStatusCancelled;
        // Every document answers before any window closes, so that a refusal
        // leaves all windows (the log window too) open and as they were.
        if (!ForEachDocumentWindow([](TVSColorDialog* window) { return window->AgreeToQuit(); })) {
            ForgetQuitAnswers();
            return kStatusCancelled;
        }
        const StatusCode status = TMainObj::DoCommand(event, commandCode);
        if (status == kStatusCancelled) ForgetQuitAnswers();
        return status;
    }
    default:
        return TMainObj::DoCommand(event, commandCode);
    }
}

bool TKVSMainObj::IsCommandEnabled(TKelEvent* event)
{
    switch (event != nullptr ? event->GetCommandCode() : 0) {
    case 200:
    case 212:
        return true;
    // Documents and their information window come from their own parts.
    case 211:
        return AppGetNewDocumentReceiver() != nullptr;
    case 308:
        return AppGetToolReceiver(AppTool::DocumentInfo) != nullptr;
    default:
        return TMainObj::IsCommandEnabled(event);
    }
}

StatusCode TKVSMainObj::Startup()
{
    StatusCode status = TMainObj::Startup();
    AppRouteLogToWindow();
    MakeProgramFolderCurrent();
    if (status == kStatusOk) {
        PluginLoadFolder("Modules");
        ResSetFolder("Resources");
        LangLoad("English");
        status = AppAttachMeasuringLib(KelGetFirstObject(), kAppMeasuringLibVersion, ComponentGetManager());
    }
    // The program starts all the same; only the instrument commands go.
    if (status != kStatusOk) AppSetMeasuringLibAttached(false);
    RegisterTrafoClasses();
    GamutMappingRegisterAll();
    AppBuildMenuBar();
    HostLogWindow();
    return kStatusOk;
}

StatusCode TKVSMainObj::Shutdown()
{
    if (TOpenRecentMenu* recent = AppGetRecentMenu())
        if (PropertyList* list = PListGetOrAddList(GetPrefs(), "RecentFiles")) recent->Save(list);
    return TMainObj::Shutdown();
}

char* TKVSMainObj::GetAboutText(char* buffer, size_t size)
{
    if (buffer == nullptr) return nullptr;
    if (size == 0) return buffer;
    std::string text = TKelObject::GetName() != nullptr ? TKelObject::GetName() : "";
    char version[64];
    if (GetVersion(version) != nullptr) text += std::string(", Version ") + (version[0] == 'v' ? version + 1 : version);
    text += "\n";
    text += kAboutSecondLine;
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return buffer;
}

StatusCode TKVSMainObj::ShowAbout()
{
    char text[512];
    GetAboutText(text, sizeof text);
    return UiMessageBox(text, 0, "", nullptr, 0, 0);
}

StatusCode TKVSMainObj::OpenFile(const char* path)
{
    // A script among the files names the file it failed on.
    return UiNoteFileErrorOf(path, [path] {
        StatusCode status = OpenDocumentFile(path);
        if (status == kStatusOk)
            if (TOpenRecentMenu* recent = AppGetRecentMenu()) status = recent->AddFile(path);
        return status;
    });
}

uint32_t TKVSMainObj::GetFlags()
{
    return (TMainObj::GetFlags() & ~(kAppStatusBar | kAppToolbar)) | kAppSingleInstance | kAppAcceptFiles;
}
