// The histogram of a colour document: 256 bins per channel (one byte per
// channel of every pixel or patch), one channel drawn as bars with count,
// mean, deviation and median of its values, and read-outs under the mouse.
#pragma once
#include "colordata/Documents/ColorDocument.h"
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>
#include <vector>

inline constexpr int16_t kHistogramDialog = 807;
inline constexpr int32_t kHistogramBins = 256;

// The statistics of one channel's values, in channel units: count, mean,
// population standard deviation and median (the mean of the two middle
// values when the count is even); all 0 with count 0 when there are none.
struct HistogramStatistics {
    uint64_t count = 0;
    double mean = 0;
    double deviation = 0;
    double median = 0;
};
// A value and how often it occurs.
struct HistogramSample {
    double value = 0;
    uint64_t weight = 0;
};
// The statistics of the samples, from their values (not from bins, whose
// byte steps would shift them); values that are not finite are left out.
HistogramStatistics HistogramCompute(std::vector<HistogramSample> samples);

class THistogramDisplay : public TDialog {
public:
    THistogramDisplay();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnMouseMove(TKelEvent* event) override;

    // Null frees the bins; else counts the document (21002 when the bins
    // cannot be had, the old ones then gone), draws and shows the statistics.
    virtual StatusCode SetDocument(const THandleColor* document);
    virtual void Draw();

    // The read-outs of a point in window coordinates (inside the plot only).
    void ShowReadout(GfxPoint point);
    int32_t GetChannelCount() const { return channels_; }
    int32_t GetShownChannel() const { return shown_; }
    double GetScale() const { return scale_; }
    const uint32_t* GetBins(int32_t channel) const;
    const HistogramStatistics& GetStatistics() const { return statistics_; }
    // The bars the last Draw drew (tests).
    int32_t BarsDrawn() const { return barsDrawn_; }

private:
    // Draws at once and has the plot painted anew with the row just below it:
    // the bars stand on that row, which erasing the plot does not reach, so
    // only a fresh paint of it takes away the feet of bars no longer drawn.
    void Redraw();
    // Computes the shown channel's statistics and writes items 13, 11, 7, 9.
    void ShowStatistics();
    void FillChannelChooser();
    // Empties the read-outs of the point under the mouse: after a new count
    // or another channel they would tell of bars no longer shown.
    void ClearReadout();
    // The value of the shown channel that a bin stands for: the value its
    // byte decodes to.
    double BinValue(int32_t bin) const;
    // Multiplies the scale by the factor within the zoom's limits.
    void Zoom(double factor);
    int32_t PlotHeight();

    std::vector<uint32_t> bins_;
    // Every channel's statistics, from the document's values.
    std::vector<HistogramStatistics> channelStatistics_;
    int32_t channels_ = 0;
    int32_t shown_ = 0;
    ColorDataType space_ = 0;
    ColorDataType chooserSpace_ = 0;
    HistogramStatistics statistics_;
    double scale_ = 1.0;
    TChooser chooser_;
    int32_t barsDrawn_ = 0;
};
