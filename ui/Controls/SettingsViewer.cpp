// The property-list viewer and its dialog.
#include "ui/Controls/SettingsViewer.h"

#include "foundation/Objects/KelEvent.h"
#include "foundation/Resources/Languages.h"
#include "foundation/PropertyLists/PListXml.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/MainObj.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Flattens a property list and its nested lists into table rows, and hosts that table in a dialog
// that can also read dropped files and save what it shows. The rows keep bare pointers into the
// list, so a list must be taken out of the control before it is freed while the window is open.
// The dialog frees just the lists it read itself; the owning variant also frees the one it was
// given. All viewers share one save-as chooser.
enum : int16_t { kItemValues = 1 };

// The file types of the save-as choice: property-list text and XML.
constexpr int32_t kTypeText = 5;
constexpr int32_t kTypeXml = 35;

std::unique_ptr<TSelectSaveAsDialog> g_saveAs;

} // namespace

std::string UiKelValueText(int32_t kind, PListValue value)
{
    switch (kind) {
    case kPListString: {
        const char* text = reinterpret_cast<const char*>(value);
        if (text == nullptr) return std::string();
        // "abc", a line break and "def" give "abc...". A first line over the limit is cut there
        // without dots.
        const size_t line = std::strcspn(text, "\r\n");
        if (line > kKelValueTextLimit) return std::string(text, kKelValueTextLimit);
        if (text[line] != '\0') return std::string(text, line) + "...";
        return std::string(text, line);
    }
    case kPListBool: return value != 0 ? "true" : "false";
    case kPListInt: return std::to_string(static_cast<int32_t>(value));
    case kPListList: return std::string();
    case kPListPointer: return "<internal>";
    case kPListBlock: return "<binary>";
    default: return "<?>";
    }
}

// ---- TKelValuesControl -------------------------------------------------------

StatusCode TKelValuesControl::SetupColumns()
{
    static const int32_t kWidths[] = {50, 50};
    static const char* const kTitles[] = {"Key", "Value"};
    SetColumns(2, kWidths, kTitles);
    if (list_ == nullptr) return kStatusOk;
    return SetList(list_);
}

// Without a window the list is just remembered, and SetupColumns fills the rows later.
StatusCode TKelValuesControl::SetList(PropertyList* list)
{
    list_ = list;
    if (window_ == nullptr) return kStatusOk;
    Clear();
    rows_.clear();
    if (list == nullptr) return kStatusOk;
    int32_t next = 0;
    return FillRows(0, list, 0, 0, &next);
}

StatusCode TKelValuesControl::SetRow(int32_t row, PropertyList* list, int32_t index, int32_t depth)
{
    if (list == nullptr || row < 0 || index < 0 || index >= list->count) return kStatusIllegalArgument;
    const PListItem& entry = list->items[index];
    // An item at depth 2 is indented by four blanks.
    const std::string key = std::string(static_cast<size_t>(2 * depth), ' ') + (entry.key != nullptr ? entry.key : "");
    StatusCode status = SetCellText(row, 0, key.c_str());
    if (status == kStatusOk) status = SetCellText(row, 1, UiKelValueText(entry.kind, entry.value).c_str());
    if (status != kStatusOk) return status;
    // The table grows a hundred records beyond the row it has to hold.
    if (static_cast<size_t>(row) >= rows_.size()) rows_.resize(static_cast<size_t>(row) + 100);
    rows_[static_cast<size_t>(row)] = RowRecord{list, index};
    return kStatusOk;
}

// Nested calls advance row itself, so the next item continues below the nested block. For A, B
// holding C and D, then E, the call for B starts at row 2 and leaves row at 4 for E. A null nested
// list adds no rows; a list must not contain itself, or the recursion would not end.
StatusCode TKelValuesControl::FillRows(int32_t row, PropertyList* list, int32_t index, int32_t depth,
                                       int32_t* nextRow)
{
    StatusCode status = kStatusOk;
    for (int32_t item = index; list != nullptr && item < list->count && status == kStatusOk; ++item) {
        status = SetRow(row, list, item, depth);
        if (status != kStatusOk) break;
        ++row;
        if (list->items[item].kind == kPListList)
            status = FillRows(row, reinterpret_cast<PropertyList*>(list->items[item].value), 0, depth + 1, &row);
    }
    if (nextRow != nullptr) *nextRow = row;
    return status;
}

// Rows out of range, and spare records not yet filled, give a null list, so test that before using
// the index.
TKelValuesControl::RowRecord TKelValuesControl::GetRowRecord(int32_t row) const
{
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return RowRecord{};
    return rows_[static_cast<size_t>(row)];
}

// ---- TKelValuesDialog --------------------------------------------------------

