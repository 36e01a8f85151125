// TEnterGradientDialog: asks for a gradient of patches in one colour type:
// the start and end colour, the number of steps and whether the steps form a
// grid over every channel.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "ui/Dialogs/Dialog.h"

inline constexpr int16_t kEnterGradientDialog = 867;

class TEnterGradientDialog : public TDialog {
public:
    explicit TEnterGradientDialog(ColorDataType type);

    StatusCode OnInitDialog() override;
    // OK reads the fields and closes only when all of them read: each colour
    // exactly one number per channel, a count of at least 2 (20003 below).
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    ColorDataType GetColorType() const { return type_; }
    const double* GetStart() const { return start_; }
    const double* GetEnd() const { return end_; }
    int32_t GetCount() const { return count_; }
    bool IsGrid() const { return grid_ != 0; }
    bool IsAccepted() const { return accepted_ != 0; }

private:
    StatusCode ReadFields();

    ColorDataType type_;
    double start_[10] = {};
    double end_[10] = {};
    int32_t count_ = 11;
    uint32_t grid_ = 0;
    uint32_t accepted_ = 0;
};
