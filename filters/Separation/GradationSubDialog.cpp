/*
 * Edits the current curve of a colour space by mouse, by key and by calls from the owner, and
 * draws it in a chart whose two axes run from 0 to 100. slots_ holds two curves per space, choice_
 * picks which of them is current, visible_ masks the channels, and selection_ holds one point
 * index per channel. Adding, moving and removing act on the visible channels together. Such an
 * edit copies the curve, changes the points in place, and calls Accept, which refits or puts the
 * copy back; AnnounceChange then tells the listeners. A press selects or adds a point, moves go
 * through TrackMouse, and the release ends the drag.
 */
#include "filters/Separation/GradationSubDialog.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Arithmetic/NumCheckedInt.h"
#include "foundation/System/SysUtils.h"
#include "ui/Windows/Gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int16_t kItemChart = 3;
constexpr int32_t kHitPixels = 10;
// AddPoint refuses a channel that has more points than the limit. With 30 points one more is
// accepted, giving 31; with 28 a corner of three also ends at 31.
constexpr int32_t kMaxPointsBeforeAdd = 30;
constexpr int32_t kMaxPointsBeforeTriple = 28;
constexpr double kHoverAgreement = 0.1;
constexpr double kStepAway = 0.01;

// The position of a space in this table is its index into slots_, choice_, visible_ and
// selection_. The methods look it up through SpaceIndex, which gives -1 for a space not listed.
constexpr ColorDataType kSpaces[kGradationSpaceCount] = {
    kColorXYZ, kColorLab, kColorLuv, kColorYCbr, kColorYxy, kColorRGB, kColorGray, kColorHSV, kColorHLS,
    kColorCMYK, kColorCMY,
    ColorMakeTag('2', 'C', 'L', 'R'), ColorMakeTag('3', 'C', 'L', 'R'), ColorMakeTag('4', 'C', 'L', 'R'),
    ColorMakeTag('5', 'C', 'L', 'R'), ColorMakeTag('6', 'C', 'L', 'R'), ColorMakeTag('7', 'C', 'L', 'R'),
    ColorMakeTag('8', 'C', 'L', 'R'), ColorMakeTag('9', 'C', 'L', 'R'), ColorMakeTag('A', 'C', 'L', 'R'),
    ColorMakeTag('B', 'C', 'L', 'R'), ColorMakeTag('C', 'C', 'L', 'R'), ColorMakeTag('D', 'C', 'L', 'R'),
    ColorMakeTag('E', 'C', 'L', 'R'), ColorMakeTag('F', 'C', 'L', 'R'),
};

double Clamp100(double value) { return std::clamp(value, 0.0, 100.0); }

}  // namespace

TGradationSubDialog::TGradationSubDialog(int16_t resource, GradationCurve* const* curves, int32_t count,
                                         TDialog* owner, int32_t mode, int16_t ownerItem)
    : owner_(owner), ownerItem_(ownerItem), mode_(mode)
{
    SetDialogNumber(resource);
    // Choice 2 means that one curve serves both slots, and 255 sets the mask bits of channels 0 to
    // 7.
    std::fill(std::begin(choice_), std::end(choice_), 2);
    std::fill(std::begin(visible_), std::end(visible_), 255u);
    ClearSelections();
    // Entries are read in pairs, and the first of a pair decides the space for both. A pair whose
    // first entry is null or of an unlisted space is skipped.
    for (int32_t i = 0; curves != nullptr && i < count; i += 2) {
        if (curves[i] == nullptr) continue;
        const int32_t space = SpaceIndex(curves[i]->colorSpace);
        if (space < 0) continue;
        slots_[space][0] = curves[i];
        if (i + 1 < count) slots_[space][1] = curves[i + 1];
    }
    if (curves != nullptr && count > 0 && curves[0] != nullptr) {
        current_ = curves[0];
        currentSpace_ = SpaceIndex(current_->colorSpace);
    }
}

// ---- tables ----------------------------------------------------------------

int32_t TGradationSubDialog::SpaceIndex(ColorDataType space) const
{
    for (int32_t i = 0; i < kGradationSpaceCount; ++i)
        if (kSpaces[i] == space) return i;
    return -1;
}

int32_t TGradationSubDialog::CurveChoice(ColorDataType space) const
{
    const int32_t index = SpaceIndex(space);
    return index >= 0 ? choice_[index] : 2;
}

void TGradationSubDialog::SetCurveChoice(ColorDataType space, int32_t choice)
{
    const int32_t index = SpaceIndex(space);
    if (index < 0) return;
    choice_[index] = choice;
    // current_ points into a slot picked by the choice, so it has to be picked again when the
    // choice of the current space changes.
    if (index == currentSpace_) SelectSpace(space);
}

GradationCurve* TGradationSubDialog::Slot(ColorDataType space, int32_t slot) const
{
    const int32_t index = SpaceIndex(space);
    return index >= 0 && (slot == 0 || slot == 1) ? slots_[index][slot] : nullptr;
}

void TGradationSubDialog::SelectSpace(ColorDataType space)
{
    const int32_t index = SpaceIndex(space);
    if (index < 0) return;
    currentSpace_ = index;
    // Choices 0 and 2 both work on slot 0, and only choice 1 on slot 1. An empty slot makes
    // current_ null, which is why the editing methods test it first.
    current_ = slots_[index][choice_[index] == 1 ? 1 : 0];
}

// The owner shows two decimals for kind 2 and one decimal otherwise. Without a current space the
// kind is 1.
int32_t TGradationSubDialog::DisplayKind() const
{
    if (currentSpace_ < 0) return 1;
    const ColorDataType space = kSpaces[currentSpace_];
    const ColorDataType wide[] = {kColorHLS, kColorHSV, kColorLab, kColorLuv, kColorXYZ, kColorYCbr, kColorYxy};
    return std::find(std::begin(wide), std::end(wide), space) != std::end(wide) ? 2 : 1;
}

int32_t TGradationSubDialog::ChannelCount() const
{
    if (current_ == nullptr) return 0;
    return std::clamp<int32_t>(ColorGetChannelCount(current_->colorSpace), 0, kGradationMaxChannels);
}

