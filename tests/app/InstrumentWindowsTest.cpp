// The instrument windows over the real instrument library, opened with
// dlopen as the program opens it, and its pseudo-terminal and SDK
// simulators: the configuration window (modal, answered through the
// modal-run hook) and the spot-measurement window (modeless).
// Built where the instrument library and its simulators are, the sanitized
// tree included.
#ifdef VANTARIS_HAVE_INSTRUMENT_WINDOW_TESTS
#include "AppearanceTestSupport.h"
#include "DocumentTestSupport.h"

#include "app/AppReceivers.h"
#include "app/MeasuringHost.h"
#include "app/documents/VSColorDialog.h"
#include "app/instruments/DeviceConfigDialog.h"
#include "app/instruments/DeviceSettings.h"
#include "app/instruments/InstrumentReceivers.h"
#include "app/instruments/SpotMeasureDialog.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/LogChannels.h"
#include "imageio/ImageDocumentServices.h"
#include "measuring/KeloMeasuring.h"
#include "sim/LumivisSim.h"
#include "sim/OrvikSimulator.h"
#include "sim/PtySimulator.h"
#include "sim/QP4Simulator.h"
#include "sim/SimPorts.h"
#include "support/IdlePaints.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/Windows/MainObj.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Qt's services with a clock the test steps and a hook in the message pump,
// which the search runs from its progress callback.
class InstrumentServices : public DocumentTestServices {
public:
    uint64_t TickCount() override { return now; }
    void PumpMessages() override
    {
        ++pumps;
        if (onPump) onPump();
        DocumentTestServices::PumpMessages();
    }
    // Near the 32-bit wrap of a millisecond count.
    uint64_t now = (uint64_t{1} << 32) - 500;
    int32_t pumps = 0;
    std::function<void()> onPump;
};

// Counts the announcements of changed instrument settings.
class SettingsListener : public TKelObject {
public:
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override
    {
        if (commandCode == 1028) ++announcements;
        return TKelObject::DoCommand(event, commandCode);
    }
    int32_t announcements = 0;
};

// An application object that does not restrict the instrument list.
class OpenListMain : public TKVSMainObj {
public:
    int32_t ReservedMainQuery() override { return 0; }
};

std::function<int32_t(TDeviceConfigDlg*)> g_modal;
int32_t RunHook(TDialog* dialog)
{
    auto* config = dynamic_cast<TDeviceConfigDlg*>(dialog);
    return config != nullptr && g_modal ? g_modal(config) : 0;
}

std::string ModuleNameAt(TDeviceConfigDlg* dialog, int32_t entry)
{
    TDeviceModuleInterface* module = dialog->Instruments().GetModuleAt(entry);
    return module != nullptr ? module->GetModuleName() : "";
}

class InstrumentWindows : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        static const StatusCode attached = [] {
            AppSetMeasuringLibPath(VANTARIS_MEASURING_LIB);
            return AppAttachMeasuringLib(KelGetFirstObject(), kAppMeasuringLibVersion, ComponentGetManager());
        }();
        ASSERT_EQ(attached, kStatusOk);
        AppInstallInstrumentReceivers();
        SpotResetClocks();
        previousHook_ = UiSetRunModalHook(RunHook);
        LumivisSimReset("Lumivis", (1u << 1) | (1u << 2) | (1u << 4));
        ASSERT_TRUE(sim_.Ready());
        ports_.Map(2, sim_.SlavePath());
    }
    void TearDown() override
    {
        g_modal = nullptr;
        UiSetRunModalHook(previousHook_);
        CloseAllDocumentWindows();
        for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
            if (auto* spot = dynamic_cast<TVSSpotMeasureDlg*>(object); spot != nullptr && spot->IsOpen()) spot->Close();
        AppFixture::TearDown();
    }
    static void Store(const char* name, int32_t mode, int32_t port, bool found)
    {
        ASSERT_EQ(DeviceSetSettings(name, mode, port, found), kStatusOk);
    }
    static std::string StoredName() { return PListGetString(UiMainPrefs(), "DeviceName", ""); }
    static int32_t StoredMode() { return PListGetInt(UiMainPrefs(), "DeviceMode", -1); }

    InstrumentServices services_;
    UiRunModalHook previousHook_ = nullptr;
    SimPorts ports_;
    PtySimulator sim_;
};

TEST_F(InstrumentWindows, ListsOnlyTheListedModulesAndFallsBackToTheDotrel)
{
    // A stored instrument the restricted list does not offer.
    Store("DeviceDTP41", 3, 4, true);
    std::vector<std::string> names;
    g_modal = [&](TDeviceConfigDlg* dialog) {
        for (int32_t entry = 1; entry <= dialog->Instruments().Count(); ++entry)
            names.push_back(ModuleNameAt(dialog, entry));
        EXPECT_EQ(ModuleNameAt(dialog, dialog->GetSelectedIndex()), "DeviceDotrel");
        EXPECT_EQ(dialog->GetSearchState(), 0);
        EXPECT_FALSE(dialog->IsSearchPending());
        // The ports: AUTO and COM1..COM8, COM4 selected; not used by the Dotrel.
        EXPECT_EQ(dialog->Ports().Count(), 9);
        EXPECT_EQ(dialog->Ports().GetSelection(), 5);
        EXPECT_FALSE(dialog->IsItemWindowEnabled(4));
        EXPECT_TRUE(dialog->IsItemWindowEnabled(3));
        EXPECT_FALSE(dialog->IsItemWindowEnabled(10));
        char text[64] = {};
        dialog->GetItemText(6, text, sizeof text);
        EXPECT_STREQ(text, "Unknown");
        return 0;
    };
    EXPECT_EQ(AppRunTool(AppTool::InstrumentConfiguration), kStatusOk);
    const std::vector<std::string> listed = {"DeviceDotrel",        "DeviceLvDisplayCRT",  "DeviceLvDisplayLCD",
                                             "DeviceOrvikFalcora",  "DeviceOrvikKVT",      "DeviceOrvikOcello",
                                             "DeviceOrvikTabloria", "DeviceOrvikTraverso", "DeviceOrvikTraversoT",
                                             "DeviceVD2000",        "DeviceVisoraQP4"};
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, listed);
    EXPECT_EQ(StoredName(), "DeviceDotrel");
    EXPECT_FALSE(DeviceGetFound());
    EXPECT_EQ(PListGetInt(UiMainPrefs(), "SerialPortSelection", -1), 4);
}

