// The selection of the test-chart window: its marks and how they are drawn,
// the two mouse tools (drag-selecting a rectangle, moving a rectangular block
// of patches) driven by press, move and release, selection editing, and the
// Tab zoom.
#include "app/documents/TestChartDialog.h"

#include "colordata/Documents/ColorDocument.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/System/SysUtils.h"
#include "ui/Displays/Rotate3DView.h"
#include "ui/Windows/Gfx.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// One drag of each tool at a time in the whole program.
bool g_dragSelectActive = false;
bool g_blockMoveActive = false;

// The selection clipboard shared by all test-chart windows.
std::vector<uint8_t>& SelectionClipboard()
{
    static std::vector<uint8_t> marks;
    return marks;
}

// The grid is erased in this colour before it is laid out again.
constexpr GfxColor kGridEraseColor{212, 208, 200};

struct SetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

constexpr int32_t kMaxValues = 64;

// The device values of the document's patches in the order given, one row
// each, as the document has them beside their colours: its second set of a
// row per patch, or in a standard chart's form the chart's values that the
// sample numbers name. *out null when the patches have none.
StatusCode DeviceValuesInOrder(const THandleColor* document, const std::vector<int32_t>& order, int32_t rowLength,
                               ColorDataSet** out)
{
    *out = nullptr;
    const ColorDataSet* set = document->GetDataSet();
    if (set == nullptr || !DocumentHasDeviceValues(document)) return kStatusOk;
    const ColorDataSet* device = document->GetSecondDataSet();
    std::unique_ptr<ColorDataSet, SetFree> chartValues;
    if (device == nullptr || DataSetGetCount(device) != DataSetGetCount(set)) {
        ColorDataSet* made = nullptr;
        const StatusCode status = DocumentChartDeviceValues(document, &made);
        chartValues.reset(made);
        if (status != kStatusOk) return status;
        device = made;
    }
    if (device == nullptr) return kStatusOk;
    return DataSetRearranged(device, order.data(), int32_t(order.size()), rowLength, false, out);
}

} // namespace

// ---- marks -----------------------------------------------------------------
//
// A change of marks is shown by having the area it covers painted anew: the
// paint draws every mark, so the screen then shows what a full repaint shows
// however many marks changed and however small their patches are drawn. A
// block of a picture is millions of marks: drawn and invalidated one by one
// they kept the program busy for seconds, and the frames of pixels that the
// reduced picture draws narrower than a screen pixel stayed on the screen.
// An open spectral display shows the last patch whose mark changed, as it
// shows every patch drawn anew.

// A picture draws its pixels as one image, with the outline of its marked
// pixels over it: a black line on the border of the marked area and a white
// one inside it, each one screen pixel wide and kept within the pixels it
// belongs to, so that it shows on every colour and at every scale. A change
// of marks changes the outline of the marked pixels around it too, within
// the width of the lines: that much more is painted anew.
constexpr int32_t kPictureMarkLines = 2;

void TTestChartDialog::InvalidateMarks(const GfxRect* area)
{
    if (!IsOpen()) return;
    // The squares of the 3-D view lie anywhere in the grid item.
    if (area == nullptr || IsPlaneView()) {
        InvalidateRect(&gridItemRect_);
        return;
    }
    GfxRect painted = *area;
    if (PictureRowLength() > 0) {
        // A pixel drawn smaller than the screen still takes a screen pixel.
        if (painted.right <= painted.left) painted.right = int16_t(painted.left + 1);
        if (painted.bottom <= painted.top) painted.bottom = int16_t(painted.top + 1);
        GfxInsetRect(&painted, -kPictureMarkLines, -kPictureMarkLines);
    }
    InvalidateRect(&painted);
}

StatusCode TTestChartDialog::PaintPatches()
{
    const StatusCode status = TVSColorDialog::PaintPatches();
    if (const int64_t width = PictureRowLength(); width > 0 && selectedCount_ > 0 && !IsPlaneView() && IsOpen())
        DrawPictureMarks(width);
    return status;
}

