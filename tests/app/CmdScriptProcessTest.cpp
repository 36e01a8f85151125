// Command scripts driving the program as a headless process: a whole session
// on FOGRA39L.ti3 (open, saved filter, export, undo, a menu item, export,
// quit) checked against LittleCMS's reading of the same file; failing
// scripts end the run with their status; a run without quit ends through
// the quit command, which asks before closing; a script that opens itself
// stops at the depth limit.
#include "colorimetry/LT/LTColorTrafos.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "gamut/WhiteBlack/GamutMapDataSet.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Transforms/IccConversionSettings.h"
#include "icc/Transforms/IccDeviceLink.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QProcess>

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
// The exports write two decimals; the colour kernel's Lab constants (7.787
// for 841/108) move XYZ by less than 1e-5 from LittleCMS's.
constexpr double kWritten = 0.005;
constexpr double kLabConstants = 1e-5;

struct ProgramRun {
    int exitCode = -1;
    std::string standardError;
};

class ScriptProcess : public ::testing::Test {
protected:
    ProgramRun Start(const std::string& script, const QStringList& extraEnvironment = {})
    {
        QProcess process;
        QStringList environment = QProcess::systemEnvironment();
        environment << "QT_QPA_PLATFORM=offscreen"
                    << "XDG_CONFIG_HOME=" + QString::fromStdString(folder.File("config"))
                    << "XDG_RUNTIME_DIR=" + QString::fromStdString(folder.File("")) << "VANTARIS_INSTANCE=off"
                    << "VANTARIS_NONINTERACTIVE=1"
                    << "VANTARIS_TEST_HEADLESS=1";
        environment << extraEnvironment;
        process.setEnvironment(environment);
        process.start(VANTARIS_PROGRAM, {QString::fromStdString(script)});
        ProgramRun run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "the run did not end";
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.standardError = process.readAllStandardError().toStdString();
        return run;
    }

    TempFolder folder;
};

// A saved transform as the program writes it, quoted for a script (every
// backslash and double quote escaped); the tree is freed.
std::string QuotedTree(const TempFolder& folder, PropertyList* tree)
{
    EXPECT_EQ(PListWriteToFile(tree, folder.File("trafo.plist").c_str()), kStatusOk);
    PListFree(tree, true);
    std::string quoted = "\"";
    for (char c : folder.Read("trafo.plist")) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A saved transform from Lab to XYZ.
std::string SavedLabToXYZ(const TempFolder& folder)
{
    LTDefaultColorTrafo trafo;
    trafo.SetSrcSpace(kColorLab);
    trafo.SetDstSpace(kColorXYZ);
    PropertyList* tree = PListCreate();
    EXPECT_EQ(trafo.Write(tree), 0);
    return QuotedTree(folder, tree);
}

struct It8Free {
    void operator()(void* it8) const { cmsIT8Free(it8); }
};
using It8Ptr = std::unique_ptr<void, It8Free>;

double Value(cmsHANDLE it8, int row, const char* column)
{
    return cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, column));
}

} // namespace

