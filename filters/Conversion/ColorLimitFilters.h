// Filters that judge or repair colours against physical or measured limits.
// TCRealColorsPI marks, clips or compresses colours no real surface can
// show. The other three have no window (they run once when attached and go
// away): TDistance2GamutPI writes as grey how far each colour lies from the
// gamut of another open document, TCReScanPI corrects a scanned chart with
// the printed chart's reference values, TInkCoveragePI writes the mean of
// the channel values as grey.
#pragma once
#include "filters/GenericFilterDialog.h"
#include "ui/Controls/Controls.h"

#include <cstdint>

struct ColorDataSet;

inline constexpr int16_t kRealColorsDialog = 875;

// The real-colour modes, as the chooser lists them.
enum : int16_t { kRealColorsMark = 1, kRealColorsClip = 2, kRealColorsShrink = 3 };

class TCRealColorsPI : public TCGenericFilterDialog {
public:
    TCRealColorsPI();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode WriteParameters() override;
    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode TransformColor(double* values) override;

    double GetTolerance() const { return tolerance_; }
    int16_t GetMode() const { return mode_; }
    const double* GetMarker() const { return marker_; }

private:
    double tolerance_ = 0;
    double marker_[kColorValueChannels] = {};
    int16_t mode_ = kRealColorsMark;
    TChooser modeChooser_;
};

class TDistance2GamutPI : public TFilterDialog {
public:
    ~TDistance2GamutPI() override;

    // Asks for the document whose gamut counts (20002 when none is chosen or
    // it has no data) and keeps its colours in Lab for this run.
    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode TransformColor(double* values) override;
    StatusCode AfterRun(FilterIORecord* record) override;

    const ColorDataSet* Reference() const { return reference_; }

private:
    void FreeReference();

    ColorDataSet* reference_ = nullptr;
};

class TCReScanPI : public TFilterDialog {
public:
    // Copies the colours, asks for the reference file of the printed chart
    // and corrects the copy with it.
    StatusCode Run(FilterIORecord* record) override;
};

class TInkCoveragePI : public TFilterDialog {
public:
    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode TransformColor(double* values) override;
};

TFilterDialog* NewRealColorsFilter(int32_t command, intptr_t argument);
TFilterDialog* NewGamutDistanceFilter(int32_t command, intptr_t argument);
TFilterDialog* NewRescanFilter(int32_t command, intptr_t argument);
TFilterDialog* NewInkCoverageFilter(int32_t command, intptr_t argument);
