// The curve plot dialog: axis fields, grid, automatic ranges and ticks, the
// curve list with its appearance choosers, and the plot primitives.
#include "ui/Displays/GraphicDialog.h"

#include "foundation/Numerics/Arithmetic/NumCheckedInt.h"
#include "ui/Displays/CurvePairsReader.h"
#include "ui/Windows/Gfx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Marks the plot's own drawing (its paint, grid, curves and the replay of
// what it keeps) for a scope.
class OwnDrawing {
public:
    explicit OwnDrawing(int32_t* depth) : depth_(depth) { ++*depth_; }
    ~OwnDrawing() { --*depth_; }
    OwnDrawing(const OwnDrawing&) = delete;
    OwnDrawing& operator=(const OwnDrawing&) = delete;

private:
    int32_t* depth_;
};

// Drawing of the present port clipped to the plot for a scope.
class PlotClip {
public:
    explicit PlotClip(const GfxRect& plot) : saved_(GfxSaveClip())
    {
        GfxClipRect(GfxMakePoint(plot.left, plot.top), GfxMakePoint(plot.right, plot.bottom), 0);
    }
    ~PlotClip() { GfxRestoreClip(saved_); }
    PlotClip(const PlotClip&) = delete;
    PlotClip& operator=(const PlotClip&) = delete;

private:
    UiClipRegion* saved_;
};

// A caller's drawing stays inside the plot, as the curves do, so that
// clearing the plot takes all of it away; the plot's own drawing is clipped
// where it draws.
std::optional<PlotClip> ClipForCaller(bool forCaller, const GfxRect& plot)
{
    if (!forCaller) return std::nullopt;
    return std::optional<PlotClip>(std::in_place, plot);
}


enum : int16_t {
    kItemPlot = 1, kItemXMin = 3, kItemXMax = 4, kItemYMin = 6, kItemYMax = 7, kItemGrid = 8, kItemXTick = 9,
    kItemYTick = 10, kItemDraw = 11, kItemCurves = 12, kItemColor = 14, kItemLine = 16, kItemMarker = 18,
    kItemAutoX = 19, kItemAutoY = 20, kItemAutoTicks = 21,
};

// The most recently activated plot; only trusted after a look into the chain.
TGraphicDialog* g_current = nullptr;

bool InChain(const TKelObject* wanted)
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (object == wanted) return true;
    return false;
}

TGraphicDialog* FirstPlotInChain()
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* plot = dynamic_cast<TGraphicDialog*>(object)) return plot;
    return nullptr;
}

// The number of an item; the old value when it holds none (or no finite one).
double ReadField(TDialog* dialog, int16_t item, double old)
{
    double value = 0;
    return dialog->GetItemNumber(item, 1, &value) == kStatusOk ? value : old;
}

void WriteField(TDialog* dialog, int16_t item, double value) { dialog->SetItemTextF(item, "%g", value); }

// Whether the user typed something else into a field than the value written.
bool FieldEdited(TDialog* dialog, int16_t item, double written)
{
    char text[kDlgTextLimit] = {}, shown[64] = {};
    dialog->GetItemText(item, text, sizeof text);
    std::snprintf(shown, sizeof shown, "%g", written);
    return std::strcmp(text, shown) != 0;
}

// How far x lies from lo toward hi (0 at lo, 1 at hi). A range wider than a
// double holds (-1.7e308 to 1.7e308) is measured in halves, which fit.
double FractionOfRange(double x, double lo, double hi)
{
    const double span = hi - lo;
    if (std::isfinite(span)) return (x - lo) / span;
    return (x / 2 - lo / 2) / (hi / 2 - lo / 2);
}

// A screen coordinate of the plot: far-off points stay far off without
// wrapping the 16-bit coordinates; NaN has none.
std::optional<int32_t> PlotCoordinate(double pixels)
{
    constexpr int32_t kFarOff = 30000;
    return NumClampedInt<int32_t>(pixels, -kFarOff, kFarOff);
}

