// The dialog's own background: its colour and background picture, painted
// into the backing image around the items.
#include "ui/Dialog.h"

#include "ui/Gfx.h"
#include "ui/qt/DialogWindow.h"

#include <QPainter>
#include <QPixmap>

StatusCode TDialog::DrawContents(TKelEvent*)
{
    DialogWindow* window = UiDialogWindowOf(window_);
    if (window == nullptr || (hasBackground_ == 0 && picture_ == nullptr)) return kStatusOk;
    QPainter painter(&window->Backing());
    if (hasBackground_ != 0)
        painter.fillRect(window->rect(), QColor(backColor_.red, backColor_.green, backColor_.blue));
    if (picture_ != nullptr) {
        const QRect target(pictureRect_.left, pictureRect_.top, pictureRect_.right - pictureRect_.left,
                           pictureRect_.bottom - pictureRect_.top);
        painter.drawPixmap(target, *static_cast<QPixmap*>(picture_));
    }
    return kStatusOk;
}

// The base units of GetDialogBaseUnits: 8 x 16.
void UiDialogBaseUnits(int32_t* x, int32_t* y)
{
    if (x != nullptr) *x = 8;
    if (y != nullptr) *y = 16;
}
