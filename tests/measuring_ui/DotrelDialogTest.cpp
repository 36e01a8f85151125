// The Lumivis scanning dialog driven through the framework's hooks with the
// stepped instrument clock: an instrument whose scans the test composes
// (forward, reversed, from another strip, with a patch too many, out of
// order), strips in wedge, gap, chaotified and coded charts, the mode
// chooser, the strip preview and the stored window picture; presses before
// the run and instruments that go away, the hand-held's and the display
// colorimeter's in the monitor window.
#include "measuring/Dialogs/DotrelDialog.h"
#include "measuring/Dialogs/MeasureDialogModules.h"
#include "measuring/Dialogs/MoniMeasureDialog.h"

#include "colordata/DataSet/MeasuredCharts.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "colordata/Charts/DataSetLayout.h"
#include "ui/Dialogs/Alerts.h"
#include "foundation/Resources/Languages.h"
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/Lumivis/DotrelDevice.h"
#include "measuring_ui/MeasureUiTestSupport.h"
#include "support/IdlePaints.h"
#include "support/ArgyllSpec2cie.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/Windows/UiHooks.h"
#if VANTARIS_HAVE_LUMIVIS_SIM
#include "measuring/Lumivis/LumivisSdk.h"
#include "sim/LumivisSim.h"
#endif

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lab = std::array<double, 3>;

// The Lumivis instrument as the dialog sees it: each queued scan is one
// strip the user pulled the instrument along; its spectra are flat at a
// level made from the reading's lightness.
class ScriptedLumivis : public TDotrelDevice {
public:
    ScriptedLumivis() : TDotrelDevice("DeviceDotrel") {}
    StatusCode CalibrateModes(const int32_t* sdkModes, int32_t count, bool, UiWindow) override
    {
        calibrated.assign(sdkModes, sdkModes + count);
        return kStatusOk;
    }
    StatusCode SetMeasurementMode(int32_t sdkMode) override
    {
        sdkModes.push_back(sdkMode);
        return kStatusOk;
    }
    bool IsEventPending() override { return !scans.empty(); }
    void ClearMeasurement() override { ++clears; }
    StatusCode ReadScan(ColorDataType, double* values, Spectrum* spectra, int32_t maximum, int32_t* outCount) override
    {
        *outCount = 0;
        if (scans.empty()) return kStatusCommunication;
        const std::vector<Lab> scan = scans.front();
        scans.pop_front();
        const int32_t n = std::min<int32_t>(int32_t(scan.size()), maximum);
        for (int32_t i = 0; i < n; ++i) {
            for (int c = 0; c < 3; ++c) values[3 * i + c] = scan[size_t(i)][size_t(c)];
            if (spectra != nullptr) spectra[i].fill(scan[size_t(i)][0] / 100.0);
        }
        *outCount = n;
        return kStatusOk;
    }
    void Scan(std::vector<Lab> scan) { scans.push_back(std::move(scan)); }

    std::deque<std::vector<Lab>> scans;
    std::vector<int32_t> calibrated;
    std::vector<int32_t> sdkModes;
    int clears = 0;
};

std::vector<std::string> g_boxes;
UiButton RecordBox(const UiMessageBoxRequest& request)
{
    g_boxes.push_back(request.text);
    return UiButton::Ok;
}

std::function<int32_t(TMeasureDialog*)> g_script;
int32_t RunScript(TDialog* dialog) { return g_script ? g_script(static_cast<TMeasureDialog*>(TickedByHand(dialog))) : 0; }

class DotrelDialogRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1000;
        MeasureClockSetTestClock(SteppedNow, SteppedSleep);
        previousRun_ = UiSetRunModalHook(RunScript);
        previousBox_ = UiSetMessageBoxHook(RecordBox);
        g_boxes.clear();
    }
    void TearDown() override
    {
        g_script = nullptr;
        UiSetRunModalHook(previousRun_);
        UiSetMessageBoxHook(previousBox_);
        MeasureClockSetTestClock(nullptr, nullptr);
    }
    UiRunModalHook previousRun_ = nullptr;
    UiMessageBoxHook previousBox_ = nullptr;
};

Lab LabAt(const ColorDataSet* set, int32_t index)
{
    double v[kColorValueChannels] = {};
    DataSetGetColor(set, index, v);
    return {v[0], v[1], v[2]};
}

// A Lab chart of distinct colours, strips being its columns.
SetPtr LabChart(int32_t count, int32_t rowLength, const char* mode)
{
    SetPtr set(DataSetCreate(kColorLab, count, rowLength));
    for (int32_t i = 0; i < count; ++i) {
        const double lab[kColorValueChannels] = {20.0 + (i * 37) % 70, -40.0 + (i * 53) % 80, -30.0 + (i * 29) % 60};
        DataSetSetColor(set.get(), i, lab);
    }
    if (mode != nullptr) DataSetSetAttribute(set.get(), "Measurement_mode", mode);
    return set;
}

// The expected colours of strip s (column s of a row layout).
std::vector<Lab> Strip(const ColorDataSet* set, int32_t strip)
{
    std::vector<Lab> colours;
    const int32_t rowLength = DataSetGetRowLength(set);
    for (int32_t i = strip; i < DataSetGetCount(set); i += rowLength) colours.push_back(LabAt(set, i));
    return colours;
}