GfxPoint Offset(GfxPoint point, int32_t dh, int32_t dv)
{
    return GfxMakePoint(GfxPointH(point) + dh, GfxPointV(point) + dv);
}

// The minimum and maximum of one coordinate over all registered curves.
// Points that are no finite numbers are never drawn, so they give the range
// nothing: a range reaching infinity could not be drawn either.
void CurveExtent(bool useX, double* low, double* high)
{
    *low = 1e100;
    *high = -1e100;
    for (int32_t position = 0; position < TCurveObject::RegisteredCount(); ++position) {
        TCurveObject* curve = TCurveObject::Registered(position);
        for (int32_t i = 0; i < curve->GetCount(); ++i) {
            const double value = useX ? curve->GetX(i) : curve->GetY(i);
            if (!std::isfinite(value)) continue;
            *low = std::min(*low, value);
            *high = std::max(*high, value);
        }
    }
}

} // namespace

TGraphicDialog::TGraphicDialog()
{
    SetDialogNumber(kGraphicDialog);
    LaysOutItsItems();
}

TGraphicDialog::~TGraphicDialog()
{
    if (g_current == this) g_current = nullptr;
}

TGraphicDialog* TGraphicDialog::CreateNew()
{
    auto* dialog = new TGraphicDialog;
    if (dialog->Create(kDlgDeleteWhenClosed, nullptr, 0) != kStatusOk && !dialog->IsOpen()) {
        delete dialog;
        return nullptr;
    }
    return dialog;
}

TGraphicDialog* TGraphicDialog::GetInstance()
{
    if (g_current != nullptr && InChain(g_current)) return g_current;
    if (TGraphicDialog* first = FirstPlotInChain()) return first;
    return CreateNew();
}

double TGraphicDialog::AutoTickStep(double range)
{
    const double span = std::fabs(range);
    for (int32_t k = 0; k < 100; ++k) {
        for (const double p : {std::pow(10.0, k), std::pow(10.0, -k)}) {
            const double lines = std::trunc(span / p);
            if (lines > 2 && lines < 30) return p;
        }
    }
    return 1.0;
}

StatusCode TGraphicDialog::OnPaint(TKelEvent* event)
{
    const StatusCode status = TDialog::OnPaint(event);
    // Paint only draws: writing the axis fields here would change items,
    // which asks for the next paint, and an idle window would never rest.
    // The pen of other callers (colour, current point) is theirs: the
    // curves drawn here leave it as it was.
    const GfxColor color = color_;
    const double x = currentX_, y = currentY_;
    DrawPlot();
    DrawKept();
    color_ = color;
    currentX_ = x;
    currentY_ = y;
    return status;
}

void TGraphicDialog::Keep(Kept kind, double x, double y) { kept_.push_back(KeptDrawing{kind, x, y, color_}); }

void TGraphicDialog::DrawKept()
{
    if (kept_.empty()) return;
    const OwnDrawing own(&ownDrawing_);
    if (!BeginDrawing()) return;
    const PlotClip clip(plot_);
    for (const KeptDrawing& drawing : kept_) {
        SetColor(&drawing.color);
        switch (drawing.kind) {
        case Kept::Move: MoveTo(drawing.x, drawing.y); break;
        case Kept::Line: LineTo(drawing.x, drawing.y); break;
        case Kept::Cross: DrawCross(drawing.x, drawing.y); break;
        case Kept::Dot: DrawDot(drawing.x, drawing.y); break;
        case Kept::Point: DrawPoint(drawing.x, drawing.y); break;
        }
    }
}

StatusCode TGraphicDialog::OnActivate(TKelEvent* event)
{
    g_current = this;
    return TDialog::OnActivate(event);
}