TEST_F(InstrumentWindows, AnApplicationThatDoesNotRestrictTheListShowsEveryModule)
{
    main_.reset();
    main_ = std::make_unique<OpenListMain>();
    main_->LoadPrefs();
    Store("DeviceDTP41", 0, 0, false);
    int32_t count = 0;
    std::string selected;
    g_modal = [&](TDeviceConfigDlg* dialog) {
        count = dialog->Instruments().Count();
        selected = ModuleNameAt(dialog, dialog->GetSelectedIndex());
        // The X-Rite 41 sits on a serial port.
        EXPECT_TRUE(dialog->IsItemWindowEnabled(4));
        return 0;
    };
    EXPECT_EQ(RunDeviceConfigDialog(), kStatusOk);
    EXPECT_EQ(count, 21);
    EXPECT_EQ(selected, "DeviceDTP41");
    EXPECT_EQ(DeviceGetListedOnly(), 0);
    DeviceSetListedOnly(1, true);
}

TEST_F(InstrumentWindows, AModeTheInstrumentCannotMeasureFallsBackInTheFixedOrder)
{
    TDeviceModuleInterface* module = nullptr;
    ASSERT_EQ(AppCreateDeviceModule("DeviceOrvikOcello", &module), kStatusOk);
    TDevice* device = module->CreateDevice();
    ASSERT_NE(device, nullptr);
    // Precondition: the hand-held cannot transmit.
    ASSERT_NE(device->CheckMode(kMeasureTransmission), kStatusOk);
    ASSERT_NE(device->CheckMode(kMeasureTransmissionSpectrum), kStatusOk);
    int32_t expected = -1;
    for (int32_t mode : {3, 0, 4, 1, 5, 2})
        if (expected < 0 && device->CheckMode(mode) == kStatusOk) expected = mode;
    device->Release();
    module->Release();

    Store("DeviceOrvikOcello", kMeasureTransmissionSpectrum, 2, false);
    g_modal = [&](TDeviceConfigDlg* dialog) {
        EXPECT_EQ(dialog->GetMode(), expected);
        EXPECT_FALSE(dialog->IsItemWindowEnabled(9));
        EXPECT_TRUE(dialog->IsItemWindowEnabled(7));
        EXPECT_EQ(dialog->GetItemValue(7), 1);
        EXPECT_EQ(dialog->GetItemValue(9), 0);
        return 0;
    };
    EXPECT_EQ(RunDeviceConfigDialog(), kStatusOk);
    EXPECT_EQ(StoredMode(), expected);
    EXPECT_EQ(StoredName(), "DeviceOrvikOcello");
}

TEST_F(InstrumentWindows, AltAtConstructionResetsTheInstrument)
{
    Store("DeviceVD2000", 4, 3, true);
    services_.alt = true;
    {
        TDeviceConfigDlg dialog;
        EXPECT_EQ(StoredName(), "DeviceOrvikFalcora");
        EXPECT_EQ(StoredMode(), 0);
        EXPECT_EQ(PListGetInt(UiMainPrefs(), "SerialPortSelection", -1), 0);
        EXPECT_FALSE(DeviceGetFound());
    }
    services_.alt = false;
    Store("DeviceVD2000", 4, 3, true);
    TDeviceConfigDlg dialog;
    EXPECT_EQ(StoredName(), "DeviceVD2000");
}

TEST_F(InstrumentWindows, AFoundInstrumentIsSearchedAgainOnTheFirstTick)
{
    OrvikSimConfig config;
    config.name = "Ocello 2";
    config.wantsWakeUp = true;
    OrvikSimulator ocello(sim_, config);
    Store("DeviceOrvikOcello", 0, 2, true);
    SettingsListener listener;
    g_modal = [&](TDeviceConfigDlg* dialog) {
        EXPECT_TRUE(dialog->IsSearchPending());
        char text[64] = {};
        dialog->GetItemText(6, text, sizeof text);
        EXPECT_STREQ(text, "Searching...");
        const int32_t before = listener.announcements;
        const int32_t draws = dialog->Progress().GetDrawCount();
        dialog->DialogProc(kWmTimer, 1, 0);
        EXPECT_FALSE(dialog->IsSearchPending());
        EXPECT_EQ(dialog->GetSearchState(), 2);
        EXPECT_GT(dialog->Progress().GetDrawCount(), draws);
        EXPECT_GT(listener.announcements, before);
        dialog->GetItemText(6, text, sizeof text);
        EXPECT_STREQ(text, "OK");
        // A second tick searches nothing.
        const std::string commands = ocello.Commands();
        dialog->DialogProc(kWmTimer, 1, 0);
        EXPECT_EQ(ocello.Commands(), commands);
        return 0;
    };
    EXPECT_EQ(RunDeviceConfigDialog(), kStatusOk);
    EXPECT_TRUE(DeviceGetFound());
    EXPECT_EQ(PListGetInt(UiMainPrefs(), "SerialPortSelection", -1), 2);
}