void TTestChartDialog::DrawPictureMarks(int64_t width)
{
    const int64_t height = int64_t(marks_.size()) / width;
    const int32_t screenW = gridRect_.right - gridRect_.left, screenH = gridRect_.bottom - gridRect_.top;
    if (height <= 0 || screenW <= 0 || screenH <= 0) return;
    // The outline is found on the screen's pixels, not the picture's: a
    // picture drawn reduced holds many of its pixels in one screen pixel, and
    // an outline drawn pixel by pixel would cost as many pixels as the
    // picture has (seconds for scattered marks on a large picture). A screen
    // pixel is marked when any picture pixel drawn in it is; a picture pixel
    // drawn smaller than the screen still takes one screen pixel.
    //
    // Where each column and row of pixels starts on the screen (the drawing's
    // own cells, kept on the grid), and where the last ends.
    std::vector<int32_t> columns(size_t(width) + 1, screenW), rows(size_t(height) + 1, screenH);
    GfxRect cell{};
    for (int64_t x = 0; x < width; ++x)
        if (CellRect(int32_t(x), 0, &cell) == kStatusOk)
            columns[size_t(x)] = std::clamp(cell.left - gridRect_.left, 0, screenW - 1);
    for (int64_t y = 0; y < height; ++y)
        if (CellRect(0, int32_t(y), &cell) == kStatusOk)
            rows[size_t(y)] = std::clamp(cell.top - gridRect_.top, 0, screenH - 1);
    // The end of the screen pixels of column or row i: at least one.
    const auto spanEnd = [](const std::vector<int32_t>& start, int64_t i) {
        return std::max(start[size_t(i) + 1], start[size_t(i)] + 1);
    };
    std::vector<uint8_t> screen(size_t(screenW) * size_t(screenH), 0);
    for (int64_t y = 0; y < height; ++y) {
        const auto row = marks_.cbegin() + y * width;
        const int32_t top = rows[size_t(y)], bottom = spanEnd(rows, y);
        for (int64_t x = 0; x < width;) {
            const int64_t x0 = std::find_if(row + x, row + width, [](uint8_t m) { return m != 0; }) - row;
            if (x0 >= width) break;
            const int64_t x1 = std::find(row + x0, row + width, uint8_t(0)) - row;
            x = x1;
            const int32_t left = columns[size_t(x0)], right = spanEnd(columns, x1 - 1);
            for (int32_t sy = top; sy < bottom; ++sy)
                std::fill_n(screen.begin() + ptrdiff_t(sy) * screenW + left, right - left, uint8_t(1));
        }
    }
    // Black on the border of the marked area, white just inside it: a marked
    // screen pixel beside an unmarked one (or the picture's edge) is black, a
    // marked one beside a black one white.
    const auto at = [&](int32_t sx, int32_t sy) {
        const bool inside = sx >= 0 && sy >= 0 && sx < screenW && sy < screenH;
        return inside ? screen[size_t(sy) * screenW + size_t(sx)] : uint8_t(0);
    };
    // Each pass changes marked pixels only into values it does not look
    // for, so it works in place.
    constexpr uint8_t kMarked = 1, kBlack = 2, kWhite = 3;
    for (int pass = 0; pass < kPictureMarkLines; ++pass) {
        const uint8_t beside = pass == 0 ? 0 : kBlack, line = pass == 0 ? kBlack : kWhite;
        for (int32_t sy = 0; sy < screenH; ++sy)
            for (int32_t sx = 0; sx < screenW; ++sx) {
                if (at(sx, sy) != kMarked) continue;
                if (at(sx - 1, sy) == beside || at(sx + 1, sy) == beside || at(sx, sy - 1) == beside ||
                    at(sx, sy + 1) == beside)
                    screen[size_t(sy) * screenW + size_t(sx)] = line;
            }
    }
    const GfxColor colours[2] = {{0, 0, 0}, {255, 255, 255}};
    SelectPort();
    GfxColor saved{};
    GfxGetForeColor(&saved);
    UiClipRegion* clip = GfxSaveClip();
    GfxClipRect(GfxMakePoint(gridRect_.left, gridRect_.top), GfxMakePoint(gridRect_.right, gridRect_.bottom), 0);
    for (const uint8_t line : {kBlack, kWhite}) {
        GfxSetForeColor(&colours[line == kBlack ? 0 : 1]);
        for (int32_t sy = 0; sy < screenH; ++sy) {
            const auto row = screen.cbegin() + ptrdiff_t(sy) * screenW;
            for (int32_t sx = 0; sx < screenW;) {
                const int32_t a = int32_t(std::find(row + sx, row + screenW, line) - row);
                if (a >= screenW) break;
                const auto other = [line](uint8_t v) { return v != line; };
                const int32_t b = int32_t(std::find_if(row + a, row + screenW, other) - row);
                const GfxRect run{int16_t(gridRect_.top + sy), int16_t(gridRect_.left + a),
                                  int16_t(gridRect_.top + sy + 1), int16_t(gridRect_.left + b)};
                GfxFillRect(&run);
                sx = b;
            }
        }
    }
    GfxRestoreClip(clip);
    GfxSetForeColor(&saved);
}

