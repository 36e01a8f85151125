// TMCSeparationPI: separates the colours of a document into three to eight
// colorants (C, M, Y, up to five extra inks and an optional black that
// passes through) by the hue-sector model. The colorants are rows of typed
// colours, or rows filled from a dropped measurement file.
#pragma once
#include "filters/GenericFilterDialog.h"
#include "filters/Multicolour/MCSepModel.h"
#include "ui/Controls/Controls.h"

#include <cstdint>

inline constexpr int16_t kMCSeparationDialog = 840;
inline constexpr int32_t kMCSeparationRows = 8;
// The user preferences of the dialog.
inline constexpr char kMCColorSpaceKey[] = "MCColorSpace";
inline constexpr char kMCSepUseColorKey[] = "MCSepUseColor%d";
inline constexpr char kMCSepColorKey[] = "MCSepColor%d";

class TMCSeparationPI : public TCGenericFilterDialog {
public:
    TMCSeparationPI();
    ~TMCSeparationPI() override;

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // Fills the rows from the first eight patches of a Lab or CMY file; a
    // patch of chroma below 10 makes a black row.
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;
    StatusCode ReadParameters() override;
    StatusCode WriteParameters() override;
    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode TransformColor(double* values) override;

    bool IsRowUsed(int32_t row) const { return row >= 0 && row < kMCSeparationRows && used_[row] != 0; }
    const MCSepModel* GetModel() const { return model_; }

private:
    void SetRowUsed(int32_t row, bool on);
    // The space of the chosen chooser entry: 'Lab ' or 'CMY '.
    ColorDataType ChosenSpace();

    TChooser chooser_;
    int32_t used_[kMCSeparationRows] = {};
    MCSepModel* model_ = nullptr;
};

// Constructor for the filter registry.
TFilterDialog* NewMCSeparationFilter(int32_t command, intptr_t argument);
