/*
 * Builds curves in pairs of two per colour space, hands pointers to them to a curve pane, and
 * turns item hits, keys and idle calls into calls on that pane. The pane answers through DoCommand
 * with the selected point, the values under the mouse and whether the point can be edited, and
 * WriteValue puts these into the fields. Text typed into an edit is held back: ItemHit marks the
 * edit in typingIn_, and LeaveTyping or ApplyTypedValues later moves the point. written_ keeps the
 * text last put into each edit, so an untouched edit yields the point's exact coordinate and not
 * its rounded display. Values travel in the pane's 0..100 scale and become 0..255 only in the RGB
 * fields.
 */
#include "filters/Separation/GradationDialog.h"

#include "foundation/Resources/Languages.h"
#include "foundation/System/SysUtils.h"
#include "foundation/Text/CLocaleScope.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Windows/UiHooks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr uint32_t kTimerPeriodMs = 100;
// The order matters in pairs: an even entry and the odd one after it share a space, because the
// pane takes them as slot 0 and slot 1 of that space. Entries 2 and 3, for example, become the two
// RGB slots.
constexpr ColorDataType kCurveSpaces[kGradationCurveCount] = {kColorCMYK, kColorCMYK, kColorRGB, kColorRGB,
                                                              kColorGray, kColorGray, kColorLab, kColorLab};
// Runs parallel to kModelMessages and to the model list, whose positions start at 1: position 2 is
// index 1, which is RGB in both tables.
constexpr ColorDataType kModelSpaces[4] = {kColorCMYK, kColorRGB, kColorGray, kColorLab};
constexpr int32_t kModelMessages[4] = {954500, 954501, 954502, 954503};

// The space's name in the curve-set question.
const char* SpaceName(ColorDataType space)
{
    for (int i = 0; i < 4; ++i)
        if (kModelSpaces[i] == space) return LangGetString(kModelMessages[i]);
    return LangGetString(4030);
}

// A label text without its colon.
std::string WithoutColon(const char* text)
{
    std::string plain(text);
    // One trailing colon goes, and the empty text is tested first because back() needs a
    // character. The work is done on a copy, so the language text stays as it was.
    if (!plain.empty() && plain.back() == ':') plain.pop_back();
    return plain;
}

}  // namespace

TGradationDialog::TGradationDialog(int16_t resource, int16_t paneResource, int32_t paneMode)
    : paneResource_(paneResource), paneMode_(paneMode)
{
    SetDialogNumber(resource);
    GradationCurve* list[kGradationCurveCount];
    for (int i = 0; i < kGradationCurveCount; ++i) {
        // The curve is cleared before its space is set, since InitCurves later reads colorSpace
        // from the curve itself to initialise it.
        std::memset(static_cast<void*>(&curves_[i]), 0, sizeof(GradationCurve));
        curves_[i].colorSpace = kCurveSpaces[i];
        list[i] = &curves_[i];
    }
    // The pane keeps these pointers, not copies, so curves_ has to outlive it; the list array is
    // needed only during the call. The owner item is 0 here because a subclass numbers items_
    // after this constructor has run, and OnInitDialog supplies it.
    pane_ = new TGradationSubDialog(paneResource_, list, kGradationCurveCount, this, paneMode_, 0);
}

TGradationDialog::~TGradationDialog()
{
    // The pane is closed and deleted in the destructor body, while curves_ still exists; the
    // members go only after the body ends.
    if (pane_ != nullptr && pane_->IsOpen()) pane_->Close();
    delete pane_;
}

int32_t TGradationDialog::ValueOf(int16_t item) { return item == 0 ? -1 : GetItemValue(item); }

// Decides the scale of the fields: 0..255 for an RGB curve, 0..100 otherwise, which includes the
// case of no current curve.
bool TGradationDialog::IsRgb() const
{
    return pane_->CurrentCurve() != nullptr && pane_->CurrentCurve()->colorSpace == kColorRGB;
}