bool TGradationSubDialog::IsChannelShown(int32_t channel) const
{
    // Bit n stands for channel n: channel 2 is tested by shifting the mask right by two. This asks
    // the mask alone; Visible also requires that the curve has such a channel.
    return currentSpace_ >= 0 && channel >= 0 && channel < kGradationMaxChannels &&
           ((visible_[currentSpace_] >> channel) & 1u) != 0;
}

bool TGradationSubDialog::Visible(int32_t channel) const { return channel < ChannelCount() && IsChannelShown(channel); }

void TGradationSubDialog::SetChannelShown(int32_t channel, bool on)
{
    if (currentSpace_ < 0 || channel < 0 || channel >= kGradationMaxChannels) return;
    if (on)
        visible_[currentSpace_] |= 1u << channel;
    else
        visible_[currentSpace_] &= ~(1u << channel);
    // drawHidden_ is passed on, so a channel just switched off is either left out or drawn pale,
    // as the pane is set.
    Redraw(false, drawHidden_);
}

void TGradationSubDialog::SetGuard(int32_t channel, bool on)
{
    if (channel >= 0 && channel < kGradationMaxChannels) guard_[channel] = on;
}

void TGradationSubDialog::ClearSelections()
{
    for (auto& space : selection_)
        for (auto& slot : space) std::fill(std::begin(slot), std::end(slot), -1);
}

int32_t* TGradationSubDialog::SelectionArray()
{
    // Without a current space the first row is returned, so callers get an array they can index in
    // either case.
    if (currentSpace_ < 0) return selection_[0][0];
    return selection_[currentSpace_][choice_[currentSpace_] == 1 ? 1 : 0];
}

// ---- points ----------------------------------------------------------------

int32_t TGradationSubDialog::TripleStart(const GradationCurve& curve, int32_t channel, int32_t i) const
{
    const int32_t n = curve.pointCount[channel];
    const double* x = curve.controlX[channel];
    // Three neighbouring points about spacing_ apart form a corner and are handled as one. The
    // search starts two points back, so the index may be the corner's first, middle or last point.
    // With a spacing_ of 0.5, points at 49.5, 50 and 50.5 give the index of 49.5 for all three.
    // The 1 percent allows for rounding in the stored inputs.
    for (int32_t s = i - 2; s <= i; ++s) {
        if (s < 0 || s + 2 >= n) continue;
        if (x[s + 1] - x[s] <= spacing_ * 1.01 && x[s + 2] - x[s] <= 2 * spacing_ * 1.01) return s;
    }
    return -1;
}

int32_t TGradationSubDialog::FindInput(const GradationCurve& curve, int32_t channel, double x) const
{
    // The comparison is exact, so x has to be a value read from the curve or stored unchanged. A
    // position calculated again could miss its point.
    for (int32_t i = 0; i < curve.pointCount[channel]; ++i)
        if (curve.controlX[channel][i] == x) return i;
    return -1;
}

int32_t TGradationSubDialog::DistinctPoints(int32_t channel) const
{
    if (current_ == nullptr) return 0;
    int32_t distinct = 0;
    for (int32_t i = 0; i < current_->pointCount[channel]; ++i) {
        const int32_t start = TripleStart(*current_, channel, i);
        // Only the first point of a corner is counted. Two end points and one corner are five
        // points but three distinct ones.
        if (start >= 0 && start != i) continue;
        ++distinct;
    }
    return distinct;
}

bool TGradationSubDialog::EveryVisibleKeepsMoreThan(int32_t distinct) const
{
    // Hidden channels do not count, and with no channel visible the answer is true.
    for (int32_t c = 0; c < ChannelCount(); ++c)
        if (Visible(c) && DistinctPoints(c) <= distinct) return false;
    return true;
}

bool TGradationSubDialog::EveryVisibleHasMoreThan(int32_t points) const
{
    for (int32_t c = 0; c < ChannelCount(); ++c)
        if (Visible(c) && current_->pointCount[c] <= points) return false;
    return true;
}

bool TGradationSubDialog::GuardHolds(const GradationCurve& curve) const
{
    for (int32_t c = 0; c < ChannelCount(); ++c) {
        // Samples the guarded visible channels at the whole inputs 0 to 100 and requires each
        // value to exceed the one before, so a flat stretch fails as well as a falling one.
        if (!Visible(c) || !guard_[c]) continue;
        double previous = curve.Evaluate(0, c);
        for (int x = 1; x <= 100; ++x) {
            const double value = curve.Evaluate(x, c);
            // Written as a negated comparison so that a value that is not a number fails too.
            if (!(value > previous)) return false;
            previous = value;
        }
    }
    return true;
}

// The last step of an edit. The caller passes the copy it made before touching the points. If a
// visible channel does not fit or the guard does not hold, the whole curve goes back to that copy,
// including channels that had already succeeded.
bool TGradationSubDialog::Accept(const GradationCurve& saved)
{
    for (int32_t c = 0; c < ChannelCount(); ++c)
        if (Visible(c) && current_->Fit(c) != kStatusOk) {
            *current_ = saved;
            return false;
        }
    if (!GuardHolds(*current_)) {
        *current_ = saved;
        return false;
    }
    return true;
}

void TGradationSubDialog::AnnounceChange()
{
    // A listener may rebuild the curve (the separation puts the corner of
    // its black start back): the selection stays with the points it was on.
    int32_t* selection = SelectionArray();
    // The input is remembered instead of the index, because a listener that adds or removes points
    // shifts the indexes.
    double selectedX[kGradationMaxChannels] = {};
    bool selected[kGradationMaxChannels] = {};
    for (int32_t c = 0; c < ChannelCount(); ++c) {
        selected[c] = selection[c] >= 0 && selection[c] < current_->pointCount[c];
        if (selected[c]) selectedX[c] = current_->controlX[c][selection[c]];
    }
    const GradationCurve* announced = current_;
    KelDispatchCommand(nullptr, kGradationCurveChanged, reinterpret_cast<intptr_t>(current_));
    // If a listener made another curve current, the remembered inputs do not belong to it, and its
    // selection is left alone.
    if (current_ != announced) return;
    for (int32_t c = 0; c < ChannelCount(); ++c)
        if (selected[c]) selection[c] = FindInput(*current_, c, selectedX[c]);
    // The values under the mouse are those of the curve as it is now.
    ShowValuesUnderMouse();
}