int64_t TTestChartDialog::PictureRowLength()
{
    // A picture's pixel (x, y) is patch y × width + x.
    if (document_ == nullptr || document_->GetImage() == nullptr) return 0;
    const int64_t width = document_->GetWidth(), height = document_->GetHeight();
    return width > 0 && width * height == int64_t(marks_.size()) ? width : 0;
}

void TTestChartDialog::FitSelection()
{
    const int32_t count = document_ != nullptr ? std::max<int32_t>(document_->GetCount(), 0) : 0;
    if (int32_t(marks_.size()) == count) return;
    const bool wasMarked = selectedCount_ > 0;
    marks_.assign(size_t(count), 0);
    selectedCount_ = 0;
    if (wasMarked) InvalidateMarks(nullptr);
}

void TTestChartDialog::ClearSelection()
{
    FitSelection();
    if (selectedCount_ == 0) return;
    if (SpectralDisplay() != nullptr)
        ShowSpectrum(int32_t(marks_.crend() - std::find(marks_.crbegin(), marks_.crend(), uint8_t(1))) - 1);
    std::fill(marks_.begin(), marks_.end(), uint8_t(0));
    selectedCount_ = 0;
    InvalidateMarks(nullptr);
}

int32_t TTestChartDialog::SelectedCount() const { return selectedCount_; }

StatusCode TTestChartDialog::SetSelected(int32_t index, bool on)
{
    if (index < 0 || index >= int32_t(marks_.size())) return kStatusCancelled;
    if ((marks_[size_t(index)] != 0) == on) return kStatusOk;
    marks_[size_t(index)] = on ? 1 : 0;
    selectedCount_ += on ? 1 : -1;
    GfxRect cell{};
    if (PictureRowLength() > 0 && GetPatchRect(index, &cell) == kStatusOk)
        InvalidateMarks(&cell);
    else
        InvalidateHighlight(index);
    ShowSpectrum(index);
    return kStatusOk;
}

void TTestChartDialog::MarkRectangle(int32_t first0, int32_t second0, int32_t first1, int32_t second1, bool on)
{
    const uint8_t mark = on ? 1 : 0;
    const int32_t count = int32_t(marks_.size());
    int64_t changed = 0;
    int32_t last = -1;
    // Each row of a rectangle of a picture is a run of marks, set at once.
    const int64_t width = PictureRowLength();
    if (width > 0 && first0 >= 0 && second0 >= 0 && first1 < width && (second1 + 1) * width <= count) {
        const int64_t run = first1 - first0 + 1;
        for (int64_t s = second0; s <= second1; ++s) {
            const auto begin = marks_.begin() + (s * width + first0);
            changed += run - std::count(begin, begin + run, mark);
            std::fill_n(begin, run, mark);
        }
    } else {
        for (int32_t f = first0; f <= first1; ++f)
            for (int32_t s = second0; s <= second1; ++s) {
                const int32_t index = document_->IndexFromPosition(f, s);
                if (index < 0 || index >= count || marks_[size_t(index)] == mark) continue;
                marks_[size_t(index)] = mark;
                ++changed;
                last = index;
            }
    }
    if (changed == 0) return;
    selectedCount_ += int32_t(on ? changed : -changed);
    if (last >= 0) ShowSpectrum(last);
    // The cells of the corners span those of the whole rectangle.
    GfxRect a{}, b{};
    if (CellRect(first0, second0, &a) != kStatusOk || CellRect(first1, second1, &b) != kStatusOk) {
        InvalidateMarks(nullptr);
        return;
    }
    const GfxRect area{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                       std::max(a.right, b.right)};
    InvalidateMarks(&area);
}

StatusCode TTestChartDialog::IsSelected(int32_t index, bool* on)
{
    if (on == nullptr || index < 0 || index >= int32_t(marks_.size())) return kStatusCancelled;
    *on = marks_[size_t(index)] != 0;
    return kStatusOk;
}