TEST_F(ScriptProcess, AWholeSessionAgreesWithLittleCms)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string converted = folder.File("converted.txt");
    const std::string reference = folder.File("reference.txt");
    const std::string script = folder.Write(
        "session.kelo", std::string("#KeloScript\n# FOGRA39 to XYZ, then its device values\nopen ") + kFogra39 +
                            "\nfilter " + SavedLabToXYZ(folder) + "\nexport \"" + converted +
                            "\"\nundo\nmenucmd \"Switch to reference\"\nexport\n\"" + reference + "\"\nquit\n");
    const ProgramRun run = Start(script);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    It8Ptr source(cmsIT8LoadFromFile(nullptr, kFogra39));
    It8Ptr first(cmsIT8LoadFromFile(nullptr, converted.c_str()));
    It8Ptr second(cmsIT8LoadFromFile(nullptr, reference.c_str()));
    ASSERT_TRUE(source && first && second);
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(source.get(), "NUMBER_OF_SETS"));
    ASSERT_EQ(rows, 1617);
    ASSERT_EQ(cmsIT8GetPropertyDbl(first.get(), "NUMBER_OF_SETS"), rows);
    ASSERT_EQ(cmsIT8GetPropertyDbl(second.get(), "NUMBER_OF_SETS"), rows);
    ASSERT_GE(cmsIT8FindDataFormat(first.get(), "XYZ_X"), 0);
    EXPECT_LT(cmsIT8FindDataFormat(second.get(), "XYZ_X"), 0);

    const cmsCIEXYZ d50 = {0.9642, 1.0, 0.8249};
    const char* cmyk[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
    const char* xyz[] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
    double worstCmyk = 0, worstXyz = 0;
    for (int row = 0; row < rows; ++row) {
        for (const char* column : cmyk) {
            const double expected = Value(source.get(), row, column);
            worstCmyk = std::max({worstCmyk, std::fabs(Value(first.get(), row, column) - expected),
                                  std::fabs(Value(second.get(), row, column) - expected)});
        }
        const cmsCIELab lab = {Value(source.get(), row, "LAB_L"), Value(source.get(), row, "LAB_A"),
                               Value(source.get(), row, "LAB_B")};
        cmsCIEXYZ expected;
        cmsLab2XYZ(&d50, &expected, &lab);
        const double theirs[3] = {expected.X * 100, expected.Y * 100, expected.Z * 100};
        for (int c = 0; c < 3; ++c)
            worstXyz = std::max(worstXyz, std::fabs(Value(first.get(), row, xyz[c]) - theirs[c]));
    }
    EXPECT_LE(worstCmyk, kWritten);
    EXPECT_LE(worstXyz, kWritten + kLabConstants);
}

TEST_F(ScriptProcess, AFailingScriptEndsTheRunWithItsStatus)
{
    const struct {
        const char* body;
        const char* status;
        const char* log;
    } cases[] = {
        {"echo working\nexport /tmp/nothing.txt\nquit\n", "status 20004: ", "log: Command not enabled: 213\n"},
        {"sendcmd 1201 1 5\n", "status 20003: ", "log: Command not allowed in a script: 1201\n"},
        {"open\n", "status 20207: ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const ProgramRun run = Start(folder.Write("failing.kelo", std::string("#KeloScript\n") + c.body));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.standardError.find(c.status), std::string::npos) << run.standardError;
        EXPECT_NE(run.standardError.find(c.log), std::string::npos) << run.standardError;
    }
}

TEST_F(ScriptProcess, AScriptWithoutQuitEndsThroughTheQuitCommand)
{
    const ProgramRun run = Start(folder.Write("echo.kelo", "#!KeloScript\necho \"all done\""));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardError.find("log: all done\n"), std::string::npos) << run.standardError;
}

TEST_F(ScriptProcess, AnUnknownLastWordIsLoggedAndTheRunSucceeds)
{
    for (const char* body : {"Quit\n", "echo before\nQuit\necho never\n"}) {
        SCOPED_TRACE(body);
        const ProgramRun run = Start(folder.Write("unknown.kelo", std::string("#KeloScript\n") + body));
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_NE(run.standardError.find("log: Unknown command: Quit\n"), std::string::npos) << run.standardError;
        EXPECT_EQ(run.standardError.find("message: "), std::string::npos) << run.standardError;
    }
}

TEST_F(ScriptProcess, TheQuitAsksBeforeClosingAModifiedDocument)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string script = folder.Write(
        "modify.kelo", std::string("#KeloScript\nopen ") + kFogra39 + "\nfilter " + SavedLabToXYZ(folder) + "\n");
    const ProgramRun declined = Start(script, {"VANTARIS_MESSAGEBOX_ANSWER=no"});
    EXPECT_EQ(declined.exitCode, 0) << declined.standardError;
    EXPECT_NE(declined.standardError.find("message: Do you wish to save changes before closing?"), std::string::npos);
    const ProgramRun cancelled = Start(script, {"VANTARIS_MESSAGEBOX_ANSWER=cancel"});
    EXPECT_EQ(cancelled.exitCode, 1);
    EXPECT_NE(cancelled.standardError.find("status 20002: "), std::string::npos) << cancelled.standardError;
}

