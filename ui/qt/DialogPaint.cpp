// The dialog's own background: its colour and background picture, painted
// into the backing image around the items.
#include "ui/Dialogs/Dialog.h"

#include "ui/Windows/Bitmaps.h"
#include "ui/Windows/Gfx.h"
#include "ui/qt/DialogWindow.h"

#include <QPainter>

StatusCode TDialog::DrawContents(TKelEvent*)
{
    DialogWindow* window = UiDialogWindowOf(window_);
    if (window == nullptr || (hasBackground_ == 0 && picture_ == nullptr)) return kStatusOk;
    if (hasBackground_ != 0) {
        QPainter painter(&window->Backing());
        painter.fillRect(window->rect(), QColor(backColor_.red, backColor_.green, backColor_.blue));
    }
    // The whole backing image is repainted each time, so the whole picture is
    // drawn into its rectangle.
    if (picture_ != nullptr) BitmapDrawToDC(nullptr, static_cast<UiBitmap>(picture_), nullptr, &pictureRect_, window_);
    return kStatusOk;
}

// The base units of GetDialogBaseUnits: 8 x 16.
void UiDialogBaseUnits(int32_t* x, int32_t* y)
{
    if (x != nullptr) *x = 8;
    if (y != nullptr) *y = 16;
}
