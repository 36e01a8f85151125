#include "ui/Dialogs/EnterGradientDialog.h"

#include "colorimetry/Spaces/ColorTags.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int16_t kItemOk = 1;
constexpr int16_t kItemCancel = 2;
constexpr int16_t kItemStart = 4;
constexpr int16_t kItemEnd = 6;
constexpr int16_t kItemCount = 8;
constexpr int16_t kItemGrid = 9;

} // namespace

TEnterGradientDialog::TEnterGradientDialog(ColorDataType type) : type_(type)
{
    SetDialogNumber(kEnterGradientDialog);
    const int32_t channels = std::min<int32_t>(ColorGetChannelCount(type), 10);
    for (int32_t k = 0; k < channels; ++k) {
        start_[k] = ColorGetChannelMin(type, int16_t(k));
        end_[k] = ColorGetChannelMax(type, int16_t(k));
    }
}

StatusCode TEnterGradientDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    const int32_t channels = std::min<int32_t>(ColorGetChannelCount(type_), 10);
    SetItemNumber(kItemStart, channels, start_, "%g");
    SetItemNumber(kItemEnd, channels, end_, "%g");
    SetItemTextF(kItemCount, "%d", int(count_));
    SetItemValue(kItemGrid, grid_ != 0 ? 1 : 0);
    return status;
}

StatusCode TEnterGradientDialog::ReadFields()
{
    const int32_t channels = ColorGetChannelCount(type_);
    // Colours are held in ten values: wider types (spectra) cannot be entered.
    if (channels < 1 || channels > 10) return kStatusIllegalColorType;
    double start[10] = {}, end[10] = {}, count = 0;
    StatusCode status = GetItemNumber(kItemStart, channels, start);
    if (status == kStatusOk) status = GetItemNumber(kItemEnd, channels, end);
    if (status == kStatusOk) status = GetItemNumber(kItemCount, 1, &count);
    if (status != kStatusOk) return status;
    // Every step divides by count - 1: fewer than two steps is no gradient.
    if (!(count + 0.1 >= 2) || count > 1e9) return kStatusIllegalArgument;
    std::copy(start, start + 10, start_);
    std::copy(end, end + 10, end_);
    count_ = int32_t(count + 0.1);
    grid_ = GetItemValue(kItemGrid) == 1 ? 1 : 0;
    return kStatusOk;
}

StatusCode TEnterGradientDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemOk: {
        const StatusCode status = ReadFields();
        if (status != kStatusOk) return status;
        accepted_ = 1;
        result_ = kStatusOk;
        Close();
        return kStatusOk;
    }
    case kItemCancel:
        result_ = kStatusCancelled;
        Close();
        return kStatusCancelled;
    case kItemGrid:
        // The check box toggles itself.
        return kStatusOk;
    default:
        return TDialog::ItemHit(event, item);
    }
}
