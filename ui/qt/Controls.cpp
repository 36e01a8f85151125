// The controls over their Qt widgets: the chooser over a combo box, the
// list view over a tree widget without root decoration, the list box over a
// list widget, the owner-drawn button; progress bar, coloured area and
// pictures draw on the dialog's backing image through the port.
#include "ui/Controls/Controls.h"

#include "imageio/ImageFile.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Windows/Gfx.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/Bitmaps.h"
#include "ui/qt/ControlWidgets.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/QtText.h"
#include "ui/qt/WindowRegistry.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

QColor QColorOf(const GfxColor& color) { return QColor(color.red, color.green, color.blue); }

// The right and bottom edges lie just outside the rectangle, so the size is a plain difference:
// left 10 and right 30 give a width of 20. A hidden item's all-zero rectangle becomes an empty
// QRect.
QRect QRectOf(const GfxRect& rect) { return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top); }

// Copies bytes and their NUL into a buffer of size bytes; false (buffer
// untouched) when they do not fit.
bool CopyWhole(const std::string& bytes, char* buffer, size_t size)
{
    // The test is >= because the NUL needs a byte too: five bytes of text need a buffer of at
    // least six.
    if (buffer == nullptr || bytes.size() >= size) return false;
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    return true;
}

// Copies as much as fits, as a list view hands out a cell.
void CopyCut(const std::string& bytes, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0) return;
    // One byte is kept back for the NUL, so "hello" in a buffer of 4 becomes "hel". The size of 0
    // has to be turned away first, as size - 1 would wrap round to a huge length.
    const size_t length = std::min(bytes.size(), size - 1);
    std::memcpy(buffer, bytes.data(), length);
    buffer[length] = '\0';
}

// The stored bytes of a model entry, else its text as UTF-8.
std::string BytesOf(const QVariant& stored, const QString& text)
{
    // The stored bytes count only while they still convert to the text on show. After an edit in
    // the widget the text has changed and the bytes have not, so the text is the one to read back.
    if (stored.isValid()) {
        const QByteArray bytes = stored.toByteArray();
        if (UiTextToQt(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))) == text)
            return bytes.toStdString();
    }
    return UiTextFromQt(text);
}

// Mutes the bridge's notifications while the program writes texts.
class Muted {
public:
    // Lives for one scope and works as a counter, not a flag, so nested scopes are possible:
    // notifications stay muted until the outermost one ends. A window without a dialog window is
    // accepted and changes nothing.
    explicit Muted(UiWindow window) : window_(UiDialogWindowOf(window))
    {
        if (window_ != nullptr) ++window_->muted;
    }
    ~Muted()
    {
        if (window_ != nullptr) --window_->muted;
    }

private:
    DialogWindow* window_;
};

// Draws a bitmap into a rectangle of a window's backing image.
void DrawBitmapInto(UiWindow window, const QPixmap& pixmap, const QRect& target)
{
    // A null pixmap or an empty target ends here, before a painter is opened; the empty target is
    // the usual case for a hidden item, whose rectangle SetVisible has emptied.
    DialogWindow* dialog = UiDialogWindowOf(window);
    if (dialog == nullptr || pixmap.isNull() || target.isEmpty()) return;
    QPainter painter(&dialog->Backing());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawPixmap(target, pixmap);
    // The painter is ended by hand, since it would otherwise stay open on the backing image until
    // the function returns, while ShowDrawn is already dealing with the area just drawn.
    painter.end();
    dialog->ShowDrawn(target);
}

} // namespace

// ---- TControl ----------------------------------------------------------------

TDialog* TControl::Dialog() const { return dynamic_cast<TDialog*>(dialog_); }

// A null window and item 0 are wildcards: IsItem(nullptr, 5) matches item 5 of any window,
// IsItem(window, 0) any control of that window, and both together match every control.
bool TControl::IsItem(UiWindow window, int16_t item)
{
    return (window == nullptr || window == window_) && (item == 0 || item == item_);
}

// Ties the control to one dialog item. A null dialog is refused before any field changes. The
// overrides call this first and go on only with kStatusOk, since their widget lookups need window_
// and item_.
StatusCode TControl::Attach(TSysDialog* dialog, int16_t item)
{
    if (dialog == nullptr) return kStatusIllegalArgument;
    char name[32];
    std::snprintf(name, sizeof name, "control item %d", item);
    SetName(name);
    dialog_ = dialog;
    // The window is taken once, here, and the later widget lookups go by this stored value, so the
    // dialog must already have its window when a control is attached.
    window_ = dialog->GetWindow();
    item_ = item;
    // Tooltips: every item of a dialog asks the dialog's GetItemHelpText
    // through the item watcher, so there is nothing to register.
    return kStatusOk;
}

int16_t TControl::GetItem() { return item_; }

// With now set, the control paints at once into the dialog's port, which must be selected first;
// OnPaint gets a null event, so an override must not count on one. Otherwise only the item's area
// is marked and the painting comes later.
StatusCode TControl::Invalidate(bool now)
{
    if (dialog_ == nullptr) return kStatusOk;
    if (now) {
        dialog_->SelectPort();
        return OnPaint(nullptr);
    }
    if (TDialog* dialog = Dialog()) return dialog->InvalidateItem(item_);
    return kStatusOk;
}

void TControl::SetLightweight(bool flag) { lightweight_ = flag ? 1 : 0; }
bool TControl::IsLightweight() { return lightweight_ != 0; }
int32_t TControl::ReservedControlQuery() { return 1; }

// A hidden item is one with an empty rectangle; that, not visible_, decides what a call has to do.
// Hiding saves the rectangle and empties it, showing puts it back. Lightweight controls have their
// area invalidated, while the others have their item shown or hidden.
StatusCode TControl::SetVisible(bool on)
{
    TDialog* dialog = Dialog();
    if (dialog != nullptr) {
        GfxRect rect;
        dialog->GetItemRect(item_, &rect);
        const bool empty = rect.right <= rect.left || rect.bottom <= rect.top;
        if (on) {
            // Showing an item that still has an area leaves its rectangle alone, so a second call
            // cannot overwrite a newer position with an old savedRect_.
            if (empty) {
                dialog->SetItemRect(item_, &savedRect_);
                if (lightweight_ != 0)
                    dialog->InvalidateRect(&savedRect_);
                else
                    dialog->SetItemVisible(item_, true);
            }
        } else {
            if (lightweight_ == 0) dialog->SetItemVisible(item_, false);
            // Only a real area is saved. Hiding twice would otherwise store the empty rectangle,
            // and the item could not come back.
            if (!empty) {
                savedRect_ = rect;
                if (lightweight_ != 0) dialog->InvalidateRect(&rect);
            }
            const GfxRect none{};
            dialog->SetItemRect(item_, &none);
        }
    }
    visible_ = on ? 1 : 0;
    return kStatusOk;
}

