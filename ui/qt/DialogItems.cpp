// The item services of TDialog: texts, numbers, values, enable and visible
// state, colours, fonts, geometry and the text-width check.
#include "ui/Dialogs/Dialog.h"
#include "ui/Choosers/LightSourceChooser.h"

#include "foundation/Resources/Languages.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/System/SysUtils.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Windows/Bitmaps.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/Menus.h"
#include "ui/Dialogs/GuiSettings.h"
#include "ui/Windows/UiHooks.h"
#include "ui/Windows/UiWindows.h"
#include "ui/qt/DialogFonts.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/QtText.h"
#include "ui/qt/WindowRegistry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Dynamic property with the bytes a text was set from. SetItemBytes and SetTitle write it;
// ItemBytes and GetTitle use it only while it still matches what is shown.
constexpr const char* kBytesProperty = "vtBytes";
// Set on a multi-line field once a line was added to it (an empty first line
// leaves its document empty).
constexpr const char* kHoldsLinesProperty = "vtHoldsLines";

bool InSlots(int16_t item) { return item >= 0 && item < kDlgItemSlots; }

QColor QColorOf(const GfxColor& color) { return QColor(color.red, color.green, color.blue); }

// The item's text as bytes: the bytes the framework gave it as long as the
// user did not change it (so 1252 texts compare byte for byte), else UTF-8.
std::string ItemBytes(QWidget* widget)
{
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        text = edit->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        text = plain->toPlainText();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = button->text();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        text = label->text();
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
        text = box->title();
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        text = combo->currentText();
    else
        return std::string();
    // The stored bytes are decoded again and compared with the shown text. A mismatch means the
    // text changed since, so the bytes are stale and the shown text is encoded instead.
    const QVariant stored = widget->property(kBytesProperty);
    if (stored.isValid()) {
        const QByteArray bytes = stored.toByteArray();
        if (UiTextToQt(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))) == text)
            return bytes.toStdString();
    }
    return UiTextFromQt(text);
}

void SetItemBytes(QWidget* widget, const char* text)
{
    // What the user is typing stays as typed: the dialog reads the field
    // when the typing is done and shows then what it took.
    if (UiHoldsTyping(widget)) return;
    const UiProgramText programText;
    const std::string bytes = text != nullptr ? text : "";
    const QString qtext = UiTextToQt(bytes);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(qtext);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setPlainText(qtext);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(qtext);
    else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(qtext);
        // An empty label stops filling its background, so what lies beneath it shows through.
        label->setAutoFillBackground(!qtext.isEmpty());
    } else if (auto* box = qobject_cast<QGroupBox*>(widget))
        box->setTitle(qtext);
    else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->isEditable()) combo->setEditText(qtext);
    }
    widget->setProperty(kBytesProperty, QByteArray::fromStdString(bytes));
}

// Copies a text and its NUL into a buffer of size bytes, cut to fit.
void CopyOut(const std::string& text, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0) return;
    // One byte is kept for the NUL: "abcdef" into a buffer of 4 gives "abc".
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

DialogItemClass ClassOf(QWidget* widget)
{
    return static_cast<DialogItemClass>(widget->property("vtClass").toInt());
}

} // namespace

UiWindow TDialog::GetItemWindow(int16_t item)
{
    DialogWindow* window = UiDialogWindowOf(window_);
    return window != nullptr ? UiHandleOfWidget(window->ItemWidget(item)) : nullptr;
}

static QWidget* ItemOf(UiWindow dialogWindow, int16_t item)
{
    DialogWindow* window = UiDialogWindowOf(dialogWindow);
    return window != nullptr ? window->ItemWidget(item) : nullptr;
}

// Finds the highest item number in use by probing from 98 down. A hit is kept in lastItem_ and
// answers later calls without a search; a miss is not kept, so the next call searches again.
int32_t TDialog::GetLastItem()
{
    if (lastItem_ >= 0) return lastItem_;
    if (window_ == nullptr) return -1;
    for (int16_t item = 98; item >= 1; --item) {
        if (ItemOf(window_, item) != nullptr) {
            lastItem_ = item;
            return lastItem_;
        }
    }
    return -1;
}

