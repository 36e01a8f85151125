// The gamut display dialog: gamut copies, diagram pictures, point mapping,
// outline drawing and the legend.
#include "ui/Displays/GamutDisplay.h"

#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"
#include "ui/Displays/CurveColor.h"
#include "ui/Windows/Gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Legend items come in pairs from 5 on: gamut i has its swatch at 5 + 2i and its text at 6 + 2i,
// so six gamuts take items 5 to 16.
enum : int16_t { kItemArea = 1, kItemDiagram = 2, kItemFirstLegend = 5 };

// The chooser's texts, in selection order, and their diagrams.
constexpr int32_t kDiagramTexts[3] = {49129, 49130, 49131};
constexpr ColorDataType kDiagramTypes[3] = {kColorLab, kColorLuv, kColorYxy};

// A name of 32 characters or more is cut to 28 and "...".
std::string LegendName(const char* name)
{
    if (name == nullptr) return std::string();
    const std::string text = name;
    // The result is at most 31 characters long: a name of 31 stays whole, and one of 32 becomes 28
    // plus the three dots.
    return text.size() < 32 ? text : text.substr(0, 28) + "...";
}

// Palette entry i: the default drawing colour, then the six named colours.
GfxColor PaletteColor(int32_t index)
{
    GfxColor color;
    // Index 1 is skipped: gamut 0 takes colour 0, gamut 1 takes 2 and gamut 5 takes 6.
    GetCurveColor(&color, index == 0 ? 0 : index + 1);
    return color;
}

// The null answer also serves SetDiagram as its test for a type that has no diagram.
const char* DiagramPicture(ColorDataType type)
{
    if (type == kColorLab) return "abDiagram";
    if (type == kColorLuv) return "uvDiagram";
    if (type == kColorYxy) return "Shoesole";
    return nullptr;
}

} // namespace

TGamutDisplay::TGamutDisplay() { SetDialogNumber(kGamutDisplayDialog); }

TGamutDisplay::~TGamutDisplay()
{
    ClearGamuts();
    BitmapDelete(bitmap_);
}

StatusCode TGamutDisplay::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    SetTitle(LangGetString(29053));
    chooser_.Attach(this, kItemDiagram);
    for (const int32_t text : kDiagramTexts) chooser_.AddItem(LangGetString(text));
    // Selections count from 1, so 2 is the second entry of kDiagramTypes and must agree with the
    // diagram set on the next line.
    chooser_.SetSelection(2);
    return SetDiagram(kColorLuv);
}

StatusCode TGamutDisplay::ItemHit(TKelEvent* event, int16_t item)
{
    if (item != kItemDiagram) return TDialog::ItemHit(event, item);
    const int32_t selection = chooser_.GetSelection();
    if (selection < 1 || selection > 3) return kStatusCancelled;
    const StatusCode status = SetDiagram(kDiagramTypes[selection - 1]);
    InvalidateArea();
    return status;
}

StatusCode TGamutDisplay::DoCommand(TKelEvent* event, int32_t commandCode)
{
    if (commandCode == kCmdGamutRefresh) {
        Refresh();
        return kStatusOk;
    }
    return TDialog::DoCommand(event, commandCode);
}

bool TGamutDisplay::IsCommandEnabled(TKelEvent* event)
{
    if (event != nullptr && event->GetCommandCode() == kCmdGamutRefresh) return true;
    return TDialog::IsCommandEnabled(event);
}

StatusCode TGamutDisplay::OnPaint(TKelEvent* event)
{
    const StatusCode status = TDialog::OnPaint(event);
    Paint();
    return status;
}

const char* TGamutDisplay::GetGamutName(int32_t index) const
{
    // The pointer refers to the text held in the slot and is good only until the gamuts are
    // cleared.
    return index >= 0 && index < count_ ? gamuts_[index].name.c_str() : nullptr;
}

const ColorDataSet* TGamutDisplay::GetGamut(int32_t index) const
{
    // The display keeps ownership of the set, which ClearGamuts frees.
    return index >= 0 && index < count_ ? gamuts_[index].set : nullptr;
}

void TGamutDisplay::InvalidateArea()
{
    if (IsOpen()) InvalidateItem(kItemArea);
}