TEST_F(InstrumentWindows, StopEndsASearchAndClosingWaitsForIt)
{
    // Nothing answers on COM1..COM8: the search walks every port.
    ports_.Map(2, "/nonexistent/com2");
    Store("DeviceOrvikOcello", 0, 0, false);
    TDeviceConfigDlg* running = nullptr;
    int32_t steps = 0;
    bool stillOpenAfterClose = false;
    services_.onPump = [&] {
        if (running == nullptr || !running->IsSearching()) return;
        switch (++steps) {
        case 1: running->ItemHit(nullptr, 4); break;                // ignored
        case 2: running->DialogProc(kWmSysCommand, kScClose, 0); break; // swallowed
        case 3:
            running->Close();                                      // deferred
            stillOpenAfterClose = running->IsOpen();
            break;
        default: break;
        }
    };
    StatusCode searchStatus = kStatusOk;
    g_modal = [&](TDeviceConfigDlg* dialog) {
        running = dialog;
        searchStatus = dialog->SearchInstrument();
        running = nullptr;
        EXPECT_FALSE(dialog->IsSearching());
        EXPECT_FALSE(dialog->IsOpen());
        return 0;
    };
    EXPECT_EQ(RunDeviceConfigDialog(), kStatusOk);
    EXPECT_GE(steps, 3);
    EXPECT_TRUE(stillOpenAfterClose);
    // Closing cancels the search.
    EXPECT_EQ(searchStatus, kStatusCancelled);
    EXPECT_FALSE(DeviceGetFound());
}

TEST_F(InstrumentWindows, StopCancelsTheSearch)
{
    ports_.Map(2, "/nonexistent/com2");
    Store("DeviceVisoraQP4", 0, 0, false);
    TDeviceConfigDlg* running = nullptr;
    services_.onPump = [&] {
        if (running != nullptr && running->IsSearching()) running->ItemHit(nullptr, 10);
    };
    g_modal = [&](TDeviceConfigDlg* dialog) {
        running = dialog;
        EXPECT_NE(dialog->SearchInstrument(), kStatusOk);
        running = nullptr;
        EXPECT_TRUE(dialog->Progress().IsCancelled());
        EXPECT_EQ(dialog->GetSearchState(), 1);
        return 0;
    };
    EXPECT_EQ(RunDeviceConfigDialog(), kStatusOk);
}

