// The scripted filter: its store, the dialog's script handling and a run.
#include "filters/Scripting/LuaFilter.h"

#include "filters/FilterScriptHook.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/LogChannels.h"
#include "ui/Choosers/LightSourceChooser.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/Windows/MainObj.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

// Runs a user's Lua script as a filter and manages the named scripts in its dialog. The current
// name ties the text field to a store entry: ShowScript sets it and StoreText saves under it, so
// edits have to be stored before another script is shown. For a run, Prepare executes the text,
// Run calls the function it defined, and AfterRun removes it. The Lua state is shared, so the
// failure paths of these steps also clear that function.
enum : int16_t { kItemText = 5, kItemUpdate = 6, kItemChooser = 7, kItemNew = 8 };

constexpr const char* kClearFilterFunction = "dofilter = nil";

// The text of an item whole; false without memory.
bool ReadItem(TDialog* dialog, int16_t item, std::string* text)
{
    const int32_t length = dialog->GetItemTextLength(item);
    std::vector<char> buffer;
    try {
        // A negative length counts as 0, so the buffer is never empty and there is room for the
        // terminator.
        buffer.resize(static_cast<size_t>(length > 0 ? length : 0) + 2);
        dialog->GetItemText(item, buffer.data(), static_cast<int32_t>(buffer.size()));
        *text = buffer.data();
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a plain result here, which the callers turn into a status
        // code.
        return false;
    }
    return true;
}

} // namespace

TScriptStore& FilterScriptStore()
{
    // Only the pointer is static: the store is made once, on first use, and is not destroyed at
    // exit.
    static TScriptStore* store = [] {
        auto* made = new TScriptStore;
        UiUseScriptFolders(made, kFilterScriptsFolder);
        return made;
    }();
    return *store;
}

TLUAFilter::TLUAFilter() { SetDialogNumber(kLuaFilterDialog); }

StatusCode TLUAFilter::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    TScriptStore& store = FilterScriptStore();
    chooser_.Attach(this, kItemChooser);
    chooser_.Clear();
    // An empty store receives the default script, so that the chooser has something to offer.
    if (store.GetCount() == 0) store.AddScript(kDefaultFilterScript);
    for (int32_t i = 0; i < store.GetCount(); ++i) chooser_.AddItem(store.GetName(i));
    std::string name = PListGetString(UiMainPrefs(), kPrefCurrentFilterScript, kDefaultFilterScript);
    // The remembered script may no longer be in the store; the default name then takes its place.
    if (store.FindByName(name.c_str()) < 0) name = kDefaultFilterScript;
    chooser_.SelectByText(name.c_str());
    ShowScript(name.c_str());
    RestorePosition(false);
    return kStatusOk;
}

void TLUAFilter::ShowScript(const char* name)
{
    TScriptStore& store = FilterScriptStore();
    const char* text = store.GetText(store.FindByName(name));
    // A script without text shows as an empty field, which also wipes the previous script's text.
    SetItemText(kItemText, text != nullptr ? text : "");
    // From here on StoreText writes to this entry. Names are cut to 255 characters.
    std::snprintf(name_, sizeof name_, "%s", name);
}

StatusCode TLUAFilter::Close()
{
    // The position and the current name are saved while the dialog is still open, before the base
    // class closes it.
    if (IsOpen()) {
        SavePosition();
        if (PropertyList* prefs = UiMainPrefs()) PListSetString(prefs, kPrefCurrentFilterScript, name_);
    }
    return TCGenericFilterDialog::Close();
}

StatusCode TLUAFilter::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemUpdate:
        return Apply();
    case kItemChooser: {
        // The chooser has already moved on, but name_ still names the script being edited, so the
        // text goes to the right entry. Selecting first would overwrite the field and lose the
        // edits.
        const StatusCode status = StoreText();
        if (status != kStatusOk) return status;
        return SelectScript();
    }
    case kItemNew:
        return NewScript();
    default:
        return TCGenericFilterDialog::ItemHit(event, item);
    }
}