// Takes a value in the pane's scale. In RGB, 50 becomes 50 * 255 / 100 = 127.5 and is shown as
// "127.5".
void TGradationDialog::WriteValue(int16_t item, double value)
{
    // The text the user is typing stays as typed until the edit is left.
    if (item == 0 || item == typingIn_) return;
    // A negative value means that there is nothing to show, and the dash stays.
    char text[64] = "-";
    if (value >= 0) {
        if (IsRgb()) value = value * 255 / 100;
        const CLocaleScope numbers;
        std::snprintf(text, sizeof text, pane_->DisplayKind() == 2 ? "%.2f" : "%.1f", value);
    }
    SetItemText(item, text);
    // Edited compares the field with this record, so a text put into an edit without updating
    // written_ would count as typed by the user.
    if (item == items_.inputEdit) written_[0] = text;
    if (item == items_.outputEdit) written_[1] = text;
}

StatusCode TGradationDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    GfxColor paneColour = GetBackColor();
    if (items_.curveArea != 0 && ItemHasBackColor(items_.curveArea)) paneColour = GetItemBackColor(items_.curveArea);
    pane_->SetPaneBackColor(paneColour);
    pane_->SetOwnerItem(items_.curveArea);
    // Gives the curves in all the pane's slots two points, fits them and selects point 1 in each
    // channel. This comes before Create, so the window opens on curves that can be drawn.
    pane_->InitCurves(nullptr, -1, 2, 2);
    // Without a curve area the pane gets no window here. Its curves can still be edited, since its
    // drawing methods return early while it is not open.
    if (items_.curveArea != 0) pane_->Create(kDlgAnchored | kDlgAnchoredMouse, GetWindow(), items_.curveArea);

    const std::pair<int16_t, int32_t> texts[] = {
        {items_.ok, 954001},          {items_.cancel, 954002},       {items_.apply, 954003},
        {items_.reset, 954013},       {items_.hoverInputLabel, 954014}, {items_.hoverOutputLabel, 954016},
        {items_.inputLabel, 954018},  {items_.outputLabel, 954021},  {items_.modelLabel, 954005},
        {items_.enableBox, 954024},
    };
    for (const auto& [item, message] : texts)
        if (item != 0) SetItemText(item, LangGetString(message));
    if (items_.hoverInput != 0) SetItemText(items_.hoverInput, "-");
    if (items_.hoverOutput != 0) SetItemText(items_.hoverOutput, "-");
    // The vertical axis one letter per line, the horizontal one spaced out;
    // Japanese keeps the plain words.
    const std::string output = WithoutColon(LangGetString(954021)), input = WithoutColon(LangGetString(954018));
    const bool japanese = LangIsLoaded("Japanese");
    std::string vertical, horizontal;
    // The separator precedes each letter but the first: "Out" gives three lines, and "In" as the
    // horizontal axis gives "I   n" with three blanks.
    for (size_t i = 0; i < output.size(); ++i) vertical += (i > 0 ? "\n" : "") + output.substr(i, 1);
    for (size_t i = 0; i < input.size(); ++i) horizontal += (i > 0 ? "   " : "") + input.substr(i, 1);
    if (items_.outputAxis != 0) SetItemText(items_.outputAxis, japanese ? output.c_str() : vertical.c_str());
    if (items_.inputAxis != 0) SetItemText(items_.inputAxis, japanese ? input.c_str() : horizontal.c_str());

    if (items_.modelList != 0) {
        modelList_.Attach(this, items_.modelList);
        for (int32_t message : kModelMessages) modelList_.AddItem(LangGetString(message));
        // Position 1 is CMYK, the space that SelectSpace makes current further down; the two have
        // to agree.
        modelList_.SetSelection(1);
    }
    if (items_.curveSetList != 0) {
        curveSetList_.Attach(this, items_.curveSetList);
        for (int32_t message = 954516; message <= 954518; ++message) curveSetList_.AddItem(LangGetString(message));
    }
    // SelectSpace comes first because RefreshChoosers reads the current curve and SetChannelShown
    // changes the mask of the current space alone.
    pane_->SelectSpace(kColorCMYK);
    RefreshChoosers();
    for (int32_t c = 0; c < kGradationMaxChannels; ++c) pane_->SetChannelShown(c, true);
    // Apply is enabled later by ItemHit, on a chart hit, a key in an edit or Reset.
    if (items_.apply != 0) EnableItem(items_.apply, false);
    StartTimer(kTimerPeriodMs);
    return status;
}

