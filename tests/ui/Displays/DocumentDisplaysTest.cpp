// The histogram and the spectral bars: counting documents and pictures, the
// statistics and read-outs, the zoom, and how both look.
#include "tests/ui/UiTestSupport.h"

#include "support/HoverMouse.h"
#include "support/Screenshots.h"

#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageDocumentServices.h"
#include "foundation/System/PlatformServices.h"
#include "ui/Displays/HistogramDisplay.h"
#include "ui/Displays/SpectralColorDisplay.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/UiStartup.h"
#include "ui/qt/ItemWidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace {

const char kStoredHistogram[] = VANTARIS_SOURCE_DIR "/tests/ui/data/807-histogram.png";
const char kStoredSpectrum[] = VANTARIS_SOURCE_DIR "/tests/ui/data/801-spectrum.png";

struct Releaser {
    void operator()(THandleColor* document) const { document->Release(); }
};
template <class T>
using DocPtr = std::unique_ptr<T, Releaser>;

// A document of patches of one space, one colour per patch.
DocPtr<THandleTC> Patches(ColorDataType space, const std::vector<std::vector<double>>& colors)
{
    DocPtr<THandleTC> document(new THandleTC);
    ColorDataSet* set = DataSetCreate(space, int32_t(colors.size()), 0);
    for (size_t i = 0; i < colors.size(); ++i) {
        double values[kColorValueChannels] = {};
        std::copy(colors[i].begin(), colors[i].end(), values);
        DataSetSetColor(set, int32_t(i), values);
    }
    document->SetDataSet(set);
    return document;
}

std::string DocumentText(TDialog& dialog, int16_t item)
{
    char text[128] = {};
    dialog.GetItemText(item, text, sizeof text);
    return text;
}

GfxColor DocumentPixel(TDialog& dialog, int x, int y)
{
    GfxColor color{};
    GfxGetPixelOf(dialog.GetWindow(), x, y, &color);
    return color;
}

// An item's text as its label shows it on the screen.
std::string ShownText(TDialog& dialog, int16_t item)
{
    const auto* label = qobject_cast<QLabel*>(ItemWidgetOf(&dialog, item));
    return label != nullptr ? label->text().toStdString() : "(no label)";
}

// The mouse over a point of the dialog, through the event loop; the dialog
// reads where the mouse is from Qt, as in the program.
void HoverOver(TDialog& dialog, int32_t x, int32_t y)
{
    PlatformInstall(UiPlatformServices());
    hover_test::HoverOver(WindowWidgetOf(&dialog), QPoint(x, y));
    PlatformInstall(nullptr);
}

void StepDisplay(TDialog& dialog, uint32_t code)
{
    TKelEvent event;
    event.SetNotifyCode(code);
    dialog.ItemHit(&event, 2);
}

} // namespace

// The figures are the patch's own value; the bar stands in the bin of its
// byte (37 % is byte 94) and the read-out names that bin's value.
TEST(HistogramDisplay, OnePatchHasNoDeviationAndItsValueAsMeanAndMedian)
{
    THistogramDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    GfxRect plot{};
    display.GetItemRect(1, &plot);
    EXPECT_EQ(plot.right - plot.left, kHistogramBins);
    const auto document = Patches(kColorCMYK, {{37, 0, 0, 0}});
    ASSERT_EQ(display.SetDocument(document.get()), kStatusOk);
    EXPECT_EQ(display.GetChannelCount(), 4);
    auto* chooser = static_cast<QComboBox*>(ItemWidgetOf(&display, 3));
    ASSERT_EQ(chooser->count(), 4);
    EXPECT_EQ(chooser->currentIndex(), 0);
    EXPECT_EQ(display.GetStatistics().count, 1u);
    EXPECT_EQ(display.GetStatistics().median, 37.0);
    EXPECT_EQ(display.GetStatistics().mean, 37.0);
    EXPECT_EQ(display.GetStatistics().deviation, 0.0);
    EXPECT_EQ(DocumentText(display, 13), "1");
    EXPECT_EQ(DocumentText(display, 11), " 37");
    EXPECT_EQ(DocumentText(display, 7), "37.00");
    EXPECT_EQ(DocumentText(display, 9), "0.00");
    // The last column holds everything up to it.
    display.ShowReadout(GfxMakePoint(plot.left + 255, plot.top + 5));
    EXPECT_EQ(DocumentText(display, 19), "100.00");
    EXPECT_EQ(DocumentText(display, 15), "100.00");
    display.ShowReadout(GfxMakePoint(plot.left + 93, plot.top + 5));
    EXPECT_EQ(DocumentText(display, 19), "0.00");
    display.ShowReadout(GfxMakePoint(plot.left + 94, plot.top + 5));
    EXPECT_EQ(DocumentText(display, 17), "1");
    EXPECT_EQ(DocumentText(display, 15), "36.86");
    // Another channel: all at 0.
    chooser->setCurrentIndex(3);
    display.ItemHit(nullptr, 3);
    EXPECT_EQ(display.GetShownChannel(), 3);
    EXPECT_EQ(DocumentText(display, 11), "  0");
    display.Close();
    ProcessEvents();
}