TEST_F(ScriptProcess, AScriptThatOpensItselfStopsAtTheDepthLimit)
{
    const std::string path = folder.File("self.kelo");
    folder.Write("self.kelo", "#KeloScript\necho deeper\nopen \"" + path + "\"\nquit\n");
    const ProgramRun run = Start(path);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardError.find("log: Command scripts nested too deeply: " + path + "\n"), std::string::npos)
        << run.standardError;
    EXPECT_NE(run.standardError.find("status 20004: "), std::string::npos);
    size_t echoes = 0;
    for (size_t at = 0; (at = run.standardError.find("log: deeper\n", at)) != std::string::npos; ++at) ++echoes;
    EXPECT_EQ(echoes, static_cast<size_t>(16));
}

namespace {

constexpr const char* kDefaultCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr const char* kSrgbProfile = "/usr/share/color/icc/sRGB.icc";

// A saved ICC transform of default_cmyk.icc alone (CMYK to Lab), 16-bit.
std::string SavedCmykToLab(const TempFolder& folder, int engine)
{
    PropertyList* tree = PListCreate();
    PListSetString(tree, "Type", "LTICCProfileTrafo.1");
    PListSetString(tree, "Profile0", kDefaultCmyk);
    PListSetBool(tree, "Valid0", true);
    PListSetInt(tree, "Engine", engine);
    PListSetInt(tree, "Quality", 1);
    PListSetInt(tree, "DataFormat", 1);
    return QuotedTree(folder, tree);
}

} // namespace

// The FOGRA39 device values through saved ICC transforms: engine 3 gives what
// LittleCMS gives for the same 16-bit words, engine 1 stays within the own
// engine's figures for the pair.
TEST_F(ScriptProcess, SavedIccTransformsAgreeWithLittleCms)
{
    if (!std::filesystem::exists(kFogra39) || !std::filesystem::exists(kDefaultCmyk))
        GTEST_SKIP() << "icc-profiles-free or libgs-common is not installed";
    const std::string system = folder.File("system.txt");
    const std::string own = folder.File("own.txt");
    const std::string script = folder.Write(
        "icc.kelo", std::string("#KeloScript\nopen ") + kFogra39 + "\nmenucmd \"Switch to reference\"\nfilter " +
                        SavedCmykToLab(folder, 3) + "\nexport \"" + system + "\"\nundo\nfilter " +
                        SavedCmykToLab(folder, 1) + "\nexport \"" + own + "\"\nquit\n");
    const ProgramRun run = Start(script);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    It8Ptr source(cmsIT8LoadFromFile(nullptr, kFogra39));
    It8Ptr bySystem(cmsIT8LoadFromFile(nullptr, system.c_str()));
    It8Ptr byOwn(cmsIT8LoadFromFile(nullptr, own.c_str()));
    ASSERT_TRUE(source && bySystem && byOwn);
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(source.get(), "NUMBER_OF_SETS"));
    ASSERT_EQ(cmsIT8GetPropertyDbl(bySystem.get(), "NUMBER_OF_SETS"), rows);
    ASSERT_EQ(cmsIT8GetPropertyDbl(byOwn.get(), "NUMBER_OF_SETS"), rows);

    cmsHPROFILE profile = cmsOpenProfileFromFile(kDefaultCmyk, "r");
    ASSERT_NE(profile, nullptr);
    cmsHTRANSFORM words = cmsCreateMultiprofileTransform(&profile, 1, TYPE_CMYK_16, TYPE_Lab_16, 0, 0);
    cmsHTRANSFORM exact = cmsCreateMultiprofileTransform(&profile, 1, TYPE_CMYK_DBL, TYPE_Lab_DBL, 0, 0);
    cmsCloseProfile(profile);
    ASSERT_TRUE(words != nullptr && exact != nullptr);
    const char* cmyk[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
    const char* lab[] = {"LAB_L", "LAB_A", "LAB_B"};
    double worstSystem = 0, worstOwn = 0, sumOwn = 0;
    for (int row = 0; row < rows; ++row) {
        double ink[4];
        uint16_t in[4], out[3];
        for (int c = 0; c < 4; ++c) {
            ink[c] = Value(source.get(), row, cmyk[c]);
            in[c] = static_cast<uint16_t>(std::floor(ink[c] * 655.35 + 0.5));
        }
        cmsDoTransform(words, in, out, 1);
        const double expected[3] = {out[0] * 100.0 / 65535.0, out[1] * 255.0 / 65535.0 - 128,
                                    out[2] * 255.0 / 65535.0 - 128};
        for (int c = 0; c < 3; ++c)
            worstSystem = std::max(worstSystem, std::fabs(Value(bySystem.get(), row, lab[c]) - expected[c]));
        cmsCIELab theirs;
        cmsDoTransform(exact, ink, &theirs, 1);
        const cmsCIELab ours = {Value(byOwn.get(), row, "LAB_L"), Value(byOwn.get(), row, "LAB_A"),
                                Value(byOwn.get(), row, "LAB_B")};
        const double d = cmsCIE2000DeltaE(&ours, &theirs, 1, 1, 1);
        worstOwn = std::max(worstOwn, d);
        sumOwn += d;
    }
    cmsDeleteTransform(words);
    cmsDeleteTransform(exact);
    std::printf("FOGRA39 through default_cmyk.icc: engine 3 largest difference %.4f; engine 1 dE00 mean %.3f max %.3f\n",
                worstSystem, sumOwn / rows, worstOwn);
    EXPECT_LE(worstSystem, kWritten);
    EXPECT_LE(sumOwn / rows, 0.3);
    EXPECT_LE(worstOwn, 1.5);
}

