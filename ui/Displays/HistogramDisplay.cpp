// The histogram dialog: counting, statistics, bars and read-outs.
#include "ui/Displays/HistogramDisplay.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "foundation/Numerics/Arithmetic/NumCheckedInt.h"
#include "imageio/ImageBuffer.h"
#include "ui/Windows/Gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Counts a document's picture pixels, or its colours when it has no picture, into bins per channel
// and shows one channel at a time as bars, with its statistics and the figures of the bin under
// the mouse. SetDocument fills the bins and the statistics of all channels together; Draw,
// ShowStatistics and ShowReadout then read them for the channel in shown_. Chooser and up-down
// hits arrive through ItemHit, which changes shown_ or scale_ and redraws. A document may be set
// while the dialog is closed: the counts are kept, and OnInitDialog shows them.
enum : int16_t {
    kItemPlot = 1, kItemUpDown = 2, kItemChannel = 3, kItemMean = 7, kItemDeviation = 9, kItemMedian = 11,
    kItemCount = 13, kItemValue = 15, kItemBinCount = 17, kItemCumulated = 19,
};

// Pixels: one count per colour channel, in the bin of its byte (the high
// byte of a 16-bit sample). The statistics come from every sample's full
// code, decoded as the picture's pixels are: a 16-bit picture's figures are
// not those of its high bytes, and Lab's a and b bytes stand for -128..127.
void CountPixels(ImageBuffer* image, int32_t channels, uint32_t* bins, HistogramStatistics* statistics)
{
    const int32_t bytes = ImageBufferBytesPerSample(image);
    const int32_t pixelSize = ImageBufferPixelSize(image);
    const size_t codes = bytes == 2 ? 65536 : 256;
    // One counter per channel and code, so 3 channels of 16 bits take 196608 counters. The table
    // is allocated before the lock, so running out of memory here cannot leave the image locked.
    std::vector<uint32_t> counts(size_t(channels) * codes, 0);
    const auto* pixels = static_cast<const uint8_t*>(ImageBufferLock(image));
    // Without pixels the bins stay zero and the statistics keep the empty values the caller put
    // there.
    if (pixels == nullptr) return;
    const uint64_t count = uint64_t(image->width) * uint64_t(std::max(image->height, 0));
    for (uint64_t p = 0; p < count; ++p) {
        // Pixels are addressed as one unbroken run, with no padding between rows.
        const uint8_t* pixel = pixels + p * uint64_t(pixelSize);
        for (int32_t c = 0; c < channels; ++c) {
            uint32_t code = pixel[c];
            if (bytes == 2) {
                uint16_t word = 0;
                // The sample is copied out rather than read through a cast pointer, so its address
                // need not be aligned; the two bytes are taken in the machine's own order.
                std::memcpy(&word, pixel + 2 * c, 2);
                code = word;
            }
            ++counts[size_t(c) * codes + code];
        }
    }
    ImageBufferUnlock(image);

    const ColorDataType space = image->colorSpace;
    std::vector<std::vector<HistogramSample>> samples(static_cast<size_t>(channels));
    // Sized for the larger of the two channel counts, because the decoder handles whole colours of
    // the space even if fewer channels are counted.
    std::vector<double> values(size_t(std::max<int32_t>(ColorGetChannelCount(space), channels)));
    std::vector<uint16_t> words(values.size());
    std::vector<uint8_t> pixel(values.size());
    for (size_t code = 0; code < codes; ++code) {
        bool held = false;
        // Codes that occur in no channel are skipped, which saves most of the decoding when a
        // 16-bit picture uses few of its 65536 codes.
        for (int32_t c = 0; c < channels && !held; ++c) held = counts[size_t(c) * codes + code] != 0;
        if (!held) continue;
        // Every channel at this code, decoded at once.
        if (bytes == 2) {
            // All channels get the same code, and values[c] is then read as channel c's value for
            // it. This needs a decoding in which each channel depends on its own code alone.
            std::fill(words.begin(), words.end(), uint16_t(code));
            ColorDecode16(space, words.data(), values.data());
        } else {
            std::fill(pixel.begin(), pixel.end(), uint8_t(code));
            ColorDecode8(space, pixel.data(), values.data());
        }
        for (int32_t c = 0; c < channels; ++c) {
            const uint32_t n = counts[size_t(c) * codes + code];
            if (n == 0) continue;
            // A 16-bit code falls in the bin of its high byte: 0x1234 goes to bin 0x12, which is
            // 18. The sample below keeps the value of the full code.
            bins[size_t(c) * kHistogramBins + (bytes == 2 ? code >> 8 : code)] += n;
            samples[size_t(c)].push_back({values[size_t(c)], n});
        }
    }
    for (int32_t c = 0; c < channels; ++c) statistics[c] = HistogramCompute(std::move(samples[size_t(c)]));
}

