// The colour view with an RGB cache, a display bitmap of pictures and the
// plane view.
#include "ui/Displays/ColorDialogs.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/Memory.h"
#include "foundation/Numerics/Geometry/NumCamera.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Engine/IccPrecalc.h"
#include "ui/Windows/Gfx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The 3-D point of a patch in the plane view: Lab for Lab and LCh, Luv for
// the Luv family, XYZ and Yxy as they are, RGB for everything else.
StatusCode FetchPlanePoint(int32_t index, double* point, void* user)
{
    // The user pointer is the document_ that ComputePlanePositions hands to the projection.
    auto* document = static_cast<THandleColor*>(user);
    const ColorDataType space = document->GetColorDataType();
    ColorValue colour{};
    StatusCode status = document->GetColor(index, colour.values);
    if (status != kStatusOk) return status;
    double converted[kColorValueChannels] = {};
    // LCh holds hue as an angle; Lab gives the Cartesian coordinates a projection needs. The
    // branch below does the same for LChu with Luv.
    if (space == kColorLab || space == kColorLCh)
        status = ColorConvert(space, colour, kColorLab, converted);
    else if (space == kColorLChu || space == kColorLuv)
        status = ColorConvert(space, colour, kColorLuv, converted);
    else if (space == kColorXYZ || space == kColorYxy)
        std::copy(colour.values, colour.values + kColorValueChannels, converted);
    else
        status = ColorConvert(space, colour, kColorRGB, converted);
    // The conversion works on a full set of channels, but the point has room for just three.
    std::copy(converted, converted + 3, point);
    return status;
}

} // namespace

TViewColorDlg::~TViewColorDlg()
{
    // The display table is not part of the view data: FreeViewData also runs on each document
    // update, which the table must survive.
    FreeViewData();
    EndPlaneView();
    if (ownsDisplayPrecalc_ != 0) IccFreePrecalc(displayPrecalc_);
}

// Drops what was derived from the document's colours. Both pointers become null, so a second call
// does no harm and GetPatchRGB falls back to converting.
void TViewColorDlg::FreeViewData()
{
    std::free(rgbCache_);
    rgbCache_ = nullptr;
    BitmapDelete(imageBitmap_);
    imageBitmap_ = nullptr;
}

TBasicColorDlg* TViewColorDlg::NewInstance() { return new TViewColorDlg(); }

// Takes ownership of the table and frees an owned predecessor. Passing the table already held
// keeps it alive, and null leaves the view without one.
void TViewColorDlg::SetOwnDisplayPrecalc(IccPrecalc* precalc)
{
    if (ownsDisplayPrecalc_ != 0 && displayPrecalc_ != precalc) IccFreePrecalc(displayPrecalc_);
    displayPrecalc_ = precalc;
    ownsDisplayPrecalc_ = precalc != nullptr ? 1 : 0;
}

StatusCode TViewColorDlg::GetPatchRGB(int32_t index, uint8_t* rgb)
{
    // The cache holds three bytes per patch in index order, so patch 10 starts at byte 30. A
    // missing cache, a null target or an index out of range is left to the base class.
    if (rgbCache_ != nullptr && rgb != nullptr && index >= 0 && index < count_) {
        std::copy(rgbCache_ + 3 * static_cast<size_t>(index), rgbCache_ + 3 * static_cast<size_t>(index) + 3, rgb);
        return kStatusOk;
    }
    return TBasicColorDlg::GetPatchRGB(index, rgb);
}

StatusCode TViewColorDlg::BuildRGBCache()
{
    std::free(rgbCache_);
    rgbCache_ = nullptr;
    if (count_ <= 0) return kStatusOk;
    auto* cache = static_cast<uint8_t*>(std::malloc(3 * static_cast<size_t>(count_)));
    if (cache == nullptr) return kStatusOutOfMemory;
    PrepareSpectralDisplay();
    for (int32_t index = 0; index < count_; ++index) {
        // The base version is named outright because it does the conversion; the override is the
        // reader of this cache.
        const StatusCode status = TBasicColorDlg::GetPatchRGB(index, cache + 3 * static_cast<size_t>(index));
        if (status != kStatusOk) {
            // A half-filled cache would show black patches: convert each time.
            std::free(cache);
            return status;
        }
    }
    // The member is set only once every patch has been converted, so readers never meet a partly
    // filled cache.
    rgbCache_ = cache;
    return kStatusOk;
}