TEST_F(InstrumentWindows, TheGenericSearchFindsAQP4AtItsOneRate)
{
    // The QP4 answers on COM2 only, at the search's first rate (each rate
    // it passes over stays silent for a whole time-out of the library's own
    // clock); COM1 and COM3..COM8 lead nowhere. Choosing AUTO in the port
    // chooser searches: the ports in turn, then the rates on each.
    QP4SimConfig config;
    config.speed = B9600;
    QP4Simulator qp4(sim_, config);
    Store("DeviceVisoraQP4", 0, 0, false);
    std::vector<uint32_t> progress;
    TDeviceConfigDlg* running = nullptr;
    services_.onPump = [&] {
        if (running != nullptr && running->IsSearching()) progress.push_back(running->Progress().GetValue());
    };
    g_modal = [&](TDeviceConfigDlg* dialog) {
        running = dialog;
        EXPECT_EQ(dialog->ItemHit(nullptr, 4), kStatusOk);
        running = nullptr;
        EXPECT_EQ(dialog->GetSearchState(), 2);
        char text[64] = {};
        dialog->GetItemText(6, text, sizeof text);
        EXPECT_STREQ(text, "OK");
        return 0;
    };
    EXPECT_EQ(RunDeviceConfigDialog(), kStatusOk);
    // Found, and the port choice stays AUTO: the library keeps where.
    EXPECT_TRUE(DeviceGetFound());
    EXPECT_EQ(PListGetInt(UiMainPrefs(), "SerialPortSelection", -1), 0);
    EXPECT_NE(qp4.Commands().find("R"), std::string::npos) << qp4.Commands();
    termios line{};
    ASSERT_TRUE(sim_.LineSettings(&line));
    EXPECT_EQ(cfgetispeed(&line), speed_t(B9600));
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

// The configuration window during a search and after it, and the spot
// window, as stored pictures (tests/app/data).
TEST_F(InstrumentWindows, ScreenshotsOfTheConfigurationWindow)
{
    QP4SimConfig config;
    config.speed = B9600;
    QP4Simulator qp4(sim_, config);
    Store("DeviceVisoraQP4", 0, 0, false);
    TDeviceConfigDlg* running = nullptr;
    bool shotDuringSearch = false;
    services_.onPump = [&] {
        if (running == nullptr || !running->IsSearching() || shotDuringSearch) return;
        shotDuringSearch = true;
        EXPECT_TRUE(appearance_test::LooksAsStored(running, "834-searching.png"));
    };
    g_modal = [&](TDeviceConfigDlg* dialog) {
        running = dialog;
        EXPECT_EQ(dialog->ItemHit(nullptr, 4), kStatusOk);
        running = nullptr;
        QApplication::processEvents();
        EXPECT_TRUE(appearance_test::LooksAsStored(dialog, "834-found.png"));
        IdlePaintCounter counter;
        EXPECT_LE(counter.IdleFor(2000)[UiWidgetOfHandle(dialog->GetWindow())], IdlePaintCounter::kHandful)
            << "painted while idle";
        return 0;
    };
    EXPECT_EQ(RunDeviceConfigDialog(), kStatusOk);
    EXPECT_TRUE(shotDuringSearch);
}

// The window follows a resize as the program's other resizable windows do:
// the instrument chooser, the progress bar and the state line take the new
// width, Stop keeps to the right edge, Close to the bottom right corner, the
// background picture fills the window; it never gets smaller than it
// opened. Its Close button ends it the way its close box does, with the
// settings stored.
TEST_F(InstrumentWindows, TheWindowStretchesAndItsCloseButtonEndsIt)
{
    Store("DeviceDotrel", 0, 0, false);
    constexpr int kCloseItem = 13;
    bool closed = false;
    SettingsListener listener;
    g_modal = [&](TDeviceConfigDlg* dialog) {
        QWidget* window = UiWidgetOfHandle(dialog->GetWindow());
        const auto* close = qobject_cast<QPushButton*>(UiWidgetOfHandle(dialog->GetItemWindow(kCloseItem)));
        if (window == nullptr || close == nullptr) {
            ADD_FAILURE() << "no window or no Close button";
            return 0;
        }
        EXPECT_EQ(close->text(), "Close");
        const auto rect = [&](int16_t item) {
            GfxRect r{};
            dialog->GetItemRect(item, &r);
            return r;
        };
        std::vector<GfxRect> before;
        for (int16_t item = 1; item <= kCloseItem; ++item) before.push_back(rect(item));
        const QSize opened = window->size();
        const QRgb corner = window->grab().toImage().pixel(opened.width() - 3, opened.height() - 3);

        const int dw = 120, dh = 60;
        window->resize(opened + QSize(dw, dh));
        QApplication::processEvents();
        const struct {
            int16_t item;
            int left, right, top, bottom;  // how far each edge moved
        } follow[] = {
            {1, 0, 0, 0, 0},   {2, 0, 0, 0, 0},   {3, 0, dw, 0, 0},  {4, 0, 0, 0, 0},
            {5, 0, dw, 0, 0},  {6, 0, dw, 0, 0},  {7, 0, 0, 0, 0},   {9, 0, 0, 0, 0},
            {10, dw, dw, 0, 0}, {11, 0, 0, 0, 0}, {12, 0, dw, 0, dh}, {kCloseItem, dw, dw, dh, dh},
        };
        for (const auto& f : follow) {
            SCOPED_TRACE(f.item);
            const GfxRect was = before[static_cast<size_t>(f.item - 1)], now = rect(f.item);
            EXPECT_EQ(now.left - was.left, f.left);
            EXPECT_EQ(now.right - was.right, f.right);
            EXPECT_EQ(now.top - was.top, f.top);
            EXPECT_EQ(now.bottom - was.bottom, f.bottom);
        }
        // The picture's bottom corner, scaled: the same shade within rounding.
        const QImage grown = window->grab().toImage();
        const QRgb grownCorner = grown.pixel(grown.width() - 3, grown.height() - 3);
        EXPECT_NEAR(qRed(grownCorner), qRed(corner), 2);
        EXPECT_NEAR(qGreen(grownCorner), qGreen(corner), 2);
        EXPECT_NEAR(qBlue(grownCorner), qBlue(corner), 2);

        window->resize(100, 100);
        QApplication::processEvents();
        EXPECT_EQ(window->size(), opened);

        QTest::mouseClick(UiWidgetOfHandle(dialog->GetItemWindow(kCloseItem)), Qt::LeftButton);
        closed = !dialog->IsOpen();
        return 0;
    };
    const int32_t before = listener.announcements;
    EXPECT_EQ(RunDeviceConfigDialog(), kStatusOk);
    EXPECT_TRUE(closed);
    EXPECT_GT(listener.announcements, before);
    EXPECT_EQ(StoredName(), "DeviceDotrel");
}

TEST_F(InstrumentWindows, OnlyRegisteredInstrumentModulesAreMade)
{
    TDeviceModuleInterface* module = reinterpret_cast<TDeviceModuleInterface*>(1);
    // A component of another category: never an instrument module.
    EXPECT_EQ(AppCreateDeviceModule(kLogInfoComponent, &module), kStatusDeviceNotFound);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(AppCreateDeviceModule("NoSuchModule", &module), kStatusDeviceNotFound);
    Store(kLogInfoComponent, 0, 0, false);
    SpotDevice spot;
    EXPECT_EQ(spot.Open(nullptr, 0, 0), kStatusDeviceNotFound);
    EXPECT_EQ(spot.device, nullptr);
    EXPECT_EQ(AppGetPortName(0), std::string("AUTO"));
}

// ---- Spot measurement ----------------------------------------------------

class SpotMeasurement : public InstrumentWindows {
protected:
    TVSSpotMeasureDlg* OpenSpot()
    {
        EXPECT_EQ(AppRunTool(AppTool::HandyMeasure), kStatusOk);
        for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
            if (auto* spot = dynamic_cast<TVSSpotMeasureDlg*>(object); spot != nullptr && spot->IsOpen()) return spot;
        return nullptr;
    }
    TTestChartDialog* Front(ColorDataType space)
    {
        TTestChartDialog* window = OpenWindowOn(MakeLabDocument(2, 2, space), "Target");
        window->Activate();
        KelDispatchCommand(nullptr, 400, 0);
        return window;
    }
    // A hand-held Ocello on COM2, configured for reflection.
    OrvikSimulator& Ocello()
    {
        OrvikSimConfig config;
        config.name = "Ocello 2";
        config.wantsWakeUp = true;
        ocello_ = std::make_unique<OrvikSimulator>(sim_, config);
        Store("DeviceOrvikOcello", kMeasureReflectance, 2, true);
        return *ocello_;
    }
    void TearDown() override
    {
        InstrumentWindows::TearDown();
        ocello_.reset();
    }
    // Opens the window on the Lumivis hand-held, the library's own prompt to
    // calibrate on the white reference answered with OK.
    TVSSpotMeasureDlg* OpenSpotOnTheWhiteReference()
    {
        QTimer answer;
        answer.setInterval(50);
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->accept();
        });
        answer.start();
        TVSSpotMeasureDlg* spot = OpenSpot();
        answer.stop();
        return spot;
    }
    void Tick(TVSSpotMeasureDlg* spot, uint64_t ms = 1000)
    {
        services_.now += ms;
        spot->DialogProc(kWmTimer, 1, 0);
    }
    // Ticks a second at a time until the window has done what the test
    // waits for (a bounded number of polls). The instrument library runs on
    // its own clock at real time: a key answer a busy machine delivers after
    // one poll's wait is read by the next poll.
    bool TickUntil(TVSSpotMeasureDlg* spot, const std::function<bool()>& done)
    {
        for (int tick = 0; tick < 10 && !done(); ++tick) Tick(spot);
        return done();
    }
    std::unique_ptr<OrvikSimulator> ocello_;
};

