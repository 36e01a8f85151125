// The settings dialog: reads the two preferences into its fields and writes
// them back on OK. A width that does not read as a number keeps the stored
// one; a number is stored as the nearest whole width, 0 and below meaning
// that pictures open at their full size.
#include "app/SettingsDialog.h"

#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Windows/MainObj.h"

#include <cstdio>

namespace {

constexpr int16_t kItemOk = 1;
constexpr int16_t kItemCancel = 2;
constexpr int16_t kItemWidth = 4;
constexpr int16_t kItemAskBeforeClose = 5;

} // namespace

TVSSettingsDialog::TVSSettingsDialog() { SetDialogNumber(kSettingsDialog); }

StatusCode TVSSettingsDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    const PropertyList* prefs = UiMainPrefs();
    SetItemTextF(kItemWidth, "%d", static_cast<int>(PListGetInt(prefs, kPrefImageMaxWidth, kDefaultImageMaxWidth)));
    SetItemValue(kItemAskBeforeClose, PListGetBool(prefs, kPrefAskBeforeClose, 1) != 0 ? 1 : 0);
    return status;
}

StatusCode TVSSettingsDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemAskBeforeClose:
        // The check box toggles itself.
        return kStatusOk;
    case kItemOk: {
        if (PropertyList* prefs = UiMainPrefs()) {
            // A whole number of pixels within 32 bits (never wrapped or cut);
            // a text that is no number leaves the preference as it was. A
            // width below one pixel is no limit, as pictures are opened with
            // it (and as settings of earlier versions hold it): never a limit
            // of one pixel, which reduces every picture to a dot.
            double width = 0;
            if (ReadItemNumber(kItemWidth, UiNumberRange{INT32_MIN, INT32_MAX, true}, &width) == kStatusOk)
                PListSetInt(prefs, kPrefImageMaxWidth, static_cast<int32_t>(width));
            PListSetBool(prefs, kPrefAskBeforeClose, GetItemValue(kItemAskBeforeClose) == 1);
        }
        result_ = kStatusOk;
        Close();
        return kStatusOk;
    }
    case kItemCancel:
        Close();
        return kStatusCancelled;
    default:
        return TDialog::ItemHit(event, item);
    }
}

StatusCode RunSettingsDialog()
{
    TVSSettingsDialog dialog;
    return dialog.RunModal(0, nullptr);
}
