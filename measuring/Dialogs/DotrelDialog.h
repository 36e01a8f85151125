// The Lumivis scanning dialog: a chart measured with the Lumivis hand-held
// instrument patch by patch or by scanning whole strips. The chart is laid
// out as strips (a strip is one column of a row layout); each scan is
// aligned with the expected strip (by colour for chaotified charts, by the
// strip codes for coded ones, by count and direction for strips with gaps)
// before one value per patch is stored. A preview shows the current strip's
// expected colours above the measured ones.
#pragma once
#include "colordata/Charts/DataSetLayout.h"
#include "measuring/Correlation/StripCodeLayout.h"
#include "measuring/Dialogs/MeasureDialog.h"
#include "ui/Controls/Controls.h"

#include <vector>

class TDotrelDevice;

inline constexpr int16_t kDotrelDialogTemplate = 157;
// The items of 157 beyond the measurement dialog's.
enum : int16_t {
    kDotrelItemDelayLabel = 10,
    kDotrelItemDelay = 11,
    kDotrelItemModeLabel = 12,
    kDotrelItemMode = 13,
    kDotrelItemClose = 14,
    kDotrelItemPreview = 15,
};
// Scan modes (also the mode chooser's entries).
enum : int32_t {
    kDotrelScanPatch = 1,
    kDotrelScanChaotified = 2,
    kDotrelScanGap = 3,
};
// A strip holds at most as many patches as one scan returns.
inline constexpr int32_t kDotrelScanCapacity = 100;
inline constexpr int32_t kTextDotrelFinished = 11008;

class TReadDotrelDialog : public TMeasureDialog {
public:
    TReadDotrelDialog();
    ~TReadDotrelDialog() override;

    StatusCode OnIdle(TKelEvent* event) override;
    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode HighlightPatch(int32_t index, bool on) override;
    // In the strip modes the frame round the patch's whole strip.
    StatusCode GetHighlightRect(int32_t index, GfxRect* out) override;
    StatusCode PrepareMeasurement() override;
    StatusCode ShowPatch(int32_t index) override;
    StatusCode ReadColor(ColorValue* color) override;
    StatusCode StoreCurrentPatch() override;
    void NextPatch() override;
    void ArmTrigger() override;

    virtual StatusCode SetScanMode(int32_t mode);
    virtual StatusCode ShowPrompt(bool error);
    virtual void MovePatch(bool forward);
    virtual void MoveStrip(bool forward);
    virtual StatusCode UpdateButtons(int32_t index);
    virtual StatusCode SetPreviewStrip(int32_t index, int32_t current);
    virtual void DrawStripPreview();
    // The colour holds kColorValueChannels values.
    virtual void DrawPreviewCell(const double* color, ColorDataType space, int32_t cell, int32_t position,
                                 bool lower);
    virtual int32_t FindPatch(int32_t position, int32_t strip) const;
    virtual int32_t FindPatchForward(int32_t position, int32_t strip) const;
    virtual int32_t FindPatchBackward(int32_t position, int32_t strip) const;
    // The first patch of the chart's strips without a reading; -1 for none.
    int32_t FirstUnmeasuredInLayout() const;

    int32_t GetScanMode() const { return scanMode_; }
    int32_t GetResultCode() const { return resultCode_; }
    bool IsFinished() const { return finished_; }
    bool IsCodedStrips() const { return codedStrips_; }
    int32_t GetStripCount() const { return stripCount_; }
    int32_t GetMaxPositions() const { return maxPositions_; }
    int32_t GetPreviewStrip() const { return previewStrip_; }
    int32_t GetPreviewPosition() const { return previewPosition_; }
    // The strip and the position within it of a patch (-1 outside).
    int32_t StripOf(int32_t index) const;
    int32_t PositionOf(int32_t index) const;
    const ColorDataSet* GetDisplayCopy() const { return displayCopy_; }
    const TStripCodeLayout& GetLayout() const { return layout_; }

private:
    struct WedgeEntry {
        double own[3];
        double mirrored[3];
    };
    TDotrelDevice* Dotrel() const;
    StatusCode BuildStripTables();
    StatusCode SetUpCodedStrips();
    // The expected colours of a strip from the display copy.
    void ExpectedStrip(int32_t strip, std::vector<LvLab>& out) const;
    void CorrelateChaotified(int32_t first);
    void IdentifyCodedStrip(int32_t strip);
    void MatchWedgeStrip(int32_t strip);
    void ReverseScan();
    void StoreStrip(int32_t strip);
    // The patches of a strip in their order along it.
    std::vector<int32_t> StripPatches(int32_t strip) const;
    // The frame round a strip: from its first patch to its last.
    StatusCode StripFrame(const std::vector<int32_t>& patches, GfxRect* out);
    uint32_t DelayOf(int32_t index) const;

    TChooser delayChooser_;
    TChooser modeChooser_;
    uint16_t delayIndex_ = 4;
    bool codedStrips_ = false;
    double scanned_[kDotrelScanCapacity][3] = {};
    Spectrum scannedSpectra_[kDotrelScanCapacity] = {};
    int32_t scannedCount_ = 0;
    int32_t readIndex_ = 0;
    int32_t resultCode_ = 0;
    ColorDataSet* displayCopy_ = nullptr;
    GfxRect previewRect_{};
    int16_t previewPosition_ = -1;
    int16_t previewStrip_ = -1;
    TStripCodeLayout layout_;
    bool finished_ = false;
    bool drawEnabled_ = true;
    int16_t maxPositions_ = 0;
    int16_t stripCount_ = 0;
    std::vector<LayoutPosition> positions_;
    std::vector<int32_t> indexTable_;
    std::vector<int32_t> stripLength_;
    bool autoTrigger_ = false;
    int32_t scanMode_ = kDotrelScanPatch;
    bool wedgeLab_ = false;
    std::vector<WedgeEntry> wedgeTable_;
};

// The dialog of the Lumivis strip module.
TMeasureDialog* MakeReadDotrelDialog();
