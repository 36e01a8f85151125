// Controls: framework objects attached to one item of one dialog. Windowed
// controls give typed access to the item's own widget (combo box, list view,
// list box, owner-drawn button); lightweight controls have no window of their
// own and draw on the dialog's surface inside their item (progress bar,
// coloured area, picture). Every control is a TKelObject, so the dialog finds
// the controls of its window by walking the object chain. Entry numbers of
// combo boxes are 1-based: 0 means no entry.
#pragma once
#include "foundation/Files/FileSpec.h"
#include "foundation/Objects/ObjectChain.h"
#include "ui/Windows/Bitmaps.h"
#include "ui/Windows/UiTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TSysDialog;
class TDialog;
struct MenuRecord;

// The fixed palette's system colours.
inline constexpr GfxColor kUiWindowColor{255, 255, 255};
inline constexpr GfxColor kUiWindowTextColor{0, 0, 0};
inline constexpr GfxColor kUiHighlightColor{10, 36, 106};
inline constexpr GfxColor kUiHighlightTextColor{255, 255, 255};
inline constexpr GfxColor kUiGrayTextColor{128, 128, 128};

class TControl : public TKelObject {
public:
    TControl() = default;

    // True when the window is null or the control's window, and the item is
    // 0 or the control's item.
    virtual bool IsItem(UiWindow window, int16_t item);
    // 20003 without a dialog.
    virtual StatusCode Attach(TSysDialog* dialog, int16_t item);
    virtual int16_t GetItem();
    // Now: paints at once; otherwise the dialog invalidates the item.
    virtual StatusCode Invalidate(bool now);
    virtual void SetLightweight(bool flag);
    virtual bool IsLightweight();
    virtual int32_t ReservedControlQuery();
    virtual StatusCode SetVisible(bool on);
    virtual bool IsVisible();
    virtual bool IsEnabled();
    virtual StatusCode SetEnabled(bool on);

    TSysDialog* GetDialog() const { return dialog_; }
    UiWindow GetWindow() const { return window_; }

protected:
    // The dialog as a TDialog, null when it is none.
    TDialog* Dialog() const;

    TSysDialog* dialog_ = nullptr;
    UiWindow window_ = nullptr;
    int16_t item_ = 0;
    uint32_t lightweight_ = 0;
    uint32_t visible_ = 1;
    GfxRect savedRect_{};
};

// Occupies an item (for the chain and the tooltip) and does nothing else.
class TDummyControl : public TControl {};

// The item data bit of a separator or a disabled chooser entry.
inline constexpr uint32_t kChooserEntryDisabled = 1;
// A separator entry is this many '-' characters.
inline constexpr size_t kChooserSeparatorLength = 106;

// A combo box.
class TChooser : public TControl {
public:
    TChooser() = default;
    // TControl's, then FitDropDown.
    StatusCode Attach(TSysDialog* dialog, int16_t item) override;

    virtual StatusCode Clear();
    virtual int32_t Count();
    // Sets the entry height, empties the list and, with the fit flag, lets the
    // dropped list show up to ten entries.
    virtual StatusCode FitDropDown();
    // A null or empty text appends a separator.
    virtual StatusCode AddItem(const char* text);
    virtual StatusCode SetItemText(int32_t entry, const char* text);
    virtual StatusCode EnableItem(int32_t entry, bool on);
    // 0 clears the selection.
    virtual StatusCode SetSelection(int32_t entry);
    virtual int32_t GetSelection();
    // 20002 for a null text or when no entry's whole text equals it.
    virtual StatusCode SelectByText(const char* text);
    // 21201 for no such entry, 21002 when the text does not fit.
    virtual StatusCode GetItemText(int32_t entry, char* buffer, size_t size);
    virtual StatusCode GetSelectedText(char* buffer, size_t size);
    // The first entry whose text equals the text byte for byte; -1 for none.
    virtual int32_t FindItem(const char* text);

    void SetFitDropDown(bool on) { fitDropDown_ = on ? 1 : 0; }
    // How many entries the dropped list shows (set by FitDropDown).
    int32_t VisibleEntries();

protected:
    uint32_t fitDropDown_ = 1;
};