TEST(HistogramDisplay, AnEmptyDocumentHasNoStatisticsAndNoBars)
{
    THistogramDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    const auto full = Patches(kColorRGB, {{10, 20, 30}, {200, 100, 0}});
    display.SetDocument(full.get());
    EXPECT_EQ(DocumentText(display, 13), "2");
    EXPECT_GT(display.BarsDrawn(), 0);
    const auto empty = Patches(kColorRGB, {});
    ASSERT_EQ(display.SetDocument(empty.get()), kStatusOk);
    EXPECT_EQ(display.GetStatistics().count, 0u);
    EXPECT_EQ(display.BarsDrawn(), 0);
    for (const int16_t item : {7, 9, 11, 13}) EXPECT_EQ(DocumentText(display, item), "") << item;
    GfxRect plot{};
    display.GetItemRect(1, &plot);
    display.ShowReadout(GfxMakePoint(plot.left + 10, plot.top + 5));
    EXPECT_EQ(DocumentText(display, 19), "");
    EXPECT_EQ(display.SetDocument(nullptr), kStatusOk);
    EXPECT_EQ(display.GetBins(0), nullptr);
    display.Close();
    ProcessEvents();
}

TEST(HistogramDisplay, PicturesCountEveryPixelAndSixteenBitsTheirHighByte)
{
    // The picture frees its image through the image layer, as in the program.
    ImageInstallDocumentImageOps();
    for (const int32_t bits : {8, 16}) {
        DocPtr<THandlePict> picture(new THandlePict);
        ImageBuffer* image = nullptr;
        ASSERT_EQ(ImageBufferAllocate(&image, 2, 3, 0, kColorRGB, bits), kStatusOk);
        auto* pixels = static_cast<uint8_t*>(ImageBufferLock(image));
        if (bits == 16) {
            const uint16_t word = 0x1234;
            for (int i = 0; i < 18; ++i) std::memcpy(pixels + 2 * i, &word, 2);
        } else {
            std::memset(pixels, 0x12, 18);
        }
        ImageBufferUnlock(image);
        picture->SetImage(image);
        THistogramDisplay display;
        ASSERT_EQ(display.SetDocument(picture.get()), kStatusOk);
        ASSERT_EQ(display.GetChannelCount(), 3);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(display.GetBins(c)[0x12], 6u) << bits;
    }
}

TEST(HistogramDisplay, TheUpArrowEnlarges)
{
    THistogramDisplay display;
    StepDisplay(display, kKelNotifySpinDown);  // the up arrow
    EXPECT_DOUBLE_EQ(display.GetScale(), 1.25);
    StepDisplay(display, kKelNotifySpinUp);
    EXPECT_DOUBLE_EQ(display.GetScale(), 1.0);
}

TEST(HistogramDisplay, LooksAsStored)
{
    std::vector<std::vector<double>> colors;
    // Red the sum of three even spreads (a bell), green and blue even.
    std::minstd_rand random(7);
    for (int i = 0; i < 4000; ++i) {
        const double red = double(random() % 86 + random() % 86 + random() % 86);
        colors.push_back({red, double(random() % 256), double(random() % 256)});
    }
    const auto document = Patches(kColorRGB, colors);
    THistogramDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    display.Show();
    display.SetDocument(document.get());
    QWidget* window = WindowWidgetOf(&display);
    if (window->devicePixelRatioF() != 1.0) {
        display.Close();
        GTEST_SKIP() << "the stored screenshot is at scale 1";
    }
    GfxRect plot{};
    display.GetItemRect(1, &plot);
    display.ShowReadout(GfxMakePoint(plot.left + 128, plot.top + 5));
    window->update();
    ProcessEvents();
    EXPECT_EQ(DifferingPixelsFromStored(window, kStoredHistogram), 0);
    display.Close();
    ProcessEvents();
}