int32_t TDialog::ItemAtPoint(int32_t x, int32_t y)
{
    DialogWindow* window = UiDialogWindowOf(window_);
    return window != nullptr ? window->ItemAt(QPoint(x, y)) : -1;
}

bool TDialog::IsItemEnabled(int16_t item)
{
    QWidget* widget = ItemOf(window_, item);
    return widget != nullptr && widget->isEnabled();
}

StatusCode TDialog::SetItemEnabled(int16_t item, bool on)
{
    if (QWidget* widget = ItemOf(window_, item)) widget->setEnabled(on);
    return kStatusOk;
}

StatusCode TDialog::SetItemVisible(int16_t item, bool on)
{
    if (QWidget* widget = ItemOf(window_, item)) widget->setVisible(on);
    return kStatusOk;
}

StatusCode TDialog::SetItemText(int16_t item, const char* text)
{
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return kStatusOk;
    // Code reached from the widget's change signals runs with textDepth_ raised. A counter, not a
    // flag, keeps this right when such code sets another text.
    ++textDepth_;
    SetItemBytes(widget, text);
    --textDepth_;
    // The order matters: DrawItemText sets the font that CheckItemTextLength then measures with.
    DrawItemText(item, false);
    // Null text is taken as empty above, while the check answers it with kStatusIllegalArgument,
    // which the caller gets.
    return CheckItemTextLength(item, text);
}

StatusCode TDialog::GetItemText(int16_t item, char* buffer, int32_t size)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    // A size of -1 stands for a buffer of kDlgTextLimit bytes. Zero and other negative sizes give
    // no room, and CopyOut then leaves the buffer untouched, without even a NUL.
    const size_t room = size == -1 ? static_cast<size_t>(kDlgTextLimit) : size > 0 ? static_cast<size_t>(size) : 0;
    QWidget* widget = ItemOf(window_, item);
    CopyOut(widget != nullptr ? ItemBytes(widget) : std::string(), buffer, room);
    return kStatusOk;
}

StatusCode TDialog::SetItemTextColor(int16_t item, const GfxColor* color)
{
    if (!InSlots(item) || color == nullptr) return kStatusOk;
    // The colour is stored before the widget is looked up, so an item still without one keeps it
    // for a later DrawItemText.
    items_[item].textColor = *color;
    items_[item].hasTextColor = 1;
    DrawItemText(item, false);
    return kStatusOk;
}

StatusCode TDialog::ValidateItem(int16_t)
{
    // Items paint themselves; nothing of the dialog paints over them.
    return kStatusOk;
}

StatusCode TDialog::SetTitle(const char* text)
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr) return kStatusOk;
    const QString title = UiTextToQt(text != nullptr ? text : "");
    widget->setWindowTitle(title);
    widget->setProperty(kBytesProperty, QByteArray(text != nullptr ? text : ""));
    UiSetMenusDirty();
    if (QWidget* frame = UiWidgetOfHandle(FindChildFrameWindow(this))) frame->setWindowTitle(title);
    return kStatusOk;
}

StatusCode TDialog::GetTitle(char* buffer, size_t size)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    QWidget* widget = UiWidgetOfHandle(window_);
    std::string title;
    if (widget != nullptr) {
        const QByteArray bytes = widget->property(kBytesProperty).toByteArray();
        // The same test as in ItemBytes: bytes that no longer decode to the window's title are
        // passed over for the title itself.
        title = UiTextToQt(bytes.toStdString()) == widget->windowTitle() && !bytes.isEmpty()
                    ? bytes.toStdString()
                    : UiTextFromQt(widget->windowTitle());
    }
    CopyOut(title, buffer, size);
    return kStatusOk;
}

