// TDotGainDialog: the dot-gain window. A printer profile dropped onto it, or
// whose path is typed into its name field, is swept channel by channel; "Calc" plots one dot-gain curve per channel in
// the graph window, named after the profile's file and the channel.
#pragma once
#include "foundation/Files/FileSpec.h"
#include "ui/Dialogs/Dialog.h"

inline constexpr int16_t kDotGainDialog = 888;

class TDotGainDialog : public TDialog {
public:
    TDotGainDialog();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;

    // The curves of the profile (method 2) into the global curve list, and
    // the graph window shown over 0..100 on both axes.
    virtual StatusCode Calc();
    const FileSpec& GetProfile() const { return profile_; }

private:
    void ShowFileName();
    // A path typed into the name field becomes the profile.
    StatusCode TakeTypedPath();

    FileSpec profile_{};
};