TEST_F(SpotMeasurement, LabReadingsArriveConvertedOnceASecond)
{
    OrvikSimulator& ocello = Ocello();
    TTestChartDialog* xyzWindow = Front(kColorXYZ);
    TVSSpotMeasureDlg* spot = OpenSpot();
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->GetOpenStatus(), kStatusOk);
    EXPECT_FALSE(spot->IsSpectral());
    KelDispatchCommand(nullptr, 400, 0);
    ASSERT_EQ(spot->GetTarget(), xyzWindow);
    char text[300] = {};
    spot->GetItemText(3, text, sizeof text);
    EXPECT_STREQ(text, "Target (XYZ)");
    EXPECT_EQ(spot->ItemHit(nullptr, 1), kStatusCancelled);

    THandleColor* document = xyzWindow->GetDocument();
    const int32_t before = document->GetCount();
    ocello.PressKey(1);
    ASSERT_TRUE(TickUntil(spot, [&] { return document->GetCount() == before + 1; }));
    double expected[3];
    const double lab[3] = {52.5, -3.25, 14.0};
    ASSERT_EQ(ColorConvertCIE(kColorLab, lab, kColorXYZ, expected), kStatusOk);
    const std::vector<double> got = ColorOf(document, before);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 1e-4);

    // A second poll within the second answers "not ready" and reads nothing.
    ocello.PressKey(1);
    services_.now += 400;
    EXPECT_EQ(spot->Device().Poll(), kStatusSpotNotReady);
    Tick(spot, 10);
    EXPECT_EQ(document->GetCount(), before + 1);
    EXPECT_TRUE(TickUntil(spot, [&] { return document->GetCount() == before + 2; }));

    // The target goes with its window; readings then only reach the log.
    xyzWindow->SetModified(false);
    xyzWindow->Close();
    KelDispatchCommand(nullptr, 400, 0);
    EXPECT_EQ(spot->GetTarget(), nullptr);
    spot->GetItemText(3, text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(SpotMeasurement, APressWhoseKeyAnswerIsCutOffIsTakenAtTheNextPoll)
{
    // The key answer that reports the press stalls after its first byte for
    // longer than the key query waits; the rest comes before the next poll.
    OrvikSimulator& ocello = Ocello();
    ocello.Update([](OrvikSimConfig& c) { c.pressAnswerPauseMs = 600; });
    TTestChartDialog* labWindow = Front(kColorLab);
    TVSSpotMeasureDlg* spot = OpenSpot();
    ASSERT_NE(spot, nullptr);
    KelDispatchCommand(nullptr, 400, 0);
    ASSERT_EQ(spot->GetTarget(), labWindow);
    THandleColor* document = labWindow->GetDocument();
    const int32_t before = document->GetCount();
    ocello.PressKey(1);
    Tick(spot);
    EXPECT_EQ(document->GetCount(), before);
    Tick(spot);
    ASSERT_EQ(document->GetCount(), before + 1);
    const std::vector<double> got = ColorOf(document, before);
    const double lab[3] = {52.5, -3.25, 14.0};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[size_t(i)], lab[i], 1e-4);
    // The press is taken once.
    Tick(spot);
    Tick(spot);
    EXPECT_EQ(document->GetCount(), before + 1);
    labWindow->SetModified(false);
}

TEST_F(SpotMeasurement, ScreenshotOfTheSpotWindow)
{
    Ocello();
    TTestChartDialog* labWindow = Front(kColorLab);
    TVSSpotMeasureDlg* spot = OpenSpot();
    ASSERT_NE(spot, nullptr);
    KelDispatchCommand(nullptr, 400, 0);
    ASSERT_EQ(spot->GetTarget(), labWindow);
    QApplication::processEvents();
    EXPECT_TRUE(appearance_test::LooksAsStored(spot, "881-spot.png"));
    IdlePaintCounter counter;
    EXPECT_LE(counter.IdleFor(2000)[UiWidgetOfHandle(spot->GetWindow())], IdlePaintCounter::kHandful)
        << "painted while idle";
}