void TGradationSubDialog::SendToOwner(int16_t code, double value)
{
    if (owner_ == nullptr) return;
    // The address of the parameter is sent, so the receiver has to read the number before this
    // call returns.
    KelDispatchCommand(owner_, code, reinterpret_cast<intptr_t>(&value));
}

// Keeps the inputs of a channel in ascending order without duplicates: an existing input just
// takes the new value. Inserting 50 into 0, 40, 100 finds position 2 and shifts 100 to position 3.
void TGradationSubDialog::InsertPoint(GradationCurve& curve, int32_t channel, double x, double y, int32_t* index)
{
    int32_t& n = curve.pointCount[channel];
    double* cx = curve.controlX[channel];
    double* cy = curve.controlY[channel];
    const int32_t existing = FindInput(curve, channel, x);
    if (existing >= 0) {
        cy[existing] = y;
        if (index != nullptr) *index = existing;
        return;
    }
    // A full channel is left as it is and *index is not written, which is why callers set it to -1
    // beforehand.
    if (n >= kGradationMaxPoints) return;
    int32_t at = 0;
    while (at < n && cx[at] < x) ++at;
    // Runs from the end backwards, so no point is overwritten before it has been shifted.
    for (int32_t k = n; k > at; --k) {
        cx[k] = cx[k - 1];
        cy[k] = cy[k - 1];
    }
    cx[at] = x;
    cy[at] = y;
    ++n;
    if (index != nullptr) *index = at;
}

void TGradationSubDialog::RemoveAt(GradationCurve& curve, int32_t channel, int32_t index, int32_t count)
{
    int32_t& n = curve.pointCount[channel];
    // A range that does not lie wholly within the points removes nothing. The selection is not
    // adjusted here; the callers do that.
    if (index < 0 || index + count > n) return;
    for (int32_t k = index; k + count < n; ++k) {
        curve.controlX[channel][k] = curve.controlX[channel][k + count];
        curve.controlY[channel][k] = curve.controlY[channel][k + count];
    }
    n -= count;
}

// With onCurve, each visible channel gets a point at its own value for x; otherwise all of them
// get y. With triple, two flanking points spacing_ away are added as well. Positions and values in
// removed, if given, replace the calculated ones.
StatusCode TGradationSubDialog::AddPoint(double x, double y, bool select, bool onCurve, bool triple,
                                         const double* removed, int32_t removedCount)
{
    if (current_ == nullptr) return kStatusIllegalArgument;
    const int32_t limit = triple ? kMaxPointsBeforeTriple : kMaxPointsBeforeAdd;
    // All visible channels are checked before the first change, so a refusal here leaves nothing
    // to undo.
    for (int32_t c = 0; c < ChannelCount(); ++c)
        if (Visible(c) && current_->pointCount[c] > limit) return kStatusIllegalArgument;
    const GradationCurve saved = *current_;
    int32_t* selection = SelectionArray();
    int32_t chosen[kGradationMaxChannels];
    // The new indexes are collected in a copy and stored only after Accept, so a refused point
    // leaves the selection as it was.
    std::copy(selection, selection + kGradationMaxChannels, chosen);
    for (int32_t c = 0; c < ChannelCount(); ++c) {
        if (!Visible(c)) continue;
        const double value = onCurve ? saved.Evaluate(x, c) : y;
        int32_t index = -1;
        if (triple) {
            const double xs[3] = {x - spacing_, x, x + spacing_};
            for (int k = 0; k < 3; ++k) {
                // The flanks are read from the saved curve, because the current one already holds
                // inserted points that have not been fitted.
                double yk = k == 1 ? value : saved.Evaluate(xs[k], c);
                double xk = xs[k];
                if (removed != nullptr && removedCount >= 3) {
                    xk = removed[2 * k];
                    yk = removed[2 * k + 1];
                }
                int32_t at = -1;
                // Clamping can make two positions equal. A corner at 0 puts its left flank on 0
                // too, the middle then takes over that point, and two points remain, which no
                // longer count as a corner.
                InsertPoint(*current_, c, Clamp100(xk), yk, &at);
                // The middle point stands for the corner in the selection.
                if (k == 1) index = at;
            }
        } else {
            InsertPoint(*current_, c, x, value, &index);
        }
        if (select) chosen[c] = index;
    }
    if (!Accept(saved)) return kStatusIllegalArgument;
    std::copy(chosen, chosen + kGradationMaxChannels, selection);
    AnnounceChange();
    return kStatusOk;
}

// Sets one point of a single channel. If it belongs to a corner, all three points move and take
// the same y. The inputs are written in place and not sorted, so the caller has to keep x between
// the neighbours.
StatusCode TGradationSubDialog::SetPoint(int32_t index, double x, double y, int32_t channel)
{
    if (current_ == nullptr || channel < 0 || channel >= ChannelCount() || index < 0 ||
        index >= current_->pointCount[channel])
        return kStatusIllegalArgument;
    const GradationCurve saved = *current_;
    const int32_t start = TripleStart(*current_, channel, index);
    if (start >= 0) {
        const double xs[3] = {x - spacing_, x, x + spacing_};
        for (int k = 0; k < 3; ++k) {
            current_->controlX[channel][start + k] = xs[k];
            current_->controlY[channel][start + k] = y;
        }
    } else {
        current_->controlX[channel][index] = x;
        current_->controlY[channel][index] = y;
    }
    if (!Accept(saved)) return kStatusIllegalArgument;
    AnnounceChange();
    return kStatusOk;
}