StatusCode TViewColorDlg::UpdateFromDocument()
{
    // The old cache and bitmap go before the base class takes in the new content: they are sized
    // and coloured for the old one, and a cache shorter than the new count_ would be read past its
    // end.
    FreeViewData();
    const StatusCode status = TBasicColorDlg::UpdateFromDocument();
    // The camera must fit the new space before BuildImageBitmap projects the patches through it.
    FitPlaneViewToSpace();
    if (document_ != nullptr) BuildImageBitmap();
    // The cache serves documents that have no bitmap, and only up to the size limit; larger ones
    // convert each patch when it is drawn.
    if (imageBitmap_ == nullptr && count_ > 0 && count_ <= kColorRGBCacheLimit) {
        const StatusCode cached = BuildRGBCache();
        // A failure of the base update takes precedence over one of the cache.
        if (status == kStatusOk && cached != kStatusOk) return cached;
    }
    return status;
}

StatusCode TViewColorDlg::BuildImageBitmap()
{
    BitmapDelete(imageBitmap_);
    imageBitmap_ = nullptr;
    if (document_ == nullptr || !IsOpen()) return kStatusOk;
    // The plane positions are renewed ahead of the picture test, so a document without a picture
    // gets them too. TogglePlaneView relies on this call for them.
    if (camera_ != nullptr) {
        const StatusCode status = ComputePlanePositions();
        if (status != kStatusOk) return status;
    }
    ImageBuffer* image = document_->GetImage();
    if (image == nullptr) return kStatusOk;
    const IccPrecalc* precalc = nullptr;
    // The table is used only if it leads from the document's present space to RGB; otherwise the
    // renderer gets null in its place.
    if (displayPrecalc_ != nullptr && IccGetPrecalcSourceSpace(displayPrecalc_) == space_ &&
        IccGetPrecalcDestSpace(displayPrecalc_) == kColorRGB)
        precalc = displayPrecalc_;
    // Rendering can take long, so a wait cursor shows meanwhile; the previous one returns whether
    // or not rendering succeeded.
    const int32_t cursor = GetCursorKind();
    SetWaitCursor();
    const StatusCode status = ImageBufferRenderBitmap(image, precalc, window_, &imageBitmap_);
    SetCursorKind(cursor);
    return status;
}

// ---- plane view ------------------------------------------------------------

StatusCode TViewColorDlg::BuildPlaneView()
{
    // An existing camera is kept together with the rotation the user gave it.
    if (camera_ != nullptr) return kStatusOk;
    camera_ = NumCameraCreate();
    if (camera_ == nullptr) return kStatusOutOfMemory;
    // Remembered so that FitPlaneViewToSpace can tell when the camera no longer suits the
    // document.
    cameraSpace_ = space_;
    ColorValue black{}, white{};
    white.values[0] = white.values[1] = white.values[2] = 255;
    double b[kColorValueChannels] = {}, w[kColorValueChannels] = {};
    ColorConvert(kColorRGB, black, space_, b);
    ColorConvert(kColorRGB, white, space_, w);
    double eye[3], target[3];
    const bool lightnessFirst = space_ == kColorLab || space_ == kColorLCh || space_ == kColorLChu || space_ == kColorLuv;
    // The eye sits midway between black and white. In RGB that is 127.5 in each coordinate with
    // the target at 2 * 255 - 0 = 510, so the view runs along the grey axis. The spaces that begin
    // with lightness use a fixed target of 200 in each coordinate.
    for (int i = 0; i < 3; ++i) {
        eye[i] = (b[i] + w[i]) / 2;
        target[i] = lightnessFirst ? 200.0 : 2 * w[i] - b[i];
    }
    return NumCameraSet(camera_, eye, target, 1.0, nullptr);
}

