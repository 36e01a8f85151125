// The calibration ring as filters: "Add Calibration Colors..." and "Remove
// Calibration Colors..." put the ring of solid patches around a chart or take
// it off, and "Compensation..." corrects a measured calibration chart for
// uneven inking against the program's reference chart of its size. All three
// run once, without a window.
#pragma once
#include "filters/FilterDialog.h"

#include <cstdint>

class THandleColor;

// The chart's size matches neither reference chart.
inline constexpr StatusCode kStatusNoCalibrationReference = 20809;

// The reference charts by size code (columns x 100 + rows).
inline constexpr int32_t kCalibrationChart2620 = 2620;
inline constexpr int32_t kCalibrationChart3727 = 3727;
inline constexpr const char* kCalibrationReference2620 = "TC35CMYKCalibration";
inline constexpr const char* kCalibrationReference3727 = "TC602CMYKCalibration";

// Progress texts of the compensation, in the order they are shown.
enum : int32_t {
    kTextPreparingData = 29011,
    kTextAnalyzingPatches = 29012,
    kTextCorrectingPatches = 29013,
    kTextRemovingPatches = 29014,
};

// Modes of TCalibrationPatchesPI: the command's argument.
enum : int32_t {
    kCalibrationAdd = 0,
    kCalibrationRemove = 1,
};

class TCalibrationPatchesPI : public TFilterDialog {
public:
    explicit TCalibrationPatchesPI(int32_t mode);
    // The destination is the source with the ring added or removed.
    StatusCode CreateDestination(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;
    int32_t Mode() const { return mode_; }

private:
    int32_t mode_;
};

// Option bits of TCCompensationPI: the command's argument.
inline constexpr int32_t kCompensationRemoveRing = 1;

class TCCompensationPI : public TFilterDialog {
public:
    explicit TCCompensationPI(int32_t options);
    // The compensated copy of the source, without its ring when option bit 0
    // is set. The progress window is closed on every path.
    StatusCode CreateDestination(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;
    int32_t Options() const { return options_; }

protected:
    // The progress window's steps (tests watch them).
    virtual void OpenProgress();
    virtual void ShowProgressText(int32_t textNumber);
    virtual void CloseProgress();

private:
    StatusCode Compensate(FilterIORecord* record);

    int32_t options_;
};

// The reference chart of the document's size (26 x 20 or 37 x 27; 20809 for
// another size) compensates the document's measured values in place. Lab
// values are compensated as they are; other colorimetric data sets in Lab,
// then converted back to their space. 20206 when the reference cannot be
// loaded, 20704 for data that is neither, 21002 without memory, else the
// compensation's status.
StatusCode CompensateCalibrationChart(THandleColor* document);
// True for the documents the compensation reads correctly: Lab documents and
// colorimetric data sets.
bool CalibrationCompensationReads(const THandleColor* document);

// The reference chart of a size code, or null for any other code.
const char* CalibrationReferenceName(int32_t sizeCode);

TFilterDialog* NewCalibrationPatchesFilter(int32_t command, intptr_t mode);
TFilterDialog* NewCompensationFilter(int32_t command, intptr_t options);
