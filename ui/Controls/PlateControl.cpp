// The plate control and the drawing and arranging of plates.
#include "ui/Controls/PlateControl.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/Memory.h"
#include "ui/Windows/Bitmaps.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Windows/Gfx.h"
#include "ui/Dialogs/GuiSettings.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Loads two sets of nine frame pictures, tints them and puts them together around a content
// rectangle to draw a dialog's plates, and lines the plates up. The shadow pictures' sizes double
// as the frame margins, so sizes can only be computed once the pictures are loaded. A control's
// item rectangle is the outer one, frame included: drawing and arranging take the margins off to
// reach the content, and PlateOuterRect adds them. Tinting makes a fresh picture per part, which
// is drawn and freed at once.
constexpr int kPlateParts = 9;

// The two picture sets, index 0 unused; loaded once and kept.
ImageBuffer* g_shadow[kPlateParts + 1] = {};
ImageBuffer* g_plate[kPlateParts + 1] = {};
bool g_loaded = false;

// Plates closer than this to an edge of the window are moved in to half of it.
constexpr int kEdgeSnap = 30;
constexpr int kEdgeInset = 15;
// Cascaded plates keep this step; edges this close are made equal.
constexpr int kCascadeReach = 30;
// Larger than kAlignReach, so the alignment pass that follows does not close a step again.
constexpr int kCascadeStep = 10;
constexpr int kAlignReach = 3;

// A picture that is not there counts as 0 pixels, so margins and placements built from it shrink
// to nothing.
int PartWidth(int part) { return g_shadow[part] != nullptr ? g_shadow[part]->width : 0; }
int PartHeight(int part) { return g_shadow[part] != nullptr ? g_shadow[part]->height : 0; }

// Keeps a picture's memory locked for the object's lifetime, so early returns unlock it too. It
// must not be copied: the copy's destructor would unlock the same handle again.
struct LockedPixels {
    explicit LockedPixels(const ImageBuffer* buffer)
        : handle(buffer->pixels), bytes(static_cast<uint8_t*>(MemLock(buffer->pixels)))
    {
    }
    ~LockedPixels()
    {
        if (handle != nullptr) MemUnlock(handle);
    }
    MemHandle handle;
    uint8_t* bytes;
};

int32_t Channels(const ImageBuffer* buffer)
{
    return ColorGetChannelCount(buffer->colorSpace) + buffer->extraChannels;
}

// Draws a colourised part into the rectangle of the window (or the port).
void DrawPicture(UiWindow window, ImageBuffer* picture, const GfxRect& destination)
{
    UiBitmap bitmap = nullptr;
    if (ImageBufferCreateBitmap(picture, window, &bitmap) != kStatusOk) return;
    GfxRect source{};
    BitmapGetBounds(&source, bitmap);
    BitmapDrawPart(bitmap, &source, &destination, window);
    BitmapDelete(bitmap);
}

// An edge strip stretched along its edge: one line per pixel of the strip.
void DrawStrip(ImageBuffer* picture, const GfxRect& area, bool horizontal)
{
    const LockedPixels pixels(picture);
    if (pixels.bytes == nullptr) return;
    const int32_t channels = Channels(picture);
    const int32_t count = horizontal ? picture->height : picture->width;
    for (int32_t i = 0; i < count; ++i) {
        // The first pixel of each row, or of each column for a vertical strip, colours the whole
        // line; variation along the edge is ignored. In a horizontal strip 4 pixels wide with 3
        // channels, row 2 starts at byte 2 * 3 * 4 = 24.
        const uint8_t* px = pixels.bytes + static_cast<size_t>(i) * channels * (horizontal ? picture->width : 1);
        const GfxColor color{px[0], px[1], px[2]};
        GfxSetForeColor(&color);
        GfxRect line = area;
        if (horizontal) {
            line.top = static_cast<int16_t>(area.top + i);
            line.bottom = static_cast<int16_t>(line.top + 1);
        } else {
            line.left = static_cast<int16_t>(area.left + i);
            line.right = static_cast<int16_t>(line.left + 1);
        }
        GfxFillRect(&line);
    }
}

