// TBuildProfileDlg: writes synthetic ICC profiles for testing colour engines.
// The user ticks the tags to generate, types their contents as short number
// lists (XYZ triples, curve count and gamma, table entries and grid points)
// and saves; lookup tables carry an all-zero grid.
#pragma once
#include "icc/Profile/IccProfile.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

inline constexpr int16_t kBuildProfileDialog = 600;
// The check boxes are the even items 2 to 36.
inline constexpr int32_t kBuildProfileChecks = 18;
// The preference holding the copyright text of test profiles.
inline constexpr char kBuildProfileCopyrightKey[] = "TestProfileCopyright";
// The largest grid a table is written with.
inline constexpr uint32_t kBuildProfileMaxGrid = 33;

class TBuildProfileDlg : public TDialog {
public:
    TBuildProfileDlg();
    ~TBuildProfileDlg() override;

    // The initial texts of every field.
    StatusCode OnInitDialog() override;
    StatusCode Close() override;
    // A check box toggles its state; "Save..." builds.
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    // Asks for the file, writes the header and every ticked tag, and saves.
    // A tag that cannot be written (an unreadable field, colorants that sum
    // to zero, a table its spaces do not allow) does not stop the others:
    // the profile is saved all the same and the first such failure is the
    // result once the save has succeeded. 20003 for a header text that is
    // not 12 characters, the save dialog's status when it is cancelled.
    virtual StatusCode Build();
    // A 'curv' tag: count -1 is the 51-entry sRGB curve, 0 the identity, 1
    // the gamma itself, more a table of the gamma curve; 20003 below -1.
    virtual StatusCode WriteTrc(IccSignature signature, int32_t count, double gamma);
    // A table with an all-zero grid of at most kBuildProfileMaxGrid points
    // (the grid value's low byte); the tag writer's status.
    virtual StatusCode WriteLut(IccSignature signature, IccSignature inputSpace, IccSignature outputSpace,
                                uint32_t entries, uint32_t grid);

    bool IsChecked(int16_t item) const;

private:
    StatusCode WriteTags();
    StatusCode WriteColorants();

    IccProfile* profile_ = nullptr;
    int32_t checks_[kBuildProfileChecks] = {};
};