bool TControl::IsVisible() { return visible_ != 0; }

// A control without a TDialog counts as enabled, in line with SetEnabled, which then does nothing
// and reports success.
bool TControl::IsEnabled()
{
    TDialog* dialog = Dialog();
    return dialog == nullptr || dialog->IsItemEnabled(item_);
}

StatusCode TControl::SetEnabled(bool on)
{
    if (TDialog* dialog = Dialog()) return dialog->SetItemEnabled(item_, on);
    return kStatusOk;
}

// Walks the global object list and returns the first control that IsItem accepts, so with a
// wildcard the order of that list decides. Objects that are not controls fail the dynamic_cast and
// are passed over.
TControl* UiFindControl(UiWindow window, int16_t item)
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* control = dynamic_cast<TControl*>(object);
        if (control != nullptr && control->IsItem(window, item)) return control;
    }
    return nullptr;
}

// Here a null window gives an empty list, unlike UiFindControl, where null stands for any window.
// The pointers still belong to whoever made the controls.
std::vector<TControl*> UiControlsOf(UiWindow window)
{
    std::vector<TControl*> controls;
    if (window == nullptr) return controls;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* control = dynamic_cast<TControl*>(object);
        if (control != nullptr && control->GetWindow() == window) controls.push_back(control);
    }
    return controls;
}

// ---- TChooser ----------------------------------------------------------------

namespace {

// Null when the window has no dialog window, the item has no widget, or the widget is no combo
// box. The chooser's methods look the widget up on each call and keep no pointer to it, so a
// widget that has gone is met as null.
QComboBox* ComboOf(UiWindow window, int16_t item)
{
    DialogWindow* dialog = UiDialogWindowOf(window);
    return dialog != nullptr ? qobject_cast<QComboBox*>(dialog->ItemWidget(item)) : nullptr;
}

// A combo box holds its entries in a QStandardItemModel unless given another model; with any other
// kind this does nothing. A disabled model entry cannot be picked by the user, though the program
// can still select it.
void SetEntryEnabled(QComboBox* combo, int index, bool on)
{
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
        if (QStandardItem* entry = model->item(index)) entry->setEnabled(on);
}

// Inserts an entry at index with its bytes and item data; inserting chooses
// nothing that was not chosen before.
void InsertEntry(QComboBox* combo, int index, const std::string& bytes, uint32_t data)
{
    // Signals are held back because Qt changes the current entry by itself, for instance when the
    // first entry goes into an empty combo box, and that must not look like a choice by the user.
    QSignalBlocker blocker(combo);
    const int selected = combo->currentIndex();
    // A separator shows its line only as the entry's drawing: its text
    // would widen the dropped list.
    const bool separator = (data & kChooserEntryDisabled) != 0 && bytes == std::string(kChooserSeparatorLength, '-');
    // The item data lands in Qt::UserRole, where EnableItem and the delegate read the disabled
    // flag; the bytes go into a role of their own, so neither overwrites the other.
    combo->insertItem(index, separator ? QString() : UiTextToQt(bytes), QVariant(data));
    combo->setItemData(index, QByteArray::fromStdString(bytes), kControlBytesRole);
    SetEntryEnabled(combo, index, (data & kChooserEntryDisabled) == 0);
    // An entry put in at or before the selected one pushes it down by one: with index 2 selected,
    // inserting at 1 gives 3 and inserting at 5 leaves 2. With nothing selected, -1 is set again
    // to undo Qt's own choice.
    combo->setCurrentIndex(selected < 0 ? -1 : selected >= index ? selected + 1 : selected);
}

// Entry texts are the program's alone (the user edits only the selection
// field), so the stored bytes are the entry's.
std::string EntryBytes(QComboBox* combo, int index)
{
    const QVariant stored = combo->itemData(index, kControlBytesRole);
    return stored.isValid() ? stored.toByteArray().toStdString() : UiTextFromQt(combo->itemText(index));
}

} // namespace

// Draws the entry entirely by itself instead of calling the base class, so the colours come from
// the program's constants and not from the widget style.
void ComboEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid()) return;
    const bool disabled = (index.data(Qt::UserRole).toUInt() & kChooserEntryDisabled) != 0;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    GfxColor back = kUiWindowColor, text = kUiWindowTextColor;
    // Disabled is tested before selected, so a separator or a disabled entry under the pointer
    // keeps the grey on window colour and does not look like something to choose.
    if (disabled) {
        text = kUiGrayTextColor;
    } else if (selected) {
        back = kUiHighlightColor;
        text = kUiHighlightTextColor;
    }
    painter->save();
    painter->fillRect(option.rect, QColorOf(back));
    painter->setPen(QColorOf(text));
    painter->setFont(option.font);
    QString shown = index.data(Qt::DisplayRole).toString();
    // Separators are stored with an empty display text to keep the list narrow; their line of
    // dashes is found in the stored bytes.
    if (shown.isEmpty()) shown = UiTextToQt(index.data(kControlBytesRole).toByteArray().toStdString());
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    painter->restore();
}

// Leaves the chooser empty, since FitDropDown clears the entries: fill it after attaching, not
// before.
StatusCode TChooser::Attach(TSysDialog* dialog, int16_t item)
{
    const StatusCode status = TControl::Attach(dialog, item);
    if (status != kStatusOk) return status;
    if (QComboBox* combo = ComboOf(window_, item_)) {
        // A combo box does not take ownership of its delegate, so the delegate is made a child of
        // the combo box and is deleted along with it.
        combo->setItemDelegate(new ComboEntryDelegate(combo));
    }
    return FitDropDown();
}

StatusCode TChooser::Clear()
{
    if (QComboBox* combo = ComboOf(window_, item_)) {
        QSignalBlocker blocker(combo);
        combo->clear();
    }
    return kStatusOk;
}

int32_t TChooser::Count()
{
    QComboBox* combo = ComboOf(window_, item_);
    return combo != nullptr ? combo->count() : 0;
}