StatusCode TDialog::GetItemNumber(int16_t item, int32_t count, double* values)
{
    if (values == nullptr || count < 1 || count > kStrTypedRealsMost) return kStatusCancelled;
    char text[kDlgTextLimit];
    GetItemText(item, text, -1);
    double read[kStrTypedRealsMost];
    // All or nothing: the numbers go to a local array first, so a field that yields 2 of 3 wanted
    // numbers leaves values as they were.
    if (StrReadTypedReals(text, count, read) != count) return kStatusCancelled;
    std::copy(read, read + count, values);
    return kStatusOk;
}

// Reads one number and brings it into the range. The result is kStatusCancelled, with *value
// untouched, when no number can be read; a number out of range is corrected, not refused.
StatusCode TDialog::ReadItemNumber(int16_t item, const UiNumberRange& range, double* value)
{
    double read = 0;
    if (value == nullptr || GetItemNumber(item, 1, &read) != kStatusOk) return kStatusCancelled;
    *value = range.Limit(read);
    return kStatusOk;
}

double UiNumberRange::Limit(double value) const
{
    // Rounding comes before the limits: for whole numbers from 1 to 10, 10.6 becomes 11 and then
    // 10. std::clamp requires ordered bounds, which the check below ensures.
    if (whole) value = std::round(value);
    // A range that is no range leaves the value as typed rather than guessing.
    return minimum <= maximum ? std::clamp(value, minimum, maximum) : value;
}

// The comparison is exact, against the number as the field shows it: 1.234 shown with two decimals
// reads back as 1.23 and does not match.
bool TDialog::ItemShowsNumber(int16_t item, double value)
{
    double shown = 0;
    return GetItemNumber(item, 1, &shown) == kStatusOk && shown == value;
}

// Writes the numbers as one text through SetItemText, so the item's style and the length check
// apply as for other texts. Without a format two decimals are used: 1.5 becomes 1.50, padded to
// seven characters.
StatusCode TDialog::SetItemNumber(int16_t item, int32_t count, const double* values, const char* format)
{
    char text[256];
    // The field is read back by GetItemNumber: numbers never touch.
    StrFormatRealsApart(count, values, format != nullptr ? format : "%7.2f", text, sizeof text);
    SetItemText(item, text);
    return kStatusOk;
}

StatusCode TDialog::SetItemBackColor(int16_t item, const GfxColor* color)
{
    if (!InSlots(item) || color == nullptr) return kStatusOk;
    items_[item].backColor = *color;
    items_[item].hasBackColor = 1;
    DrawItemText(item, false);
    return kStatusOk;
}

// The colour is kept even without a window. Items are not restyled here: a styled item without its
// own back colour picks the new one up at its next DrawItemText.
StatusCode TDialog::SetBackColor(const GfxColor* color)
{
    if (color == nullptr) return kStatusIllegalArgument;
    backColor_ = *color;
    hasBackground_ = 1;
    if (QWidget* widget = UiWidgetOfHandle(window_)) {
        QPalette palette = widget->palette();
        if (UiBrushCache(color))
            palette.setColor(QPalette::Window, QColorOf(*color));
        widget->setPalette(palette);
    }
    // The dialog paints its background itself.
    return Invalidate();
}

GfxColor TDialog::GetItemBackColor(int16_t item)
{
    // The colour falls back in steps: the item's own, then the dialog's, then
    // kUiDefaultDialogColor.
    if (InSlots(item) && items_[item].hasBackColor) return items_[item].backColor;
    return GetBackColor();
}

GfxColor TDialog::GetBackColor()
{
    return hasBackground_ != 0 ? backColor_ : kUiDefaultDialogColor;
}

bool TDialog::ItemHasBackColor(int16_t item) const { return InSlots(item) && items_[item].hasBackColor != 0; }
bool TDialog::ItemHasTextColor(int16_t item) const { return InSlots(item) && items_[item].hasTextColor != 0; }
GfxColor TDialog::ItemTextColor(int16_t item) const { return InSlots(item) ? items_[item].textColor : GfxColor{}; }
bool TDialog::ItemBold(int16_t item) const { return InSlots(item) && items_[item].bold != 0; }
bool TDialog::ItemHasSize(int16_t item) const { return InSlots(item) && items_[item].hasSize != 0; }
int32_t TDialog::ItemSize(int16_t item) const { return InSlots(item) ? items_[item].size : 0; }