// Keys are compared as plain addresses and never followed. Two null keys are therefore equal, and
// a second gamut without a key is refused.
StatusCode TGamutDisplay::AddGamut(const ColorDataSet* set, const char* name, const void* key, const double* mark)
{
    if (count_ >= kGamutDisplayLimit) return kStatusOutOfMemory;
    if (set == nullptr) return kStatusCancelled;
    for (int32_t i = 0; i < count_; ++i)
        if (gamuts_[i].key == key) return kStatusCancelled;
    // Spectra are drawn at the colours they stand for (a reflectance under
    // D50, an emission as its absolute colour), as their colour differences
    // are taken: a patch's colour alone carries no spectrum, and would put
    // every patch at the diagram's zero.
    ColorDataSet* copy = nullptr;
    if (DataSetGetColorSpace(set) == kColorSpkt) {
        const StatusCode status = DataSetSpectraAsColors(set, nullptr, nullptr, kColorLab, &copy);
        if (status != kStatusOk) return status;
    } else {
        copy = DataSetClone(set);
    }
    if (copy == nullptr) return kStatusOutOfMemory;
    // The slot is claimed only once the copy exists, so the failures above leave the count and the
    // held gamuts unchanged.
    Gamut& gamut = gamuts_[count_++];
    gamut.key = key;
    gamut.set = copy;
    gamut.name = LegendName(name);
    gamut.hasMark = mark != nullptr;
    if (mark != nullptr) std::copy(mark, mark + 3, gamut.mark);
    // The second legend row lies below the window until a fourth gamut needs it.
    if (count_ > 3 && IsOpen()) {
        GfxRect client{}, lastRow{};
        GetClientRect(&client);
        // This is the text item of the sixth gamut, 5 + 2 * 5 + 1 = 16. The window only ever grows
        // here, to 6 below that item, and keeps its width.
        GetItemRect(kItemFirstLegend + 2 * (kGamutDisplayPainted - 1) + 1, &lastRow);
        if (client.bottom < lastRow.bottom + 6)
            Resize(GfxMakePoint(client.right - client.left, lastRow.bottom + 6 - client.top));
    }
    InvalidateArea();
    // The legend lies outside the drawing area's item, so the whole window has to be repainted
    // too.
    if (IsOpen()) Invalidate();
    return kStatusOk;
}

void TGamutDisplay::SetOutlineMode(int32_t mode)
{
    if (mode == outline_) return;
    outline_ = mode;
    InvalidateArea();
}

void TGamutDisplay::Refresh()
{
    ClearGamuts();
    InvalidateArea();
    if (IsOpen()) Invalidate();
}

void TGamutDisplay::ClearGamuts()
{
    for (int32_t i = 0; i < count_; ++i) {
        DataSetFree(gamuts_[i].set);
        // Resetting the slot drops the freed pointer and the key, so the same key can be added
        // again.
        gamuts_[i] = Gamut{};
    }
    count_ = 0;
}

