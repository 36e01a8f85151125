// Whole-chart measurement through the running program: a command script
// opens a chart, picks Filter > "Measure..." (a script names it "Measure"; handled by the test plug-in
// with the instrument library's DoMeasureChart) and quits; an instrument
// simulator answers, and LittleCMS reads the chart the plug-in saved.
#include "MeasuringProgramFolder.h"

#ifdef VANTARIS_MEASURE_PLUGIN

#include "colorimetry/Spectra/Spectrum.h"
#include "sim/OrvikSimulator.h"
#include "sim/PtySimulator.h"
#include "sim/QP4Simulator.h"
#include "sim/TechkonSimulator.h"
#include "sim/XRiteSimulator.h"
#include "support/ArgyllSpec2cie.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kColorChecker = "/usr/share/color/argyll/ref/ColorChecker.ti2";
// The chart's values are written with this precision at most.
constexpr double kMeasureWritten = 0.005;

struct MeasureIt8Free {
    void operator()(void* it8) const { cmsIT8Free(it8); }
};
using MeasureIt8Ptr = std::unique_ptr<void, MeasureIt8Free>;

double MeasureValue(cmsHANDLE it8, int row, const char* column)
{
    return cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, column));
}

std::string MeasureProperty(cmsHANDLE it8, const char* key)
{
    const char* value = cmsIT8GetProperty(it8, key);
    return value != nullptr ? value : "<none>";
}

// The chart holds the expected Lab values, one row each, as written.
void ExpectLabRows(cmsHANDLE it8, const std::vector<cmsCIELab>& expected)
{
    ASSERT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), static_cast<double>(expected.size()));
    for (int row = 0; row < static_cast<int>(expected.size()); ++row) {
        EXPECT_NEAR(MeasureValue(it8, row, "LAB_L"), expected[row].L, kMeasureWritten) << row;
        EXPECT_NEAR(MeasureValue(it8, row, "LAB_A"), expected[row].a, kMeasureWritten) << row;
        EXPECT_NEAR(MeasureValue(it8, row, "LAB_B"), expected[row].b, kMeasureWritten) << row;
    }
}

// The file's header and its first `rows` patches, as a chart of its own. The
// published ColorChecker.ti2 declares one field more than its format lists,
// which LittleCMS refuses: the copy declares the fields it has.
std::string FirstRows(const char* path, int rows)
{
    std::ifstream in(path);
    std::string line, text;
    int data = -1;
    while (std::getline(in, line)) {
        if (line.rfind("NUMBER_OF_SETS", 0) == 0) line = "NUMBER_OF_SETS " + std::to_string(rows);
        if (line.rfind("NUMBER_OF_FIELDS", 0) == 0) line = "NUMBER_OF_FIELDS 8";
        if (line.rfind("END_DATA", 0) == 0 && line.rfind("END_DATA_FORMAT", 0) != 0) data = -1;
        if (data >= rows) continue;
        if (data >= 0) ++data;
        text += line + "\n";
        if (line.rfind("BEGIN_DATA", 0) == 0 && line.rfind("BEGIN_DATA_FORMAT", 0) != 0) data = 0;
    }
    return text;
}

std::string MeasureQuoted(const std::string& path) { return "\"" + path + "\""; }

// The measured chart holds the chart's device values beside each reading:
// rows[i] in the columns named, written with two decimals.
void ExpectDeviceRows(cmsHANDLE it8, const std::vector<const char*>& columns,
                      const std::vector<std::vector<double>>& rows)
{
    for (const char* column : columns) ASSERT_GE(cmsIT8FindDataFormat(it8, column), 0) << column;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        for (size_t c = 0; c < columns.size(); ++c)
            EXPECT_NEAR(MeasureValue(it8, row, columns[c]), rows[size_t(row)][c], kMeasureWritten)
                << row << " " << columns[c];
}

