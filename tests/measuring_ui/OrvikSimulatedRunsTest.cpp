// Whole chart runs of the Orvik dialogs over the simulated instruments on a
// pseudo-terminal: the Traverso table with the ColorChecker's published
// colours on its sheet, taught at three sights, and an Ocello measuring a
// chart row in spectral mode as the user presses its key on each patch. The
// transcripts pin the exchanges; the saved charts are read back by LittleCMS.
#include "measuring/Dialogs/OrvikMeasureDialogs.h"
#include "measuring/Dialogs/OrvikSetupDialog.h"
#include "measuring/Library/MeasuringExports.h"
#include "measuring/Orvik/OrvikDevice.h"
#include "measuring/Orvik/OrvikProtocol.h"
#include "measuring/Serial/SerialDevice.h"

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Resources/Languages.h"
#include "measuring/Clock/MeasuringClock.h"
#include "sim/OrvikSimulator.h"
#include "sim/SimClock.h"
#include "sim/SimPorts.h"
#include "support/TempFolder.h"
#include "ui/Windows/UiHooks.h"

#include <QTimer>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct RunSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using RunSetPtr = std::unique_ptr<ColorDataSet, RunSetDeleter>;

std::function<void(TDialog*)> g_runScript;
int32_t RunSimulatedScript(TDialog* dialog)
{
    if (g_runScript) g_runScript(dialog);
    return 0;
}
UiButton AnswerOk(const UiMessageBoxRequest&) { return UiButton::Ok; }

// The commands the instrument received since a mark, without the bare line
// ends of a driver getting back in step (see OrvikSimSent).
std::string CommandsSince(const OrvikSimulator& simulator, size_t from)
{
    return OrvikSimSent(simulator.Commands().substr(from));
}

std::string ReadText(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

class OrvikSimulatedRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Instrument time runs five times faster, and waits for the
        // simulator's answers.
        clock_.emplace(5);
        nice_ = SimRaiseThreadPriority();
        ASSERT_TRUE(sim.Ready());
        ports.Map(2, sim.SlavePath());
        OrvikLibrarySettings() = {};
        SerialDeviceCache() = {};
        previousRun_ = UiSetRunModalHook(RunSimulatedScript);
        previousBox_ = UiSetMessageBoxHook(AnswerOk);
    }
    void TearDown() override
    {
        if (device != nullptr) {
            device->Close();
            device->Release();
        }
        g_runScript = nullptr;
        UiSetRunModalHook(previousRun_);
        UiSetMessageBoxHook(previousBox_);
        OrvikLibrarySettings() = {};
        SerialDeviceCache() = {};
        clock_.reset();
        SimRestoreThreadPriority(nice_);
    }
    // Runs the dialog until it closes, each idle pass at once.
    static void RunToEnd(TDialog* dialog, int limit)
    {
        for (int i = 0; i < limit && dialog->IsOpen(); ++i) dialog->OnIdle(nullptr);
    }
    // Saves the chart and reads it with LittleCMS.
    cmsHANDLE SaveAndRead(const ColorDataSet* chart, const char* name)
    {
        const std::string path = folder.File(name);
        EXPECT_EQ(DataSetSaveFile(chart, nullptr, path.c_str()), kStatusOk);
        saved = ReadText(path);
        return cmsIT8LoadFromFile(nullptr, path.c_str());
    }

    std::optional<SimClockScope> clock_;
    int nice_ = 0;
    SimPorts ports;
    PtySimulator sim;
    TDevice* device = nullptr;
    TempFolder folder;
    std::string saved;
    UiRunModalHook previousRun_ = nullptr;
    UiMessageBoxHook previousBox_ = nullptr;
};

double Field(cmsHANDLE it8, int row, const char* field)
{
    return cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, field));
}

} // namespace

