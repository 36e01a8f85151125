// The histogram dialog: counting, statistics, bars and read-outs.
#include "ui/Displays/HistogramDisplay.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "imageio/ImageBuffer.h"
#include "ui/Windows/Gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

enum : int16_t {
    kItemPlot = 1, kItemUpDown = 2, kItemChannel = 3, kItemMean = 7, kItemDeviation = 9, kItemMedian = 11,
    kItemCount = 13, kItemValue = 15, kItemBinCount = 17, kItemCumulated = 19,
};

// Pixels: one count per colour channel, in the bin of its byte (the high
// byte of a 16-bit sample).
void CountPixels(ImageBuffer* image, int32_t channels, uint32_t* bins)
{
    const int32_t bytes = ImageBufferBytesPerSample(image);
    const int32_t pixelSize = ImageBufferPixelSize(image);
    const auto* pixels = static_cast<const uint8_t*>(ImageBufferLock(image));
    if (pixels == nullptr) return;
    const uint64_t count = uint64_t(image->width) * uint64_t(std::max(image->height, 0));
    for (uint64_t p = 0; p < count; ++p) {
        const uint8_t* pixel = pixels + p * uint64_t(pixelSize);
        for (int32_t c = 0; c < channels; ++c) {
            uint8_t byte = pixel[c];
            if (bytes == 2) {
                uint16_t word = 0;
                std::memcpy(&word, pixel + 2 * c, 2);
                byte = static_cast<uint8_t>(word >> 8);
            }
            ++bins[size_t(c) * kHistogramBins + byte];
        }
    }
    ImageBufferUnlock(image);
}

void CountPatches(const THandleColor* document, ColorDataType space, int32_t channels, uint32_t* bins)
{
    const int32_t count = document->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        double values[kColorValueChannels] = {};
        if (document->GetColor(i, values) != kStatusOk) continue;
        uint8_t bytes[kColorValueChannels] = {};
        ColorEncode8(space, values, bytes);
        for (int32_t c = 0; c < channels; ++c) ++bins[size_t(c) * kHistogramBins + bytes[c]];
    }
}

} // namespace

HistogramStatistics HistogramCompute(const uint32_t* bins, double lo, double hi)
{
    HistogramStatistics result;
    if (bins == nullptr) return result;
    uint64_t n = 0;
    double sum = 0, squares = 0;
    for (int32_t i = 0; i < kHistogramBins; ++i) {
        n += bins[i];
        sum += double(i) * bins[i];
        squares += double(i) * i * bins[i];
    }
    // An empty histogram has no statistics.
    if (n == 0) return result;
    int32_t median = 0;
    uint64_t running = 0;
    for (; median < kHistogramBins - 1; ++median) {
        running += bins[median];
        if (double(running) > double(n) / 2) break;
    }
    const double mu = sum / double(n);
    const double sigma = std::sqrt(std::fabs(squares / double(n) - mu * mu));
    result.count = n;
    result.median = lo + (hi - lo) * median / 255.0;
    result.mean = lo + (hi - lo) * mu / 255.0;
    result.deviation = (hi - lo) * sigma / 255.0;
    return result;
}

THistogramDisplay::THistogramDisplay() { SetDialogNumber(kHistogramDialog); }

const uint32_t* THistogramDisplay::GetBins(int32_t channel) const
{
    if (bins_.empty() || channel < 0 || channel >= channels_) return nullptr;
    return bins_.data() + size_t(channel) * kHistogramBins;
}

void THistogramDisplay::ChannelRange(double* lo, double* hi) const
{
    *lo = ColorGetChannelMin(space_, int16_t(shown_));
    *hi = ColorGetChannelMax(space_, int16_t(shown_));
}

StatusCode THistogramDisplay::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    GfxRect plot{};
    GetItemRect(kItemPlot, &plot);
    plot.right = int16_t(plot.left + kHistogramBins);
    SetItemRect(kItemPlot, &plot);
    SetMouseEvents(true);
    chooser_.Attach(this, kItemChannel);
    FillChannelChooser();
    Draw();
    ShowStatistics();
    return status;
}

void THistogramDisplay::FillChannelChooser()
{
    if (!IsOpen()) return;
    chooser_.Clear();
    chooserSpace_ = space_;
    if (channels_ <= 0) return;
    for (int32_t c = 0; c < channels_; ++c) {
        char name[64] = {};
        chooser_.AddItem(ColorGetChannelName(space_, int16_t(c), name));
    }
    chooser_.SetSelection(1);
}

