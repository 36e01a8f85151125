// The dialog's font cache and the font services of its items.
#include "ui/qt/DialogFonts.h"

#include "ui/qt/DialogWindow.h"
#include "ui/qt/WindowRegistry.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool InSlots(int16_t item) { return item >= 0 && item < kDlgItemSlots; }

QWidget* ItemOf(UiWindow window, int16_t item)
{
    DialogWindow* dialogWindow = UiDialogWindowOf(window);
    return dialogWindow != nullptr ? dialogWindow->ItemWidget(item) : nullptr;
}

// The font an item without a font of its own shows: the system font.
QFont SystemFont()
{
    QFont font(QStringLiteral("DejaVu Sans"), 10, QFont::Bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace

// Height is stored as negative pixels: 10 points at 96 dpi is 13.33, so -13. UiQtFontOf turns 13
// back into 9.75 and rounds to 10 points.
UiLogFont UiLogFontOf(const QFont& font, int dpi)
{
    UiLogFont record;
    record.height = -static_cast<int32_t>(std::lround(font.pointSizeF() * dpi / 72.0));
    record.weight = font.weight();
    record.italic = font.italic() ? 1 : 0;
    const QByteArray face = font.family().toUtf8();
    // A family name longer than the field is cut, which keeps the last byte of face out of the
    // copy.
    std::memcpy(record.face, face.constData(), std::min<size_t>(face.size(), sizeof record.face - 1));
    return record;
}

QFont UiQtFontOf(const UiLogFont& record, int dpi)
{
    // strnlen bounds the read, so a face that fills the whole array without a NUL is accepted too.
    QFont font(QString::fromUtf8(record.face, static_cast<int>(strnlen(record.face, sizeof record.face))));
    // Sizes are whole points; the height in pixels rounds back to them.
    font.setPointSize(std::max(1, static_cast<int>(std::lround(std::abs(record.height) * 72.0 / dpi))));
    // Weights outside Qt's range of 1 to 1000 are pulled to its ends; a weight of 0 becomes 1.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(record.weight, 1, 1000)));
    font.setItalic(record.italic != 0);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void UiSetItemFont(TDialog* dialog, QWidget* dialogWidget, QWidget* item, int32_t weight, int32_t height)
{
    const int dpi = dialogWidget->logicalDpiY();
    UiLogFont request = UiLogFontOf(dialogWidget->font(), dpi);
    request.weight = weight;
    // A height of 0 keeps the one derived from the dialog's font, so callers can change the weight
    // alone.
    if (height != 0) request.height = height;
    const UiLogFont* cached = dialog->GetCachedFont(&request);
    item->setFont(cached != nullptr ? UiQtFontOf(*cached, dpi) : SystemFont());
}

const UiLogFont* TDialog::GetCachedFont(const UiLogFont* request)
{
    if (request == nullptr) return nullptr;
    UiLogFont wanted = *request;
    const size_t length = strnlen(wanted.face, sizeof wanted.face);
    // Bytes after the NUL are cleared, since the search compares the whole array: two requests for
    // the same face with different leftovers there must meet in one entry.
    std::memset(wanted.face + length, 0, sizeof wanted.face - length);
    for (const UiLogFont& entry : fontCache_)
        if (entry.height == wanted.height && entry.weight == wanted.weight && entry.italic == wanted.italic &&
            std::memcmp(entry.face, wanted.face, sizeof wanted.face) == 0)
            return &entry;
    if (fontCache_.size() >= kDlgFontCacheSize) return nullptr;
    // Reserving the full size once keeps push_back from moving the entries, so pointers returned
    // earlier stay valid as the cache grows to its limit.
    if (fontCache_.capacity() == 0) fontCache_.reserve(kDlgFontCacheSize);
    fontCache_.push_back(wanted);
    return &fontCache_.back();
}

int32_t TDialog::PointsToLogicalHeight(int32_t points)
{
    QWidget* widget = UiWidgetOfHandle(window_);
    // Without a window 96 dpi is assumed, where 12 points give -16.
    const int dpi = widget != nullptr ? widget->logicalDpiY() : 96;
    return -static_cast<int32_t>(std::lround(static_cast<double>(points) * dpi / 72.0));
}

StatusCode TDialog::SetItemBold(int16_t item, bool on)
{
    // The flag is kept even when the item has no widget; DrawItemText applies it once there is
    // one.
    if (InSlots(item)) items_[item].bold = on ? 1 : 0;
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return kStatusOk;
    QWidget* dialogWidget = UiWidgetOfHandle(window_);
    if (on)
        UiSetItemFont(this, dialogWidget, widget, QFont::Bold, 0);
    else
        widget->setFont(dialogWidget->font());
    return kStatusOk;
}

StatusCode TDialog::SetItemFontStyle(int16_t item, int32_t style, int32_t points)
{
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return kStatusOk;
    QWidget* dialogWidget = UiWidgetOfHandle(window_);
    // Style 1 is bold and style 2 takes a size; the height stays 0, meaning the dialog font's own,
    // unless style 2 comes with a positive size.
    int32_t height = 0;
    if (style == 2 && points > 0) {
        height = PointsToLogicalHeight(points);
        // The size is remembered, so DrawItemText keeps it.
        if (InSlots(item)) {
            items_[item].hasSize = 1;
            items_[item].size = points;
        }
    }
    UiSetItemFont(this, dialogWidget, widget, style == 1 ? QFont::Bold : QFont::Normal, height);
    return kStatusOk;
}
