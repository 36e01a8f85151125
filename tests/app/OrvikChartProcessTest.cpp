// Orvik chart runs through the running program: a command script opens a
// chart and picks Filter > "Measure..." (handled by the test plug-in with the
// instrument library's DoMeasureChart); the Orvik simulator answers on a
// pseudo-terminal, and LittleCMS (and spec2cie for spectra) read the chart
// the plug-in saved.
#include "MeasuringProgramFolder.h"

#ifdef VANTARIS_MEASURE_PLUGIN

#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Settings/SettingsStore.h"
#include "sim/OrvikSimulator.h"
#include "sim/PtySimulator.h"
#include "support/ArgyllSpec2cie.h"

#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kOrvikColorChecker = "/usr/share/color/argyll/ref/ColorChecker.ti2";
// The chart's values are written with this precision at most.
constexpr double kOrvikWritten = 0.005;
// What the simulator's status answer reports with observer 0: D50, 2 degrees,
// no filter, as the saved chart holds it (the degree sign in UTF-8).
constexpr const char* kConditions = "Illumination=D50\tObserverAngle=2\xC2\xB0\tWhiteBase=Abs\tFilter=No";

struct OrvikIt8Free {
    void operator()(void* it8) const { cmsIT8Free(it8); }
};
using OrvikIt8Ptr = std::unique_ptr<void, OrvikIt8Free>;

double Field(cmsHANDLE it8, int row, const std::string& column)
{
    return cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, column.c_str()));
}

std::string OrvikProperty(cmsHANDLE it8, const char* key)
{
    const char* value = cmsIT8GetProperty(it8, key);
    return value != nullptr ? value : "<none>";
}

std::string OrvikQuoted(const std::string& path) { return "\"" + path + "\""; }

std::string MeasureScript(const std::string& chart)
{
    return "open " + OrvikQuoted(chart) + "\nmenucmd \"Measure\"\nquit\n";
}

// The published ColorChecker as LittleCMS reads it. The file declares one
// field more than its format lists, which LittleCMS refuses: the copy
// declares the fields it has.
std::string CheckerText()
{
    std::ifstream in(kOrvikColorChecker);
    std::string line, text;
    while (std::getline(in, line)) {
        if (line.rfind("NUMBER_OF_FIELDS", 0) == 0) line = "NUMBER_OF_FIELDS 8";
        text += line + "\n";
    }
    return text;
}