StatusCode TTestChartDialog::DrawPatch(int32_t index)
{
    const StatusCode status = TVSColorDialog::DrawPatch(index);
    if (status == kStatusOk && index >= 0 && index < int32_t(marks_.size()) && marks_[size_t(index)] != 0)
        return HighlightPatch(index, true);
    return status;
}

StatusCode TTestChartDialog::EraseGrid()
{
    if (!IsOpen()) return kStatusOk;
    SelectPort();
    GfxColor saved{};
    GfxGetForeColor(&saved);
    GfxSetForeColor(&kGridEraseColor);
    GfxFillRect(&gridItemRect_);
    GfxSetForeColor(&saved);
    return InvalidateRect(&gridItemRect_);
}

bool TTestChartDialog::SelectionRectangle(int32_t* first0, int32_t* second0, int32_t* first1, int32_t* second1)
{
    if (document_ == nullptr) return false;
    if (const int64_t width = PictureRowLength(); width > 0)
        return PictureSelectionRectangle(width, first0, second0, first1, second1);
    int32_t f0 = INT32_MAX, s0 = INT32_MAX, f1 = -1, s1 = -1, n = 0;
    for (size_t i = 0; i < marks_.size(); ++i) {
        if (marks_[i] == 0) continue;
        const LayoutPosition p = document_->PositionFromIndex(int32_t(i));
        f0 = std::min<int32_t>(f0, p.x), f1 = std::max<int32_t>(f1, p.x);
        s0 = std::min<int32_t>(s0, p.y), s1 = std::max<int32_t>(s1, p.y);
        ++n;
    }
    if (n == 0) return false;
    for (int32_t f = f0; f <= f1; ++f)
        for (int32_t s = s0; s <= s1; ++s) {
            const int32_t index = document_->IndexFromPosition(f, s);
            if (index < 0 || index >= int32_t(marks_.size()) || marks_[size_t(index)] == 0) return false;
        }
    *first0 = f0, *second0 = s0, *first1 = f1, *second1 = s1;
    return true;
}

bool TTestChartDialog::PictureSelectionRectangle(int64_t width, int32_t* first0, int32_t* second0, int32_t* first1,
                                                 int32_t* second1)
{
    const int64_t height = int64_t(marks_.size()) / width;
    const auto marked = [](uint8_t mark) { return mark != 0; };
    int64_t x0 = width, x1 = -1, y0 = -1, y1 = -1;
    for (int64_t y = 0; y < height; ++y) {
        const auto row = marks_.cbegin() + y * width;
        const auto first = std::find_if(row, row + width, marked);
        if (first == row + width) continue;
        const auto last =
            std::find_if(std::make_reverse_iterator(row + width), std::make_reverse_iterator(first), marked);
        x0 = std::min<int64_t>(x0, first - row);
        x1 = std::max<int64_t>(x1, (last.base() - 1) - row);
        if (y0 < 0) y0 = y;
        y1 = y;
    }
    if (y0 < 0) return false;
    for (int64_t y = y0; y <= y1; ++y) {
        const auto row = marks_.cbegin() + y * width;
        if (std::find(row + x0, row + x1 + 1, uint8_t(0)) != row + x1 + 1) return false;
    }
    *first0 = int32_t(x0), *second0 = int32_t(y0), *first1 = int32_t(x1), *second1 = int32_t(y1);
    return true;
}

// ---- the mouse tools ---------------------------------------------------------

int32_t TTestChartDialog::PatchUnderMouse()
{
    GfxPoint mouse = 0;
    GfxGetMouse(&mouse);
    return PatchAtPoint(GlobalToLocal(mouse));
}

StatusCode TTestChartDialog::OnMouseDown(TKelEvent* event)
{
    // The 3-D view turns on a drag of its own; the patch tools are off there.
    if (IsPlaneView()) return RotateView(event);
    if (SysIsKeyDown(kKeyCtrl)) return StartDragSelect();
    const int32_t index = PatchUnderMouse();
    bool selected = false;
    if (IsSelected(index, &selected) != kStatusOk || !selected) {
        ClearSelection();
        return TVSColorDialog::OnMouseDown(event);
    }
    if (StartBlockMove(index) != kStatusOk) return TVSColorDialog::OnMouseDown(event);
    return kStatusOk;
}