TEST(SpectralColorDisplay, BandColoursFollowTheRamp)
{
    EXPECT_EQ(SpectralBandColor(0), (GfxColor{102, 0, 102}));
    // t = 1/36 lies between the first two stops: 87.8 and 123.3, truncated
    // as RGB bytes are.
    EXPECT_EQ(SpectralBandColor(1), (GfxColor{87, 0, 123}));
    // t = 0.5 between green (0.46) and yellow (0.57).
    EXPECT_EQ(SpectralBandColor(18).green, 255);
    EXPECT_EQ(SpectralBandColor(35).blue, 0);
}

TEST(SpectralColorDisplay, AllOnesFillNinetyPercentThenClipAndReadOut)
{
    TSpectralColorDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    display.Show();
    EXPECT_EQ(DocumentText(display, 3), "1.0");
    std::array<double, kSpectrumBands> ones;
    ones.fill(1.0);
    display.SetSpectrum(ones.data());
    display.Draw();
    GfxRect inner{};
    display.GetItemRect(1, &inner);
    GfxInsetRect(&inner, 2, 2);
    const int h = inner.bottom - inner.top;
    const int top = inner.bottom - int(h * 0.9);
    const int x = inner.left + 3;
    EXPECT_EQ(DocumentPixel(display, x, top + 1), SpectralBandColor(0));
    EXPECT_NE(DocumentPixel(display, x, top - 3), SpectralBandColor(0));
    EXPECT_TRUE(display.BarFitsBelowTop());
    // One step up: 112.5 %, clipped at the top, and no further step up.
    StepDisplay(display, kKelNotifySpinDown);
    EXPECT_DOUBLE_EQ(display.GetScale(), 1.25);
    EXPECT_EQ(DocumentText(display, 3), "1.25");
    EXPECT_EQ(DocumentPixel(display, x, inner.top), SpectralBandColor(0));
    EXPECT_FALSE(display.BarFitsBelowTop());
    StepDisplay(display, kKelNotifySpinDown);
    EXPECT_DOUBLE_EQ(display.GetScale(), 1.25);
    StepDisplay(display, kKelNotifySpinUp);
    EXPECT_DOUBLE_EQ(display.GetScale(), 1.0);

    GfxRect plot{};
    display.GetItemRect(1, &plot);
    display.ShowReadout(GfxMakePoint(plot.right - 1, plot.top + 10));
    EXPECT_EQ(DocumentText(display, 4), "730nm: 100.0%");
    display.ShowReadout(GfxMakePoint(plot.left, plot.top + 10));
    EXPECT_EQ(DocumentText(display, 4), "380nm: 100.0%");
    display.Close();
    ProcessEvents();
}

// The up arrow enlarges only while a bar would grow: a spectrum of zeros has
// none, so its scale stays (it was enlarged until it was no number). A band
// that is no number has no bar, and the bands beside it stand as drawn.
TEST(SpectralColorDisplay, TheZoomStopsWhereNoBarGrowsAndABandOfNoNumberHasNoBar)
{
    TSpectralColorDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    display.Show();
    auto* arrows = dynamic_cast<UpDownWidget*>(ItemWidgetOf(&display, 2));
    ASSERT_NE(arrows, nullptr);
    std::array<double, kSpectrumBands> spectrum{};
    display.SetSpectrum(spectrum.data());
    display.Draw();
    for (int k = 0; k < 10; ++k) QTest::mouseClick(arrows->UpButton(), Qt::LeftButton);
    EXPECT_EQ(display.GetScale(), 1.0);
    EXPECT_EQ(DocumentText(display, 3), "1.0");

    spectrum.fill(0.5);
    spectrum[18] = std::numeric_limits<double>::quiet_NaN();
    display.SetSpectrum(spectrum.data());
    display.Draw();
    GfxRect inner{};
    display.GetItemRect(1, &inner);
    GfxInsetRect(&inner, 2, 2);
    const int w = inner.right - inner.left, h = inner.bottom - inner.top;
    const int y = inner.bottom - h / 4;
    EXPECT_NE(DocumentPixel(display, inner.left + w * 18 / 36 + w / 72, y), SpectralBandColor(18));
    EXPECT_EQ(DocumentPixel(display, inner.left + w * 17 / 36 + w / 72, y), SpectralBandColor(17));
    EXPECT_EQ(DocumentPixel(display, inner.left + w * 19 / 36 + w / 72, y), SpectralBandColor(19));
    // Half of full scale: the up arrow enlarges it.
    QTest::mouseClick(arrows->UpButton(), Qt::LeftButton);
    EXPECT_EQ(display.GetScale(), 1.25);
    display.Close();
    ProcessEvents();
}

