// The gradation dialog: the frame around the curve pane. It owns two curves
// for each of CMYK, RGB, GRAY and Lab, shows and takes the selected point's
// input and output, the values under the mouse, Reset and the pane's tool
// button. Its further controls (colour model, channel boxes, curve sets, the
// enable box and Apply) serve only when a subclass numbers them.
#pragma once
#include "colordata/Curves/GradationCurve.h"
#include "filters/Separation/GradationSubDialog.h"
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>
#include <string>

inline constexpr int kGradationCurveCount = 8;
inline constexpr int kGradationChannelBoxes = 4;

// The items a subclass assigns; 0 is an absent item.
struct GradationItems {
    int16_t ok = 0, cancel = 0, apply = 0, curveArea = 0, reset = 0;
    int16_t hoverInputLabel = 0, hoverInput = 0, hoverOutputLabel = 0, hoverOutput = 0;
    int16_t inputLabel = 0, inputEdit = 0, inputSpin = 0;
    int16_t outputLabel = 0, outputEdit = 0, outputSpin = 0;
    int16_t outputAxis = 0, inputAxis = 0, toolButton = 0;
    int16_t modelLabel = 0, modelList = 0, curveSetList = 0, enableBox = 0;
    int16_t channelBoxes[kGradationChannelBoxes] = {};
};

class TGradationDialog : public TDialog {
public:
    TGradationDialog(int16_t resource, int16_t paneResource, int32_t paneMode);
    ~TGradationDialog() override;

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    StatusCode OnIdle(TKelEvent* event) override;
    StatusCode OnMouseMove(TKelEvent* event) override;
    StatusCode OnMouseDown(TKelEvent* event) override;
    StatusCode OnKeyDown(TKelEvent* event) override;
    StatusCode OnKeyUp(TKelEvent* event) override;
    StatusCode OnActivate(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // 0 when closed with OK, else 20002 (or the failure of the window).
    StatusCode RunModal(uint32_t extraFlags, UiWindow owner) override;

    virtual void RefreshChoosers();
    virtual void RefreshControls();

    TGradationSubDialog* Pane() const { return pane_; }
    GradationCurve& Curve(int index) { return curves_[index]; }
    const GradationItems& Items() const { return items_; }
    // Moves the selected point to what was typed into the edits: an edit
    // whose text is still the one the dialog wrote gives the point's own
    // value, so that typing an output moves the point up or down only. The
    // edit stillTyping (if any) is in the middle of a value and gives the
    // point's own value too.
    StatusCode ApplyTypedValues(int16_t stillTyping = 0);

protected:
    // An absent item counts as switched on.
    int32_t ValueOf(int16_t item);
    bool CorrectionOn() { return ValueOf(items_.enableBox) != 0; }
    bool IsRgb() const;
    void WriteValue(int16_t item, double value);
    // The input edit (index 0) or the output edit (1); 0 when absent.
    int16_t EditOf(int index) const { return index == 0 ? items_.inputEdit : items_.outputEdit; }
    // Whether the edit (0 input, 1 output) holds another text than the one
    // the dialog wrote there.
    bool Edited(int index);
    // The edit's number as typed, limited to the axis and in the pane's
    // 0..100; false when the edit is absent, still shows what the dialog
    // wrote there, or holds no number.
    bool TypedValue(int index, double* value);
    bool AnyTyped();
    // The user left the edit typed in: what was typed applies and both edits
    // show the selected point again in the display format.
    void LeaveTyping();
    StatusCode CurveSetChosen();
    // OK: the curves as they are now, with what the fields showed applied,
    // are the dialog's result.
    virtual void CurvesAccepted() {}
    StatusCode Step(int16_t item, TKelEvent* event);

    GradationCurve curves_[kGradationCurveCount];
    TGradationSubDialog* pane_ = nullptr;
    int16_t paneResource_;
    int32_t paneMode_;
    TChooser modelList_, curveSetList_;
    GradationItems items_;
    int32_t toolPictures_[3][4] = {};
    // The edit the user is typing in: what is typed there applies, and the
    // edit is written again, only when it is left, so that a value is typed
    // whole and no key on its way moves a point.
    int16_t typingIn_ = 0;
    // What the dialog last wrote into the input and the output edit.
    std::string written_[2];
    bool refreshPending_ = false;
    int32_t shownToolMode_ = -1;
    int32_t curveSetPosition_ = 1;
    // How the dialog was closed; a refused edit on the way does not count.
    StatusCode closedWith_ = kStatusCancelled;
};