StatusCode TDialog::OnScreenChanged(int32_t, int32_t) { return kStatusOk; }
void TDialog::SetUserValue(uintptr_t value) { userValue_ = value; }
uintptr_t TDialog::GetUserValue() { return userValue_; }

// Puts the item's stored style on its widget: font, text colour and background. SetItemText and
// the item colour setters call it after a change, so it must give the same result when repeated.
StatusCode TDialog::DrawItemText(int16_t item, bool singleLine)
{
    if (!InSlots(item)) return kStatusOk;
    const ItemStyle& style = items_[item];
    // An unstyled item keeps the font and palette its widget already has, so the dialog's back
    // colour below reaches styled items only.
    if (!style.hasBackColor && !style.hasTextColor && !style.bold && !style.hasSize) return kStatusOk;
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return kStatusOk;
    // Bold wins over a remembered size: an item with both shows bold at the dialog font's height.
    if (style.bold)
        UiSetItemFont(this, UiWidgetOfHandle(window_), widget, QFont::Bold, 0);
    else if (style.hasSize && style.size > 0)
        UiSetItemFont(this, UiWidgetOfHandle(window_), widget, QFont::Normal, PointsToLogicalHeight(style.size));
    else
        widget->setFont(UiWidgetOfHandle(window_)->font());
    // Starting from the widget's present palette leaves the other roles alone. Three text roles
    // are set because Qt draws labels, fields and buttons from different ones.
    QPalette palette = widget->palette();
    if (style.hasTextColor) {
        palette.setColor(QPalette::WindowText, QColorOf(style.textColor));
        palette.setColor(QPalette::Text, QColorOf(style.textColor));
        palette.setColor(QPalette::ButtonText, QColorOf(style.textColor));
    }
    // An item without a back colour of its own takes the dialog's.
    const GfxColor back = GetItemBackColor(item);
    if (UiBrushCache(&back)) {
        // Base, the ground of entry fields and lists, changes only for a colour of the item's own;
        // with the dialog's colour a field keeps its usual ground.
        palette.setColor(QPalette::Window, QColorOf(back));
        if (style.hasBackColor) palette.setColor(QPalette::Base, QColorOf(back));
    }
    widget->setPalette(palette);
    // This also turns filling on again for an empty label, which SetItemBytes switched off.
    widget->setAutoFillBackground(true);
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setWordWrap(!singleLine);
    widget->update();
    return kStatusOk;
}

