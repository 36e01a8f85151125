// Command scripts driving the program as a headless process: a whole session
// on FOGRA39L.ti3 (open, saved filter, export, undo, a menu item, export,
// quit) checked against LittleCMS's reading of the same file; failing
// scripts end the run with their status; a run without quit ends through
// the quit command, which asks before closing; a script that opens itself
// stops at the depth limit.
#include "colorimetry/LT/LTColorTrafos.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QProcess>

#include <cmath>
#include <filesystem>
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

// A saved transform from Lab to XYZ as the program writes it, quoted for a
// script (every backslash and double quote escaped).
std::string SavedLabToXYZ(const TempFolder& folder)
{
    LTDefaultColorTrafo trafo;
    trafo.SetSrcSpace(kColorLab);
    trafo.SetDstSpace(kColorXYZ);
    PropertyList* tree = PListCreate();
    EXPECT_EQ(trafo.Write(tree), 0);
    EXPECT_EQ(PListWriteToFile(tree, folder.File("trafo.plist").c_str()), kStatusOk);
    PListFree(tree, true);
    std::string quoted = "\"";
    for (char c : folder.Read("trafo.plist")) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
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
