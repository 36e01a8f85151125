// The script editor and runner (dialog 891): the scripts of the user's and
// the shipped "Scripts" folders in a chooser, the chosen one's text in an
// edit field. A text beginning with "#" runs as a command script, any other
// as Lua in the shared state.
#pragma once
#include "foundation/Settings/ScriptStore.h"
#include "foundation/System/StatusCode.h"
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/Dialog.h"

#include <string>

inline constexpr int16_t kScriptDialog = 891;
// The script shown when the dialog opens.
inline constexpr const char* kPrefCurrentScript = "CurrentScript";
inline constexpr const char* kDefaultScriptName = "Default";

// The store of the "Scripts" folders, set to the user's data folder and the
// program's own on first use; kept for the life of the process.
TScriptStore& ScriptDialogStore();

class TVantarisScriptDialog : public TDialog {
public:
    TVantarisScriptDialog();

    StatusCode OnInitDialog() override;
    StatusCode Close() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode OnResize() override;

    // Stores the text, then runs it: a command script's status, else 0.
    virtual StatusCode RunScript();
    virtual StatusCode ResetScriptState();
    // Writes the field's text into the current script when it was edited;
    // the write's status.
    virtual StatusCode StoreCurrentText();
    // Asks for a name: a new script, or the existing one of that name. 20003
    // for a name that is no plain file name, 20002 on cancel.
    virtual StatusCode NewScript();
    // The chooser's script in the field; 20202 when the store lacks it.
    virtual StatusCode ShowChosenScript();

    const std::string& CurrentName() const { return name_; }

private:
    // Shows a script's text (empty when it has none) and makes it current.
    void ShowScript(const std::string& name);

    TChooser chooser_;
    std::string name_;
    std::string shown_;  // the field's text as last shown or stored
};

// Opens the dialog as a tool window.
StatusCode OpenScriptDialog();
// Makes the dialog the receiver of Special > "Script..." and gives the
// filters the shared Lua state.
void ScriptInstallReceivers();