TEST_F(SpotMeasurement, AnRgbDocumentIsNeverATargetAndTheReadingIsLogged)
{
    OrvikSimulator& ocello = Ocello();
    TTestChartDialog* rgbWindow = Front(kColorRGB);
    TVSSpotMeasureDlg* spot = OpenSpot();
    ASSERT_NE(spot, nullptr);
    KelDispatchCommand(nullptr, 400, 0);
    EXPECT_EQ(spot->GetTarget(), nullptr);
    const int32_t before = rgbWindow->GetDocument()->GetCount();
    std::string logged;
    LogSetChannel(0, [](void* user, const char* text) { *static_cast<std::string*>(user) += text; }, &logged);
    ocello.PressKey(1);
    TickUntil(spot, [&] { return logged.find("no colour document") != std::string::npos; });
    LogSetChannel(0, nullptr, nullptr);
    EXPECT_EQ(rgbWindow->GetDocument()->GetCount(), before);
    EXPECT_FALSE(spot->Device().IsReady());
    EXPECT_NE(logged.find("no colour document"), std::string::npos) << logged;
}

// In a standard chart's form every patch has the chart's device values of
// its sample number; a reading has none, so the chart does not take it, and
// the log says so rather than the reading vanishing unseen.
// A picture takes no patches, whatever its colours: a Lab picture in front
// is offered to no reading (the chart before it stays the target, else there
// is none and the reading goes to the log), where it would refuse the
// reading with nothing but a line in the log.
TEST_F(SpotMeasurement, APictureIsNeverATarget)
{
    OrvikSimulator& ocello = Ocello();
    ImageInstallDocumentImageOps();
    auto* picture = new THandlePict;
    ASSERT_EQ(picture->Create(8, 6, 0, kColorLab), kStatusOk);
    picture->SetModified(0);
    TTestChartDialog* pictureWindow = OpenWindowOn(picture, "Picture");
    pictureWindow->Activate();
    KelDispatchCommand(nullptr, 400, 0);
    TVSSpotMeasureDlg* spot = OpenSpot();
    ASSERT_NE(spot, nullptr);
    KelDispatchCommand(nullptr, 400, 0);
    EXPECT_EQ(spot->GetTarget(), nullptr);
    char text[300] = {};
    spot->GetItemText(3, text, sizeof text);
    EXPECT_STREQ(text, "");
    std::string logged;
    LogSetChannel(0, [](void* user, const char* text) { *static_cast<std::string*>(user) += text; }, &logged);
    ocello.PressKey(1);
    TickUntil(spot, [&] { return logged.find("no colour document") != std::string::npos; });
    EXPECT_EQ(picture->GetCount(), 48);
    EXPECT_NE(logged.find("no colour document"), std::string::npos) << logged;

    // A chart in front becomes the target and keeps it when the picture
    // comes to the front again.
    TTestChartDialog* chart = Front(kColorLab);
    ASSERT_EQ(spot->GetTarget(), chart);
    pictureWindow->Activate();
    KelDispatchCommand(nullptr, 400, 0);
    EXPECT_EQ(spot->GetTarget(), chart);
    const int32_t before = chart->GetDocument()->GetCount();
    ocello.PressKey(1);
    TickUntil(spot, [&] { return chart->GetDocument()->GetCount() == before + 1; });
    LogSetChannel(0, nullptr, nullptr);
    EXPECT_EQ(chart->GetDocument()->GetCount(), before + 1);
    EXPECT_EQ(picture->GetCount(), 48);
    EXPECT_EQ(logged.find("did not take"), std::string::npos) << logged;
    chart->SetModified(false);
}

TEST_F(SpotMeasurement, AChartInAStandardFormTakesNoReadingAndTheLogSaysSo)
{
    MessageBoxes boxes;
    OrvikSimulator& ocello = Ocello();
    TTestChartDialog* chartWindow = Front(kColorLab);
    THandleColor* document = chartWindow->GetDocument();
    ASSERT_EQ(DataSetSetAttribute(document->GetDataSet(), "FORMAT", "IS12642"), kStatusOk);
    TVSSpotMeasureDlg* spot = OpenSpot();
    ASSERT_NE(spot, nullptr);
    KelDispatchCommand(nullptr, 400, 0);
    ASSERT_EQ(spot->GetTarget(), chartWindow);
    const int32_t before = document->GetCount();
    std::string logged;
    LogSetChannel(0, [](void* user, const char* text) { *static_cast<std::string*>(user) += text; }, &logged);
    ocello.PressKey(1);
    TickUntil(spot, [&] { return !boxes.shown.empty(); });
    LogSetChannel(0, nullptr, nullptr);
    EXPECT_EQ(document->GetCount(), before);
    EXPECT_NE(logged.find("the document did not take the reading (20704)"), std::string::npos) << logged;
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("the reading was not added"), std::string::npos) << boxes.shown[0].text;
    chartWindow->SetModified(false);
}

// A chart whose device values are a set of their own beside the measurements
// (a measured chart as it is read) takes no reading either: one without
// device values could not be saved with the others, and every row after it
// would be paired with another patch's values. The window says so, the
// chart stays as it was and can be saved.
TEST_F(SpotMeasurement, AChartWithDeviceValuesTakesNoReadingAndTheWindowSaysSo)
{
    MessageBoxes boxes;
    OrvikSimulator& ocello = Ocello();
    TTestChartDialog* chartWindow = Front(kColorLab);
    THandleColor* document = chartWindow->GetDocument();
    ColorDataSet* device = DataSetCreate(kColorCMYK, document->GetCount(), 0);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(document->SetSecondDataSet(device), kStatusOk);
    TVSSpotMeasureDlg* spot = OpenSpot();
    ASSERT_NE(spot, nullptr);
    KelDispatchCommand(nullptr, 400, 0);
    ASSERT_EQ(spot->GetTarget(), chartWindow);
    const int32_t before = document->GetCount();
    ocello.PressKey(1);
    TickUntil(spot, [&] { return !boxes.shown.empty(); });
    EXPECT_EQ(document->GetCount(), before);
    EXPECT_EQ(DataSetGetCount(document->GetSecondDataSet()), before);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Target has device values for every patch, and a reading has none: the reading was not added.");
    // The same window without device values takes the next reading.
    ASSERT_EQ(document->SetSecondDataSet(nullptr), kStatusOk);
    ocello.PressKey(1);
    EXPECT_TRUE(TickUntil(spot, [&] { return document->GetCount() == before + 1; }));
    EXPECT_EQ(boxes.shown.size(), 1u);
    chartWindow->SetModified(false);
}

