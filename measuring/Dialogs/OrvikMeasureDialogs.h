// Chart measurement with the Orvik instruments. TReadOrvikDevDialog is the
// hand-held run with a delay choice and the instrument set-up;
// TReadTraversoTDlg is the same for the transmission table. TReadTraversoDialog
// drives the scanning tables: the user teaches where three reference patches
// lie on the table, every other patch's table position follows from them,
// and the table moves its head there, measures (several times per patch when
// asked, averaged), recalibrates now and then, checks the chart against the
// reference and asks for the next sheet of a chart printed on several.
#pragma once
#include "colordata/Charts/DataSetLayout.h"
#include "measuring/Dialogs/MeasureDialog.h"
#include "measuring/Orvik/OrvikOperations.h"
#include "ui/Controls/Controls.h"

#include <cstdint>

inline constexpr int16_t kOrvikDevDialogTemplate = 152;
inline constexpr int16_t kTraversoDialogTemplate = 156;
inline constexpr int32_t kTextTraversoPromptSetup = 41105;
inline constexpr int32_t kTextTraversoPromptTeach = 41104;
inline constexpr int32_t kTextTraversoPromptContinue = 41108;
inline constexpr int32_t kTextTraversoMeasuring = 15814;
inline constexpr int32_t kTextTraversoMismatch = 701089;
inline constexpr int32_t kTextTraversoNextSheet = 49176;

enum : int16_t {
    kOrvikItemDelayLabel = 10,
    kOrvikItemDelay = 11,
    kOrvikItemFrame = 12,
};

// The delays of the four choices (the last: no automatic trigger).
inline constexpr uint32_t kOrvikDelays[4] = {0, 1500, 3000, 0x0FFFFFFF};

class TReadOrvikDevDialog : public TMeasureDialog {
public:
    explicit TReadOrvikDevDialog(int32_t promptTextId = kTextMeasurePromptStart);
    StatusCode OnInitDialog() override;
    void RunSetup() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    void ArmTrigger() override;

    int16_t GetDelayIndex() const { return delayIndex_; }
    uint32_t GetDelay() const { return delay_; }
    TChooser& DelayChooser() { return delayChooser_; }

protected:
    // The delay of a 1-based choice; the first for a choice out of range.
    static uint32_t DelayOf(int32_t choice);
    StatusCode StopRun(TKelEvent* event);

    TChooser delayChooser_;
    int16_t delayIndex_ = 1;
};

class TReadTraversoTDlg : public TReadOrvikDevDialog {
public:
    TReadTraversoTDlg();
};

class TReadTraversoDialog : public TReadOrvikDevDialog {
public:
    struct Check {
        uint32_t active = 0;
        int32_t index = -1;
        double L = 0, C = 0, h = 0;
    };
    static constexpr int kChecks = 10;
    static constexpr int kMaxMeasurements = 6;

    TReadTraversoDialog();

    StatusCode OnInitDialog() override;
    StatusCode Close() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    void NextPatch() override;
    void ArmTrigger() override;
    StatusCode TriggerMeasurement() override;

    virtual void ShowSetupPatch(int32_t index);
    virtual StatusCode TeachPositions();
    virtual StatusCode GetKeyState(int32_t* outFlag);
    virtual StatusCode ReadHeadPosition(OrvikHeadPosition* point, bool sight);
    virtual StatusCode WaitForPosition(OrvikHeadPosition* point);
    virtual void DefaultGeometry();
    virtual StatusCode ComputeMapping();
    virtual void GridPosition(int32_t index, LayoutPosition* point);
    virtual void TablePosition(int32_t index, OrvikHeadPosition* point);
    virtual StatusCode MoveToPatch(int32_t index);

    // Start: teaches the chart when needed, then runs.
    StatusCode StartRun();
    void ResetSetup();
    // The patches of a sheet: whole rows of the reference's layout.
    int32_t SheetPatchCount(int32_t sheet) const;
    // The offset inside the patch of measurement k of n.
    OrvikHeadPosition ProbeOffset(int32_t k, int32_t n) const;

    const double* GetMapping() const { return mapping_; }
    bool IsSetUp() const { return setupDone_ != 0; }
    bool IsBusy() const { return busy_ != 0; }
    bool IsStopRequested() const { return stopRequested_ != 0; }
    int32_t GetMeasurementsPerField() const { return measurementsPerField_; }
    int32_t GetSheetIndex() const { return sheetIndex_; }
    int32_t GetSheetCount() const { return sheetCount_; }
    int32_t GetNextCalibration() const { return nextCalibration_; }
    const LayoutPosition* GetGridRef() const { return gridRef_; }
    const OrvikHeadPosition* GetTableRef() const { return tableRef_; }
    const Check* GetChecks() const { return checks_; }
    TChooser& CountChooser() { return countChooser_; }
    void SetGeometry(const LayoutPosition grid[3], const OrvikHeadPosition table[3]);

protected:
    // The set the layout, attributes and device values come from.
    const ColorDataSet* ReferenceSet() const;
    void FindChecks();
    void CheckPatch(int32_t index);
    // The reference patches taught for the current sheet.
    void ReferencePatches(int32_t refs[3]) const;
    StatusCode TableCommand(const char* command);

    LayoutPosition gridRef_[3] = {};
    OrvikHeadPosition tableRef_[3] = {};
    double mapping_[4] = {1, 0, 0, 1};
    uint32_t sightOffsetOn_ = 1;
    uint32_t setupDone_ = 0;
    int16_t nextCalibration_ = 0;
    int32_t measurementsPerField_ = 1;
    int32_t measurementIndex_ = 0;
    double measurementBuffer_[kMaxMeasurements][36] = {};
    uint32_t busy_ = 0;
    uint32_t stopRequested_ = 0;
    TChooser countChooser_;
    int32_t patchesDone_ = 0;
    int32_t sheetIndex_ = 0;
    int32_t sheetCount_ = 1;
    Check checks_[kChecks];
    uint32_t checkEnabled_ = 0;
};

// Whether two hues (degrees) lie further apart than the limit, measured
// round the circle.
bool OrvikHueDiffers(double h1, double h2, double limit);
