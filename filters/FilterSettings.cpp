// The filter settings dialog over the application's user preferences.
#include "filters/FilterSettings.h"

#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Windows/MainObj.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {

enum : int16_t { kItemOk = 1, kItemCancel = 2, kItemCount = 5 };

} // namespace

int32_t FilterSettingsParseCount(const char* text)
{
    if (text == nullptr) return 0;
    size_t digits = 0;
    while (text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return 0;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text, text + digits, value);
    (void)end;
    // More digits than 64 bits hold are just as much over the cap.
    if (error != std::errc() || value > uint64_t(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

TFilterSettings::TFilterSettings() { SetDialogNumber(kFilterSettingsDialog); }

StatusCode TFilterSettings::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    SetItemFocus(kItemOk);
    const long count = PListGetInt(UiMainPrefs(), kMinColorsForFilterLinkKey, kMinColorsForFilterLinkDefault);
    SetItemTextF(kItemCount, "%ld", count);
    SelectItemText(kItemCount, 0, 0x7fff);
    return status;
}

StatusCode TFilterSettings::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemOk: {
        char text[kDlgTextLimit];
        GetItemText(kItemCount, text, sizeof text);
        StatusCode status = kStatusOk;
        if (PropertyList* prefs = UiMainPrefs()) {
            status = PListSetInt(prefs, kMinColorsForFilterLinkKey, FilterSettingsParseCount(text));
        }
        Close();
        return status;
    }
    case kItemCancel:
        Close();
        return kStatusCancelled;
    default:
        return TDialog::ItemHit(event, item);
    }
}