// Sets how many entries the dropped list shows, and empties the chooser whether or not
// fitDropDown_ is set. Callers must add their entries afterwards.
StatusCode TChooser::FitDropDown()
{
    QComboBox* combo = ComboOf(window_, item_);
    if (combo == nullptr) return kStatusOk;
    // The entry height is the font's ascent; the dropped list (with its
    // selection field) is twice ten entries high, at most twice the screen.
    const int entryHeight = std::max(1, QFontMetrics(combo->font()).ascent());
    Clear();
    if (fitDropDown_ != 0) {
        int screenHeight = 10 * entryHeight;
        if (QScreen* screen = QGuiApplication::primaryScreen()) screenHeight = screen->geometry().height();
        // For an entry height of 12 on a screen 1080 high, dropped is 2 * 120 = 240, and 240 / 12
        // - 1 gives 19 entries, one being given up for the selection field. Without a screen the
        // limit equals ten entries and has no effect.
        const int dropped = 2 * std::min(10 * entryHeight, screenHeight);
        combo->setMaxVisibleItems(std::max(1, dropped / entryHeight - 1));
    }
    return kStatusOk;
}

int32_t TChooser::VisibleEntries()
{
    QComboBox* combo = ComboOf(window_, item_);
    return combo != nullptr ? combo->maxVisibleItems() : 0;
}

StatusCode TChooser::AddItem(const char* text)
{
    QComboBox* combo = ComboOf(window_, item_);
    if (combo == nullptr) return kStatusOk;
    // No text means a separator. The run of dashes and the disabled flag must both be given,
    // because InsertEntry knows a separator by the two together.
    if (text == nullptr || text[0] == '\0')
        InsertEntry(combo, combo->count(), std::string(kChooserSeparatorLength, '-'), kChooserEntryDisabled);
    else
        InsertEntry(combo, combo->count(), text, 0);
    return kStatusOk;
}

// Entries are numbered from 1 here and from 0 in Qt. The entry is removed and inserted anew, which
// also resets its data: a disabled entry comes back enabled. Unlike in AddItem, a null or empty
// text gives an empty entry, not a separator.
StatusCode TChooser::SetItemText(int32_t entry, const char* text)
{
    QComboBox* combo = ComboOf(window_, item_);
    if (combo == nullptr || entry < 1 || entry > combo->count()) return kStatusOk;
    QSignalBlocker blocker(combo);
    // Removing an entry can move the current index. The number of entries is the same at the end,
    // so the remembered index still means the same place.
    const int selected = combo->currentIndex();
    combo->removeItem(entry - 1);
    InsertEntry(combo, entry - 1, text != nullptr ? text : "", 0);
    combo->setCurrentIndex(selected);
    return kStatusOk;
}

StatusCode TChooser::EnableItem(int32_t entry, bool on)
{
    QComboBox* combo = ComboOf(window_, item_);
    if (combo == nullptr || entry < 1 || entry > combo->count()) return kStatusOk;
    uint32_t data = combo->itemData(entry - 1).toUInt();
    // Only the disabled bit changes; other bits of the item data stay. The data steers how the
    // delegate draws the entry, the model's flag whether it can be picked, so both have to be set
    // together.
    data = on ? data & ~kChooserEntryDisabled : data | kChooserEntryDisabled;
    combo->setItemData(entry - 1, QVariant(data));
    SetEntryEnabled(combo, entry - 1, on);
    return kStatusOk;
}

StatusCode TChooser::SetSelection(int32_t entry)
{
    if (QComboBox* combo = ComboOf(window_, item_)) {
        QSignalBlocker blocker(combo);
        // Any number outside 1 to count, such as 0, clears the selection. GetSelection answers 0
        // for that state, so its result can be handed back here unchanged.
        combo->setCurrentIndex(entry >= 1 && entry <= combo->count() ? entry - 1 : -1);
    }
    return kStatusOk;
}

int32_t TChooser::GetSelection()
{
    QComboBox* combo = ComboOf(window_, item_);
    return combo != nullptr ? combo->currentIndex() + 1 : 0;
}

// Selects the entry whose bytes equal the text exactly, case included; the prefix search only
// finds candidates. With "Alpha" and "Al", looking for "Al" hits index 0, which differs, and then
// index 1, which matches. A miss keeps the selection and returns kStatusCancelled, as a null text
// does.
StatusCode TChooser::SelectByText(const char* text)
{
    QComboBox* combo = ComboOf(window_, item_);
    if (text == nullptr || combo == nullptr) return kStatusCancelled;
    const int remembered = combo->currentIndex();
    const int count = combo->count();
    const size_t length = std::strlen(text);
    // A case-insensitive prefix search from behind the last hit, wrapping
    // round once; the first hit whose whole text is equal wins.
    int last = -1;
    for (int step = 0; step < count; ++step) {
        int found = -1;
        for (int k = 1; k <= count; ++k) {
            // The search starts just behind the last hit; with last at -1 and k at 1 that is index
            // 0. An empty chooser never gets here, so the division by count is not by zero.
            const int index = (last + k) % count;
            const std::string bytes = EntryBytes(combo, index);
            if (bytes.size() >= length && strncasecmp(bytes.c_str(), text, length) == 0) {
                found = index;
                break;
            }
        }
        // A hit at or before the last one means the search has wrapped round and would only repeat
        // candidates already compared.
        if (found < 0 || found <= last) break;
        if (EntryBytes(combo, found) == text) {
            QSignalBlocker blocker(combo);
            combo->setCurrentIndex(found);
            return kStatusOk;
        }
        last = found;
    }
    QSignalBlocker blocker(combo);
    combo->setCurrentIndex(remembered);
    return kStatusCancelled;
}

// The two failures can be told apart: kStatusSystemCallFailed for an entry that does not exist,
// kStatusOutOfMemory for a buffer too small for the whole text, which is then left as it was.
StatusCode TChooser::GetItemText(int32_t entry, char* buffer, size_t size)
{
    QComboBox* combo = ComboOf(window_, item_);
    if (combo == nullptr || entry < 1 || entry > combo->count()) return kStatusSystemCallFailed;
    return CopyWhole(EntryBytes(combo, entry - 1), buffer, size) ? kStatusOk : kStatusOutOfMemory;
}

// With nothing selected, GetSelection gives 0, which GetItemText refuses with
// kStatusSystemCallFailed.
StatusCode TChooser::GetSelectedText(char* buffer, size_t size) { return GetItemText(GetSelection(), buffer, size); }

// Compares whole texts with case and returns a number from 1, fit for SetSelection. None found is
// -1 here, not the 0 that GetSelection uses.
int32_t TChooser::FindItem(const char* text)
{
    QComboBox* combo = ComboOf(window_, item_);
    if (combo == nullptr || text == nullptr) return -1;
    for (int index = 0; index < combo->count(); ++index) {
        const std::string bytes = EntryBytes(combo, index);
        // Entries are read with buffers of 1024 bytes.
        if (bytes.size() < 1024 && bytes == text) return index + 1;
    }
    return -1;
}