StatusCode TGradationSubDialog::RemovePoint(double x, double, bool* wasTriple, double* removed)
{
    if (current_ == nullptr) return kStatusIllegalArgument;
    if (wasTriple != nullptr) *wasTriple = false;
    // Two limits apply to every visible channel: at least four stored points and at least three
    // distinct ones. Two ends with a corner, five stored points and three distinct, may lose the
    // corner; a curve of three single points may lose none.
    if (!EveryVisibleHasMoreThan(3) || !EveryVisibleKeepsMoreThan(2)) return kStatusIllegalArgument;
    const GradationCurve saved = *current_;
    int32_t* selection = SelectionArray();
    for (int32_t c = 0; c < ChannelCount(); ++c) {
        if (!Visible(c)) continue;
        const int32_t index = FindInput(*current_, c, x);
        // A channel without a point at this input is passed over, while the others still lose
        // theirs.
        if (index < 0) continue;
        const int32_t start = TripleStart(*current_, c, index);
        if (start >= 0) {
            if (wasTriple != nullptr) *wasTriple = true;
            if (removed != nullptr)
                for (int k = 0; k < 3; ++k) {
                    // Stored as input and value in turn, so the three points fill places 0 to 5,
                    // the layout that AddPoint reads back.
                    removed[2 * k] = current_->controlX[c][start + k];
                    removed[2 * k + 1] = current_->controlY[c][start + k];
                }
            RemoveAt(*current_, c, start, 3);
        } else {
            RemoveAt(*current_, c, index, 1);
        }
        selection[c] = -1;
    }
    if (!Accept(saved)) return kStatusIllegalArgument;
    AnnounceChange();
    // The removed point was deselected, and the owner has to learn that there is no common point
    // to edit any more.
    NotifySelectionState();
    return kStatusOk;
}

// Moves the point at input a to input c and value e in the visible channels. A target between the
// neighbours is a plain move; one beyond them takes the point out, and puts it back in only if it
// is not being dragged after a pick.
StatusCode TGradationSubDialog::MovePoint(double a, double, double c, double e, bool notify, bool onCurve,
                                          bool redraw)
{
    if (current_ == nullptr) return kStatusIllegalArgument;
    // The neighbours that bound the move: the nearest distinct inputs on
    // either side, the moving point's own corner not counted.
    const double near = 2 * spacing_ + 0.01 * spacing_;
    // Just outside the axis, so that the strict comparison below still lets a point reach exactly
    // 0 or 100.
    double lower = -0.01, upper = 100.01;
    bool taken = false;
    for (int32_t ch = 0; ch < ChannelCount(); ++ch) {
        if (!Visible(ch)) continue;
        for (int32_t i = 0; i < current_->pointCount[ch]; ++i) {
            const double x = current_->controlX[ch][i];
            if (x == c && c != a) taken = true;
            if (std::fabs(x - a) < near) continue;
            if (x < a) lower = std::max(lower, x);
            if (x > a) upper = std::min(upper, x);
        }
    }
    if (taken) {
        // The target input belongs to another point, so it is pushed on in the direction of the
        // move by 0.01 until it is free. With points at 0, 40, 60 and 100, moving 40 onto 60 gives
        // 60.01, which lies beyond the neighbour at 60 and so goes to the removing branch below.
        const double away = c > a ? kStepAway : -kStepAway;
        const auto occupied = [this](double x) {
            for (int32_t ch = 0; ch < ChannelCount(); ++ch)
                if (Visible(ch) && FindInput(*current_, ch, x) >= 0) return true;
            return false;
        };
        while (occupied(c) && c + away >= 0 && c + away <= 100) c += away;
        c = Clamp100(c);
    }
    StatusCode status = kStatusOk;
    if (c > lower && c < upper) {
        const GradationCurve saved = *current_;
        int32_t* selection = SelectionArray();
        for (int32_t ch = 0; ch < ChannelCount(); ++ch) {
            if (!Visible(ch)) continue;
            int32_t index = FindInput(*current_, ch, a);
            // A channel that has no point at exactly this input moves its own selected point
            // instead, if it has one.
            if (index < 0) index = selection[ch];
            if (index < 0 || index >= current_->pointCount[ch]) continue;
            const double value = onCurve ? saved.Evaluate(c, ch) : e;
            const int32_t start = TripleStart(*current_, ch, index);
            if (start >= 0) {
                // The corner is taken out whole and built again around the new input. Its middle
                // takes the new value, while the flanks lie on the curve as it was before the
                // move.
                RemoveAt(*current_, ch, start, 3);
                const double xs[3] = {c - spacing_, c, c + spacing_};
                int32_t at = -1;
                for (int k = 0; k < 3; ++k) {
                    int32_t added = -1;
                    InsertPoint(*current_, ch, Clamp100(xs[k]), k == 1 ? value : saved.Evaluate(xs[k], ch),
                                &added);
                    if (k == 1) at = added;
                }
                selection[ch] = at;
            } else {
                // Removing and inserting again, instead of writing in place, keeps the inputs
                // sorted and yields the index for the selection.
                RemoveAt(*current_, ch, index, 1);
                int32_t at = -1;
                InsertPoint(*current_, ch, c, value, &at);
                selection[ch] = at;
            }
        }
        if (!Accept(saved)) {
            status = kStatusIllegalArgument;
        } else {
            AnnounceChange();
        }
    } else if (EveryVisibleKeepsMoreThan(2)) {
        // Beyond a neighbour the point is removed. A drag of a picked point ends there; any other
        // move adds the point again on the far side, as a single point even if it was a corner.
        status = RemovePoint(a, 0, nullptr, nullptr);
        if (status == kStatusOk && !picking_ && c >= 0 && c <= 100 && e >= 0 && e <= 100)
            status = AddPoint(c, e, true, onCurve, false, nullptr, 0);
        if (status == kStatusOk && picking_) dragging_ = false;
    }
    if (redraw) Redraw(false, drawHidden_);
    if (notify) NotifyValues(c, e);
    return status;
}

// Succeeds only if every visible channel has a selected point and these agree exactly in input and
// value. A point added on the curve where channels differ therefore gives no common point, and the
// owner's edits are disabled. Either pointer may be null when just the answer is wanted.
bool TGradationSubDialog::GetSelectedPoint(double* x, double* y)
{
    if (current_ == nullptr) return false;
    const int32_t* selection = SelectionArray();
    bool found = false;
    double commonX = 0, commonY = 0;
    for (int32_t c = 0; c < ChannelCount(); ++c) {
        if (!Visible(c)) continue;
        const int32_t i = selection[c];
        if (i < 0 || i >= current_->pointCount[c]) return false;
        const double px = current_->controlX[c][i], py = current_->controlY[c][i];
        if (found && (px != commonX || py != commonY)) return false;
        commonX = px;
        commonY = py;
        found = true;
    }
    if (found) {
        if (x != nullptr) *x = commonX;
        if (y != nullptr) *y = commonY;
    }
    return found;
}