// Estimates whether a text fits its item and reports one that does not, in a message, a log file
// or both, as two preferences say. The widget's font and size are measured, so both must be set
// before.
StatusCode TDialog::CheckItemTextLength(int16_t item, const char* text)
{
    if (text == nullptr) return kStatusIllegalArgument;
    if (text[0] == '\0') return kStatusOk;
    PropertyList* prefs = UiMainPrefs();
    const bool show = prefs != nullptr && PListGetBool(prefs, "ShowTextLengthWarning", 0) != 0;
    const bool log = prefs != nullptr && PListGetBool(prefs, "LogTextLengthWarning", 0) != 0;
    if (!show && !log) return kStatusOk;
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return kStatusOk;
    std::string stripped = text;
    while (!stripped.empty() && stripped.back() == ' ') stripped.pop_back();
    const QFontMetrics metrics(widget->font());
    const int textWidth = metrics.horizontalAdvance(UiTextToQt(stripped));
    // The lines that fit, at least one; the inner limit guards the division should the font report
    // no height.
    const int lines = std::max(1, widget->height() / std::max(1, metrics.height()));
    // The text is taken as spread evenly over the lines: 500 pixels in a field 200 wide with 2
    // lines give 250 - 200, an excess of 50. Breaks at words are not considered, so this is an
    // estimate.
    const int excess = textWidth / lines - widget->width();
    if (excess <= 0) return kStatusOk;
    char language[64];
    UiGetLanguage(language, sizeof language);
    if (show) {
        std::string message(stripped.size() + 256, '\0');
        std::snprintf(message.data(), message.size(),
                      "To long string in dialog %d, item %d, String \"%s\", differenz = %d, language: %s.",
                      dialogNumber_, item, stripped.c_str(), excess, language);
        UiMessageBox(message.c_str(), 0, "", nullptr, 0, 0);
    }
    // The log goes with the user's data: the current folder is the program's,
    // which is not the user's to write into.
    const std::string folder = log ? UiUserDataFolder() : std::string();
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (!folder.empty() && !error) {
        char title[1000];
        GetTitle(title, sizeof title);
        const std::string path = folder + "/" + SysGetProductName() + language + std::to_string(dialogNumber_) +
                                 "StringLength.log";
        // Append mode keeps earlier findings, in a file whose name holds the language and dialog
        // number; a file that cannot be opened is passed over silently.
        if (FILE* file = std::fopen(path.c_str(), "a+")) {
            std::fprintf(file, "dlg %3d, item %2d, diff = %3d, str \"%s\", dialog title \"%s\"\n", dialogNumber_, item,
                         excess, stripped.c_str(), title);
            std::fclose(file);
        }
    }
    return kStatusOk;
}

// ---- non-virtual item operations -------------------------------------------

StatusCode TDialog::GetItemRect(int16_t item, GfxRect* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    // No window gives an empty rectangle, but a missing item leaves *out as it was. Callers such
    // as MoveItem therefore clear their rectangle first.
    if (window_ == nullptr) {
        *out = GfxRect{};
        return kStatusOk;
    }
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return kStatusOk;
    const QRect r = widget->geometry();
    out->top = static_cast<int16_t>(r.top());
    out->left = static_cast<int16_t>(r.left());
    // Right and bottom lie just past the item: top 10 and height 20 give 30, where QRect::bottom()
    // would say 29.
    out->bottom = static_cast<int16_t>(r.top() + r.height());
    out->right = static_cast<int16_t>(r.left() + r.width());
    return kStatusOk;
}

StatusCode TDialog::SetItemRect(int16_t item, const GfxRect* rect)
{
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr || rect == nullptr) return kStatusOk;
    widget->setGeometry(rect->left, rect->top, std::max(0, rect->right - rect->left),
                        std::max(0, rect->bottom - rect->top));
    return kStatusOk;
}

StatusCode TDialog::InvalidateItem(int16_t item)
{
    // The item's area of the dialog, not the item's widget, is painted anew:
    // the area is often one the dialog paints itself over a hidden item.
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return kStatusOk;
    if (DialogWindow* window = UiDialogWindowOf(window_)) window->Invalidate(widget->geometry());
    return kStatusOk;
}

StatusCode TDialog::InvalidateRect(const GfxRect* rect)
{
    if (rect == nullptr) return kStatusOk;
    const QRect area(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    if (DialogWindow* window = UiDialogWindowOf(window_); window != nullptr && !area.isEmpty())
        window->Invalidate(area);
    return kStatusOk;
}

StatusCode TDialog::ValidateRect(const GfxRect*) { return kStatusOk; }

StatusCode TDialog::SetItemFocus(int16_t item)
{
    if (QWidget* widget = ItemOf(window_, item)) widget->setFocus(Qt::OtherFocusReason);
    return kStatusOk;
}

// Sets the text without the steps SetItemText adds: no raised textDepth_, no restyling, no length
// check.
StatusCode TDialog::SetItemTextRaw(int16_t item, const char* text)
{
    if (QWidget* widget = ItemOf(window_, item)) SetItemBytes(widget, text);
    return kStatusOk;
}

// Unlike in GetItemText, the size is taken literally, with no -1 for the default limit, and a null
// buffer is ignored with kStatusOk.
StatusCode TDialog::GetItemTextRaw(int16_t item, char* buffer, size_t size)
{
    QWidget* widget = ItemOf(window_, item);
    CopyOut(widget != nullptr ? ItemBytes(widget) : std::string(), buffer, size);
    return kStatusOk;
}

int32_t TDialog::GetItemTextLength(int16_t item)
{
    QWidget* widget = ItemOf(window_, item);
    return widget != nullptr ? static_cast<int32_t>(ItemBytes(widget).size()) : 0;
}

StatusCode TDialog::SelectItemText(int16_t item, int32_t from, int32_t to)
{
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return kStatusOk;
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const int length = static_cast<int>(edit->text().size());
        // Positions are held within the text, and a negative end means its end: with 5 characters,
        // 2 to -1 selects the last 3, while 9 to 12 selects nothing. They count QString units, not
        // the bytes of GetItemText.
        const int start = std::clamp(from, 0, length);
        const int end = to < 0 ? length : std::clamp(to, start, length);
        edit->setSelection(start, end - start);
    }
    return kStatusOk;
}