TEST_F(SpotMeasurement, SpectraArriveAsLabAsXyzAndUnchanged)
{
    // A flat reflectance of 0.5: L* = 116 * 0.5^(1/3) - 16, a* = b* = 0 under
    // any light, and X, Y, Z half of the D50 white. The integrated white and
    // the Lab reference white differ a little, which moves b* by about 0.05.
    Store("DeviceDotrel", kMeasureReflectanceSpectrum, 0, true);
    const std::vector<float> flat(kSpectrumBands, 0.5f);
    TTestChartDialog* windows[3] = {Front(kColorLab), Front(kColorXYZ), Front(kColorSpkt)};
    TVSSpotMeasureDlg* spot = OpenSpotOnTheWhiteReference();
    ASSERT_NE(spot, nullptr);
    ASSERT_EQ(spot->GetOpenStatus(), kStatusOk);
    EXPECT_TRUE(spot->IsSpectral());
    const double flatL = 116.0 * std::cbrt(0.5) - 16.0;
    const std::vector<std::vector<double>> expected = {
        {flatL, 0.0, 0.0}, {96.42 / 2, 50.0, 82.49 / 2}, std::vector<double>(kSpectrumBands, 0.5)};
    const std::vector<double> tolerance = {0.06, 0.05, 1e-6};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        windows[k]->Activate();
        KelDispatchCommand(nullptr, 400, 0);
        ASSERT_EQ(spot->GetTarget(), windows[k]);
        THandleColor* document = windows[k]->GetDocument();
        const int32_t before = document->GetCount();
        LumivisSimSetSamples(flat.data(), 1);
        LumivisSimPressButton();
        Tick(spot);
        ASSERT_EQ(document->GetCount(), before + 1);
        std::vector<double> got(kSpectrumBands);
        if (k == 2)
            ASSERT_EQ(document->GetSpectrum(before, got.data()), kStatusOk);
        else
            got = ColorOf(document, before);
        for (size_t i = 0; i < expected[k].size(); ++i) EXPECT_NEAR(got[i], expected[k][i], tolerance[k]) << i;
        windows[k]->SetModified(false);
    }
}

// The button of the hand-held pressed on the white tile while the window's
// prompt asks for the white reference: the prompt runs the program's menu
// refresh and idle work, as every prompt does, and the press is no reading
// for the chart in front. The first press after the window opened is.
TEST_F(SpotMeasurement, APressOnTheWhiteReferenceAddsNoPatch)
{
    Store("DeviceDotrel", kMeasureReflectanceSpectrum, 0, true);
    TTestChartDialog* labWindow = Front(kColorLab);
    THandleColor* document = labWindow->GetDocument();
    const int32_t before = document->GetCount();
    int prompts = 0;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        ++prompts;
        const std::vector<float> white(kSpectrumBands, 0.9f);
        LumivisSimSetSamples(white.data(), 1);
        LumivisSimPressButton();
        for (int i = 0; i < 3; ++i) {
            services_.now += 1000;
            KelDispatchCommand(nullptr, 400, 0);
            KelBroadcastIdle();
        }
        box->accept();
    });
    answer.start();
    TVSSpotMeasureDlg* spot = OpenSpot();
    answer.stop();
    ASSERT_NE(spot, nullptr);
    ASSERT_EQ(spot->GetOpenStatus(), kStatusOk);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(document->GetCount(), before);

    KelDispatchCommand(nullptr, 400, 0);
    ASSERT_EQ(spot->GetTarget(), labWindow);
    const std::vector<float> flat(kSpectrumBands, 0.5f);
    LumivisSimSetSamples(flat.data(), 1);
    LumivisSimPressButton();
    Tick(spot);
    ASSERT_EQ(document->GetCount(), before + 1);
    EXPECT_NEAR(ColorOf(document, before)[0], 116.0 * std::cbrt(0.5) - 16.0, 0.06);
    labWindow->SetModified(false);
}

namespace {

// The texts of the message boxes shown while act runs, each answered OK.
std::vector<std::string> SaidWhile(const std::function<void()>& act)
{
    static std::vector<std::string> said;
    said.clear();
    const UiMessageBoxHook previous = UiSetMessageBoxHook([](const UiMessageBoxRequest& request) {
        said.push_back(request.text);
        return UiButton::Ok;
    });
    act();
    UiSetMessageBoxHook(previous);
    return said;
}

bool AnySpotWindowOpen()
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* window = dynamic_cast<TVSSpotMeasureDlg*>(object); window != nullptr && window->IsOpen())
            return true;
    return false;
}

} // namespace