TEST_F(OrvikSimulatedRuns, TraversoTaughtAtThreeSightsMeasuresTheColorCheckerSheet)
{
    const std::string text = ReadText("/usr/share/color/argyll/ref/ColorChecker.ti2");
    ColorDataSet* read = nullptr;
    if (text.empty() || DataSetParseTextAs(text.data(), text.size(), kColorXYZ, false, false, &read) != kStatusOk)
        GTEST_SKIP() << "ColorChecker.ti2 (argyll-ref) is not installed";
    RunSetPtr checker(read);
    ASSERT_EQ(DataSetGetCount(checker.get()), 24);

    // The sheet: rows of six along x, places along y, slightly turned.
    OrvikSimConfig config;
    config.name = "Traverso";
    config.table = true;
    std::vector<OrvikSimPatch> sheet;
    for (int32_t i = 0; i < 24; ++i) {
        const LayoutPosition p = DataSetPositionFromIndex(24, 6, i);
        OrvikSimPatch patch;
        patch.x = 1200 + 88 * p.x - 2 * p.y;
        patch.y = 1500 + 3 * p.x + 88 * p.y;
        double xyz[kColorValueChannels] = {};
        DataSetGetColor(checker.get(), i, xyz);
        ColorConvertCIE(kColorXYZ, xyz, kColorLab, patch.lab);
        sheet.push_back(patch);
    }
    config.sheets = {sheet};
    for (int32_t ref : {0, 5, 23})
        config.sights.push_back({int32_t(sheet[size_t(ref)].x), int32_t(sheet[size_t(ref)].y)});
    OrvikSimulator table(sim, config);
    device = new TTraversoDevice(kOrvikTraverso);
    ASSERT_EQ(device->Open(kMeasureReflectance, 2), kStatusOk);
    const size_t opened = table.Commands().size();

    RunSetPtr chart(DataSetCreate(kColorLab, 24, 6));
    RunSetPtr reference(DataSetCreate(kColorLab, 24, 6));
    auto* dialog = new TReadTraversoDialog();
    StatusCode started = -1;
    g_runScript = [&](TDialog* d) {
        started = d->ItemHit(nullptr, kMeasureItemStart);
        RunToEnd(d, 200);
    };
    EXPECT_EQ(DeviceMeasureChart(dialog, device, "Traverso", nullptr, reference.get(), chart.get(), nullptr, nullptr),
              kStatusOk);
    dialog->Release();
    EXPECT_EQ(started, kStatusOk);

    const std::string transcript = CommandsSince(table, opened);
    // The sight distance first, then each of the three teachings.
    EXPECT_EQ(transcript.rfind("; 208 5 0\n; 208 5 1\n", 0), 0u) << transcript;
    size_t waits = 0;
    for (size_t at = transcript.find("; 208 17\n; 208 37 1\n"); at != std::string::npos;
         at = transcript.find("; 208 17\n; 208 37 1\n", at + 1))
        ++waits;
    EXPECT_EQ(waits, 3u);
    EXPECT_NE(transcript.find("; 208 36\n; 208 16\n; 208 5 0\n"), std::string::npos);
    // Each patch: the head to its mapped place, the measuring position, the
    // measurement and its read-out.
    for (int32_t i = 0; i < 24; ++i) {
        char move[64];
        std::snprintf(move, sizeof move, "; 208 0 0 %d %d\n; 208 4\n; 32\n; 6 9 1\n", int(sheet[size_t(i)].x),
                      int(sheet[size_t(i)].y));
        EXPECT_NE(transcript.find(move), std::string::npos) << i << "\n" << transcript;
    }

    cmsHANDLE it8 = SaveAndRead(chart.get(), "traverso.txt");
    ASSERT_NE(it8, nullptr) << saved;
    EXPECT_STREQ(cmsIT8GetProperty(it8, "INSTRUMENTATION"), "Traverso");
    const char* source = cmsIT8GetProperty(it8, "MEASUREMENT_SOURCE");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(std::string(source).rfind("Illumination=D50\tObserverAngle=", 0), 0u) << source;
    for (int32_t i = 0; i < 24; ++i) {
        EXPECT_NEAR(Field(it8, i, "LAB_L"), sheet[size_t(i)].lab[0], 0.005) << i;
        EXPECT_NEAR(Field(it8, i, "LAB_A"), sheet[size_t(i)].lab[1], 0.005) << i;
        EXPECT_NEAR(Field(it8, i, "LAB_B"), sheet[size_t(i)].lab[2], 0.005) << i;
    }
    cmsIT8Free(it8);
}