StatusCode TTestChartDialog::RotateView(TKelEvent* event)
{
    if (rotating_ != 0) return kStatusOk;
    uint32_t flags = kRotateInertia;
    // Modifier bit 1 keeps the turn about the vertical axis.
    if (event != nullptr && (event->GetModifiers() & 2) != 0) flags |= kRotateFixedAxis;
    rotating_ = 1;
    // The drag is measured against the grid; the squares of the view lie
    // anywhere in the grid item, which each turn paints anew.
    const GfxRect view = GetGridRect(), painted = GetGridItemRect();
    const StatusCode status = Rotate3DView(this, &view, camera_, flags, &painted);
    rotating_ = 0;
    // The last turn is projected once more for the patch positions.
    ComputePlanePositions();
    Invalidate();
    return status;
}

StatusCode TTestChartDialog::OnPaint(TKelEvent* event)
{
    // While the view turns, the camera moves under the projected positions.
    if (rotating_ != 0) ComputePlanePositions();
    return TVSColorDialog::OnPaint(event);
}

StatusCode TTestChartDialog::OnMouseMove(TKelEvent* event)
{
    if (drag_ == Drag::None) return TVSColorDialog::OnMouseMove(event);
    const int32_t index = PatchUnderMouse();
    if (index < 0 || index == dragLast_) return kStatusOk;
    dragLast_ = index;
    if (drag_ == Drag::Select) DragSelectTo(index);
    return kStatusOk;
}

StatusCode TTestChartDialog::OnMouseUp(TKelEvent* event)
{
    const Drag drag = drag_;
    drag_ = Drag::None;
    if (drag == Drag::Select) g_dragSelectActive = false;
    if (drag == Drag::Move) {
        g_blockMoveActive = false;
        FinishBlockMove();
    }
    return TVSColorDialog::OnMouseUp(event);
}

StatusCode TTestChartDialog::StartDragSelect()
{
    if (g_dragSelectActive || IsPlaneView()) return kStatusCancelled;
    FitSelection();
    const int32_t start = PatchUnderMouse();
    bool selected = false;
    if (IsSelected(start, &selected) != kStatusOk) return kStatusCancelled;
    dragSelecting_ = !selected;
    // The current patch's highlight goes with a paint of its area: drawn over
    // in the patch's colour, the mark of a selected patch would go with it.
    const int32_t current = selection_;
    selection_ = -1;
    InvalidateHighlight(current);
    drag_ = Drag::Select;
    g_dragSelectActive = true;
    dragStart_ = dragLast_ = start;
    // The start patch is the rectangle's first corner: a click without a
    // drag selects (or deselects) that one patch.
    DragSelectTo(start);
    return kStatusOk;
}

void TTestChartDialog::DragSelectTo(int32_t index)
{
    const LayoutPosition a = document_->PositionFromIndex(dragStart_);
    const LayoutPosition b = document_->PositionFromIndex(index);
    MarkRectangle(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), dragSelecting_);
}

StatusCode TTestChartDialog::StartBlockMove(int32_t index)
{
    if (g_blockMoveActive || IsPlaneView()) return kStatusCancelled;
    int32_t f0 = 0, s0 = 0, f1 = 0, s1 = 0;
    if (!SelectionRectangle(&f0, &s0, &f1, &s1)) return kStatusCancelled;
    const LayoutPosition p = document_->PositionFromIndex(index);
    if (p.x < f0 || p.x > f1 || p.y < s0 || p.y > s1) return kStatusCancelled;
    drag_ = Drag::Move;
    g_blockMoveActive = true;
    dragStart_ = dragLast_ = index;
    return kStatusOk;
}

void TTestChartDialog::ExchangePatches(int32_t a, int32_t b)
{
    ColorDataSet* set = document_->GetDataSet();
    // A position beyond the patches (the short last row) has no patch.
    const int32_t marks = int32_t(marks_.size());
    if (set == nullptr || a == b || a < 0 || b < 0 || a >= marks || b >= marks) return;
    double va[kMaxValues] = {}, vb[kMaxValues] = {};
    DataSetGetValues(set, a, va);
    DataSetGetValues(set, b, vb);
    DataSetSetValues(set, a, vb);
    DataSetSetValues(set, b, va);
    // A stored name and the device values move with their patch; a layout
    // label stays with its place.
    DocumentExchangeCarried(document_, a, b);
    std::swap(marks_[size_t(a)], marks_[size_t(b)]);
    document_->SetModified(1);
    if (IsOpen()) {
        InvalidatePatch(a);
        InvalidatePatch(b);
    }
}

