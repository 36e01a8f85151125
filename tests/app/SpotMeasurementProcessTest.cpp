// The spot-measurement window in the running program: a first start opens
// the documents and the window, the simulated instrument delivers readings,
// and later starts hand their command scripts (export, close, quit) to the
// running program over the single-instance socket.
// Built where the instrument library and its simulators are.
#ifdef VANTARIS_HAVE_INSTRUMENT_WINDOW_TESTS
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Settings/SettingsStore.h"
#include "measuring/KeloMeasuring.h"
#include "sim/OrvikSimulator.h"
#include "sim/PtySimulator.h"
#include "sim/SimPorts.h"
#include "support/ArgyllSpec2cie.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SpotIt8Free {
    void operator()(void* it8) const { cmsIT8Free(it8); }
};
using SpotIt8Ptr = std::unique_ptr<void, SpotIt8Free>;

// Three reflectances of the program's sample spectra (yellow, cyan and
// magenta tints), by name.
std::vector<Spectrum> SampleSpectra()
{
    std::ifstream in(VANTARIS_SOURCE_DIR "/resources/data/Spc.txt");
    std::vector<Spectrum> spectra;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name != "C0M0Y25K0" && name != "C25M0Y0K0" && name != "C0M50Y0K0") continue;
        Spectrum spectrum{};
        for (double& band : spectrum) words >> band;
        spectra.push_back(spectrum);
    }
    return spectra;
}

// A measurement text of one white patch: spectral, or Lab.
std::string OnePatch(bool spectral)
{
    std::string fields = "SAMPLE_ID";
    std::string values = "1";
    if (spectral) {
        for (int i = 0; i < kSpectrumBands; ++i) {
            fields += " SPECTRAL_" + std::to_string(380 + 10 * i);
            values += " 1.0";
        }
    } else {
        fields += " LAB_L LAB_A LAB_B";
        values += " 100.0 0.0 0.0";
    }
    const int count = spectral ? kSpectrumBands + 1 : 4;
    return "CGATS.17\nORIGINATOR \"test\"\nNUMBER_OF_FIELDS " + std::to_string(count) + "\nBEGIN_DATA_FORMAT\n" +
           fields + "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n" + values + "\nEND_DATA\n";
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Waits (real time: the program runs on its own clock) until the condition
// holds; false after the limit.
template <class Condition>
bool WaitFor(Condition condition, int limitMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
}

class SpotMeasurementProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_.Ready());
        ports_.Map(2, sim_.SlavePath());
    }
    // The program's settings: the instrument on COM2, found, in the mode.
    static void Choose(const char* device, int32_t mode)
    {
        PropertyList* prefs = PListCreate();
        PListSetString(prefs, "DeviceName", device);
        PListSetInt(prefs, "DeviceMode", mode);
        PListSetInt(prefs, "SerialPortSelection", 2);
        PListSetInt(prefs, "DeviceFound", 1);
        EXPECT_EQ(PrefsSaveUser(prefs, "Vantaris", nullptr), kStatusOk);
        PListFree(prefs, true);
    }
    // A hand-held Ocello measuring spectra in reflection.
    void Ocello()
    {
        OrvikSimConfig config;
        config.name = "Ocello 2";
        config.wantsWakeUp = true;
        ocello_ = std::make_unique<OrvikSimulator>(sim_, config);
        Choose("DeviceOrvikOcello", kMeasureReflectanceSpectrum);
    }
    // The first start, over a script that opens the windows.
    void Start(const std::string& script)
    {
        first_.setEnvironment(Environment());
        first_.start(VANTARIS_PROGRAM, {QString::fromStdString(script)});
        ASSERT_TRUE(first_.waitForStarted(10000));
    }
    void TearDown() override
    {
        if (first_.state() != QProcess::NotRunning) {
            first_.kill();
            first_.waitForFinished(5000);
        }
        ocello_.reset();
    }
    // The environment of every start: offscreen, nobody to answer, the
    // test's settings (the port map included) and a private instance.
    QStringList Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", qEnvironmentVariable("XDG_CONFIG_HOME"));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder_.File("")));
        environment.insert("VANTARIS_INSTANCE", "spot-measurement-test");
        environment.insert("VANTARIS_NONINTERACTIVE", "1");
        environment.insert("VANTARIS_MESSAGEBOX_ANSWER", "no");
        return environment.toStringList();
    }
    std::string Script(const std::string& name, const std::string& lines)
    {
        return folder_.Write(name, "#KeloScript\n" + lines);
    }
    // A later start: hands its script over and ends.
    int HandOver(const std::string& script)
    {
        QProcess later;
        later.setEnvironment(Environment());
        later.start(VANTARIS_PROGRAM, {QString::fromStdString(script)});
        if (!later.waitForFinished(30000)) {
            later.kill();
            return -1;
        }
        return later.exitCode();
    }
    // The window polls the instrument's key. The driver reads the key over
    // once after opening the instrument (after its reset) and once after
    // each read-out, so that a press made before does not count: the window
    // polls when a key query follows that one.
    bool WindowPolls()
    {
        return WaitFor([&] {
            const std::string commands = ocello_->Commands();
            size_t from = 0;
            for (const char* readOver : {"; 77 23\n", "; 5 9 0\n"})
                if (const size_t at = commands.rfind(readOver); at != std::string::npos) from = std::max(from, at);
            return from > 0 && Occurrences(commands.substr(from), "; 7\n") >= 2;
        });
    }
    // Delivers one reading: once the window polls, one press of the
    // instrument's key, then the spectrum read. A key answer the poll's
    // short wait cuts off on a busy machine is finished at the next poll, so
    // one press is enough.
    bool Deliver(const Spectrum& spectrum)
    {
        if (!WindowPolls()) return false;
        const int before = Occurrences(ocello_->Commands(), "; 5 9 0");
        ocello_->Update([&](OrvikSimConfig& c) { c.spectrum.assign(spectrum.begin(), spectrum.end()); });
        ocello_->PressKey(1);
        return WaitFor([&] { return Occurrences(ocello_->Commands(), "; 5 9 0") > before; }, 15000);
    }

    TempFolder folder_;
    SimPorts ports_;
    PtySimulator sim_;
    std::unique_ptr<OrvikSimulator> ocello_;
    QProcess first_;
};

