// The filter settings dialog over the application's user preferences.
#include "filters/FilterSettings.h"

#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Windows/MainObj.h"

#include "foundation/Text/StrUtils.h"

#include <cstdint>
#include <cstring>

namespace {

enum : int16_t { kItemOk = 1, kItemCancel = 2, kItemCount = 5 };

} // namespace

bool FilterSettingsParseCount(const char* text, int32_t* count)
{
    double value = 0;
    // The limit comes before the cast, since converting a double outside the int32_t range is
    // undefined: 3000000000 becomes 2147483647 and -5 becomes 0.
    if (count == nullptr || !StrReadTypedReal(text, &value)) return false;
    *count = static_cast<int32_t>(UiNumberRange{0, INT32_MAX, true}.Limit(value));
    return true;
}

TFilterSettings::TFilterSettings() { SetDialogNumber(kFilterSettingsDialog); }

StatusCode TFilterSettings::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    SetItemFocus(kItemOk);
    // Without a stored entry the field shows the default, 10000, which OK then stores as an
    // explicit entry.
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
        int32_t count = 0;
        // A text that is no number leaves the preference as it was.
        PropertyList* prefs = UiMainPrefs();
        // The parse runs only when there are preferences to write. A failed parse leaves status at
        // kStatusOk, so OK on unreadable text closes without an error.
        if (prefs != nullptr && FilterSettingsParseCount(text, &count))
            status = PListSetInt(prefs, kMinColorsForFilterLinkKey, count);
        Close();
        return status;
    }
    // Cancel never reads the field, so typed text is dropped and the preference stays.
    case kItemCancel:
        Close();
        return kStatusCancelled;
    default:
        return TDialog::ItemHit(event, item);
    }
}
