// The curve plot: every registered curve drawn in a plot area with
// user-set axis ranges, an optional grid, automatic ranges and tick steps and
// per-curve appearance choosers; a two-column text file dropped onto it is
// plotted directly. Other code draws into the plot in plot coordinates.
#pragma once
#include "ui/Controls/Controls.h"
#include "ui/Displays/CurveObject.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>
#include <vector>

inline constexpr int16_t kGraphicDialog = 863;

class TGraphicDialog : public TDialog {
public:
    TGraphicDialog();
    ~TGraphicDialog() override;

    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnActivate(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // Plots the pairs of a two-column text file (not as a curve); FileOpen's
    // status when it cannot be read, the plot then unchanged.
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;
    StatusCode OnResize() override;

    virtual void SetRange(double xMin, double xMax, double yMin, double yMax);
    // The window's own MoveTo (a rectangle) stays reachable beside the pen's.
    using TDialog::MoveTo;
    virtual void MoveTo(double x, double y);
    virtual void LineTo(double x, double y);
    virtual void DrawPolyline(int32_t count, const double* xs, const double* ys);
    // Erases the plot, black again, and the grid when it is on; the grid's
    // status.
    virtual StatusCode ClearPlot();
    virtual void SetColor(const GfxColor* color);
    virtual void DrawCross(double x, double y);
    virtual void DrawDot(double x, double y);
    virtual void DrawPoint(double x, double y);
    // Every registered curve over a cleared plot; the grid's status.
    virtual StatusCode Redraw();
    virtual StatusCode GetXRange();
    virtual StatusCode GetYRange();
    virtual StatusCode AutoTicks();
    // The window point of a plot point; false while a range is empty (x max
    // equal to x min), when nothing can be placed.
    virtual bool ToScreen(double x, double y, GfxPoint* out);
    // Selects the window as the port with the plot colour; false without one.
    virtual bool BeginDrawing();
    // 20003 for a tick step not above 0; an axis with more lines than pixels
    // gets none.
    virtual StatusCode DrawGrid();
    virtual void ReadAxisFields();
    virtual void WriteAxisFields();
    virtual void ShowCurveSettings();

    // A new plot opened modeless; it deletes itself when closed.
    static TGraphicDialog* CreateNew();
    // The current plot while it is in the object chain, else the first plot
    // of the chain, else a new one.
    static TGraphicDialog* GetInstance();
    // The tick step of a range: the first power of ten p in the order 1, 1,
    // 10, 0.1, 100, 0.01 ... for which trunc(|range| / p) lies strictly
    // between 2 and 30; 1 when none does.
    static double AutoTickStep(double range);

    // Refills the curve list from the registered curves, selecting the first.
    void FillCurveList();
    TCurveObject* GetSelectedCurve() const { return selected_; }
    bool GetGrid() const { return grid_ != 0; }
    double GetXTick() const { return xTick_; }
    double GetYTick() const { return yTick_; }
    void GetRanges(double* xMin, double* xMax, double* yMin, double* yMax) const;
    // The lines drawn by the last grid (tests).
    int32_t GridLinesDrawn() const { return gridLines_; }

    // The drawings other code made into the plot since it was last cleared
    // or redrawn (tests).
    size_t KeptDrawingCount() const { return kept_.size(); }

private:
    // What other code draws into the plot (a dropped file, a caller of the
    // primitives) is not one of the curves, but it stays in the plot until
    // the plot is cleared or redrawn: it is kept, and every paint draws it
    // again over the curves (an activation or a resize repaints the plot).
    enum class Kept : uint8_t { Move, Line, Cross, Dot, Point };
    struct KeptDrawing {
        Kept kind;
        double x, y;
        GfxColor color; // the pen's colour as it was drawn
    };
    // Whether a primitive is drawn for another caller (kept and held inside
    // the plot) rather than by the plot's own paint, grid or replay.
    bool DrawsForCaller() const { return ownDrawing_ == 0; }
    void Keep(Kept kind, double x, double y);
    void DrawKept();
    // Draws one curve's markers at all of its points.
    void DrawMarkers(TCurveObject* curve);
    // The plot area: cleared, the grid, every registered curve.
    StatusCode DrawPlot();
    void DrawCircle(double x, double y);
    // While nobody has set them, the ranges span the registered curves and
    // the tick steps suit the ranges, so that curves show up without "Au".
    void FollowCurves();


    double xMin_ = 0, xMax_ = 1, yMin_ = 0, yMax_ = 1;
    double currentX_ = 0, currentY_ = 0;
    double xTick_ = 1.0, yTick_ = 1.0;
    int32_t grid_ = 0;
    GfxColor color_{};
    GfxRect plot_{};
    TListBox list_;
    TChooser colorChooser_, lineChooser_, markerChooser_;
    TCurveObject* selected_ = nullptr;
    int32_t gridLines_ = 0;
    bool rangesFollowCurves_ = true, ticksFollowCurves_ = true;
    std::vector<KeptDrawing> kept_;
    int32_t ownDrawing_ = 0; // above 0 while the plot draws itself or replays what it keeps
};