void TGradationDialog::RefreshChoosers()
{
    const ColorDataType space = pane_->CurrentCurve() != nullptr ? pane_->CurrentCurve()->colorSpace : kColorCMYK;
    const int32_t choice = pane_->CurveChoice(space);
    // The pane's choice and the list position differ: choice 0 is position 2, choice 1 is position
    // 3, and choice 2, one curve for both, is position 1. The position is kept so that
    // CurveSetChosen can put it back after a refusal.
    curveSetPosition_ = choice == 0 ? 2 : choice == 1 ? 3 : 1;
    if (items_.curveSetList != 0) curveSetList_.SetSelection(curveSetPosition_);
    RefreshControls();
    // The pane replies through DoCommand, which fills both edits and enables or disables them for
    // the newly current curve.
    pane_->NotifySelection();
}

void TGradationDialog::RefreshControls()
{
    const GradationCurve* curve = pane_->CurrentCurve();
    const ColorDataType space = curve != nullptr ? curve->colorSpace : kColorCMYK;
    const bool on = CorrectionOn();
    struct Labels {
        ColorDataType space;
        int32_t messages[4];
        int count;
    };
    // The count has to match the filled messages, as it decides how many boxes appear. Gray shows
    // one box and hides the other three; CMYK shows all four.
    static constexpr Labels kLabels[] = {{kColorCMYK, {954504, 954505, 954506, 954507}, 4},
                                         {kColorRGB, {954508, 954509, 954510, 0}, 3},
                                         {kColorGray, {954502, 0, 0, 0}, 1},
                                         {kColorLab, {954511, 954512, 954513, 0}, 3}};
    int count = 0;
    const int32_t* messages = nullptr;
    for (const Labels& labels : kLabels)
        if (labels.space == space) {
            count = labels.count;
            messages = labels.messages;
        }
    for (int i = 0; i < kGradationChannelBoxes; ++i) {
        const int16_t box = items_.channelBoxes[i];
        if (box == 0) continue;
        ShowItem(box, i < count);
        if (i < count) {
            SetItemText(box, LangGetString(messages[i]));
            SetItemValue(box, pane_->IsChannelShown(i) ? 1 : 0);
            EnableItem(box, on);
        }
    }
    pane_->SetEditEnabled(on);
}

StatusCode TGradationDialog::DoCommand(TKelEvent* event, int32_t commandCode)
{
    const StatusCode status = TDialog::DoCommand(event, commandCode);
    if (event == nullptr) return status;
    // The parameter points to a double that lives in the pane's SendToOwner, so it is read while
    // the command is being handled and not kept. A null pointer gives -1, which WriteValue shows
    // as a dash.
    const auto value = [event] {
        const auto* number = reinterpret_cast<const double*>(event->GetParameter());
        return number != nullptr ? *number : -1.0;
    };
    switch (commandCode) {
    case kGradationSelectedInput: WriteValue(items_.inputEdit, value()); break;
    case kGradationSelectedOutput: WriteValue(items_.outputEdit, value()); break;
    case kGradationHoverInput: WriteValue(items_.hoverInput, value()); break;
    case kGradationHoverOutput: WriteValue(items_.hoverOutput, value()); break;
    // A press in the curve leaves the edit typed in first.
    case kGradationMousePressed:
        // The pane sends this at the start of its mouse handling, before it picks or adds a point.
        // The typed value therefore reaches the point that was selected while it was typed, and
        // not the one about to be picked.
        if (AnyTyped()) LeaveTyping();
        break;
    case kGradationSelectionState: {
        // Here the parameter is a plain flag and not a pointer, so value() must not be used for
        // it.
        const bool on = event->GetParameter() != 0 && CorrectionOn();
        for (int16_t item : {items_.inputEdit, items_.inputSpin, items_.outputEdit, items_.outputSpin})
            if (item != 0) EnableItem(item, on);
        break;
    }
    default: break;
    }
    return status;
}

// Compares text, not numbers: typing "50.0" over a written "50.0" counts as untouched, while "50"
// counts as edited.
bool TGradationDialog::Edited(int index)
{
    const int16_t edit = EditOf(index);
    if (edit == 0) return false;
    char text[64] = {};
    GetItemText(edit, text, sizeof text);
    return written_[index] != text;
}