// The pointer must have been made from a TChooser*, as the cast cannot check it. A null or empty
// name adds a separator through AddItem, and the result is 0 in every case.
int32_t ComponentAddToChooser(void* chooser, const char* name, const char*)
{
    if (chooser != nullptr) static_cast<TChooser*>(chooser)->AddItem(name);
    return 0;
}

// ---- TProgressBar ------------------------------------------------------------

StatusCode TProgressBar::OnPaint(TKelEvent*)
{
    Draw();
    return kStatusOk;
}

// Draws nothing; the new maximum shows with the next paint or the next value that leads to a
// drawing.
StatusCode TProgressBar::SetMaximum(uint32_t maximum)
{
    maximum_ = maximum;
    return kStatusOk;
}

StatusCode TProgressBar::SetValue(uint32_t value, bool force)
{
    // The difference is unsigned, so any fall counts as a large step.
    const uint64_t step = static_cast<uint32_t>(value - drawn_);
    value_ = value;
    // Redraws only for more than a thousandth of the maximum: with 5000, a step of 5 waits and a
    // step of 6 draws. The step is measured from the value last drawn, so small steps add up
    // instead of being lost. The product is formed in 64 bits and cannot overflow.
    if (force || value < drawn_ || step * 1000 > maximum_) Draw();
    return kStatusOk;
}

uint32_t TProgressBar::GetMaximum() { return maximum_; }
uint32_t TProgressBar::GetValue() { return value_; }

StatusCode TProgressBar::SetCancelled(bool flag)
{
    cancelled_ = flag ? 1 : 0;
    return kStatusOk;
}

// Reports progress and asks for cancellation in one call: the value is set first, then
// kStatusCancelled tells the caller to stop if SetCancelled has raised the flag.
StatusCode TProgressBar::Step(TProgressBar* bar, uint32_t value)
{
    if (bar == nullptr) return kStatusIllegalArgument;
    bar->SetValue(value, false);
    return bar->cancelled_ != 0 ? kStatusCancelled : kStatusOk;
}

void TProgressBar::Draw()
{
    // Noted before the checks for an open dialog, so SetValue measures its next step from here
    // even when nothing could be painted.
    drawn_ = value_;
    TDialog* dialog = Dialog();
    if (dialog == nullptr || !dialog->IsOpen()) return;
    ++drawCount_;
    GfxRect inner;
    dialog->GetItemRect(item_, &inner);
    GfxInsetRect(&inner, inset_, inset_);
    if (inner.right <= inner.left || inner.bottom <= inner.top) return;
    // An empty bar for maximum 0; 64-bit products cannot overflow.
    const int64_t width = inner.right - inner.left;
    const int64_t shown = maximum_ == 0 ? 0 : std::min<int64_t>(value_, maximum_);
    // With an inner area from 10 to 210, maximum 400 and value 100, the end is 10 + 200 * 100 /
    // 400 = 60. As the value is capped at the maximum, the end stays between the left and right
    // edges and fits a rectangle's coordinate.
    const int64_t end = maximum_ == 0 ? inner.left : inner.left + width * shown / maximum_;
    dialog->SelectPort();
    GfxRect bar = inner, rest = inner;
    bar.right = static_cast<int16_t>(end);
    rest.left = static_cast<int16_t>(end);
    GfxSetForeColor(&kUiHighlightColor);
    if (bar.right > bar.left) GfxFillRect(&bar);
    GfxSetForeColor(&kUiDefaultDialogColor);
    if (rest.right > rest.left) GfxFillRect(&rest);
}

// ---- TMCListBox --------------------------------------------------------------

namespace {

QTreeWidget* ViewOf(UiWindow window, int16_t item)
{
    DialogWindow* dialog = UiDialogWindowOf(window);
    return dialog != nullptr ? qobject_cast<QTreeWidget*>(dialog->ItemWidget(item)) : nullptr;
}

QListWidget* ListOf(UiWindow window, int16_t item)
{
    DialogWindow* dialog = UiDialogWindowOf(window);
    return dialog != nullptr ? qobject_cast<QListWidget*>(dialog->ItemWidget(item)) : nullptr;
}

// The line belongs to the caller until it is inserted in the view. The "vtCheckboxes" property is
// the view's memory of SetCheckboxes, so that rows added later get a box as well.
QTreeWidgetItem* NewLine(QTreeWidget* view)
{
    auto* line = new QTreeWidgetItem;
    line->setFlags(line->flags() | Qt::ItemIsEditable);
    if (view->property("vtCheckboxes").toBool()) line->setCheckState(0, Qt::Unchecked);
    return line;
}

} // namespace

StatusCode TMCListBox::Attach(TSysDialog* dialog, int16_t item)
{
    const StatusCode status = TControl::Attach(dialog, item);
    if (status != kStatusOk) return status;
    if (QTreeWidget* view = ViewOf(window_, item_)) view->setAllColumnsShowFocus(true);
    return kStatusOk;
}

int32_t TMCListBox::LineCount()
{
    QTreeWidget* view = ViewOf(window_, item_);
    return view != nullptr ? view->topLevelItemCount() : 0;
}

StatusCode TMCListBox::Clear()
{
    if (QTreeWidget* view = ViewOf(window_, item_)) view->clear();
    return kStatusOk;
}

// The row number is one past the end, so the first cell SetRowText writes creates the row. A text
// that is empty or only tabs has no cell to write and adds no row.
StatusCode TMCListBox::AddRow(const char* text) { return SetRowText(RowCount(), text); }

StatusCode TMCListBox::DeleteRow(int32_t row)
{
    QTreeWidget* view = ViewOf(window_, item_);
    if (view == nullptr || row < 0 || row >= RowCount()) return kStatusOk;
    // Goes from the last line to the first, because taking a line out moves those behind it: row 2
    // of three lines each removes 8, 7 and 6. A taken item no longer belongs to the view and must
    // be deleted here.
    for (int32_t line = LinesPerRow() - 1; line >= 0; --line) delete view->takeTopLevelItem(row * LinesPerRow() + line);
    return kStatusOk;
}

int32_t TMCListBox::GetFirstSelected()
{
    const int32_t count = RowCount();
    for (int32_t row = 0; row < count; ++row)
        if (IsRowSelected(row)) return row;
    return -1;
}