// Appends each component name to the chooser (a ComponentForEach callback).
int32_t ComponentAddToChooser(void* chooser, const char* name, const char* category);

// A bar drawn on the dialog's surface inside its item.
class TProgressBar : public TControl {
public:
    StatusCode OnPaint(TKelEvent* event) override;

    virtual StatusCode SetMaximum(uint32_t maximum);
    // Redraws when forced, when the value fell or when it rose by more than
    // 0.1 % of the maximum since the last drawing; a maximum of 0 draws an
    // empty bar.
    virtual StatusCode SetValue(uint32_t value, bool force);
    virtual uint32_t GetMaximum();
    virtual uint32_t GetValue();
    virtual StatusCode SetCancelled(bool flag);

    // SetValue (no force); 20002 once the bar's cancelled flag is set.
    static StatusCode Step(TProgressBar* bar, uint32_t value);
    uint32_t GetDrawnValue() const { return drawn_; }
    int32_t GetDrawCount() const { return drawCount_; }

protected:
    void Draw();

    uint32_t maximum_ = 0xffff;
    uint32_t value_ = 0;
    uint32_t cancelled_ = 0;
    int16_t inset_ = 1;
    uint32_t drawn_ = 0;
    int32_t drawCount_ = 0;
};

// A report-mode list view: rows of tab-separated cells.
class TMCListBox : public TControl {
public:
    StatusCode Attach(TSysDialog* dialog, int16_t item) override;

    virtual StatusCode Clear();
    virtual StatusCode AddRow(const char* text);
    virtual StatusCode DeleteRow(int32_t row);
    virtual int32_t GetFirstSelected();
    virtual StatusCode SelectRow(int32_t row, bool on);
    virtual StatusCode SelectAll(bool on);
    virtual StatusCode DeselectAll();
    virtual bool IsRowSelected(int32_t row);
    virtual StatusCode SetFullRowSelect(bool on);
    virtual int32_t RowCount();
    // Splits the text at tabs (a run of tabs is one separator) into the
    // columns (pieces beyond the last column are dropped); 20003 for null.
    virtual StatusCode SetRowText(int32_t row, const char* text);
    // 20603 when the maximum row count is reached.
    virtual StatusCode InsertRow(int32_t row);
    // Widths in percent of the item width (85 each without widths); the count.
    virtual int32_t SetColumns(int32_t count, const int32_t* widths, const char* const* titles);
    // Column 0 of a row at or beyond the count inserts a row (20603 when full).
    virtual StatusCode SetCellText(int32_t row, int32_t column, const char* text);
    // 20001 when there is no such cell.
    virtual StatusCode GetCellText(int32_t row, int32_t column, char* buffer, size_t size);
    virtual StatusCode ReservedListOp1();
    virtual StatusCode ReservedListOp2();
    virtual StatusCode SetMaxRows(int32_t maximum);
    virtual int32_t FreeRows();
    virtual StatusCode SetCheckboxes(bool on);
    // 20003 when not attached.
    virtual StatusCode SetRowChecked(int32_t row, bool on);
    virtual bool IsRowChecked(int32_t row);
    virtual int32_t ReservedListHandler();
    virtual StatusCode SetRowImage(int32_t row, int32_t image);

    // Row n is list lines 2n and 2n + 1.
    void SetTwoLinesPerRow(bool on) { twoLines_ = on ? 1 : 0; }
    int32_t ColumnCount() const { return columns_; }

protected:
    // The number of list lines of a row, and its first line.
    int32_t LinesPerRow() const { return twoLines_ != 0 ? 2 : 1; }
    int32_t LineCount();

    int32_t maxRows_ = 9999999;
    int32_t columns_ = 1;
    uint32_t twoLines_ = 0;
};

