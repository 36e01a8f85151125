// The program's settings dialog (880): the image width limit for pictures
// and whether edited documents ask before they close.
#pragma once
#include "foundation/System/StatusCode.h"
#include "ui/Dialogs/Dialog.h"

inline constexpr int16_t kSettingsDialog = 880;
// The preferences it edits, with their defaults.
inline constexpr const char* kPrefImageMaxWidth = "ImageMaxWidth";
inline constexpr int32_t kDefaultImageMaxWidth = 800;
inline constexpr const char* kPrefAskBeforeClose = "AskBeforeClose";

class TVSSettingsDialog : public TDialog {
public:
    TVSSettingsDialog();
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
};

// Runs dialog 880 modally: 0 after OK, 20002 after Cancel.
StatusCode RunSettingsDialog();
