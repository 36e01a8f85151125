// The parameter-grid filter dialog: fields to parameters and back, the
// deferred re-run on typing, and the "Enable" switch of the preview.
#include "filters/GenericFilterDialog.h"

namespace {

enum : int16_t { kItemOk = 1, kItemCancel = 2, kItemEnable = 4 };

} // namespace

TCGenericFilterDialog::TCGenericFilterDialog()
{
    SetDialogNumber(kGenericFilterDialog);
    // The document stays as it is until the user presses OK or ticks "Enable".
    enabled_ = 0;
}

StatusCode TCGenericFilterDialog::SetItemRange(int16_t firstItem, int16_t lastItem)
{
    // Any wider or reversed range would index past the parameters.
    if (lastItem < firstItem || lastItem - firstItem + 1 > kGenericFilterParameters) return kStatusIllegalArgument;
    firstItem_ = firstItem;
    lastItem_ = lastItem;
    return kStatusOk;
}

StatusCode TCGenericFilterDialog::OnInitDialog()
{
    const StatusCode status = TFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    SetItemFocus(kItemOk);
    WriteParameters();
    SetItemFocus(firstItem_);
    SelectItemText(firstItem_, 0, 0x7fff);
    return kStatusOk;
}

StatusCode TCGenericFilterDialog::ItemHit(TKelEvent* event, int16_t item)
{
    if (item >= firstItem_ && item <= lastItem_) {
        // The typing done (the field left, Return, a control pressed): the
        // fields are taken and show what was taken, a slider beside one
        // moving from it; the re-run a key asked for stays due.
        if (UiIsTypingDone(event)) return ReadParameters();
        // Only the user's typing gets here: the framework mutes the change
        // notices of texts the program sets.
        ScheduleApply();
        return kStatusOk;
    }
    switch (item) {
    case kItemOk:
        return AcceptAndClose();
    case kItemCancel:
        return CancelAndClose();
    case kItemEnable:
        return ToggleEnabled(kItemEnable);
    default:
        return TFilterDialog::ItemHit(event, item);
    }
}

StatusCode TCGenericFilterDialog::ReadParameters()
{
    bool showAgain = false;
    for (int32_t i = 0; i <= lastItem_ - firstItem_; ++i) {
        const int16_t item = static_cast<int16_t>(firstItem_ + i);
        // A field that is no number keeps the parameter it held; a number
        // beyond the field's range is limited to it. A field that then does
        // not show its parameter is written again.
        ReadItemNumber(item, ParameterRange(i), &parameters_[i]);
        if (GetItemKind(item) == kItemKindEdit && !ItemShowsNumber(item, parameters_[i])) showAgain = true;
    }
    if (showAgain) WriteParameters();
    return kStatusOk;
}

UiNumberRange TCGenericFilterDialog::ParameterRange(int32_t) const { return {}; }

StatusCode TCGenericFilterDialog::WriteParameters()
{
    StatusCode status = kStatusOk;
    for (int32_t i = 0; i <= lastItem_ - firstItem_; ++i) {
        status = SetItemNumber(static_cast<int16_t>(firstItem_ + i), 1, &parameters_[i], format_);
    }
    SetItemValue(kItemEnable, enabled_);
    return status;
}

StatusCode TCGenericFilterDialog::WriteEnableOnly()
{
    SetItemValue(kItemEnable, enabled_);
    return kStatusOk;
}