StatusCode TGraphicDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    list_.Attach(this, kItemCurves);
    FillCurveList();
    colorChooser_.Attach(this, kItemColor);
    for (const char* text : {"Other", "Black", "Red", "Green", "Blue", "Cyan", "Magenta", "Yellow"})
        colorChooser_.AddItem(text);
    lineChooser_.Attach(this, kItemLine);
    for (const char* text : {"Solid", "Dashed", "Dotted", "None"}) lineChooser_.AddItem(text);
    markerChooser_.Attach(this, kItemMarker);
    for (const char* text : {"Dot", "Cross", "Circle", "None"}) markerChooser_.AddItem(text);
    ShowCurveSettings();
    SetRange(0, 1, 0, 1);
    rangesFollowCurves_ = ticksFollowCurves_ = true;
    FollowCurves();
    currentX_ = currentY_ = 0;
    const GfxColor black{};
    SetColor(&black);
    ClearPlot();
    WriteAxisFields();
    AcceptFiles(true);
    return status;
}

StatusCode TGraphicDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemGrid:
        grid_ = grid_ != 0 ? 0 : 1;
        SetItemValue(kItemGrid, grid_);
        [[fallthrough]];
    case kItemColor:
    case kItemLine:
    case kItemMarker:
        ReadAxisFields();
        return Redraw();
    case kItemDraw:
        ReadAxisFields();
        FillCurveList();
        return Redraw();
    case kItemCurves:
        ShowCurveSettings();
        return kStatusOk;
    case kItemAutoX: return GetXRange();
    case kItemAutoY: return GetYRange();
    case kItemAutoTicks: return AutoTicks();
    default: return TDialog::ItemHit(event, item);
    }
}

StatusCode TGraphicDialog::HandleDroppedFile(TKelEvent*, const char* path)
{
    std::vector<CurvePair> pairs;
    const StatusCode status = CurvePairsReadFile(path, &pairs);
    if (status != kStatusOk) return status;
    SetRange(0, 1, 0, 1);
    ClearPlot();
    for (const CurvePair& pair : pairs) {
        if (pair.startsLine)
            MoveTo(pair.x, pair.y);
        else
            LineTo(pair.x, pair.y);
    }
    return kStatusOk;
}

StatusCode TGraphicDialog::OnResize()
{
    StretchItem(kItemPlot, 3);
    return TDialog::OnResize();
}

void TGraphicDialog::GetRanges(double* xMin, double* xMax, double* yMin, double* yMax) const
{
    *xMin = xMin_;
    *xMax = xMax_;
    *yMin = yMin_;
    *yMax = yMax_;
}

void TGraphicDialog::SetRange(double xMin, double xMax, double yMin, double yMax)
{
    xMin_ = xMin;
    xMax_ = xMax;
    yMin_ = yMin;
    yMax_ = yMax;
    rangesFollowCurves_ = false;
    // The fields show the range drawn, so that the next Draw keeps it.
    WriteAxisFields();
}

void TGraphicDialog::FollowCurves()
{
    if (!rangesFollowCurves_) return;
    double low[2] = {}, high[2] = {};
    CurveExtent(true, &low[0], &high[0]);
    CurveExtent(false, &low[1], &high[1]);
    double* const minimum[2] = {&xMin_, &yMin_};
    double* const maximum[2] = {&xMax_, &yMax_};
    double* const tick[2] = {&xTick_, &yTick_};
    for (int axis = 0; axis < 2; ++axis) {
        // An axis on which no curve has a point yet (none that can be
        // drawn) keeps its range.
        if (low[axis] > high[axis]) continue;
        // A single value gets room around it rather than an empty range.
        if (low[axis] == high[axis]) {
            low[axis] -= 0.5;
            high[axis] += 0.5;
        }
        *minimum[axis] = low[axis];
        *maximum[axis] = high[axis];
        if (ticksFollowCurves_) *tick[axis] = AutoTickStep(high[axis] - low[axis]);
    }
}

bool TGraphicDialog::BeginDrawing()
{
    if (!IsOpen()) return false;
    GfxSetPort(window_);
    const GfxColor white{255, 255, 255};
    GfxSetBackColor(&white);
    GfxSetForeColor(&color_);
    GetItemRect(kItemPlot, &plot_);
    return true;
}

