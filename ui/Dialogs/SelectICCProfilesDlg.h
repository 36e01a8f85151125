// The "Select ICC Profiles" dialog: it edits conversion settings that belong
// to its caller (source, soft-proofing and destination profiles, intents,
// quality and engine), checks the choice against the document's spaces,
// remembers the last choice in the preferences ("SIPDefaults") and the
// profiles used recently ("RecentICCprofiles").
#pragma once
#include "icc/Transforms/IccConversionSettings.h"
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Files/RecentFiles.h"

#include <cstddef>
#include <cstdint>

inline constexpr int16_t kSelectICCProfilesDialog = 892;
inline constexpr int32_t kRecentICCProfileCount = 50;

// The engine chooser: "KeloSync" (engine 1), "ICM" (3), "sample ICC" (6).
class TICCEngineChooser : public TChooser {
public:
    StatusCode FitDropDown() override;
    // The engine of the selected item; 0 without a selection.
    virtual int32_t GetEngine();
};

class TSelectICCProfilesDlg : public TDialog {
public:
    // The record stays the caller's; every item writes through to it at
    // once, so after Cancel it may hold changes made while the dialog ran.
    explicit TSelectICCProfilesDlg(IccConversionSettings* settings);
    // Stores the recent-profile list.
    ~TSelectICCProfilesDlg() override;

    StatusCode OnInitDialog() override;
    StatusCode Close() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // A profile dropped on the source, soft-proofing or destination field or
    // on its "..." button becomes that slot's profile.
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;

    // The overrides from the slots and the document spaces, OK's state and
    // the output text.
    virtual StatusCode UpdateState();
    // "name (space)" or, for a device link, "name (space-connection space)";
    // 20206, "???" and spaces -1 for an empty path; the open failure of the
    // profile otherwise.
    virtual StatusCode GetProfileLabel(const char* path, char* label, size_t size, ColorDataType* space,
                                       ColorDataType* connection);
    // Item 5, 7 or 9 takes the profile for slot 0, 1 or 2; 20003 for another
    // item. A profile that cannot be labelled changes nothing.
    virtual StatusCode SetProfile(int16_t item, const char* path);
    virtual StatusCode LoadDefaults();
    virtual StatusCode SaveDefaults();
    // The recent-files dialog over the list; the chosen path (1024 bytes)
    // after OK, 20002 when nothing was chosen.
    virtual StatusCode ChooseRecentProfile(char* path, UiWindow owner);

    TRecentFiles* GetRecentProfiles() { return &recent_; }
    TICCEngineChooser* GetEngineChooser() { return &engine_; }

private:
    // The slot's profile after a choice: added to the recent list, then set.
    StatusCode TakeProfile(int16_t item, const char* path);
    void StoreRecent();

    IccConversionSettings* settings_;
    TChooser sourceIntent_;
    TChooser proofIntent_;
    TChooser quality_;
    TICCEngineChooser engine_;
    TRecentFiles recent_;
    PropertyList* defaults_ = nullptr;  // the preferences' "SIPDefaults", not owned
    ColorDataType spaces_[kIccSettingsUsedSlots] = {};
    ColorDataType connections_[kIccSettingsUsedSlots] = {};
    bool recentLoaded_ = false;
};

// Runs the dialog modally on the record: 0 after OK, 20002 after Cancel.
StatusCode RunSelectICCProfilesDlg(IccConversionSettings* settings);