// Skips the write when the item already holds the same bytes, which spares the cursor and
// selection of an edit field. Text of kDlgTextLimit bytes or more compares unequal, because the
// copy read back is cut, and is set again.
StatusCode TDialog::SetItemTextIfChanged(int16_t item, const char* text)
{
    char current[kDlgTextLimit];
    GetItemText(item, current, -1);
    if (text != nullptr && std::strcmp(current, text) == 0) return kStatusOk;
    return SetItemText(item, text);
}

StatusCode TDialog::SetItemTextF(int16_t item, const char* format, ...)
{
    if (format == nullptr) return kStatusIllegalArgument;
    va_list args;
    va_start(args, format);
    const std::string text = StrPrintV(format, args);
    va_end(args);
    return SetItemText(item, text.c_str());
}

bool TDialog::IsItemWindowEnabled(int16_t item) { return IsItemEnabled(item); }

StatusCode TDialog::EnableItem(int16_t item, bool on) { return SetItemEnabled(item, on); }
StatusCode TDialog::ShowItem(int16_t item, bool on) { return SetItemVisible(item, on); }

// The kind comes from the class stored on the widget, not from its Qt type; a missing item and an
// unlisted class both give kItemKindOther.
int32_t TDialog::GetItemKind(int16_t item)
{
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return kItemKindOther;
    switch (ClassOf(widget)) {
    case DialogItemClass::Button: return kItemKindButton;
    case DialogItemClass::ListBox: return kItemKindListBox;
    case DialogItemClass::ComboBox: return kItemKindComboBox;
    case DialogItemClass::Static: return kItemKindStatic;
    case DialogItemClass::Edit: return kItemKindEdit;
    case DialogItemClass::Trackbar: return kItemKindTrackbar;
    default: return kItemKindOther;
    }
}

int32_t TDialog::GetItemValue(int16_t item)
{
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return -1;
    // QCheckBox derives from QAbstractButton, so it is asked first; the other way round a partly
    // checked box would lose its value 2.
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        switch (check->checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
        }
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->isChecked() ? 1 : 0;
    // Lists count rows from 0 with -1 for none, combo boxes count entries from 1 with 0 for none.
    // SetItemValue takes the same counts.
    if (auto* list = qobject_cast<QListWidget*>(widget)) return list->currentRow();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentIndex() + 1;
    // A vertical slider is read from its maximum downwards: with a maximum of 100, Qt's 30 reads
    // as 70. SetItemValue applies the same mirror, so a value set within the range comes back
    // unchanged.
    if (auto* slider = qobject_cast<QSlider*>(widget))
        return slider->orientation() == Qt::Vertical ? slider->maximum() - slider->value() : slider->value();
    return -1;
}

