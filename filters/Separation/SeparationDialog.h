// The separation dialog: edits one separation setting (method, black start
// and width, ink maxima and total) with a live preview of the separation
// along the grey axis, the built-in presets, settings files, a grey-balance
// fit from dropped measurement data and the black-curve editor. Changes reach
// the record while the dialog is open; Cancel puts the first values back.
#pragma once
#include "colorimetry/Separation/SepSettings.h"
#include "colordata/Curves/GradationCurve.h"
#include "ui/Controls/PlateControl.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Files/FileDialogs.h"

#include <cstdint>

struct ColorDataSet;

inline constexpr int16_t kSeparationDialog = 190;

// The values the dialog edits, as one record holds them.
struct SeparationValues {
    int16_t method = kSepSimple;
    double StartK = 0, WidthK = 1;
    double maxima[4] = {100, 100, 100, 100};  // C, M, Y, K
    int16_t blackPoints = 0;                  // 0: no black curve
    double blackX[kGradationMaxPoints] = {};
    double blackY[kGradationMaxPoints] = {};

    double Total() const { return maxima[0] + maxima[1] + maxima[2] + maxima[3]; }
    // From the record (at most 32 black-curve points), and back into it.
    void Read(const SepSettings* record);
    void Store(SepSettings* record) const;
};

// Preview, OK and Cancel, and the settings files.
class TShowSeparationDlg : public TDialog {
public:
    explicit TShowSeparationDlg(SepSettings* record);
    ~TShowSeparationDlg() override;

    StatusCode OnPaint(TKelEvent* event) override;
    // 20002 unless closed with OK.
    StatusCode RunModal(uint32_t extraFlags, UiWindow owner) override;
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    // x and y (0..100) in the preview rectangle, inside its frame.
    virtual GfxPoint ValueToPoint(const GfxRect& rect, double x, double y);
    virtual void DrawPreview(bool withFrame);
    virtual StatusCode SaveSettingsFile();
    // Null asks for the file. The record takes the file's "Separation" list.
    virtual StatusCode LoadSettingsFile(const char* path);

    const SeparationValues& CurrentValues() const { return current_; }
    SepSettings* Record() const { return record_; }

protected:
    SepSettings* record_;
    int16_t itemOk_ = 1, itemCancel_ = 2, itemThird_ = 3, itemPreview_ = 4;
    SeparationValues initial_;
    SeparationValues current_;
    StatusCode dialogResult_ = kStatusCancelled;
    TSelectDstSrcFileDialog fileChooser_;
};

// All editing controls of the separation dialog.
class TSeparationDialog : public TShowSeparationDlg {
public:
    // listMode picks the method groups offered (2: all); the third argument
    // is not used.
    TSeparationDialog(SepSettings* record, int16_t listMode, void* unused);
    ~TSeparationDialog() override;

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    StatusCode OnIdle(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;

    virtual StatusCode TrackbarChanged(int16_t item);
    virtual StatusCode ReadFields();
    virtual StatusCode UpdateControls();
    virtual int16_t NormaliseValues();
    virtual int16_t MethodFromListIndex(int32_t position);
    virtual int32_t ListIndexFromMethod(int16_t method);
    virtual void ApplySettings();
    // Keeps copies of the two sets for the grey-balance fit.
    virtual void SetNeutralizeData(const ColorDataSet* deviceSet, const ColorDataSet* labSet);
    virtual void SetChannelLimits(double limitC, double limitM, double limitY, double limitK);
    virtual void SetFilePrefs(PropertyList* list);
    // Runs the black-curve editor over the separation's grey axis.
    virtual StatusCode EditCurves();

    bool ApplyPending() const { return applyPending_; }
    uint64_t ApplyDeadline() const { return applyDeadline_; }
    const ColorDataSet* DeviceSet() const { return deviceSet_; }
    const ColorDataSet* LabSet() const { return labSet_; }

    // The CMYK curve of EditCurves' first step: C, M and Y the separation of
    // the record's grey axis, K its black curve (or its black when it has
    // none). False when no copy of the record can be had.
    static bool BuildSeparationCurve(const SepSettings* record, GradationCurve* curve);

protected:
    // The seven edits show the values held, rounded to whole numbers.
    void ShowFieldValues();
    // The spread of a total from a to b over C, M and Y.
    void Spread(double from, double to);
    // Keeps the total within the limit total and not below 100.
    void Rebalance();
    double LimitTotal() const { return limits_[0] + limits_[1] + limits_[2] + limits_[3]; }
    void RefreshPresetList();
    void SaveBackup();
    void RestoreBackup();
    bool NeutralizeAllowed() const;
    StatusCode Neutralize();

    int16_t listMode_;
    // The pictures join the object chain before the plates they lie on: the
    // dialog paints its controls from the last to the first.
    TResourceDataPictureCntrl widthPicture_, widthColorPicture_;
    TPlateControl plates_[4];
    TChooser methodList_;
    TChooser presetList_;
    TButton loadButton_, saveButton_;
    ColorDataSet* deviceSet_ = nullptr;
    ColorDataSet* labSet_ = nullptr;
    double neutralized_[4] = {};
    bool neutralizeDone_ = false;
    double backup_[4] = {};
    bool backupSet_ = false;
    int16_t previousMethod_ = kSepSimple;
    double limits_[4] = {100, 100, 100, 100};
    // The 64-bit clock never wraps; "nothing pending" is a flag of its own.
    uint64_t applyDeadline_ = 0;
    bool applyPending_ = false;
};

// The rotating channel of the spread, shared by every separation dialog of
// the program (0 C, 1 M, 2 Y).
int32_t SeparationSpreadIndex();
void SeparationSetSpreadIndex(int32_t index);