// Rows count from 0, and every line of the row is selected together. The focus is moved with
// NoUpdate, which leaves the selection as just set; when deselecting, it is cleared only if it
// sits on this line.
StatusCode TMCListBox::SelectRow(int32_t row, bool on)
{
    QTreeWidget* view = ViewOf(window_, item_);
    if (view == nullptr || row < 0 || row >= RowCount()) return kStatusOk;
    for (int32_t line = 0; line < LinesPerRow(); ++line) {
        QTreeWidgetItem* entry = view->topLevelItem(row * LinesPerRow() + line);
        entry->setSelected(on);
        const QModelIndex index = view->indexFromItem(entry);
        if (on)
            view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        else if (view->currentIndex() == index)
            view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    view->scrollToItem(view->topLevelItem(row * LinesPerRow()));
    return kStatusOk;
}

StatusCode TMCListBox::SelectAll(bool on)
{
    const int32_t count = RowCount();
    for (int32_t row = 0; row < count; ++row) SelectRow(row, on);
    return Invalidate(false);
}

StatusCode TMCListBox::DeselectAll() { return SelectAll(false); }

bool TMCListBox::IsRowSelected(int32_t row)
{
    QTreeWidget* view = ViewOf(window_, item_);
    if (view == nullptr || row < 0 || row >= RowCount()) return false;
    // The first line answers for the whole row, as it does for the cell texts, the image and the
    // check mark.
    return view->topLevelItem(row * LinesPerRow())->isSelected();
}

StatusCode TMCListBox::SetFullRowSelect(bool on)
{
    if (QTreeWidget* view = ViewOf(window_, item_))
        view->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    return kStatusOk;
}

// A row may take several lines of the view: 12 lines at 3 per row make 4 rows. Line numbers are
// therefore worked out as row * LinesPerRow().
int32_t TMCListBox::RowCount() { return LineCount() / LinesPerRow(); }

// Splits the text into cells at the tabs: "a", two tabs, "b" fills column 0 with "a" and column 1
// with "b". When row equals RowCount(), writing column 0 creates the row and the later cells find
// it there.
StatusCode TMCListBox::SetRowText(int32_t row, const char* text)
{
    if (text == nullptr) return kStatusIllegalArgument;
    // Runs of tabs count as one separator; empty cells are skipped.
    int32_t column = 0;
    const char* cell = text;
    while (*cell != '\0') {
        while (*cell == '\t') ++cell;
        if (*cell == '\0') break;
        const char* end = std::strchr(cell, '\t');
        const std::string piece = end != nullptr ? std::string(cell, end) : std::string(cell);
        // Pieces beyond the last column have no cell to go to.
        const StatusCode status = SetCellText(row, column, piece.c_str());
        // A failure in column 0 means there is no such row, for instance because the list is full,
        // so it is reported. In later columns it only means surplus text, which is dropped.
        if (status != kStatusOk && column == 0) return status;
        ++column;
        cell = end != nullptr ? end : cell + piece.size();
    }
    return kStatusOk;
}

StatusCode TMCListBox::InsertRow(int32_t row)
{
    QTreeWidget* view = ViewOf(window_, item_);
    if (view == nullptr) return kStatusOk;
    if (RowCount() >= maxRows_) return kStatusSwatchelFull;
    const int32_t at = std::clamp(row, 0, RowCount()) * LinesPerRow();
    for (int32_t line = 0; line < LinesPerRow(); ++line) view->insertTopLevelItem(at + line, NewLine(view));
    return kStatusOk;
}

// Widths are percentages of the view's width at the time of the call, 85 when no widths are given:
// 25 in a view 400 wide makes 100 pixels. A given widths or titles array must hold count entries;
// a null title leaves the heading empty.
int32_t TMCListBox::SetColumns(int32_t count, const int32_t* widths, const char* const* titles)
{
    columns_ = count;
    QTreeWidget* view = ViewOf(window_, item_);
    if (view == nullptr) return count;
    const int itemWidth = view->width();
    view->setColumnCount(std::max(1, count));
    QStringList labels;
    for (int32_t column = 0; column < count; ++column) {
        const int32_t percent = widths != nullptr ? widths[column] : 85;
        view->setColumnWidth(column, static_cast<int>(static_cast<int64_t>(itemWidth) * percent / 100));
        labels << (titles != nullptr && titles[column] != nullptr ? UiTextToQt(titles[column]) : QString());
    }
    view->setHeaderLabels(labels);
    view->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return count;
}

// Writes a cell and, for column 0 of a row past the end, first appends one row and writes there.
// The text goes on the row's first line, both as Qt text for display and as the original bytes for
// GetCellText.
StatusCode TMCListBox::SetCellText(int32_t row, int32_t column, const char* text)
{
    QTreeWidget* view = ViewOf(window_, item_);
    if (view == nullptr) return kStatusOk;
    if (row < 0 || column < 0 || column >= view->columnCount()) return kStatusGeneralError;
    if (row >= RowCount()) {
        // Column 0 of a new row adds the row; other cells of it do not exist.
        if (column != 0) return kStatusGeneralError;
        const StatusCode status = InsertRow(RowCount());
        if (status != kStatusOk) return status;
        row = RowCount() - 1;
    }
    // Setting the text and the bytes makes the view report changed items; muted, these do not pass
    // for an edit by the user.
    Muted muted(window_);
    const std::string bytes = text != nullptr ? text : "";
    QTreeWidgetItem* line = view->topLevelItem(row * LinesPerRow());
    line->setText(column, UiTextToQt(bytes));
    line->setData(column, kControlBytesRole, QByteArray::fromStdString(bytes));
    return kStatusOk;
}

// A text longer than the buffer is cut and still reported as kStatusOk, unlike
// TChooser::GetItemText, which refuses it.
StatusCode TMCListBox::GetCellText(int32_t row, int32_t column, char* buffer, size_t size)
{
    QTreeWidget* view = ViewOf(window_, item_);
    if (view == nullptr || row < 0 || row >= RowCount() || column < 0 || column >= view->columnCount())
        return kStatusGeneralError;
    QTreeWidgetItem* line = view->topLevelItem(row * LinesPerRow());
    CopyCut(BytesOf(line->data(column, kControlBytesRole), line->text(column)), buffer, size);
    return kStatusOk;
}

StatusCode TMCListBox::ReservedListOp1() { return kStatusOk; }
StatusCode TMCListBox::ReservedListOp2() { return kStatusOk; }

// Limits later insertions only; rows already there stay. With 12 rows and a new maximum of 10,
// FreeRows gives -2.
StatusCode TMCListBox::SetMaxRows(int32_t maximum)
{
    maxRows_ = maximum;
    return kStatusOk;
}

int32_t TMCListBox::FreeRows() { return maxRows_ - RowCount(); }

// Turning the boxes on unchecks every existing line. Turning them off stores an empty value as the
// check state, since Qt draws a box for an item as soon as it has any state, even unchecked.
StatusCode TMCListBox::SetCheckboxes(bool on)
{
    QTreeWidget* view = ViewOf(window_, item_);
    if (view == nullptr) return kStatusOk;
    view->setProperty("vtCheckboxes", on);
    for (int line = 0; line < view->topLevelItemCount(); ++line) {
        QTreeWidgetItem* entry = view->topLevelItem(line);
        if (on)
            entry->setCheckState(0, Qt::Unchecked);
        else
            entry->setData(0, Qt::CheckStateRole, QVariant());
    }
    return kStatusOk;
}

StatusCode TMCListBox::SetRowChecked(int32_t row, bool on)
{
    QTreeWidget* view = ViewOf(window_, item_);
    if (view == nullptr) return kStatusIllegalArgument;
    if (row < 0 || row >= RowCount()) return kStatusOk;
    for (int32_t line = 0; line < LinesPerRow(); ++line)
        view->topLevelItem(row * LinesPerRow() + line)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    return kStatusOk;
}

bool TMCListBox::IsRowChecked(int32_t row)
{
    QTreeWidget* view = ViewOf(window_, item_);
    if (view == nullptr || row < 0 || row >= RowCount()) return false;
    return view->topLevelItem(row * LinesPerRow())->checkState(0) == Qt::Checked;
}

int32_t TMCListBox::ReservedListHandler() { return 0; }

// A row past the end is created, as in SetCellText, so an image can be set before the text. Only
// one row is appended, and the image goes to that one, whatever number was asked for.
StatusCode TMCListBox::SetRowImage(int32_t row, int32_t image)
{
    QTreeWidget* view = ViewOf(window_, item_);
    if (view == nullptr || row < 0) return kStatusOk;
    if (row >= RowCount()) {
        const StatusCode status = InsertRow(RowCount());
        if (status != kStatusOk) return status;
        row = RowCount() - 1;
    }
    view->topLevelItem(row * LinesPerRow())->setData(0, kControlImageRole, image);
    return kStatusOk;
}

// ---- TListBox ----------------------------------------------------------------

namespace {

// Builds a line with its text and bytes already in step. The caller must put it into a list, which
// then owns it.
QListWidgetItem* NewListLine(const char* text)
{
    const std::string bytes = text != nullptr ? text : "";
    auto* line = new QListWidgetItem(UiTextToQt(bytes));
    line->setData(kControlBytesRole, QByteArray::fromStdString(bytes));
    return line;
}

} // namespace

StatusCode TListBox::Clear()
{
    if (QListWidget* list = ListOf(window_, item_)) {
        Muted muted(window_);
        list->clear();
    }
    return kStatusOk;
}

StatusCode TListBox::AddRow(const char* text)
{
    QListWidget* list = ListOf(window_, item_);
    if (list == nullptr) return kStatusOk;
    if (list->count() >= maxRows_) return kStatusSwatchelFull;
    Muted muted(window_);
    list->addItem(NewListLine(text));
    return kStatusOk;
}

StatusCode TListBox::DeleteRow(int32_t row)
{
    QListWidget* list = ListOf(window_, item_);
    if (list == nullptr || row < 0 || row >= list->count()) return kStatusOk;
    Muted muted(window_);
    delete list->takeItem(row);
    return kStatusOk;
}

// Where several lines can be selected, only the given one changes. Otherwise selecting goes
// through the current row, and on = false sets it to -1, which clears the selection whichever row
// was named.
StatusCode TListBox::SelectRow(int32_t row, bool on)
{
    QListWidget* list = ListOf(window_, item_);
    if (list == nullptr) return kStatusOk;
    Muted muted(window_);
    if (list->selectionMode() == QAbstractItemView::ExtendedSelection ||
        list->selectionMode() == QAbstractItemView::MultiSelection) {
        if (QListWidgetItem* line = list->item(row)) line->setSelected(on);
    } else {
        list->setCurrentRow(on ? row : -1);
    }
    return kStatusOk;
}

bool TListBox::IsRowSelected(int32_t row)
{
    QListWidget* list = ListOf(window_, item_);
    QListWidgetItem* line = list != nullptr ? list->item(row) : nullptr;
    return line != nullptr && line->isSelected();
}

int32_t TListBox::RowCount()
{
    QListWidget* list = ListOf(window_, item_);
    return list != nullptr ? list->count() : 0;
}

StatusCode TListBox::SetRowText(int32_t row, const char* text)
{
    QListWidget* list = ListOf(window_, item_);
    if (list == nullptr) return kStatusOk;
    Muted muted(window_);
    // The line is replaced as a whole, so text and bytes both come fresh from NewListLine. The
    // taken line has left the list and is deleted here.
    delete list->takeItem(row);
    list->insertItem(row, NewListLine(text));
    return kStatusOk;
}

StatusCode TListBox::InsertRow(int32_t row)
{
    QListWidget* list = ListOf(window_, item_);
    if (list == nullptr) return kStatusOk;
    if (list->count() >= maxRows_) return kStatusSwatchelFull;
    Muted muted(window_);
    list->insertItem(row, NewListLine(""));
    return kStatusOk;
}

int32_t TListBox::SetColumns(int32_t, const int32_t*, const char* const*) { return 0; }

// The list box has a single column, so the column number is ignored. An empty line gives
// kStatusGeneralError just like a missing one, and the buffer is not written in either case.
StatusCode TListBox::GetCellText(int32_t row, int32_t, char* buffer, size_t size)
{
    QListWidget* list = ListOf(window_, item_);
    QListWidgetItem* line = list != nullptr ? list->item(row) : nullptr;
    if (line == nullptr) return kStatusGeneralError;
    const std::string bytes = BytesOf(line->data(kControlBytesRole), line->text());
    if (bytes.empty()) return kStatusGeneralError;
    CopyCut(bytes, buffer, size);
    return kStatusOk;
}

// Any row past the end is appended: setting row 9 of a list with 3 rows creates row 3, subject to
// the limit in AddRow.
StatusCode TListBox::SetRow(int32_t row, const char* text)
{
    if (row < RowCount()) return SetRowText(row, text);
    return AddRow(text);
}

// ---- TButton -----------------------------------------------------------------

OwnerDrawButton::OwnerDrawButton(QWidget* parent) : QAbstractButton(parent) {}

void OwnerDrawButton::paintEvent(QPaintEvent*)
{
    auto* dialog = dynamic_cast<DialogWindow*>(parentWidget());
    if (dialog == nullptr) return;
    // The dialog's control paints into the backing image; the button shows
    // its part of it.
    const int32_t item = dialog->ItemNumberOf(this);
    // Raised only while the owner draws the item, and lowered by the same amount directly
    // afterwards, so the two lines must keep enclosing the call.
    ++dialog->painting;
    if (TDialog* owner = UiDialogOfWindow(dialog->Handle()))
        owner->SubclassProc(kWmDrawItem, static_cast<uintptr_t>(item), 0);
    --dialog->painting;
    QPainter painter(this);
    const QImage& backing = dialog->Backing();
    const qreal ratio = backing.devicePixelRatio();
    // The button's place is in logical pixels, the backing image in device pixels. At a ratio of
    // 2, a button at (10, 20) of 80 by 24 reads from (20, 40) an area of 160 by 48.
    const QRect source(QPointF(geometry().topLeft()).toPoint() * ratio, size() * ratio);
    painter.drawImage(rect(), backing, source);
}

// The button owns its four bitmaps; they are made in SetBitmaps and are not to be deleted
// elsewhere.
TButton::~TButton()
{
    for (UiBitmap& bitmap : bitmaps_) BitmapDelete(bitmap);
}

StatusCode TButton::Attach(TSysDialog* dialog, int16_t item)
{
    const StatusCode status = TControl::Attach(dialog, item);
    if (status != kStatusOk) return status;
    if (TDialog* owner = Dialog()) buttonWindow_ = owner->GetItemWindow(item);
    return kStatusOk;
}

StatusCode TButton::OnPaint(TKelEvent*) { return Draw(); }

// The slots are 0 normal, 1 disabled, 2 pressed and 3 focused, and Draw chooses by these numbers.
// A null name leaves its slot empty. One failed load does not stop the others; the first error is
// the one returned.
StatusCode TButton::SetBitmaps(const char* normal, const char* disabled, const char* pressed, const char* focused,
                               bool noInset, bool noCentring)
{
    const char* names[4] = {normal, disabled, pressed, focused};
    StatusCode result = kStatusOk;
    for (int slot = 0; slot < 4; ++slot) {
        BitmapDelete(bitmaps_[slot]);
        // Emptied before the load, so that a name that is null or fails to load does not leave a
        // pointer to the deleted bitmap behind.
        bitmaps_[slot] = nullptr;
        if (names[slot] == nullptr) continue;
        UiBitmap bitmap = nullptr;
        const StatusCode status = BitmapLoadResource(names[slot], &bitmap, nullptr);
        if (status == kStatusOk)
            bitmaps_[slot] = bitmap;
        else if (result == kStatusOk)
            result = status;
    }
    noInset_ = noInset ? 1 : 0;
    noCentring_ = noCentring ? 1 : 0;
    // Draw changes only the dialog's backing image; the button copies its part from there when it
    // repaints, hence the update after it.
    Draw();
    if (QWidget* widget = UiWidgetOfHandle(buttonWindow_)) widget->update();
    return result;
}

StatusCode TButton::SetBitmapIds(int32_t normal, int32_t disabled, int32_t pressed, int32_t focused, bool noInset,
                                 bool noCentring)
{
    const int32_t ids[4] = {normal, disabled, pressed, focused};
    // The strings must live until SetBitmaps returns, because the pointers from nameOf point into
    // them. A number becomes its decimal name, 1200 giving "1200", and 0 stays empty and is passed
    // on as null.
    std::string names[4];
    for (int slot = 0; slot < 4; ++slot)
        if (ids[slot] != 0) names[slot] = std::to_string(ids[slot]);
    auto nameOf = [&names](int slot) { return names[slot].empty() ? nullptr : names[slot].c_str(); };
    return SetBitmaps(nameOf(0), nameOf(1), nameOf(2), nameOf(3), noInset, noCentring);
}

StatusCode TButton::SetPopupMenu(MenuRecord* menu)
{
    // Only the pointer is kept and the destructor does not delete the menu, so it must stay alive
    // for as long as the button may show it.
    popupMenu_ = menu;
    return kStatusOk;
}

MenuRecord* TButton::GetPopupMenu() { return popupMenu_; }

StatusCode TButton::ShowPopupMenu(TKelEvent* event)
{
    TDialog* dialog = Dialog();
    if (popupMenu_ == nullptr || dialog == nullptr) return kStatusOk;
    const GfxPoint where = event != nullptr ? event->GetMouse() : GfxPoint{};
    return dialog->TrackPopupMenu(popupMenu_, &where, 0);
}

int32_t TButton::ReservedButtonHandler() { return 0; }

// Reads the state from the widget, picks a bitmap for it and draws into the dialog's backing
// image. The face is filled each time, so a change to a smaller bitmap leaves nothing of the old
// one behind.
StatusCode TButton::Draw()
{
    auto* widget = qobject_cast<QAbstractButton*>(UiWidgetOfHandle(buttonWindow_));
    TDialog* dialog = Dialog();
    if (widget == nullptr || dialog == nullptr) return kStatusOk;
    pushed_ = widget->isDown() ? 1 : 0;
    focused_ = widget->hasFocus() ? 1 : 0;
    const bool enabled = widget->isEnabled();
    int32_t chosen = -1;
    // Pressed comes first, if it has a bitmap. Otherwise an enabled button takes the normal
    // bitmap, or with the focus the focused one and failing that the normal one. A disabled button
    // without its own bitmap gets -1, and only the face is drawn.
    if (enabled && bitmaps_[2] != nullptr && pushed_ != 0)
        chosen = 2;
    else if (!enabled && bitmaps_[1] != nullptr)
        chosen = 1;
    else if (enabled && bitmaps_[0] != nullptr && focused_ == 0)
        chosen = 0;
    else if (enabled && focused_ != 0)
        chosen = bitmaps_[3] != nullptr ? 3 : bitmaps_[0] != nullptr ? 0 : -1;
    drawnBitmap_ = chosen;
    GfxRect item;
    dialog->GetItemRect(item_, &item);
    // The button's face first: the bitmap may not cover it.
    dialog->SelectPort();
    const GfxColor face = dialog->GetItemBackColor(item_);
    GfxSetForeColor(&face);
    GfxFillRect(&item);
    if (chosen < 0) return kStatusOk;
    QRect target = QRectOf(item);
    // Leaves a border of 2 pixels on each side, so an item of 80 by 24 has 76 by 20 left for the
    // bitmap.
    if (noInset_ == 0) target.adjust(2, 2, -2, -2);
    const QPixmap pixmap = QPixmap::fromImage(bitmaps_[chosen]->image);
    const QSize own = pixmap.deviceIndependentSize().toSize();
    // Only a bitmap smaller in both directions is centred at its own size: 40 by 10 in 76 by 20
    // sits 18 from the left and 5 from the top. Any other is stretched or shrunk to fill the
    // target.
    if (noCentring_ == 0 && own.width() < target.width() && own.height() < target.height())
        target = QRect(target.left() + (target.width() - own.width()) / 2,
                       target.top() + (target.height() - own.height()) / 2, own.width(), own.height());
    DrawBitmapInto(window_, pixmap, target);
    return kStatusOk;
}

// ---- TLightweightControl and pictures ---------------------------------------

TLightweightControl::TLightweightControl() { lightweight_ = 1; }

StatusCode TLightweightControl::Attach(TSysDialog* dialog, int16_t item) { return AttachLightweight(dialog, item, true); }

// Attaches as usual, then gives the items lying on the control its colour as their background. The
// colour is the one held at this moment, so SetColor should come before attaching if those items
// are to match.
StatusCode TLightweightControl::AttachLightweight(TSysDialog* dialog, int16_t item, bool)
{
    const StatusCode status = TControl::Attach(dialog, item);
    if (status != kStatusOk) return status;
    TDialog* owner = Dialog();
    if (owner == nullptr) return kStatusOk;
    // The labels lying on the control blend with it; the control's own item
    // stays clear, so what the control draws shows through it.
    GfxRect area;
    owner->GetItemRect(item_, &area);
    for (int16_t other = 0; other < kDlgItemSlots; ++other) {
        if (other == item_) continue;
        const int32_t kind = owner->GetItemKind(other);
        if (kind != kItemKindButton && kind != kItemKindStatic && kind != kItemKindTrackbar) continue;
        if (owner->GetItemWindow(other) == nullptr) continue;
        GfxRect rect;
        owner->GetItemRect(other, &rect);
        // An item must lie wholly inside, shared edges included. On an area from 0 to 100, one
        // from 90 to 110 keeps its own background.
        if (rect.left >= area.left && rect.top >= area.top && rect.right <= area.right && rect.bottom <= area.bottom)
            owner->SetItemBackColor(other, &color_);
    }
    return kStatusOk;
}

StatusCode TLightweightControl::OnPaint(TKelEvent*) { return Draw(); }

// Stores the colour without repainting; the caller has to invalidate the control to see it.
StatusCode TLightweightControl::SetColor(const GfxColor* color)
{
    if (color == nullptr) return kStatusIllegalArgument;
    color_ = *color;
    return kStatusOk;
}

GfxColor TLightweightControl::GetColor() { return color_; }

// This is the dialog's background, not color_, which the control fills itself with; the default
// dialog colour stands in when there is no dialog.
GfxColor TLightweightControl::GetBackColor()
{
    TDialog* dialog = Dialog();
    return dialog != nullptr ? dialog->GetBackColor() : kUiDefaultDialogColor;
}

StatusCode TLightweightControl::Draw()
{
    TDialog* dialog = Dialog();
    if (dialog == nullptr || !dialog->IsOpen()) return kStatusOk;
    GfxRect rect;
    dialog->GetItemRect(item_, &rect);
    dialog->SelectPort();
    GfxSetForeColor(&color_);
    GfxFillRect(&rect);
    return kStatusOk;
}

TDisplayDataPictureCntrl::~TDisplayDataPictureCntrl() { BitmapDelete(bitmap_); }

// Stretches the picture over the whole item without the colour fill of the base class. The item's
// rectangle is read on each call, so a moved item is drawn in its new place.
StatusCode TDisplayDataPictureCntrl::Draw()
{
    TDialog* dialog = Dialog();
    if (dialog == nullptr || bitmap_ == nullptr) return kStatusOk;
    GfxRect rect;
    dialog->GetItemRect(item_, &rect);
    DrawBitmapInto(window_, QPixmap::fromImage(bitmap_->image), QRectOf(rect));
    return kStatusOk;
}

StatusCode TDisplayDataPictureCntrl::SetBitmap(UiBitmap bitmap)
{
    // The control takes over the bitmap and deletes the one it held. Passing the same bitmap again
    // must not delete it, since it is about to be drawn. Null drops the picture, but Draw then
    // paints nothing over the old one.
    if (bitmap != bitmap_) BitmapDelete(bitmap_);
    bitmap_ = bitmap;
    return Invalidate(true);
}

StatusCode TDisplayDataPictureCntrl::LoadImageData(const FileSpec* file)
{
    if (file == nullptr) return kStatusIllegalArgument;
    ImageBuffer* image = nullptr;
    StatusCode status = ImageFileRead(file, &image, nullptr, 0);
    if (status != kStatusOk) return status;
    // Frees the decoded image on both ways out, also when rendering fails. The control's old
    // picture is untouched until SetBitmap, so a file that cannot be read leaves it on show.
    std::unique_ptr<ImageBuffer, ImageBufferDeleter> holder(image);
    UiBitmap bitmap = nullptr;
    status = ImageBufferRenderBitmap(image, nullptr, window_, &bitmap);
    if (status != kStatusOk) return status;
    return SetBitmap(bitmap);
}

namespace {

// A picture (an image file among the resources, else a bitmap resource)
// scaled to the item's size.
StatusCode LoadFitted(TDialog* dialog, int16_t item, int32_t number, const char* name, UiBitmap* out)
{
    UiBitmap bitmap = nullptr;
    const StatusCode status = BitmapLoad(number, name, nullptr, &bitmap, nullptr);
    if (status != kStatusOk) return status;
    if (dialog != nullptr) {
        GfxRect rect;
        dialog->GetItemRect(item, &rect);
        const QSize size(rect.right - rect.left, rect.bottom - rect.top);
        // The image is scaled once on loading, without keeping its proportions: 200 by 100 for an
        // item of 50 by 50 is squeezed to fit. An item with an empty rectangle, such as a hidden
        // one, keeps the image at its own size, and Draw scales it later.
        if (!size.isEmpty()) bitmap->image = bitmap->image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    *out = bitmap;
    return kStatusOk;
}

} // namespace

// Loads by name, with 0 as the number; LoadResource does the reverse, with a null name. In both, a
// failed load returns its status and leaves the current picture in place.
StatusCode TResourceDataPictureCntrl::LoadFile(const char* name)
{
    if (name == nullptr) return kStatusIllegalArgument;
    UiBitmap bitmap = nullptr;
    const StatusCode status = LoadFitted(Dialog(), item_, 0, name, &bitmap);
    if (status != kStatusOk) return status;
    return SetBitmap(bitmap);
}

StatusCode TResourceDataPictureCntrl::LoadResource(int32_t number)
{
    UiBitmap bitmap = nullptr;
    const StatusCode status = LoadFitted(Dialog(), item_, number, nullptr, &bitmap);
    if (status != kStatusOk) return status;
    return SetBitmap(bitmap);
}

StatusCode TSysPictureCntrl::SetBitmap(UiBitmap bitmap) { return TResourceDataPictureCntrl::SetBitmap(bitmap); }