StatusCode TDialog::SetItemValue(int16_t item, int32_t value)
{
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return kStatusOk;
    // Values the program sets raise no notifications.
    QSignalBlocker blocker(widget);
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        check->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->isCheckable()) button->setChecked(value != 0);
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        list->setCurrentRow(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->setCurrentIndex(value - 1);
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        // Qt holds the value within the slider's range, and the mirror uses the present maximum,
        // so the range has to be set before the value.
        slider->setValue(slider->orientation() == Qt::Vertical ? slider->maximum() - value : value);
    }
    return kStatusOk;
}

int32_t TDialog::GetTrackbarMin(int16_t item)
{
    auto* slider = qobject_cast<QSlider*>(ItemOf(window_, item));
    return slider != nullptr ? slider->minimum() : 0;
}

int32_t TDialog::GetTrackbarMax(int16_t item)
{
    auto* slider = qobject_cast<QSlider*>(ItemOf(window_, item));
    return slider != nullptr ? slider->maximum() : 0;
}

StatusCode TDialog::SetTrackbarMin(int16_t item, int32_t minimum)
{
    if (auto* slider = qobject_cast<QSlider*>(ItemOf(window_, item))) {
        QSignalBlocker blocker(slider);
        // Qt lifts the maximum along if the new minimum is above it and moves the value into the
        // range; with signals blocked no handler learns of it.
        slider->setMinimum(minimum);
    }
    return kStatusOk;
}

StatusCode TDialog::SetTrackbarMax(int16_t item, int32_t maximum)
{
    if (auto* slider = qobject_cast<QSlider*>(ItemOf(window_, item))) {
        QSignalBlocker blocker(slider);
        slider->setMaximum(maximum);
    }
    return kStatusOk;
}

StatusCode TDialog::AddListItem(int16_t item, const char* text, bool scroll)
{
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return kStatusOk;
    QSignalBlocker blocker(widget);
    const QString qtext = UiTextToQt(text != nullptr ? text : "");
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        auto* row = new QListWidgetItem(qtext);
        row->setData(Qt::UserRole + 1, QByteArray(text != nullptr ? text : ""));
        list->addItem(row);
        if (scroll) list->scrollToBottom();
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        // A multi-line field takes lines at its end, the text before them
        // untouched: only the new line is laid out, so a long log costs no
        // more per line than a short one (a list lays out every row again).
        const bool holdsLines = edit->property(kHoldsLinesProperty).toBool() || !edit->document()->isEmpty();
        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        // The first line goes into the block an empty document already has. Adding "" and then "a"
        // must give two lines, which the property ensures, as the document still looks empty after
        // the first.
        if (holdsLines) end.insertBlock();
        end.insertText(qtext);
        edit->setProperty(kHoldsLinesProperty, true);
        if (scroll) edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // Adding an entry chooses none.
        const int selected = combo->currentIndex();
        combo->addItem(qtext);
        combo->setCurrentIndex(selected < combo->count() - 1 ? selected : -1);
        combo->setItemData(combo->count() - 1, QByteArray(text != nullptr ? text : ""), Qt::UserRole + 1);
    }
    return kStatusOk;
}

StatusCode TDialog::ClearList(int16_t item)
{
    QWidget* widget = ItemOf(window_, item);
    if (widget == nullptr) return kStatusOk;
    QSignalBlocker blocker(widget);
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        list->clear();
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        edit->clear();
        // Without this reset the next line added would start a new block and leave an empty line
        // on top.
        edit->setProperty(kHoldsLinesProperty, false);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->clear();
    }
    return kStatusOk;
}

GfxPoint TDialog::GlobalToLocal(GfxPoint point)
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr) return point;
    const QPoint local = widget->mapFromGlobal(QPoint(GfxPointH(point), GfxPointV(point)));
    return GfxMakePoint(local.x(), local.y());
}

GfxPoint TDialog::LocalToGlobal(GfxPoint point)
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr) return point;
    const QPoint global = widget->mapToGlobal(QPoint(GfxPointH(point), GfxPointV(point)));
    return GfxMakePoint(global.x(), global.y());
}