GfxPoint TGamutDisplay::ColorToPoint(const ColorValue& color)
{
    GfxRect area{};
    GetItemRect(kItemArea, &area);
    // The last column and row are one less than the area's right and bottom, so a clamped point
    // still falls inside it: an area from 0 to 200 gives 0 to 199.
    const double l = area.left, t = area.top, r = area.right - 1, b = area.bottom - 1;
    double x = 0, y = 0;
    ColorValue converted{};
    if (diagram_ == kColorLab) {
        ColorValueConvertTo(&color, kColorLab, &converted);
        // The a* axis runs from -120 at the left to 120 at the right, and b* has 120 at the top
        // because screen coordinates grow downward. At one pixel per unit the half-unit shifts
        // turn the truncation at the end into rounding: with the left edge at 0, a* = 0 gives
        // 120.5 and lands on 120.
        x = NumInterpolateLinear(-120, l, 120, r, converted.values[1] + 0.5);
        y = NumInterpolateLinear(120, t, -120, b, converted.values[2] - 0.5);
    } else if (diagram_ == kColorLuv || diagram_ == kColorYxy) {
        ColorValueConvertTo(&color, kColorYxy, &converted);
        double u = converted.values[1], v = converted.values[2];
        double range = 1.0;
        if (diagram_ == kColorLuv) {
            // Converts x, y to u', v' with one shared denominator, which must be taken before u
            // and v are overwritten. For x = y = 1/3 it is 6.333, giving u' = 0.2105 and v' =
            // 0.4737.
            const double d = -2 * u + 12 * v + 3;
            const double cx = u;
            u = 4 * cx / d;
            v = 9 * v / d;
            // Both axes end at 0.7 here instead of 1, so a u' of 0.35 falls halfway across the
            // area.
            range = 0.7;
        }
        x = NumInterpolateLinear(0, l, range, r, u);
        y = NumInterpolateLinear(range, t, 0, b, v);
    } else {
        return GfxMakePoint(0, 0);
    }
    // Not-a-number lands on the near edges.
    x = std::isnan(x) ? l : std::clamp(x, l, r);
    // std::clamp hands NaN through, and converting NaN to an integer is undefined, so the test has
    // to come before the casts below.
    y = std::isnan(y) ? t : std::clamp(y, t, b);
    return GfxMakePoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

StatusCode TGamutDisplay::SetDiagram(ColorDataType type)
{
    if (type == diagram_) return kStatusOk;
    const char* picture = DiagramPicture(type);
    // A type without a picture changes nothing: the present diagram and its bitmap stay, and the
    // call still succeeds.
    if (picture == nullptr) {
        InvalidateArea();
        return kStatusOk;
    }
    BitmapDelete(bitmap_);
    // Cleared before the load, so a load that sets nothing cannot leave the deleted bitmap for
    // Paint or the destructor to use.
    bitmap_ = nullptr;
    diagram_ = type;
    const StatusCode status = BitmapLoadResource(picture, &bitmap_, nullptr);
    InvalidateArea();
    return status;
}

void TGamutDisplay::DrawDataSet(const ColorDataSet* set, const GfxColor* color)
{
    const int32_t n = DataSetGetCount(set);
    if (n <= 0 || color == nullptr) return;
    GfxSetForeColor(color);
    ColorValue value{};
    // A closed outline starts from the last point, so its first line is the closing one: four
    // points give 3-0, 0-1, 1-2, 2-3. An open outline starts from point 0, and its first line has
    // no length.
    DataSetGetColorValue(set, outline_ == kGamutOutlineOpen ? 0 : n - 1, &value);
    GfxPoint previous = ColorToPoint(value);
    for (int32_t i = 0; i < n; ++i) {
        DataSetGetColorValue(set, i, &value);
        const GfxPoint point = ColorToPoint(value);
        if (outline_ == kGamutOutlineClosed || outline_ == kGamutOutlineOpen) {
            GfxLine(previous, point);
        } else {
            // The rectangle takes top, left, bottom, right. A point at h 10, v 20 gives 19, 9, 22,
            // 12, a square of side 3 around it.
            const GfxRect frame{int16_t(GfxPointV(point) - 1), int16_t(GfxPointH(point) - 1),
                                int16_t(GfxPointV(point) + 2), int16_t(GfxPointH(point) + 2)};
            GfxFrameRect(&frame);
        }
        previous = point;
    }
    const GfxColor black = PaletteColor(0);
    GfxSetForeColor(&black);
}

void TGamutDisplay::DrawMark(const double* xyz, const GfxColor* color)
{
    if (xyz == nullptr || color == nullptr) return;
    ColorValue value{};
    std::copy(xyz, xyz + 3, value.values);
    // The mark is bare XYZ numbers; the type tells ColorToPoint what to convert from.
    value.type = kColorXYZ;
    const GfxPoint at = ColorToPoint(value);
    const int32_t x = GfxPointH(at), y = GfxPointV(at);
    GfxSetForeColor(color);
    GfxLine(GfxMakePoint(x - 4, y), GfxMakePoint(x + 5, y));
    GfxLine(GfxMakePoint(x, y - 4), GfxMakePoint(x, y + 5));
    const GfxColor black = PaletteColor(0);
    GfxSetForeColor(&black);
}

void TGamutDisplay::Paint()
{
    // Reset before the early return, so the count reads 0 after a Paint that drew nothing.
    painted_ = 0;
    if (!IsOpen() || !IsShown()) return;
    GfxSetPort(window_);
    GfxRect area{};
    GetItemRect(kItemArea, &area);
    if (bitmap_ != nullptr)
        BitmapDrawWhole(bitmap_, &area);
    else
        GfxEraseRect(&area);
    const int32_t shown = std::min(count_, kGamutDisplayPainted);
    for (int32_t i = 0; i < shown; ++i) {
        const GfxColor color = PaletteColor(i);
        UiClipRegion* saved = GfxSaveClip();
        // Markers and crosses near an edge reach past the area, since only their centres are
        // clamped. The clip must be restored before the legend, which lies outside the area.
        GfxClipRect(GfxMakePoint(area.left, area.top), GfxMakePoint(area.right, area.bottom), 0);
        DrawDataSet(gamuts_[i].set, &color);
        if (gamuts_[i].hasMark) DrawMark(gamuts_[i].mark, &color);
        GfxRestoreClip(saved);
        GfxRect swatch{}, text{}, below{};
        GetItemRect(int16_t(kItemFirstLegend + 2 * i), &swatch);
        GetItemRect(int16_t(kItemFirstLegend + 2 * i + 1), &text);
        // With fewer than four gamuts the second legend row is free, so each text may run down to
        // the bottom of the text item three gamuts on: for i = 0 that is item 12, the text of
        // gamut 3.
        if (count_ < 4 && GetItemRect(int16_t(kItemFirstLegend + 2 * i + 7), &below) == kStatusOk)
            text.bottom = below.bottom;
        GfxSetForeColor(&color);
        GfxFillRect(&swatch);
        // Only the swatch carries the gamut's colour; the name is written in the default one.
        const GfxColor black = PaletteColor(0);
        GfxSetForeColor(&black);
        GfxDrawText(GfxMakePoint(text.left, text.top), GfxMakePoint(text.right, text.bottom),
                    gamuts_[i].name.c_str(), 0, 2, 4, 0);
        ++painted_;
    }
    SetArrowCursor();
}
