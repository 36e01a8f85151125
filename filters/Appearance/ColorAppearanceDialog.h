// TColorAppearanceDialog: carries the colours of a document from source to
// destination viewing conditions chosen from lists, through the revised
// CIECAM97s, RLAB, LLAB or a chromatic adaptation transform. Edits re-run the
// filter at the first tick of the dialog's 500 ms timer once the user has
// paused for a second.
#pragma once
#include "colorimetry/Adaptation/ChromaticAdaptation.h"
#include "colorimetry/Appearance/ColorAppearance.h"
#include "filters/FilterDialog.h"
#include "ui/Controls/Controls.h"

#include <cstdint>

inline constexpr int16_t kColorAppearanceDialog = 312;
// The period of the timer whose ticks run the deferred re-run.
inline constexpr uint32_t kColorAppearanceTickMs = 500;

// The models of the radio buttons 6 to 10, in button order.
enum : int32_t {
    kAppearanceModelCIECAM97s = 0,
    kAppearanceModelAdaptation = 1,
    kAppearanceModelRLAB = 2,
    kAppearanceModelLLAB = 3,
    kAppearanceModelAdaptation2 = 4,
};

class TColorAppearanceDialog : public TFilterDialog {
public:
    // Dialog 312, model 0, CAT02, output Lab, disabled.
    TColorAppearanceDialog();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // The deferred re-run belongs to the timer's ticks; the program's idle
    // passes leave it alone.
    StatusCode OnIdle(TKelEvent* event) override;
    // The whites and conditions from their fields; the first unreadable
    // number is the result, the choosers are read in any case.
    StatusCode ReadParameters() override;
    // Refuses (20003) whites, and for the appearance models conditions, that
    // the models cannot take; the destination is Lab or the source type.
    StatusCode Prepare(FilterIORecord* record) override;
    // 20703 for a source that is not colorimetric.
    StatusCode TransformColor(double* values) override;

    int32_t GetModel() const { return model_; }
    AdaptationKind GetAdaptationKind() const { return adaptationKind_; }
    bool GetOutputLab() const { return outputLab_ != 0; }
    const double* GetSourceWhite() const { return sourceWhite_; }
    const double* GetDestinationWhite() const { return destinationWhite_; }
    const ViewingConditions& GetSourceConditions() const { return sourceConditions_; }
    const ViewingConditions& GetDestinationConditions() const { return destinationConditions_; }

private:
    // A white chooser's entry into the white and its field, then a
    // deferred re-run; 20002 for an entry outside the table.
    StatusCode ChooseWhite(TChooser& chooser, double* white, int16_t field);

    double sourceWhite_[3] = {};
    double destinationWhite_[3] = {};
    ViewingConditions sourceConditions_{};
    ViewingConditions destinationConditions_{};
    int32_t model_ = kAppearanceModelCIECAM97s;
    AdaptationKind adaptationKind_ = kAdaptationCAT02;
    int32_t outputLab_ = 1;
    TChooser conditionsWhiteChooser_;   // item 4
    TChooser sourceWhiteChooser_;       // item 12
    TChooser sourceMediumChooser_;      // item 19
    TChooser sourceSurroundChooser_;    // item 21
    TChooser destinationWhiteChooser_;  // item 23
    TChooser destinationMediumChooser_; // item 30
    TChooser destinationSurroundChooser_; // item 32
    TChooser adaptationChooser_;        // item 34
};