TEST_F(OrvikSimulatedRuns, OcelloMeasuresASpectralRowAsItsKeyIsPressed)
{
    OrvikSimConfig config;
    config.name = "Ocello 2";
    config.wantsWakeUp = true;
    OrvikSimulator ocello(sim, config);
    device = new TOrvikDevice(kOrvikOcello);
    ASSERT_EQ(device->Open(kMeasureReflectanceSpectrum, 2), kStatusOk);
    // The user puts the instrument on each patch and presses its key.
    std::vector<OrvikSimPatch> presses(6);
    for (size_t p = 0; p < presses.size(); ++p)
        for (size_t b = 0; b < 36; ++b)
            presses[p].spectrum[b] = 0.05 + 0.8 * std::exp(-std::pow((380.0 + 10.0 * b - 420.0 - 55.0 * p) / 60.0, 2));
    ocello.Update([&](OrvikSimConfig& c) { c.presses = presses; });
    const size_t opened = ocello.Commands().size();

    RunSetPtr chart(DataSetCreate(kColorSpkt, 6, 6));
    RunSetPtr reference(DataSetCreate(kColorLab, 6, 6));
    auto* dialog = new TReadOrvikDevDialog();
    g_runScript = [&](TDialog* d) {
        // "manual": only the instrument's key measures.
        auto* run = static_cast<TReadOrvikDevDialog*>(d);
        run->DelayChooser().SetSelection(4);
        d->ItemHit(nullptr, 11);
        RunToEnd(d, 400);
    };
    EXPECT_EQ(DeviceMeasureChart(dialog, device, "Ocello", nullptr, reference.get(), chart.get(), nullptr, nullptr),
              kStatusOk);
    dialog->Release();
    // Six key presses, each read out once as a spectrum.
    const std::string transcript = ocello.Commands().substr(opened);
    size_t readOuts = 0;
    for (size_t at = transcript.find("; 5 9 0\n"); at != std::string::npos; at = transcript.find("; 5 9 0\n", at + 1))
        ++readOuts;
    EXPECT_EQ(readOuts, 6u) << transcript;
    EXPECT_EQ(transcript.find("; 32\n"), std::string::npos);

    cmsHANDLE it8 = SaveAndRead(chart.get(), "ocello.txt");
    ASSERT_NE(it8, nullptr) << saved;
    EXPECT_STREQ(cmsIT8GetProperty(it8, "INSTRUMENTATION"), "Ocello");
    for (size_t b = 0; b < 36; b += 5) {
        const std::string field = "nm" + std::to_string(380 + 10 * b);
        for (int p = 0; p < 6; ++p)
            EXPECT_NEAR(Field(it8, p, field.c_str()), presses[size_t(p)].spectrum[b], 0.005) << field << " " << p;
    }
    cmsIT8Free(it8);
}

