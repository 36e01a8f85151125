// The colour views: TBasicColorDlg shows one colour document as a grid of
// patches laid out as its chart, in display colours, with a caption, a
// read-out of the selected patch and plate drawing; TViewColorDlg adds an
// RGB cache for fast repainting, a display bitmap for picture documents and
// a plane view of the patches projected from their colour coordinates. The
// document windows, statistics and measurement dialogs derive from them.
//
// Display colours go through one process-wide Lab-to-display match built
// from the main display's profile on first use (and, for pictures, one
// precalculated table of it); a display without a usable profile leaves the
// views on plain colour conversion.
#pragma once
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Adaptation/ChromaticAdaptation.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "ui/Windows/Bitmaps.h"
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/Dialog.h"

#include <cstddef>
#include <cstdint>

struct IccMatch;
struct IccPrecalc;
struct NumCamera;
class TPlateControl;

// The dialog template of the plain colour view.
inline constexpr int16_t kColorDialogTemplate = 340;
// Documents with more patches than this get no RGB cache.
inline constexpr int32_t kColorRGBCacheLimit = 25000;
// The side of a patch square in the plane view.
inline constexpr int32_t kPlaneSquareSize = 6;
// Language text of the caption's patch count ("Patches").
inline constexpr int32_t kTextPatches = 29010;
// Language text of a picture's pixel count ("Pixels").
inline constexpr int32_t kTextPixels = 29023;

// The commands the colour views answer; the event's parameter carries the
// patch index or the white.
enum : int32_t {
    kCmdColorIgnore = 42,
    kCmdColorRefresh = 401,
    kCmdColorReload = 402,
    kCmdSelectPatch = 1117,
    kCmdInvalidatePatch = 1118,
    kCmdViewingWhite = 1119,
    kCmdPlaneView = 1122,
};

class TBasicColorDlg : public TDialog {
public:
    TBasicColorDlg();
    ~TBasicColorDlg() override;

