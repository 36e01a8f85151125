#include "ui/Dialogs/EnterGradientDialog.h"

#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Resources/Languages.h"
#include "ui/Dialogs/Alerts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int16_t kItemOk = 1;
constexpr int16_t kItemCancel = 2;
constexpr int16_t kItemStart = 4;
constexpr int16_t kItemEnd = 6;
constexpr int16_t kItemCount = 8;
constexpr int16_t kItemGrid = 9;

// What the user is told about a field that OK cannot take.
constexpr int32_t kTextColorNumbers = 867501;
constexpr int32_t kTextCountRange = 867502;
constexpr int32_t kTextGridLimit = 867503;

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

int32_t TEnterGradientDialog::LargestCount(int32_t channels, bool grid)
{
    if (!grid || channels <= 1) return kDataSetMaxPatches;
    const auto patches = [channels](int64_t count) {
        int64_t product = 1;
        for (int32_t k = 0; k < channels && product <= kDataSetMaxPatches; ++k) product *= count;
        return product;
    };
    int32_t count = 1;
    while (patches(count + 1) <= kDataSetMaxPatches) ++count;
    return count;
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

StatusCode TEnterGradientDialog::Refuse(int16_t field, const std::string& why)
{
    UiMessageBox(why.c_str(), 1, nullptr, GetWindow(), 0, 0);
    SelectItemText(field, 0, -1);
    return kStatusCancelled;
}

std::string TEnterGradientDialog::FieldText(int16_t field, int32_t number, int32_t value)
{
    // The field's label names it, in the words the user sees.
    char label[256] = "";
    GetItemText(int16_t(field - 1), label, sizeof label);
    char text[1024] = "";
    std::snprintf(text, sizeof text, LangGetString(number), label, int(value));
    return text;
}

StatusCode TEnterGradientDialog::ReadFields()
{
    const int32_t channels = ColorGetChannelCount(type_);
    // Colours are held in ten values: wider types (spectra) cannot be entered.
    if (channels < 1 || channels > 10) return kStatusIllegalColorType;
    double start[10] = {}, end[10] = {}, count = 0;
    for (const auto& [field, values] : {std::pair{kItemStart, start}, std::pair{kItemEnd, end}})
        if (GetItemNumber(field, channels, values) != kStatusOk)
            return Refuse(field, FieldText(field, kTextColorNumbers, channels));
    // Every step divides by count - 1, so a gradient has two steps at least;
    // with a grid, count^channels patches must fit in one data set.
    const bool grid = GetItemValue(kItemGrid) == 1;
    const int32_t largest = LargestCount(channels, grid);
    const bool read = GetItemNumber(kItemCount, 1, &count) == kStatusOk;
    // The nearest whole number, as every whole-number field takes it; a
    // count beyond the range is said rather than limited.
    UiNumberRange whole;
    whole.whole = true;
    const double steps = whole.Limit(count);
    if (!read || !(steps >= 2 && steps <= largest)) {
        std::string why = FieldText(kItemCount, kTextCountRange, largest);
        if (grid && channels > 1) {
            char limit[512] = "";
            std::snprintf(limit, sizeof limit, LangGetString(kTextGridLimit), int(channels), int(kDataSetMaxPatches));
            why += std::string(" ") + limit;
        }
        return Refuse(kItemCount, why);
    }
    std::copy(start, start + 10, start_);
    std::copy(end, end + 10, end_);
    count_ = int32_t(steps);
    grid_ = grid ? 1 : 0;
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