// Patches: one count per channel in the bin of its colour encoded to bytes;
// the statistics from the colours themselves.
void CountPatches(const THandleColor* document, ColorDataType space, int32_t channels, uint32_t* bins,
                  HistogramStatistics* statistics)
{
    const int32_t count = document->GetCount();
    std::vector<std::vector<HistogramSample>> samples(static_cast<size_t>(channels));
    for (auto& channel : samples) channel.reserve(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        double values[kColorValueChannels] = {};
        // A colour that cannot be read is left out of both the bins and the statistics, so the two
        // keep counting the same patches.
        if (document->GetColor(i, values) != kStatusOk) continue;
        uint8_t bytes[kColorValueChannels] = {};
        ColorEncode8(space, values, bytes);
        for (int32_t c = 0; c < channels; ++c) {
            ++bins[size_t(c) * kHistogramBins + bytes[c]];
            samples[size_t(c)].push_back({values[c], 1});
        }
    }
    for (int32_t c = 0; c < channels; ++c) statistics[c] = HistogramCompute(std::move(samples[size_t(c)]));
}

// The height of the bar of a count at a scale, in a plot of height h: never
// above the plot, however far it is zoomed.
int32_t BarHeight(double scale, uint32_t count, uint32_t largest, int32_t h)
{
    // The scale is a double and comes first, so no integer division takes place: count 5 of
    // largest 20 at scale 1 and height 100 gives 25. The largest count must not be 0.
    const double height = std::trunc(scale * count / largest * h);
    // The limit is applied before the conversion, so a huge zoom cannot overflow the integer; a
    // result that still does not convert counts as no bar.
    return NumCheckedInt<int32_t>(std::min(height, double(h))).value_or(0);
}

} // namespace

HistogramStatistics HistogramCompute(std::vector<HistogramSample> samples)
{
    HistogramStatistics result;
    // NaN has to go before the sort, whose comparison needs a consistent order, and one infinity
    // would spoil the mean. With zero weights gone too, a list that is not empty has n of at least
    // 1 for the divisions below.
    std::erase_if(samples, [](const HistogramSample& s) { return s.weight == 0 || !std::isfinite(s.value); });
    if (samples.empty()) return result;
    std::sort(samples.begin(), samples.end(),
              [](const HistogramSample& x, const HistogramSample& y) { return x.value < y.value; });
    uint64_t n = 0;
    // Long double sums: values up to the largest double neither overflow
    // when squared nor lose the small ones beside them.
    long double sum = 0;
    for (const HistogramSample& s : samples) {
        n += s.weight;
        sum += static_cast<long double>(s.value) * s.weight;
    }
    const long double mean = sum / n;
    long double squares = 0;
    for (const HistogramSample& s : samples) {
        const long double d = s.value - mean;
        squares += d * d * s.weight;
    }
    // The values at the 0-based positions (n - 1) / 2 and n / 2 of the
    // sorted run: the same one for an odd count.
    const uint64_t lower = (n - 1) / 2, upper = n / 2;
    // The run is walked without expanding the weights; before counts the elements ahead of the
    // current sample. Value 10 with weight 2 and value 20 with weight 2 give n = 4 and positions 1
    // and 2, so the median is 15.
    double atLower = 0, atUpper = 0;
    uint64_t before = 0;
    for (const HistogramSample& s : samples) {
        if (lower >= before && lower < before + s.weight) atLower = s.value;
        if (upper >= before && upper < before + s.weight) {
            atUpper = s.value;
            break;
        }
        before += s.weight;
    }
    result.count = n;
    result.mean = double(mean);
    // The squares are divided by n, not n - 1: the samples are treated as the whole population.
    result.deviation = double(std::sqrt(squares / n));
    result.median = double((static_cast<long double>(atLower) + atUpper) / 2);
    return result;
}

THistogramDisplay::THistogramDisplay() { SetDialogNumber(kHistogramDialog); }

// The pointer leads into bins_, so it holds only until the next SetDocument. It is null without
// counts or for a channel out of range.
const uint32_t* THistogramDisplay::GetBins(int32_t channel) const
{
    if (bins_.empty() || channel < 0 || channel >= channels_) return nullptr;
    return bins_.data() + size_t(channel) * kHistogramBins;
}

