// A viewer of any property list: TKelValuesControl shows the tree in a
// two-column list view, one row per key, nested lists indented under their
// key; TKelValuesDialog hosts it, shows a list handed to it or a property-list
// file dropped onto it, and saves the shown list as property-list text or XML.
#pragma once
#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int16_t kKelValuesDialog = 894;
// The save-as command.
inline constexpr int32_t kCmdSaveAs = 205;
// A value's text is at most this long.
inline constexpr size_t kKelValueTextLimit = 1020;

// The value text of an item of a kind: a string up to its first line break
// ("..." marks the cut), "true"/"false", the integer, nothing for a nested
// list, "<internal>", "<binary>", "<?>".
std::string UiKelValueText(int32_t kind, PListValue value);

class TKelValuesControl : public TMCListBox {
public:
    ~TKelValuesControl() override = default;

    // Two columns of half the width, "Key" and "Value"; fills the rows when
    // a list is set.
    virtual StatusCode SetupColumns();
    // The list (not owned); fills the rows when attached.
    virtual StatusCode SetList(PropertyList* list);
    // Two blanks per depth and the key, and the value text.
    virtual StatusCode SetRow(int32_t row, PropertyList* list, int32_t index, int32_t depth);
    // The items from index on, each nested list right under its key; the next
    // free row goes to nextRow.
    virtual StatusCode FillRows(int32_t row, PropertyList* list, int32_t index, int32_t depth, int32_t* nextRow);

    // Which item of which list a row shows.
    struct RowRecord {
        PropertyList* list = nullptr;
        int32_t index = 0;
    };
    RowRecord GetRowRecord(int32_t row) const;
    PropertyList* GetList() const { return list_; }

private:
    PropertyList* list_ = nullptr;
    std::vector<RowRecord> rows_;
};

class TKelValuesDialog : public TDialog {
public:
    TKelValuesDialog();
    ~TKelValuesDialog() override;

    StatusCode OnInitDialog() override;
    StatusCode OnResize() override;
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;
    bool IsCommandEnabled(TKelEvent* event) override;
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;

    // The list to show (not owned).
    virtual StatusCode SetValues(PropertyList* list);
    // Asks for a file and writes the shown list to it: XML with the root
    // "gradation" for the XML type, else property-list text. 20002 when
    // cancelled.
    virtual StatusCode SaveAs();

    PropertyList* GetValues() const { return list_; }
    TKelValuesControl* Control() { return &control_; }

private:
    TKelValuesControl control_;
    PropertyList* list_ = nullptr;
    // The list read from the last dropped file, owned.
    PropertyList* dropped_ = nullptr;
};

// Shows a list in a new modeless values window under a title. The window
// owns the list and frees it when it goes; when no window can be made the
// list is freed here.
StatusCode UiShowValuesWindow(PropertyList* list, const char* title);

// The save-as choice the viewers share (made by the first viewer).
class TSelectSaveAsDialog* UiKelValuesSaveAsChooser();
