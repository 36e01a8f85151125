// TColorCalculatorDialog: the colour calculator, a tool window that holds one
// colour and shows it at once as Lab, LCh, Luv, XYZ, RLAB, LLAB and
// correlated colour temperature. The field the user types in is the one the
// colour is taken from; every other field is rewritten from the colour.
#pragma once
#include "colorimetry/Appearance/ColorAppearance.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

inline constexpr int16_t kColorCalculatorDialog = 330;

// The fields a colour can be taken from.
enum : int16_t {
    kCalculatorLab = 4,
    kCalculatorLCh = 6,
    kCalculatorLuv = 8,
    kCalculatorXYZ = 10,
    kCalculatorRLAB = 20,
    kCalculatorLLAB = 22,
    kCalculatorTemperature = 24,
};

class TColorCalculatorDialog : public TDialog {
public:
    TColorCalculatorDialog();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    // The colour white, the conditions and, without a failure, the colour
    // from the edited field. A white that is no white (AppearanceCheckWhite:
    // a component not above 0, a chromaticity no light has) gives 20109,
    // naming it.
    virtual StatusCode ReadParameters();
    // The colour from the edited field; a field that does not read as its
    // numbers, or a colour that is not finite, is the failure (20003), a
    // colour that is no colour relative to the colour white is 20109 with
    // the numbers typed named; the colour stays.
    virtual StatusCode ComputeFromEdited();
    // ReadParameters, then every field but the edited one from the colour;
    // on failure nothing is written.
    virtual StatusCode Update();

    int16_t GetEditedItem() const { return editedItem_; }
    const double* GetXYZ() const { return colour_.values; }
    const double* GetColourWhite() const { return colourWhite_; }
    const ViewingConditions& GetConditions() const { return conditions_; }

private:
    // Three numbers of a field; 20003 unless they read and are finite.
    StatusCode ReadTriple(int16_t item, double* out);
    // 0 when the colour (xyz, on the colour white's scale) is a colour
    // relative to that white; else 20109 naming the numbers typed (the
    // field's values, or xyz for the appearance fields).
    StatusCode CheckEntry(const double* xyz, const double* typed) const;
    // Writes three values, or leaves the field when one is not finite.
    void WriteTriple(int16_t item, const double* values);

    int16_t editedItem_ = 0;
    ColorValue colour_{};
    double colourWhite_[3] = {};
    ViewingConditions conditions_{};
    TChooser whiteChooser_;           // item 1
    TChooser conditionsWhiteChooser_; // item 11
    TChooser mediumChooser_;          // item 17
    TChooser surroundChooser_;        // item 18
};