double THistogramDisplay::BinValue(int32_t bin) const
{
    // The bin number is decoded as an 8-bit code in all channels and the shown one is picked out.
    // For a 16-bit picture this is therefore the value of the bin's high byte, not of a particular
    // sample.
    std::vector<double> values(size_t(std::max<int32_t>(ColorGetChannelCount(space_), channels_)));
    const std::vector<uint8_t> bytes(values.size(), uint8_t(bin));
    ColorDecode8(space_, bytes.data(), values.data());
    return shown_ >= 0 && size_t(shown_) < values.size() ? values[size_t(shown_)] : 0.0;
}

StatusCode THistogramDisplay::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    GfxRect plot{};
    GetItemRect(kItemPlot, &plot);
    // The plot is made exactly one pixel wide per bin. Draw places bar i at left + i and
    // ShowReadout turns the mouse position back into a bin by the same rule.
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
    // Remembered so that SetDocument can tell whether the names in the chooser still fit the new
    // document's space.
    chooserSpace_ = space_;
    if (channels_ <= 0) return;
    for (int32_t c = 0; c < channels_; ++c) {
        char name[64] = {};
        chooser_.AddItem(ColorGetChannelName(space_, int16_t(c), name));
    }
    // Chooser entries count from 1 while shown_ counts from 0, so entry 1 is channel 0.
    chooser_.SetSelection(1);
}

StatusCode THistogramDisplay::SetDocument(const THandleColor* document)
{
    if (document == nullptr) {
        ClearReadout();
        bins_.clear();
        // Clearing alone would keep the capacity; this asks for the memory to be given back as
        // well.
        bins_.shrink_to_fit();
        channelStatistics_.clear();
        channels_ = 0;
        Redraw();
        ShowStatistics();
        return kStatusOk;
    }
    ImageBuffer* image = document->GetImage();
    // A picture's own colour space takes precedence over the document's. The channel count is
    // clamped because CountPatches works in arrays of kColorValueChannels entries.
    const ColorDataType space = image != nullptr ? image->colorSpace : document->GetColorDataType();
    const int32_t channels = std::clamp<int32_t>(ColorGetChannelCount(space), 0, kColorValueChannels);
    // The read-outs under the mouse stay only while they tell of the bars
    // shown: the same channel of the same counts.
    std::vector<uint32_t> before;
    before.swap(bins_);
    const ColorDataType spaceBefore = space_;
    const int32_t shownBefore = shown_;
    // Set back to 0 until the counting has succeeded, so that after a failure GetBins returns null
    // instead of pointing into missing counts.
    channels_ = 0;
    channelStatistics_.clear();
    try {
        bins_.assign(size_t(channels) * kHistogramBins, 0);
        channelStatistics_.assign(size_t(channels), HistogramStatistics{});
        if (image != nullptr)
            CountPixels(image, channels, bins_.data(), channelStatistics_.data());
        else
            CountPatches(document, space, channels, bins_.data(), channelStatistics_.data());
    } catch (const std::bad_alloc&) {
        bins_.clear();
        channelStatistics_.clear();
        ClearReadout();
        return kStatusOutOfMemory;
    }
    channels_ = channels;
    space_ = space;
    if (shown_ >= channels_) shown_ = 0;
    // Refilling selects the chooser's first entry, so shown_ goes back to 0 with it. In an
    // unchanged space the user's channel stays selected.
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
    // Updated even while the dialog is closed, before the early return, since ShowReadout relies
    // on statistics_.count.
    statistics_ = shown_ >= 0 && size_t(shown_) < channelStatistics_.size() ? channelStatistics_[size_t(shown_)]
                                                                             : HistogramStatistics{};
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
    // The port's background colour is borrowed for the erase and put back afterwards, so later
    // drawing in this port is not affected.
    GfxColor oldBack;
    GfxGetBackColor(&oldBack);
    GfxSetBackColor(&background);
    GfxEraseRect(&plot);
    GfxSetBackColor(&oldBack);
    // Taken over all channels, not just the shown one, so bar heights stay comparable when the
    // user switches channels.
    const uint32_t largest = *std::max_element(bins_.begin(), bins_.end());
    // An empty document has no bars.
    if (largest == 0) return;
    const uint32_t* bins = GetBins(shown_);
    const int32_t h = plot.bottom - plot.top;
    const GfxColor black{};
    GfxSetForeColor(&black);
    for (int32_t i = 0; i < kHistogramBins; ++i) {
        const int32_t height = BarHeight(scale_, bins[i], largest, h);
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
    // The bars start at y = plot.bottom, the row just past the rectangle, so the invalid area is
    // made one row taller to include their feet.
    ++drawn.bottom;
    InvalidateRect(&drawn);
}

StatusCode THistogramDisplay::OnPaint(TKelEvent* event)
{
    // The dialog paints first so that the bars end up on top.
    const StatusCode status = TDialog::OnPaint(event);
    Draw();
    return status;
}

StatusCode THistogramDisplay::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemChannel: {
        const int32_t selection = chooser_.GetSelection();
        // A chooser without a valid selection leaves the channel as it is. The read-outs are
        // cleared only on a real change, because they describe a bin of the channel shown before.
        if (selection >= 1 && selection <= channels_ && selection - 1 != shown_) {
            shown_ = selection - 1;
            ClearReadout();
        }
        Redraw();
        ShowStatistics();
        return kStatusOk;
    }
    case kItemUpDown:
        // The factors are reciprocal, 0.8 × 1.25 = 1, so a step each way restores the scale, apart
        // from rounding, unless Zoom hits a limit. A missing event counts as a step of 1.25.
        Zoom(event != nullptr && event->GetNotifyCode() == kKelNotifySpinUp ? 0.8 : 1.25);
        Redraw();
        return kStatusOk;
    default: return TDialog::ItemHit(event, item);
    }
}

