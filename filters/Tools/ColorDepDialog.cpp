// The colour dependency view: each pair of 8-bit channel values is one dot
// of the plot, x to the right and y upwards, 256 levels across the frame.
#include "filters/Tools/ColorDepDialog.h"

#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "imageio/ImageBuffer.h"
#include "ui/Windows/Gfx.h"

#include <vector>

namespace {

// Plots one channel against another by turning both into 8-bit values and setting one dot per
// pair. Choosing a document stores it and refills that side's channel list, but draws nothing; the
// plot is made by the Go button and after each paint. Draw reads the choosers afresh, then hands
// over to PlotPictures when both documents have an image and to PlotPatches otherwise. Both check
// the channel numbers before using them as indexes, and both end in PlotPoint.
enum : int16_t {
    kItemPlot = 1,
    kItemXChannel = 2,
    kItemYChannel = 3,
    kItemGo = 4,
    kItemXDocument = 5,
    kItemYDocument = 6,
};

constexpr uint32_t kStretchBoth = 3;

// Whether a chosen channel lies among the bytes a colour encodes to.
bool ChannelExists(int32_t channel, int32_t count) { return channel >= 0 && channel < count; }

// A patch holds at most ten values, while a spectral code counts more
// channels: the encoder gets room for every channel of any code.
constexpr int kEncodeRoom = 64;
// This is the limit the channel check uses for patches: in a space that counts more channels than
// a patch holds values, choosing one of the surplus channels draws nothing.
int32_t PatchChannels(ColorDataType space)
{
    const int32_t count = ColorGetChannelCount(space);
    return count < kColorValueChannels ? count : kColorValueChannels;
}

void PlotPoint(const GfxRect& plot, int32_t x, int32_t y)
{
    // Multiplying before dividing matters in integer arithmetic: with a width of 512, x = 128
    // gives 512 * 128 / 256 = 256, whereas 128 / 256 first would give 0. The largest value, 255,
    // stays just short of the right edge for any width above 0.
    const int32_t h = plot.left + (plot.right - plot.left) * x / 256;
    const int32_t v = plot.bottom - (plot.bottom - plot.top) * y / 256;
    GfxSetPixel(GfxMakePoint(h, v));
}

} // namespace

TColorDepDialog::TColorDepDialog()
{
    SetDialogNumber(kColorDepDialog);
    LaysOutItsItems();
}

StatusCode TColorDepDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    Draw();
    xChannels_.Attach(this, kItemXChannel);
    yChannels_.Attach(this, kItemYChannel);
    xDocument_.Attach(this, kItemXDocument);
    yDocument_.Attach(this, kItemYDocument);
    xDocument_.Refill(0);
    yDocument_.Refill(0);
    xDocument_.SetSelection(1);
    // With two or more documents open the view starts with the first against the second; with a
    // single one, both axes use it.
    yDocument_.SetSelection(yDocument_.Count() >= 2 ? 2 : 1);
    // The channel lists are filled only by these two calls, so they must follow the selections
    // above.
    SetXData(xDocument_.GetSelectedData());
    SetYData(yDocument_.GetSelectedData());
    return kStatusOk;
}

StatusCode TColorDepDialog::OnPaint(TKelEvent* event)
{
    const StatusCode status = TDialog::OnPaint(event);
    if (IsOpen()) Draw();
    return status;
}

StatusCode TColorDepDialog::OnResize()
{
    StretchItem(kItemPlot, kStretchBoth);
    return TDialog::OnResize();
}

// A new document changes the channel list but not the plot. Channel choices have no case here and
// go to the base class, so the dots stay as they are until Go or the next paint.
StatusCode TColorDepDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemGo:
        Draw();
        return kStatusOk;
    case kItemXDocument:
        SetXData(xDocument_.GetSelectedData());
        return kStatusOk;
    case kItemYDocument:
        SetYData(yDocument_.GetSelectedData());
        return kStatusOk;
    default:
        return TDialog::ItemHit(event, item);
    }
}

void TColorDepDialog::RefillChannels(TChooser& chooser, ColorDataType space)
{
    // The selection is read before Clear so that the channel position survives a change of space.
    // Channel 3 stays 3 in a space of four channels; in a space of one channel it becomes 0, no
    // choice. A list without a selection starts at channel 1.
    int32_t kept = chooser.GetSelection();
    if (kept < 1) kept = 1;
    chooser.Clear();
    const int16_t count = space != 0 ? ColorGetChannelCount(space) : 0;
    for (int16_t channel = 0; channel < count; ++channel) {
        char buffer[kColorChannelNameSize] = {};
        chooser.AddItem(ColorGetChannelName(space, channel, buffer));
    }
    chooser.SetSelection(kept <= count ? kept : 0);
}