// The Special menu's device-link command with the profiles of the stored
// defaults, answered with OK and a save path: LittleCMS opens the link and
// applies it, at the grid nodes as the own engine's match of the same pair.
TEST_F(ScriptProcess, TheDeviceLinkCommandWritesALinkThatLittleCmsApplies)
{
    if (!std::filesystem::exists(kDefaultCmyk) || !std::filesystem::exists(kSrgbProfile))
        GTEST_SKIP() << "sRGB.icc or libgs-common is not installed";
    IccConversionSettings settings{};
    IccInitConversionSettings(&settings, 0, 0);
    PathSet(&settings.profiles[0], kSrgbProfile);
    PathSet(&settings.profiles[2], kDefaultCmyk);
    settings.valid[0] = settings.valid[2] = 1;
    PropertyList* prefs = PListCreate();
    IccWriteConversionSettings(&settings, PListGetOrAddList(prefs, "SIPDefaults"));
    std::filesystem::create_directories(folder.File("config/Kelo/Vantaris"));
    ASSERT_EQ(PListWriteToFile(prefs, folder.File("config/Kelo/Vantaris/Settings.txt").c_str()), kStatusOk);
    PListFree(prefs, true);

    const std::string link = folder.File("link.icc");
    const std::string script = folder.Write("link.kelo", "#KeloScript\nmenucmd \"Create Device Link Profile\"\nquit\n");
    const ProgramRun cancelled = Start(script);
    EXPECT_EQ(cancelled.exitCode, 0) << cancelled.standardError;
    EXPECT_FALSE(std::filesystem::exists(link));
    const ProgramRun run =
        Start(script, {"VANTARIS_MODAL_ANSWER=ok", "VANTARIS_SAVE_PATH=" + QString::fromStdString(link)});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    ASSERT_TRUE(std::filesystem::exists(link)) << run.standardError;

    cmsHPROFILE profile = cmsOpenProfileFromFile(link.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigLinkClass);
    cmsHTRANSFORM transform =
        cmsCreateTransform(profile, TYPE_RGB_16, nullptr, TYPE_CMYK_16, 0, cmsFLAGS_NOOPTIMIZE);
    cmsCloseProfile(profile);
    ASSERT_NE(transform, nullptr);
    // The match of the same settings sampled as the writer samples it.
    IccMatch* match = nullptr;
    ASSERT_EQ(IccOpenConversionMatch(&settings, &match), kStatusOk);
    const int grid = 17;
    uint16_t* table = nullptr;
    ASSERT_EQ(IccBuildDeviceLinkClut(match, grid, &table, 0, nullptr, nullptr, 0, 1), kStatusOk);
    IccFreeMatch(match);
    int worst = 0;
    const uint16_t* node = table;
    for (int r = 0; r < grid; ++r)
        for (int g = 0; g < grid; ++g)
            for (int b = 0; b < grid; ++b, node += 4) {
                // The nodes rounded to the nearest word, as the table holds them.
                const uint16_t in[3] = {uint16_t(std::lround(r * 65535.0 / (grid - 1))),
                                        uint16_t(std::lround(g * 65535.0 / (grid - 1))),
                                        uint16_t(std::lround(b * 65535.0 / (grid - 1)))};
                uint16_t theirs[4];
                cmsDoTransform(transform, in, theirs, 1);
                for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(theirs[c]) - int(node[c])));
            }
    MemDispose(table);
    cmsDeleteTransform(transform);
    std::printf("device link sRGB -> default_cmyk.icc: largest node difference %d / 65535\n", worst);
    EXPECT_LE(worst, 2);
}