TEST_F(SpotMeasurementProcess, OcelloSpectraReachASpectralAndALabDocument)
{
    Ocello();
    const std::vector<Spectrum> spectra = SampleSpectra();
    ASSERT_EQ(spectra.size(), 3u);
    const std::string labDocument = folder_.Write("lab.txt", OnePatch(false));
    const std::string spectralDocument = folder_.Write("spectral.txt", OnePatch(true));
    const std::string spectralOut = folder_.File("spectral-out.txt");
    const std::string labOut = folder_.File("lab-out.txt");

    // The spectral document opens last, so it is in front: the target.
    Start(Script("open.kelo", "open \"" + labDocument + "\"\nopen \"" + spectralDocument +
                                  "\"\nmenucmd \"Handy Measure Tool\"\n"));
    if (!WindowPolls()) {
        first_.kill();
        first_.waitForFinished(5000);
        FAIL() << "the window never polled: " << ocello_->Commands() << "\n"
               << first_.readAllStandardOutput().toStdString() << first_.readAllStandardError().toStdString();
    }
    if (!Deliver(spectra[0])) {
        first_.kill();
        first_.waitForFinished(5000);
        FAIL() << ocello_->Commands() << first_.readAllStandardOutput().toStdString()
               << first_.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(Deliver(spectra[1]));
    // Export the spectral document and close it: the Lab one comes to the
    // front and becomes the target.
    EXPECT_EQ(HandOver(Script("export1.kelo", "export \"" + spectralOut + "\"\nclose\n")), 0);
    ASSERT_TRUE(WaitFor([&] { return std::ifstream(spectralOut).good(); }));
    ASSERT_TRUE(Deliver(spectra[2]));
    EXPECT_EQ(HandOver(Script("export2.kelo", "export \"" + labOut + "\"\nquit\n")), 0);
    ASSERT_TRUE(first_.waitForFinished(30000));
    EXPECT_EQ(first_.exitCode(), 0) << first_.readAllStandardError().toStdString();

    // The spectral document: the white patch, then the two readings as
    // they were sent.
    SpotIt8Ptr spectral(cmsIT8LoadFromFile(nullptr, spectralOut.c_str()));
    ASSERT_TRUE(spectral);
    ASSERT_EQ(cmsIT8GetPropertyDbl(spectral.get(), "NUMBER_OF_SETS"), 3);
    for (int reading = 0; reading < 2; ++reading) {
        for (int i = 0; i < kSpectrumBands; ++i) {
            const std::string field = "nm" + std::to_string(380 + 10 * i);
            EXPECT_NEAR(cmsIT8GetDataRowColDbl(spectral.get(), reading + 1,
                                               cmsIT8FindDataFormat(spectral.get(), field.c_str())),
                        spectra[size_t(reading)][size_t(i)], 0.005)
                << reading << " " << field;
        }
    }

    // The Lab document: the third reading as Lab under D50, 2 degrees,
    // against ArgyllCMS's integration of the same reflectance.
    SpotIt8Ptr lab(cmsIT8LoadFromFile(nullptr, labOut.c_str()));
    ASSERT_TRUE(lab);
    ASSERT_EQ(cmsIT8GetPropertyDbl(lab.get(), "NUMBER_OF_SETS"), 2);
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    const auto xyz = Spec2cie({spectra[2]}, kIlluminantD50, "", "1931_2");
    ASSERT_EQ(xyz.size(), 1u);
    double expected[3];
    ASSERT_EQ(ColorConvertCIE(kColorXYZ, xyz[0].data(), kColorLab, expected), kStatusOk);
    const char* fields[3] = {"LAB_L", "LAB_A", "LAB_B"};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(lab.get(), 1, cmsIT8FindDataFormat(lab.get(), fields[k])), expected[k], 0.01)
            << fields[k];
}