StatusCode TViewColorDlg::ComputePlanePositions()
{
    if (camera_ == nullptr || document_ == nullptr || count_ <= 0) return kStatusOk;
    // The result goes to a local first: when realloc fails, the old block is still valid and still
    // owned by the member. On success the member is updated at once, since the old address may be
    // gone.
    auto* order = static_cast<int32_t*>(std::realloc(drawOrder_, sizeof(int32_t) * static_cast<size_t>(count_)));
    if (order == nullptr) return kStatusOutOfMemory;
    drawOrder_ = order;
    // Two doubles per patch, x then y, looked up by patch index; drawOrder_ holds the sequence in
    // which to draw the patches.
    auto* positions =
        static_cast<double*>(std::realloc(planePositions_, 2 * sizeof(double) * static_cast<size_t>(count_)));
    if (positions == nullptr) return kStatusOutOfMemory;
    planePositions_ = positions;
    return NumProjectPointsSorted(count_, drawOrder_, planePositions_, camera_, FetchPlanePoint, document_);
}

// Ends the view and frees its buffers. A null camera_ is what sends GetPatchRect, PatchAtPoint and
// PaintPatches back to the flat layout. Repeated calls are harmless.
void TViewColorDlg::EndPlaneView()
{
    if (camera_ != nullptr) MemDispose(camera_);
    camera_ = nullptr;
    cameraSpace_ = 0;
    std::free(drawOrder_);
    std::free(planePositions_);
    drawOrder_ = nullptr;
    planePositions_ = nullptr;
}

// A patch needs exactly three channels to be a point in space, so CMYK, for instance, is not
// offered the view.
bool TViewColorDlg::PlaneViewOffered() const { return document_ != nullptr && ColorGetChannelCount(space_) == 3; }

StatusCode TViewColorDlg::FitPlaneViewToSpace()
{
    // Without a document (a cleared window) the view waits for the content
    // that comes back.
    if (camera_ == nullptr || document_ == nullptr || space_ == cameraSpace_) return kStatusOk;
    // The camera looks at the coordinates of the space it was fitted to:
    // another space's cloud would be drawn too large, off centre and cut off.
    // A rotation a loop holds has ended on the command that brought the
    // change, so the camera may go.
    EndPlaneView();
    // The plane's squares lie elsewhere than the grid's cells, so what was drawn is cleared first.
    EraseGrid();
    if (!PlaneViewOffered()) return kStatusOk;
    // Only the camera is made here; UpdateFromDocument follows with BuildImageBitmap, which
    // computes the positions.
    return BuildPlaneView();
}

StatusCode TViewColorDlg::TogglePlaneView()
{
    StatusCode status = kStatusOk;
    if (camera_ != nullptr) {
        EndPlaneView();
        EraseGrid();
    } else {
        status = BuildPlaneView();
        if (status == kStatusOk) status = BuildImageBitmap();
    }
    Invalidate();
    return status;
}

StatusCode TViewColorDlg::GetPatchRect(int32_t index, GfxRect* out)
{
    if (camera_ == nullptr || planePositions_ == nullptr) return TBasicColorDlg::GetPatchRect(index, out);
    if (out == nullptr) return kStatusIllegalArgument;
    if (index < 0 || index >= count_) return kStatusCancelled;
    const int32_t w = gridItemRect_.right - gridItemRect_.left;
    const int32_t h = gridItemRect_.bottom - gridItemRect_.top;
    const double x = planePositions_[2 * index], y = planePositions_[2 * index + 1];
    // Maps 0..1 to a pixel offset. If the rectangle were 400 wide and the square 10, the centre x
    // = 0 would give 0.5 * 390 = 195, and offsets would be held to 0..380. Points outside stick to
    // the border, one that is no number goes to 0, and the clamping happens before the cast, which
    // could not represent huge values.
    const auto place = [](double value, int32_t size) {
        const double scaled = std::trunc(value * (size - kPlaneSquareSize));
        const double clamped = std::max(0.0, std::isnan(scaled) ? 0.0 : scaled);
        return static_cast<int32_t>(std::min<double>(size - 2 * kPlaneSquareSize, clamped));
    };
    const int32_t left = gridItemRect_.left + place(x + 0.5, w);
    // The vertical coordinate is turned over, because y grows upwards in the projection and
    // downwards in the window.
    const int32_t top = gridItemRect_.top + place(0.5 - y, h);
    *out = GfxRect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(top + kPlaneSquareSize),
                   static_cast<int16_t>(left + kPlaneSquareSize)};
    return kStatusOk;
}