bool TGraphicDialog::ToScreen(double x, double y, GfxPoint* out)
{
    if (xMax_ == xMin_ || yMax_ == yMin_) return false;
    const double h = plot_.left + FractionOfRange(x, xMin_, xMax_) * (plot_.right - plot_.left);
    const double v = plot_.bottom - FractionOfRange(y, yMin_, yMax_) * (plot_.bottom - plot_.top);
    const std::optional<int32_t> screenH = PlotCoordinate(h), screenV = PlotCoordinate(v);
    if (!screenH || !screenV) return false;
    *out = GfxMakePoint(*screenH, *screenV);
    return std::isfinite(h) && std::isfinite(v);
}

void TGraphicDialog::MoveTo(double x, double y)
{
    if (DrawsForCaller()) Keep(Kept::Move, x, y);
    currentX_ = x;
    currentY_ = y;
}

void TGraphicDialog::LineTo(double x, double y)
{
    const bool forCaller = DrawsForCaller();
    if (forCaller) Keep(Kept::Line, x, y);
    GfxPoint from = 0, to = 0;
    if (BeginDrawing() && ToScreen(currentX_, currentY_, &from) && ToScreen(x, y, &to)) {
        const std::optional<PlotClip> clip = ClipForCaller(forCaller, plot_);
        GfxLine(from, to);
    }
    currentX_ = x;
    currentY_ = y;
}

void TGraphicDialog::DrawPolyline(int32_t count, const double* xs, const double* ys)
{
    if (count <= 0 || xs == nullptr || ys == nullptr) return;
    MoveTo(xs[0], ys[0]);
    for (int32_t i = 1; i < count; ++i) LineTo(xs[i], ys[i]);
}

StatusCode TGraphicDialog::ClearPlot()
{
    // Cleared by a caller, the plot no longer holds what was drawn into it.
    if (DrawsForCaller()) kept_.clear();
    const OwnDrawing own(&ownDrawing_);
    if (BeginDrawing()) GfxEraseRect(&plot_);
    const GfxColor black{};
    SetColor(&black);
    return grid_ != 0 ? DrawGrid() : StatusCode{kStatusOk};
}

void TGraphicDialog::SetColor(const GfxColor* color)
{
    if (color != nullptr) color_ = *color;
    if (IsOpen() && GfxGetPort() == window_) GfxSetForeColor(&color_);
}

void TGraphicDialog::DrawCross(double x, double y)
{
    const bool forCaller = DrawsForCaller();
    if (forCaller) Keep(Kept::Cross, x, y);
    GfxPoint at = 0;
    if (!BeginDrawing() || !ToScreen(x, y, &at)) return;
    const std::optional<PlotClip> clip = ClipForCaller(forCaller, plot_);
    for (const int32_t dh : {-3, 3})
        for (const int32_t dv : {-3, 3}) GfxLine(at, Offset(at, dh, dv));
}

void TGraphicDialog::DrawDot(double x, double y)
{
    const bool forCaller = DrawsForCaller();
    if (forCaller) Keep(Kept::Dot, x, y);
    GfxPoint at = 0;
    if (!BeginDrawing() || !ToScreen(x, y, &at)) return;
    const std::optional<PlotClip> clip = ClipForCaller(forCaller, plot_);
    const GfxRect square{int16_t(GfxPointV(at) - 3), int16_t(GfxPointH(at) - 3), int16_t(GfxPointV(at) + 3),
                         int16_t(GfxPointH(at) + 3)};
    GfxPaintOval(&square);
}

void TGraphicDialog::DrawCircle(double x, double y)
{
    GfxPoint at = 0;
    if (!BeginDrawing() || !ToScreen(x, y, &at)) return;
    const GfxRect square{int16_t(GfxPointV(at) - 3), int16_t(GfxPointH(at) - 3), int16_t(GfxPointV(at) + 3),
                         int16_t(GfxPointH(at) + 3)};
    GfxFrameOval(&square);
}

