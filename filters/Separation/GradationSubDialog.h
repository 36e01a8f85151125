// The curve pane of the gradation dialog: the gradation curves of one colour
// space on a square chart (input across, output upwards, both 0..100), with
// control points that are added, dragged, typed in and deleted. Every edit is
// tried on a copy first; each accepted change of a curve is announced to the
// whole object chain with the curve as parameter.
#pragma once
#include "colordata/Curves/GradationCurve.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

inline constexpr int16_t kGradationPaneDialog = 890;
// The spacing (input units) of the three points of a sharp corner.
inline constexpr double kGradationTripleSpacing = 0.001;
inline constexpr int kGradationSpaceCount = 25;

// Commands of the pane: to its owner (a double parameter passed by address
// unless said), and 10106 to every object with the changed curve.
enum : int16_t {
    kGradationSelectedInput = 10100,
    kGradationSelectedOutput = 10101,
    kGradationHoverInput = 10102,
    kGradationHoverOutput = 10103,
    kGradationSelectionState = 10104,  // integer 0/1: a common point is selected
    kGradationDragStep = 10105,
    kGradationCurveChanged = 10106,    // GradationCurve* of the changed curve
    kGradationMousePressed = 10107,
};

class TGradationSubDialog : public TDialog {
public:
    // curves: taken in pairs, the first of a colour space's pair its first
    // slot, the next its second (not owned).
    TGradationSubDialog(int16_t resource, GradationCurve* const* curves, int32_t count, TDialog* owner, int32_t mode,
                        int16_t ownerItem);