    // TKelElement and TDialog.
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    bool IsCommandEnabled(TKelEvent* event) override;
    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnMouseDown(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode OnResize() override;

    // A new, empty view of the same class.
    virtual TBasicColorDlg* NewInstance();
    // Sets up the shared display match on first use and takes it when the
    // dialog has none of its own; the status of a failed set-up (the dialog
    // then converts colours without display match).
    virtual StatusCode GetDisplayTransform();
    // The white the document's colours are seen under (XYZ, three doubles;
    // null gives D50); then the document's data are reloaded.
    virtual StatusCode SetViewingParameters(const double* white);
    // One colour of a space (ten values) as three display bytes.
    virtual StatusCode ColorToRGB(ColorDataType space, const double* values, uint8_t* rgb);
    // A patch's display bytes; black without document.
    virtual StatusCode GetPatchRGB(int32_t index, uint8_t* rgb);
    // The patch's name, formatted "%-5s".
    virtual StatusCode GetPatchName(int32_t index, char* text, size_t size);
    // The patch's name followed by its values.
    virtual StatusCode GetPatchValueText(int32_t index, char* text, size_t size);
    // 20002 without document.
    virtual StatusCode GetPatchRect(int32_t index, GfxRect* out);
    // The patch under a client point; -1 for none.
    virtual int32_t PatchAtPoint(GfxPoint point);
    // 20003 for a document without width or height.
    virtual StatusCode CellRect(int32_t column, int32_t row, GfxRect* out);
    // 20002 without document or outside the grid.
    virtual StatusCode CellAtPoint(GfxPoint point, int32_t* column, int32_t* row);
    // Frames a patch (white on dark patches, black on light ones), or
    // removes the frame.
    virtual StatusCode HighlightPatch(int32_t index, bool on);
    // The area a patch's highlight covers: the patch's rectangle here; a
    // window whose highlight reaches further (a frame round a group of
    // patches) answers all of it.
    virtual StatusCode GetHighlightRect(int32_t index, GfxRect* out);
    // 20002 without document or when the patch is already selected.
    virtual StatusCode SelectPatch(int32_t index);
    // 20002 outside the patches.
    virtual StatusCode DrawPatch(int32_t index);
    virtual StatusCode SelectPatchAtMouse();
    virtual StatusCode EraseGrid();
    virtual StatusCode PaintPatches();
    // "<space> / <count> Patches".
    virtual StatusCode FormatCaption(char* text, size_t size);
    virtual StatusCode InvalidatePatch(int32_t index);
    // Reloads space, count and layout from the document; 20002 for a
    // document without patches.
    virtual StatusCode UpdateFromDocument();
    // The grid rectangle inside a rectangle for the current document.
    virtual StatusCode ComputeGridRect(const GfxRect* area, GfxRect* out);
    virtual StatusCode LayoutGrid();
    virtual StatusCode PrepareSpectralDisplay();
    // Shows another document, which the dialog now owns (no extra reference
    // is taken); the old one is released.
    virtual StatusCode SetDocument(THandleColor* document);
    virtual THandleColor* GetDocument();
    virtual StatusCode SetPlateMode(bool on);

    // Relative item numbers (0: no such item); before the dialog opens.
    void SetItemNumbers(int16_t grid, int16_t name, int16_t value)
    {
        gridItem_ = grid;
        nameItem_ = name;
        valueItem_ = value;
    }
    int16_t GetGridItem() const { return gridItem_; }
    int16_t GetNameItem() const { return nameItem_; }
    int16_t GetValueItem() const { return valueItem_; }
    void SetCentring(bool horizontal, bool vertical)
    {
        centreHorizontally_ = horizontal ? 1 : 0;
        centreVertically_ = vertical ? 1 : 0;
    }
    void SetKeepAspect(bool on) { keepAspect_ = on ? 1 : 0; }
    bool KeepsAspect() const { return keepAspect_ != 0; }
    void SetIntegerZoom(bool on) { integerZoom_ = on ? 1 : 0; }
    bool IsPlateMode() const { return plateMode_ != 0; }
    // Spectral documents: the illuminant (null: none) and observer (null:
    // the 2-degree one), both kept by the caller.
    void SetIlluminant(const Spectrum* illuminant) { illuminant_ = illuminant; }
    void SetObserver(const SpectralObserver* observer) { observer_ = observer; }
    // A match of the derived window, owned by the dialog from now on (null:
    // back to the shared one on the next use).
    void SetOwnDisplayMatch(IccMatch* match);
    IccMatch* GetDisplayMatch() const { return displayMatch_; }

    ColorDataType GetColorSpace() const { return space_; }
    int32_t GetPatchCount() const { return count_; }
    int32_t GetCellsWide() const { return width_; }
    int32_t GetCellsHigh() const { return height_; }
    bool HasDoubleHeightRow() const { return doubleHeightRow_ != 0; }
    int32_t GetSelection() const { return selection_; }
    const GfxRect& GetGridRect() const { return gridRect_; }
    const GfxRect& GetGridItemRect() const { return gridItemRect_; }
    // The rectangle the grid is laid out in (the grid item's, normally).
    void SetGridItemRect(const GfxRect& rect) { gridItemRect_ = rect; }
    const ColorDataSet* GetInkLabs() const { return inkLabs_; }
    const double* GetViewingWhite() const { return white_; }
    TPlateControl* GetPlateControl() const { return plate_; }

    // The process-wide display match (null until set up or when the display
    // has no usable profile).
    static IccMatch* SharedDisplayMatch();
    // Forgets the shared match and precalculation (frees them), so that the
    // next use looks the display profile up again. Only while no view holds
    // them.
    static void ResetSharedDisplayTransform();

protected:
    // Sets up the shared match once; its status.
    static StatusCode EnsureSharedDisplayMatch();
    // A patch's rectangle and display bytes; the first failing status.
    StatusCode GetPatchRectAndRGB(int32_t index, GfxRect* rect, uint8_t* rgb);
    // Has the whole area of a patch's highlight painted anew (nothing for
    // no patch).
    void InvalidateHighlight(int32_t index);
    // The value item shows the selected patch's text as it is now, or
    // nothing without a selected patch.
    void ShowSelectionValues();

    int16_t gridItem_ = 1;
    int16_t nameItem_ = 2;
    int16_t valueItem_ = 3;
    THandleColor* document_ = nullptr;
    ColorDataType space_ = 0;
    int32_t count_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t doubleHeightRow_ = 0;
    uint32_t centreHorizontally_ = 1;
    uint32_t centreVertically_ = 0;
    uint32_t keepAspect_ = 1;
    uint32_t integerZoom_ = 0;
    IccMatch* displayMatch_ = nullptr;
    uint32_t ownsDisplayMatch_ = 0;
    uint32_t plateMode_ = 0;
    TPlateControl* plate_ = nullptr;
    int16_t plateItem_ = 0;
    TDummyControl dummy_;
    const Spectrum* illuminant_ = nullptr;
    const SpectralObserver* observer_ = nullptr;
    ChromaticAdaptation adaptation_;
    ColorDataSet* inkLabs_ = nullptr;
    GfxRect gridItemRect_{};
    GfxRect gridRect_{};
    int32_t selection_ = -1;
    double white_[3];
};

class TViewColorDlg : public TBasicColorDlg {
public:
    TViewColorDlg() = default;
    ~TViewColorDlg() override;

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    bool IsCommandEnabled(TKelEvent* event) override;