void TGraphicDialog::DrawPoint(double x, double y)
{
    const bool forCaller = DrawsForCaller();
    if (forCaller) Keep(Kept::Point, x, y);
    GfxPoint at = 0;
    if (!BeginDrawing() || !ToScreen(x, y, &at)) return;
    const std::optional<PlotClip> clip = ClipForCaller(forCaller, plot_);
    GfxSetPixel(at);
}

StatusCode TGraphicDialog::DrawGrid()
{
    gridLines_ = 0;
    if (xTick_ <= 0 || yTick_ <= 0 || !std::isfinite(xTick_) || !std::isfinite(yTick_))
        return kStatusIllegalArgument;
    if (!BeginDrawing()) return kStatusOk;
    // An axis whose step would give more lines than it has pixels gets none:
    // they would fill the plot, and a tiny step would nearly never end.
    const double xLines = (xMax_ - xMin_) / xTick_;
    const double yLines = (yMax_ - yMin_) / yTick_;
    // The count is bounded too: far from 0, k + 1 may equal k.
    const int32_t width = plot_.right - plot_.left, height = plot_.bottom - plot_.top;
    if (std::isfinite(xLines) && std::fabs(xLines) <= width) {
        const double first = std::trunc(xMin_ / xTick_);
        for (int32_t n = 0; n <= width + 1; ++n) {
            const double x = (first + n) * xTick_;
            if (!(x < xMax_)) break;
            MoveTo(x, yMin_);
            LineTo(x, yMax_);
            ++gridLines_;
        }
    }
    if (std::isfinite(yLines) && std::fabs(yLines) <= height) {
        const double first = std::trunc(yMin_ / yTick_);
        for (int32_t n = 0; n <= height + 1; ++n) {
            const double y = (first + n) * yTick_;
            if (!(y < yMax_)) break;
            MoveTo(xMin_, y);
            LineTo(xMax_, y);
            ++gridLines_;
        }
    }
    return kStatusOk;
}

void TGraphicDialog::DrawMarkers(TCurveObject* curve)
{
    for (int32_t i = 0; i < curve->GetCount(); ++i) {
        const double x = curve->GetX(i), y = curve->GetY(i);
        switch (curve->GetMarker()) {
        case kCurveMarkDot: DrawDot(x, y); break;
        case kCurveMarkCross: DrawCross(x, y); break;
        case kCurveMarkCircle: DrawCircle(x, y); break;
        default: break;
        }
    }
}

StatusCode TGraphicDialog::Redraw()
{
    // Redrawn, the plot shows its curves alone.
    kept_.clear();
    FollowCurves();
    WriteAxisFields();
    return DrawPlot();
}

StatusCode TGraphicDialog::DrawPlot()
{
    const OwnDrawing own(&ownDrawing_);
    const StatusCode status = ClearPlot();
    if (!BeginDrawing()) return status;
    UiClipRegion* saved = GfxSaveClip();
    GfxClipRect(GfxMakePoint(plot_.left, plot_.top), GfxMakePoint(plot_.right, plot_.bottom), 0);
    for (int32_t position = 0; position < TCurveObject::RegisteredCount(); ++position) {
        TCurveObject* curve = TCurveObject::Registered(position);
        const GfxColor color = curve->GetColor();
        SetColor(&color);
        if (curve->GetLineStyle() != kCurveLineNone) {
            BeginDrawing();
            GfxSetPenStyle(curve->GetLineStyle() + 1);
            for (int32_t i = 0; i < curve->GetCount(); ++i) {
                if (i == 0)
                    MoveTo(curve->GetX(i), curve->GetY(i));
                else
                    LineTo(curve->GetX(i), curve->GetY(i));
            }
            GfxSetPenStyle(1);
        }
        if (curve->GetMarker() != kCurveMarkNone) DrawMarkers(curve);
    }
    GfxRestoreClip(saved);
    return status;
}

