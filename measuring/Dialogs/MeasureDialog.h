// The measurement dialog: a whole chart is measured patch by patch with an
// instrument. Each measured value goes straight into the caller's chart and
// the patch grid shows it in its measured colour; patches not yet measured
// are shown pale. A 500 ms dialog timer drives the run: it stores a pending
// measurement, advances, and triggers the instrument once the deadline has
// passed (or takes a measurement made on the instrument). Every measurement
// dialog of the library derives from it and replaces the operations below.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "ui/Displays/ColorDialogs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TDevice;
class TCommandObject;

// The template of the plain measurement dialog.
inline constexpr int16_t kMeasureDialogTemplate = 150;
// The prompts of the two plain dialog modules.
inline constexpr int32_t kTextMeasurePromptStart = 41106;
inline constexpr int32_t kTextMeasurePromptInstrument = 41107;
// The dialog timer's period.
inline constexpr uint32_t kMeasureTickMs = 500;

// Items of the measurement templates; every derived template keeps them.
enum : int16_t {
    kMeasureItemGrid = 1,
    kMeasureItemInfo = 2,
    kMeasureItemStart = 3,
    kMeasureItemStop = 4,
    kMeasureItemRowBack = 5,
    kMeasureItemBack = 6,
    kMeasureItemForward = 7,
    kMeasureItemRowForward = 8,
    kMeasureItemSetup = 9,
};

// Texts of the buttons.
inline constexpr int32_t kTextMeasureStart = 15008;
inline constexpr int32_t kTextMeasureStop = 15001;
inline constexpr int32_t kTextMeasureSetup = 15009;

// Buttons hidden by hideFlags.
enum : uint32_t {
    kMeasureHideSetup = 0x1,
    kMeasureHideStop = 0x2,
    kMeasureHideStart = 0x4,
};

// Run states.
enum : uint32_t {
    kMeasureWaiting = 0,
    kMeasurePending = 1,
    kMeasureTriggerDue = 2,
    kMeasureFinished = 3,
};

class TMeasureDialog : public TBasicColorDlg {
public:
    explicit TMeasureDialog(int32_t promptTextId);
    ~TMeasureDialog() override;

    // TKelElement and TDialog.
    StatusCode OnIdle(TKelEvent* event) override;
    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode Close() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // 0 only when the run stored the last patch; a window closed earlier
    // answers 20002 (the values stored so far stay in the chart), or 20304
    // when a run without a user ended because the instrument went away.
    StatusCode RunModal(uint32_t extraFlags, UiWindow owner) override;
    // TBasicColorDlg.
    StatusCode DrawPatch(int32_t index) override;
    StatusCode PaintPatches() override;

    virtual StatusCode PrepareMeasurement();
    virtual void SetDevice(TDevice* device);
    virtual StatusCode InitInstrument();
    virtual void RunSetup();
    virtual StatusCode SetItemTextId(int16_t item, int32_t textId);
    virtual StatusCode GetPatchLabel(int32_t index, char* buffer, size_t size);
    virtual StatusCode MoveBy(int32_t delta);
    virtual StatusCode ShowPatch(int32_t index);
    virtual bool IsEventPending();
    virtual StatusCode ReadColor(ColorValue* color);
    virtual StatusCode ReadSpectrum(Spectrum* spectrum);
    virtual StatusCode StorePatch(int32_t index);
    virtual StatusCode StoreCurrentPatch();
    virtual void NextPatch();
    virtual void ArmTrigger();
    virtual StatusCode TriggerMeasurement();
    virtual StatusCode UpdateNavigation(int32_t index, bool enable);
    virtual StatusCode BuildDisplayDocument();
    virtual StatusCode SetChart(ColorDataSet* chart, const char* title);
    virtual StatusCode SetReference(const ColorDataSet* reference, const ColorDataSet* second);
    virtual void SetCommandTarget(TCommandObject* target);
    virtual const char* GetPromptText(int32_t index);
    virtual void ShowRepeatPrompt();

    // Whether a patch starts a chart row, where automatic triggering waits.
    bool IsRowStart(int32_t index) const;