TEST_F(ScriptProcess, TheModelFiltersOpenWithoutChangingTheDocument)
{
    // The grid filters open disabled and the transformation filter waits for
    // its lists, so the export after each was opened and closed again is the
    // file itself. DC compensation is for RGB documents only.
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string exported = folder.File("exported.txt");
    std::string body = std::string("#KeloScript\nopen ") + kFogra39 + "\n";
    for (const char* item : {"Test", "Transformation", "Interpolation Test", "Linearization"})
        body += std::string("menucmd \"") + item + "\"\nmenucmd \"Switch to Filter\"\nclose\n";
    body += "export \"" + exported + "\"\nquit\n";
    const ProgramRun run = Start(folder.Write("filters.kelo", body));
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError.find("not enabled"), std::string::npos) << run.standardError;

    It8Ptr source(cmsIT8LoadFromFile(nullptr, kFogra39));
    It8Ptr result(cmsIT8LoadFromFile(nullptr, exported.c_str()));
    ASSERT_TRUE(source && result);
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(source.get(), "NUMBER_OF_SETS"));
    ASSERT_EQ(cmsIT8GetPropertyDbl(result.get(), "NUMBER_OF_SETS"), rows);
    double worst = 0;
    for (int row = 0; row < rows; ++row) {
        for (const char* column : {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "LAB_L", "LAB_A", "LAB_B"})
            worst = std::max(worst, std::fabs(Value(result.get(), row, column) - Value(source.get(), row, column)));
    }
    EXPECT_LE(worst, kWritten);
}

// The colour appearance filters and the calculator in the running program.
TEST_F(ScriptProcess, TheColorCalculatorOpensFromTheSpecialMenu)
{
    const std::string script = folder.Write("calculator.kelo", "#KeloScript\nmenucmd \"Color Calculator\"\nquit\n");
    const ProgramRun run = Start(script);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError.find("status "), std::string::npos) << run.standardError;
}

TEST_F(ScriptProcess, TheCiecam97FilterOpensWithoutChangingTheDocument)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string exported = folder.File("unchanged.txt");
    const std::string script =
        folder.Write("ciecam.kelo", std::string("#KeloScript\nopen ") + kFogra39 + "\nmenucmd \"CIECAM 97\"\nexport \"" +
                                        exported + "\"\nclose\nquit\n");
    const ProgramRun run = Start(script);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    It8Ptr source(cmsIT8LoadFromFile(nullptr, kFogra39));
    It8Ptr written(cmsIT8LoadFromFile(nullptr, exported.c_str()));
    ASSERT_TRUE(source && written);
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(source.get(), "NUMBER_OF_SETS"));
    ASSERT_EQ(cmsIT8GetPropertyDbl(written.get(), "NUMBER_OF_SETS"), rows);
    double worst = 0;
    for (int row = 0; row < rows; ++row)
        for (const char* column : {"LAB_L", "LAB_A", "LAB_B", "CMYK_C", "CMYK_K"})
            worst = std::max(worst, std::fabs(Value(written.get(), row, column) - Value(source.get(), row, column)));
    EXPECT_LE(worst, kWritten);
}

// ---- the colorimetric filters in the running program --------------------------

namespace {

// FOGRA39L's Lab as LittleCMS reads it, patch by patch.
std::vector<std::array<double, 3>> Fogra39Lab(cmsHANDLE it8)
{
    std::vector<std::array<double, 3>> lab;
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int row = 0; row < rows; ++row)
        lab.push_back({Value(it8, row, "LAB_L"), Value(it8, row, "LAB_A"), Value(it8, row, "LAB_B")});
    return lab;
}

