// The script functions without windows: real measurement documents, each
// "shown" in a pretend window (a title and selection marks), and every
// command a script sends recorded. Opening reads a measurement file into a
// new pretend window; exporting writes measurement text; paths may be kept
// inside one folder.
#pragma once
#include "app/scripting/LuaScript.h"
#include "colordata/Documents/ColorDocument.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/Files/PathTail.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// Stands in as the script bridge while it lives, keeping a list of pretend windows, each owning
// one reference to its document. Opening or showing adds an entry, closing removes it and releases
// the document, and lookups by document pointer go through Find. Open, export, close and menu or
// script commands are appended to calls, the first two even when the folder then refuses the path.
// Bridges whose lives overlap have to be destroyed in reverse order, since each puts back the one
// it found.
class HeadlessScriptBridge : public ScriptBridge {
public:
    struct Window {
        THandleColor* document;
        std::string title;
        std::set<int32_t> selected;
    };

    HeadlessScriptBridge() { previous_ = ScriptSetBridge(this); }
    ~HeadlessScriptBridge() override
    {
        // Put back before the documents go, so script calls made during their release would no
        // longer reach this object.
        ScriptSetBridge(previous_);
        for (Window& window : windows) window.document->Release();
    }
    HeadlessScriptBridge(const HeadlessScriptBridge&) = delete;
    HeadlessScriptBridge& operator=(const HeadlessScriptBridge&) = delete;

    // Only files in this folder may be opened or written (empty: any).
    std::string folder;
    std::vector<Window> windows;
    std::vector<std::string> calls;      // "open <path>", "export <title> <path>", ...
    std::vector<int32_t> invalidated;  // patches redrawn
    // Borrowed from windows, not counted: opening a file sets it and closing that document clears
    // it, while Show leaves it alone.
    THandleColor* current = nullptr;

    // The result is good only until windows grows or shrinks, because it points into the vector;
    // null when the document has no window.
    Window* Find(THandleColor* document)
    {
        for (Window& window : windows) {
            if (window.document == document) return &window;
        }
        return nullptr;
    }
    // Shows a document (taken over) in a new pretend window.
    void Show(THandleColor* document, const std::string& title) { windows.push_back({document, title, {}}); }

    THandleColor* CurrentDocument() override { return current; }
    bool HasWindow(THandleColor* document) override { return Find(document) != nullptr; }
    StatusCode GetTitle(THandleColor* document, std::string* title) override
    {
        Window* window = Find(document);
        if (window == nullptr) return kStatusGeneralError;
        *title = window->title;
        return kStatusOk;
    }
    StatusCode SetTitle(THandleColor* document, const char* title) override
    {
        Window* window = Find(document);
        if (window == nullptr) return kStatusGeneralError;
        window->title = title;
        return kStatusOk;
    }
    void InvalidatePatch(THandleColor*, int32_t index) override { invalidated.push_back(index); }
    StatusCode GetSelection(THandleColor* document, int32_t index, bool* on) override
    {
        Window* window = Find(document);
        if (window == nullptr) return kStatusGeneralError;
        *on = window->selected.count(index) != 0;
        return kStatusOk;
    }
    StatusCode SetSelection(THandleColor* document, int32_t index, bool on) override
    {
        Window* window = Find(document);
        // Indexes run from 0 to GetCount() - 1, so a document of 140 patches takes 139 and refuses
        // 140. Repeating a mark changes nothing, as the set holds each index once.
        if (window == nullptr || index < 0 || index >= document->GetCount()) return kStatusGeneralError;
        if (on)
            window->selected.insert(index);
        else
            window->selected.erase(index);
        return kStatusOk;
    }
    StatusCode ShowDocument(THandleColor* document, const char* title) override
    {
        Show(document, title);
        return kStatusOk;
    }
    StatusCode ReplaceDocument(THandleColor* old, THandleColor* document) override
    {
        Window* window = Find(old);
        if (window == nullptr) return kStatusOk;
        // The entry keeps its title and marks; only the document changes, and the new reference is
        // owned from here on.
        window->document = document;
        old->Release();
        return kStatusOk;
    }
    // Of several windows with the same title, the one added first wins.
    THandleColor* FindByTitle(const char* title) override
    {
        for (Window& window : windows) {
            if (window.title == title) return window.document;
        }
        return nullptr;
    }
    StatusCode OpenFile(const char* path) override
    {
        calls.push_back(std::string("open ") + path);
        if (!Allowed(path)) return kStatusFileNotFound;
        FileSpec spec;
        if (PathSet(&spec, path) != kStatusOk) return kStatusIllegalArgument;
        THandleTC* document = THandleTC::OpenFile(&spec);
        if (document == nullptr) return kStatusFileCannotOpen;
        Show(document, PathGetFileName(path));
        current = document;
        return kStatusOk;
    }
    StatusCode ExportDocument(THandleColor* document, const char* path) override
    {
        calls.push_back("export " + Find(document)->title + " " + path);
        if (!Allowed(path)) return kStatusFileCannotCreate;
        FileSpec spec;
        if (PathSet(&spec, path) != kStatusOk) return kStatusIllegalArgument;
        return document->ExportAs(5, &spec);
    }
    StatusCode CloseDocument(THandleColor* document) override
    {
        calls.push_back("close " + Find(document)->title);
        const auto at = std::find_if(windows.begin(), windows.end(),
                                     [document](const Window& window) { return window.document == document; });
        // The title is recorded above because erasing destroys the entry, and current is cleared
        // before Release so that it is not left pointing at a released document.
        windows.erase(at);
        if (current == document) current = nullptr;
        document->Release();
        return kStatusOk;
    }
    void MenuCommand(const char* text) override { calls.push_back(std::string("menucmd ") + text); }
    StatusCode RunCommandScript(const char* text) override
    {
        calls.push_back(std::string("keloscript ") + text);
        return kStatusOk;
    }

private:
    // Compares text only. With folder "/tmp/a", "/tmp/a/x.txt" passes, "/tmp/ab/x.txt" fails for
    // want of the slash, and "/tmp/a/../b" fails on "/.."; a name such as "/tmp/a/..x" is refused
    // too.
    bool Allowed(const char* path) const
    {
        if (folder.empty()) return true;
        const std::string text = path;
        return text.rfind(folder + "/", 0) == 0 && text.find("/..") == std::string::npos;
    }

    ScriptBridge* previous_ = nullptr;
};