// The row length the program gives a chart whose file names none.
int32_t DefaultRowLength(ColorDataType space, int32_t patches)
{
    ColorDataSet* set = DataSetCreate(space, patches, 0);
    const int32_t length = set != nullptr ? DataSetGetRowLength(set) : 0;
    DataSetFree(set);
    return length;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// An Ocello in spectral mode on the ColorChecker's first row (its six sample
// locations, spectral columns to fill): the user puts the instrument on the
// first patch of each chart row and presses its key, and the dialog (no
// delay by default) triggers it on the row's further patches. The chart
// keeps the six spectra; their Lab (D50, 2 degrees) agrees with spec2cie's.
TEST(OrvikChartProcess, AnOcelloReadsAColorCheckerRowAsSpectra)
{
    if (!std::ifstream(kOrvikColorChecker)) GTEST_SKIP() << "argyll-ref is not installed";
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    OrvikIt8Ptr checker(cmsIT8LoadFromFile(nullptr, program.Write("checker.ti2", CheckerText()).c_str()));
    ASSERT_TRUE(checker);
    std::string text = "CGATS.17\nNUMBER_OF_FIELDS 38\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC";
    for (int band = 0; band < kSpectrumBands; ++band) text += " SPECTRAL_" + std::to_string(380 + 10 * band);
    text += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 6\nBEGIN_DATA\n";
    for (int row = 0; row < 6; ++row) {
        text += std::to_string(row + 1) + " \"" + cmsIT8GetDataRowCol(checker.get(), row, 1) + "\"";
        for (int band = 0; band < kSpectrumBands; ++band) text += " 0.5";
        text += "\n";
    }
    const std::string chart = program.Write("row.txt", text + "END_DATA\n");

    // Readings of different shapes: a peak wandering through the spectrum.
    std::vector<OrvikSimPatch> readings(6);
    for (size_t p = 0; p < readings.size(); ++p)
        for (size_t b = 0; b < 36; ++b)
            readings[p].spectrum[b] =
                0.05 + 0.8 * std::exp(-std::pow((380.0 + 10.0 * double(b) - 420.0 - 55.0 * double(p)) / 60.0, 2));
    PtySimulator sim;
    ASSERT_TRUE(sim.Ready());
    OrvikSimConfig config;
    config.name = "Ocello 2";
    config.wantsWakeUp = true;
    config.observer = 0;
    config.presses = readings;
    OrvikSimulator ocello(sim, config);
    program.MapPort(2, sim.SlavePath());
    program.ChooseDevice("DeviceOrvikOcello", 3, 2);

    const ProgramRun run = program.RunScript(MeasureScript(chart));
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardError.find("measure: 0"), std::string::npos) << run.standardError << ocello.Commands();
    // A key press per chart row, a trigger for every other patch; every
    // reading read out as a spectrum.
    const int32_t length = DefaultRowLength(kColorSpkt, 6);
    ASSERT_GT(length, 1);
    const std::string commands = ocello.Commands();
    EXPECT_EQ(Count(commands, "; 32\n"), size_t(6 - (6 + length - 1) / length)) << commands;
    EXPECT_EQ(Count(commands, "; 5 9 0\n"), 6u) << commands;

    OrvikIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    ASSERT_TRUE(measured) << run.standardError;
    ASSERT_EQ(cmsIT8GetPropertyDbl(measured.get(), "NUMBER_OF_SETS"), 6);
    EXPECT_EQ(OrvikProperty(measured.get(), "INSTRUMENTATION"), "Ocello");
    EXPECT_EQ(OrvikProperty(measured.get(), "MEASUREMENT_SOURCE"), kConditions);
    std::vector<Spectrum> spectra(6);
    for (int row = 0; row < 6; ++row)
        for (int band = 0; band < kSpectrumBands; ++band) {
            spectra[size_t(row)][band] = Field(measured.get(), row, "nm" + std::to_string(380 + 10 * band));
            EXPECT_NEAR(spectra[size_t(row)][band], readings[size_t(row)].spectrum[size_t(band)], kOrvikWritten)
                << row << " " << band;
        }
    const auto theirs = Spec2cie(spectra, kIlluminantD50, "", "1931_2");
    ASSERT_EQ(theirs.size(), spectra.size());
    for (size_t row = 0; row < spectra.size(); ++row) {
        double ours[3] = {};
        ASSERT_EQ(SpectrumToColor(&spectra[row], &kIlluminantD50, &kObserver2Degree, kColorLab, ours), kStatusOk);
        const cmsCIEXYZ xyz = {theirs[row][0] / 100, theirs[row][1] / 100, theirs[row][2] / 100};
        cmsCIELab lab;
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
        EXPECT_NEAR(ours[0], lab.L, 0.01) << row;
        EXPECT_NEAR(ours[1], lab.a, 0.01) << row;
        EXPECT_NEAR(ours[2], lab.b, 0.01) << row;
    }
}

