// The document information window.
#include "ui/Displays/ColorInfoDialog.h"

#include "colordata/Documents/ColorDocument.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Files/PathTail.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Windows/UiHooks.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Fills its items from the front colour window's document and sends a typed height back to that
// window as a command. Refresh remembers which window it showed, and ItemHit uses that pointer
// later without owning it, so it first looks for the window in the object chain. The window's own
// answer on whether it accepts the height command decides if the height can be edited.
enum : int16_t {
    kItemFile = 2, kItemSpace = 4, kItemCount = 6, kItemWidth = 8, kItemHeight = 10, kItemKind = 12, kItemSet = 13,
};

// Compares addresses only and never follows wanted, so the pointer of an object already deleted
// may be passed.
bool InChain(const TKelObject* wanted)
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (object == wanted) return true;
    return false;
}

} // namespace

THandleColorInfoDlg* ColorInfoFindOpen()
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* info = dynamic_cast<THandleColorInfoDlg*>(object);
        if (info != nullptr && info->IsOpen()) return info;
    }
    return nullptr;
}

THandleColorInfoDlg::THandleColorInfoDlg() { SetDialogNumber(kColorInfoDialog); }

StatusCode THandleColorInfoDlg::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    Refresh();
    return status;
}

void THandleColorInfoDlg::Refresh()
{
    // Remembered before the IsOpen test, so GetShownWindow follows the front window even while
    // this dialog is closed.
    TDialog* window = UiGetFrontColorDialog();
    window_shown_ = window;
    auto* colorWindow = dynamic_cast<TBasicColorDlg*>(window);
    THandleColor* document = colorWindow != nullptr ? colorWindow->GetDocument() : nullptr;
    if (!IsOpen()) return;
    if (document == nullptr) {
        for (const int16_t item : {kItemFile, kItemKind, kItemSpace, kItemCount, kItemWidth, kItemHeight})
            SetItemText(item, "");
    } else {
        FileSpec path;
        document->GetPath(&path);
        // A document whose path names no existing file shows "-".
        SetItemText(kItemFile, FileExists(path.Path()) ? PathGetFileName(path.Path()) : "-");
        SetItemText(kItemKind, document->GetDataSet() != nullptr ? "Spot Colors"
                               : document->GetImage() != nullptr ? "Image"
                                                                  : "");
        const ColorDataType space = document->GetColorDataType();
        // Splits the code highest byte first: 0x52474220 gives "RGB ".
        const char tag[5] = {char(space >> 24), char(space >> 16), char(space >> 8), char(space), '\0'};
        SetItemText(kItemSpace, tag);
        SetItemTextF(kItemCount, "%ld", static_cast<long>(document->GetCount()));
        SetItemTextF(kItemWidth, "%ld", static_cast<long>(document->GetWidth()));
        SetItemTextF(kItemHeight, "%ld", static_cast<long>(document->GetHeight()));
    }
    bool settable = false;
    if (window != nullptr) {
        // The event is only a question here, so its parameter of 0 sets no height.
        TKelEvent event;
        event.InitCommand(window, kCmdSetDocumentHeight, 0);
        settable = window->IsCommandEnabled(&event);
    }
    EnableItem(kItemHeight, settable);
    EnableItem(kItemSet, settable);
}

StatusCode THandleColorInfoDlg::ItemHit(TKelEvent* event, int16_t item)
{
    if (item != kItemSet) return TDialog::ItemHit(event, item);
    if (window_shown_ == nullptr || !InChain(window_shown_)) return kStatusCancelled;
    double height = 0;
    const StatusCode status = GetItemNumber(kItemHeight, 1, &height);
    if (status != kStatusOk) return status;
    // Cutting the fraction first makes 0.7 a refused 0 and turns 12.9 into 12. The negated test
    // also refuses NaN, and the limits hold before the cast to an integer.
    const double whole = std::trunc(height);
    // A height beyond the command parameter's range is no height either.
    if (!(whole > 0) || whole > double(INT32_MAX)) return kStatusCancelled;
    return KelSendCommandTo(window_shown_, kCmdSetDocumentHeight, static_cast<intptr_t>(whole));
}