TEST(SpectralColorDisplay, AllOnesLookAsStored)
{
    TSpectralColorDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    display.Show();
    QWidget* window = WindowWidgetOf(&display);
    if (window->devicePixelRatioF() != 1.0) {
        display.Close();
        GTEST_SKIP() << "the stored screenshot is at scale 1";
    }
    std::array<double, kSpectrumBands> ones;
    ones.fill(1.0);
    display.SetSpectrum(ones.data());
    GfxRect plot{};
    display.GetItemRect(1, &plot);
    display.ShowReadout(GfxMakePoint(plot.right - 1, plot.top + 10));
    window->update();
    ProcessEvents();
    EXPECT_EQ(DifferingPixelsFromStored(window, kStoredSpectrum), 0);
    display.Close();
    ProcessEvents();
}

// A new spectrum reaches the screen at once: the bars are painted by the
// window over a hidden item, whose own repaint would never happen.
TEST(SpectralColorDisplay, ANewSpectrumReachesTheScreenAtOnce)
{
    TSpectralColorDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    display.Show();
    QWidget* window = WindowWidgetOf(&display);
    std::array<double, kSpectrumBands> rising{}, falling{};
    for (int i = 0; i < kSpectrumBands; ++i) {
        rising[size_t(i)] = double(i + 1) / kSpectrumBands;
        falling[size_t(i)] = 1.0 - double(i) / kSpectrumBands;
    }
    display.SetSpectrum(rising.data());
    ASSERT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    const QImage before = window->grab().toImage();
    display.SetSpectrum(falling.data());
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    EXPECT_NE(window->grab().toImage(), before);
    display.Close();
    ProcessEvents();
}

// Switching the channel leaves nothing of the previous channel's bars, also
// not their feet on the row just below the plot.
TEST(HistogramDisplay, AnotherChannelLeavesNothingOfThePreviousBars)
{
    // Red at two levels, green all at one other.
    std::vector<std::vector<double>> colors;
    for (int i = 0; i < 256; ++i) colors.push_back({i % 2 == 0 ? 100.0 : 200.0, 50.0, 0.0});
    const auto document = Patches(kColorRGB, colors);
    THistogramDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    display.Show();
    display.SetDocument(document.get());
    QWidget* window = WindowWidgetOf(&display);
    ASSERT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    auto* chooser = static_cast<QComboBox*>(ItemWidgetOf(&display, 3));
    ASSERT_NE(chooser, nullptr);
    chooser->setCurrentIndex(1);
    emit chooser->activated(1);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    // Green has one (black) bar: no foot of red's bars is left below the plot.
    GfxRect plot{};
    display.GetItemRect(1, &plot);
    const QImage shown = window->grab().toImage();
    int feet = 0;
    for (int x = plot.left; x < plot.right; ++x)
        feet += shown.pixelColor(x, plot.bottom) == Qt::black && x != plot.left + 50;
    EXPECT_EQ(feet, 0);
    display.Close();
    ProcessEvents();
}

namespace {

// Value, count and cumulated share under the mouse, as the screen shows them.
std::string Readouts(THistogramDisplay& display)
{
    return ShownText(display, 15) + "|" + ShownText(display, 17) + "|" + ShownText(display, 19);
}

} // namespace