// Narrows to 16 bits without a check, so the computed coordinates must fit.
GfxRect Rect(int top, int left, int bottom, int right)
{
    return GfxRect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                   static_cast<int16_t>(right)};
}

bool IsPlateOf(TKelObject* object, TDialog* dialog)
{
    auto* plate = dynamic_cast<TPlateControl*>(object);
    return plate != nullptr && plate->GetDialog() == dialog;
}

} // namespace

// ---- pictures ----------------------------------------------------------------

StatusCode PlateLoadBitmaps()
{
    if (g_loaded) return kStatusOk;
    // Set before loading, so a picture that fails is not tried again at each draw. A null shadow
    // entry makes PlateColorize refuse that part; a null bevel entry leaves just the shadow.
    g_loaded = true;
    StatusCode result = kStatusOk;
    char name[16];
    for (int part = 1; part <= kPlateParts; ++part) {
        std::snprintf(name, sizeof name, "Shadow%d", part);
        StatusCode status = ImageBufferLoadBitmap(name, &g_shadow[part]);
        if (status != kStatusOk) result = status;
        std::snprintf(name, sizeof name, "Plate%d", part);
        status = ImageBufferLoadBitmap(name, &g_plate[part]);
        if (status != kStatusOk) result = status;
    }
    return result;
}

// Undoes the shrinking in Draw and PlateArrangeAll, so the part used for each side must be the
// same in all three. With a top strip 6 pixels high, a content top of 46 becomes 40.
void PlateOuterRect(GfxRect* rect)
{
    if (rect == nullptr) return;
    PlateLoadBitmaps();
    rect->top = static_cast<int16_t>(rect->top - PartHeight(3));
    rect->left = static_cast<int16_t>(rect->left - PartWidth(4));
    rect->bottom = static_cast<int16_t>(rect->bottom + PartHeight(1));
    rect->right = static_cast<int16_t>(rect->right + PartWidth(2));
}