// A chart of device values or spectra as CGATS text: one line per patch.
std::string MeasureChartText(const std::string& fields, const std::vector<std::string>& rows)
{
    std::string text = "CGATS.17\nNUMBER_OF_FIELDS " + std::to_string(1 + std::count(fields.begin(), fields.end(), ' ') + 1) +
                       "\nBEGIN_DATA_FORMAT\nSAMPLE_ID " + fields + "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " +
                       std::to_string(rows.size()) + "\nBEGIN_DATA\n";
    for (size_t i = 0; i < rows.size(); ++i) text += std::to_string(i + 1) + " " + rows[i] + "\n";
    return text + "END_DATA\n";
}


// Measure... run on the chart with the instrument of the module on COM2,
// whose readings, taken on the instrument, are sent one at a time, each once
// the driver has read the one before (a reply that unplugs the line is an
// instrument going away).
ProgramRun MeasureWithPacedReadings(MeasuringProgramFolder& program, PtySimulator& sim, const std::string& chart,
                                    const std::vector<SimReply>& readings, speed_t speed, const char* module)
{
    sim.SendPaced(readings, speed, 400);
    program.MapPort(2, sim.SlavePath());
    program.ChooseDevice(module, 0, 2);
    return program.RunScript("open " + MeasureQuoted(chart) + "\nmenucmd \"Measure\"\nquit\n");
}

// The lines a VIPDENS 2000 sends for readings of the Lab given.
std::vector<SimReply> VipdensReadings(const std::vector<cmsCIELab>& labs)
{
    std::vector<SimReply> readings;
    for (const cmsCIELab& lab : labs) {
        char line[96];
        std::snprintf(line, sizeof line, "L %.4f a %.4f b %.4f\r\n", lab.L, lab.a, lab.b);
        readings.push_back(SimReply{line});
    }
    return readings;
}

// Measure... run on the chart with a VIPDENS 2000 on COM2 whose readings,
// as the user takes them on the instrument, are the Lab given.
ProgramRun MeasureWithVipdens(MeasuringProgramFolder& program, PtySimulator& sim, const std::string& chart,
                              const std::vector<cmsCIELab>& labs)
{
    return MeasureWithPacedReadings(program, sim, chart, VipdensReadings(labs), B19200, "DeviceVD2000");
}

// A reply that unplugs the line: the instrument goes away.
SimReply Unplugged()
{
    SimReply gone;
    gone.unplugAfter = 0;
    return gone;
}

// A VIPDENS 2000 reads a ColorChecker row as the user measures it patch by
// patch on the instrument: each reading is the Lab (D50) of the chart's
// published XYZ, sent only once the driver has read the one before.
TEST(MeasureChartProcess, AVipdensReadsAColorCheckerRow)
{
    if (!std::ifstream(kColorChecker)) GTEST_SKIP() << "argyll-ref is not installed";
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    const std::string chart = program.Write("row.ti2", FirstRows(kColorChecker, 6));
    MeasureIt8Ptr source(cmsIT8LoadFromFile(nullptr, chart.c_str()));
    ASSERT_TRUE(source);
    ASSERT_EQ(cmsIT8GetPropertyDbl(source.get(), "NUMBER_OF_SETS"), 6);

    PtySimulator sim;
    ASSERT_TRUE(sim.Ready());
    std::vector<cmsCIELab> expected;
    for (int row = 0; row < 6; ++row) {
        const cmsCIEXYZ xyz = {MeasureValue(source.get(), row, "XYZ_X") / 100, MeasureValue(source.get(), row, "XYZ_Y") / 100,
                               MeasureValue(source.get(), row, "XYZ_Z") / 100};
        cmsCIELab lab;
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
        expected.push_back(lab);
    }
    const ProgramRun run = MeasureWithVipdens(program, sim, chart, expected);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardError.find("measure: 0"), std::string::npos) << run.standardError;
    EXPECT_EQ(sim.PacedLeft(), 0u);

    MeasureIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    ASSERT_TRUE(measured) << run.standardError;
    ExpectLabRows(measured.get(), expected);
    EXPECT_EQ(MeasureProperty(measured.get(), "INSTRUMENTATION"), "VIPDENS 2000");
    // The instrument's degree sign (Windows-1252) is saved in UTF-8.
    EXPECT_EQ(MeasureProperty(measured.get(), "MEASUREMENT_SOURCE"), "Illumination=D50\tObserverAngle=2\xC2\xB0\tWhiteBase=Abs");
}