StatusCode TGradationSubDialog::MoveSelectedTo(double x, double y)
{
    double oldX = 0, oldY = 0;
    // MovePoint finds the point by its exact input, so the position is read from the curve here
    // and not taken from the caller.
    if (!GetSelectedPoint(&oldX, &oldY)) return kStatusIllegalArgument;
    return MovePoint(oldX, oldY, Clamp100(x), Clamp100(y), true, false, true);
}

StatusCode TGradationSubDialog::MoveSelectedBy(int32_t axis, double step)
{
    double x = 0, y = 0;
    if (!GetSelectedPoint(&x, &y)) return kStatusIllegalArgument;
    if (axis == 0)
        return MovePoint(x, y, Clamp100(x + step), y, true, false, true);
    // Clamped to the axis: a value of 99.5 raised by 1 stops at 100.
    return MovePoint(x, y, x, Clamp100(y + step), true, false, true);
}

void TGradationSubDialog::CopyCurve(int32_t toSlot, int32_t fromSlot, ColorDataType space)
{
    const int32_t index = SpaceIndex(space);
    if (index < 0 || toSlot < 0 || toSlot > 1 || fromSlot < 0 || fromSlot > 1 || toSlot == fromSlot) return;
    GradationCurve* to = slots_[index][toSlot];
    const GradationCurve* from = slots_[index][fromSlot];
    if (to == nullptr || from == nullptr) return;
    // Copies the bytes of the whole curve, which requires GradationCurve to remain plain data
    // without owned memory. The two slots have to be different objects, as tested above.
    std::memcpy(static_cast<void*>(to), from, sizeof(GradationCurve));
    // The points now have the same indexes in both slots, so the selection goes along with them.
    std::copy(std::begin(selection_[index][fromSlot]), std::end(selection_[index][fromSlot]),
              std::begin(selection_[index][toSlot]));
}

// Given a curve, initialises that one and, if it sits in a slot, clears its selection for the
// channels concerned. Given null, it initialises the curves in all filled slots and selects point
// 1 in every channel. A negative channel stands for all channels.
StatusCode TGradationSubDialog::InitCurves(GradationCurve* curve, int32_t channel, int32_t pointCount, int32_t which)
{
    const int32_t n = std::clamp(pointCount, 2, kGradationMaxPoints);
    const auto initialise = [&](GradationCurve* target) {
        const int32_t first = channel < 0 ? 0 : channel;
        const int32_t last = channel < 0 ? kGradationMaxChannels - 1 : channel;
        for (int32_t c = first; c <= last; ++c) {
            target->Init(target->colorSpace, n, c);
            target->Fit(c);
        }
    };
    if (curve != nullptr) {
        initialise(curve);
        const int32_t space = SpaceIndex(curve->colorSpace);
        if (space >= 0)
            for (int slot = 0; slot < 2; ++slot)
                if (slots_[space][slot] == curve) {
                    // Old indexes would point at points that are gone, so they are dropped along
                    // with them.
                    int32_t* selection = selection_[space][slot];
                    if (channel < 0)
                        std::fill(selection, selection + kGradationMaxChannels, -1);
                    else if (channel < kGradationMaxChannels)
                        selection[channel] = -1;
                }
        return kStatusOk;
    }
    (void)which;
    // Spaces without curves have empty slots.
    for (int32_t space = 0; space < kGradationSpaceCount; ++space)
        for (int slot = 0; slot < 2; ++slot) {
            GradationCurve* target = slots_[space][slot];
            if (target == nullptr) continue;
            initialise(target);
            int32_t* selection = selection_[space][slot];
            // Index 1 exists for any accepted count, since the count is held to at least 2.
            std::fill(selection, selection + kGradationMaxChannels, 1);
        }
    return kStatusOk;
}

StatusCode TGradationSubDialog::ResetCurves()
{
    if (current_ == nullptr) return kStatusIllegalArgument;
    int32_t* selection = SelectionArray();
    for (int32_t c = 0; c < ChannelCount(); ++c) {
        // Hidden channels keep their points, so Reset affects only what the user has switched on.
        if (!Visible(c)) continue;
        // Back to the two end points on the base.
        current_->pointCount[c] = 2;
        current_->controlX[c][0] = 0;
        current_->controlX[c][1] = 100;
        // The ends take the base's own values at 0 and 100, so a base that is not a straight
        // diagonal is followed at its ends.
        current_->controlY[c][0] = current_->BaseValue(c, 0);
        current_->controlY[c][1] = current_->BaseValue(c, 100);
        current_->Fit(c);
        selection[c] = -1;
    }
    Redraw(false, drawHidden_);
    AnnounceChange();
    // The selection was just cleared, so this sends the state alone and no coordinates.
    NotifySelection();
    return kStatusOk;
}

StatusCode TGradationSubDialog::Refit()
{
    if (current_ == nullptr) return kStatusIllegalArgument;
    // Fits the points as they stand and redraws. Unlike an edit, it announces nothing to
    // listeners.
    current_->Fit(-1);
    Redraw(false, drawHidden_);
    return kStatusOk;
}

// ---- notifications ---------------------------------------------------------

void TGradationSubDialog::NotifySelectionState()
{
    if (owner_ == nullptr) return;
    KelDispatchCommand(owner_, kGradationSelectionState, GetSelectedPoint(nullptr, nullptr) ? 1 : 0);
}

void TGradationSubDialog::NotifySelection()
{
    double x = 0, y = 0;
    // Without a common point no coordinates are sent, and the owner's fields keep their text while
    // the state tells it to disable them.
    if (GetSelectedPoint(&x, &y)) {
        SendToOwner(kGradationSelectedInput, x);
        SendToOwner(kGradationSelectedOutput, y);
    }
    NotifySelectionState();
}

void TGradationSubDialog::NotifyValues(double x, double y)
{
    SendToOwner(kGradationSelectedInput, x);
    SendToOwner(kGradationSelectedOutput, y);
    NotifySelectionState();
}

void TGradationSubDialog::NotifyHover(double x, double y)
{
    // A negative input means that no value is shown. The flag lets later calls tell whether there
    // is still something to clear.
    hoverShown_ = x >= 0;
    SendToOwner(kGradationHoverInput, x);
    SendToOwner(kGradationHoverOutput, y);
}