// In RGB a typed 51 becomes 51 * 100 / 255 = 20. When the result is false, *value keeps what it
// held, and ApplyTypedValues relies on that to keep the point's own coordinate.
bool TGradationDialog::TypedValue(int index, double* value)
{
    if (!Edited(index)) return false;
    // The dialog's one reader: a text that is no number moves nothing, a
    // number beyond the axis is limited to it.
    double number = 0;
    if (ReadItemNumber(EditOf(index), UiNumberRange{0, IsRgb() ? 255.0 : 100.0, false}, &number) != kStatusOk)
        return false;
    *value = IsRgb() ? number * 100 / 255 : number;
    return true;
}

// An edit marked in typingIn_ counts even when its text is unchanged, so that leaving it clears
// the mark and has it written again.
bool TGradationDialog::AnyTyped() { return typingIn_ != 0 || Edited(0) || Edited(1); }

StatusCode TGradationDialog::ApplyTypedValues(int16_t stillTyping)
{
    double point[2] = {};
    // The point's own coordinates are the starting values, and typed ones replace them. With (40,
    // 60) selected and 70 typed as output, the move goes to (40, 70). Without a common selected
    // point there is nothing to move.
    if (!pane_->GetSelectedPoint(&point[0], &point[1])) return kStatusIllegalArgument;
    bool typed = false;
    for (int k = 0; k < 2; ++k)
        if (stillTyping == 0 || stillTyping != EditOf(k))
            typed = TypedValue(k, &point[k]) || typed;
    // With nothing typed the pane is not asked to move, so no change of the curve is announced.
    if (!typed) return kStatusOk;
    return pane_->MoveSelectedTo(point[0], point[1]);
}

void TGradationDialog::LeaveTyping()
{
    // Cleared first, because WriteValue skips the edit named in typingIn_. The result of the move
    // is not needed: NotifySelection rewrites the edits from where the point really is, so a
    // refused value disappears from the field.
    typingIn_ = 0;
    ApplyTypedValues();
    pane_->NotifySelection();
}

StatusCode TGradationDialog::Step(int16_t item, TKelEvent* event)
{
    // One step is one unit as displayed. In RGB that is 100 / 255 of the pane's scale, so a field
    // moves from 127 to 128. Notify code 3 steps down; other codes, or no event, step up.
    const double unit = IsRgb() ? 100.0 / 255 : 1.0;
    const double step = event != nullptr && event->GetNotifyCode() == 3 ? -unit : unit;
    return pane_->MoveSelectedBy(item == items_.inputSpin ? 0 : 1, step);
}

StatusCode TGradationDialog::CurveSetChosen()
{
    GradationCurve* curve = pane_->CurrentCurve();
    const ColorDataType space = curve != nullptr ? curve->colorSpace : kColorCMYK;
    const int32_t position = curveSetList_.GetSelection();
    const int32_t was = pane_->CurveChoice(space);
    if (position == 2 || position == 3) {
        const int32_t choice = position == 2 ? 0 : 1;
        // While both shared one curve, only slot 0 was edited. It is copied to slot 1 before they
        // part, so that the two separate curves start out equal.
        if (was == 2) pane_->CopyCurve(1, 0, space);
        pane_->SetCurveChoice(space, choice);
    } else if (position == 1 && was != 2) {
        GradationCurve* first = pane_->Slot(space, 0);
        GradationCurve* second = pane_->Slot(space, 1);
        // Joining drops one of the two curves, so the user is asked when Equals gives 0 for them;
        // otherwise they are joined without a question.
        if (first != nullptr && second != nullptr && first->Equals(*second, -1) == 0) {
            // The space's name takes the place of "%s" (the text is never a format).
            std::string question = LangGetString(954519);
            const size_t at = question.find("%s");
            if (at != std::string::npos) question.replace(at, 2, SpaceName(space));
            UiMessageBoxRequest request;
            request.text = question;
            request.caption = LangGetString(901511);
            request.kind = 2;
            request.owner = GetWindow();
            if (UiRunMessageBox(request) != UiButton::Ok) {
                // Nothing in the pane has changed yet, so putting the list back to the stored
                // position undoes the choice completely.
                curveSetList_.SetSelection(curveSetPosition_);
                return kStatusOk;
            }
            // The curve that was being edited becomes both.
            pane_->CopyCurve(was == 1 ? 0 : 1, was == 1 ? 1 : 0, space);
        }
        // Choice 2 edits slot 0. If slot 1 was being edited, the copy above has already brought it
        // into slot 0, so the user goes on with the same curve.
        pane_->SetCurveChoice(space, 2);
    }
    curveSetPosition_ = position;
    pane_->EraseChart();
    pane_->Refit();
    return kStatusOk;
}

