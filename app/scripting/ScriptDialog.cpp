// The script dialog. The edited text reaches its file before a run, before
// another script is shown, before a new script and on close, so no edit is
// lost. A text is written only when it differs from what was shown: the field
// shows a Windows-1252 file decoded, so comparing the bytes of the file would
// rewrite every such script that merely ran.
#include "app/scripting/ScriptDialog.h"

#include "app/AppReceivers.h"
#include "app/scripting/CmdScript.h"
#include "app/scripting/LuaScript.h"
#include "foundation/System/LogChannels.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Streams/Streams.h"
#include "ui/Choosers/LightSourceChooser.h"
#include "ui/Windows/MainObj.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int16_t kItemExecute = 1;
constexpr int16_t kItemText = 2;
constexpr int16_t kItemChooser = 3;
constexpr int16_t kItemNew = 4;
constexpr int16_t kItemReset = 6;

constexpr const char* kScriptsFolder = "Scripts";

// The field's whole text; false without memory.
bool ReadField(TDialog* dialog, std::string* text)
{
    const int32_t length = dialog->GetItemTextLength(kItemText);
    std::vector<char> buffer;
    try {
        buffer.resize(static_cast<size_t>(length > 0 ? length : 0) + 2);
    } catch (const std::bad_alloc&) {
        return false;
    }
    dialog->GetItemText(kItemText, buffer.data(), static_cast<int32_t>(buffer.size()));
    *text = buffer.data();
    return true;
}

} // namespace

TScriptStore& ScriptDialogStore()
{
    static TScriptStore* store = [] {
        auto* made = new TScriptStore;
        UiUseScriptFolders(made, kScriptsFolder);
        return made;
    }();
    return *store;
}

TVantarisScriptDialog::TVantarisScriptDialog()
{
    SetDialogNumber(kScriptDialog);
    AddFlags(kDlgCloseEnabled | kDlgTopmost);
    LaysOutItsItems();
}

StatusCode TVantarisScriptDialog::OnInitDialog()
{
    TScriptStore& store = ScriptDialogStore();
    const StatusCode status = TDialog::OnInitDialog();
    chooser_.Attach(this, kItemChooser);
    chooser_.Clear();
    // An empty store offers "Default", which the first run writes.
    if (store.GetCount() == 0) store.AddScript(kDefaultScriptName);
    for (int32_t i = 0; i < store.GetCount(); ++i) chooser_.AddItem(store.GetName(i));
    std::string name = PListGetString(UiMainPrefs(), kPrefCurrentScript, kDefaultScriptName);
    if (store.FindByName(name.c_str()) < 0) name = kDefaultScriptName;
    chooser_.SelectByText(name.c_str());
    ShowScript(name);
    RestorePosition(false);
    AcceptFiles(true);
    return status;
}

void TVantarisScriptDialog::ShowScript(const std::string& name)
{
    TScriptStore& store = ScriptDialogStore();
    const char* text = store.GetText(store.FindByName(name.c_str()));
    SetItemText(kItemText, text != nullptr ? text : "");
    name_ = name;
    if (!ReadField(this, &shown_)) shown_.clear();
}

StatusCode TVantarisScriptDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemExecute: return RunScript();
    case kItemChooser: {
        const StatusCode status = StoreCurrentText();
        if (status != kStatusOk) return status;
        return ShowChosenScript();
    }
    case kItemNew: return NewScript();
    case kItemReset: return ResetScriptState();
    default: return TDialog::ItemHit(event, item);
    }
}

StatusCode TVantarisScriptDialog::RunScript()
{
    const StatusCode stored = StoreCurrentText();
    if (stored != kStatusOk) return stored;
    std::string text;
    if (!ReadField(this, &text)) return kStatusOutOfMemory;
    if (text[0] == '#') {
        TMemoryFile stream(text.data(), static_cast<uint32_t>(text.size()));
        return CmdScriptRun(&stream);
    }
    ScriptRunText(text.c_str());
    return kStatusOk;
}

StatusCode TVantarisScriptDialog::ResetScriptState()
{
    return ScriptResetState();
}

StatusCode TVantarisScriptDialog::StoreCurrentText()
{
    std::string text;
    if (!ReadField(this, &text)) return kStatusOutOfMemory;
    TScriptStore& store = ScriptDialogStore();
    const int32_t index = store.FindByName(name_.c_str());
    // A text shown unchanged needs no write, unless it is one whose write
    // failed before (shown again from the store): that one is tried again.
    if (index < 0 || (text == shown_ && !store.IsUnsaved(index))) return kStatusOk;
    const StatusCode status = store.SetText(index, text.c_str());
    if (status != kStatusOk) {
        LogPrintf(0, "The script %s could not be saved (%d).\n", name_.c_str(), static_cast<int>(status));
        return status;
    }
    shown_ = text;
    return kStatusOk;
}

StatusCode TVantarisScriptDialog::NewScript()
{
    char name[kDlgTextLimit] = "";
    const StatusCode asked = UiEnterString(name, GetWindow(), sizeof name);
    if (asked != kStatusOk) return asked;
    TScriptStore& store = ScriptDialogStore();
    if (store.FindByName(name) < 0) {
        const StatusCode added = store.AddScript(name);
        if (added != kStatusOk) return added;
        const StatusCode stored = StoreCurrentText();
        if (stored != kStatusOk) return stored;
        chooser_.AddItem(name);
    } else {
        const StatusCode stored = StoreCurrentText();
        if (stored != kStatusOk) return stored;
    }
    chooser_.SelectByText(name);
    ShowScript(name);
    return kStatusOk;
}

StatusCode TVantarisScriptDialog::ShowChosenScript()
{
    char name[kDlgTextLimit] = "";
    if (chooser_.GetSelectedText(name, sizeof name) != kStatusOk || name[0] == '\0') return kStatusOk;
    if (ScriptDialogStore().FindByName(name) < 0) return kStatusKeywordNotFound;
    ShowScript(name);
    return kStatusOk;
}

StatusCode TVantarisScriptDialog::Close()
{
    // An edited text that cannot be written is said before the window goes
    // (at quit it would be lost without a word), naming the file and why.
    {
        UiFileErrorScope fileErrors;
        UiShowFileError(StoreCurrentText(), nullptr, GetWindow());
    }
    SavePosition();
    if (PropertyList* prefs = UiMainPrefs()) PListSetString(prefs, kPrefCurrentScript, name_.c_str());
    return TDialog::Close();
}

StatusCode TVantarisScriptDialog::OnResize()
{
    MoveItem(kItemNew, 2);
    MoveItem(kItemExecute, 3);
    StretchItem(kItemText, 3);
    return TDialog::OnResize();
}

StatusCode OpenScriptDialog()
{
    return AppOpenToolWindow(new (std::nothrow) TVantarisScriptDialog);
}

void ScriptInstallReceivers()
{
    AppSetToolReceiver(AppTool::Script, OpenScriptDialog);
    ScriptInstallFilterHooks();
}