void TGradationSubDialog::HoverLeftIfOutside()
{
    // The owner calls this on idle, so it returns quickly when nothing is shown and does not send
    // the empty values again and again.
    if (!hoverShown_ || !IsOpen()) return;
    const GfxRect chart = ChartRect();
    if (!GfxPointInRect(MouseLocal(), &chart)) NotifyHover(-1, -1);
}

// ---- geometry --------------------------------------------------------------

GfxRect TGradationSubDialog::ChartRect()
{
    GfxRect rect{};
    GetItemRect(kItemChart, &rect);
    return rect;
}

GfxPoint TGradationSubDialog::ValueToPoint(double x, double y)
{
    const GfxRect chart = ChartRect();
    // The drawing area lies inside the frame, and the vertical axis runs upwards. In a chart from
    // 0 to 103 the ends are 1 and 101, so an input of 50 falls on pixel 1 + 100 * 50 / 100 = 51.
    const double left = chart.left + 1, right = chart.right - 2, bottom = chart.bottom - 2, top = chart.top + 1;
    // Held inside the chart before it becomes a pixel: a control point read
    // from a file may lie anywhere, and one that is no number lies at the
    // chart's corner.
    const int32_t h =
        NumClampedInt<int32_t>(left + (right - left) * x / 100, chart.left, chart.right - 1).value_or(chart.left);
    const int32_t v =
        NumClampedInt<int32_t>(bottom + (top - bottom) * y / 100, chart.top, chart.bottom - 1).value_or(chart.bottom - 1);
    return GfxMakePoint(h, v);
}

void TGradationSubDialog::PointToValue(GfxPoint point, double* x, double* y)
{
    const GfxRect chart = ChartRect();
    const double left = chart.left + 1, right = chart.right - 2, bottom = chart.bottom - 2, top = chart.top + 1;
    // The inverse of ValueToPoint. A chart too narrow to have a scale gives 0 instead of a
    // division by zero, and pixels on the frame are held to 0..100.
    if (x != nullptr) *x = right > left ? Clamp100((GfxPointH(point) - left) * 100 / (right - left)) : 0;
    if (y != nullptr) *y = top < bottom ? Clamp100((bottom - GfxPointV(point)) * 100 / (bottom - top)) : 0;
}

GfxPoint TGradationSubDialog::MouseLocal()
{
    GfxPoint mouse = 0;
    GfxGetMouse(&mouse);
    return GlobalToLocal(mouse);
}

// ---- drawing ---------------------------------------------------------------

GfxColor TGradationSubDialog::ChannelColour(int32_t channel) const
{
    // A colour set for the channel comes first. Otherwise the colour is that of the space with
    // this channel at 100 and the rest at 0, converted to RGB; a failed conversion gives the
    // default colour.
    if (channel >= 0 && channel < kGradationMaxChannels && useTableColour_[channel]) return colourTable_[channel];
    if (current_ == nullptr) return GfxColor{};
    ColorValue full{};
    full.type = current_->colorSpace;
    full.values[channel] = 100;
    double rgb[kColorValueChannels] = {};
    if (ColorConvert(current_->colorSpace, full, kColorRGB, rgb) != kStatusOk) return GfxColor{};
    const auto byte = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); };
    return GfxColor{byte(rgb[0]), byte(rgb[1]), byte(rgb[2])};
}

void TGradationSubDialog::EraseChart()
{
    if (!IsOpen()) return;
    // The owner calls this directly too, outside a paint of the pane, so the pane's own port is
    // selected before drawing.
    SelectPort();
    GfxRect chart = ChartRect();
    GfxSetBackColor(&background_);
    GfxEraseRect(&chart);
    const GfxColor black{0, 0, 0};
    GfxSetForeColor(&black);
    GfxFrameRect(&chart);
}

void TGradationSubDialog::DrawChannel(int32_t channel, const GfxColor& pen, const GfxColor& fill, bool highlight,
                                      bool, const GradationCurve* own)
{
    const GradationCurve* curve = own != nullptr ? own : current_;
    if (curve == nullptr) return;
    GfxSetForeColor(&pen);
    GfxMoveTo(ValueToPoint(0, curve->Evaluate(0, channel)));
    // The curve is sampled at the whole inputs and joined by 100 straight lines.
    for (int x = 1; x <= 100; ++x) GfxLineTo(ValueToPoint(x, curve->Evaluate(x, channel)));
    if (!highlight) return;
    const int32_t selected = SelectionArray()[channel];
    for (int32_t i = 0; i < curve->pointCount[channel]; ++i) {
        const int32_t start = TripleStart(*curve, channel, i);
        // Points before and after the middle of a corner are passed over; single points have a
        // start of -1 and go on.
        if (start >= 0 && start + 1 != i) continue;  // a corner is drawn once, at its middle
        const GfxPoint at = ValueToPoint(curve->controlX[channel][i], curve->controlY[channel][i]);
        // Four pixels before the point and five after it, the end not included, make a box of nine
        // pixels centred on the point.
        GfxRect box{int16_t(GfxPointV(at) - 4), int16_t(GfxPointH(at) - 4), int16_t(GfxPointV(at) + 5),
                    int16_t(GfxPointH(at) + 5)};
        // A corner shows as chosen whichever of its three points the selection names.
        const bool chosen = selected == i || (start >= 0 && selected >= start && selected <= start + 2);
        GfxSetForeColor(chosen ? &pen : &fill);
        GfxFillRect(&box);
        GfxSetForeColor(&pen);
        GfxFrameRect(&box);
        if (start >= 0) {
            GfxInsetRect(&box, -3, -3);
            GfxFrameRect(&box);
        }
    }
}