// The largest difference of the export's Lab from the expected colours.
double WorstLab(cmsHANDLE exported, const std::vector<std::array<double, 3>>& expected)
{
    double worst = 0;
    const char* columns[3] = {"LAB_L", "LAB_A", "LAB_B"};
    for (size_t row = 0; row < expected.size(); ++row)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::fabs(Value(exported, static_cast<int>(row), columns[c]) - expected[row][c]));
    return worst;
}

} // namespace

// Saved formula and black/white filters applied with "filter" and exported.
TEST_F(ScriptProcess, SavedColorimetricFiltersAgreeWithTheirClosedForms)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    LTUPNColorTrafo formulas;
    ASSERT_EQ(formulas.SetSrcSpace(kColorLab), 0);
    ASSERT_EQ(formulas.SetDstSpace(kColorLab), 0);
    const char* texts[3] = {"L 0.9 *", "a", "b 2 /"};
    for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(formulas.GetUPNTrafo()->SetFormula(i, texts[i]), 0);
    PropertyList* formulaTree = PListCreate();
    ASSERT_EQ(formulas.Write(formulaTree), 0);
    const std::string savedFormulas = QuotedTree(folder, formulaTree);

    LTCIEBlackWhiteTrafo blackWhite;
    LTColor oldWhite;
    ASSERT_EQ(oldWhite.SetColorVarArgs(kColorLab, {95, 0, 2}), 0);
    ASSERT_EQ(blackWhite.SetSrcWhite(oldWhite), 0);
    PropertyList* blackWhiteTree = PListCreate();
    ASSERT_EQ(blackWhite.Write(blackWhiteTree), 0);
    const std::string savedBlackWhite = QuotedTree(folder, blackWhiteTree);

    const std::string first = folder.File("formulas.txt");
    const std::string second = folder.File("blackwhite.txt");
    const ProgramRun run = Start(folder.Write(
        "colorimetric.kelo", std::string("#KeloScript\nopen ") + kFogra39 + "\nfilter " + savedFormulas +
                                 "\nexport \"" + first + "\"\nundo\nfilter " + savedBlackWhite + "\nexport \"" +
                                 second + "\"\nquit\n"));
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    It8Ptr source(cmsIT8LoadFromFile(nullptr, kFogra39));
    It8Ptr computed(cmsIT8LoadFromFile(nullptr, first.c_str()));
    It8Ptr mapped(cmsIT8LoadFromFile(nullptr, second.c_str()));
    ASSERT_TRUE(source && computed && mapped);
    const auto lab = Fogra39Lab(source.get());
    ASSERT_EQ(cmsIT8GetPropertyDbl(computed.get(), "NUMBER_OF_SETS"), lab.size());
    std::vector<std::array<double, 3>> expected;
    for (const auto& c : lab) expected.push_back({c[0] * 0.9, c[1], c[2] / 2});
    // Halves of the last written digit round either way.
    EXPECT_LE(WorstLab(computed.get(), expected), kWritten + 1e-9);

    // Per XYZ axis the old white onto the new one, black 0 kept.
    const cmsCIELab from{95, 0, 2}, to{100, 0, 0};
    cmsCIEXYZ fromXYZ, toXYZ;
    cmsLab2XYZ(cmsD50_XYZ(), &fromXYZ, &from);
    cmsLab2XYZ(cmsD50_XYZ(), &toXYZ, &to);
    expected.clear();
    for (const auto& c : lab) {
        const cmsCIELab in{c[0], c[1], c[2]};
        cmsCIEXYZ xyz;
        cmsLab2XYZ(cmsD50_XYZ(), &xyz, &in);
        xyz.X *= toXYZ.X / fromXYZ.X;
        xyz.Y *= toXYZ.Y / fromXYZ.Y;
        xyz.Z *= toXYZ.Z / fromXYZ.Z;
        cmsCIELab out;
        cmsXYZ2Lab(cmsD50_XYZ(), &out, &xyz);
        expected.push_back({out.L, out.a, out.b});
    }
    // The darkest patches fall on the linear segment, where LittleCMS's
    // constants and ours part by about 2e-4.
    EXPECT_LE(WorstLab(mapped.get(), expected), kWritten + 5e-4);
}