// The FOGRA media wedge of ArgyllCMS's references in Lab (D50), with the
// wedge names and format, in two strips of 23; null when not installed.
SetPtr FograWedgeLab()
{
    std::ifstream file("/usr/share/color/argyll/ref/FograStrip2_2.ti2");
    std::vector<Lab> xyz;
    std::string line;
    bool data = false;
    while (std::getline(file, line)) {
        if (line.rfind("BEGIN_DATA", 0) == 0 && line.rfind("BEGIN_DATA_FORMAT", 0) != 0) data = true;
        else if (line.rfind("END_DATA", 0) == 0) data = false;
        else if (data) {
            std::istringstream fields(line);
            std::string id, loc;
            double cmyk[4];
            Lab v{};
            if (fields >> id >> loc >> cmyk[0] >> cmyk[1] >> cmyk[2] >> cmyk[3] >> v[0] >> v[1] >> v[2]) xyz.push_back(v);
        }
    }
    if (xyz.size() != 46) return nullptr;
    SetPtr set(DataSetCreate(kColorLab, 46, 2));
    for (int32_t i = 0; i < 46; ++i) {
        double lab[kColorValueChannels] = {};
        ColorConvertCIE(kColorXYZ, xyz[size_t(i)].data(), kColorLab, lab);
        DataSetSetColor(set.get(), i, lab);
        DataSetSetPatchName(set.get(), i, MediaWedgeName(i));
    }
    DataSetSetAttribute(set.get(), "FORMAT", "FOGRA_MEDIA_WEDGE");
    DataSetSetAttribute(set.get(), "Measurement_mode", "gap");
    return set;
}

std::vector<Lab> Reversed(std::vector<Lab> colours)
{
    std::reverse(colours.begin(), colours.end());
    return colours;
}

void ExpectStrip(const ColorDataSet* chart, const std::vector<Lab>& expected, int32_t strip, double tolerance)
{
    const int32_t rowLength = DataSetGetRowLength(chart);
    for (size_t p = 0; p < expected.size(); ++p) {
        const Lab stored = LabAt(chart, strip + int32_t(p) * rowLength);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(stored[size_t(c)], expected[p][size_t(c)], tolerance) << p;
    }
}

} // namespace