// The caller must free the new picture. Each pixel comes from either the overlay or the base,
// without blending.
StatusCode PlateColorize(const ImageBuffer* base, const ImageBuffer* overlay, ImageBuffer** out, const GfxColor* a,
                         const GfxColor* b, bool alignRight, bool alignBottom)
{
    if (out == nullptr || a == nullptr || b == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    if (base == nullptr || base->pixels == nullptr || base->bitsPerSample != 8) return kStatusIllegalArgument;
    if (overlay != nullptr && (overlay->pixels == nullptr || overlay->bitsPerSample != 8)) return kStatusIllegalArgument;
    ImageBuffer* result = nullptr;
    StatusCode status = ImageBufferAllocate(&result, base->height, base->width, 0, kColorRGB, 8);
    if (status != kStatusOk) {
        ImageBufferFree(result);
        return status;
    }
    {
        const LockedPixels basePixels(base);
        const LockedPixels outPixels(result);
        // Without an overlay the base is locked a second time, just to give the object a valid
        // picture; these bytes are then not read.
        const LockedPixels overlayPixels(overlay != nullptr ? overlay : base);
        const int32_t baseChannels = Channels(base);
        const int32_t overlayChannels = overlay != nullptr ? Channels(overlay) : 0;
        // The offset of the overlay's origin within the base. A base 20 wide and a right-aligned
        // overlay 12 wide give 8: x = 8 reads overlay column 0, and smaller x fall back to the
        // base.
        const int32_t dx = overlay != nullptr && alignRight ? base->width - overlay->width : 0;
        const int32_t dy = overlay != nullptr && alignBottom ? base->height - overlay->height : 0;
        for (int32_t y = 0; y < base->height; ++y) {
            for (int32_t x = 0; x < base->width; ++x) {
                uint8_t* target = outPixels.bytes + (static_cast<size_t>(y) * base->width + x) * 3;
                const int32_t ox = x - dx, oy = y - dy;
                // An overlay with fewer than three channels is ignored, as the transparency test
                // needs all three.
                if (overlay != nullptr && overlayChannels >= 3 && ox >= 0 && oy >= 0 && ox < overlay->width &&
                    oy < overlay->height) {
                    const uint8_t* px =
                        overlayPixels.bytes + (static_cast<size_t>(oy) * overlay->width + ox) * overlayChannels;
                    if (px[0] != 0 && px[1] != 250 && px[2] != 0) {
                        // A level of 204 yields colour b itself and brighter ones exceed it. With
                        // b->red = 212, a level of 255 gives 265, which is capped at 255 because
                        // the cast would wrap it to 9.
                        target[0] = static_cast<uint8_t>(std::min(255, b->red * px[0] / 204));
                        target[1] = static_cast<uint8_t>(std::min(255, b->green * px[1] / 204));
                        target[2] = static_cast<uint8_t>(std::min(255, b->blue * px[2] / 204));
                        continue;
                    }
                }
                // The base's first channel serves as the grey. Grey 128 with a->red = 200 gives
                // 25600 / 255 = 100.
                const int g = basePixels.bytes[(static_cast<size_t>(y) * base->width + x) * baseChannels];
                target[0] = static_cast<uint8_t>(g * a->red / 255);
                target[1] = static_cast<uint8_t>(g * a->green / 255);
                target[2] = static_cast<uint8_t>(g * a->blue / 255);
            }
        }
    }
    *out = result;
    return kStatusOk;
}

// Draws in the current port, which is switched to the window for the duration if one is given. A
// part that cannot be tinted is skipped and the result is still kStatusOk.
StatusCode PlateDraw(UiWindow window, const GfxRect* rect, const GfxColor* background, const GfxColor* plate,
                     int32_t number, bool overlay, bool outer)
{
    if (rect == nullptr || background == nullptr || plate == nullptr) return kStatusIllegalArgument;
    PlateLoadBitmaps();
    GfxRect area = *rect;
    if (!outer) PlateOuterRect(&area);
    UiWindow port = GfxGetPort();
    if (window != nullptr) GfxSetPort(window);
    UiClipRegion* saved = nullptr;
    // The same flag guards the restore at the end, so a region is put back exactly when one was
    // saved. The clip is built from the caller's content rectangle, not from the grown area.
    const bool clip = !overlay && number == 0 && !outer;
    if (clip) {
        saved = GfxSaveClip();
        GfxClipRect(GfxMakePoint(rect->left, rect->top), GfxMakePoint(rect->right, rect->bottom), 0);
    }
    GfxColor foreground{};
    GfxGetForeColor(&foreground);
    const int top = area.top, left = area.left, bottom = area.bottom, right = area.right;
    // Where each part goes, and to which side of the frame its overlay is aligned.
    struct Placement {
        int part;
        GfxRect where;
        bool strip;
        bool horizontal;
        bool alignRight;
        bool alignBottom;
    };
    // Any number but 0 selects the numbered corner; the value itself is not drawn. The top and
    // left strips are laid out by part 8's size in both cases.
    const int corner = number != 0 ? 9 : 8;
    // Corners keep their picture's size and strips fill the gap between them: from left 100 to
    // right 300, with bottom corners 20 wide, the bottom strip runs from 120 to 280. Table order
    // is drawing order, so the top-left corner is painted over anything it overlaps.
    const Placement placements[] = {
        {1, Rect(bottom - PartHeight(1), left + PartWidth(5), bottom, right - PartWidth(6)), true, true, false, true},
        {2, Rect(top + PartHeight(7), right - PartWidth(2), bottom - PartHeight(6), right), true, false, true, false},
        {3, Rect(top, left + PartWidth(8), top + PartHeight(3), right - PartWidth(7)), true, true, false, false},
        {4, Rect(top + PartHeight(8), left, bottom - PartHeight(5), left + PartWidth(4)), true, false, false, false},
        {5, Rect(bottom - PartHeight(5), left, bottom, left + PartWidth(5)), false, false, false, true},
        {6, Rect(bottom - PartHeight(6), right - PartWidth(6), bottom, right), false, false, true, true},
        {7, Rect(top, right - PartWidth(7), top + PartHeight(7), right), false, false, true, false},
        {corner, Rect(top, left, top + PartHeight(corner), left + PartWidth(corner)), false, false, false, false},
    };
    for (const Placement& placement : placements) {
        ImageBuffer* picture = nullptr;
        if (PlateColorize(g_shadow[placement.part], overlay ? g_plate[placement.part] : nullptr, &picture, background,
                          plate, placement.alignRight, placement.alignBottom) != kStatusOk)
            continue;
        const GfxRect& where = placement.where;
        // When the plate is too small for its corners, a strip's rectangle comes out empty or
        // reversed and is left out.
        if (where.right > where.left && where.bottom > where.top) {
            if (placement.strip)
                DrawStrip(picture, where, placement.horizontal);
            else
                DrawPicture(window, picture, where);
        }
        ImageBufferFree(picture);
    }
    GfxSetForeColor(&foreground);
    // Done while the port the clip was saved from is still current.
    if (clip) GfxRestoreClip(saved);
    if (window != nullptr) GfxSetPort(port);
    return kStatusOk;
}

// ---- the control ---------------------------------------------------------------

TPlateControl::TPlateControl() = default;

StatusCode TPlateControl::Attach(TSysDialog* dialog, int16_t item) { return AttachEx(dialog, item, true); }

// Draw and PlateArrangeAll treat the item rectangle as the outer one, so with growing off the item
// must already include the margins. SetNoGrow has to be called before this to count.
StatusCode TPlateControl::AttachEx(TSysDialog* dialog, int16_t item, bool grow)
{
    const StatusCode status = TControl::Attach(dialog, item);
    if (status != kStatusOk) return status;
    TDialog* owner = Dialog();
    if (owner == nullptr) return kStatusOk;
    GfxRect area{};
    owner->GetItemRect(item_, &area);
    if (noGrow_ == 0 && grow) {
        PlateOuterRect(&area);
        owner->SetItemRect(item_, &area);
    }
    // Passed on to the items once, here. A colour set later shows at the plate's next Draw but is
    // not handed to them.
    const GfxColor color = GetColor();
    for (int16_t other = 0; other < kDlgItemSlots; ++other) {
        if (other == item_ || owner->GetItemWindow(other) == nullptr) continue;
        const int32_t kind = owner->GetItemKind(other);
        if (kind != kItemKindButton && kind != kItemKindStatic && kind != kItemKindTrackbar) continue;
        GfxRect rect{};
        owner->GetItemRect(other, &rect);
        // Touching edges count as inside. After growing, the area includes the frame.
        if (rect.left >= area.left && rect.top >= area.top && rect.right <= area.right && rect.bottom <= area.bottom)
            owner->SetItemBackColor(other, &color);
    }
    return kStatusOk;
}

StatusCode TPlateControl::SetColor(const GfxColor* color)
{
    if (color == nullptr) return kStatusIllegalArgument;
    plateColor_ = *color;
    return kStatusOk;
}

GfxColor TPlateControl::GetColor()
{
    GfxColor color{};
    GuiSettingsGetColor(&color, kPlateColorSetting, &plateColor_);
    return color;
}

StatusCode TPlateControl::SetPlateNumber(int32_t number)
{
    plateNumber_ = number;
    return kStatusOk;
}

StatusCode TPlateControl::Draw()
{
    TDialog* dialog = Dialog();
    if (dialog == nullptr || !dialog->IsOpen()) return kStatusOk;
    GfxRect outerRect{};
    dialog->GetItemRect(item_, &outerRect);
    if (outerRect.right <= outerRect.left || outerRect.bottom <= outerRect.top) return kStatusOk;
    PlateLoadBitmaps();
    dialog->SelectPort();
    GfxColor foreground{};
    GfxGetForeColor(&foreground);
    GfxRect content = Rect(outerRect.top + PartHeight(3), outerRect.left + PartWidth(4),
                           outerRect.bottom - PartHeight(1), outerRect.right - PartWidth(2));
    const GfxColor color = GetColor();
    if (content.right > content.left && content.bottom > content.top) {
        GfxSetForeColor(&color);
        GfxFillRect(&content);
    }
    const GfxColor back = GetBackColor();
    // The rectangle already includes the frame, so outer is true; otherwise it would be grown
    // again. The null window keeps the port chosen by SelectPort.
    PlateDraw(nullptr, &outerRect, &back, &color, plateNumber_, true, true);
    // PlateDraw puts back the plate colour it found, so the colour from before the fill must be
    // restored here.
    GfxSetForeColor(&foreground);
    return kStatusOk;
}

// ---- arranging -------------------------------------------------------------------

StatusCode PlateArrangeAll(TDialog* dialog)
{
    if (dialog == nullptr) return kStatusIllegalArgument;
    PlateLoadBitmaps();
    std::vector<TPlateControl*> plates;
    // The chain's order matters: the passes below change edges in place, and earlier plates act as
    // the reference first.
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (IsPlateOf(object, dialog)) plates.push_back(static_cast<TPlateControl*>(object));
    // Work on the content rectangles.
    std::vector<GfxRect> rects(plates.size());
    for (size_t i = 0; i < plates.size(); ++i) {
        GfxRect r{};
        dialog->GetItemRect(plates[i]->GetItem(), &r);
        rects[i] = Rect(r.top + PartHeight(3), r.left + PartWidth(4), r.bottom - PartHeight(1), r.right - PartWidth(2));
    }
    GfxRect client{};
    dialog->GetClientRect(&client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    for (GfxRect& r : rects) {
        // Each edge is tested alone, so a plate is resized, not shifted. A left edge of 22 becomes
        // 15 and 30 stays; in a client area 600 wide, a right edge of 580 becomes 585.
        if (r.left < kEdgeSnap) r.left = kEdgeInset;
        if (r.top < kEdgeSnap) r.top = kEdgeInset;
        if (r.right > width - kEdgeSnap) r.right = static_cast<int16_t>(width - kEdgeInset);
        if (r.bottom > height - kEdgeSnap) r.bottom = static_cast<int16_t>(height - kEdgeInset);
    }
    for (size_t p = 0; p < rects.size(); ++p) {
        for (size_t q = 0; q < rects.size(); ++q) {
            if (p == q) continue;
            // With p at 15, a q at 37 moves to 25, while equal edges stay as they are. Right and
            // bottom are not moved along, so q changes size.
            if (rects[q].left > rects[p].left && rects[q].left < rects[p].left + kCascadeReach)
                rects[q].left = static_cast<int16_t>(rects[p].left + kCascadeStep);
            if (rects[q].top > rects[p].top && rects[q].top < rects[p].top + kCascadeReach)
                rects[q].top = static_cast<int16_t>(rects[p].top + kCascadeStep);
        }
    }
    auto snap = [](int16_t& edge, int16_t reference) {
        // Closes differences of up to 2: beside a reference of 15, 17 becomes 15 and 18 stays.
        if (std::abs(edge - reference) < kAlignReach) edge = reference;
    };
    for (size_t p = 0; p < rects.size(); ++p) {
        for (size_t q = 0; q < rects.size(); ++q) {
            if (p == q) continue;
            snap(rects[q].left, rects[p].left);
            snap(rects[q].top, rects[p].top);
            snap(rects[q].right, rects[p].right);
            snap(rects[q].bottom, rects[p].bottom);
        }
    }
    for (size_t i = 0; i < plates.size(); ++i) {
        GfxRect r = rects[i];
        // Adds the margins taken off at the start, since the items hold outer rectangles.
        PlateOuterRect(&r);
        dialog->SetItemRect(plates[i]->GetItem(), &r);
    }
    return kStatusOk;
}