TEST_F(OrvikSimulatedRuns, OcelloSetupSendsTheConditionsAndShowsWhatTheInstrumentReports)
{
    OrvikSimConfig config;
    config.name = "Ocello 2";
    config.wantsWakeUp = true;
    config.illumination = 2, config.observer = 1, config.filter = 5;
    OrvikSimulator ocello(sim, config);
    device = new TOrvikDevice(kOrvikOcello);
    ASSERT_EQ(device->Open(kMeasureReflectance, 2), kStatusOk);
    const size_t opened = ocello.Commands().size();
    auto* setup = new TOrvikSetupDialog(device);
    const int32_t illumination = setup->GetIllumination(), observer = setup->GetObserver(), filter = setup->GetFilter();
    g_runScript = [](TDialog* d) {
        // What the instrument reports shows at once.
        EXPECT_EQ(d->GetItemValue(14), 1);
        EXPECT_EQ(d->GetItemValue(17), 1);
        EXPECT_EQ(d->GetItemValue(6), 1);
        d->ItemHit(nullptr, 13);
        d->ItemHit(nullptr, 4);
        MeasureClockSleep(1000);
        d->OnIdle(nullptr);
        d->ItemHit(nullptr, 1);
    };
    setup->RunModal(0, nullptr);
    setup->Release();
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "; 22 2 1 %d %d\n; 178 %d\n"  // the stored conditions
                  "; 7\n; 0\n"                    // a flush (the key read over), the instrument's
                  "; 22 2 1 3 1\n; 178 5\n"      // D50
                  "; 22 2 1 3 1\n; 178 2\n"      // the polarisation filter
                  "; 7\n; 0\n",                   // a second later
                  int(illumination), int(observer), int(filter));
    // The flush at the close queries the key once more, unless the query
    // before it was cut off by its short wait (a busy machine): then it reads
    // the rest of that answer and sends nothing.
    const std::string commands = CommandsSince(ocello, opened);
    EXPECT_TRUE(commands == expected || commands == std::string(expected) + "; 7\n") << commands;
}

// Patches passed with ">" keep their pale placeholders until a reading
// replaces them. At the end of the row the run takes the user back to the
// first of them and then asks only for those; a window closed before they
// are measured is no result.
TEST_F(OrvikSimulatedRuns, PatchesSkippedWithTheArrowAreAskedForBeforeTheRunEnds)
{
    device = new TOrvikDevice(kOrvikOcello);
    std::unique_ptr<OrvikSimulator> ocello;
    OrvikSimConfig config;
    config.name = "Ocello 2";
    config.wantsWakeUp = true;
    ocello = std::make_unique<OrvikSimulator>(sim, config);
    ASSERT_EQ(device->Open(kMeasureReflectanceSpectrum, 2), kStatusOk);
    std::vector<OrvikSimPatch> presses(6);
    for (size_t p = 0; p < presses.size(); ++p)
        for (size_t b = 0; b < 36; ++b) presses[p].spectrum[b] = 0.1 + 0.12 * double(p) + 0.001 * double(b);
    const auto runUntil = [](TDialog* d, const std::function<bool()>& done) {
        for (int i = 0; i < 400 && d->IsOpen() && !done(); ++i) d->OnIdle(nullptr);
        return done();
    };

    for (const bool measureSkipped : {false, true}) {
        SCOPED_TRACE(measureSkipped ? "the skipped patches measured" : "closed with patches skipped");
        // A fresh user: the key presses start again from the first reading.
        ocello.reset();
        config.presses = presses;
        ocello = std::make_unique<OrvikSimulator>(sim, config);
        RunSetPtr chart(DataSetCreate(kColorSpkt, 6, 6));
        RunSetPtr reference(DataSetCreate(kColorLab, 6, 6));
        std::vector<int32_t> returnedTo;
        auto* dialog = new TReadOrvikDevDialog();
        g_runScript = [&](TDialog* d) {
            auto* run = static_cast<TReadOrvikDevDialog*>(d);
            run->DelayChooser().SetSelection(4);
            d->ItemHit(nullptr, 11);
            // Patch 0 measured, 1 skipped, 2 measured, 3 skipped, 4 and 5
            // measured.
            ASSERT_TRUE(runUntil(d, [&] { return run->GetCurrent() == 1; }));
            d->ItemHit(nullptr, kMeasureItemForward);
            ASSERT_TRUE(runUntil(d, [&] { return run->GetCurrent() == 3; }));
            d->ItemHit(nullptr, kMeasureItemForward);
            ASSERT_TRUE(runUntil(d, [&] { return run->GetCurrent() < 4 || !d->IsOpen(); }));
            returnedTo.push_back(run->GetCurrent());
            if (!measureSkipped) {
                d->Close();
                return;
            }
            // After patch 1 the run passes over patch 2's reading.
            ASSERT_TRUE(runUntil(d, [&] { return run->GetCurrent() != 1 || !d->IsOpen(); }));
            returnedTo.push_back(run->GetCurrent());
            RunToEnd(d, 400);
        };
        const StatusCode result =
            DeviceMeasureChart(dialog, device, "Ocello", nullptr, reference.get(), chart.get(), nullptr, nullptr);
        dialog->Release();
        if (!measureSkipped) {
            EXPECT_EQ(returnedTo, (std::vector<int32_t>{1}));
            EXPECT_EQ(result, kStatusCancelled);
            EXPECT_EQ(DataSetGetAttribute(chart.get(), "INSTRUMENTATION", nullptr), nullptr);
            continue;
        }
        EXPECT_EQ(returnedTo, (std::vector<int32_t>{1, 3}));
        ASSERT_EQ(result, kStatusOk);
        EXPECT_STREQ(DataSetGetAttribute(chart.get(), "INSTRUMENTATION", nullptr), "Ocello");
        // The readings in the order they were taken: 0, 2, 4, 5, then 1 and 3.
        const int32_t order[6] = {0, 2, 4, 5, 1, 3};
        for (int32_t k = 0; k < 6; ++k) {
            Spectrum stored{};
            ASSERT_EQ(DataSetGetValues(chart.get(), order[k], stored.data()), kStatusOk);
            for (size_t b = 0; b < 36; b += 7)
                EXPECT_NEAR(stored[b], presses[size_t(k)].spectrum[b], 0.005) << order[k] << " " << b;
        }
    }
}