StatusCode TTestChartDialog::FinishBlockMove()
{
    if (document_ == nullptr || dragLast_ < 0) return kStatusCancelled;
    // Patches are exchanged in the main data set, which a picture has not:
    // its block stays where it is, and nothing is kept for Undo (going
    // through its millions of pixels step by step for nothing held the
    // program up, and the unchanged picture kept replaced what an earlier
    // change had kept for Undo).
    if (document_->GetDataSet() == nullptr) return kStatusOk;
    int32_t f0 = 0, s0 = 0, f1 = 0, s1 = 0;
    if (!SelectionRectangle(&f0, &s0, &f1, &s1)) return kStatusCancelled;
    const LayoutPosition start = document_->PositionFromIndex(dragStart_);
    const LayoutPosition target = document_->PositionFromIndex(dragLast_);
    const int32_t width = document_->GetWidth(), height = document_->GetHeight();
    int32_t newF0 = std::clamp<int32_t>(target.x + f0 - start.x, 0, std::max(0, width - (f1 - f0 + 1)));
    int32_t newS0 = std::clamp<int32_t>(target.y + s0 - start.y, 0, std::max(0, height - (s1 - s0 + 1)));
    if (std::abs(newF0 - f0) >= std::abs(newS0 - s0))
        newS0 = s0;
    else
        newF0 = f0;
    if (newF0 == f0 && newS0 == s0) return kStatusOk;

    // One step at a time: the patch beside the block goes round to its other
    // side. A place beyond the patches (in a short last row or column) has no
    // patch to exchange with: the block stops before a step that would take
    // any of its patches there, so that it never tears (the patches beside
    // the short row moved on, the others left behind).
    auto at = [this](int32_t f, int32_t s) { return document_->IndexFromPosition(f, s); };
    const int32_t count = int32_t(marks_.size());
    auto holdsPatches = [&](int32_t fa, int32_t sa, int32_t fb, int32_t sb) {
        for (int32_t f = fa; f <= fb; ++f)
            for (int32_t s = sa; s <= sb; ++s)
                if (const int32_t index = at(f, s); index < 0 || index >= count) return false;
        return true;
    };
    bool kept = false;
    auto keepOnce = [&] {
        if (!kept) KeepFilterSource();
        kept = true;
    };
    while (f0 != newF0) {
        const int32_t step = newF0 > f0 ? 1 : -1;
        const int32_t edge = step > 0 ? f1 + 1 : f0 - 1;
        if (!holdsPatches(edge, s0, edge, s1)) break;
        keepOnce();
        for (int32_t s = s0; s <= s1; ++s) {
            if (step > 0)
                for (int32_t f = f1; f >= f0; --f) ExchangePatches(at(f, s), at(f + 1, s));
            else
                for (int32_t f = f0; f <= f1; ++f) ExchangePatches(at(f, s), at(f - 1, s));
        }
        f0 += step, f1 += step;
    }
    while (s0 != newS0) {
        const int32_t step = newS0 > s0 ? 1 : -1;
        const int32_t edge = step > 0 ? s1 + 1 : s0 - 1;
        if (!holdsPatches(f0, edge, f1, edge)) break;
        keepOnce();
        for (int32_t f = f0; f <= f1; ++f) {
            if (step > 0)
                for (int32_t s = s1; s >= s0; --s) ExchangePatches(at(f, s), at(f, s + 1));
            else
                for (int32_t s = s0; s <= s1; ++s) ExchangePatches(at(f, s), at(f, s - 1));
        }
        s0 += step, s1 += step;
    }
    if (!kept) return kStatusOk;
    SyncModified();
    if (IsOpen()) Invalidate();
    // The patches changed places: the windows that show them (a comparison
    // patch by patch) follow, although the grid keeps its layout.
    NoteContentChanged();
    return kStatusOk;
}

// ---- selection editing -------------------------------------------------------