// In the plane view each square is found through GetPatchRect, so hits agree with the layout
// GetPatchRect describes. The answer is -1 where no square lies.
int32_t TViewColorDlg::PatchAtPoint(GfxPoint point)
{
    if (camera_ == nullptr || planePositions_ == nullptr) return TBasicColorDlg::PatchAtPoint(point);
    const int32_t h = GfxPointH(point), v = GfxPointV(point);
    for (int32_t index = 0; index < count_; ++index) {
        GfxRect rect{};
        if (GetPatchRect(index, &rect) != kStatusOk) continue;
        if (h > rect.left && h <= rect.right && v > rect.top && v <= rect.bottom) return index;
    }
    return -1;
}

// ---- painting --------------------------------------------------------------

StatusCode TViewColorDlg::PaintPatches()
{
    if (!IsOpen()) return kStatusOk;
    // InvalidatePatch may have dropped the bitmap, and this is where it is rendered again. For a
    // document without a picture the same call recomputes the plane positions on each paint, so a
    // turned camera takes effect.
    if (imageBitmap_ == nullptr) {
        const StatusCode status = BuildImageBitmap();
        if (status != kStatusOk) return status;
    }
    StatusCode result = kStatusOk;
    // The plane view goes before the bitmap, so a picture too is shown as a cloud while the camera
    // exists.
    if (camera_ != nullptr && drawOrder_ != nullptr) {
        SelectPort();
        const GfxColor back = GetBackColor();
        GfxSetForeColor(&back);
        GfxFillRect(&gridItemRect_);
        selection_ = -1;
        for (int32_t i = 0; i < count_; ++i) {
            const StatusCode status = DrawPatch(drawOrder_[i]);
            // The first failure is reported, but the remaining patches are still drawn.
            if (result == kStatusOk) result = status;
        }
        const GfxColor black{0, 0, 0};
        GfxSetForeColor(&black);
    } else if (imageBitmap_ != nullptr) {
        SelectPort();
        // This clip is meant for the background fill alone and is taken off before the picture is
        // drawn.
        UiClipRegion* saved = GfxSaveClip();
        GfxClipRect(GfxMakePoint(gridRect_.left, gridRect_.top), GfxMakePoint(gridRect_.right, gridRect_.bottom), 1);
        const GfxColor back = GetBackColor();
        GfxSetForeColor(&back);
        GfxFillRect(&gridItemRect_);
        GfxRestoreClip(saved);
        GfxRect source{};
        // The source is the whole bitmap, so the full picture is fitted into gridRect_ whatever
        // its pixel size.
        BitmapGetBounds(&source, imageBitmap_);
        result = BitmapDrawPart(imageBitmap_, &source, &gridRect_, window_);
        const GfxColor black{0, 0, 0};
        GfxSetForeColor(&black);
    } else {
        result = TBasicColorDlg::PaintPatches();
    }
    SetArrowCursor();
    return result;
}

StatusCode TViewColorDlg::InvalidatePatch(int32_t index)
{
    if (rgbCache_ != nullptr && index >= 0 && index < count_) {
        // The base version converts the patch anew; the override would merely copy the outdated
        // cache entry onto itself.
        TBasicColorDlg::GetPatchRGB(index, rgbCache_ + 3 * static_cast<size_t>(index));
    } else if (imageBitmap_ != nullptr) {
        // The picture is rendered anew by the next paint, once for all the
        // pixels changed before it: a block selected in a large picture
        // changes each of its millions of pixels.
        BitmapDelete(imageBitmap_);
        imageBitmap_ = nullptr;
    }
    return TBasicColorDlg::InvalidatePatch(index);
}

// ---- commands --------------------------------------------------------------

StatusCode TViewColorDlg::DoCommand(TKelEvent* event, int32_t commandCode)
{
    if (commandCode == kCmdPlaneView) return TogglePlaneView();
    return TBasicColorDlg::DoCommand(event, commandCode);
}

bool TViewColorDlg::IsCommandEnabled(TKelEvent* event)
{
    // The command is enabled by the same test that decides in FitPlaneViewToSpace whether the view
    // survives a change of space.
    if (event->GetCommandCode() == kCmdPlaneView) return PlaneViewOffered();
    return TBasicColorDlg::IsCommandEnabled(event);
}