// The Ocello unplugged in the middle of a chart run: the next poll finds its
// line gone and the window says the instrument is not found, without waiting
// for Start; it stores nothing more and keeps the patch it waits for. Start
// then says the same, not a serial-line fault.
TEST_F(OrvikSimulatedRuns, AnOcelloUnpluggedMidRunIsSaidWithoutStart)
{
    OrvikSimConfig config;
    config.name = "Ocello 2";
    config.wantsWakeUp = true;
    std::vector<OrvikSimPatch> presses(2);
    for (size_t p = 0; p < presses.size(); ++p) presses[p].spectrum.fill(0.2 + 0.3 * double(p));
    config.presses = presses;
    OrvikSimulator ocello(sim, config);
    device = new TOrvikDevice(kOrvikOcello);
    ASSERT_EQ(device->Open(kMeasureReflectanceSpectrum, 2), kStatusOk);
    RunSetPtr chart(DataSetCreate(kColorSpkt, 6, 6));
    RunSetPtr reference(DataSetCreate(kColorLab, 6, 6));
    const std::string lost = LangGetString(kStatusInstrumentNotFound);
    const auto infoText = [](TDialog* d) {
        char text[512] = {};
        d->GetItemText(kMeasureItemInfo, text, sizeof text);
        return std::string(text);
    };
    auto* dialog = new TReadOrvikDevDialog();
    g_runScript = [&](TDialog* d) {
        auto* run = static_cast<TReadOrvikDevDialog*>(d);
        run->DelayChooser().SetSelection(4);
        d->ItemHit(nullptr, 11);
        const auto runUntil = [&](const std::function<bool()>& done) {
            for (int i = 0; i < 400 && d->IsOpen() && !done(); ++i) d->OnIdle(nullptr);
            return done();
        };
        ASSERT_TRUE(runUntil([&] { return run->GetCurrent() == 2; }));
        sim.Unplug();
        ASSERT_TRUE(runUntil([&] { return run->InstrumentLost(); }));
        EXPECT_EQ(infoText(d), lost);
        EXPECT_EQ(run->GetCurrent(), 2);
        EXPECT_EQ(run->FirstUnmeasured(), 2);
        d->SetItemText(kMeasureItemInfo, "");
        d->ItemHit(nullptr, kMeasureItemStart);
        ASSERT_TRUE(runUntil([&] { return !infoText(d).empty(); }));
        EXPECT_EQ(infoText(d), lost);
        EXPECT_EQ(run->FirstUnmeasured(), 2);
        d->Close();
    };
    EXPECT_EQ(DeviceMeasureChart(dialog, device, "Ocello", nullptr, reference.get(), chart.get(), nullptr, nullptr),
              kStatusCancelled);
    dialog->Release();
}