void TColorDepDialog::SetXData(THandleColor* data)
{
    xData_ = data;
    xSpace_ = data != nullptr ? data->GetColorDataType() : 0;
    RefillChannels(xChannels_, xSpace_);
}

void TColorDepDialog::SetYData(THandleColor* data)
{
    yData_ = data;
    ySpace_ = data != nullptr ? data->GetColorDataType() : 0;
    RefillChannels(yChannels_, ySpace_);
}

void TColorDepDialog::Draw()
{
    THandleColor* first = xDocument_.GetSelectedData();
    THandleColor* second = yDocument_.GetSelectedData();
    // Returning before the erase leaves the previous plot on screen when a side has no document.
    if (first == nullptr || second == nullptr) return;
    // Selections count from 1 and channels from 0. A selection of 0 becomes -1, which
    // ChannelExists rejects, so the plot is erased and stays empty.
    const int32_t x = xChannels_.GetSelection() - 1;
    const int32_t y = yChannels_.GetSelection() - 1;
    SelectPort();
    const GfxColor white{255, 255, 255};
    GfxSetBackColor(&white);
    GfxRect plot;
    GetItemRect(kItemPlot, &plot);
    // The inset keeps the outermost pixel of the item, its border, out of the erase.
    GfxInsetRect(&plot, 1, 1);
    GfxEraseRect(&plot);
    // A picture paired with a document without an image is compared patch by patch, since pixels
    // are only read when both sides have them.
    if (first->GetImage() != nullptr && second->GetImage() != nullptr)
        PlotPictures(first, second, x, y, plot);
    else
        PlotPatches(first, second, x, y, plot);
}

void TColorDepDialog::PlotPictures(THandleColor* first, THandleColor* second, int32_t x, int32_t y,
                                   const GfxRect& plot)
{
    ImageBuffer* a = first->GetImage();
    ImageBuffer* b = second->GetImage();
    // The channel number is used as a byte offset into the pixel, so the pixel size in bytes is
    // its limit, separately for each picture.
    const int32_t sizeA = ImageBufferPixelSize(a), sizeB = ImageBufferPixelSize(b);
    if (!ChannelExists(x, sizeA) || !ChannelExists(y, sizeB)) return;
    std::vector<uint8_t> pixelA(static_cast<size_t>(sizeA)), pixelB(static_cast<size_t>(sizeB));
    // The second picture repeats its last row and column beyond its size.
    for (int32_t column = 0; column < a->width; ++column)
        for (int32_t row = 0; row < a->height; ++row) {
            // The loops follow the size of the first picture, so parts of a larger second one are
            // not plotted. The first pixel that cannot be read ends the plot, and the dots already
            // set remain.
            if (ImageBufferGetPixel(a, row, column, pixelA.data()) != kStatusOk ||
                ImageBufferGetPixel(b, row, column, pixelB.data()) != kStatusOk)
                return;
            PlotPoint(plot, pixelA[static_cast<size_t>(x)], pixelB[static_cast<size_t>(y)]);
        }
}

void TColorDepDialog::PlotPatches(THandleColor* first, THandleColor* second, int32_t x, int32_t y,
                                  const GfxRect& plot)
{
    const ColorDataType spaceA = first->GetColorDataType(), spaceB = second->GetColorDataType();
    if (!ChannelExists(x, PatchChannels(spaceA)) || !ChannelExists(y, PatchChannels(spaceB))) return;
    const int32_t count = first->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        // Both arrays start from zero for every patch, so nothing of the patch before can reach
        // the encoder.
        double a[kEncodeRoom] = {}, b[kEncodeRoom] = {};
        // Patches the second document lacks are left out.
        if (i >= second->GetCount() || first->GetColor(i, a) != kStatusOk || second->GetColor(i, b) != kStatusOk)
            continue;
        uint8_t bytesA[kEncodeRoom] = {}, bytesB[kEncodeRoom] = {};
        // Encoding brings every space to 0..255, the range PlotPoint spreads over the frame, so
        // channels with different natural ranges can share one plot.
        ColorEncode8(spaceA, a, bytesA);
        ColorEncode8(spaceB, b, bytesB);
        PlotPoint(plot, bytesA[x], bytesB[y]);
    }
}
