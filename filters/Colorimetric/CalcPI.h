// TCalcPI: computes every output channel of every patch from a reverse-Polish
// formula over the patch's channels, the same patch of a second open
// document, the patch's position and its index. The formulas are the
// filter's transform, so they can be saved as a filter file.
#pragma once
#include "colorimetry/LT/LTColorTrafos.h"
#include "filters/GenericFilterDialog.h"
#include "ui/Choosers/DocumentChooser.h"

#include <cstdint>

inline constexpr int16_t kCalcDialog = 318;
// The output spaces after "the same" (the source's space), in chooser order.
inline constexpr int32_t kCalcOutputSpaces = 28;
extern const ColorDataType kCalcOutputSpaceCodes[kCalcOutputSpaces];

class TCalcPI : public TCGenericFilterDialog {
public:
    // Dialog 318, formula fields 15 to 24, disabled.
    TCalcPI();

    // The grid's initialisation, then the identity's formulas, the documents
    // and the output spaces, the fields of the output's channels enabled.
    StatusCode OnInitDialog() override;
    // "Update" runs; a new output space re-enables the fields and runs.
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // The spaces and the formulas of the output's channels into the
    // transform; 20003 without a source. Formulas are checked as they run.
    StatusCode ReadParameters() override;
    StatusCode WriteParameters() override { return WriteEnableOnly(); }
    // Binds the comparison channels, "px", "py" and "i", then the formulas;
    // a formula that fails stops the run with the calculator's status.
    StatusCode TransformColor(double* values) override;
    LTColorTrafo* GetTrafo() override { return &formulas_; }

    LTUPNColorTrafo& Formulas() { return formulas_; }

private:
    // The chosen output space: the source's for "the same".
    ColorDataType OutputSpace();
    void EnableFormulaFields();

    LTUPNColorTrafo formulas_;
    TVSDocumentChooser otherSource_;
    TChooser outputSpace_;
};
