// The curves and their process-wide list.
#include "ui/Displays/CurveObject.h"

#include "foundation/Objects/ObjectChain.h"
#include "ui/Displays/CurveColor.h"
#include "ui/Displays/GraphicDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Registration order; at most kCurveListLimit entries.
std::vector<TCurveObject*>& CurveList()
{
    // Built on the first call, so a curve registered during static initialisation finds it ready.
    // It holds plain pointers and owns no curve.
    static std::vector<TCurveObject*> list;
    return list;
}

// Another registered curve than self that is named text.
bool NameTaken(const TCurveObject* self, const std::string& text)
{
    for (TCurveObject* curve : CurveList())
        if (curve != self && text == curve->GetName()) return true;
    return false;
}

} // namespace

// Leaves the list so that no pointer to a destroyed curve stays in it; harmless for a curve that
// was not registered.
TCurveObject::~TCurveObject() { TCurveObject::Unregister(); }

const char* TCurveObject::GetName() { return name_.c_str(); }

void TCurveObject::SetName(const char* text)
{
    const std::string base = text != nullptr ? text : "";
    std::string name = base;
    // Each try starts from base, so suffixes do not pile up: with "A" and "A 1" taken by other
    // registered curves, "A" becomes "A 2".
    for (int32_t number = 1; NameTaken(this, name); ++number) name = base + " " + std::to_string(number);
    name_ = name;
}

int32_t TCurveObject::GetCount() { return count_; }

void TCurveObject::SetCount(int32_t count)
{
    count = std::max(count, 0);
    // Storage only grows. Going from 10 points to 4 and back to 10 brings the old points 4 to 9
    // back, not zeros.
    if (static_cast<size_t>(count) > x_.size()) {
        x_.resize(static_cast<size_t>(count), 0.0);
        y_.resize(static_cast<size_t>(count), 0.0);
    }
    count_ = count;
}

double TCurveObject::GetX(int32_t index) { return index >= 0 && index < count_ ? x_[size_t(index)] : 0.0; }
double TCurveObject::GetY(int32_t index) { return index >= 0 && index < count_ ? y_[size_t(index)] : 0.0; }

void TCurveObject::SetX(int32_t index, double value)
{
    if (index >= 0 && index < count_) x_[size_t(index)] = value;
}

void TCurveObject::SetY(int32_t index, double value)
{
    if (index >= 0 && index < count_) y_[size_t(index)] = value;
}

void TCurveObject::SetPoint(int32_t index, double x, double y)
{
    SetX(index, x);
    SetY(index, y);
}

void TCurveObject::SetColorIndex(int32_t index) { colorIndex_ = index; }
int32_t TCurveObject::GetColorIndex() { return colorIndex_; }

void TCurveObject::SetRGBColor(const GfxColor* color)
{
    // Index 0 means the curve's own colour; a null colour still switches to it and keeps the last
    // one set.
    colorIndex_ = 0;
    if (color != nullptr) rgb_ = *color;
}

GfxColor TCurveObject::GetColor()
{
    // Any other index hides rgb_ without changing it, so setting index 0 again restores it.
    if (colorIndex_ == 0) return rgb_;
    GfxColor color;
    GetCurveColor(&color, colorIndex_);
    return color;
}

void TCurveObject::SetLineStyle(int32_t style) { lineStyle_ = style; }
int32_t TCurveObject::GetLineStyle() { return lineStyle_; }
void TCurveObject::SetMarker(int32_t marker) { marker_ = marker; }
int32_t TCurveObject::GetMarker() { return marker_; }

// Returns the curve's position, the existing one if it is already listed. A full list gives
// kCurveListLimit, which cannot be a position because those end one below it.
int32_t TCurveObject::Register()
{
    std::vector<TCurveObject*>& list = CurveList();
    const auto found = std::find(list.begin(), list.end(), this);
    if (found != list.end()) return static_cast<int32_t>(found - list.begin());
    if (list.size() >= static_cast<size_t>(kCurveListLimit)) return kCurveListLimit;
    list.push_back(this);
    return static_cast<int32_t>(list.size() - 1);
}

int32_t TCurveObject::Unregister()
{
    std::vector<TCurveObject*>& list = CurveList();
    const auto found = std::find(list.begin(), list.end(), this);
    // Taken before erase invalidates the iterator. An unlisted curve yields the list's size, and
    // later curves move down one place after a removal, so positions should not be kept.
    const auto position = static_cast<int32_t>(found - list.begin());
    if (found != list.end()) list.erase(found);
    return position;
}

void TCurveObject::RedrawAllPlots()
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        if (auto* plot = dynamic_cast<TGraphicDialog*>(object)) {
            // The plot's curve list is refilled before it is redrawn. Register and Unregister do
            // not call this themselves.
            plot->FillCurveList();
            plot->Redraw();
        }
    }
}

TCurveObject* TCurveObject::FindByName(const char* text)
{
    if (text == nullptr) return nullptr;
    // Among equal names the one registered first wins.
    for (TCurveObject* curve : CurveList())
        if (std::strcmp(curve->GetName(), text) == 0) return curve;
    return nullptr;
}

int32_t TCurveObject::RegisteredCount() { return static_cast<int32_t>(CurveList().size()); }

TCurveObject* TCurveObject::Registered(int32_t position)
{
    const std::vector<TCurveObject*>& list = CurveList();
    return position >= 0 && static_cast<size_t>(position) < list.size() ? list[size_t(position)] : nullptr;
}
