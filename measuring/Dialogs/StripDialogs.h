// The strip-reading dialogs: a strip reader measures a whole chart row in one
// pass, so the run goes strip by strip. TReadStripDialog turns the patch run
// into a strip run; TReadDTP51Dialog writes the strip definition into the
// DTP51 and reads its Lab lines; TReadDTP41Dialog sets the DTP41 up with the
// chart's patch and gap heights, reads XYZ or spectral lines, and calibrates
// the transmission model.
#pragma once
#include "measuring/Dialogs/MeasureDialog.h"
#include "ui/Controls/Controls.h"

inline constexpr int16_t kStripDialogTemplate = 151;
inline constexpr int16_t kDTP41DialogTemplate = 154;
// The picture beside the prompt, and the frames of the two templates.
inline constexpr int16_t kStripItemPicture = 11;
inline constexpr int16_t kStripItemFrame = 9;
inline constexpr int16_t kDTP41ItemFrame = 10;
inline constexpr int32_t kStripPicture = 258;

// Texts of the strip run.
inline constexpr int32_t kTextReadStrip = 15123;
inline constexpr int32_t kTextStripTransmitting = 15124;
inline constexpr int32_t kTextRemeasureStrip = 15026;
inline constexpr int32_t kTextStripRead = 15121;
inline constexpr int32_t kTextCalibrationFailed = 15127;
inline constexpr int32_t kTextCalibrating = 15128;
inline constexpr int32_t kTextFeedCalibrationStrip = 15431;

// Leading and trailing white of a strip further apart than this: the strip
// was not read cleanly.
inline constexpr double kStripWhiteTolerance = 20.0;

class TReadStripDialog : public TMeasureDialog {
public:
    TReadStripDialog();
    StatusCode OnInitDialog() override;
    StatusCode ShowPatch(int32_t index) override;
    StatusCode StoreCurrentPatch() override;
    void NextPatch() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    void ShowRepeatPrompt() override;
    // Reads the strip that starts at patch `first`; 20005 here.
    virtual StatusCode ReadStrip(ColorDataSet* chart, int32_t first);

protected:
    // A strip is read whole: the run goes back to the start of the strip.
    void ReturnToPatch(int32_t index) override;
    // The button texts and the picture, once the template has them.
    void SetStripItems(int16_t dialogNumber);
    // The plate goes under the template's frame item.
    void PlateOnFrame(int16_t dialogNumber, int16_t frameItem);

private:
    TResourceDataPictureCntrl stripPicture_;
};

class TReadDTP51Dialog : public TReadStripDialog {
public:
    TReadDTP51Dialog();
    StatusCode PrepareMeasurement() override;
    StatusCode InitInstrument() override;
    StatusCode ReadColor(ColorValue* color) override;
    StatusCode ReadStrip(ColorDataSet* chart, int32_t first) override;

    const char* GetReply() const { return reply_; }
    int32_t GetExtraPatches() const { return extraPatches_; }

protected:
    // The patches the instrument's strip definition holds, and the largest
    // count its definition can carry.
    int32_t StripPatches() const { return GetRowLength() + extraPatches_; }
    virtual int32_t MaxStripPatches() const;
    // One line of the instrument into reply.
    StatusCode ReadLine();
    // The end of a set-up: flushed on success, the instrument closed on
    // failure.
    StatusCode FinishSetup(StatusCode status);

    char reply_[1000] = {};
    int32_t extraPatches_ = 2;
};

class TReadDTP41Dialog : public TReadDTP51Dialog {
public:
    TReadDTP41Dialog();
    StatusCode PrepareMeasurement() override;
    StatusCode OnInitDialog() override;
    StatusCode InitInstrument() override;
    void RunSetup() override;
    StatusCode ReadColor(ColorValue* color) override;
    StatusCode ReadSpectrum(Spectrum* spectrum) override;
    StatusCode ReadStrip(ColorDataSet* chart, int32_t first) override;

    double GetPatchHeight() const { return patchHeight_; }
    double GetGapHeight() const { return gapHeight_; }

protected:
    int32_t MaxStripPatches() const override;

    double patchHeight_ = 7.0;
    double gapHeight_ = 0.7;
};