// A plain list box behind the list-view interface.
class TListBox : public TMCListBox {
public:
    StatusCode Clear() override;
    StatusCode AddRow(const char* text) override;
    StatusCode DeleteRow(int32_t row) override;
    StatusCode SelectRow(int32_t row, bool on) override;
    bool IsRowSelected(int32_t row) override;
    int32_t RowCount() override;
    StatusCode SetRowText(int32_t row, const char* text) override;
    StatusCode InsertRow(int32_t row) override;
    int32_t SetColumns(int32_t count, const int32_t* widths, const char* const* titles) override;
    StatusCode GetCellText(int32_t row, int32_t column, char* buffer, size_t size) override;
    // SetRowText below the count, else appends (20603 when full).
    virtual StatusCode SetRow(int32_t row, const char* text);
};

// An owner-drawn push button that shows one of four bitmaps.
class TButton : public TControl {
public:
    ~TButton() override;
    StatusCode Attach(TSysDialog* dialog, int16_t item) override;
    StatusCode OnPaint(TKelEvent* event) override;

    // Bitmap resource names (null for none); each replaces the old one.
    virtual StatusCode SetBitmaps(const char* normal, const char* disabled, const char* pressed, const char* focused,
                                  bool noInset, bool noCentring);
    virtual StatusCode SetBitmapIds(int32_t normal, int32_t disabled, int32_t pressed, int32_t focused, bool noInset,
                                    bool noCentring);
    virtual StatusCode SetPopupMenu(MenuRecord* menu);
    virtual MenuRecord* GetPopupMenu();
    virtual StatusCode ShowPopupMenu(TKelEvent* event);
    virtual int32_t ReservedButtonHandler();
    virtual StatusCode Draw();

    // Which bitmap the last drawing showed: 0 normal, 1 disabled, 2 pressed,
    // 3 focused, -1 none.
    int32_t GetDrawnBitmap() const { return drawnBitmap_; }

protected:
    UiBitmap bitmaps_[4] = {};
    UiWindow buttonWindow_ = nullptr;
    uint32_t pushed_ = 0;
    uint32_t focused_ = 0;
    uint32_t noInset_ = 0;
    uint32_t noCentring_ = 0;
    MenuRecord* popupMenu_ = nullptr;
    int32_t drawnBitmap_ = -1;
};

// A coloured area drawn by the dialog; the labels lying on it take its colour.
class TLightweightControl : public TControl {
public:
    TLightweightControl();
    StatusCode Attach(TSysDialog* dialog, int16_t item) override;
    StatusCode OnPaint(TKelEvent* event) override;

    virtual StatusCode AttachLightweight(TSysDialog* dialog, int16_t item, bool flag);
    virtual StatusCode SetColor(const GfxColor* color);
    virtual GfxColor GetColor();
    virtual GfxColor GetBackColor();
    virtual StatusCode Draw();

protected:
    GfxColor color_ = kUiDefaultDialogColor;
};

// A picture stretched into its item.
class TDisplayDataPictureCntrl : public TLightweightControl {
public:
    ~TDisplayDataPictureCntrl() override;
    StatusCode Draw() override;
    // Deletes the old bitmap, keeps the new one and paints.
    virtual StatusCode SetBitmap(UiBitmap bitmap);
    // A picture file read by the image readers and shown; 20003 for no file,
    // else the reader's status (the old bitmap then stays).
    StatusCode LoadImageData(const FileSpec* file);
    UiBitmap GetBitmap() const { return bitmap_; }

protected:
    UiBitmap bitmap_ = nullptr;
};

// A picture loaded from the resources, fitted to the item.
class TResourceDataPictureCntrl : public TDisplayDataPictureCntrl {
public:
    // A loading failure keeps the old bitmap and answers the loader's status.
    virtual StatusCode LoadFile(const char* name);
    virtual StatusCode LoadResource(int32_t number);
};

class TSysPictureCntrl : public TResourceDataPictureCntrl {
public:
    StatusCode SetBitmap(UiBitmap bitmap) override;
};

// The first control of the chain whose IsItem (window, item) holds; null
// when none.
TControl* UiFindControl(UiWindow window, int16_t item);
// Every control of the chain attached to the window, in chain order.
std::vector<TControl*> UiControlsOf(UiWindow window);