StatusCode TTestChartDialog::CopyToClipboard()
{
    FitSelection();
    const int32_t n = SelectedCount();
    if (n <= 0 || document_ == nullptr) return kStatusCancelled;
    StatusCode status = DataSetCheckPatchCount(n);
    if (status != kStatusOk) return status;
    const ColorDataType type = document_->GetColorDataType();
    std::unique_ptr<ColorDataSet, SetFree> copy(DataSetCreate(type, n, 1));
    if (copy == nullptr) return kStatusOutOfMemory;
    // A block goes over place by place, down each of its columns (the second
    // coordinate), which a copy of the block's height per row lays out in
    // the block's shape. A chart's patches lie in that order already; a
    // picture's run along its rows, so taken in their own order a block of
    // it would come out sheared into stripes. Marks that form no block go
    // over in the document's order, one patch per row.
    std::vector<int32_t> order;
    order.reserve(size_t(n));
    int32_t f0 = 0, s0 = 0, f1 = 0, s1 = 0;
    if (SelectionRectangle(&f0, &s0, &f1, &s1)) {
        DataSetSetRowLength(copy.get(), s1 - s0 + 1);
        for (int32_t f = f0; f <= f1; ++f)
            for (int32_t s = s0; s <= s1; ++s) order.push_back(document_->IndexFromPosition(f, s));
    } else {
        for (size_t i = 0; i < marks_.size(); ++i)
            if (marks_[i] != 0) order.push_back(int32_t(i));
    }
    const ColorDataSet* set = document_->GetDataSet();
    const int32_t count = document_->GetCount();
    const int32_t rowLength = set != nullptr ? DataSetGetRowLength(set) : 1;
    for (int32_t k = 0; k < int32_t(order.size()) && k < n && status == kStatusOk; ++k) {
        const int32_t i = order[size_t(k)];
        double values[kMaxValues] = {};
        if (set != nullptr) {
            status = DataSetGetValues(set, i, values);
            if (status == kStatusOk) status = DataSetSetValues(copy.get(), k, values);
        } else {
            status = document_->GetColor(i, values);
            if (status == kStatusOk) status = DataSetSetColor(copy.get(), k, values);
        }
        // A picture's pixel goes by the name the read-out gives it.
        char label[256] = "";
        if (set != nullptr)
            DataSetMakePatchLabel(set, count, i, rowLength, label, sizeof label, nullptr);
        else
            document_->GetPatchName(i, label, sizeof label);
        if (status == kStatusOk) status = DataSetSetPatchName(copy.get(), k, label);
    }
    if (status != kStatusOk) return status;
    // The device values go with their colours, so that a paste into a chart
    // whose patches have them takes the patches whole.
    ColorDataSet* device = nullptr;
    status = DeviceValuesInOrder(document_, order, DataSetGetRowLength(copy.get()), &device);
    const std::unique_ptr<ColorDataSet, SetFree> deviceCopy(device);
    if (status != kStatusOk) return status;
    return DataSetCopyToClipboard(copy.get(), deviceCopy.get());
}

StatusCode TTestChartDialog::CopyAndClear()
{
    const StatusCode status = CopyToClipboard();
    return status != kStatusOk ? status : DeleteSelected();
}

StatusCode TTestChartDialog::DeleteSelected()
{
    ColorDataSet* set = document_ != nullptr ? document_->GetDataSet() : nullptr;
    if (set == nullptr) return kStatusCancelled;
    FitSelection();
    StatusCode status = KeepFilterSource();
    if (status != kStatusOk) return status;
    SetModified(true);
    // The patches left keep their names and device values.
    std::vector<int32_t> kept;
    for (size_t i = 0; i < marks_.size(); ++i)
        if (marks_[i] == 0) kept.push_back(int32_t(i));
    status = DocumentRearrangePatches(document_, kept);
    marks_.clear();
    selectedCount_ = 0;
    Rebuild();
    FitSelection();
    return status;
}

StatusCode TTestChartDialog::RenameSelected()
{
    ColorDataSet* set = document_ != nullptr ? document_->GetDataSet() : nullptr;
    FitSelection();
    if (set == nullptr || SelectedCount() <= 0) return kStatusCancelled;
    StatusCode status = KeepFilterSource();
    if (status != kStatusOk) return status;
    SetModified(true);
    for (size_t i = 0; i < marks_.size() && status == kStatusOk; ++i) {
        if (marks_[i] == 0) continue;
        char name[256] = "";
        DataSetGetPatchLabel(set, int32_t(i), name, sizeof name);
        status = UiEnterString(name, GetWindow(), sizeof name);
        if (status == kStatusOk) status = DataSetSetPatchName(set, int32_t(i), name);
        if (status == kStatusOk) InvalidatePatch(int32_t(i));
    }
    // The names given before a cancel stay, and the windows that read the
    // patches out by name follow them.
    NoteContentChanged();
    return status;
}

