// TEnterGradientDialog: asks for a gradient of patches in one colour type:
// the start and end colour, the number of steps and whether the steps form a
// grid over every channel.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "ui/Dialogs/Dialog.h"

#include <string>

inline constexpr int16_t kEnterGradientDialog = 867;

class TEnterGradientDialog : public TDialog {
public:
    explicit TEnterGradientDialog(ColorDataType type);

    // The fields open with the type's channel ranges, the numbers written
    // apart so that they read back.
    StatusCode OnInitDialog() override;
    // OK reads the fields and closes only when all of them read: each colour
    // exactly one number per channel, a count from 2 to as many as one data
    // set holds (count^channels patches with a grid). A field that cannot be
    // taken is named in a message box, with what it needs, and selected; OK
    // then answers 20002 and the dialog stays open. 20704 for a type of more
    // than ten channels.
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    ColorDataType GetColorType() const { return type_; }
    const double* GetStart() const { return start_; }
    const double* GetEnd() const { return end_; }
    int32_t GetCount() const { return count_; }
    bool IsGrid() const { return grid_ != 0; }
    bool IsAccepted() const { return accepted_ != 0; }

private:
    // The largest count whose patches fit in one data set: count itself, or
    // count^channels with a grid.
    static int32_t LargestCount(int32_t channels, bool grid);
    StatusCode ReadFields();
    // The message of a text number for a field, with its label and a number.
    std::string FieldText(int16_t field, int32_t number, int32_t value);
    // Says why the field cannot be taken and selects it; answers 20002.
    StatusCode Refuse(int16_t field, const std::string& why);

    ColorDataType type_;
    double start_[10] = {};
    double end_[10] = {};
    int32_t count_ = 11;
    uint32_t grid_ = 0;
    uint32_t accepted_ = 0;
};