// A VIPDENS 2000 sends a Lab line for each measurement taken on it; the
// window appends them to an XYZ document, converted as LittleCMS converts
// (D50), to the written precision.
TEST_F(SpotMeasurementProcess, VipdensLabLinesReachAnXyzDocument)
{
    Choose("DeviceVD2000", kMeasureReflectance);
    const double lab[3][3] = {{52.5, -3.25, 14.0}, {38.0, 55.5, 30.25}, {71.75, -20.0, -35.5}};
    std::vector<SimReply> lines;
    for (const auto& l : lab) {
        char line[96];
        std::snprintf(line, sizeof line, "L %.4f a %.4f b %.4f\r\n", l[0], l[1], l[2]);
        lines.push_back(SimReply{line});
    }
    const std::string xyzDocument = folder_.Write(
        "xyz.txt", "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n"
                   "NUMBER_OF_SETS 1\nBEGIN_DATA\n1 96.42 100.0 82.49\nEND_DATA\n");
    const std::string out = folder_.File("xyz-out.txt");
    Start(Script("open.kelo", "open \"" + xyzDocument + "\"\nmenucmd \"Handy Measure Tool\"\n"));
    // One line a second at most: the window takes a reading per tick.
    sim_.SendPaced(lines, B19200, 1500);
    ASSERT_TRUE(WaitFor([&] { return sim_.PacedLeft() == 0; }, 30000));
    // The last line is taken at the window's next tick: the document is
    // exported until it holds all three readings.
    const std::string exportScript = Script("export.kelo", "export \"" + out + "\"\n");
    SpotIt8Ptr xyz;
    ASSERT_TRUE(WaitFor([&] {
        if (HandOver(exportScript) != 0) return false;
        xyz.reset(cmsIT8LoadFromFile(nullptr, out.c_str()));
        return xyz && cmsIT8GetPropertyDbl(xyz.get(), "NUMBER_OF_SETS") >= 4;
    }, 30000));
    EXPECT_EQ(HandOver(Script("quit.kelo", "quit\n")), 0);
    ASSERT_TRUE(first_.waitForFinished(30000));
    EXPECT_EQ(first_.exitCode(), 0) << first_.readAllStandardError().toStdString();

    ASSERT_EQ(cmsIT8GetPropertyDbl(xyz.get(), "NUMBER_OF_SETS"), 4);
    for (int k = 0; k < 3; ++k) {
        const cmsCIELab reading = {lab[k][0], lab[k][1], lab[k][2]};
        cmsCIEXYZ expected;
        cmsLab2XYZ(cmsD50_XYZ(), &expected, &reading);
        const double values[3] = {expected.X * 100, expected.Y * 100, expected.Z * 100};
        const char* fields[3] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(cmsIT8GetDataRowColDbl(xyz.get(), k + 1, cmsIT8FindDataFormat(xyz.get(), fields[c])), values[c],
                        0.005)
                << k << " " << fields[c];
    }
}

} // namespace

#endif // VANTARIS_HAVE_INSTRUMENT_WINDOW_TESTS