// A hand-held unplugged while the spot window waits for readings, the
// Lumivis and the Ocello on its serial line (whose line then refuses the
// poll): the window says the instrument is not found and closes, as it would
// not have opened without it, instead of waiting without a word for a press
// that cannot come.
TEST_F(SpotMeasurement, AnUnpluggedHandHeldIsSaidAndTheWindowCloses)
{
    const std::vector<float> flat(kSpectrumBands, 0.5f);
    const struct {
        const char* name;
        std::function<TVSSpotMeasureDlg*()> open;
        std::function<void()> press, unplug, plugIn;
    } cases[] = {
        {"Lumivis",
         [&] {
             Store("DeviceDotrel", kMeasureReflectance, 0, true);
             return OpenSpotOnTheWhiteReference();
         },
         [&] {
             LumivisSimSetSamples(flat.data(), 1);
             LumivisSimPressButton();
         },
         [] { LumivisSimUnplug(1); }, [] { LumivisSimUnplug(0); }},
        // Last: its line is not plugged in again.
        {"Ocello",
         [&] {
             Ocello();
             return OpenSpot();
         },
         [&] { ocello_->PressKey(1); }, [&] { sim_.Unplug(); }, [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVSSpotMeasureDlg* spot = c.open();
        TTestChartDialog* labWindow = Front(kColorLab);
        ASSERT_NE(spot, nullptr);
        ASSERT_EQ(spot->GetOpenStatus(), kStatusOk);
        KelDispatchCommand(nullptr, 400, 0);
        ASSERT_EQ(spot->GetTarget(), labWindow);
        THandleColor* document = labWindow->GetDocument();
        const int32_t before = document->GetCount();
        c.press();
        ASSERT_TRUE(TickUntil(spot, [&] { return document->GetCount() == before + 1; }));

        const std::vector<std::string> said = SaidWhile([&] {
            c.unplug();
            for (int i = 0; i < 3 && AnySpotWindowOpen(); ++i) Tick(spot);
        });
        c.plugIn();
        EXPECT_EQ(said, std::vector<std::string>{"The instrument was not found. (Error 20304)"});
        EXPECT_EQ(document->GetCount(), before + 1);
        EXPECT_FALSE(AnySpotWindowOpen());
        labWindow->SetModified(false);
    }
}

// The box that says why a chart with device values took no reading runs a
// modal loop, in which the program's idle broadcast goes on: while it shows,
// the window neither reads nor says anything more. A press taken meanwhile,
// and an instrument unplugged meanwhile, are dealt with once the box is
// closed, one box at a time; the window is never closed under its own box.
TEST_F(SpotMeasurement, WhileTheRefusalIsShownTheWindowWaitsForIt)
{
    Store("DeviceDotrel", kMeasureReflectance, 0, true);
    TTestChartDialog* chartWindow = Front(kColorLab);
    THandleColor* document = chartWindow->GetDocument();
    ASSERT_EQ(document->SetSecondDataSet(DataSetCreate(kColorCMYK, document->GetCount(), 0)), kStatusOk);
    TVSSpotMeasureDlg* spot = OpenSpotOnTheWhiteReference();
    ASSERT_NE(spot, nullptr);
    ASSERT_EQ(spot->GetOpenStatus(), kStatusOk);
    KelDispatchCommand(nullptr, 400, 0);
    ASSERT_EQ(spot->GetTarget(), chartWindow);
    const int32_t before = document->GetCount();
    const std::vector<float> flat(kSpectrumBands, 0.5f);
    LumivisSimSetSamples(flat.data(), 1);

    // The person presses again and then unplugs the instrument while the
    // first refusal shows; its modal loop delivers the window's timer.
    static InstrumentServices* clock;
    static std::vector<std::string> said;
    clock = &services_;
    said.clear();
    const UiMessageBoxHook previous = UiSetMessageBoxHook([](const UiMessageBoxRequest& request) {
        said.push_back(request.text);
        if (said.size() == 1) {
            LumivisSimPressButton();
            clock->now += 1000;
            KelBroadcastIdle();
            LumivisSimUnplug(1);
            clock->now += 1000;
            KelBroadcastIdle();
        }
        return UiButton::Ok;
    });
    LumivisSimPressButton();
    Tick(spot);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Target has device values for every patch, and a reading has none: the reading was not added.");
    EXPECT_TRUE(spot->IsOpen());
    // Closed, the box lets the window go on: the instrument is gone.
    Tick(spot);
    UiSetMessageBoxHook(previous);
    LumivisSimUnplug(0);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], "The instrument was not found. (Error 20304)");
    EXPECT_EQ(document->GetCount(), before);
    EXPECT_EQ(DataSetGetCount(document->GetSecondDataSet()), before);
    chartWindow->SetModified(false);
}

TEST_F(SpotMeasurement, EmissionAndTransmissionWithSpectraGiveLab)
{
    for (int32_t mode : {kMeasureEmissionSpectrum, kMeasureTransmissionSpectrum}) {
        SpotDevice device;
        Store("DeviceOrvikTraverso", mode, 2, true);
        device.kind = 0;
        device.Open("DeviceOrvikTraverso", mode, 2);
        EXPECT_EQ(device.kind, kColorLab) << mode;
        device.Close();
    }
    SpotDevice device;
    device.Open("DeviceOrvikTraverso", kMeasureReflectanceSpectrum, 2);
    EXPECT_EQ(device.kind, kColorSpkt);
    double lab[kColorValueChannels];
    EXPECT_EQ(device.TakeLab(lab), kStatusColorError);
    Spectrum spectrum;
    EXPECT_EQ(device.TakeSpectrum(&spectrum), kStatusColorError);
    EXPECT_EQ(device.Poll(), kStatusSpotNotReady);
}

} // namespace

#endif // VANTARIS_HAVE_INSTRUMENT_WINDOW_TESTS