TEST_F(DotrelDialogRun, AWedgeScannedBackwardsIsStoredInChartOrderAndAWrongStripIsRefused)
{
    SetPtr reference = FograWedgeLab();
    if (reference == nullptr) GTEST_SKIP() << "FograStrip2_2.ti2 is not installed";
    SetPtr chart(DataSetClone(reference.get()));
    ScriptedLumivis lumivis;
    TReadDotrelDialog dialog;
    ASSERT_EQ(Prepare(dialog, &lumivis, reference.get(), chart.get()), kStatusOk);
    EXPECT_EQ(lumivis.calibrated, (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(dialog.GetStripCount(), 2);
    EXPECT_EQ(dialog.GetMaxPositions(), 23);
    const std::vector<Lab> strip0 = Strip(reference.get(), 0), strip1 = Strip(reference.get(), 1);
    g_script = [&](TMeasureDialog* d) {
        auto* dotrel = static_cast<TReadDotrelDialog*>(d);
        EXPECT_EQ(dotrel->GetScanMode(), kDotrelScanGap);
        EXPECT_EQ(lumivis.sdkModes, (std::vector<int32_t>{4}));
        EXPECT_EQ(ItemText(d, 2), "Please read strip <1>.");
        lumivis.Scan(Reversed(strip0));
        Tick(d, 2);
        EXPECT_EQ(ItemText(d, 2), "Please read strip <2>.");
        // The first strip again while the second is asked for.
        lumivis.Scan(strip0);
        Tick(d, 2);
        EXPECT_EQ(dotrel->GetResultCode(), 3);
        EXPECT_EQ(ItemText(d, 2), "You may have read the wrong strip. Please read strip <2> again.");
        lumivis.Scan(strip1);
        Tick(d, 2);
        EXPECT_TRUE(dotrel->IsFinished());
        EXPECT_EQ(ItemText(d, 2), LangGetString(kTextDotrelFinished));
        EXPECT_TRUE(d->IsOpen()) << "the user closes the finished run";
        d->ItemHit(nullptr, kDotrelItemClose);
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    ExpectStrip(chart.get(), strip0, 0, 1e-9);
    ExpectStrip(chart.get(), strip1, 1, 1e-9);
}

TEST_F(DotrelDialogRun, AGapScanWithAPatchTooManyIsAskedAgainAndAnEarlyCloseIsNoResult)
{
    SetPtr reference = LabChart(12, 3, "gap");
    SetPtr chart(DataSetClone(reference.get()));
    ScriptedLumivis lumivis;
    TReadDotrelDialog dialog;
    ASSERT_EQ(Prepare(dialog, &lumivis, reference.get(), chart.get()), kStatusOk);
    g_script = [&](TMeasureDialog* d) {
        std::vector<Lab> scan = Strip(reference.get(), 0);
        scan.push_back({50, 0, 0});
        lumivis.Scan(scan);
        Tick(d, 2);
        EXPECT_EQ(ItemText(d, 2), "Wrong number of patches. Please read strip <1> again.");
        EXPECT_EQ(d->GetCurrent(), 0);
        lumivis.Scan(Strip(reference.get(), 0));
        Tick(d, 2);
        EXPECT_EQ(ItemText(d, 2), "Please read strip <2>.");
        d->ItemHit(nullptr, kDotrelItemClose);
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusCancelled);
    ExpectStrip(chart.get(), Strip(reference.get(), 0), 0, 1e-9);
}

TEST_F(DotrelDialogRun, AStripSkippedWithTheArrowsIsAskedForBeforeTheRunIsComplete)
{
    SetPtr reference = LabChart(9, 3, "gap");
    SetPtr chart(DataSetClone(reference.get()));
    ScriptedLumivis lumivis;
    TReadDotrelDialog dialog;
    ASSERT_EQ(Prepare(dialog, &lumivis, reference.get(), chart.get()), kStatusOk);
    g_script = [&](TMeasureDialog* d) {
        auto* dotrel = static_cast<TReadDotrelDialog*>(d);
        lumivis.Scan(Strip(reference.get(), 0));
        Tick(d, 2);
        d->ItemHit(nullptr, kMeasureItemRowForward);  // strip 2 passed over
        lumivis.Scan(Strip(reference.get(), 2));
        Tick(d, 2);
        EXPECT_FALSE(dotrel->IsFinished());
        EXPECT_EQ(ItemText(d, 2), "Please read strip <2>.");
        lumivis.Scan(Strip(reference.get(), 1));
        Tick(d, 2);
        EXPECT_TRUE(dotrel->IsFinished());
        EXPECT_EQ(ItemText(d, 2), LangGetString(kTextDotrelFinished));
        d->ItemHit(nullptr, kDotrelItemClose);
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    for (int32_t strip = 0; strip < 3; ++strip) ExpectStrip(chart.get(), Strip(reference.get(), strip), strip, 1e-9);
}

TEST_F(DotrelDialogRun, ChoosingPatchModeMidStripMovesToTheStripsFirstPatch)
{
    SetPtr reference = LabChart(12, 3, "gap");
    SetPtr chart(DataSetClone(reference.get()));
    ScriptedLumivis lumivis;
    TReadDotrelDialog dialog;
    ASSERT_EQ(Prepare(dialog, &lumivis, reference.get(), chart.get()), kStatusOk);
    g_script = [&](TMeasureDialog* d) {
        auto* dotrel = static_cast<TReadDotrelDialog*>(d);
        d->ItemHit(nullptr, kMeasureItemRowForward);  // strip 2: patch 1
        dotrel->MovePatch(true);
        dotrel->MovePatch(true);  // position 2 of strip 2: patch 7
        EXPECT_EQ(d->GetCurrent(), 7);
        EXPECT_FALSE(d->IsItemEnabled(kMeasureItemStart)) << "strips are read when scanned";
        EXPECT_EQ(dotrel->SetScanMode(kDotrelScanPatch), kStatusOk);
        EXPECT_EQ(d->GetCurrent(), 1);
        EXPECT_EQ(lumivis.sdkModes.back(), 2);
        EXPECT_TRUE(d->IsItemEnabled(kMeasureItemStart));
        EXPECT_TRUE(d->IsItemEnabled(kDotrelItemDelay));
        char label[16] = {};
        DataSetGetPatchLabel(chart.get(), 1, label, sizeof label);
        EXPECT_EQ(ItemText(d, 2), "Please read patch <" + std::string(label) + ">.");
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
}

TEST_F(DotrelDialogRun, CodedChartsNeedFiveStripsAndStripsAreAtMostOneScanLong)
{
    // Three strips cannot carry strip codes: the dialog closes with 20003.
    SetPtr reference = LabChart(12, 3, "correlate");
    SetPtr chart(DataSetClone(reference.get()));
    ScriptedLumivis lumivis;
    TReadDotrelDialog dialog;
    ASSERT_EQ(Prepare(dialog, &lumivis, reference.get(), chart.get()), kStatusOk);
    g_script = [&](TMeasureDialog* d) {
        EXPECT_FALSE(d->IsOpen());
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(g_boxes.size(), 1u) << "the framework shows the failure";
    EXPECT_FALSE(dialog.IsOpen());
    // The closed window goes with the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A strip of 101 patches would be stored from past the scan buffer.
    SetPtr longStrips = LabChart(202, 2, "gap");
    TReadDotrelDialog tooLong;
    tooLong.SetDevice(&lumivis);
    tooLong.SetReference(longStrips.get(), nullptr);
    tooLong.SetChart(longStrips.get(), nullptr);
    EXPECT_EQ(tooLong.PrepareMeasurement(), kStatusIllegalArgument);
    SetPtr longest = LabChart(200, 2, "gap");
    tooLong.SetReference(longest.get(), nullptr);
    tooLong.SetChart(longest.get(), nullptr);
    EXPECT_EQ(tooLong.PrepareMeasurement(), kStatusOk);
    EXPECT_EQ(tooLong.GetMaxPositions(), 100);

    TReadDotrelDialog noReference;
    noReference.SetChart(longest.get(), nullptr);
    EXPECT_EQ(noReference.PrepareMeasurement(), kStatusNoObject);
}

TEST_F(DotrelDialogRun, CodedStripsCarryTheBaseCodesOfTheirColorantsThenDataCodes)
{
    // Five strips of twelve: dark and light, one base code per colorant
    // (the chart's count, else the channels of its space), data codes for
    // the rest, and the last two positions 0.
    const struct {
        const char* colorants;
        std::vector<int32_t> codes;
    } cases[] = {
        {"4", {0, 1, 10, 11, 12, 13, 20, 21, 22, 23, 0, 0}},
        {nullptr, {0, 1, 10, 11, 12, 20, 21, 22, 23, 24, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colorants != nullptr ? c.colorants : "Lab");
        SetPtr reference = LabChart(60, 5, "correlate");
        if (c.colorants != nullptr) DataSetSetAttribute(reference.get(), "CORR_COLORANTS_COUNT", c.colorants);
        SetPtr chart(DataSetClone(reference.get()));
        ScriptedLumivis lumivis;
        TReadDotrelDialog dialog;
        ASSERT_EQ(Prepare(dialog, &lumivis, reference.get(), chart.get()), kStatusOk);
        std::vector<int32_t> codes;
        g_script = [&](TMeasureDialog* d) {
            codes = static_cast<TReadDotrelDialog*>(d)->GetLayout().Codes();
            d->Close();
            return 0;
        };
        dialog.RunModal(0, nullptr);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST_F(DotrelDialogRun, ChaotifiedStripsAreAlignedByTheCorrelator)
{
    SetPtr reference = LabChart(40, 4, "chaotified");
    SetPtr chart(DataSetClone(reference.get()));
    ScriptedLumivis lumivis;
    TReadDotrelDialog dialog;
    ASSERT_EQ(Prepare(dialog, &lumivis, reference.get(), chart.get()), kStatusOk);
    const std::vector<Lab> strip0 = Strip(reference.get(), 0);
    g_script = [&](TMeasureDialog* d) {
        auto* dotrel = static_cast<TReadDotrelDialog*>(d);
        EXPECT_EQ(dotrel->GetScanMode(), kDotrelScanChaotified);
        // Read backwards, the third patch seen twice.
        std::vector<Lab> scan = Reversed(strip0);
        scan.insert(scan.begin() + 3, scan[3]);
        lumivis.Scan(scan);
        Tick(d, 2);
        EXPECT_EQ(dotrel->GetResultCode(), 0);
        EXPECT_EQ(ItemText(d, 2), "Please read strip <2>.");
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
    ExpectStrip(chart.get(), strip0, 0, 1e-9);
}

namespace {

// Records the preview's cells as they are drawn.
class PreviewRecorder : public TReadDotrelDialog {
public:
    struct Cell {
        Lab color;
        int32_t cell;
        bool lower;
    };
    void DrawPreviewCell(const double* color, ColorDataType space, int32_t cell, int32_t position,
                         bool lower) override
    {
        cells.push_back({{color[0], color[1], color[2]}, cell, lower});
        TReadDotrelDialog::DrawPreviewCell(color, space, cell, position, lower);
    }
    std::vector<Cell> cells;
};

} // namespace

TEST_F(DotrelDialogRun, ThePreviewShowsExpectedColoursOverMeasuredOnes)
{
    SetPtr reference = LabChart(24, 4, "gap");
    SetPtr chart(DataSetClone(reference.get()));
    ScriptedLumivis lumivis;
    PreviewRecorder dialog;
    ASSERT_EQ(Prepare(dialog, &lumivis, reference.get(), chart.get()), kStatusOk);
    std::vector<Lab> measured = Strip(reference.get(), 0);
    for (Lab& lab : measured) lab[0] -= 12.0;
    g_script = [&](TMeasureDialog* d) {
        lumivis.Scan(measured);
        Tick(d, 2);
        // The stored strip is previewed: the expected colour above, the
        // reading below, cell by cell.
        dialog.cells.clear();
        dialog.SetPreviewStrip(0, d->GetCurrent());
        EXPECT_EQ(dialog.GetPreviewStrip(), 0);
        EXPECT_EQ(dialog.cells.size(), 2 * measured.size());
        for (const auto& cell : dialog.cells) {
            const int32_t patch = cell.cell * 4;
            const Lab want = cell.lower ? measured[size_t(cell.cell)] : LabAt(reference.get(), patch);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(cell.color[size_t(c)], want[size_t(c)], 1e-9) << cell.cell;
        }
        QApplication::processEvents();
        QWidget* window = WindowTitled("Measurement");
        EXPECT_NE(window, nullptr);
        if (window != nullptr) {
            EXPECT_EQ(DifferingPixels(window, "157-strip-preview.png"), 0);
            IdlePaintCounter counter;
            EXPECT_LE(counter.IdleFor(2000)[window], IdlePaintCounter::kHandful) << "painted while idle";
        }
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
}

TEST(DotrelDialogModule, TheLumivisStripModuleMakesTheScanningDialog)
{
    TDotrelModuleMeasureDialogInterface* module =
        static_cast<TDotrelModuleMeasureDialogInterface*>(MeasureDialogMakeModuleInterface("MeasureDialogDotrel"));
    ASSERT_NE(module, nullptr);
    TMeasureDialog* dialog = module->CreateDialog();
    EXPECT_NE(dynamic_cast<TReadDotrelDialog*>(dialog), nullptr);
    if (dialog != nullptr) dialog->Release();
    module->Release();
}

#if VANTARIS_HAVE_LUMIVIS_SIM
TEST_F(DotrelDialogRun, ScansOfTheSimulatedSdkAreStoredWithTheColoursSpec2cieGives)
{
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    LumivisSdkRebind(nullptr);
    LumivisSimReset("Lumivis", (1u << kLvModeSingleReflectance) | (1u << kLvModeScanningReflectance));
    TDotrelDevice device("DeviceDotrel");
    ASSERT_EQ(device.Open(kMeasureReflectanceSpectrum, 0), kStatusOk);
    // A spectral chart of two strips of three, read with gaps.
    std::vector<Spectrum> spectra(6);
    for (size_t i = 0; i < spectra.size(); ++i)
        for (int b = 0; b < kSpectrumBands; ++b)
            spectra[i][size_t(b)] = 0.05 + 0.8 * (0.5 + 0.5 * std::sin(0.15 * b + 1.1 * double(i)));
    SetPtr reference(DataSetCreate(kColorSpkt, 6, 2));
    for (int32_t i = 0; i < 6; ++i) DataSetSetValues(reference.get(), i, spectra[size_t(i)].data());
    DataSetSetAttribute(reference.get(), "Measurement_mode", "gap");
    SetPtr chart(DataSetClone(reference.get()));
    TReadDotrelDialog dialog;
    ASSERT_EQ(Prepare(dialog, &device, reference.get(), chart.get()), kStatusOk);
    std::vector<std::array<double, 3>> shown(6);
    g_script = [&](TMeasureDialog* d) {
        for (int32_t strip = 0; strip < 2; ++strip) {
            std::vector<float> samples;
            for (int32_t p = 0; p < 3; ++p)
                for (double v : spectra[size_t(strip + 2 * p)]) samples.push_back(float(v));
            LumivisSimSetSamples(samples.data(), 3);
            LumivisSimPressButton();
            Tick(d, 2);
        }
        EXPECT_TRUE(static_cast<TReadDotrelDialog*>(d)->IsFinished());
        for (int32_t i = 0; i < 6; ++i) {
            double lab[kColorValueChannels] = {};
            d->GetDocument()->GetColor(i, lab);
            shown[size_t(i)] = {lab[0], lab[1], lab[2]};
        }
        d->ItemHit(nullptr, kDotrelItemClose);
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    std::vector<Spectrum> stored(6);
    for (int32_t i = 0; i < 6; ++i) {
        ASSERT_EQ(DataSetGetValues(chart.get(), i, stored[size_t(i)].data()), kStatusOk);
        for (int b = 0; b < kSpectrumBands; ++b)
            EXPECT_NEAR(stored[size_t(i)][size_t(b)], spectra[size_t(i)][size_t(b)], 1e-6) << i << " " << b;
    }
    // The Lab the instrument gave each reading is that of its spectrum.
    const auto theirs = Spec2cie(stored, kIlluminantD50, "", "1931_2");
    ASSERT_EQ(theirs.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        double lab[3] = {};
        ColorConvertCIE(kColorXYZ, theirs[i].data(), kColorLab, lab);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown[i][size_t(c)], lab[c], 0.01) << i << " " << c;
    }
    device.Close();
    LumivisSdkRebind(nullptr);
}

namespace {

// The hand-held of the simulated SDK, opened for reflection, and a chart of
// four strips whose reference leaves every mode free (patch mode first).
class SimulatedLumivisRun : public DotrelDialogRun {
protected:
    void SetUp() override
    {
        DotrelDialogRun::SetUp();
        LumivisSdkRebind(nullptr);
        LumivisSimReset("Lumivis", (1u << kLvModeSingleReflectance) | (1u << kLvModeScanningReflectance));
        ASSERT_EQ(device.Open(kMeasureReflectance, 0), kStatusOk);
        ASSERT_EQ(Prepare(dialog, &device, reference.get(), chart.get()), kStatusOk);
        g_boxes.clear();  // the calibration prompt
        LumivisSimClearLog();
    }
    void TearDown() override
    {
        device.Close();
        LumivisSdkRebind(nullptr);
        DotrelDialogRun::TearDown();
    }
    // A choice made in a chooser as the user makes it: the framework shows
    // what the handler answers.
    static void Choose(TDialog* d, int16_t item, int32_t entry)
    {
        d->SetItemValue(item, entry);
        d->DialogProc(kWmCommand, (uintptr_t(kCbnSelEndOk) << 16) | uint16_t(item), 0);
    }
    // The last measurement mode the SDK was told.
    static std::string LastSdkMode()
    {
        const std::string log = LumivisSimLog();
        const std::string key = "set MeasurementMode=";
        const size_t at = log.rfind(key);
        return at == std::string::npos ? "" : log.substr(at + key.size(), log.find('\n', at) - at - key.size());
    }

    // The hand-held of the SDK, its polls for a press counted.
    class CountingDotrel : public TDotrelDevice {
    public:
        CountingDotrel() : TDotrelDevice("DeviceDotrel") {}
        bool IsEventPending() override
        {
            ++polls;
            return TDotrelDevice::IsEventPending();
        }
        int polls = 0;
    };
    CountingDotrel device;
    SetPtr reference = LabChart(12, 4, nullptr);
    SetPtr chart{DataSetClone(reference.get())};
    PreviewRecorder dialog;
};

} // namespace

TEST_F(SimulatedLumivisRun, StopGivesBackEveryControlThatStartTook)
{
    g_script = [&](TMeasureDialog* d) {
        auto* dotrel = static_cast<TReadDotrelDialog*>(d);
        EXPECT_EQ(dotrel->GetScanMode(), kDotrelScanPatch);
        Choose(d, kDotrelItemDelay, 2);  // "Middle": Start then triggers by itself
        d->ItemHit(nullptr, kMeasureItemStart);
        for (const int16_t item : {int16_t(kDotrelItemDelay), int16_t(kDotrelItemMode), int16_t(kMeasureItemStart)})
            EXPECT_FALSE(d->IsItemEnabled(item)) << item;
        EXPECT_TRUE(d->IsItemEnabled(kMeasureItemStop));
        d->ItemHit(nullptr, kMeasureItemStop);
        for (const int16_t item : {int16_t(kDotrelItemDelay), int16_t(kDotrelItemMode), int16_t(kMeasureItemStart)})
            EXPECT_TRUE(d->IsItemEnabled(item)) << item;
        EXPECT_TRUE(d->IsItemEnabled(kMeasureItemForward));
        EXPECT_FALSE(d->IsItemEnabled(kMeasureItemStop));
        // Both choosers work again: another delay, then strips with gaps.
        Choose(d, kDotrelItemDelay, 3);
        EXPECT_EQ(d->GetItemValue(kDotrelItemDelay), 3);
        Choose(d, kDotrelItemMode, kDotrelScanGap);
        EXPECT_EQ(dotrel->GetScanMode(), kDotrelScanGap);
        EXPECT_EQ(LastSdkMode(), "ScanningReflectance");
        d->ItemHit(nullptr, kDotrelItemClose);
        return 0;
    };
    dialog.RunModal(0, nullptr);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SimulatedLumivisRun, ARefusedModeSwitchIsShownAndTheChooserKeepsTheModeInForce)
{
    g_script = [&](TMeasureDialog* d) {
        auto* dotrel = static_cast<TReadDotrelDialog*>(d);
        // The SDK takes the scanning mode but refuses its recognition.
        LumivisSimRefuseOption("Recognition");
        Choose(d, kDotrelItemMode, kDotrelScanGap);
        EXPECT_EQ(g_boxes.size(), 1u);
        if (!g_boxes.empty()) {
            EXPECT_EQ(g_boxes[0].rfind(LangGetString(kStatusCommunication), 0), 0u) << g_boxes[0];
        }
        EXPECT_EQ(dotrel->GetScanMode(), kDotrelScanPatch);
        EXPECT_EQ(d->GetItemValue(kDotrelItemMode), kDotrelScanPatch);
        EXPECT_EQ(LastSdkMode(), "SingleReflectance") << LumivisSimLog();
        EXPECT_TRUE(d->IsItemEnabled(kMeasureItemStart)) << "patch mode goes on";
        d->ItemHit(nullptr, kDotrelItemClose);
        return 0;
    };
    dialog.RunModal(0, nullptr);
}

namespace {

// The prompt the dialog shows for a patch of the chart.
std::string ReadPatchPrompt(const ColorDataSet* chart, int32_t index)
{
    char label[64] = {};
    DataSetGetPatchLabel(chart, index, label, sizeof label);
    return "Please read patch <" + std::string(label) + ">.";
}

// The Lab a flat reflectance gives under D50.
Lab FlatLab(double level)
{
    Spectrum flat;
    flat.fill(level);
    Lab lab{};
    SpectrumToColor(&flat, &kIlluminantD50, &kObserver2Degree, kColorLab, lab.data());
    return lab;
}

// The next reading of the hand-held: a flat reflectance.
void TakeFlatReading(float level, int32_t samples = 1)
{
    const std::vector<float> flat(size_t(36 * samples), level);
    LumivisSimSetSamples(flat.data(), samples);
    LumivisSimPressButton();
}

bool g_pressDuringPrompt = false;

// The white-reference prompt answered with OK while the program's idle
// timer goes on (as it does under every prompt), the button pressed on the
// white tile when asked for.
UiButton AnswerWhiteReference(const UiMessageBoxRequest& request)
{
    g_boxes.push_back(request.text);
    if (g_pressDuringPrompt) LumivisSimPressButton();
    for (int i = 0; i < 3; ++i) KelBroadcastIdle();
    return UiButton::Ok;
}

} // namespace

// A press of the hand-held's button before Measure... or while the white
// reference is asked for measures no patch: the window opens asking for A1
// with nothing measured, and the run's first press stores A1, shown in the
// grid. (The idle handler that the program calls while the prompt is up
// must not run the measurement before the run has started.)
TEST_F(DotrelDialogRun, APressBeforeTheRunStartsStoresNothing)
{
    const struct {
        const char* what;
        bool beforeMeasure, duringPrompt;
    } cases[] = {{"pending before Measure...", true, false}, {"while the white reference is asked for", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LumivisSdkRebind(nullptr);
        LumivisSimReset("Lumivis", (1u << kLvModeSingleReflectance) | (1u << kLvModeScanningReflectance));
        TDotrelDevice device("DeviceDotrel");
        ASSERT_EQ(device.Open(kMeasureReflectance, 0), kStatusOk);
        // The white tile is under the instrument.
        const std::vector<float> white(36, 0.9f);
        LumivisSimSetSamples(white.data(), 1);
        if (c.beforeMeasure) LumivisSimPressButton();
        SetPtr reference = LabChart(12, 4, nullptr);
        SetPtr chart(DataSetClone(reference.get()));
        TReadDotrelDialog dialog;
        g_pressDuringPrompt = c.duringPrompt;
        g_boxes.clear();
        UiSetMessageBoxHook(AnswerWhiteReference);
        ASSERT_EQ(Prepare(dialog, &device, reference.get(), chart.get()), kStatusOk);
        UiSetMessageBoxHook(RecordBox);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0], "Place the instrument on the white reference.");
        for (int i = 0; i < 3; ++i) KelBroadcastIdle();
        const Lab a1 = LabAt(chart.get(), 0);
        g_script = [&](TMeasureDialog* d) {
            Tick(d, 3);
            EXPECT_EQ(ItemText(d, 2), ReadPatchPrompt(chart.get(), 0));
            EXPECT_EQ(d->GetCurrent(), 0);
            EXPECT_EQ(d->FirstUnmeasured(), 0);
            EXPECT_EQ(LabAt(chart.get(), 0), a1);
            // The run's first press is A1's.
            TakeFlatReading(0.2f);
            Tick(d, 2);
            EXPECT_TRUE(d->IsMeasured(0));
            EXPECT_EQ(d->FirstUnmeasured(), 1);
            EXPECT_NE(d->GetCurrent(), 0);
            double shown[kColorValueChannels] = {};
            d->GetDocument()->GetColor(0, shown);
            const Lab expected = FlatLab(0.2);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(LabAt(chart.get(), 0)[size_t(k)], expected[size_t(k)], 1e-4) << k;
                EXPECT_NEAR(shown[k], expected[size_t(k)], 1e-4) << k;
            }
            d->ItemHit(nullptr, kDotrelItemClose);
            return 0;
        };
        EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusCancelled);
        device.Close();
    }
    LumivisSdkRebind(nullptr);
}

// The hand-held unplugged during a run, in patch mode and in strips: the
// window says the instrument is not found (once, not with every tick), stores
// nothing and keeps the patch or strip it waits for. Then it waits quietly
// for the user, plugged in again or not: no poll of the instrument, no read,
// no strip preview or patch drawn anew, until Start tries the instrument
// again (and says it again while it is gone). Plugged in again just after
// the poll that found it gone, the read of that poll stores nothing (the
// SDK's samples are an older reading); Start then measures the patch the
// run waited for.
TEST_F(SimulatedLumivisRun, AnUnpluggedHandHeldIsSaidAndTheRunWaitsQuietlyWhereItWas)
{
    const std::string lost = LangGetString(kStatusInstrumentNotFound);
    g_script = [&](TMeasureDialog* d) {
        auto* dotrel = static_cast<TReadDotrelDialog*>(d);
        QWidget* window = WindowTitled("Measurement");
        EXPECT_NE(window, nullptr);
        EXPECT_EQ(dotrel->GetScanMode(), kDotrelScanPatch);
        TakeFlatReading(0.2f);
        Tick(d, 2);
        EXPECT_TRUE(d->IsMeasured(0));
        const int32_t waiting = d->GetCurrent();
        LumivisSimUnplug(1);
        for (int i = 0; i < 3 && d->GetState() != kMeasurePending; ++i) Tick(d, 1);
        EXPECT_EQ(d->GetState(), kMeasurePending);
        LumivisSimUnplug(0);
        Tick(d, 2);
        EXPECT_EQ(ItemText(d, 2), lost);
        EXPECT_TRUE(d->InstrumentLost());
        EXPECT_EQ(d->GetCurrent(), waiting);
        EXPECT_FALSE(d->IsMeasured(waiting));

        // Said once, and quiet from then on.
        const auto quietFor = [&](int ticks, const char* step) {
            d->SetItemText(2, "");
            IdlePaintCounter::Settle();
            IdlePaintCounter paints;
            const int polls = device.polls;
            dialog.cells.clear();
            const std::string sdk = LumivisSimLog();
            Tick(d, ticks);
            if (window != nullptr) EXPECT_EQ(paints.IdleFor(100)[window], 0) << step;
            EXPECT_EQ(device.polls, polls) << step;
            EXPECT_TRUE(dialog.cells.empty()) << step;
            EXPECT_EQ(std::string(LumivisSimLog()), sdk) << step;
            EXPECT_EQ(ItemText(d, 2), "") << step;
            EXPECT_EQ(d->FirstUnmeasured(), 1) << step;
        };
        quietFor(6, "plugged in again");
        // Start tries the instrument again and says it is still gone.
        LumivisSimUnplug(1);
        d->ItemHit(nullptr, kMeasureItemStart);
        Tick(d, 2);
        EXPECT_EQ(ItemText(d, 2), lost);
        d->ItemHit(nullptr, kMeasureItemStop);
        quietFor(6, "still unplugged after Stop");
        // Plugged in, Start measures the patch the run waited for.
        LumivisSimUnplug(0);
        const std::vector<float> flat(36, 0.3f);
        LumivisSimSetSamples(flat.data(), 1);
        d->ItemHit(nullptr, kMeasureItemStart);
        Tick(d, 2);
        EXPECT_TRUE(d->IsMeasured(waiting));
        EXPECT_FALSE(d->InstrumentLost());
        EXPECT_NE(ItemText(d, 2), lost);
        d->ItemHit(nullptr, kMeasureItemStop);

        // Strips: a scan asked for while the instrument is gone.
        Choose(d, kDotrelItemMode, kDotrelScanGap);
        EXPECT_EQ(dotrel->GetScanMode(), kDotrelScanGap);
        const int32_t strip = d->GetCurrent();
        LumivisSimUnplug(1);
        Tick(d, 2);
        EXPECT_EQ(ItemText(d, 2), lost);
        EXPECT_EQ(d->GetCurrent(), strip);
        LumivisSimUnplug(0);
        d->ItemHit(nullptr, kDotrelItemClose);
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusCancelled);
}

// The Lumivis display colorimeter in the monitor window goes away after the
// third of twelve patches: the run stops there and says so, the nine
// patches left keep what they held before measuring (not the third
// reading), nothing more is measured, and the window closed then is no
// finished measurement.
TEST_F(DotrelDialogRun, ALumivisDisplayThatGoesAwayStopsTheMonitorRun)
{
    LumivisSdkRebind(nullptr);
    LumivisSimReset("LumivisDisplay", 1u << kLvModeSingleEmission);
    TDotrelDevice lcd("DeviceLvDisplayLCD");
    ASSERT_EQ(lcd.Open(kMeasureEmission, 0), kStatusOk);
    LumivisSimSetSampleCount(1);
    LumivisSimSetColor(40.0f, 42.0f, 30.0f);
    LumivisSimGoneAfter(3);
    SetPtr reference(DataSetCreate(kColorRGB, 12, 4));
    for (int32_t i = 0; i < 12; ++i) {
        const double rgb[kColorValueChannels] = {double(255 - 20 * i), double(10 * i), 128.0};
        DataSetSetColor(reference.get(), i, rgb);
    }
    SetPtr chart(DataSetCreate(kColorLab, 12, 4));
    TMoniMeasureDialog dialog;
    dialog.SetDevice(&lcd);
    ASSERT_EQ(dialog.SetReference(reference.get(), nullptr), kStatusOk);
    ASSERT_EQ(dialog.SetChart(chart.get(), nullptr), kStatusOk);
    SetPtr before(DataSetClone(chart.get()));
    g_script = [&](TMeasureDialog* d) {
        d->ItemHit(nullptr, kMeasureItemStart);
        Tick(d, 12);
        EXPECT_EQ(d->FirstUnmeasured(), 3);
        EXPECT_TRUE(d->InstrumentLost());
        EXPECT_EQ(ItemText(d, 2), LangGetString(kStatusInstrumentNotFound));
        EXPECT_FALSE(d->HasDeadline());
        const std::string log = LumivisSimLog();
        Tick(d, 10);
        EXPECT_EQ(std::string(LumivisSimLog()), log) << "measured again";
        d->Close();
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusCancelled);
    for (int32_t i = 3; i < 12; ++i) EXPECT_EQ(LabAt(chart.get(), i), LabAt(before.get(), i)) << i;
    EXPECT_NE(LabAt(chart.get(), 2), LabAt(before.get(), 2));
    lcd.Close();
    LumivisSdkRebind(nullptr);
}
#endif

namespace {

// Runs the dialog on a chart of 12 patches in strips of 4 read in the
// measurement mode given; check gets the running dialog, its window on the
// screen, the instrument and the reference while the dialog's loop turns.
void RunOnChart(const char* mode,
                const std::function<void(TMeasureDialog*, QWidget*, ScriptedLumivis&, const ColorDataSet*)>& check)
{
    SetPtr reference = LabChart(12, 3, mode);
    SetPtr chart(DataSetClone(reference.get()));
    ScriptedLumivis lumivis;
    TReadDotrelDialog dialog;
    ASSERT_EQ(Prepare(dialog, &lumivis, reference.get(), chart.get()), kStatusOk);
    g_script = [&](TMeasureDialog* d) {
        QWidget* window = WindowTitled("Measurement");
        EXPECT_NE(window, nullptr);
        if (window != nullptr) check(d, window, lumivis, reference.get());
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
}

void RunOnGapChart(const std::function<void(TMeasureDialog*, QWidget*, ScriptedLumivis&, const ColorDataSet*)>& check)
{
    RunOnChart("gap", check);
}

// The measurement grid, painted by the dialog itself, shows each move to
// another strip on the screen at once.
TEST_F(DotrelDialogRun, MovesOverTheGridReachTheScreenAtOnce)
{
    RunOnGapChart([](TMeasureDialog* d, QWidget* window, ScriptedLumivis&, const ColorDataSet*) {
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
        QImage previous = window->grab().toImage();
        for (const int16_t item : {kMeasureItemRowForward, kMeasureItemRowForward, kMeasureItemRowBack}) {
            const int16_t before = int16_t(d->GetCurrent());
            d->ItemHit(nullptr, item);
            EXPECT_NE(d->GetCurrent(), before) << item;
            EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0) << item;
            const QImage shown = window->grab().toImage();
            EXPECT_NE(shown, previous) << item;
            previous = shown;
        }
    });
}

// A strip read is drawn at once, outside the window's paint: its patches,
// the frame moved on to the next strip and the preview of the strip read.
// After the event loop the screen shows them, also once another part of the
// window was painted anew, as a full paint of the window shows them.
TEST_F(DotrelDialogRun, AStripReadReachesTheScreen)
{
    RunOnGapChart([](TMeasureDialog* d, QWidget* window, ScriptedLumivis& lumivis, const ColorDataSet* reference) {
        const QImage before = screenshot_test::OnScreen(window);
        lumivis.Scan(Strip(reference, 0));
        Tick(d, 2);
        EXPECT_EQ(ItemText(d, 2), "Please read strip <2>.");
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
        EXPECT_NE(screenshot_test::OnScreen(window), before);
        d->InvalidateItem(2);
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    });
}

// The selected patch is shown by its highlight, in the strip modes a frame
// round its whole strip. Selecting another patch, as the chart's window is
// told to with each patch the dialog shows, paints the whole of the old
// highlight and of the new anew: none of the old frame stays, the new one
// shows whole, and the screen equals a full paint of the window.
TEST_F(DotrelDialogRun, ASelectionShowsItsWholeHighlightAndLeavesNothingOfTheOld)
{
    const struct {
        const char* mode;
        int32_t scanMode;
    } modes[] = {{"gap", kDotrelScanGap}, {"chaotified", kDotrelScanChaotified}, {"patch", kDotrelScanPatch}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        RunOnChart(m.mode, [&](TMeasureDialog* d, QWidget* window, ScriptedLumivis&, const ColorDataSet*) {
            ASSERT_EQ(static_cast<TReadDotrelDialog*>(d)->GetScanMode(), m.scanMode);
            EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
            // Strips are the rows on the screen: patches 1, 4 and 7 lie
            // inside strip 1, 5 and 11 in strip 2; -1 selects none.
            for (const int32_t patch : {4, 11, 5, 1, -1, 7}) {
                d->SendCommandParam(kCmdSelectPatch, patch);
                ASSERT_EQ(d->GetSelection(), patch);
                EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0) << patch;
                if (patch < 0) continue;
                // The strip of a patch runs from its first patch (patch
                // modulo 3) to its last (9 further on).
                GfxRect frame{}, last{};
                d->GetPatchRect(m.scanMode == kDotrelScanPatch ? patch : patch % 3, &frame);
                d->GetPatchRect(m.scanMode == kDotrelScanPatch ? patch : patch % 3 + 9, &last);
                frame.right = last.right;
                EXPECT_TRUE(FramedWhole(window, frame)) << patch;
            }
        });
    }
}

}  // namespace