// "More Colorimetric Interpretation" runs the stored kind as it opens;
// the export equals the set mapping of that kind made in this process.
TEST_F(ScriptProcess, TheInterpretationFilterRunsTheStoredKind)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    It8Ptr source(cmsIT8LoadFromFile(nullptr, kFogra39));
    ASSERT_TRUE(source);
    const auto lab = Fogra39Lab(source.get());
    for (int32_t kind : {2, 9, 6, 16}) {
        PropertyList* prefs = PListCreate();
        PListSetInt(prefs, "TCRelativeCIEPITransType", kind);
        std::filesystem::create_directories(folder.File("config/Kelo/Vantaris"));
        ASSERT_EQ(PListWriteToFile(prefs, folder.File("config/Kelo/Vantaris/Settings.txt").c_str()), kStatusOk);
        PListFree(prefs, true);

        const std::string exported = folder.File("interpreted.txt");
        const ProgramRun run = Start(folder.Write(
            "interpret.kelo", std::string("#KeloScript\nopen ") + kFogra39 +
                                  "\nmenucmd \"More Colorimetric Interpretation\"\nexport \"" + exported +
                                  "\"\nquit\n"));
        ASSERT_EQ(run.exitCode, 0) << kind << run.standardError;

        ColorDataSet* set = DataSetCreate(kColorLab, static_cast<int32_t>(lab.size()), 0);
        ASSERT_NE(set, nullptr);
        for (size_t i = 0; i < lab.size(); ++i)
            ASSERT_EQ(DataSetSetColor(set, static_cast<int32_t>(i), lab[i].data()), kStatusOk);
        ASSERT_EQ(GamutMapDataSet(set, kind, 0, nullptr, nullptr, 0), kStatusOk) << kind;
        std::vector<std::array<double, 3>> expected;
        for (size_t i = 0; i < lab.size(); ++i) {
            ColorValue value{};
            DataSetGetColorValue(set, static_cast<int32_t>(i), &value);
            expected.push_back({value.values[0], value.values[1], value.values[2]});
        }
        DataSetFree(set);
        It8Ptr result(cmsIT8LoadFromFile(nullptr, exported.c_str()));
        ASSERT_TRUE(result) << kind;
        ASSERT_EQ(cmsIT8GetPropertyDbl(result.get(), "NUMBER_OF_SETS"), lab.size());
        EXPECT_LE(WorstLab(result.get(), expected), kWritten) << kind;
        // The transformation moved the colours: the check is not the file itself.
        EXPECT_GT(WorstLab(result.get(), lab), 0.1) << kind;
    }
}

// The sort driven by a script: its export equals the file ordered by a
// stable sort.
TEST_F(ScriptProcess, ChartSortExportsTheStablyOrderedChart)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string sorted = folder.File("sorted.txt");
    const std::string script = folder.Write(
        "tools.kelo", std::string("#KeloScript\nopen ") + kFogra39 + "\nmenucmd \"Sort\"\nexport \"" + sorted +
                          "\"\nclose\nquit\n");
    const ProgramRun run = Start(script, {"VANTARIS_MESSAGEBOX_ANSWER=no"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    It8Ptr source(cmsIT8LoadFromFile(nullptr, kFogra39));
    It8Ptr result(cmsIT8LoadFromFile(nullptr, sorted.c_str()));
    ASSERT_TRUE(source && result);
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(source.get(), "NUMBER_OF_SETS"));
    ASSERT_EQ(cmsIT8GetPropertyDbl(result.get(), "NUMBER_OF_SETS"), rows);
    const char* lab[] = {"LAB_L", "LAB_A", "LAB_B"};
    std::vector<std::array<double, 3>> expected;
    for (int row = 0; row < rows; ++row)
        expected.push_back({Value(source.get(), row, lab[0]), Value(source.get(), row, lab[1]),
                            Value(source.get(), row, lab[2])});
    std::stable_sort(expected.begin(), expected.end());
    double worst = 0;
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::fabs(Value(result.get(), row, lab[c]) - expected[size_t(row)][size_t(c)]));
    EXPECT_LE(worst, kWritten);
}