void TGradationSubDialog::Redraw(bool highlight, bool drawAll)
{
    if (!IsOpen() || current_ == nullptr) return;
    EraseChart();
    const GfxRect chart = ChartRect();
    const GfxColor quarter{128, 128, 128}, half{80, 80, 80}, white{255, 255, 255};
    const int32_t width = chart.right - chart.left, height = chart.bottom - chart.top;
    for (int q = 1; q <= 3; ++q) {
        GfxSetForeColor(q == 2 ? &half : &quarter);
        const int32_t h = chart.left + width * q / 4, v = chart.top + height * q / 4;
        GfxLine(GfxMakePoint(h, chart.top + 1), GfxMakePoint(h, chart.bottom - 1));
        GfxLine(GfxMakePoint(chart.left + 1, v), GfxMakePoint(chart.right - 1, v));
    }
    (void)highlight;
    // Drawn from the last channel down, so that channel 0 ends up on top where curves cross.
    for (int32_t c = ChannelCount() - 1; c >= 0; --c) {
        const bool shown = Visible(c);
        if (!shown && !(drawAll || drawHidden_)) continue;
        bool same = false;
        // A channel whose points and base equal those of a higher one would cover it exactly, so
        // it is left out. When all channels are equal, the highest one alone is drawn.
        for (int32_t other = ChannelCount() - 1; other > c && !same; --other)
            same = (Visible(other) || drawAll || drawHidden_) && current_->pointCount[other] == current_->pointCount[c] &&
                   std::equal(current_->controlX[c], current_->controlX[c] + current_->pointCount[c],
                              current_->controlX[other]) &&
                   std::equal(current_->controlY[c], current_->controlY[c] + current_->pointCount[c],
                              current_->controlY[other]) &&
                   std::equal(current_->baseTable[c], current_->baseTable[c] + kGradationBaseSize,
                              current_->baseTable[other]);
        if (same) continue;
        GfxColor pen = ChannelColour(c);
        // A hidden channel is mixed half and half with a light tone, so black becomes 106, 104,
        // 100, and its points are not drawn.
        if (!shown) pen = GfxColor{uint8_t((pen.red + 212) / 2), uint8_t((pen.green + 208) / 2), uint8_t((pen.blue + 200) / 2)};
        DrawChannel(c, pen, white, shown, drawAll, nullptr);
    }
    DrawMarkerIfAny();
}

void TGradationSubDialog::DrawMarkerIfAny()
{
    double x = 0;
    if (GetSelectedPoint(&x, nullptr)) DrawMarker(x, GfxColor{128, 128, 128});
}

void TGradationSubDialog::DrawMarker(double x, const GfxColor& colour)
{
    const GfxRect chart = ChartRect();
    GfxSetForeColor(&colour);
    const int32_t h = GfxPointH(ValueToPoint(x, 0));
    GfxLine(GfxMakePoint(h, chart.bottom - 4), GfxMakePoint(h, chart.bottom - 1));
}

StatusCode TGradationSubDialog::OnPaint(TKelEvent* event)
{
    const StatusCode status = TDialog::OnPaint(event);
    // Comes after the base class has painted, so that the chart lies on top of the dialog's own
    // drawing.
    Redraw(true, drawHidden_);
    return status;
}

// ---- mouse and keys --------------------------------------------------------

void TGradationSubDialog::ToolFromKeys()
{
    // Alt gives mode 1, and Alt with Shift mode 2. Once Alt is up the mode falls back to 0, except
    // for 3 and 4, which the owner's tool button sets and which last until the next press in the
    // chart.
    if (SysIsKeyDown(kKeyAlt) || SysIsKeyDown(kKeyAlt2)) {
        toolMode_ = SysIsKeyDown(kKeyShift) ? 2 : 1;
    } else if (toolMode_ != 3 && toolMode_ != 4) {
        toolMode_ = 0;
    }
}

void TGradationSubDialog::UpdateCursor(TKelEvent*)
{
    const GfxRect chart = ChartRect();
    if (!GfxPointInRect(MouseLocal(), &chart)) {
        SetCursorKind(0);
        return;
    }
    const bool alt = SysIsKeyDown(kKeyAlt) || SysIsKeyDown(kKeyAlt2);
    SetCursorKind(editEnabled_ && (alt || (toolMode_ >= 1 && toolMode_ <= 4)) ? 11 : 2);
}

StatusCode TGradationSubDialog::OnMouseDown(TKelEvent* event)
{
    // Sent before anything else, so that the owner can apply typed text to the old selection
    // before this press changes it.
    KelDispatchCommand(owner_, kGradationMousePressed, 0);
    const GfxPoint at = MouseLocal();
    const GfxRect chart = ChartRect();
    if (current_ == nullptr || !editEnabled_ || !GfxPointInRect(at, &chart)) return TDialog::OnMouseDown(event);
    // With the mouse captured, moves and the release reach the pane even outside its window, which
    // TrackMouse needs to notice that the point was pulled off the chart.
    CaptureMouse(GetWindow());
    double x = 0, y = 0;
    PointToValue(at, &x, &y);
    const bool alt = SysIsKeyDown(kKeyAlt) || SysIsKeyDown(kKeyAlt2);
    const bool shift = SysIsKeyDown(kKeyShift);
    StatusCode status = kStatusOk;
    if (alt || (toolMode_ >= 1 && toolMode_ <= 4)) {
        // Alt with Shift and modes 2 and 4 add a corner, the rest a single point. Either way the
        // point goes onto the curve, so it can be placed without changing the value there.
        const bool triple = (alt && shift) || toolMode_ == 2 || toolMode_ == 4;
        status = AddPoint(x, y, true, true, triple, nullptr, 0);
        // The fields show the point just added and selected.
        if (status == kStatusOk) NotifySelection();
    } else {
        // The first visible channel with a point near the mouse gives the pick.
        int32_t pickedChannel = -1, pickedIndex = -1;
        // Stops at the first channel with a hit. Within that channel the nearest point wins, and
        // of two equally near the earlier one.
        for (int32_t c = 0; c < ChannelCount() && pickedChannel < 0; ++c) {
            if (!Visible(c)) continue;
            int32_t best = -1, bestDistance = 0;
            for (int32_t i = 0; i < current_->pointCount[c]; ++i) {
                const GfxPoint p = ValueToPoint(current_->controlX[c][i], current_->controlY[c][i]);
                const double dx = GfxPointH(p) - GfxPointH(at), dy = GfxPointV(p) - GfxPointV(at);
                const int32_t distance = int32_t(std::sqrt(dx * dx + dy * dy));
                if (best < 0 || distance < bestDistance) {
                    best = i;
                    bestDistance = distance;
                }
            }
            // The distance was cut to whole pixels, so 9.9 counts as 9 and hits, while 10 does
            // not.
            if (best >= 0 && bestDistance < kHitPixels) {
                pickedChannel = c;
                pickedIndex = best;
            }
        }
        if (pickedChannel >= 0) {
            const double px = current_->controlX[pickedChannel][pickedIndex];
            const double py = current_->controlY[pickedChannel][pickedIndex];
            int32_t* selection = SelectionArray();
            // The other visible channels select their point at the same input. One that has none
            // gets -1, and then there is no common point, so the next move ends the drag.
            for (int32_t c = 0; c < ChannelCount(); ++c)
                if (Visible(c)) selection[c] = FindInput(*current_, c, px);
            // picking_ marks the drag of an existing point. MovePoint drops such a point when it
            // passes a neighbour, whereas one added by this press is put in again beyond it.
            picking_ = dragging_ = true;
            Redraw(true, drawHidden_);
            NotifyValues(px, py);
        } else {
            // A press away from the points adds one at the mouse in all visible channels, and the
            // same press goes on dragging it.
            status = AddPoint(x, y, true, false, false, nullptr, 0);
            if (status == kStatusOk) {
                dragging_ = true;
                NotifyValues(x, y);
            }
        }
    }
    // A tool mode serves for one press, whether or not a point was added.
    toolMode_ = 0;
    Redraw(true, drawHidden_);
    return status;
}

