// Saved dialog positions in the user preferences, placement beside a
// reference dialog, and the preference lookups the dialogs share.
#include "ui/Dialogs/Dialog.h"

#include "ui/Windows/MainObj.h"
#include "ui/Windows/UiWindows.h"

#include <cstring>
#include <string>

// Walks to the list "Dialogs", then to an entry named by the number in decimal, so dialog 12 uses
// "Dialogs" / "12". The get-or-add calls can leave an empty entry behind a mere lookup, so an
// existing node does not prove that a position was saved.
PropertyList* UiGetPrefsNode(int16_t dialogNumber)
{
    PropertyList* dialogs = PListGetOrAddList(UiMainPrefs(), "Dialogs");
    return PListGetOrAddList(dialogs, std::to_string(dialogNumber).c_str());
}

void UiGetLanguage(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0) return;
    const char* language = PListGetString(UiMainPrefs(), "Language", "English");
    // strncpy writes no terminator when the name fills the space, hence the explicit one in the
    // last byte; a longer name is cut.
    std::strncpy(buffer, language, size - 1);
    buffer[size - 1] = '\0';
}

StatusCode TDialog::SavePosition()
{
    if (!IsOpen()) return kStatusOk;
    return UiSaveWindowRect(window_, UiGetPrefsNode(dialogNumber_), "Position");
}

StatusCode TDialog::RestorePosition(bool moveOnly)
{
    if (!IsOpen() || (flags_ & kDlgNoRestorePosition)) return kStatusOk;
    PropertyList* node = UiGetPrefsNode(dialogNumber_);
    // Mode 1 prefers a saved position and uses the reference window while the node is empty; other
    // nonzero modes ignore what was saved.
    if (placementMode_ != 0 && placementReference_ != nullptr &&
        (placementMode_ != 1 || node == nullptr || node->count == 0)) {
        GfxRect mine{}, reference{};
        GetWindowRect(&mine);
        placementReference_->GetWindowRect(&reference);
        const int width = mine.right - mine.left;
        const int height = mine.bottom - mine.top;
        GfxRect placed{};
        placed.top = reference.top;
        placed.bottom = static_cast<int16_t>(reference.top + height);
        // With reference left 300 and width 200, side 0 gives left 95 and right 295, a gap of 5.
        placed.left = static_cast<int16_t>(placementSide_ == 0 ? reference.left - 5 - width : reference.right);
        placed.right = static_cast<int16_t>(placed.left + width);
        return MoveTo(&placed);
    }
    if (node == nullptr) return kStatusOk;
    return UiRestoreWindowRect(window_, node, "Position", moveOnly);
}