    StatusCode OnMouseMove(TKelEvent* event) override;
    StatusCode OnMouseDown(TKelEvent* event) override;
    StatusCode OnMouseUp(TKelEvent* event) override;
    StatusCode OnKeyDown(TKelEvent* event) override;
    StatusCode OnKeyUp(TKelEvent* event) override;
    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnActivate(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    virtual StatusCode InitCurves(GradationCurve* curve, int32_t channel, int32_t pointCount, int32_t which);
    virtual StatusCode ResetCurves();
    virtual StatusCode MovePoint(double oldX, double oldY, double newX, double newY, bool notify, bool onCurve,
                                 bool redraw);
    virtual void EraseChart();
    virtual void Redraw(bool highlight, bool drawAll);
    virtual StatusCode Refit();
    virtual bool GetSelectedPoint(double* x, double* y);
    virtual void DrawMarkerIfAny();
    virtual void ClearSelections();
    virtual int32_t* SelectionArray();
    virtual void UpdateCursor(TKelEvent* event);
    virtual void ToolFromKeys();
    virtual void NotifySelectionState();
    virtual void NotifySelection();
    virtual void NotifyValues(double x, double y);
    virtual void NotifyHover(double x, double y);
    virtual GfxPoint ValueToPoint(double x, double y);
    virtual void PointToValue(GfxPoint point, double* x, double* y);
    virtual void DrawChannel(int32_t channel, const GfxColor& pen, const GfxColor& fill, bool highlight,
                             bool drawAll, const GradationCurve* own);
    virtual void DrawMarker(double x, const GfxColor& colour);
    virtual void TrackMouse(TKelEvent* event);

    // The chosen curve of a colour space becomes current.
    void SelectSpace(ColorDataType space);
    bool IsChannelShown(int32_t channel) const;
    void SetChannelShown(int32_t channel, bool on);
    void SetEditEnabled(bool on) { editEnabled_ = on; }
    // Adds on every visible channel; 20003 when one has more than 30 points
    // (28 for a triple). removed: three (x, y) pairs of a triple taken away
    // before, or null.
    StatusCode AddPoint(double x, double y, bool select, bool onCurve, bool triple, const double* removed,
                        int32_t removedCount);
    StatusCode SetPoint(int32_t index, double x, double y, int32_t channel);
    // Removes the point at input x of every visible channel (a triple whole,
    // its values into removed when given). 20003, nothing removed, when a
    // visible channel has 3 points or fewer, or would keep fewer than 2
    // distinct points.
    StatusCode RemovePoint(double x, double y, bool* wasTriple, double* removed);
    StatusCode MoveSelectedTo(double x, double y);
    // axis 0 input, 1 output.
    StatusCode MoveSelectedBy(int32_t axis, double step);
    void CopyCurve(int32_t toSlot, int32_t fromSlot, ColorDataType space);

    GradationCurve* CurrentCurve() const { return current_; }
    int32_t CurveChoice(ColorDataType space) const;
    void SetCurveChoice(ColorDataType space, int32_t choice);
    GradationCurve* Slot(ColorDataType space, int32_t slot) const;
    int32_t DisplayKind() const;
    int32_t ToolMode() const { return toolMode_; }
    void SetToolMode(int32_t mode) { toolMode_ = mode; }
    void SetDrawHidden(bool on) { drawHidden_ = on; }
    void SetPaneBackColor(const GfxColor& colour) { background_ = colour; }
    void SetGuard(int32_t channel, bool on);
    void SetOwnerItem(int16_t item) { ownerItem_ = item; }
    bool IsDragging() const { return dragging_; }
    void EndDrag() { dragging_ = picking_ = false; }
    int32_t Mode() const { return mode_; }
    // The values under the mouse reported, and the mouse now off the chart:
    // they are reported gone (-1, -1).
    void HoverLeftIfOutside();
    // Reports the input and the curve value under the mouse, or that there
    // are none (-1, -1): after a move, and after each change of the curve.
    void ShowValuesUnderMouse();
    // A key event the owner passes on (a key up when `up`).
    StatusCode KeyFromOwner(TKelEvent* event, bool up);
    GfxRect ChartRect();
    // Distinct points of a channel of the current curve (a triple counts once).
    int32_t DistinctPoints(int32_t channel) const;

protected:
    int32_t SpaceIndex(ColorDataType space) const;
    int32_t ChannelCount() const;
    bool Visible(int32_t channel) const;
    // The first point of the triple that holds point i, -1 when none.
    int32_t TripleStart(const GradationCurve& curve, int32_t channel, int32_t i) const;
    int32_t FindInput(const GradationCurve& curve, int32_t channel, double x) const;
    bool GuardHolds(const GradationCurve& curve) const;
    // Refits the visible channels and checks the guard; false puts the saved
    // curve back.
    bool Accept(const GradationCurve& saved);
    void AnnounceChange();
    void SendToOwner(int16_t code, double value);
    bool EveryVisibleKeepsMoreThan(int32_t distinct) const;
    bool EveryVisibleHasMoreThan(int32_t points) const;
    void InsertPoint(GradationCurve& curve, int32_t channel, double x, double y, int32_t* index);
    void RemoveAt(GradationCurve& curve, int32_t channel, int32_t index, int32_t count);
    GfxPoint MouseLocal();
    GfxColor ChannelColour(int32_t channel) const;

    TDialog* owner_;
    int16_t ownerItem_;
    int32_t mode_;
    GradationCurve* slots_[kGradationSpaceCount][2] = {};
    GradationCurve* current_ = nullptr;
    int32_t currentSpace_ = -1;
    int32_t choice_[kGradationSpaceCount];
    uint32_t visible_[kGradationSpaceCount];
    int32_t selection_[kGradationSpaceCount][2][kGradationMaxChannels];
    bool guard_[kGradationMaxChannels] = {};
    GfxColor colourTable_[kGradationMaxChannels] = {};
    bool useTableColour_[kGradationMaxChannels] = {};
    double spacing_ = kGradationTripleSpacing;
    GfxColor background_{212, 208, 200};
    bool editEnabled_ = true;
    bool drawHidden_ = false;
    int32_t toolMode_ = 0;
    bool picking_ = false;
    bool dragging_ = false;
    bool keyboardDriven_ = false;
    bool hoverShown_ = false;
    bool keyFromOwner_ = false;
};