// The read-outs under the mouse tell only of the bars shown: counts of
// another space (Filter > Mode on the document), of other values or another
// channel empty them; the same counts given again (the document window gives
// its document again on every change) leave them.
TEST(HistogramDisplay, ReadoutsGoWithTheBarsTheyToldOf)
{
    const auto lab = Patches(kColorLab, {{50, 0, 0}, {60, 10, -10}});
    const auto labAgain = Patches(kColorLab, {{50, 0, 0}, {60, 10, -10}});
    const auto cmy = Patches(kColorCMY, {{50, 0, 0}, {60, 10, -10}});
    const auto otherLab = Patches(kColorLab, {{20, 0, 0}, {60, 10, -10}});
    const struct {
        const char* what;
        const THandleColor* next;  // null: the second channel chosen instead
        bool kept;
    } cases[] = {
        {"the same counts again", labAgain.get(), true},
        {"another space", cmy.get(), false},
        {"other values", otherLab.get(), false},
        {"another channel", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        THistogramDisplay display;
        ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
        display.Show();
        ASSERT_EQ(display.SetDocument(lab.get()), kStatusOk);
        ProcessEvents();
        GfxRect plot{};
        display.GetItemRect(1, &plot);
        // Over the bar of L = 50.
        HoverOver(display, plot.left + 128, plot.top + 5);
        const std::string hovered = Readouts(display);
        EXPECT_EQ(hovered, "50.20|1|50.00");
        if (c.next != nullptr) {
            ASSERT_EQ(display.SetDocument(c.next), kStatusOk);
        } else {
            auto* chooser = static_cast<QComboBox*>(ItemWidgetOf(&display, 3));
            chooser->setCurrentIndex(1);
            emit chooser->activated(1);
        }
        ProcessEvents();
        EXPECT_EQ(Readouts(display), c.kept ? hovered : "||");
        display.Close();
        ProcessEvents();
    }
}

// The band read-out under the mouse goes when another spectrum is shown (the
// document window shows the spectrum of each patch pointed at) and stays
// while the same one is given again.
TEST(SpectralColorDisplay, TheBandReadoutGoesWithItsSpectrum)
{
    TSpectralColorDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    display.Show();
    std::array<double, kSpectrumBands> ones, halves;
    ones.fill(1.0);
    halves.fill(0.5);
    display.SetSpectrum(ones.data());
    ProcessEvents();
    GfxRect plot{};
    display.GetItemRect(1, &plot);
    HoverOver(display, plot.left + 1, plot.top + 10);
    EXPECT_EQ(ShownText(display, 4), "380nm: 100.0%");
    display.SetSpectrum(ones.data());
    ProcessEvents();
    EXPECT_EQ(ShownText(display, 4), "380nm: 100.0%");
    display.SetSpectrum(halves.data());
    ProcessEvents();
    EXPECT_EQ(ShownText(display, 4), "");
    HoverOver(display, plot.left + 2, plot.top + 10);
    EXPECT_EQ(ShownText(display, 4), "380nm: 50.0%");
    display.Close();
    ProcessEvents();
}

namespace {

// Count, mean, population deviation and median of values, computed plainly.
HistogramStatistics PlainStatistics(std::vector<double> values)
{
    HistogramStatistics plain;
    if (values.empty()) return plain;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    double sum = 0;
    for (double v : values) sum += v;
    const double mean = sum / double(n);
    double squares = 0;
    for (double v : values) squares += (v - mean) * (v - mean);
    plain.count = n;
    plain.mean = mean;
    plain.deviation = std::sqrt(squares / double(n));
    plain.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return plain;
}

void ExpectStatistics(const HistogramStatistics& shown, const HistogramStatistics& expected)
{
    EXPECT_EQ(shown.count, expected.count);
    EXPECT_NEAR(shown.mean, expected.mean, 1e-9);
    EXPECT_NEAR(shown.deviation, expected.deviation, 1e-9);
    EXPECT_NEAR(shown.median, expected.median, 1e-9);
}

void ChooseChannel(THistogramDisplay& display, int channel)
{
    auto* chooser = static_cast<QComboBox*>(ItemWidgetOf(&display, 3));
    chooser->setCurrentIndex(channel);
    emit chooser->activated(channel);
}

} // namespace

// Mean, deviation and median are those of the values, channel by channel:
// not shifted by Lab's a and b bytes (which stand for -128..127) nor by the
// truncating ink and RGB bytes, nor rounded to the bins' steps.
TEST(HistogramDisplay, FiguresAreTheValuesOwn)
{
    const struct {
        const char* what;
        ColorDataType space;
        std::vector<std::vector<double>> colors;
    } cases[] = {
        {"Lab around neutral", kColorLab,
         {{26.73, 0.95, -0.22}, {96.82, -0.6, 2.4}, {50, 10.4, -60.1}, {47.5, -40.3, 30.2}, {70, 60.7, 90.1}}},
        {"Lab at the byte ends", kColorLab, {{0, -128, 127}, {100, 127, -128}, {50, 0, 0}, {50, 0.5, -0.5}}},
        {"inks between bytes", kColorCMYK,
         {{40.68, 0, 100, 5}, {40.3, 12.5, 99.9, 0.2}, {0.1, 85.05, 30, 100}, {77.77, 60, 40, 20}}},
        {"RGB between bytes", kColorRGB, {{10.6, 200.2, 0}, {254.9, 3.3, 128.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto document = Patches(c.space, c.colors);
        THistogramDisplay display;
        ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
        display.Show();
        ASSERT_EQ(display.SetDocument(document.get()), kStatusOk);
        for (int channel = 0; channel < display.GetChannelCount(); ++channel) {
            SCOPED_TRACE(channel);
            ChooseChannel(display, channel);
            std::vector<double> values;
            for (const auto& color : c.colors) values.push_back(color[size_t(channel)]);
            const HistogramStatistics expected = PlainStatistics(values);
            ExpectStatistics(display.GetStatistics(), expected);
            char mean[32], deviation[32];
            std::snprintf(mean, sizeof mean, "%.2f", expected.mean);
            std::snprintf(deviation, sizeof deviation, "%.2f", expected.deviation);
            EXPECT_EQ(ShownText(display, 7), mean);
            EXPECT_EQ(ShownText(display, 9), deviation);
        }
        display.Close();
        ProcessEvents();
    }
}

// The value under the mouse is the one the bin's byte stands for: Lab's a
// and b run from -128 at the first column to 127 at the last, the bar of
// a = 0 standing at column 128.
TEST(HistogramDisplay, TheReadoutNamesTheValueOfTheBin)
{
    const auto lab = Patches(kColorLab, {{50, 0, -128}, {60, 0, 127}, {70, 25, 10}});
    const auto cmyk = Patches(kColorCMYK, {{37, 0, 100, 50}});
    const struct {
        const THandleColor* document;
        int channel;
        int column;
        const char* readout;  // value | count | cumulated
    } cases[] = {
        {lab.get(), 1, 128, "0.00|2|66.67"},    {lab.get(), 1, 153, "25.00|1|100.00"},
        {lab.get(), 2, 1, "-127.00|0|33.33"},
        {lab.get(), 2, 255, "127.00|1|100.00"}, {lab.get(), 2, 138, "10.00|1|66.67"},
        {lab.get(), 0, 128, "50.20|1|33.33"},   {cmyk.get(), 0, 94, "36.86|1|100.00"},
        {cmyk.get(), 2, 255, "100.00|1|100.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + " at " + std::to_string(c.column));
        THistogramDisplay display;
        ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
        display.Show();
        ASSERT_EQ(display.SetDocument(c.document), kStatusOk);
        ChooseChannel(display, c.channel);
        GfxRect plot{};
        display.GetItemRect(1, &plot);
        HoverOver(display, plot.left + c.column, plot.top + 5);
        EXPECT_EQ(Readouts(display), c.readout);
        display.Close();
        ProcessEvents();
    }
}

// A picture's figures are those of its decoded samples: 8-bit Lab's a and b
// bytes stand for -128..127, and a 16-bit picture's full samples count, not
// only the high bytes its bars are drawn from.
TEST(HistogramDisplay, PictureFiguresAreThoseOfTheirSamples)
{
    ImageInstallDocumentImageOps();
    const struct {
        const char* what;
        ColorDataType space;
        int32_t bits;
        std::vector<uint16_t> samples;  // pixel by pixel, channel by channel
    } cases[] = {
        {"8-bit Lab", kColorLab, 8, {255, 128, 0, 128, 129, 200, 0, 1, 128, 60, 255, 64}},
        {"16-bit CMYK", kColorCMYK, 16, {0x1234, 0xFFFF, 0, 0x80FF, 0x12FF, 0x0001, 0x7FFF, 0x8000}},
        {"16-bit Lab", kColorLab, 16, {0xFFFF, 0x8080, 0x7F7F, 0x1000, 0x0001, 0xFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t channels = ColorGetChannelCount(c.space);
        const int32_t pixels = int32_t(c.samples.size()) / channels;
        DocPtr<THandlePict> picture(new THandlePict);
        ImageBuffer* image = nullptr;
        ASSERT_EQ(ImageBufferAllocate(&image, 1, pixels, 0, c.space, c.bits), kStatusOk);
        auto* bytes = static_cast<uint8_t*>(ImageBufferLock(image));
        std::vector<std::vector<double>> decoded(static_cast<size_t>(pixels), std::vector<double>(kColorValueChannels));
        for (int32_t p = 0; p < pixels; ++p) {
            const uint16_t* sample = &c.samples[size_t(p * channels)];
            if (c.bits == 16) {
                std::memcpy(bytes + 2 * p * channels, sample, 2 * size_t(channels));
                ColorDecode16(c.space, sample, decoded[size_t(p)].data());
            } else {
                uint8_t pixel[kColorValueChannels] = {};
                for (int32_t k = 0; k < channels; ++k) pixel[k] = uint8_t(sample[k]);
                std::memcpy(bytes + p * channels, pixel, size_t(channels));
                ColorDecode8(c.space, pixel, decoded[size_t(p)].data());
            }
        }
        ImageBufferUnlock(image);
        picture->SetImage(image);
        THistogramDisplay display;
        ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
        ASSERT_EQ(display.SetDocument(picture.get()), kStatusOk);
        for (int32_t channel = 0; channel < channels; ++channel) {
            SCOPED_TRACE(channel);
            ChooseChannel(display, channel);
            std::vector<double> values;
            for (const auto& pixel : decoded) values.push_back(pixel[size_t(channel)]);
            ExpectStatistics(display.GetStatistics(), PlainStatistics(values));
        }
        display.Close();
        ProcessEvents();
    }
}

// Weights count as repeated values; the median of an even count is the mean
// of the two middle values; values that are not numbers or infinite are left
// out, and the largest doubles neither overflow nor drown the rest.
TEST(HistogramDisplay, StatisticsOfWeightedAndExtremeValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        std::vector<HistogramSample> samples;
        HistogramStatistics expected;
    } cases[] = {
        {"none", {}, {0, 0, 0, 0}},
        {"one", {{-3.5, 1}}, {1, -3.5, 0, -3.5}},
        {"two: median between", {{1, 1}, {4, 1}}, {2, 2.5, 1.5, 2.5}},
        {"weights", {{4, 1}, {1, 3}}, {4, 1.75, std::sqrt(27.0 / 16), 1}},
        {"even, middle pair across weights", {{0, 2}, {10, 2}}, {4, 5, 5, 5}},
        {"unsorted", {{9, 1}, {-1, 1}, {5, 1}}, {3, 13.0 / 3, std::sqrt(152.0 / 9), 5}},
        {"weight 0 ignored", {{7, 0}, {2, 1}}, {1, 2, 0, 2}},
        {"not numbers left out", {{nan, 5}, {inf, 1}, {-inf, 1}, {2, 1}, {4, 1}}, {2, 3, 1, 3}},
        {"only not numbers", {{nan, 5}}, {0, 0, 0, 0}},
        {"largest doubles", {{1e300, 1}, {-1e300, 1}}, {2, 0, 1e300, 0}},
        {"1e308 twice", {{1.5e308, 2}}, {2, 1.5e308, 0, 1.5e308}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HistogramStatistics result = HistogramCompute(c.samples);
        EXPECT_EQ(result.count, c.expected.count);
        for (const auto& [got, want] : {std::pair{result.mean, c.expected.mean},
                                        std::pair{result.deviation, c.expected.deviation},
                                        std::pair{result.median, c.expected.median}}) {
            EXPECT_TRUE(std::isfinite(got));
            EXPECT_NEAR(got, want, std::fabs(want) * 1e-12 + 1e-12);
        }
    }
}