StatusCode TGradationDialog::ItemHit(TKelEvent* event, int16_t item)
{
    // Absent items are all numbered 0, so an item of 0 would match the first absent control
    // compared below. It goes to the base class before that can happen.
    if (item == 0) return TDialog::ItemHit(event, item);
    const bool isEdit = item == items_.inputEdit || item == items_.outputEdit;
    const bool isSpin = item == items_.inputSpin || item == items_.outputSpin;
    // Any other control leaves the edit typed in, OK too (by click or
    // Return): what the fields show applies first, as Tab would. Cancel
    // (and Escape) drops it.
    if (!isEdit && item != items_.cancel && AnyTyped()) LeaveTyping();
    if (item == items_.curveArea) {
        if (items_.apply != 0) EnableItem(items_.apply, true);
        return kStatusOk;
    }
    if (item == items_.modelList) {
        const int32_t position = modelList_.GetSelection();
        if (position >= 1 && position <= 4) pane_->SelectSpace(kModelSpaces[position - 1]);
        pane_->EraseChart();
        pane_->Refit();
        // Each space has its own curve choice and channel mask, so the curve set list and the
        // boxes are read again once the new space is current.
        RefreshChoosers();
        return kStatusOk;
    }
    if (item == items_.curveSetList) return CurveSetChosen();
    for (int i = 0; i < kGradationChannelBoxes; ++i)
        if (item == items_.channelBoxes[i]) {
            // The new state comes from the pane's mask, not from the box, and is then written to
            // both.
            const bool on = !pane_->IsChannelShown(i);
            SetItemValue(item, on ? 1 : 0);
            pane_->SetChannelShown(i, on);
            RefreshControls();
            return kStatusOk;
        }
    if (item == items_.reset) {
        // Both the fields and written_ are emptied, or the empty text would count as typed.
        // ResetCurves clears the selection, so no coordinates come back and the fields stay empty.
        for (int k = 0; k < 2; ++k) {
            if (EditOf(k) != 0) SetItemText(EditOf(k), "");
            written_[k].clear();
        }
        pane_->ResetCurves();
        if (items_.apply != 0) EnableItem(items_.apply, true);
        return kStatusOk;
    }
    // This test has to precede the plain edit case below, which would otherwise mark the edit as
    // being typed in again just as it is left.
    if (isEdit && UiIsTypingDone(event)) {
        // The edit left (or Return, or a control pressed): what is typed
        // applies whole, and the edits show the point again.
        if (AnyTyped()) LeaveTyping();
        return kStatusOk;
    }
    if (isEdit) {
        // A key makes a value on its way and moves nothing: what is typed
        // applies whole when the edit is left. Typing on in the other edit
        // leaves this one, which then shows the point again.
        const int16_t left = typingIn_;
        typingIn_ = item;
        // Going from the input to the output edit applies the input alone, because the output
        // holds only its first keys. typingIn_ already names the new edit, so NotifySelection
        // rewrites the old one and leaves the new one untouched.
        if (left != 0 && left != item) {
            ApplyTypedValues(item);
            pane_->NotifySelection();
        }
        if (items_.apply != 0) EnableItem(items_.apply, true);
        return kStatusOk;
    }
    if (isSpin) return Step(item, event);
    if (item == items_.enableBox) {
        SetItemValue(item, GetItemValue(item) != 0 ? 0 : 1);
        const bool on = CorrectionOn();
        const GfxColor grey{130, 130, 130}, black{0, 0, 0};
        for (int16_t label : {items_.hoverInput, items_.hoverOutput})
            if (label != 0) SetItemTextColor(label, on ? &black : &grey);
        RefreshControls();
        pane_->Redraw(true, false);
        return kStatusOk;
    }
    if (item == items_.cancel) {
        Close();
        return kStatusCancelled;
    }
    if (item == items_.ok) {
        SetArrowCursor();
        // Called before Close, so a subclass takes the curves while the dialog is still open.
        // Typed values were applied at the top of this method.
        CurvesAccepted();
        closedWith_ = kStatusOk;
        Close();
        return kStatusOk;
    }
    if (item == items_.apply) {
        SetArrowCursor();
        return kStatusOk;
    }
    if (item == items_.toolButton) {
        // The button cycles the mode 0, 3, 4 and back to 0, and leaves 1 and 2 alone. With Alt or
        // Shift held it changes nothing, since the pane derives its mode from those keys itself.
        if (!SysIsKeyDown(kKeyAlt) && !SysIsKeyDown(kKeyAlt2) && !SysIsKeyDown(kKeyShift)) {
            const int32_t mode = pane_->ToolMode();
            pane_->SetToolMode(mode == 0 ? 3 : mode == 3 ? 4 : mode == 4 ? 0 : mode);
        }
        // Run at once so that the button's picture follows the new mode without waiting for the
        // next idle call.
        OnIdle(nullptr);
        return kStatusOk;
    }
    return TDialog::ItemHit(event, item);
}

