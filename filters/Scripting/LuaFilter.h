// TLUAFilter ("LUA"): a filter written as a Lua script. The script's text is
// edited in the dialog and kept as a named file of the filter-script store;
// each run executes the whole text in the program's shared Lua state and
// then calls its global dofilter(source, destination), which reads and
// writes patches with the document functions of the script bindings.
#pragma once
#include "filters/GenericFilterDialog.h"
#include "foundation/Settings/ScriptStore.h"
#include "ui/Controls/Controls.h"

#include <cstdint>

inline constexpr int16_t kLuaFilterDialog = 893;
inline constexpr const char* kFilterScriptsFolder = "FilterScripts";
// The script shown when the dialog opens, and the one offered without any.
inline constexpr const char* kPrefCurrentFilterScript = "CurrentFilterScript";
inline constexpr const char* kDefaultFilterScript = "Default";

// The store of the filter scripts: the user's folder over the program's
// shipped one, scanned once when first used and kept for the process.
TScriptStore& FilterScriptStore();

class TLUAFilter : public TCGenericFilterDialog {
public:
    TLUAFilter();

    StatusCode OnInitDialog() override;
    StatusCode Close() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode WriteParameters() override { return WriteEnableOnly(); }

    // The edited text into the current script's entry (its file rewritten
    // when it changed); nothing without such an entry. 21002 without memory.
    virtual StatusCode StoreText();
    // Shows the chooser's script; 20202 when the store lacks it.
    virtual StatusCode SelectScript();
    // Asks for a name: a new empty script, or the existing one of that name.
    // 20002 on cancel, 20003 for a name that is no plain file name.
    virtual StatusCode NewScript();

    // Stores and runs the text (which defines dofilter); 20004 when it fails
    // to compile or run, 20005 without a script language.
    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode CreateDestination(FilterIORecord* record) override;
    // Calls dofilter(source, destination): 20202 when the text defined none,
    // 20004 when it raised. Either way the document keeps its source.
    StatusCode Run(FilterIORecord* record) override;
    StatusCode AfterRun(FilterIORecord* record) override;

    const char* CurrentName() const { return name_; }

private:
    // Shows a script's text and makes it current.
    void ShowScript(const char* name);
    // Clears dofilter, so that a later text that defines none never runs
    // this one.
    void ClearFilterFunction();

    TChooser chooser_;
    char name_[256] = "";
};

TFilterDialog* NewLuaFilter(int32_t command, intptr_t argument);