StatusCode THistogramDisplay::SetDocument(const THandleColor* document)
{
    if (document == nullptr) {
        ClearReadout();
        bins_.clear();
        bins_.shrink_to_fit();
        channels_ = 0;
        Redraw();
        ShowStatistics();
        return kStatusOk;
    }
    ImageBuffer* image = document->GetImage();
    const ColorDataType space = image != nullptr ? image->colorSpace : document->GetColorDataType();
    const int32_t channels = std::clamp<int32_t>(ColorGetChannelCount(space), 0, kColorValueChannels);
    // The read-outs under the mouse stay only while they tell of the bars
    // shown: the same channel of the same counts.
    std::vector<uint32_t> before;
    before.swap(bins_);
    const ColorDataType spaceBefore = space_;
    const int32_t shownBefore = shown_;
    channels_ = 0;
    try {
        bins_.assign(size_t(channels) * kHistogramBins, 0);
    } catch (const std::bad_alloc&) {
        ClearReadout();
        return kStatusOutOfMemory;
    }
    channels_ = channels;
    space_ = space;
    if (shown_ >= channels_) shown_ = 0;
    if (image != nullptr)
        CountPixels(image, channels_, bins_.data());
    else
        CountPatches(document, space_, channels_, bins_.data());
    if (IsOpen() && space_ != chooserSpace_) {
        FillChannelChooser();
        shown_ = 0;
    }
    if (bins_ != before || space_ != spaceBefore || shown_ != shownBefore) ClearReadout();
    Redraw();
    ShowStatistics();
    return kStatusOk;
}

void THistogramDisplay::ShowStatistics()
{
    double lo = 0, hi = 0;
    ChannelRange(&lo, &hi);
    statistics_ = HistogramCompute(GetBins(shown_), lo, hi);
    if (!IsOpen()) return;
    if (statistics_.count == 0) {
        for (const int16_t item : {kItemCount, kItemMedian, kItemMean, kItemDeviation}) SetItemText(item, "");
        return;
    }
    SetItemTextF(kItemCount, "%ld", static_cast<long>(statistics_.count));
    SetItemTextF(kItemMedian, "%3.0f", statistics_.median);
    SetItemTextF(kItemMean, "%.2f", statistics_.mean);
    SetItemTextF(kItemDeviation, "%.2f", statistics_.deviation);
}

void THistogramDisplay::Draw()
{
    barsDrawn_ = 0;
    if (bins_.empty() || !IsOpen()) return;
    GfxSetPort(window_);
    GfxRect plot{};
    GetItemRect(kItemPlot, &plot);
    const GfxColor background = GetBackColor();
    GfxColor oldBack;
    GfxGetBackColor(&oldBack);
    GfxSetBackColor(&background);
    GfxEraseRect(&plot);
    GfxSetBackColor(&oldBack);
    const uint32_t largest = *std::max_element(bins_.begin(), bins_.end());
    // An empty document has no bars.
    if (largest == 0) return;
    const uint32_t* bins = GetBins(shown_);
    const int32_t h = plot.bottom - plot.top;
    const GfxColor black{};
    GfxSetForeColor(&black);
    for (int32_t i = 0; i < kHistogramBins; ++i) {
        const int32_t height = std::min<int32_t>(h, static_cast<int32_t>(std::trunc(scale_ * bins[i] / largest * h)));
        if (height <= 0) continue;
        GfxLine(GfxMakePoint(plot.left + i, plot.bottom), GfxMakePoint(plot.left + i, plot.bottom - height));
        ++barsDrawn_;
    }
}

void THistogramDisplay::Redraw()
{
    Draw();
    if (!IsOpen()) return;
    GfxRect drawn{};
    GetItemRect(kItemPlot, &drawn);
    ++drawn.bottom;
    InvalidateRect(&drawn);
}

StatusCode THistogramDisplay::OnPaint(TKelEvent* event)
{
    const StatusCode status = TDialog::OnPaint(event);
    Draw();
    return status;
}

StatusCode THistogramDisplay::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemChannel: {
        const int32_t selection = chooser_.GetSelection();
        if (selection >= 1 && selection <= channels_ && selection - 1 != shown_) {
            shown_ = selection - 1;
            ClearReadout();
        }
        Redraw();
        ShowStatistics();
        return kStatusOk;
    }
    case kItemUpDown:
        scale_ *= event != nullptr && event->GetNotifyCode() == kKelNotifySpinUp ? 0.8 : 1.25;
        Redraw();
        return kStatusOk;
    default: return TDialog::ItemHit(event, item);
    }
}

StatusCode THistogramDisplay::OnMouseMove(TKelEvent* event)
{
    ShowReadout(GlobalToLocal(event != nullptr ? event->GetMouse() : 0));
    return kStatusOk;
}

void THistogramDisplay::ShowReadout(GfxPoint point)
{
    GfxRect plot{};
    GetItemRect(kItemPlot, &plot);
    const int32_t x = GfxPointH(point), y = GfxPointV(point);
    if (!(x > plot.left && x < plot.right && y > plot.top && y < plot.bottom)) return;
    const int32_t d = x - plot.left;
    const uint32_t* bins = GetBins(shown_);
    if (bins == nullptr || d < 0 || d >= kHistogramBins || statistics_.count == 0) {
        ClearReadout();
        return;
    }
    double lo = 0, hi = 0;
    ChannelRange(&lo, &hi);
    uint64_t cumulated = 0;
    for (int32_t i = 0; i <= d; ++i) cumulated += bins[i];
    SetItemTextF(kItemValue, "%.2f", lo + (hi - lo) * d / 255.0);
    SetItemTextF(kItemBinCount, "%ld", static_cast<long>(bins[d]));
    SetItemTextF(kItemCumulated, "%.2f", double(cumulated) / double(statistics_.count) * 100.0);
}

void THistogramDisplay::ClearReadout()
{
    if (!IsOpen()) return;
    for (const int16_t item : {kItemValue, kItemBinCount, kItemCumulated}) SetItemText(item, "");
}