// A printed chart measured before, its CMY device values beside its Lab,
// measured again with a VIPDENS 2000: the new readings replace the Lab, and
// the CMY values stay beside them.
TEST(MeasureChartProcess, AChartsDeviceValuesStayBesideTheNewReadings)
{
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    const std::vector<std::vector<double>> cmy = {{0, 0, 0}, {100, 0, 0}, {0, 50, 100}};
    const std::string chart = program.Write(
        "printed.txt", MeasureChartText("CMY_C CMY_M CMY_Y LAB_L LAB_A LAB_B",
                                        {"0 0 0 95 0 2", "100 0 0 55 -37 -50", "0 50 100 70 30 70"}));
    const std::vector<cmsCIELab> expected = {{94.1, 0.5, 1.5}, {54.2, -36.5, -49.25}, {68.75, 31.0, 71.5}};
    PtySimulator sim;
    ASSERT_TRUE(sim.Ready());
    const ProgramRun run = MeasureWithVipdens(program, sim, chart, expected);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardError.find("measure: 0"), std::string::npos) << run.standardError;
    MeasureIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    ASSERT_TRUE(measured) << run.standardError;
    ExpectLabRows(measured.get(), expected);
    ExpectDeviceRows(measured.get(), {"CMY_C", "CMY_M", "CMY_Y"}, cmy);
}

// The text of a serial DTP92's reading of the XYZ, and the Lab the chart
// holds for it (D50, from the instrument's XYZ scaled to D50).
std::string Dtp92Reading(const double xyz[3], cmsCIELab* lab)
{
    char text[64];
    std::snprintf(text, sizeof text, "X %.2f Y %.2f Z %.2f", xyz[0], xyz[1], xyz[2]);
    const cmsCIEXYZ d50 = {xyz[0] * 0.9642 / 100, xyz[1] / 100, xyz[2] * 0.8249 / 100};
    cmsXYZ2Lab(cmsD50_XYZ(), lab, &d50);
    return text;
}

// A serial DTP92 on the line whose first reading is taken on the instrument
// (which starts the monitor dialog's run) and every later one answers a
// trigger ("00201RM"), from the table of reading texts in turn; the program
// chooses it on COM3 in mode 1.
std::unique_ptr<XRiteSimulator> Dtp92OnCom3(MeasuringProgramFolder& program, PtySimulator& sim,
                                            const std::vector<std::string>& table)
{
    XRiteSimConfig config;
    config.model = "DTP92";
    config.xyzTable.assign(table.begin() + 1, table.end());
    auto dtp92 = std::make_unique<XRiteSimulator>(sim, config);
    sim.SendPaced({SimReply{table[0] + " <00>"}}, B9600, 1500);
    program.MapPort(3, sim.SlavePath());
    program.ChooseDevice("DeviceDTP92", 1, 3);
    return dtp92;
}

