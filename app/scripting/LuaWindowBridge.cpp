// The script functions against the program's windows: colour-document
// windows found in the object chain, commands sent as the menus send them.
#include "app/scripting/LuaScript.h"

#include "app/KVSMainObj.h"
#include "app/documents/DocumentFunctions.h"
#include "app/documents/TestChartDialog.h"
#include "app/documents/VSColorDialog.h"
#include "app/scripting/CmdScript.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Streams/Streams.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/Windows/MainObj.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int16_t kCmdOpenFile = 201;
constexpr int16_t kCmdExport = 213;
constexpr int16_t kCmdClose = 404;

bool IsColorWindow(TKelObject* object)
{
    return dynamic_cast<TVSColorDialog*>(object) != nullptr;
}

TVSColorDialog* FindWindow(THandleColor* document)
{
    if (document == nullptr) return nullptr;
    for (TKelObject* object = KelFindNextObject(IsColorWindow, nullptr); object != nullptr;
         object = KelFindNextObject(IsColorWindow, object)) {
        auto* window = static_cast<TVSColorDialog*>(object);
        if (window->GetDocument() == document) return window;
    }
    return nullptr;
}

// A path as a command's parameter: copied, so the command never sees a
// string that Lua may collect.
struct PathParameter {
    explicit PathParameter(const char* path) { std::snprintf(text, sizeof text, "%s", path); }
    char text[kPathBufferSize];
};

class WindowBridge : public ScriptBridge {
public:
    THandleColor* CurrentDocument() override
    {
        TDialog* front = GetFrontColorDialog();
        if (front == nullptr || KelFindObject(front) == nullptr) return nullptr;
        auto* window = dynamic_cast<TVSColorDialog*>(front);
        return window != nullptr ? window->GetDocument() : nullptr;
    }
    bool HasWindow(THandleColor* document) override { return FindWindow(document) != nullptr; }
    StatusCode GetTitle(THandleColor* document, std::string* title) override
    {
        TVSColorDialog* window = FindWindow(document);
        if (window == nullptr) return kStatusGeneralError;
        char text[256] = "";
        const StatusCode status = window->GetTitle(text, sizeof text);
        *title = text;
        return status;
    }
    StatusCode SetTitle(THandleColor* document, const char* title) override
    {
        TVSColorDialog* window = FindWindow(document);
        if (window == nullptr) return kStatusGeneralError;
        NoteChanged(window);
        return window->SetTitle(title);
    }
    void InvalidatePatch(THandleColor* document, int32_t index) override
    {
        TVSColorDialog* window = FindWindow(document);
        if (window == nullptr) return;
        window->InvalidatePatch(index);
        NoteChanged(window);
    }
    StatusCode GetSelection(THandleColor* document, int32_t index, bool* on) override
    {
        auto* window = dynamic_cast<TTestChartDialog*>(FindWindow(document));
        return window != nullptr ? window->IsSelected(index, on) : StatusCode{kStatusGeneralError};
    }
    StatusCode SetSelection(THandleColor* document, int32_t index, bool on) override
    {
        auto* window = dynamic_cast<TTestChartDialog*>(FindWindow(document));
        return window != nullptr ? window->SetSelected(index, on) : StatusCode{kStatusGeneralError};
    }
    StatusCode ShowDocument(THandleColor* document, const char* title) override
    {
        return OpenPatchListWindow(document, title);
    }
    StatusCode ReplaceDocument(THandleColor* old, THandleColor* document) override
    {
        TVSColorDialog* window = FindWindow(old);
        return window != nullptr ? window->SetDocument(document) : StatusCode{kStatusOk};
    }
    THandleColor* FindByTitle(const char* title) override
    {
        for (TKelObject* object = KelFindNextObject(IsColorWindow, nullptr); object != nullptr;
             object = KelFindNextObject(IsColorWindow, object)) {
            auto* window = static_cast<TVSColorDialog*>(object);
            char text[256] = "";
            if (window->GetTitle(text, sizeof text) == kStatusOk && std::strcmp(text, title) == 0)
                return window->GetDocument();
        }
        return nullptr;
    }
    StatusCode OpenFile(const char* path) override
    {
        PathParameter parameter(path);
        return KelDispatchCommand(UiGetMainObject(), kCmdOpenFile, reinterpret_cast<std::intptr_t>(parameter.text));
    }
    StatusCode ExportDocument(THandleColor* document, const char* path) override
    {
        TVSColorDialog* window = FindWindow(document);
        if (window == nullptr) return kStatusOk;
        PathParameter parameter(path);
        return KelDispatchCommand(window->GetWindow(), kCmdExport, reinterpret_cast<std::intptr_t>(parameter.text));
    }
    StatusCode CloseDocument(THandleColor* document) override
    {
        TVSColorDialog* window = FindWindow(document);
        return window != nullptr ? KelDispatchCommand(window->GetWindow(), kCmdClose, 0) : StatusCode{kStatusOk};
    }
    void MenuCommand(const char* text) override { CmdScriptMenuCommand(text); }
    StatusCode RunCommandScript(const char* text) override
    {
        TMemoryFile stream(text, static_cast<uint32_t>(std::strlen(text)));
        return CmdScriptRun(&stream);
    }
    // A run that lasts shows the progress display. It handles only its own
    // window's messages: the script holds documents and the one Lua state,
    // so nothing else may run (or close) until it ends or is cancelled. The
    // length of a run is unknown: the bar fills ever more slowly.
    StatusCode RunProgress(uint64_t elapsedMs) override
    {
        if (!progressOpen_) {
            if (elapsedMs <= kScriptProgressDelayMs) return kStatusOk;
            if (UiOpenProgress(true) != kStatusOk) return kStatusOk;
            progressOpen_ = true;
        }
        const uint64_t shown = elapsedMs - kScriptProgressDelayMs;
        return UiProgressUpdate(static_cast<uint32_t>(1 + shown * 65534 / (shown + kBarHalfFullMs)));
    }
    void RunEnded() override
    {
        if (progressOpen_) UiCloseProgress();
        progressOpen_ = false;
        // Every window whose content the run changed is brought up to date
        // once, with all that follows it, as after a filter's run.
        std::vector<TVSColorDialog*> changed;
        changed.swap(changed_);
        for (TVSColorDialog* window : changed)
            if (KelFindObject(window) == window && window->IsOpen()) window->FollowContentChange();
    }

private:
    // A patch redraws at once; the views that follow the whole content (the
    // histogram, the comparisons, the grid's layout) follow when the run
    // ends, so that a run changing every patch costs one update, not one for
    // each patch.
    void NoteChanged(TVSColorDialog* window)
    {
        if (std::find(changed_.begin(), changed_.end(), window) == changed_.end()) changed_.push_back(window);
    }

    static constexpr uint64_t kBarHalfFullMs = 30000;
    bool progressOpen_ = false;
    std::vector<TVSColorDialog*> changed_;
};

} // namespace

ScriptBridge* ScriptWindowBridge()
{
    static WindowBridge bridge;
    return &bridge;
}