// The Ocello unplugged in the middle of a run and plugged in again, in the
// window's own event loop: the window says the instrument is not found and
// waits; plugged in again (its line back where the port map leads), Start
// opens the line anew and the run measures the patch it waited for.
TEST_F(OrvikSimulatedRuns, AnOcelloPluggedInAgainGoesOnAtStart)
{
    OrvikSimConfig config;
    config.name = "Ocello 2";
    config.wantsWakeUp = true;
    std::vector<OrvikSimPatch> presses(3);
    for (size_t p = 0; p < presses.size(); ++p) presses[p].spectrum.fill(0.2 + 0.2 * double(p));
    config.presses = {presses[0], presses[1]};
    OrvikSimulator ocello(sim, config);
    device = new TOrvikDevice(kOrvikOcello);
    ASSERT_EQ(device->Open(kMeasureReflectanceSpectrum, 2), kStatusOk);
    RunSetPtr chart(DataSetCreate(kColorSpkt, 6, 6));
    RunSetPtr reference(DataSetCreate(kColorLab, 6, 6));
    const std::string lost = LangGetString(kStatusInstrumentNotFound);
    PtySimulator again;
    ASSERT_TRUE(again.Ready());
    std::unique_ptr<OrvikSimulator> back;

    // The steps of the user, each taken once the window shows the state the
    // one before waits for; the window's own timer runs the measurement.
    UiSetRunModalHook(nullptr);
    auto* dialog = new TReadOrvikDevDialog();
    enum { kMeasuringTwo, kSaidLost, kMeasuringAgain, kDone } step = kMeasuringTwo;
    std::string saidWhileLost;
    int ticks = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!dialog->IsOpen()) return;
        char info[512] = {};
        dialog->GetItemText(kMeasureItemInfo, info, sizeof info);
        if (++ticks > 2400) {
            ADD_FAILURE() << "the run got no further than step " << step << ": " << info;
            dialog->Close();
            return;
        }
        switch (step) {
        case kMeasuringTwo:
            if (ticks == 1) {
                dialog->DelayChooser().SetSelection(4);
                dialog->ItemHit(nullptr, 11);
            }
            if (dialog->IsMeasured(1)) {
                sim.Unplug();
                step = kSaidLost;
            }
            break;
        case kSaidLost:
            if (dialog->InstrumentLost()) {
                saidWhileLost = info;
                // Only the trigger after Start takes this reading.
                config.presses = {presses[2]};
                config.pollsBetweenPresses = 1000;
                back = std::make_unique<OrvikSimulator>(again, config);
                ports.Map(2, again.SlavePath());
                dialog->ItemHit(nullptr, kMeasureItemStart);
                step = kMeasuringAgain;
            }
            break;
        case kMeasuringAgain:
            if (dialog->IsMeasured(2)) {
                step = kDone;
                dialog->Close();
            }
            break;
        case kDone: break;
        }
    });
    user.start(25);
    EXPECT_EQ(DeviceMeasureChart(dialog, device, "Ocello", nullptr, reference.get(), chart.get(), nullptr, nullptr),
              kStatusCancelled);
    user.stop();
    EXPECT_EQ(step, kDone);
    EXPECT_EQ(saidWhileLost, lost);
    EXPECT_FALSE(dialog->InstrumentLost());
    dialog->Release();
    for (int32_t patch = 0; patch < 3; ++patch) {
        Spectrum stored{};
        ASSERT_EQ(DataSetGetValues(chart.get(), patch, stored.data()), kStatusOk);
        EXPECT_NEAR(stored[10], presses[size_t(patch)].spectrum[10], 0.005) << patch;
    }
    back.reset();
}