StatusCode TLUAFilter::StoreText()
{
    TScriptStore& store = FilterScriptStore();
    const int32_t index = store.FindByName(name_);
    // A closed dialog has no field to read, and a name without an entry has nowhere to be saved;
    // neither is an error.
    if (index < 0 || !IsOpen()) return kStatusOk;
    std::string text;
    if (!ReadItem(this, kItemText, &text)) return kStatusOutOfMemory;
    const StatusCode status = store.SetText(index, text.c_str());
    if (status != kStatusOk) LogPrintf(0, "The filter script %s could not be saved (%d).\n", name_, int(status));
    return status;
}

StatusCode TLUAFilter::SelectScript()
{
    char name[sizeof name_] = "";
    // No selection, or one whose text cannot be read, leaves the current script showing.
    if (chooser_.GetSelection() < 1 || chooser_.GetSelectedText(name, sizeof name) != kStatusOk) return kStatusOk;
    if (FilterScriptStore().FindByName(name) < 0) return kStatusKeywordNotFound;
    ShowScript(name);
    return kStatusOk;
}

StatusCode TLUAFilter::NewScript()
{
    char name[sizeof name_] = "";
    const StatusCode asked = UiEnterString(name, GetWindow(), sizeof name);
    if (asked != kStatusOk) return asked;
    TScriptStore& store = FilterScriptStore();
    // Remembered before the script is added, because afterwards the name would be found in either
    // case; it later decides whether the chooser needs a new line.
    const bool exists = store.FindByName(name) >= 0;
    if (!exists) {
        // The name becomes a file name: one that reaches another folder is
        // refused before anything changes.
        const StatusCode added = store.AddScript(name);
        if (added != kStatusOk) return added;
    }
    // The text being edited is kept before another script is shown.
    const StatusCode stored = StoreText();
    if (stored != kStatusOk) return stored;
    if (!exists) chooser_.AddItem(name);
    chooser_.SelectByText(name);
    ShowScript(name);
    return kStatusOk;
}

void TLUAFilter::ClearFilterFunction()
{
    // Without a script language there is nothing to clear. The result is ignored, so the caller's
    // own status is what gets reported.
    if (const FilterScriptHooks* hooks = FilterGetScriptHooks()) hooks->runText(kClearFilterFunction);
}

StatusCode TLUAFilter::Prepare(FilterIORecord* record)
{
    StatusCode status = StoreText();
    if (status != kStatusOk) return status;
    const FilterScriptHooks* hooks = FilterGetScriptHooks();
    if (hooks == nullptr) return kStatusNotDefined;
    std::string text;
    if (IsOpen() && !ReadItem(this, kItemText, &text)) return kStatusOutOfMemory;
    // The text runs before the base class prepares, so a script that fails stops the run early.
    status = hooks->runText(text.c_str());
    if (status == kStatusOk) status = TCGenericFilterDialog::Prepare(record);
    // A script can define dofilter and then fail on a later line, so the function is cleared even
    // when the text itself did not succeed.
    if (status != kStatusOk) ClearFilterFunction();
    return status;
}

StatusCode TLUAFilter::CreateDestination(FilterIORecord* record)
{
    const StatusCode status = TCGenericFilterDialog::CreateDestination(record);
    // The run ends here on failure, so the function Prepare defined is removed now.
    if (status != kStatusOk) ClearFilterFunction();
    return status;
}

StatusCode TLUAFilter::Run(FilterIORecord* record)
{
    const FilterScriptHooks* hooks = FilterGetScriptHooks();
    if (record == nullptr || record->source == nullptr || record->destination == nullptr) {
        // This path returns without reaching callFilter, which would otherwise do the clearing.
        ClearFilterFunction();
        return kStatusIllegalArgument;
    }
    if (hooks == nullptr) return kStatusNotDefined;
    // The call clears dofilter whatever the script does.
    return hooks->callFilter(record->source, record->destination);
}

StatusCode TLUAFilter::AfterRun(FilterIORecord*)
{
    ClearFilterFunction();
    return kStatusOk;
}

TFilterDialog* NewLuaFilter(int32_t, intptr_t) { return new (std::nothrow) TLUAFilter; }