// A Traverso table over the ColorChecker sheet (its published XYZ as Lab at
// table places, rows of six, slightly turned), on COM2 of the program: the
// sheet lies as the program lays the chart out; the first and last patch of
// the first row and the last patch are taught at their sights.
struct TraversoOnTheChecker {
    explicit TraversoOnTheChecker(MeasuringProgramFolder& program)
    {
        chart = program.Write("checker.ti2", CheckerText());
        OrvikIt8Ptr checker(cmsIT8LoadFromFile(nullptr, chart.c_str()));
        EXPECT_TRUE(checker);
        if (!checker || cmsIT8GetPropertyDbl(checker.get(), "NUMBER_OF_SETS") != 24 || length <= 1) return;
        for (int i = 0; i < 24; ++i) {
            const int x = i % length, y = i / length;
            OrvikSimPatch patch;
            patch.x = 1200 + 88 * x - 2 * y;
            patch.y = 1500 + 3 * x + 88 * y;
            const cmsCIEXYZ xyz = {Field(checker.get(), i, "XYZ_X") / 100, Field(checker.get(), i, "XYZ_Y") / 100,
                                   Field(checker.get(), i, "XYZ_Z") / 100};
            cmsCIELab lab;
            cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
            patch.lab[0] = lab.L, patch.lab[1] = lab.a, patch.lab[2] = lab.b;
            sheet.push_back(patch);
        }
        OrvikSimConfig config;
        config.name = "Traverso";
        config.table = true;
        config.observer = 0;
        config.sheets = {sheet};
        for (const size_t ref : {size_t(0), size_t(length - 1), size_t(23)})
            config.sights.push_back({int32_t(sheet[ref].x), int32_t(sheet[ref].y)});
        table = std::make_unique<OrvikSimulator>(sim, config);
        program.MapPort(2, sim.SlavePath());
        program.ChooseDevice("DeviceOrvikTraverso", 0, 2);
    }
    bool Ready() const { return table != nullptr && sim.Ready(); }

    const int32_t length = DefaultRowLength(kColorXYZ, 24);
    std::string chart;
    std::vector<OrvikSimPatch> sheet;
    PtySimulator sim;
    std::unique_ptr<OrvikSimulator> table;
};