TSelectSaveAsDialog* UiKelValuesSaveAsChooser() { return g_saveAs.get(); }

TKelValuesDialog::TKelValuesDialog()
{
    SetDialogNumber(kKelValuesDialog);
    AddFlags(kDlgCloseEnabled);
    LaysOutItsItems();
    if (g_saveAs == nullptr) {
        static const int32_t kTypes[] = {kTypeText, kTypeXml};
        g_saveAs = std::make_unique<TSelectSaveAsDialog>();
        g_saveAs->Setup(LangGetString(1103), LangGetString(14615), 2, kTypes, -1, nullptr, nullptr,
                        "ColorDialogSaveAs", UiMainPrefs());
    }
}

// list_ is left alone unless it is the dropped list, as it belongs to the caller.
TKelValuesDialog::~TKelValuesDialog() { PListFree(dropped_, true); }

namespace {

// A values window that owns the list it shows.
class TOwningValuesDialog : public TKelValuesDialog {
public:
    explicit TOwningValuesDialog(PropertyList* list) : owned_(list) {}
    ~TOwningValuesDialog() override { PListFree(owned_, true); }

private:
    // Kept until the window goes, even when a dropped file has replaced it on screen.
    PropertyList* owned_;
};

} // namespace

StatusCode UiShowValuesWindow(PropertyList* list, const char* title)
{
    if (list == nullptr) return kStatusIllegalArgument;
    auto* window = new (std::nothrow) TOwningValuesDialog(list);
    if (window == nullptr) {
        PListFree(list, true);
        return kStatusOutOfMemory;
    }
    // Set before Create, so that OnInitDialog finds the list and fills the table.
    StatusCode status = window->SetValues(list);
    if (status == kStatusOk) status = window->Create(kDlgDeleteWhenClosed, nullptr, 0);
    if (status != kStatusOk) {
        // The window owns the list by now; freeing the list here as well would free it twice.
        window->Release();
        return status;
    }
    return window->SetTitle(title);
}

StatusCode TKelValuesDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    control_.Attach(this, kItemValues);
    control_.SetupColumns();
    AcceptFiles(true);
    if (list_ != nullptr) control_.SetList(list_);
    return status;
}

StatusCode TKelValuesDialog::OnResize()
{
    StretchItem(kItemValues, 3);
    return TDialog::OnResize();
}

StatusCode TKelValuesDialog::SetValues(PropertyList* list)
{
    // A list read from a dropped file goes once another list replaces it.
    if (dropped_ != nullptr && list != dropped_) {
        // The rows point into the dropped list, so they are cleared before it is freed. For the
        // same reason the new list must not be a part of the dropped one.
        if (IsOpen()) control_.SetList(nullptr);
        PListFree(dropped_, true);
        dropped_ = nullptr;
    }
    list_ = list;
    if (IsOpen()) return control_.SetList(list);
    return kStatusOk;
}

StatusCode TKelValuesDialog::HandleDroppedFile(TKelEvent*, const char* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    PropertyList* read = PListCreate();
    if (read == nullptr) return kStatusOutOfMemory;
    // Read into a separate list first, so a file that cannot be read leaves the shown list in
    // place.
    const StatusCode status = PListReadFromFile(read, path);
    if (status != kStatusOk) {
        PListFree(read, true);
        return status;
    }
    // Frees the previously dropped list while dropped_ still points to it. dropped_ is then set
    // before the second call, which sees the same list and does not free it.
    SetValues(nullptr);
    dropped_ = read;
    return SetValues(read);
}

bool TKelValuesDialog::IsCommandEnabled(TKelEvent* event)
{
    if (event != nullptr && event->GetCommandCode() == kCmdSaveAs) return list_ != nullptr;
    return TDialog::IsCommandEnabled(event);
}

StatusCode TKelValuesDialog::DoCommand(TKelEvent* event, int32_t commandCode)
{
    if (commandCode == kCmdSaveAs) return SaveAs();
    return TDialog::DoCommand(event, commandCode);
}

StatusCode TKelValuesDialog::SaveAs()
{
    TSelectSaveAsDialog* chooser = g_saveAs.get();
    if (chooser == nullptr || list_ == nullptr) return kStatusIllegalArgument;
    char title[256];
    GetTitle(title, sizeof title);
    // The window title is the proposed path. It is set each time because the chooser is shared and
    // may hold another viewer's choice.
    chooser->SetPath(title);
    const StatusCode status = chooser->Choose();
    if (status != kStatusOk) return status;
    if (chooser->GetType() == kTypeXml) return PListWriteXmlFile(list_, chooser->GetPath(), "gradation");
    return PListWriteToFile(list_, chooser->GetPath());
}