// The serial DTP92 in the monitor dialog: its first reading is taken on the
// instrument, which starts the run; every later patch is shown and then
// triggered, each answered from a table of XYZ readings. The chart holds
// their Lab.
TEST(MeasureChartProcess, ADtp92MeasuresADisplayInTheMonitorDialog)
{
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    const std::string chart = program.Write(
        "display.txt", MeasureChartText("RGB_R RGB_G RGB_B", {"255 255 255", "255 0 0", "0 255 0", "0 0 255"}));
    const double readings[4][3] = {{95.05, 100.0, 108.9}, {41.24, 21.26, 1.93}, {35.76, 71.52, 11.92},
                                   {18.05, 7.22, 95.05}};
    std::vector<std::string> table;
    std::vector<cmsCIELab> expected;
    for (const auto& xyz : readings) {
        cmsCIELab lab;
        table.push_back(Dtp92Reading(xyz, &lab));
        expected.push_back(lab);
    }
    PtySimulator sim;
    ASSERT_TRUE(sim.Ready());
    const std::unique_ptr<XRiteSimulator> dtp92 = Dtp92OnCom3(program, sim, table);

    const ProgramRun run = program.RunScript("open " + MeasureQuoted(chart) + "\nmenucmd \"Measure\"\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardError.find("measure: 0"), std::string::npos) << run.standardError;
    const std::string commands = dtp92->Commands();
    size_t triggers = 0;
    for (size_t at = commands.find("00201RM"); at != std::string::npos; at = commands.find("00201RM", at + 1))
        ++triggers;
    EXPECT_EQ(triggers, 3u) << commands;

    MeasureIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    ASSERT_TRUE(measured) << run.standardError;
    ExpectLabRows(measured.get(), expected);
    // The display's RGB stay beside the readings, so that a profile can be made of them.
    ExpectDeviceRows(measured.get(), {"RGB_R", "RGB_G", "RGB_B"},
                     {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    EXPECT_EQ(MeasureProperty(measured.get(), "INSTRUMENTATION"), "X-Rite Monitor Optimizer Serial");
    // The emission conditions come in double quotes, which a quoted keyword
    // value cannot hold: the chart keeps them as single quotes.
    EXPECT_EQ(MeasureProperty(measured.get(), "MEASUREMENT_SOURCE"),
              "'Illumination=Emission\tObserverAngle=2\xC2\xB0\tFilter=None'");
}

// ---- serial instruments that go away mid-run --------------------------------

// A chart of `count` Lab patches, all mid grey before measuring.
std::string GreyChart(int count)
{
    return MeasureChartText("LAB_L LAB_A LAB_B", std::vector<std::string>(size_t(count), "50 0 0"));
}

// The run of an instrument unplugged mid-run ended (the run of a test that
// would otherwise wait for good is cut after three minutes) and said the
// instrument was not found (20304); the chart holds the readings taken
// before, and it names no instrument: it is no finished measurement.
void ExpectEndedLost(const ProgramRun& run, const MeasuringProgramFolder& program, const std::vector<cmsCIELab>& taken,
                     int patches, const char* instrument)
{
    EXPECT_NE(run.standardError.find("measure: 20304"), std::string::npos) << run.standardError;
    MeasureIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    ASSERT_TRUE(measured) << run.standardError;
    ASSERT_EQ(cmsIT8GetPropertyDbl(measured.get(), "NUMBER_OF_SETS"), patches);
    for (int row = 0; row < static_cast<int>(taken.size()); ++row) {
        EXPECT_NEAR(MeasureValue(measured.get(), row, "LAB_L"), taken[size_t(row)].L, kMeasureWritten) << row;
        EXPECT_NEAR(MeasureValue(measured.get(), row, "LAB_A"), taken[size_t(row)].a, kMeasureWritten) << row;
        EXPECT_NEAR(MeasureValue(measured.get(), row, "LAB_B"), taken[size_t(row)].b, kMeasureWritten) << row;
    }
    EXPECT_NE(MeasureProperty(measured.get(), "INSTRUMENTATION"), instrument);
}

// A VIPDENS 2000 unplugged after the fifth of eight readings taken on it.
TEST(MeasureChartProcess, AVipdensUnpluggedMidRunEndsTheRun)
{
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    const std::string chart = program.Write("grey.txt", GreyChart(8));
    std::vector<cmsCIELab> taken;
    for (int i = 0; i < 5; ++i) taken.push_back({20.0 + 10 * i, 1.5 * i, -2.0 * i});
    PtySimulator sim;
    ASSERT_TRUE(sim.Ready());
    std::vector<SimReply> readings = VipdensReadings(taken);
    readings.push_back(Unplugged());
    const ProgramRun run = MeasureWithPacedReadings(program, sim, chart, readings, B19200, "DeviceVD2000");
    ExpectEndedLost(run, program, taken, 8, "VIPDENS 2000");
}

// A Techkon SP 820 unplugged after the fourth of eight readings taken on it
// (each frame Lab 50/10/20).
TEST(MeasureChartProcess, ATechkonUnpluggedMidRunEndsTheRun)
{
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    const std::string chart = program.Write("grey.txt", GreyChart(8));
    PtySimulator sim;
    ASSERT_TRUE(sim.Ready());
    TechkonSimulator sp820(sim);
    std::vector<SimReply> readings(4, SimReply{TechkonFrameBytes({})});
    readings.push_back(Unplugged());
    const ProgramRun run = MeasureWithPacedReadings(program, sim, chart, readings, B4800, "DeviceSP820");
    ExpectEndedLost(run, program, std::vector<cmsCIELab>(4, cmsCIELab{50, 10, 20}), 8, "SP 810/820");
}

// The serial DTP92 in the monitor dialog unplugged at its fifth trigger:
// the first reading taken on the instrument and four triggered ones are in.
TEST(MeasureChartProcess, ADtp92UnpluggedMidRunEndsTheRun)
{
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    std::vector<std::string> rows, table;
    std::vector<cmsCIELab> taken;
    for (int i = 0; i < 8; ++i) {
        const int level = 255 - 30 * i;
        rows.push_back(std::to_string(level) + " " + std::to_string(level) + " " + std::to_string(level));
        const double y = 90.0 - 10 * i;
        const double xyz[3] = {0.95 * y, y, 1.09 * y};
        cmsCIELab lab;
        table.push_back(Dtp92Reading(xyz, &lab));
        if (i < 5) taken.push_back(lab);
    }
    const std::string chart = program.Write("display.txt", MeasureChartText("RGB_R RGB_G RGB_B", rows));
    PtySimulator sim;
    ASSERT_TRUE(sim.Ready());
    const std::unique_ptr<XRiteSimulator> dtp92 = Dtp92OnCom3(program, sim, table);
    sim.UnplugAt("00201RM", 5);
    const ProgramRun run = program.RunScript("open " + MeasureQuoted(chart) + "\nmenucmd \"Measure\"\nquit\n");
    ExpectEndedLost(run, program, taken, 8, "X-Rite Monitor Optimizer Serial");
}

// The simulated Lumivis display colorimeter's file: the head lines, then one
// display reading (XYZ) per measurement; the Lab (D50) of each reading.
std::string LumivisDisplayReadings(std::string head, const std::vector<std::array<double, 3>>& readings,
                                   std::vector<cmsCIELab>* labs)
{
    for (const auto& xyz : readings) {
        char line[64];
        std::snprintf(line, sizeof line, "xyz %.2f %.2f %.2f\n", xyz[0], xyz[1], xyz[2]);
        head += line;
        const cmsCIEXYZ scaled = {xyz[0] / 100, xyz[1] / 100, xyz[2] / 100};
        cmsCIELab lab;
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, &scaled);
        labs->push_back(lab);
    }
    return head;
}

// The chart measured in the monitor dialog with the LCD model of the
// simulated SDK, its run started with Start.
ProgramRun MeasureWithLumivisLcd(MeasuringProgramFolder& program, const std::string& chart,
                                 const std::string& instrument)
{
    const std::string file = program.Write("lumivis.txt", instrument);
    program.ChooseDevice("DeviceLvDisplayLCD", 1, 0);
    return program.RunScript("open " + MeasureQuoted(chart) + "\nmenucmd \"Measure\"\nquit\n",
                             {"VANTARIS_LUMIVIS_SIM_INSTRUMENT=" + QString::fromStdString(file),
                              "VANTARIS_MEASURE_PRESS=3"});
}

// A Lumivis display colorimeter (LCD model) in mode 1 runs the monitor
// dialog over the simulated SDK: Start starts the run, and each patch gets
// the SDK's next display reading. (A press of the instrument's button made
// before the run, here while the program starts, is no reading.)
TEST(MeasureChartProcess, ALumivisLcdModelMeasuresInTheMonitorDialog)
{
    MeasuringProgramFolder program(true);
    ASSERT_TRUE(program.Ready());
    const std::string chart =
        program.Write("display.txt", MeasureChartText("RGB_R RGB_G RGB_B", {"255 255 255", "128 128 128", "0 0 0"}));
    std::vector<cmsCIELab> expected;
    const std::string instrument = LumivisDisplayReadings(
        "type LumivisDisplay\nmodes 62\nbutton\n", {{96.42, 100.0, 82.49}, {20.5, 21.3, 17.6}, {0.52, 0.55, 0.47}},
        &expected);
    const ProgramRun run = MeasureWithLumivisLcd(program, chart, instrument);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardError.find("measure: 0"), std::string::npos) << run.standardError;

    MeasureIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    ASSERT_TRUE(measured) << run.standardError;
    ExpectLabRows(measured.get(), expected);
    EXPECT_EQ(MeasureProperty(measured.get(), "INSTRUMENTATION"), "lumivis display (LCD)");
}

// The display colorimeter goes away after the third of twelve patches: the
// run ends there with "The instrument was not found." (20304) instead of
// storing the third reading in the nine patches left, which keep what they
// held before measuring.
TEST(MeasureChartProcess, ALumivisDisplayThatGoesAwayEndsTheRunWithThePatchesLeftUnmeasured)
{
    MeasuringProgramFolder program(true);
    ASSERT_TRUE(program.Ready());
    std::vector<std::string> rows;
    for (int i = 0; i < 12; ++i) {
        const int level = 255 - 20 * i;
        rows.push_back(std::to_string(level) + " " + std::to_string(level / 2) + " " + std::to_string(255 - level));
    }
    const std::string chart = program.Write("display.txt", MeasureChartText("RGB_R RGB_G RGB_B", rows));
    std::vector<std::array<double, 3>> xyz;
    for (int i = 0; i < 12; ++i) xyz.push_back({90.0 - 7 * i, 95.0 - 7.5 * i, 80.0 - 6 * i});
    std::vector<cmsCIELab> readings;
    const ProgramRun run = MeasureWithLumivisLcd(
        program, chart, LumivisDisplayReadings("type LumivisDisplay\nmodes 62\ngone-after 3\n", xyz, &readings));
    EXPECT_NE(run.standardError.find("measure: 20304"), std::string::npos) << run.standardError;
    MeasureIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    ASSERT_TRUE(measured) << run.standardError;
    ASSERT_EQ(cmsIT8GetPropertyDbl(measured.get(), "NUMBER_OF_SETS"), 12);
    for (int row = 0; row < 3; ++row) {
        EXPECT_NEAR(MeasureValue(measured.get(), row, "LAB_L"), readings[size_t(row)].L, kMeasureWritten) << row;
        EXPECT_NEAR(MeasureValue(measured.get(), row, "LAB_B"), readings[size_t(row)].b, kMeasureWritten) << row;
    }
    for (int row = 3; row < 12; ++row)
        EXPECT_GT(std::fabs(MeasureValue(measured.get(), row, "LAB_L") - readings[2].L), 0.5) << row;
    // The measurement is no finished one: it names no instrument.
    EXPECT_NE(MeasureProperty(measured.get(), "INSTRUMENTATION"), "lumivis display (LCD)");
}

// A Falcora in mode 1 runs the monitor dialog: the instrument library's
// prompts (the white reference, the filter) take the answer of a
// non-interactive run, a key pressed on the instrument starts the run, and
// every later patch is triggered and read as an emission colour.
TEST(MeasureChartProcess, AFalcoraInMode1MeasuresInTheMonitorDialog)
{
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    const std::string chart =
        program.Write("display.txt", MeasureChartText("RGB_R RGB_G RGB_B", {"255 255 255", "128 128 128", "0 0 0"}));
    PtySimulator sim;
    ASSERT_TRUE(sim.Ready());
    OrvikSimConfig config;
    config.name = "Falcora";
    OrvikSimulator falcora(sim, config);
    // The key is pressed once the dialog polls for keys (after the open's own
    // key read), so that a poll of the dialog finds it.
    std::atomic<bool> done{false};
    std::thread presser([&] {
        while (!done && falcora.Commands().find("; 34 9 8\n; 7\n; 7\n") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!done) falcora.PressKey(1);
    });
    program.MapPort(2, sim.SlavePath());
    program.ChooseDevice("DeviceOrvikFalcora", 1, 2);

    const ProgramRun run = program.RunScript("open " + MeasureQuoted(chart) + "\nmenucmd \"Measure\"\nquit\n");
    done = true;
    presser.join();
    ASSERT_EQ(run.exitCode, 0) << run.standardError << falcora.Commands();
    EXPECT_NE(run.standardError.find("measure: 0"), std::string::npos) << run.standardError << falcora.Commands();
    EXPECT_NE(run.standardError.find("message: Place the instrument on the white reference."), std::string::npos)
        << run.standardError;
    const std::string commands = falcora.Commands();
    size_t triggers = 0;
    for (size_t at = commands.find("; 32\n"); at != std::string::npos; at = commands.find("; 32\n", at + 1)) ++triggers;
    EXPECT_EQ(triggers, 2u) << commands;

    MeasureIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    ASSERT_TRUE(measured) << run.standardError;
    ASSERT_EQ(cmsIT8GetPropertyDbl(measured.get(), "NUMBER_OF_SETS"), 3);
    // Every patch holds the instrument's one emission colour.
    for (int row = 1; row < 3; ++row)
        for (const char* column : {"LAB_L", "LAB_A", "LAB_B"})
            EXPECT_NEAR(MeasureValue(measured.get(), row, column), MeasureValue(measured.get(), 0, column), kMeasureWritten) << row;
    EXPECT_GT(MeasureValue(measured.get(), 0, "LAB_L"), 0.0);
    EXPECT_EQ(MeasureProperty(measured.get(), "INSTRUMENTATION"), "Falcora");
}

// The spectral columns of a chart read by LittleCMS, row by row; none when
// a band's column is missing.
std::vector<Spectrum> MeasureSpectra(cmsHANDLE it8)
{
    int columns[kSpectrumBands];
    for (int band = 0; band < kSpectrumBands; ++band) {
        columns[band] = cmsIT8FindDataFormat(it8, ("nm" + std::to_string(380 + 10 * band)).c_str());
        if (columns[band] < 0) {
            char** names = nullptr;
            const int count = cmsIT8EnumDataFormat(it8, &names);
            std::string found;
            for (int i = 0; i < count; ++i) found += std::string(names[i]) + " ";
            ADD_FAILURE() << "no band " << band << " among " << found;
            return {};
        }
    }
    std::vector<Spectrum> spectra(static_cast<size_t>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS")));
    for (size_t row = 0; row < spectra.size(); ++row)
        for (int band = 0; band < kSpectrumBands; ++band)
            spectra[row][band] = cmsIT8GetDataRowColDbl(it8, static_cast<int>(row), columns[band]);
    return spectra;
}

// A Visora QP4 in mode 3 measures a spectral chart: the chart keeps the
// instrument's spectra, and their Lab (D50, 2 degrees) as the dialog shows
// them agrees with ArgyllCMS's spec2cie under the same D50 table.
TEST(MeasureChartProcess, AQp4MeasuresASpectralChartInMode3)
{
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    std::string fields, flat;
    for (int band = 0; band < kSpectrumBands; ++band) {
        fields += (band > 0 ? " SPECTRAL_" : "SPECTRAL_") + std::to_string(380 + 10 * band);
        flat += band > 0 ? " 0.5" : "0.5";
    }
    const std::string chart = program.Write("spectral.txt", MeasureChartText(fields, {flat, flat, flat}));
    PtySimulator sim;
    ASSERT_TRUE(sim.Ready());
    // At the first rate the driver's search tries, so that the open needs no
    // search time-outs.
    QP4SimConfig config;
    config.speed = B9600;
    QP4Simulator qp4(sim, config);
    program.MapPort(4, sim.SlavePath());
    program.ChooseDevice("DeviceVisoraQP4", 3, 4);

    const ProgramRun run = program.RunScript("open " + MeasureQuoted(chart) + "\nmenucmd \"Measure\"\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.standardError << qp4.Commands();
    EXPECT_NE(run.standardError.find("measure: 0"), std::string::npos) << run.standardError;

    MeasureIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    ASSERT_TRUE(measured) << run.standardError;
    const std::vector<Spectrum> spectra = MeasureSpectra(measured.get());
    ASSERT_EQ(spectra.size(), 3u);
    for (const Spectrum& spectrum : spectra)
        for (int band = 0; band < kSpectrumBands; ++band)
            EXPECT_NEAR(spectrum[band], QP4SimRawBand(band + 2) * 0.01, kMeasureWritten) << band;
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
    EXPECT_EQ(MeasureProperty(measured.get(), "INSTRUMENTATION"), "Visora QP4");
}

} // namespace

#endif