// The tool windows of the Special menu open from a command script.
TEST_F(ScriptProcess, TheSpecialToolWindowsOpenFromAScript)
{
    const std::string script = folder.Write(
        "tools.kelo", "#KeloScript\nmenucmd \"UPN Calculator\"\nmenucmd \"Gamma Tester\"\n"
                      "menucmd \"Color Dependancy\"\nmenucmd \"Function Plotter\"\nquit\n");
    const ProgramRun run = Start(script);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError.find("Menu item not found or not enabled"), std::string::npos) << run.standardError;
}

// ---- the patch tools, headless, on FOGRA39L laid out 49 x 33 ----------------

namespace {

constexpr int32_t kRewriteWidth = 49;
constexpr int32_t kRewriteHeight = 33;

// FOGRA39L.ti3 written again with its 1617 patches in 49 columns of 33.
std::string Fogra39Rewrite(const TempFolder& folder)
{
    ColorDataSet* set = nullptr;
    EXPECT_EQ(DataSetLoadAnyFile(kFogra39, kColorLab, true, false, &set), kStatusOk);
    EXPECT_EQ(DataSetGetCount(set), kRewriteWidth * kRewriteHeight);
    EXPECT_EQ(DataSetSetRowLength(set, kRewriteHeight), kStatusOk);
    const std::string path = folder.File("fogra39-49x33.txt");
    EXPECT_EQ(DataSetSaveFile(set, nullptr, path.c_str()), kStatusOk);
    DataSetFree(set);
    return path;
}

} // namespace

TEST_F(ScriptProcess, MirrorAndSwapMovePatchesByTheirPlaces)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string source = Fogra39Rewrite(folder);
    const struct {
        int command;
        // The index the patch at column x, row y of the source goes to.
        std::function<int(int x, int y)> to;
    } cases[] = {
        {1433, [](int x, int y) { return (kRewriteWidth - 1 - x) * kRewriteHeight + y; }},
        {1432, [](int x, int y) { return y * kRewriteWidth + x; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string out = folder.File("moved.txt");
        const std::string script = folder.Write(
            "move.kelo", "#KeloScript\nopen \"" + source + "\"\nsendcmd " + std::to_string(c.command) +
                             " 1 0\nexport \"" + out + "\"\nquit\n");
        const ProgramRun run = Start(script);
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        It8Ptr before(cmsIT8LoadFromFile(nullptr, source.c_str()));
        It8Ptr after(cmsIT8LoadFromFile(nullptr, out.c_str()));
        ASSERT_TRUE(before && after);
        ASSERT_EQ(cmsIT8GetPropertyDbl(after.get(), "NUMBER_OF_SETS"), kRewriteWidth * kRewriteHeight);
        double worst = 0;
        for (int x = 0; x < kRewriteWidth; ++x)
            for (int y = 0; y < kRewriteHeight; ++y)
                for (const char* column : {"LAB_L", "LAB_A", "LAB_B"})
                    worst = std::max(worst, std::fabs(Value(after.get(), c.to(x, y), column) -
                                                      Value(before.get(), x * kRewriteHeight + y, column)));
        EXPECT_LE(worst, kWritten);
    }
}

// The shuffle opens disabled and waits for OK: the command's run answers 20002.
TEST_F(ScriptProcess, TheShuffleWaitsForOk)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string script = folder.Write(
        "chaos.kelo", "#KeloScript\nopen \"" + Fogra39Rewrite(folder) + "\"\nsendcmd 1441 1 0\nquit\n");
    const ProgramRun run = Start(script);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardError.find("status 20002: "), std::string::npos) << run.standardError;
}

// "Testchart Define" on the 49 x 33 rewrite: created and waiting, disabled,
// for OK, so the command's run answers 20002 (an unbound row would be
// disabled and answer 20004).
TEST_F(ScriptProcess, TheStripDefinitionWaitsForOk)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string script = folder.Write(
        "strips.kelo", "#KeloScript\nopen \"" + Fogra39Rewrite(folder) + "\"\nsendcmd 1442 1 0\nquit\n");
    const ProgramRun run = Start(script);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardError.find("status 20002: "), std::string::npos) << run.standardError;
}