int32_t THistogramDisplay::PlotHeight()
{
    if (!IsOpen()) return 0;
    GfxRect plot{};
    GetItemRect(kItemPlot, &plot);
    return plot.bottom - plot.top;
}

void THistogramDisplay::Zoom(double factor)
{
    const uint32_t largest = bins_.empty() ? 0 : *std::max_element(bins_.begin(), bins_.end());
    // Without counts nothing is drawn, and nothing limits the zoom.
    if (largest == 0) {
        scale_ *= factor;
        return;
    }
    // The zoom stops where it would no longer change the picture: enlarged
    // up to the scale at which a bin of one count reaches the top of the
    // plot, made smaller while the shown channel's tallest bar still shows.
    const double from = std::min(scale_, double(largest));
    const double zoomed = from * factor;
    const uint32_t* bins = GetBins(shown_);
    const uint32_t tallest = bins != nullptr ? *std::max_element(bins, bins + kHistogramBins) : 0;
    const int32_t h = PlotHeight();
    // Enlarging with largest 200 takes scale 180 to 225, which is cut to 200. Shrinking with a
    // tallest bar of 10 out of 1000 in a plot 100 high stops at scale 1, where that bar is 1
    // pixel; 0.8 would cut it to 0. A closed dialog has height 0 and sets no lower limit.
    if (factor > 1)
        scale_ = std::min(zoomed, double(largest));
    else if (h <= 0 || BarHeight(zoomed, tallest != 0 ? tallest : largest, largest, h) >= 1)
        scale_ = zoomed;
    else
        scale_ = from;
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
    // A point outside the plot leaves the last read-outs standing.
    if (!(x > plot.left && x < plot.right && y > plot.top && y < plot.bottom)) return;
    const int32_t d = x - plot.left;
    const uint32_t* bins = GetBins(shown_);
    if (bins == nullptr || d < 0 || d >= kHistogramBins || statistics_.count == 0) {
        ClearReadout();
        return;
    }
    uint64_t cumulated = 0, counted = 0;
    for (int32_t i = 0; i < kHistogramBins; ++i) {
        counted += bins[i];
        // The bin under the mouse is included in the sum: with counts 2, 3 and 5 and the mouse on
        // bin 1, the share is 5 of 10, shown as 50.00.
        if (i <= d) cumulated += bins[i];
    }
    SetItemTextF(kItemValue, "%.2f", BinValue(d));
    SetItemTextF(kItemBinCount, "%ld", static_cast<long>(bins[d]));
    // The total comes from the bins rather than statistics_.count, which leaves out patch values
    // that are not finite. The minimum of 1 prevents a division by zero.
    SetItemTextF(kItemCumulated, "%.2f", double(cumulated) / double(std::max<uint64_t>(counted, 1)) * 100.0);
}

void THistogramDisplay::ClearReadout()
{
    if (!IsOpen()) return;
    for (const int16_t item : {kItemValue, kItemBinCount, kItemCumulated}) SetItemText(item, "");
}
