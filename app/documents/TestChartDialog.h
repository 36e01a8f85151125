// TTestChartDialog: the window every document opens in. A colour-document
// window with patch editing, plus a selection of patches and the mouse tools
// on the grid (drag-selecting, moving a block of patches), selection editing,
// the Tab zoom, file drops that open or attach data, and, as its command
// handler, the filter registry and saved filters. The data tools of the
// Tools menu are operations bound by the code that builds them; a tool not
// bound yet is not enabled.
#pragma once
#include "app/documents/VSColorDialog.h"

#include <vector>

class TTestChartDialog;
class THistogramDisplay;

// A data tool of the window (sort, scope, histogram ...): its status.
using TestChartOperation = StatusCode (*)(TTestChartDialog* window, intptr_t argument);
// Binds the operation of a command (null unbinds).
void TestChartBindOperation(int32_t command, TestChartOperation operation);
TestChartOperation TestChartGetOperation(int32_t command);

// What the enabling of the window's commands depends on.
struct TestChartState {
    bool filter = false;      // F: a filter is attached
    bool spectral = false;    // S: the document's type is 'spkt'
    bool document = false;    // D: a document is shown
    bool mainSet = false;     // M: it has a main data set
    bool rectangle = false;   // R: its layout is a full rectangle
    bool knownLayout = false; // K: a known chart layout (928/38, 264/19, 288/22)
    bool colorimetric = false; // C
    bool reference = false;   // a second (reference) data set
    int32_t selected = 0;     // N
    ColorDataType type = 0;
};
// Whether the command is enabled in that state; handled receives whether the
// window's table decides it at all (else the colour-document window does).
bool TestChartCommandEnabled(int32_t command, const TestChartState& state, bool* handled);

class TTestChartDialog : public TVSColorDialog {
public:
    TTestChartDialog();
    ~TTestChartDialog() override;

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    bool IsCommandEnabled(TKelEvent* event) override;
    StatusCode OnMouseDown(TKelEvent* event) override;
    StatusCode OnMouseMove(TKelEvent* event) override;
    StatusCode OnMouseUp(TKelEvent* event) override;
    StatusCode OnKeyDown(TKelEvent* event) override;
    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode Close() override;
    bool AgreeToQuit() override;
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;
    StatusCode GetPatchValueText(int32_t index, char* text, size_t size) override;
    StatusCode DrawPatch(int32_t index) override;
    StatusCode PaintPatches() override;
    StatusCode EraseGrid() override;
    // After the comparisons, the document-information window and every open
    // histogram window of the document follow the change.
    void NoteContentChanged() override;
    StatusCode SetDocument(THandleColor* document) override;
    StatusCode RunFilter() override;
    StatusCode UndoFilter() override;
    StatusCode EditPatch(bool doubleClick) override;
    StatusCode CopyAndClear() override;
    StatusCode CopyToClipboard() override;

    virtual StatusCode Duplicate();
    virtual StatusCode UnsupportedCommand();
    virtual StatusCode RunTestFilter();
    virtual StatusCode TestItem();
    // The filter of a registry command, attached to this window.
    virtual StatusCode CreateFilter(int32_t command, intptr_t argument);
    // A saved filter (property-list text naming a transform) applied to the
    // document without a filter window.
    virtual StatusCode ApplySavedFilter(const char* text);
    virtual StatusCode SwitchToReference(bool query);
    virtual StatusCode DeleteSelected();
    virtual StatusCode RenameSelected();
    virtual StatusCode CopySelection();
    virtual StatusCode PasteSelection();
    virtual StatusCode RotateSelection();
    // 20002 for an index outside the selection block.
    virtual StatusCode SetSelected(int32_t index, bool on);
    virtual StatusCode IsSelected(int32_t index, bool* on);
    virtual StatusCode LayoutGridZoomed();

    // The selection block follows the patch count (all marks cleared when it
    // changes).
    void FitSelection();
    void ClearSelection();
    // The number of marked patches (kept, not counted).
    int32_t SelectedCount() const;
    bool IsZoomed() const { return zoomed_ != 0; }
    // The enabling state of the window now.
    TestChartState State();
    // The distance reference of the value texts (ten values, shared).
    static double* DistanceReference();
    // A histogram window that follows this window's document from now on,
    // beside any opened before. Each is held (not owned) until it is found
    // closed, so that a closed one's address never stands for another window.
    void AddHistogramWindow(THistogramDisplay* window);
    // The open histogram windows of the document, oldest first.
    std::vector<THistogramDisplay*> HistogramWindows() const;
    // The one opened last that is still open, or null.
    THistogramDisplay* HistogramWindow() const;
    bool IsRotating() const { return rotating_ != 0; }
    // The data tools change the document and lay the grid out anew.
    using TVSColorDialog::Rebuild;

protected:
    // The window's own commands and the bound data tools; DoCommand runs
    // those that change the content in place as one change (ChangeContent).
    StatusCode DispatchCommand(TKelEvent* event, int32_t commandCode);

    // The mouse tools: one drag at a time, driven by press, move and release.
    enum class Drag { None, Select, Move };
    StatusCode StartDragSelect();
    void DragSelectTo(int32_t index);
    // Sets the marks of the patches of a rectangle of layout coordinates
    // (smallest and largest first and second coordinates) as a block.
    void MarkRectangle(int32_t first0, int32_t second0, int32_t first1, int32_t second1, bool on);
    // Has a change of marks painted: the area it covers (null: anywhere).
    void InvalidateMarks(const GfxRect* area);
    // Draws the outline of the marked pixels of a picture over the picture.
    void DrawPictureMarks(int64_t width);
    StatusCode StartBlockMove(int32_t index);
    void BlockMoveTo(int32_t index);
    StatusCode FinishBlockMove();
    int32_t PatchUnderMouse();
    // The smallest and largest layout coordinates of the selection; false
    // without selection or when it does not fill that rectangle.
    bool SelectionRectangle(int32_t* first0, int32_t* second0, int32_t* first1, int32_t* second1);
    // The marks of a picture lie in rows of its width (its pixel (x, y) is
    // patch y × width + x): the width, or 0 for a document laid out otherwise.
    int64_t PictureRowLength();
    // SelectionRectangle over the rows of a picture's marks.
    bool PictureSelectionRectangle(int64_t width, int32_t* first0, int32_t* second0, int32_t* first1,
                                   int32_t* second1);
    // Exchanges two patches (values, spectra, names, marks).
    void ExchangePatches(int32_t a, int32_t b);
    StatusCode ToggleZoom();

    // Turns the 3-D view while the button is held (and on, after release).
    StatusCode RotateView(TKelEvent* event);

    // Lets go of the histogram windows that have closed.
    void ForgetClosedHistograms();

    std::vector<THistogramDisplay*> histograms_; // held, not owned; re-checked before use
    uint32_t rotating_ = 0;
    std::vector<uint8_t> marks_; // one per patch, non-zero: selected
    // The number of non-zero marks, kept with every change of them: the
    // enabling asks for it item by item, and a picture has millions of marks.
    int32_t selectedCount_ = 0;
    uint32_t zoomed_ = 0;
    GfxRect savedRect_{};
    Drag drag_ = Drag::None;
    int32_t dragStart_ = -1;
    int32_t dragLast_ = -1;
    bool dragSelecting_ = true;
};