StatusCode TGraphicDialog::GetXRange()
{
    double low = 0, high = 0;
    CurveExtent(true, &low, &high);
    xMin_ = low;
    xMax_ = high;
    WriteField(this, kItemXMin, low);
    WriteField(this, kItemXMax, high);
    return Redraw();
}

StatusCode TGraphicDialog::GetYRange()
{
    double low = 0, high = 0;
    CurveExtent(false, &low, &high);
    yMin_ = low;
    yMax_ = high;
    WriteField(this, kItemYMin, low);
    WriteField(this, kItemYMax, high);
    return Redraw();
}

StatusCode TGraphicDialog::AutoTicks()
{
    xTick_ = AutoTickStep(xMax_ - xMin_);
    yTick_ = AutoTickStep(yMax_ - yMin_);
    WriteField(this, kItemXTick, xTick_);
    WriteField(this, kItemYTick, yTick_);
    return Redraw();
}

void TGraphicDialog::ReadAxisFields()
{
    if (!IsOpen()) return;
    grid_ = GetItemValue(kItemGrid) != 0 ? 1 : 0;
    // What the user typed stays: the plot no longer follows the curves there.
    if (FieldEdited(this, kItemXTick, xTick_) || FieldEdited(this, kItemYTick, yTick_)) ticksFollowCurves_ = false;
    if (FieldEdited(this, kItemXMin, xMin_) || FieldEdited(this, kItemXMax, xMax_) ||
        FieldEdited(this, kItemYMin, yMin_) || FieldEdited(this, kItemYMax, yMax_))
        rangesFollowCurves_ = false;
    xTick_ = ReadField(this, kItemXTick, xTick_);
    yTick_ = ReadField(this, kItemYTick, yTick_);
    xMin_ = ReadField(this, kItemXMin, xMin_);
    xMax_ = ReadField(this, kItemXMax, xMax_);
    yMin_ = ReadField(this, kItemYMin, yMin_);
    yMax_ = ReadField(this, kItemYMax, yMax_);
    if (selected_ != nullptr) {
        selected_->SetColorIndex(colorChooser_.GetSelection() - 1);
        selected_->SetLineStyle(lineChooser_.GetSelection() - 1);
        selected_->SetMarker(markerChooser_.GetSelection() - 1);
    }
}

void TGraphicDialog::WriteAxisFields()
{
    if (!IsOpen()) return;
    SetItemValue(kItemGrid, grid_);
    WriteField(this, kItemXTick, xTick_);
    WriteField(this, kItemYTick, yTick_);
    WriteField(this, kItemXMin, xMin_);
    WriteField(this, kItemXMax, xMax_);
    WriteField(this, kItemYMin, yMin_);
    WriteField(this, kItemYMax, yMax_);
}

void TGraphicDialog::ShowCurveSettings()
{
    if (!IsOpen()) return;
    selected_ = TCurveObject::Registered(list_.GetFirstSelected());
    // Without a curve the choosers show what a new curve starts with rather
    // than empty boxes.
    TCurveObject fresh;
    TCurveObject* shown = selected_ != nullptr ? selected_ : &fresh;
    colorChooser_.SetSelection(shown->GetColorIndex() + 1);
    lineChooser_.SetSelection(shown->GetLineStyle() + 1);
    markerChooser_.SetSelection(shown->GetMarker() + 1);
}

void TGraphicDialog::FillCurveList()
{
    if (!IsOpen()) return;
    list_.Clear();
    for (int32_t position = 0; position < TCurveObject::RegisteredCount(); ++position)
        list_.AddRow(TCurveObject::Registered(position)->GetName());
    list_.SelectRow(0, true);
    // The choosers show the newly selected curve, not the one before: a
    // chooser change would otherwise give it the old curve's settings.
    ShowCurveSettings();
}