    TBasicColorDlg* NewInstance() override;
    StatusCode GetDisplayTransform() override;
    StatusCode GetPatchRGB(int32_t index, uint8_t* rgb) override;
    StatusCode GetPatchRect(int32_t index, GfxRect* out) override;
    int32_t PatchAtPoint(GfxPoint point) override;
    StatusCode PaintPatches() override;
    StatusCode InvalidatePatch(int32_t index) override;
    StatusCode UpdateFromDocument() override;

    // Creates the camera once, fitted to the document's colour space; 21002
    // when it cannot be had.
    virtual StatusCode BuildPlaneView();
    virtual StatusCode TogglePlaneView();
    virtual StatusCode ComputePlanePositions();
    // Fills the cache with every patch's display bytes; 21002 without memory.
    virtual StatusCode BuildRGBCache();
    // Renders a picture document into the display bitmap.
    virtual StatusCode BuildImageBitmap();

    bool HasRGBCache() const { return rgbCache_ != nullptr; }
    bool IsPlaneView() const { return camera_ != nullptr; }
    UiBitmap GetImageBitmap() const { return imageBitmap_; }
    // A precalculation of the derived window, owned by the dialog from now on.
    void SetOwnDisplayPrecalc(IccPrecalc* precalc);
    IccPrecalc* GetDisplayPrecalc() const { return displayPrecalc_; }

    // The process-wide display precalculation (null until set up).
    static IccPrecalc* SharedDisplayPrecalc();

protected:
    void FreeViewData();
    // Whether the view can be turned on for what is shown now.
    bool PlaneViewOffered() const;
    // A view turned on for another colour space than the document's now is
    // fitted anew, as turning it on fits it, or ends where it is not offered.
    StatusCode FitPlaneViewToSpace();
    void EndPlaneView();

    uint8_t* rgbCache_ = nullptr;
    UiBitmap imageBitmap_ = nullptr;
    IccPrecalc* displayPrecalc_ = nullptr;
    uint32_t ownsDisplayPrecalc_ = 0;
    NumCamera* camera_ = nullptr;
    // The colour space the camera was fitted to.
    ColorDataType cameraSpace_ = 0;
    int32_t* drawOrder_ = nullptr;
    double* planePositions_ = nullptr;
};