StatusCode TTestChartDialog::CopySelection()
{
    FitSelection();
    SelectionClipboard() = marks_;
    return kStatusOk;
}

StatusCode TTestChartDialog::PasteSelection()
{
    FitSelection();
    const std::vector<uint8_t>& clipboard = SelectionClipboard();
    int32_t last = -1;
    for (size_t i = 0; i < clipboard.size() && i < marks_.size(); ++i) {
        const uint8_t mark = clipboard[i] != 0 ? 1 : 0;
        if (marks_[i] == mark) continue;
        marks_[i] = mark;
        selectedCount_ += mark != 0 ? 1 : -1;
        last = int32_t(i);
    }
    if (last < 0) return kStatusOk;
    InvalidateMarks(nullptr);
    ShowSpectrum(last);
    return kStatusOk;
}

StatusCode TTestChartDialog::RotateSelection()
{
    ColorDataSet* set = document_ != nullptr ? document_->GetDataSet() : nullptr;
    FitSelection();
    if (set == nullptr || SelectedCount() <= 0) return kStatusCancelled;
    // Each selected patch exchanges values with the next selected one, so
    // that every one ends with the next one's values and the last with the
    // first's.
    std::vector<int32_t> chosen;
    for (size_t i = 0; i < marks_.size(); ++i)
        if (marks_[i] != 0) chosen.push_back(int32_t(i));
    if (chosen.size() < 2) return kStatusOk;
    // A change of its own for Undo, whatever changed before it.
    const StatusCode kept = KeepFilterSource();
    if (kept != kStatusOk) return kept;
    bool changed = false;
    for (size_t k = 0; k + 1 < chosen.size(); ++k) {
        double a[kMaxValues] = {}, b[kMaxValues] = {};
        DataSetGetValues(set, chosen[k], a);
        DataSetGetValues(set, chosen[k + 1], b);
        DataSetSetValues(set, chosen[k], b);
        DataSetSetValues(set, chosen[k + 1], a);
        SetModified(true);
        changed = true;
    }
    if (changed) Rebuild();
    return kStatusOk;
}

// ---- zoom --------------------------------------------------------------------

StatusCode TTestChartDialog::OnKeyDown(TKelEvent* event)
{
    if (event != nullptr && event->GetKey() == kKeyTab) ToggleZoom();
    return TVSColorDialog::OnKeyDown(event);
}

StatusCode TTestChartDialog::ToggleZoom()
{
    if (!IsOpen()) return kStatusOk;
    if (zoomed_ == 0) {
        GetWindowRect(&savedRect_);
        GfxRect screen{};
        GfxGetScreenRect(&screen);
        // Move and grow the window so that the grid item covers the screen.
        GfxRect window = savedRect_;
        GfxRect item = gridItemRect_;
        const GfxPoint itemOrigin = LocalToGlobal(GfxMakePoint(item.left, item.top));
        const int32_t left = screen.left - (GfxPointH(itemOrigin) - window.left);
        const int32_t top = screen.top - (GfxPointV(itemOrigin) - window.top);
        const int32_t extraWidth = (window.right - window.left) - (item.right - item.left);
        const int32_t extraHeight = (window.bottom - window.top) - (item.bottom - item.top);
        GfxRect zoomed{};
        zoomed.left = int16_t(left);
        zoomed.top = int16_t(top);
        zoomed.right = int16_t(left + (screen.right - screen.left) + extraWidth);
        zoomed.bottom = int16_t(top + (screen.bottom - screen.top) + extraHeight);
        zoomed_ = 1;
        MoveTo(&zoomed);
    } else {
        zoomed_ = 0;
        MoveTo(&savedRect_);
    }
    return LayoutGridZoomed();
}

StatusCode TTestChartDialog::LayoutGridZoomed()
{
    // While zoomed the grid fills the whole screen, aspect or not.
    if (zoomed_ != 0) SetKeepAspect(false);
    else SetKeepAspect(true);
    EraseGrid();
    return LayoutGrid();
}