StatusCode TGradationDialog::RunModal(uint32_t extraFlags, UiWindow owner)
{
    // Set anew for each run, so that an earlier OK does not count for this one. Only the OK branch
    // of ItemHit changes it.
    closedWith_ = kStatusCancelled;
    const StatusCode status = TDialog::RunModal(extraFlags, owner);
    if (closedWith_ == kStatusOk) return kStatusOk;
    // A base result of OK without the OK button becomes cancelled, while a real failure is passed
    // on.
    return status != kStatusOk ? status : StatusCode(kStatusCancelled);
}

StatusCode TGradationDialog::OnIdle(TKelEvent* event)
{
    if (refreshPending_) {
        refreshPending_ = false;
        RefreshControls();
    }
    // The mouse leaves the curve without a move over it: the values under
    // the mouse go once it is elsewhere.
    pane_->HoverLeftIfOutside();
    // shownToolMode_ starts at -1, so the first pass with a tool button sets its picture; later
    // passes do so only when the mode has changed.
    if (items_.toolButton != 0 && pane_->ToolMode() != shownToolMode_) {
        shownToolMode_ = pane_->ToolMode();
        // The button's pictures follow the tool group: 1 and 3, 2 and 4, others.
        const int group = shownToolMode_ == 1 || shownToolMode_ == 3 ? 0 : shownToolMode_ == 2 || shownToolMode_ == 4 ? 1 : 2;
        const int32_t* pictures = toolPictures_[group];
        // A first picture number of 0 means that no pictures were assigned to this group, and the
        // button keeps the one it has.
        if (pictures[0] != 0)
            if (auto* button = dynamic_cast<TButton*>(UiFindControl(GetWindow(), items_.toolButton)))
                button->SetBitmapIds(pictures[0], pictures[1], pictures[2], pictures[3], false, false);
    }
    return TDialog::OnIdle(event);
}

StatusCode TGradationDialog::OnMouseMove(TKelEvent* event)
{
    // The pane holds the mouse from its press to its release: a move that
    // reaches the dialog means the pane lost it, and its drag is over. A
    // paint ends no drag: the pane's own redraw at each step paints the
    // dialog beneath it. The pane's release ends it.
    if (pane_->IsDragging()) pane_->EndDrag();
    return TDialog::OnMouseMove(event);
}

StatusCode TGradationDialog::OnMouseDown(TKelEvent* event)
{
    pane_->NotifySelection();
    return TDialog::OnMouseDown(event);
}

StatusCode TGradationDialog::OnKeyDown(TKelEvent* event)
{
    if (event != nullptr) {
        const uint8_t key = event->GetKey();
        if (key == 3 || key == 10 || key == 13) refreshPending_ = true;
        // Tab leaves an edit: what was typed there applies.
        if (key == kKeyTab && AnyTyped()) LeaveTyping();
    }
    // KeyFromOwner marks the key as coming from here. Without that mark the pane would hand the
    // key straight back to this method, and the two would call each other without end.
    return pane_->KeyFromOwner(event, false);
}

StatusCode TGradationDialog::OnKeyUp(TKelEvent* event) { return pane_->KeyFromOwner(event, true); }

StatusCode TGradationDialog::OnActivate(TKelEvent* event)
{
    const StatusCode status = TDialog::OnActivate(event);
    if (pane_->IsOpen()) pane_->OnActivate(event);
    RefreshControls();
    return status;
}