bool TDialog::ItemContainsPoint(int16_t item, GfxPoint point)
{
    GfxRect rect{};
    GetItemRect(item, &rect);
    const int h = GfxPointH(point), v = GfxPointV(point);
    // Right and bottom edges are outside, so adjoining items do not share a point. A missing item
    // leaves the cleared rectangle, which contains none.
    return h >= rect.left && h < rect.right && v >= rect.top && v < rect.bottom;
}

// Shifts an item by the growth of the client area since rememberedRect_: bit 1 sideways, bit 2 up
// and down. If the width went from 400 to 450, an item from 300 to 380 moves to 350 to 430.
// rememberedRect_ is not updated here, so a second call for the same resize shifts again.
StatusCode TDialog::MoveItem(int16_t item, uint32_t bits)
{
    GfxRect now{};
    GetClientRect(&now);
    GfxRect rect{};
    GetItemRect(item, &rect);
    const int dw = (now.right - now.left) - (rememberedRect_.right - rememberedRect_.left);
    const int dh = (now.bottom - now.top) - (rememberedRect_.bottom - rememberedRect_.top);
    if (bits & 1) {
        rect.left = static_cast<int16_t>(rect.left + dw);
        rect.right = static_cast<int16_t>(rect.right + dw);
    }
    if (bits & 2) {
        rect.top = static_cast<int16_t>(rect.top + dh);
        rect.bottom = static_cast<int16_t>(rect.bottom + dh);
    }
    return SetItemRect(item, &rect);
}

// Works from the same growth as MoveItem but moves only the right edge (bit 1) or the bottom edge
// (bit 2), with left and top fixed.
StatusCode TDialog::StretchItem(int16_t item, uint32_t bits)
{
    GfxRect client{};
    GetClientRect(&client);
    GfxRect rect{};
    GetItemRect(item, &rect);
    int dw = (client.right - client.left) - (rememberedRect_.right - rememberedRect_.left);
    int dh = (client.bottom - client.top) - (rememberedRect_.bottom - rememberedRect_.top);
    if (bits & 1) {
        if (dw > 0 && rect.left > client.right) dw -= rect.left - client.right;
        rect.right = static_cast<int16_t>(std::max<int>(rect.left, rect.right + dw));
    }
    if (bits & 2) {
        if (dh > 0 && rect.top > client.bottom) dh -= rect.top - client.bottom;
        rect.bottom = static_cast<int16_t>(std::max<int>(rect.top, rect.bottom + dh));
    }
    return SetItemRect(item, &rect);
}

StatusCode TDialog::SetItemPicture(int16_t item, int32_t resourceNumber, const char* fileName, bool fit)
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr) return kStatusOk;
    GfxRect target{};
    // An item that does not exist (a "bgimage" without item 99) gives the
    // whole client area.
    if (item >= 1 && GetItemWindow(item) != nullptr)
        GetItemRect(item, &target);
    else
        target = GfxRect{0, 0, static_cast<int16_t>(widget->height()), static_cast<int16_t>(widget->width())};
    UiBitmap bitmap = nullptr;
    // The new picture is loaded before the old one is deleted, so a failed load leaves picture_
    // and pictureRect_ as they were.
    StatusCode status = BitmapLoad(resourceNumber, fileName, window_, &bitmap, nullptr);
    if (status != kStatusOk) return status;
    BitmapDelete(static_cast<UiBitmap>(picture_));
    picture_ = bitmap;
    pictureRect_ = target;
    if (fit && item >= 1) {
        int32_t width = 0, height = 0;
        status = BitmapGetSize(bitmap, &width, &height);
        if (status == kStatusOk && width > 0) {
            // The width stays and the height follows the picture's proportions: 200 wide for a 400
            // by 300 picture gives 200 * 300 / 400 = 150. Multiplying first matters, as 300 / 400
            // alone is 0 in integers.
            target.bottom = static_cast<int16_t>(target.top + (target.right - target.left) * height / width);
            SetItemRect(item, &target);
            pictureRect_ = target;
        }
    }
    Invalidate();
    // A failed BitmapGetSize is reported, but the new picture is already in place with the
    // unfitted rectangle.
    return status;
}