    int32_t GetCurrent() const { return current_; }
    int32_t GetChartCount() const { return chartCount_; }
    int32_t GetRowLength() const { return rowLength_ < 1 ? 1 : rowLength_; }
    uint32_t GetState() const { return state_; }
    bool HasDeadline() const { return deadlineSet_; }
    uint64_t GetDeadline() const { return deadline_; }
    void SetDelay(uint32_t milliseconds) { delay_ = milliseconds; }
    void SetHideFlags(uint32_t flags) { hideFlags_ = flags; }
    uint32_t GetHideFlags() const { return hideFlags_; }
    void SetWedgeMode(bool on) { wedgeMode_ = on ? 1 : 0; }
    bool IsWedgeMode() const { return wedgeMode_ != 0; }
    ColorDataSet* GetChart() const { return chart_; }
    const ColorDataSet* GetReference() const { return reference_; }
    const ColorDataSet* GetSecond() const { return second_; }
    TDevice* GetDevice() const { return device_; }
    const char* GetChartTitle() const { return title_; }
    TCommandObject* GetCommandTarget() const { return commandTarget_; }
    // Whether every patch of the run holds a reading.
    bool ReachedEnd() const { return reachedEnd_; }
    // Whether a patch of the run holds a stored reading rather than the
    // placeholder it was given before measuring.
    bool IsMeasured(int32_t index) const;
    // The first patch of the run without a reading; -1 when all have one.
    int32_t FirstUnmeasured() const;
    // The run has started: the window is open and set up. Before that
    // nothing is measured or stored, whoever calls the idle handler.
    bool RunStarted() const { return runStarted_ && IsOpen(); }
    // The instrument went away and the run was stopped for it.
    bool InstrumentLost() const { return instrumentLost_; }

protected:
    void SetDeadlineNever() { deadlineSet_ = false; }
    void SetDeadlineAt(uint64_t tick)
    {
        deadline_ = tick;
        deadlineSet_ = true;
    }
    // The patch index in the grid that a stored run index lands on.
    int32_t DisplayIndexOf(int32_t index) const;
    void MarkMeasured(int32_t index);
    // Takes the run back to a patch it passed without a reading; from then
    // on a patch that already holds one ends the pass again.
    virtual void ReturnToPatch(int32_t index);
    // A measuring call that said the instrument is not found (20304) stops
    // the run as Stop does and says so, once until the user acts or a
    // reading arrives; a run without a user ends. False for other statuses.
    bool StopForLostInstrument(StatusCode status);
    // A trigger that failed for another reason is shown while it is tried
    // again.
    void ShowTriggerFailure(StatusCode status);

    ColorDataSet* chart_ = nullptr;
    int16_t current_ = 0;
    int16_t chartCount_ = 0;
    int16_t rows_ = 0;
    int16_t rowLength_ = 1;
    uint32_t hideFlags_ = kMeasureHideSetup | kMeasureHideStop | kMeasureHideStart;
    uint32_t state_ = kMeasureWaiting;
    // The instrument clock is 64-bit: a 32-bit millisecond tick wraps after
    // 49 days and would then trigger at once or never. "Never" is a flag of
    // its own rather than a far tick value.
    bool deadlineSet_ = false;
    uint64_t deadline_ = 0;
    uint32_t delay_ = 0x0FFFFFFF;
    TCommandObject* commandTarget_ = nullptr;
    TDevice* device_ = nullptr;
    ColorDataSet* reference_ = nullptr;
    ColorDataType referenceSpace_ = 0;
    int32_t promptTextId_ = 0;
    char title_[1024] = {};
    ColorDataSet* second_ = nullptr;
    uint32_t wedgeMode_ = 0;
    bool reachedEnd_ = false;
    // One flag per patch of the run: a reading has been stored in it.
    std::vector<bool> measured_;
    // The run has come back for patches it passed without a reading.
    bool collecting_ = false;
    bool runStarted_ = false;
    bool instrumentLost_ = false;
    // What RunModal answers for a run that ended before its last patch.
    StatusCode endStatus_ = kStatusCancelled;
};