// The run starts with Start, the user teaches the three reference patches,
// and the head then visits each patch at its mapped place. LittleCMS reads
// the Lab the sheet holds.
TEST(OrvikChartProcess, ATraversoMeasuresTheColorCheckerSheetTaughtAtThreeSights)
{
    if (!std::ifstream(kOrvikColorChecker)) GTEST_SKIP() << "argyll-ref is not installed";
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    TraversoOnTheChecker traverso(program);
    ASSERT_TRUE(traverso.Ready());
    const std::vector<OrvikSimPatch>& sheet = traverso.sheet;
    OrvikSimulator& table = *traverso.table;

    const ProgramRun run = program.RunScript(MeasureScript(traverso.chart), {"VANTARIS_MEASURE_PRESS=3"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const std::string commands = table.Commands();
    EXPECT_NE(run.standardError.find("measure: 0"), std::string::npos) << run.standardError << commands;
    EXPECT_EQ(Count(commands, "; 208 17\n; 208 37 1\n"), 3u) << commands;
    for (size_t i = 0; i < sheet.size(); ++i) {
        char move[64];
        std::snprintf(move, sizeof move, "; 208 0 0 %d %d\n; 208 4\n; 32\n", int(sheet[i].x), int(sheet[i].y));
        EXPECT_NE(commands.find(move), std::string::npos) << i << "\n" << commands;
    }

    OrvikIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    ASSERT_TRUE(measured) << run.standardError;
    ASSERT_EQ(cmsIT8GetPropertyDbl(measured.get(), "NUMBER_OF_SETS"), 24);
    EXPECT_EQ(OrvikProperty(measured.get(), "INSTRUMENTATION"), "Traverso");
    EXPECT_EQ(OrvikProperty(measured.get(), "MEASUREMENT_SOURCE"), kConditions);
    for (int i = 0; i < 24; ++i) {
        EXPECT_NEAR(Field(measured.get(), i, "LAB_L"), sheet[size_t(i)].lab[0], kOrvikWritten) << i;
        EXPECT_NEAR(Field(measured.get(), i, "LAB_A"), sheet[size_t(i)].lab[1], kOrvikWritten) << i;
        EXPECT_NEAR(Field(measured.get(), i, "LAB_B"), sheet[size_t(i)].lab[2], kOrvikWritten) << i;
    }
}

// The same table unplugged at the trigger of the sixth patch (after the
// three triggers of its warm-up and five patches): the run ends there with
// "The instrument was not found." (20304); the five patches hold their
// readings, and the chart names no instrument.
TEST(OrvikChartProcess, ATraversoUnpluggedMidRunEndsTheRun)
{
    if (!std::ifstream(kOrvikColorChecker)) GTEST_SKIP() << "argyll-ref is not installed";
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    TraversoOnTheChecker traverso(program);
    ASSERT_TRUE(traverso.Ready());
    traverso.sim.UnplugAt("; 32", 3 + 6);

    const ProgramRun run = program.RunScript(MeasureScript(traverso.chart), {"VANTARIS_MEASURE_PRESS=3"});
    EXPECT_NE(run.standardError.find("measure: 20304"), std::string::npos) << run.standardError
                                                                          << traverso.table->Commands();
    OrvikIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    ASSERT_TRUE(measured) << run.standardError;
    ASSERT_EQ(cmsIT8GetPropertyDbl(measured.get(), "NUMBER_OF_SETS"), 24);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(Field(measured.get(), i, "LAB_L"), traverso.sheet[size_t(i)].lab[0], kOrvikWritten) << i;
    EXPECT_NE(OrvikProperty(measured.get(), "INSTRUMENTATION"), "Traverso");
}

// The program's saved user settings of a run's configuration folder (the
// folder beside the run's own files); null when they cannot be read.
PropertyList* SavedSettings(const MeasuringProgramFolder& program)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_CONFIG_HOME", program.File("../config").c_str(), 1);
    PropertyList* prefs = PListCreate();
    if (prefs != nullptr && PrefsLoadUser(prefs, "Vantaris", nullptr) != kStatusOk) {
        PListFree(prefs, true);
        prefs = nullptr;
    }
    if (old != nullptr) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    return prefs;
}

// The instrument set-up opened from the hand-held dialog's Setup button in
// a run: it sends the stored conditions, shows what the instrument reports
// (D65, 10 degrees, the D65 filter set by hand), and its OK keeps them in
// the program's saved settings, where the next run finds them.
TEST(OrvikChartProcess, TheSetupsConditionsReachTheSavedSettings)
{
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    const std::string chart =
        program.Write("lab.txt", "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\n"
                                 "END_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 50 0 0\n2 50 0 0\nEND_DATA\n");
    PtySimulator sim;
    ASSERT_TRUE(sim.Ready());
    OrvikSimConfig config;
    config.name = "Ocello 2";
    config.wantsWakeUp = true;
    config.illumination = 2, config.observer = 1, config.filter = 2;
    // The user presses the key once the set-up is closed: its flushes read
    // the key over.
    config.pollsBetweenPresses = 10;
    config.presses.resize(2);
    for (size_t p = 0; p < 2; ++p) config.presses[p].lab[0] = 40.0 + 10.0 * double(p);
    OrvikSimulator ocello(sim, config);
    program.MapPort(2, sim.SlavePath());
    program.ChooseDevice("DeviceOrvikOcello", 0, 2);

    const ProgramRun run =
        program.RunScript(MeasureScript(chart), {"VANTARIS_MEASURE_PRESS=9", "VANTARIS_MODAL_ANSWER=ok"});
    const std::string commands = ocello.Commands();
    ASSERT_EQ(run.exitCode, 0) << run.standardError << commands;
    EXPECT_NE(run.standardError.find("measure: 0"), std::string::npos) << run.standardError << commands;
    // The defaults went to the instrument before its own were read.
    EXPECT_NE(commands.find("; 22 2 1 3 0\n; 178 0\n; 7\n; 0\n"), std::string::npos) << commands;

    PropertyList* prefs = SavedSettings(program);
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(PListGetInt(prefs, "OrvikIllum", -1), 2);
    EXPECT_EQ(PListGetInt(prefs, "OrvikObserver", -1), 1);
    EXPECT_EQ(PListGetInt(prefs, "OrvikFilter", -1), 2);
    PListFree(prefs, true);
}

} // namespace

#endif