void TGradationSubDialog::TrackMouse(TKelEvent*)
{
    if (!dragging_ || current_ == nullptr) return;
    double oldX = 0, oldY = 0;
    // Channels that no longer share one selected point cannot be dragged together, so the drag
    // ends here.
    if (!GetSelectedPoint(&oldX, &oldY)) {
        EndDrag();
        return;
    }
    const GfxRect chart = ChartRect();
    const GfxPoint at = MouseLocal();
    if (!GfxPointInRect(at, &chart)) {
        // Leaving the chart drops the point while every channel keeps enough.
        if (EveryVisibleKeepsMoreThan(2) && RemovePoint(oldX, oldY, nullptr, nullptr) == kStatusOk) {
            EndDrag();
            Redraw(true, drawHidden_);
            return;
        }
    }
    // A point that could not be dropped follows the mouse along the edge of the chart.
    const int32_t h = std::clamp<int32_t>(GfxPointH(at), chart.left, chart.right - 1);
    const int32_t v = std::clamp<int32_t>(GfxPointV(at), chart.top, chart.bottom - 1);
    double x = 0, y = 0;
    PointToValue(GfxMakePoint(h, v), &x, &y);
    KelDispatchCommand(owner_, kGradationDragStep, 0);
    // The start is the point's stored position, not the last mouse position, because the previous
    // step may have been refused or shifted.
    MovePoint(oldX, oldY, x, y, true, false, true);
}

void TGradationSubDialog::ShowValuesUnderMouse()
{
    if (!IsOpen()) return;
    const GfxRect chart = ChartRect();
    const GfxPoint at = MouseLocal();
    if (current_ == nullptr || !GfxPointInRect(at, &chart)) {
        // Clears the owner's values once, and only if some were shown.
        if (hoverShown_) NotifyHover(-1, -1);
        return;
    }
    double x = 0, y = 0;
    PointToValue(at, &x, &y);
    bool any = false, agree = true;
    double common = 0;
    for (int32_t c = 0; c < ChannelCount(); ++c) {
        if (!Visible(c)) continue;
        const double value = current_->Evaluate(x, c);
        // Each channel is compared with the one before it. Values of 50 and 50.05 agree and the
        // last one is shown; 50 and 50.2 do not, and the owner gets the empty values.
        if (any && std::fabs(value - common) > kHoverAgreement) agree = false;
        common = value;
        any = true;
    }
    if (any && agree)
        NotifyHover(Clamp100(x), Clamp100(common));
    else
        NotifyHover(-1, -1);
}

StatusCode TGradationSubDialog::OnMouseMove(TKelEvent* event)
{
    if (dragging_) {
        // During a drag the values under the mouse are refreshed by AnnounceChange, after the
        // curve has taken its new shape.
        TrackMouse(event);
        return kStatusOk;
    }
    UpdateCursor(event);
    ShowValuesUnderMouse();
    return TDialog::OnMouseMove(event);
}

StatusCode TGradationSubDialog::OnMouseUp(TKelEvent* event)
{
    if (picking_) Redraw(true, drawHidden_);
    EndDrag();
    return TDialog::OnMouseUp(event);
}

StatusCode TGradationSubDialog::KeyFromOwner(TKelEvent* event, bool up)
{
    // Set just for the time of the call, so OnKeyDown and OnKeyUp handle this key themselves
    // instead of returning it to the owner.
    keyFromOwner_ = true;
    const StatusCode status = up ? OnKeyUp(event) : OnKeyDown(event);
    keyFromOwner_ = false;
    return status;
}

// The pane activates with its owner and so may be the dialog the keys go
// to; they belong to the owner, which passes them on to the pane.
StatusCode TGradationSubDialog::OnKeyDown(TKelEvent* event)
{
    if (!keyFromOwner_ && owner_ != nullptr) return owner_->OnKeyDown(event);
    if (event != nullptr && (event->GetKey() == 3 || event->GetKey() == 10 || event->GetKey() == 13))
        keyboardDriven_ = true;
    UpdateCursor(event);
    ToolFromKeys();
    return kStatusOk;
}

StatusCode TGradationSubDialog::OnKeyUp(TKelEvent* event)
{
    if (!keyFromOwner_ && owner_ != nullptr) return owner_->OnKeyUp(event);
    UpdateCursor(event);
    ToolFromKeys();
    return kStatusOk;
}

StatusCode TGradationSubDialog::OnActivate(TKelEvent* event) { return TDialog::OnActivate(event); }

StatusCode TGradationSubDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    SetMouseEvents(true);
    SetBackColor(&background_);
    return status;
}

StatusCode TGradationSubDialog::ItemHit(TKelEvent* event, int16_t item)
{
    // A hit on the chart is the owner's hit on its curve area.
    if (item == kItemChart && owner_ != nullptr) return owner_->ItemHit(event, ownerItem_);
    return TDialog::ItemHit(event, item);
}
