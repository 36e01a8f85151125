// Command scripts driving the program as a headless process: a whole session
// on FOGRA39L.ti3 (open, saved filter, export, undo, a menu item, export,
// quit) checked against LittleCMS's reading of the same file; saved ICC
// transforms that change the number of channels beside the ICC Profile
// Conversion of the same profiles; failing
// scripts (an unknown word among them) end the run with their status, a save
// the system refuses with its reason, a save over a read-only file without
// touching it; a run without quit ends through the
// quit command, which asks before closing; a script that opens itself stops
// at the depth limit; a file opened reduced, or a profile with nothing to
// open, says so on the terminal.
#include "AppTestSupport.h"
#include "SpectralFileText.h"

#include "app/SettingsDialog.h"
#include "colorimetry/LT/LTColorTrafos.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "gamut/WhiteBlack/GamutMapDataSet.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"
#include "foundation/Files/AtomicFile.h"
#include "foundation/Resources/Languages.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Settings/SettingsStore.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Transforms/IccConversionSettings.h"
#include "icc/Transforms/IccDeviceLink.h"
#include "filters/Spectral/SpectralFilterTestSupport.h"
#include "support/ArgyllSpec2cie.h"
#include "support/QhullPrograms.h"
#include "support/InkProfile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QProcess>

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <tuple>
#include <functional>
#include <string>

namespace {

constexpr const char* kCmdFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
// The exports write two decimals; the colour kernel's Lab constants (7.787
// for 841/108) move XYZ by less than 1e-5 from LittleCMS's.
constexpr double kCmdWritten = 0.005;
constexpr double kLabConstants = 1e-5;

class ScriptProcess : public ::testing::Test {
protected:
    ProgramRun Start(const std::string& script, const QStringList& extraEnvironment = {})
    {
        return RunProgramProcess(folder.File(""), {QString::fromStdString(script)},
                                 QStringList{"VANTARIS_TEST_HEADLESS=1"} + extraEnvironment);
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

// The program's stored settings hold only the one number.
void StoreSetting(const TempFolder& folder, const char* key, int32_t value)
{
    PropertyList* prefs = PListCreate();
    PListSetInt(prefs, key, value);
    std::filesystem::create_directories(folder.File("config/Kelo/Vantaris"));
    EXPECT_EQ(PListWriteToFile(prefs, folder.File("config/Kelo/Vantaris/Settings.txt").c_str()), kStatusOk);
    PListFree(prefs, true);
}

// The program's stored settings hold only the interpretation filter's kind.
void StoreInterpretationKind(const TempFolder& folder, int32_t kind)
{
    StoreSetting(folder, "TCRelativeCIEPITransType", kind);
}

struct CmdIt8Free {
    void operator()(void* it8) const { cmsIT8Free(it8); }
};
using CmdIt8Ptr = std::unique_ptr<void, CmdIt8Free>;

double CmdValue(cmsHANDLE it8, int row, const char* column)
{
    return cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, column));
}

CmdIt8Ptr CmdLoad(const std::string& path) { return CmdIt8Ptr(cmsIT8LoadFromFile(nullptr, path.c_str())); }

// A black RGB picture of 200 x 100 pixels as "large.tif" in the folder.
std::string WriteLargePicture(const TempFolder& folder)
{
    ImageBuffer* image = nullptr;
    EXPECT_EQ(ImageBufferAllocate(&image, 100, 200, 0, kColorRGB, 8), kStatusOk);
    const std::string picture = folder.File("large.tif");
    EXPECT_EQ(ImageFileWrite(picture.c_str(), image, 0, nullptr, 0), kStatusOk);
    ImageBufferFree(image);
    return picture;
}

} // namespace

TEST_F(ScriptProcess, AWholeSessionAgreesWithLittleCms)
{
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string converted = folder.File("converted.txt");
    const std::string reference = folder.File("reference.txt");
    const std::string script = folder.Write(
        "session.kelo", std::string("#KeloScript\n# FOGRA39 to XYZ, then its device values\nopen ") + kCmdFogra39 +
                            "\nfilter " + SavedLabToXYZ(folder) + "\nexport \"" + converted +
                            "\"\nundo\nmenucmd \"Switch to reference\"\nexport\n\"" + reference + "\"\nquit\n");
    const ProgramRun run = Start(script);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    CmdIt8Ptr source(cmsIT8LoadFromFile(nullptr, kCmdFogra39));
    CmdIt8Ptr first(cmsIT8LoadFromFile(nullptr, converted.c_str()));
    CmdIt8Ptr second(cmsIT8LoadFromFile(nullptr, reference.c_str()));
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
            const double expected = CmdValue(source.get(), row, column);
            worstCmyk = std::max({worstCmyk, std::fabs(CmdValue(first.get(), row, column) - expected),
                                  std::fabs(CmdValue(second.get(), row, column) - expected)});
        }
        const cmsCIELab lab = {CmdValue(source.get(), row, "LAB_L"), CmdValue(source.get(), row, "LAB_A"),
                               CmdValue(source.get(), row, "LAB_B")};
        cmsCIEXYZ expected;
        cmsLab2XYZ(&d50, &expected, &lab);
        const double theirs[3] = {expected.X * 100, expected.Y * 100, expected.Z * 100};
        for (int c = 0; c < 3; ++c)
            worstXyz = std::max(worstXyz, std::fabs(CmdValue(first.get(), row, xyz[c]) - theirs[c]));
    }
    EXPECT_LE(worstCmyk, kCmdWritten);
    EXPECT_LE(worstXyz, kCmdWritten + kLabConstants);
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

// The bytes of an ICC profile whose header gives a size it does not have.
std::string ProfileOfWrongSize()
{
    std::string bytes(200, '\0');
    bytes.replace(0, 4, std::string("\x00\x01\x86\xa0", 4));  // 100000 bytes
    bytes.replace(12, 12, "mntrRGB XYZ ");
    bytes.replace(36, 4, "acsp");
    return bytes;
}

// A statement that fails on a file names that file in the alert, not the
// script; the log names the script's line (a line end of CR LF is one), the
// statement and what went wrong; the status line reads in words where the
// status's own text is an internal name, and gives the system's reason for a
// file that could not be made. A script that another one opened names the
// file it failed on, and each script its line.
TEST_F(ScriptProcess, AStatementThatFailsOnAFileNamesItAndItsLine)
{
    const std::string chart = std::string(VANTARIS_TEST_DATA_DIR) + "/six-patches.ti3";
    const std::string missing = folder.File("missing.txt");
    const std::string unwritable = folder.File("no such folder/copy.txt");
    const std::string damaged = folder.Write("damaged.icc", ProfileOfWrongSize());
    const std::string inner = folder.Write("inner.kelo", "#KeloScript\necho inner\nopen \"" + missing + "\"\n");
    const std::string script = folder.File("failing.kelo");
    const std::string cannotOpen = "The file cannot be opened! (Error 20204)";
    const struct {
        std::string body;
        std::string file;  // named below the alert's text
        std::vector<std::string> places;
        std::string status;
    } cases[] = {
        {"echo first\nopen \"" + missing + "\"\nquit\n", missing,
         {script + ":3: open " + missing + ": " + cannotOpen}, "status 20204: The file cannot be opened!\n"},
        {"echo a\r\n\r\necho b\r\nopen \"" + missing + "\"\r\n", missing,
         {script + ":5: open " + missing + ": " + cannotOpen}, "status 20204: The file cannot be opened!\n"},
        {"open \"" + chart + "\"\n# the copy\nexport\n\"" + unwritable + "\"\nquit\n", unwritable,
         {script + ":4: export " + unwritable + ": " + cannotOpen},
         "status 20204: copy.txt could not be written: No such file or directory.\n"},
        {"sendcmd 201 2 \"" + missing + "\"\n", missing, {script + ":2: sendcmd 201 " + missing + ": " + cannotOpen},
         "status 20204: The file cannot be opened!\n"},
        {"open \"" + inner + "\"\n", missing,
         {inner + ":3: open " + missing + ": " + cannotOpen, script + ":2: open " + inner + ": " + cannotOpen},
         "status 20204: The file cannot be opened!\n"},
        {"open " + damaged + "\n", damaged,
         {script + ":2: open " + damaged + ": The size of the ICC profile is not valid. (Error 5012)"},
         "status 5012: The size of the ICC profile is not valid.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        folder.Write("failing.kelo", "#KeloScript\n" + c.body);
        const ProgramRun run = Start(script);
        EXPECT_EQ(run.exitCode, 1);
        const std::string& output = run.standardError;
        EXPECT_NE(output.find("message: "), std::string::npos) << output;
        EXPECT_NE(output.find("\n" + c.file + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("\n" + script + "\n"), std::string::npos) << output;
        for (const std::string& place : c.places)
            EXPECT_NE(output.find("log: " + place + "\n"), std::string::npos) << place << "\n" << output;
        EXPECT_NE(output.find(c.status), std::string::npos) << output;
        EXPECT_EQ(output.find(": kel"), std::string::npos) << output;
    }
    // A file named on the command line that fails is named as before.
    const ProgramRun run = Start(damaged);
    EXPECT_NE(run.standardError.find("\n" + damaged + "\n"), std::string::npos) << run.standardError;
    EXPECT_NE(run.standardError.find("status 5012: The size of the ICC profile is not valid.\n"), std::string::npos)
        << run.standardError;
}

// A measurement file whose values are no finite numbers ("nan", "inf", one
// beyond a double's range) does not open, from a script or from the command
// line: the run ends with 20203 and names the file, the log names the
// script's line, just as for a value that is no number at all ("abc"), and
// the export after it writes nothing.
TEST_F(ScriptProcess, AMeasurementFileWithValuesThatAreNoFiniteNumbersDoesNotOpen)
{
    const std::string head = "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\n"
                             "END_DATA_FORMAT\nNUMBER_OF_SETS 3\nBEGIN_DATA\n";
    const std::string files[] = {
        folder.Write("nonfinite.txt", head + "1 50 nan 0\n2 inf 0 0\n3 40 1e999 0\nEND_DATA\n"),
        folder.Write("letters.txt", head + "1 50 abc 0\n2 60 0 0\n3 40 1 0\nEND_DATA\n"),
    };
    const std::string script = folder.File("open.kelo");
    const std::string copy = folder.File("copy.txt");
    const std::string formatError = "Error in file format. (Error 20203)";
    // The files of the folder itself (the program's settings live below it).
    const auto filesInFolder = [this] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.File("")))
            if (entry.is_regular_file()) names.insert(entry.path().filename().string());
        return names;
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        folder.Write("open.kelo", "#KeloScript\nopen \"" + file + "\"\nexport \"" + copy + "\"\nquit\n");
        const std::set<std::string> before = filesInFolder();
        const ProgramRun runs[] = {Start(script), Start(file)};
        for (const ProgramRun& run : runs) {
            EXPECT_EQ(run.exitCode, 1);
            const std::string& output = run.standardError;
            EXPECT_NE(output.find("message: " + formatError + "\n" + file + "\n"), std::string::npos) << output;
            EXPECT_NE(output.find("status 20203: Error in file format.\n"), std::string::npos) << output;
        }
        EXPECT_NE(runs[0].standardError.find("log: " + script + ":2: open " + file + ": " + formatError + "\n"),
                  std::string::npos)
            << runs[0].standardError;
        EXPECT_EQ(filesInFolder(), before) << "nothing is written";
    }
}

// A save that the system refuses (a file grown past the run's size limit,
// which fails as a full disk does, also for root) names the file and the
// system's reason in the alert and in the status line, for a script's export
// of a data set and of a picture; the old file stays as it was.
TEST_F(ScriptProcess, ASaveRefusedByTheSystemSaysWhy)
{
    std::string chart = "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\n"
                        "END_DATA_FORMAT\nNUMBER_OF_SETS 400\nBEGIN_DATA\n";
    for (int i = 1; i <= 400; ++i) chart += std::to_string(i) + " " + std::to_string(i % 100) + " 1.5 -2.5\n";
    chart += "END_DATA\n";
    const std::string picture = WriteLargePicture(folder);
    const struct {
        std::string source;
        std::string copy;
        std::string statement;  // the save, to the file the save dialog chooses where it asks
    } cases[] = {
        {folder.Write("chart.txt", chart), "copy.txt", "export \"" + folder.File("copy.txt") + "\""},
        {picture, "copy.tif", "menucmd \"Save as...\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy);
        const std::string target = folder.Write(c.copy, "old");
        const std::string script =
            folder.Write("save.kelo", "#KeloScript\nopen \"" + c.source + "\"\n" + c.statement + "\nquit\n");
        // Files of the run may not grow beyond 8 blocks of 512 bytes.
        const ProgramRun run = RunProgramProcess(
            folder.File(""), {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"", VANTARIS_PROGRAM, script.c_str()},
            {"VANTARIS_TEST_HEADLESS=1", "VANTARIS_SAVE_PATH=" + QString::fromStdString(target)}, "/bin/sh");
        EXPECT_EQ(run.exitCode, 1);
        const std::string reason = c.copy + " could not be written: File too large.";
        EXPECT_NE(run.standardError.find("message: " + reason + " (Error 3004)\n" + target + "\n"), std::string::npos)
            << run.standardError;
        EXPECT_NE(run.standardError.find("status 3004: " + reason + "\n"), std::string::npos) << run.standardError;
        EXPECT_EQ(folder.Read(c.copy), "old");
    }
}

// A read-only file (also for root, which the system would let replace it) is
// never replaced: Save As and an export of a data set, a script's export and
// a picture's Save As over it fail the run with the file error and the
// system's reason, and the file keeps its content and mode with nothing left
// beside it. The settings saved when each run ends (its recent files changed)
// keep a read-only settings file as it was.
TEST_F(ScriptProcess, AReadOnlyFileStaysAsItWas)
{
    const std::string chart = folder.Write("chart.txt", "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                                                       "SAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                                                       "NUMBER_OF_SETS 2\nBEGIN_DATA\n1 50 1.5 -2.5\n2 60 3 4\nEND_DATA\n");
    const std::string picture = WriteLargePicture(folder);
    const struct {
        std::string source;
        std::string copy;
        const char* command;  // a menu item whose save dialog chooses the file; none: the script's export
    } cases[] = {
        {chart, "saved.txt", "Save as..."},
        {chart, "exported.txt", "Export..."},
        {chart, "script.txt", nullptr},
        {picture, "picture.tif", "Save as..."},
    };
    const std::string settingsFolder = folder.File("config/Kelo/Vantaris");
    StoreSetting(folder, "ImageMaxWidth", 800);
    ASSERT_EQ(chmod((settingsFolder + "/Settings.txt").c_str(), 0444), 0);
    const std::string storedSettings = folder.Read("config/Kelo/Vantaris/Settings.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy);
        TempFolder saves;
        const std::string target = saves.Write(c.copy, "old");
        ASSERT_EQ(chmod(target.c_str(), 0444), 0);
        const std::string save =
            c.command != nullptr ? "menucmd \"" + std::string(c.command) + "\"" : "export \"" + target + "\"";
        const std::string script =
            folder.Write("save.kelo", "#KeloScript\nopen \"" + c.source + "\"\n" + save + "\nquit\n");
        const ProgramRun run = Start(script, {"VANTARIS_SAVE_PATH=" + QString::fromStdString(target)});
        EXPECT_EQ(run.exitCode, 1);
        const std::string reason = c.copy + " could not be written: Permission denied.";
        EXPECT_NE(run.standardError.find("status 20204: " + reason + "\n"), std::string::npos) << run.standardError;
        EXPECT_EQ(saves.Read(c.copy), "old");
        struct stat info {};
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u);
        EXPECT_EQ(saves.EntryCount(), 1u) << "no temporary file is left";
        EXPECT_EQ(folder.Read("config/Kelo/Vantaris/Settings.txt"), storedSettings);
        for (const auto& entry : std::filesystem::directory_iterator(settingsFolder))
            EXPECT_NE(entry.path().filename().string().rfind(kAtomicTemporaryPrefix, 0), 0u) << entry.path();
    }
}

// A profile that holds nothing the program opens (as most profiles, here
// one LittleCMS made and colord's AdobeRGB1998) opens nothing and the script
// goes on, as before, but the log says why nothing opened.
TEST_F(ScriptProcess, OpeningAProfileWithoutDataSaysSo)
{
    const std::string made = folder.File("sRGB-made.icc");
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(cmsSaveProfileToFile(profile, made.c_str()));
    cmsCloseProfile(profile);
    for (const std::string& path : {made, std::string("/usr/share/color/icc/colord/AdobeRGB1998.icc")}) {
        SCOPED_TRACE(path);
        if (!std::filesystem::exists(path)) continue;  // colord-data is not installed
        const ProgramRun run =
            Start(folder.Write("profile.kelo", "#KeloScript\nopen \"" + path + "\"\necho after\nquit\n"));
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_NE(run.standardError.find("log: " + std::filesystem::path(path).filename().string() +
                                         " holds no data to open: the ICC profile has no measurement data and no "
                                         "parameter list.\nlog: after\n"),
                  std::string::npos)
            << run.standardError;
    }
}

// A statement that failed fails the headless run even where the script goes
// on past it (menu items); the statements after it still run. The stored
// interpretation kind 17 builds no transformation, so its filter answers
// 20003.
TEST_F(ScriptProcess, AFailedStatementFailsTheRunAfterTheRestOfTheScript)
{
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    StoreInterpretationKind(folder, 17);
    const std::string exported = folder.File("after.txt");
    const struct {
        const char* statement;
        const char* status;
        const char* log; // or the alert of a failed item, as the menu shows it
        bool goesOn;
    } cases[] = {
        {"menucmd \"No Such Item\"", "status 20004: ", "log: Menu item not found or not enabled: No Such Item\n", true},
        {"menucmd \"Switch to Filter\"", "status 20004: ", "log: Menu item not found or not enabled: Switch to Filter\n",
         true},
        {"menucmd \"Create Device Link Profile\"", "status 20002: ", "", true},
        {"menucmd \"Colorimetric Interpretation...\"", "status 20003: ", "message: Internal error. (Illegal argument)",
         true},
        {"sendcmd 1401 1 0", "status 20003: ", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        std::filesystem::remove(exported);
        const ProgramRun run =
            Start(folder.Write("failing.kelo", std::string("#KeloScript\nopen ") + kCmdFogra39 + "\n" + c.statement +
                                                   "\nexport \"" + exported + "\"\nquit\n"),
                  {"VANTARIS_MESSAGEBOX_ANSWER=no"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.standardError.find(c.status), std::string::npos) << run.standardError;
        EXPECT_NE(run.standardError.find(c.log), std::string::npos) << run.standardError;
        EXPECT_EQ(std::filesystem::exists(exported), c.goesOn);
    }
}

TEST_F(ScriptProcess, AScriptWithoutQuitEndsThroughTheQuitCommand)
{
    const ProgramRun run = Start(folder.Write("echo.kelo", "#!KeloScript\necho \"all done\""));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardError.find("log: all done\n"), std::string::npos) << run.standardError;
}

// A run without a user works where no display is named (a server, a CI job):
// the program draws offscreen by itself.
TEST_F(ScriptProcess, ARunWithoutAUserNeedsNoDisplay)
{
    const std::string script = folder.Write("echo.kelo", "#!KeloScript\necho \"no display\"");
    const ProgramRun run = RunProgramProcess(folder.File(""), {QString::fromStdString(script)},
                                             {"VANTARIS_TEST_HEADLESS=1"}, {},
                                             {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardError.find("log: no display\n"), std::string::npos) << run.standardError;
}

// A word that is no command (a capitalised one as well) stops the script as
// a failure: the run exits 1, the log names the word and its line, and the
// statements after it do not run.
TEST_F(ScriptProcess, AnUnknownWordFailsTheRunAtItsLine)
{
    const std::string script = folder.File("unknown.kelo");
    const std::string notFound = "Error in file format! (Keyword not found) (Error 20202)";
    const struct {
        const char* body;
        const char* word;
        int line;
    } cases[] = {
        {"frobnicate 12\nopen \"x.ti3\"\n", "frobnicate", 2},
        {"Quit\n", "Quit", 2},
        {"echo before\n\nQuit\necho never\nopen \"x.ti3\"\n", "Quit", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        folder.Write("unknown.kelo", std::string("#KeloScript\n") + c.body);
        const ProgramRun run = Start(script);
        const std::string& output = run.standardError;
        EXPECT_EQ(run.exitCode, 1) << output;
        EXPECT_NE(output.find(std::string("log: Unknown command: ") + c.word + "\n"), std::string::npos) << output;
        EXPECT_NE(output.find("log: " + script + ":" + std::to_string(c.line) + ": " + c.word + ": " + notFound + "\n"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find("status 20202: Error in file format! (Keyword not found)\n"), std::string::npos) << output;
        // Nothing after the word ran.
        EXPECT_EQ(output.find("never"), std::string::npos) << output;
        EXPECT_EQ(output.find("x.ti3"), std::string::npos) << output;
    }
}

// What the log window says of a file opened reduced (a picture at a smaller
// size, and saved so; spectra reduced to the 36 bands; spectra not read) is
// printed without a user as every other log line is.
TEST_F(ScriptProcess, FilesOpenedReducedSaySoWithoutAUser)
{
    StoreSetting(folder, kPrefImageMaxWidth, 64);
    const std::string picture = WriteLargePicture(folder);
    const struct {
        std::string file;
        std::string statements;  // after the file's opening
        std::vector<std::string> lines;
    } cases[] = {
        {picture,
         "menucmd \"Save as...\"\n",
         {"large.tif was opened reduced to 64 x 32 pixels: the file holds 200 x 100 pixels. Saving writes the reduced "
          "picture.",
          "saved.tif was saved at the reduced size of 64 x 32 pixels; the picture it was opened from has 200 x 100 "
          "pixels."}},
        {folder.Write("tcs.sp", SpectralFile(Wavelengths(360, 830, 5))),
         "",
         {"tcs.sp was opened with its spectra reduced to 36 bands from 380 to 730 nm by 10 nm: the file holds 95 bands "
          "from 360 to 830 nm. Saving writes the reduced spectra."}},
        {folder.Write("beside.txt", SpectralFile(Wavelengths(380, 730, 10), "nm", 100, true)),
         "",
         {"beside.txt was opened with its colours only: its spectra were not read. " +
          std::string(LangGetString(kStatusSpectraInPercent))}},
        {folder.Write("measured.txt", SpectralFileBeside(&kSpectralFileXyz, Wavelengths(380, 730, 10))),
         "",
         {"measured.txt was opened with its colours only: the file also holds spectra of 36 bands from 380 to 730 "
          "nm, which were not read because the document holds the file's colours. Saving writes the colours without "
          "the spectra."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ProgramRun run =
            Start(folder.Write("open.kelo", "#KeloScript\nopen \"" + c.file + "\"\n" + c.statements + "quit\n"),
                  {"VANTARIS_SAVE_PATH=" + QString::fromStdString(folder.File("saved.tif"))});
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        for (const std::string& line : c.lines)
            EXPECT_NE(run.standardError.find("log: " + line + "\n"), std::string::npos) << line << "\n" << run.standardError;
    }
}

// Exported over the file whose spectra were not read, a document asks
// without a user as well: answered No the file stays as it was; unanswered
// the question takes its default, as every question of a run without a user
// does, and the file is replaced.
TEST_F(ScriptProcess, ExportingOverUnreadSpectraAsksWithoutAUser)
{
    const std::string text = SpectralFileBeside(&kSpectralFileXyz, Wavelengths(380, 730, 10));
    const std::string question = "message: measured.txt was opened with its colours only: the spectra of 36 bands "
                                 "from 380 to 730 nm in this file were not read. Saving it here replaces this file "
                                 "with one that holds no spectra. Save anyway?\n";
    const struct {
        QStringList environment;
        bool replaced;
    } cases[] = {
        {{"VANTARIS_MESSAGEBOX_ANSWER=no"}, false},
        {{}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replaced);
        const std::string file = folder.Write("measured.txt", text);
        const ProgramRun run = Start(
            folder.Write("export.kelo", "#KeloScript\nopen \"" + file + "\"\nexport \"" + file + "\"\nquit\n"),
            c.environment);
        EXPECT_NE(run.standardError.find(question), std::string::npos) << run.standardError;
        EXPECT_EQ(folder.Read("measured.txt") == text, !c.replaced) << run.standardError;
        EXPECT_EQ(folder.Read("measured.txt").find("SPEC_380") == std::string::npos, c.replaced);
    }
}

TEST_F(ScriptProcess, TheQuitAsksBeforeClosingAModifiedDocument)
{
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string script = folder.Write(
        "modify.kelo", std::string("#KeloScript\nopen ") + kCmdFogra39 + "\nfilter " + SavedLabToXYZ(folder) + "\n");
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

constexpr const char* kCmdDefaultCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr const char* kSrgbProfile = "/usr/share/color/icc/sRGB.icc";

// A saved ICC transform of default_cmyk.icc alone (CMYK to Lab), 16-bit.
std::string SavedCmykToLab(const TempFolder& folder, int engine)
{
    PropertyList* tree = PListCreate();
    PListSetString(tree, "Type", "LTICCProfileTrafo.1");
    PListSetString(tree, "Profile0", kCmdDefaultCmyk);
    PListSetBool(tree, "Valid0", true);
    PListSetInt(tree, "Engine", engine);
    PListSetInt(tree, "Quality", 1);
    PListSetInt(tree, "DataFormat", 1);
    return QuotedTree(folder, tree);
}

// Conversion settings from a source to a destination profile (none: to the
// connection space) with the engine, intents 0, 16-bit samples.
IccConversionSettings ProfilePairSettings(const std::string& source, const std::string& destination, int engine)
{
    IccConversionSettings settings{};
    IccInitConversionSettings(&settings, 0, 0);
    PathSet(&settings.profiles[0], source.c_str());
    settings.valid[0] = 1;
    if (!destination.empty()) {
        PathSet(&settings.profiles[2], destination.c_str());
        settings.valid[2] = 1;
    }
    settings.engine = engine;
    return settings;
}

// The program's stored settings hold the profile dialog's defaults only.
void StoreProfileDialogDefaults(const TempFolder& folder, const IccConversionSettings& settings)
{
    PropertyList* prefs = PListCreate();
    EXPECT_EQ(IccWriteConversionSettings(&settings, PListGetOrAddList(prefs, "SIPDefaults")), kStatusOk);
    std::filesystem::create_directories(folder.File("config/Kelo/Vantaris"));
    EXPECT_EQ(PListWriteToFile(prefs, folder.File("config/Kelo/Vantaris/Settings.txt").c_str()), kStatusOk);
    PListFree(prefs, true);
}

} // namespace

// The FOGRA39 device values through saved ICC transforms: engine 3 gives what
// LittleCMS gives for the same 16-bit words, engine 1 stays within the own
// engine's figures for the pair.
TEST_F(ScriptProcess, SavedIccTransformsAgreeWithLittleCms)
{
    if (!std::filesystem::exists(kCmdFogra39) || !std::filesystem::exists(kCmdDefaultCmyk))
        GTEST_SKIP() << "icc-profiles-free or libgs-common is not installed";
    const std::string system = folder.File("system.txt");
    const std::string own = folder.File("own.txt");
    const std::string script = folder.Write(
        "icc.kelo", std::string("#KeloScript\nopen ") + kCmdFogra39 + "\nmenucmd \"Switch to reference\"\nfilter " +
                        SavedCmykToLab(folder, 3) + "\nexport \"" + system + "\"\nundo\nfilter " +
                        SavedCmykToLab(folder, 1) + "\nexport \"" + own + "\"\nquit\n");
    const ProgramRun run = Start(script);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    CmdIt8Ptr source(cmsIT8LoadFromFile(nullptr, kCmdFogra39));
    CmdIt8Ptr bySystem(cmsIT8LoadFromFile(nullptr, system.c_str()));
    CmdIt8Ptr byOwn(cmsIT8LoadFromFile(nullptr, own.c_str()));
    ASSERT_TRUE(source && bySystem && byOwn);
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(source.get(), "NUMBER_OF_SETS"));
    ASSERT_EQ(cmsIT8GetPropertyDbl(bySystem.get(), "NUMBER_OF_SETS"), rows);
    ASSERT_EQ(cmsIT8GetPropertyDbl(byOwn.get(), "NUMBER_OF_SETS"), rows);

    cmsHPROFILE profile = cmsOpenProfileFromFile(kCmdDefaultCmyk, "r");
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
            ink[c] = CmdValue(source.get(), row, cmyk[c]);
            in[c] = static_cast<uint16_t>(std::floor(ink[c] * 655.35 + 0.5));
        }
        cmsDoTransform(words, in, out, 1);
        const double expected[3] = {out[0] * 100.0 / 65535.0, out[1] * 255.0 / 65535.0 - 128,
                                    out[2] * 255.0 / 65535.0 - 128};
        for (int c = 0; c < 3; ++c)
            worstSystem = std::max(worstSystem, std::fabs(CmdValue(bySystem.get(), row, lab[c]) - expected[c]));
        cmsCIELab theirs;
        cmsDoTransform(exact, ink, &theirs, 1);
        const cmsCIELab ours = {CmdValue(byOwn.get(), row, "LAB_L"), CmdValue(byOwn.get(), row, "LAB_A"),
                                CmdValue(byOwn.get(), row, "LAB_B")};
        const double d = cmsCIE2000DeltaE(&ours, &theirs, 1, 1, 1);
        worstOwn = std::max(worstOwn, d);
        sumOwn += d;
    }
    cmsDeleteTransform(words);
    cmsDeleteTransform(exact);
    std::printf("FOGRA39 through default_cmyk.icc: engine 3 largest difference %.4f; engine 1 dE00 mean %.3f max %.3f\n",
                worstSystem, sumOwn / rows, worstOwn);
    EXPECT_LE(worstSystem, kCmdWritten);
    EXPECT_LE(sumOwn / rows, 0.3);
    EXPECT_LE(worstOwn, 1.5);
}

namespace {

// A space of the exports: its columns, and how LittleCMS holds its values in
// doubles (the program's value is scale times LittleCMS's, or times one minus
// it where the two count the other way, as grey does; no type: not compared),
// and how far 16-bit samples may take a value from LittleCMS's in doubles.
struct ExportSpace {
    std::vector<std::string> columns;
    cmsUInt32Number lcmsType;
    double scale;
    bool inverted;
    double tolerance;
};

const ExportSpace kExportRgb{{"RGB_R", "RGB_G", "RGB_B"}, TYPE_RGB_DBL, 255, false, 1};
const ExportSpace kExportCmyk{{"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"}, TYPE_CMYK_DBL, 1, false, 0.5};
const ExportSpace kExportGray{{"GRAY"}, TYPE_GRAY_DBL, 100, true, 0.5};
const ExportSpace kExportLab{{"LAB_L", "LAB_A", "LAB_B"}, 0, 1, false, 0};
const ExportSpace kExportSixInks{{"6CLR_1", "6CLR_2", "6CLR_3", "6CLR_4", "6CLR_5", "6CLR_6"},
                                 COLORSPACE_SH(PT_MCH6) | CHANNELS_SH(6) | BYTES_SH(0) | FLOAT_SH(1), 1, false, 0.5};

// A measurement file of named patches in the space's columns.
std::string NamedPatchFile(const TempFolder& folder, const std::string& name, const ExportSpace& space,
                           const std::vector<std::vector<double>>& rows)
{
    std::ostringstream text;
    text << "CGATS.17\nORIGINATOR \"Vantaris tests\"\nNUMBER_OF_FIELDS " << space.columns.size() + 2
         << "\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME";
    for (const std::string& column : space.columns) text << ' ' << column;
    text << "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " << rows.size() << "\nBEGIN_DATA\n";
    for (size_t row = 0; row < rows.size(); ++row) {
        text << 10 * (row + 1) << " patch" << row + 1;
        for (double value : rows[row]) text << ' ' << value;
        text << '\n';
    }
    text << "END_DATA\n";
    return folder.Write(name, text.str());
}

// The transform of the settings as a saved filter for a script.
std::string SavedProfileTrafo(const TempFolder& folder, const IccConversionSettings& settings)
{
    PropertyList* tree = PListCreate();
    PListSetString(tree, "Type", "LTICCProfileTrafo.1");
    EXPECT_EQ(IccWriteConversionSettings(&settings, tree), kStatusOk);
    return QuotedTree(folder, tree);
}

// The table of a measurement file: its field names and each row's fields as
// written. (LittleCMS's reader takes a field name that begins with a digit,
// as those of n-colour data do, for a number.)
struct ExportTable {
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;

    int Column(const std::string& name) const
    {
        const auto found = std::find(fields.begin(), fields.end(), name);
        return found == fields.end() ? -1 : static_cast<int>(found - fields.begin());
    }
    std::string Text(size_t row, const std::string& name) const
    {
        const int column = Column(name);
        return column >= 0 && size_t(column) < rows[row].size() ? rows[row][size_t(column)] : std::string();
    }
    double Value(size_t row, const std::string& name) const { return std::strtod(Text(row, name).c_str(), nullptr); }
};

ExportTable ReadExportTable(const std::string& text)
{
    ExportTable table;
    std::istringstream in(text);
    enum { kHeader, kFields, kBetween, kData } part = kHeader;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;) tokens.push_back(word);
        if (tokens.empty()) continue;
        if (tokens[0] == "BEGIN_DATA_FORMAT") part = kFields;
        else if (tokens[0] == "END_DATA_FORMAT") part = kBetween;
        else if (tokens[0] == "BEGIN_DATA") part = kData;
        else if (tokens[0] == "END_DATA") part = kBetween;
        else if (part == kFields) table.fields.insert(table.fields.end(), tokens.begin(), tokens.end());
        else if (part == kData) table.rows.push_back(tokens);
    }
    return table;
}

// The lines of an export but the one that says when it was written.
std::vector<std::string> ExportLinesButCreation(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("CREATED", 0) != 0) lines.push_back(line);
    return lines;
}

} // namespace

// Saved ICC transforms whose output has another number of channels than the
// document, run by a script and exported: each export holds every channel of
// the output space, the patches' IDs, names and header as before, and equals
// what the ICC Profile Conversion dialog makes of the same document with the
// same profiles and engine; where LittleCMS or the plug-in does the work, the
// values agree with LittleCMS's own conversion.
TEST_F(ScriptProcess, SavedIccTransformsKeepEveryChannelAsTheProfileConversionDoes)
{
    const std::string gray = "/usr/share/color/icc/ghostscript/sgray.icc";
    const std::string labIdentity = "/usr/share/color/icc/LCMSLABI.ICM";
    for (const std::string& path : {std::string(kCmdDefaultCmyk), std::string(kSrgbProfile), gray, labIdentity})
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    const std::string sixInks = folder.File("six-inks.icc");
    ASSERT_TRUE(WriteTestInkProfile(sixInks, 6));
    const std::string rgb = NamedPatchFile(folder, "rgb.txt", kExportRgb,
                                           {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {40, 90, 200}, {128, 128, 128}});
    const std::string cmyk = NamedPatchFile(folder, "cmyk.txt", kExportCmyk,
                                            {{0, 0, 0, 0}, {0, 0, 0, 100}, {60, 50, 40, 100}, {100, 80, 0, 10}});
    const std::string grey = NamedPatchFile(folder, "grey.txt", kExportGray, {{0}, {100}, {50}, {25}});
    const std::string labWithDevice = std::string(VANTARIS_TEST_DATA_DIR) + "/six-patches.ti3";

    const struct {
        const char* label;
        std::string file;
        const ExportSpace& from;
        std::string sourceProfile;
        const ExportSpace& to;
        std::string destinationProfile;
        int engine;
    } cases[] = {
        {"RGB to CMYK", rgb, kExportRgb, kSrgbProfile, kExportCmyk, kCmdDefaultCmyk, 3},
        {"RGB to CMYK, own engine", rgb, kExportRgb, kSrgbProfile, kExportCmyk, kCmdDefaultCmyk, 1},
        {"CMYK to RGB", cmyk, kExportCmyk, kCmdDefaultCmyk, kExportRgb, kSrgbProfile, 3},
        {"RGB to grey", rgb, kExportRgb, kSrgbProfile, kExportGray, gray, 3},
        {"grey to RGB", grey, kExportGray, gray, kExportRgb, kSrgbProfile, 3},
        {"Lab with device values to CMYK", labWithDevice, kExportLab, labIdentity, kExportCmyk, kCmdDefaultCmyk, 3},
        {"RGB to six inks", rgb, kExportRgb, kSrgbProfile, kExportSixInks, sixInks, 3},
        {"CMYK to six inks, plug-in", cmyk, kExportCmyk, kCmdDefaultCmyk, kExportSixInks, sixInks, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const IccConversionSettings settings = ProfilePairSettings(c.sourceProfile, c.destinationProfile, c.engine);
        StoreProfileDialogDefaults(folder, settings);
        const std::string saved = folder.File("saved.txt");
        const std::string dialog = folder.File("dialog.txt");
        const std::string script = folder.Write(
            "saved.kelo", "#KeloScript\nopen \"" + c.file + "\"\nfilter " + SavedProfileTrafo(folder, settings) +
                              "\nexport \"" + saved + "\"\nundo\nmenucmd \"ICC Profile Conversion...\"\nexport \"" +
                              dialog + "\"\nquit\n");
        const ProgramRun run = Start(script, {"VANTARIS_MODAL_ANSWER=ok"});
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_EQ(ExportLinesButCreation(folder.Read("saved.txt")), ExportLinesButCreation(folder.Read("dialog.txt")));

        std::ifstream file(c.file, std::ios::binary);
        const ExportTable source = ReadExportTable(std::string(std::istreambuf_iterator<char>(file), {}));
        const ExportTable result = ReadExportTable(folder.Read("saved.txt"));
        const size_t rows = source.rows.size();
        ASSERT_GT(rows, size_t(0));
        ASSERT_EQ(result.rows.size(), rows);
        ASSERT_EQ(result.fields.size(), c.to.columns.size() + 2);
        std::vector<double> largest(c.to.columns.size(), 0.0);
        for (size_t row = 0; row < rows; ++row) {
            EXPECT_EQ(result.Text(row, "SAMPLE_ID"), source.Text(row, "SAMPLE_ID")) << row;
            if (source.Column("SAMPLE_NAME") >= 0) {
                EXPECT_EQ(result.Text(row, "SAMPLE_NAME"), source.Text(row, "SAMPLE_NAME")) << row;
            }
            for (size_t k = 0; k < c.to.columns.size(); ++k) {
                ASSERT_GE(result.Column(c.to.columns[k]), 0) << c.to.columns[k];
                largest[k] = std::max(largest[k], result.Value(row, c.to.columns[k]));
            }
        }
        // A channel lost on the way reads 0 in every patch.
        for (size_t k = 0; k < largest.size(); ++k) EXPECT_GT(largest[k], 1.0) << c.to.columns[k];
        if (c.engine == 1 || c.from.lcmsType == 0) continue;

        cmsHPROFILE profiles[2] = {cmsOpenProfileFromFile(c.sourceProfile.c_str(), "r"),
                                   cmsOpenProfileFromFile(c.destinationProfile.c_str(), "r")};
        ASSERT_TRUE(profiles[0] != nullptr && profiles[1] != nullptr);
        cmsHTRANSFORM lcms = cmsCreateTransform(profiles[0], c.from.lcmsType, profiles[1], c.to.lcmsType, 0, 0);
        cmsCloseProfile(profiles[0]);
        cmsCloseProfile(profiles[1]);
        ASSERT_NE(lcms, nullptr);
        double worst = 0;
        for (size_t row = 0; row < rows; ++row) {
            double in[kColorValueChannels] = {}, out[kColorValueChannels] = {};
            for (size_t k = 0; k < c.from.columns.size(); ++k) {
                const double value = source.Value(row, c.from.columns[k]) / c.from.scale;
                in[k] = c.from.inverted ? 1 - value : value;
            }
            cmsDoTransform(lcms, in, out, 1);
            for (size_t k = 0; k < c.to.columns.size(); ++k) {
                const double theirs = c.to.scale * (c.to.inverted ? 1 - out[k] : out[k]);
                worst = std::max(worst, std::fabs(result.Value(row, c.to.columns[k]) - theirs));
            }
        }
        cmsDeleteTransform(lcms);
        std::printf("%s: largest difference from LittleCMS %.3f\n", c.label, worst);
        EXPECT_LE(worst, c.to.tolerance);
    }
}

// The Special menu's device-link command with the profiles of the stored
// defaults, answered with OK and a save path: LittleCMS opens the link and
// applies it, at the grid nodes as the own engine's match of the same pair.
TEST_F(ScriptProcess, TheDeviceLinkCommandWritesALinkThatLittleCmsApplies)
{
    if (!std::filesystem::exists(kCmdDefaultCmyk) || !std::filesystem::exists(kSrgbProfile))
        GTEST_SKIP() << "sRGB.icc or libgs-common is not installed";
    const IccConversionSettings settings = ProfilePairSettings(kSrgbProfile, kCmdDefaultCmyk, 1);
    StoreProfileDialogDefaults(folder, settings);

    const std::string link = folder.File("link.icc");
    const std::string script = folder.Write("link.kelo", "#KeloScript\nmenucmd \"Create Device Link Profile\"\nquit\n");
    // Unanswered, the dialog is cancelled: nothing is written, and the run
    // says so.
    const ProgramRun cancelled = Start(script);
    EXPECT_EQ(cancelled.exitCode, 1) << cancelled.standardError;
    EXPECT_NE(cancelled.standardError.find("status 20002: "), std::string::npos) << cancelled.standardError;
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
    // file itself. DC compensation is for RGB documents only. A filter that
    // opens disabled answers 20002 (nothing ran), and the run says so.
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string exported = folder.File("exported.txt");
    std::string body = std::string("#KeloScript\nopen ") + kCmdFogra39 + "\n";
    for (const char* item : {"Test", "Transformation", "Interpolation Test", "Linearization"})
        body += std::string("menucmd \"") + item + "\"\nmenucmd \"Switch to Filter\"\nclose\n";
    body += "export \"" + exported + "\"\nquit\n";
    const ProgramRun run = Start(folder.Write("filters.kelo", body));
    EXPECT_EQ(run.exitCode, 1) << run.standardError;
    EXPECT_NE(run.standardError.find("status 20002: "), std::string::npos) << run.standardError;
    EXPECT_EQ(run.standardError.find("not enabled"), std::string::npos) << run.standardError;

    CmdIt8Ptr source(cmsIT8LoadFromFile(nullptr, kCmdFogra39));
    CmdIt8Ptr result(cmsIT8LoadFromFile(nullptr, exported.c_str()));
    ASSERT_TRUE(source && result);
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(source.get(), "NUMBER_OF_SETS"));
    ASSERT_EQ(cmsIT8GetPropertyDbl(result.get(), "NUMBER_OF_SETS"), rows);
    double worst = 0;
    for (int row = 0; row < rows; ++row) {
        for (const char* column : {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "LAB_L", "LAB_A", "LAB_B"})
            worst = std::max(worst, std::fabs(CmdValue(result.get(), row, column) - CmdValue(source.get(), row, column)));
    }
    EXPECT_LE(worst, kCmdWritten);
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
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string exported = folder.File("unchanged.txt");
    const std::string script =
        folder.Write("ciecam.kelo", std::string("#KeloScript\nopen ") + kCmdFogra39 + "\nmenucmd \"CIECAM 97\"\nexport \"" +
                                        exported + "\"\nclose\nquit\n");
    // It opens disabled: its opening answers 20002, which fails the run.
    const ProgramRun run = Start(script);
    EXPECT_EQ(run.exitCode, 1) << run.standardError;
    EXPECT_NE(run.standardError.find("status 20002: "), std::string::npos) << run.standardError;
    CmdIt8Ptr source(cmsIT8LoadFromFile(nullptr, kCmdFogra39));
    CmdIt8Ptr written(cmsIT8LoadFromFile(nullptr, exported.c_str()));
    ASSERT_TRUE(source && written);
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(source.get(), "NUMBER_OF_SETS"));
    ASSERT_EQ(cmsIT8GetPropertyDbl(written.get(), "NUMBER_OF_SETS"), rows);
    double worst = 0;
    for (int row = 0; row < rows; ++row)
        for (const char* column : {"LAB_L", "LAB_A", "LAB_B", "CMYK_C", "CMYK_K"})
            worst = std::max(worst, std::fabs(CmdValue(written.get(), row, column) - CmdValue(source.get(), row, column)));
    EXPECT_LE(worst, kCmdWritten);
}

// ---- the colorimetric filters in the running program --------------------------

namespace {

// FOGRA39L's Lab as LittleCMS reads it, patch by patch.
std::vector<std::array<double, 3>> Fogra39Lab(cmsHANDLE it8)
{
    std::vector<std::array<double, 3>> lab;
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int row = 0; row < rows; ++row)
        lab.push_back({CmdValue(it8, row, "LAB_L"), CmdValue(it8, row, "LAB_A"), CmdValue(it8, row, "LAB_B")});
    return lab;
}

// The largest difference of the export's Lab from the expected colours.
double WorstLab(cmsHANDLE exported, const std::vector<std::array<double, 3>>& expected)
{
    double worst = 0;
    const char* columns[3] = {"LAB_L", "LAB_A", "LAB_B"};
    for (size_t row = 0; row < expected.size(); ++row)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::fabs(CmdValue(exported, static_cast<int>(row), columns[c]) - expected[row][c]));
    return worst;
}

} // namespace

// Saved formula and black/white filters applied with "filter" and exported.
TEST_F(ScriptProcess, SavedColorimetricFiltersAgreeWithTheirClosedForms)
{
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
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
        "colorimetric.kelo", std::string("#KeloScript\nopen ") + kCmdFogra39 + "\nfilter " + savedFormulas +
                                 "\nexport \"" + first + "\"\nundo\nfilter " + savedBlackWhite + "\nexport \"" +
                                 second + "\"\nquit\n"));
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    CmdIt8Ptr source(cmsIT8LoadFromFile(nullptr, kCmdFogra39));
    CmdIt8Ptr computed(cmsIT8LoadFromFile(nullptr, first.c_str()));
    CmdIt8Ptr mapped(cmsIT8LoadFromFile(nullptr, second.c_str()));
    ASSERT_TRUE(source && computed && mapped);
    const auto lab = Fogra39Lab(source.get());
    ASSERT_EQ(cmsIT8GetPropertyDbl(computed.get(), "NUMBER_OF_SETS"), lab.size());
    std::vector<std::array<double, 3>> expected;
    for (const auto& c : lab) expected.push_back({c[0] * 0.9, c[1], c[2] / 2});
    // Halves of the last written digit round either way.
    EXPECT_LE(WorstLab(computed.get(), expected), kCmdWritten + 1e-9);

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
    EXPECT_LE(WorstLab(mapped.get(), expected), kCmdWritten + 5e-4);
}

// Saved white/black transforms whose points do not make a mapping: a key
// that does not read (also when later keys do), a point that is no colour,
// an old white equal to the old black. The script's filter fails with a
// status and exit 1, and nothing is exported. A sound point set in the same
// shape runs (the last row).
TEST_F(ScriptProcess, SavedWhiteBlackTransformsWithBadPointsFail)
{
    const std::string chart = "/usr/share/color/icc/TR006.ti3";
    if (!std::filesystem::exists(chart)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const struct {
        const char* srcWhite;
        const char* srcBlack;
        const char* dstWhite;
        int exitCode;
    } cases[] = {
        {"95 0", "0 0 0", "100 0 0", 1},         {"95 0 -2", "0 0", "100 0 0", 1},
        {"-1e300 0 0", "0 0 0", "100 0 0", 1},   {"95 0 -2", "0 0 0", "1e300 0 0", 1},
        {"95 0 -2", "nan 0 0", "100 0 0", 1},    {"95 1e4 -2", "0 0 0", "100 0 0", 1},
        {"50 0 0", "50 0 0", "100 0 0", 1},      {"95 0 -2", "5 0 0", "100 0 0", 0},
    };
    const std::string exported = folder.File("mapped.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcWhite << " / " << c.srcBlack << " / " << c.dstWhite);
        std::filesystem::remove(exported);
        PropertyList* tree = PListCreate();
        PListSetString(tree, "Type", "LTCIEBlackWhiteTrafo");
        PListSetString(tree, "SrcWhite", c.srcWhite);
        PListSetString(tree, "SrcBlack", c.srcBlack);
        PListSetString(tree, "DstWhite", c.dstWhite);
        // A sound last key: its reading must not hide an earlier failure.
        PListSetString(tree, "DstBlack", "0 0 0");
        const std::string saved = QuotedTree(folder, tree);
        const ProgramRun run = Start(folder.Write(
            "blackwhite.kelo", "#KeloScript\nopen " + chart + "\nfilter " + saved + "\nexport \"" + exported + "\"\nquit\n"));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.standardError;
        EXPECT_EQ(std::filesystem::exists(exported), c.exitCode == 0);
        if (c.exitCode != 0) EXPECT_NE(run.standardError.find("status 20001: "), std::string::npos) << run.standardError;
    }
}

// "More Colorimetric Interpretation" runs the stored kind as it opens;
// the export equals the set mapping of that kind made in this process.
TEST_F(ScriptProcess, TheInterpretationFilterRunsTheStoredKind)
{
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    CmdIt8Ptr source(cmsIT8LoadFromFile(nullptr, kCmdFogra39));
    ASSERT_TRUE(source);
    const auto lab = Fogra39Lab(source.get());
    for (int32_t kind : {2, 9, 6, 16}) {
        StoreInterpretationKind(folder, kind);

        const std::string exported = folder.File("interpreted.txt");
        const ProgramRun run = Start(folder.Write(
            "interpret.kelo", std::string("#KeloScript\nopen ") + kCmdFogra39 +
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
        CmdIt8Ptr result(cmsIT8LoadFromFile(nullptr, exported.c_str()));
        ASSERT_TRUE(result) << kind;
        ASSERT_EQ(cmsIT8GetPropertyDbl(result.get(), "NUMBER_OF_SETS"), lab.size());
        EXPECT_LE(WorstLab(result.get(), expected), kCmdWritten) << kind;
        // The transformation moved the colours: the check is not the file itself.
        EXPECT_GT(WorstLab(result.get(), lab), 0.1) << kind;
    }
}

// The sort driven by a script: its export equals the file ordered by a
// stable sort.
TEST_F(ScriptProcess, ChartSortExportsTheStablyOrderedChart)
{
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string sorted = folder.File("sorted.txt");
    const std::string script = folder.Write(
        "tools.kelo", std::string("#KeloScript\nopen ") + kCmdFogra39 + "\nmenucmd \"Sort\"\nexport \"" + sorted +
                          "\"\nclose\nquit\n");
    const ProgramRun run = Start(script, {"VANTARIS_MESSAGEBOX_ANSWER=no"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    CmdIt8Ptr source(cmsIT8LoadFromFile(nullptr, kCmdFogra39));
    CmdIt8Ptr result(cmsIT8LoadFromFile(nullptr, sorted.c_str()));
    ASSERT_TRUE(source && result);
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(source.get(), "NUMBER_OF_SETS"));
    ASSERT_EQ(cmsIT8GetPropertyDbl(result.get(), "NUMBER_OF_SETS"), rows);
    const char* lab[] = {"LAB_L", "LAB_A", "LAB_B"};
    std::vector<std::array<double, 3>> expected;
    for (int row = 0; row < rows; ++row)
        expected.push_back({CmdValue(source.get(), row, lab[0]), CmdValue(source.get(), row, lab[1]),
                            CmdValue(source.get(), row, lab[2])});
    std::stable_sort(expected.begin(), expected.end());
    double worst = 0;
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::fabs(CmdValue(result.get(), row, lab[c]) - expected[size_t(row)][size_t(c)]));
    EXPECT_LE(worst, kCmdWritten);
}

// The tool windows of the Special menu open from a command script.
TEST_F(ScriptProcess, TheSpecialToolWindowsOpenFromAScript)
{
    const std::string script = folder.Write(
        "tools.kelo", "#KeloScript\nmenucmd \"UPN Calculator\"\nmenucmd \"Gamma Tester\"\n"
                      "menucmd \"Color Dependancy\"\nmenucmd \"Function Plotter\"\n"
                      "menucmd \"Monitor Simulator\"\nquit\n");
    const ProgramRun run = Start(script);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError.find("Menu item not found or not enabled"), std::string::npos) << run.standardError;
}

// The multicolour prediction and sensitivity check run from a script on
// FOGRA39L's device values, with its four solids in the stored colorant
// fields.
class MulticolourScript : public ScriptProcess {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
        source.reset(cmsIT8LoadFromFile(nullptr, kCmdFogra39));
        ASSERT_TRUE(source);
        rows = static_cast<int>(cmsIT8GetPropertyDbl(source.get(), "NUMBER_OF_SETS"));
        PropertyList* prefs = PListCreate();
        for (int c = 0; c < 4; ++c) {
            const int row = RowOf(c);
            ASSERT_GE(row, 0);
            char key[32], text[64];
            std::snprintf(key, sizeof key, "MCMultiColor%d", c);
            std::snprintf(text, sizeof text, "%.2f %.2f %.2f", CmdValue(source.get(), row, "LAB_L"),
                          CmdValue(source.get(), row, "LAB_A"), CmdValue(source.get(), row, "LAB_B"));
            PListSetString(prefs, key, text);
            solids[c] = {CmdValue(source.get(), row, "LAB_L"), CmdValue(source.get(), row, "LAB_A"),
                         CmdValue(source.get(), row, "LAB_B")};
        }
        // The program's settings store under the run's configuration home.
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        const std::string kept = previous != nullptr ? previous : "";
        std::filesystem::create_directories(folder.File("config"));
        setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
        EXPECT_EQ(PrefsSaveUser(prefs, "Vantaris", nullptr), kStatusOk);
        if (previous != nullptr) setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        PListFree(prefs, true);
    }
    // The row of the solid of channel c (4: the paper).
    int RowOf(int c) const
    {
        const char* columns[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
        for (int row = 0; row < rows; ++row) {
            bool match = true;
            for (int k = 0; k < 4; ++k) match = match && CmdValue(source.get(), row, columns[k]) == (k == c ? 100 : 0);
            if (match) return row;
        }
        return -1;
    }
    CmdIt8Ptr Run(int command, const std::string& exported)
    {
        const std::string script = folder.Write(
            "multicolour.kelo", std::string("#KeloScript\nopen ") + kCmdFogra39 + "\nmenucmd \"Switch to reference\"\n" +
                                    "sendcmd " + std::to_string(command) + " 1 0\nexport \"" + exported + "\"\nquit\n");
        const ProgramRun run = Start(script);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        return CmdIt8Ptr(cmsIT8LoadFromFile(nullptr, exported.c_str()));
    }

    CmdIt8Ptr source;
    int rows = 0;
    std::array<std::array<double, 3>, 4> solids{};
};

TEST_F(MulticolourScript, PredictionGivesTheSolidsAndThePaper)
{
    CmdIt8Ptr result = Run(1436, folder.File("predicted.txt"));
    ASSERT_TRUE(result);
    ASSERT_EQ(cmsIT8GetPropertyDbl(result.get(), "NUMBER_OF_SETS"), rows);
    const cmsCIEXYZ d50 = {0.9642, 1.0, 0.8249};
    auto lab = [&](int row) {
        return cmsCIELab{CmdValue(result.get(), row, "LAB_L"), CmdValue(result.get(), row, "LAB_A"),
                         CmdValue(result.get(), row, "LAB_B")};
    };
    for (int c = 0; c < 4; ++c) {
        const cmsCIELab measured = {solids[c][0], solids[c][1], solids[c][2]};
        cmsCIEXYZ xyz;
        cmsLab2XYZ(&d50, &xyz, &measured);
        xyz = {0.995 * xyz.X + 0.005 * d50.X, 0.995 * xyz.Y + 0.005 * d50.Y, 0.995 * xyz.Z + 0.005 * d50.Z};
        cmsCIELab expected;
        cmsXYZ2Lab(&d50, &expected, &xyz);
        const cmsCIELab got = lab(RowOf(c));
        EXPECT_NEAR(got.L, expected.L, 0.01) << c;
        EXPECT_NEAR(got.a, expected.a, 0.01) << c;
        EXPECT_NEAR(got.b, expected.b, 0.01) << c;
    }
    const cmsCIELab paper = lab(RowOf(4));
    EXPECT_NEAR(paper.L, 100, 0.01);
    EXPECT_NEAR(paper.a, 0, 0.01);
    EXPECT_NEAR(paper.b, 0, 0.01);
    // How far the simple model is from the measured chart, as figures.
    double mean = 0, max = 0;
    for (int row = 0; row < rows; ++row) {
        cmsCIELab measured = {CmdValue(source.get(), row, "LAB_L"), CmdValue(source.get(), row, "LAB_A"),
                              CmdValue(source.get(), row, "LAB_B")};
        cmsCIELab predicted = lab(row);
        const double d = cmsCIE2000DeltaE(&measured, &predicted, 1, 1, 1);
        mean += d;
        max = std::max(max, d);
    }
    std::printf("MultiColor2CIE on FOGRA39L against the measured Lab: dE00 mean %.2f, max %.2f over %d patches\n",
                mean / rows, max, rows);
}

TEST_F(MulticolourScript, SensitivityIsNeverNegativeAndZeroWithoutInk)
{
    CmdIt8Ptr result = Run(1451, folder.File("sensitivity.txt"));
    ASSERT_TRUE(result);
    ASSERT_EQ(cmsIT8GetPropertyDbl(result.get(), "NUMBER_OF_SETS"), rows);
    const char* grey = nullptr;
    for (const char* name : {"GRAY", "D_VIS", "GRAY_G"})
        if (cmsIT8FindDataFormat(result.get(), name) >= 0) grey = name;
    ASSERT_NE(grey, nullptr);
    const char* columns[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
    int zeros = 0;
    for (int row = 0; row < rows; ++row) {
        double most = 0;
        for (const char* column : columns) most = std::max(most, CmdValue(source.get(), row, column));
        const double value = CmdValue(result.get(), row, grey);
        EXPECT_GE(value, 0) << row;
        if (most <= 1) {
            EXPECT_EQ(value, 0) << row;
            ++zeros;
        }
    }
    EXPECT_GT(zeros, 0);
}

// ---- the patch tools, headless, on FOGRA39L laid out 49 x 33 ----------------

namespace {

constexpr int32_t kRewriteWidth = 49;
constexpr int32_t kRewriteHeight = 33;

// FOGRA39L.ti3 written again with its 1617 patches in 49 columns of 33.
std::string Fogra39Rewrite(const TempFolder& folder)
{
    ColorDataSet* set = nullptr;
    EXPECT_EQ(DataSetLoadAnyFile(kCmdFogra39, kColorLab, true, false, &set), kStatusOk);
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
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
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
        CmdIt8Ptr before(cmsIT8LoadFromFile(nullptr, source.c_str()));
        CmdIt8Ptr after(cmsIT8LoadFromFile(nullptr, out.c_str()));
        ASSERT_TRUE(before && after);
        ASSERT_EQ(cmsIT8GetPropertyDbl(after.get(), "NUMBER_OF_SETS"), kRewriteWidth * kRewriteHeight);
        double worst = 0;
        for (int x = 0; x < kRewriteWidth; ++x)
            for (int y = 0; y < kRewriteHeight; ++y)
                for (const char* column : {"LAB_L", "LAB_A", "LAB_B"})
                    worst = std::max(worst, std::fabs(CmdValue(after.get(), c.to(x, y), column) -
                                                      CmdValue(before.get(), x * kRewriteHeight + y, column)));
        EXPECT_LE(worst, kCmdWritten);
    }
}

// The shuffle opens disabled and waits for OK: the command's run answers 20002.
TEST_F(ScriptProcess, TheShuffleWaitsForOk)
{
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string script = folder.Write(
        "chaos.kelo", "#KeloScript\nopen \"" + Fogra39Rewrite(folder) + "\"\nsendcmd 1441 1 0\nquit\n");
    const ProgramRun run = Start(script);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardError.find("status 20002: "), std::string::npos) << run.standardError;
}

// ---- the spectral filters in the running program ------------------------------

namespace {

// Every row's 36 bands of an export: the program's own columns (nm380 ...), or
// ArgyllCMS's (SPEC_380 ... on the scale of SPECTRAL_NORM) in a text that
// keeps an Argyll identifier.
std::vector<Spectrum> ExportedSpectra(cmsHANDLE it8)
{
    std::vector<Spectrum> spectra;
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    const bool argyll = cmsIT8FindDataFormat(it8, "SPEC_380") >= 0;
    const double norm = argyll && cmsIT8GetProperty(it8, "SPECTRAL_NORM") != nullptr
                            ? cmsIT8GetPropertyDbl(it8, "SPECTRAL_NORM")
                            : 1.0;
    for (int row = 0; row < rows; ++row) {
        Spectrum s{};
        for (int band = 0; band < kSpectrumBands; ++band)
            s[size_t(band)] =
                CmdValue(it8, row, ((argyll ? "SPEC_" : "nm") + std::to_string(380 + 10 * band)).c_str()) / norm;
        spectra.push_back(s);
    }
    return spectra;
}

std::vector<std::array<double, 3>> ExportedXYZ(cmsHANDLE it8)
{
    std::vector<std::array<double, 3>> xyz;
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int row = 0; row < rows; ++row)
        xyz.push_back({CmdValue(it8, row, "XYZ_X"), CmdValue(it8, row, "XYZ_Y"), CmdValue(it8, row, "XYZ_Z")});
    return xyz;
}

// The script that opens a file, opens a filter from its menu item, closes
// the filter's window (the document keeps the result) and exports.
std::string FilterAndExport(const std::string& file, const char* item, const std::string& exported)
{
    return "#KeloScript\nopen \"" + file + "\"\nmenucmd \"" + item + "\"\nmenucmd \"Switch to Filter\"\nclose\nexport \"" +
           exported + "\"\nquit\n";
}

} // namespace

TEST_F(ScriptProcess, CieColorsOfTheTestColoursAgreeWithSpec2cie)
{
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    const std::vector<Spectrum> spectra = spectral_test::ReadArgyllSpectra(spectral_test::kTestColours);
    if (spectra.size() != 15) GTEST_SKIP() << spectral_test::kTestColours << " is not installed";
    const std::string chart = folder.Write("tcs.txt", spectral_test::MeasurementText(spectra));
    const std::string exported = folder.File("tcs-xyz.txt");
    const ProgramRun run = Start(folder.Write("cie.kelo", FilterAndExport(chart, "CIE Colors", exported)));
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    CmdIt8Ptr written(cmsIT8LoadFromFile(nullptr, exported.c_str()));
    ASSERT_TRUE(written);
    const auto ours = ExportedXYZ(written.get());
    const auto theirs = Spec2cie(spectra, kIlluminantD50, "", "1931_2");
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[i][size_t(k)], theirs[i][size_t(k)], 0.03 + kCmdWritten) << i << " " << k;
}

TEST_F(ScriptProcess, SpectralsOfFogra39KeepItsColoursUnderD50)
{
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string exported = folder.File("fogra39-spectra.txt");
    const ProgramRun run = Start(folder.Write("spectra.kelo", FilterAndExport(kCmdFogra39, "Spectrals", exported)));
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    CmdIt8Ptr source(cmsIT8LoadFromFile(nullptr, kCmdFogra39));
    CmdIt8Ptr written(cmsIT8LoadFromFile(nullptr, exported.c_str()));
    ASSERT_TRUE(source && written);
    const std::vector<Spectrum> spectra = ExportedSpectra(written.get());
    const auto measured = ExportedXYZ(source.get());
    ASSERT_EQ(spectra.size(), measured.size());
    const auto theirs = Spec2cie(spectra, kIlluminantD50, "", "1931_2");
    ASSERT_EQ(theirs.size(), measured.size());
    double sum = 0, worst = 0;
    for (size_t i = 0; i < theirs.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            const double d = std::fabs(theirs[i][size_t(k)] - measured[i][size_t(k)]);
            sum += d;
            worst = std::max(worst, d);
        }
    }
    std::printf("Spectrals (default method) on FOGRA39L, spec2cie D50 2 deg against the file's XYZ: mean %.4f, max %.4f\n",
                sum / double(3 * theirs.size()), worst);
    EXPECT_LE(sum / double(3 * theirs.size()), 0.01);
    EXPECT_LE(worst, 0.03);
}

TEST_F(ScriptProcess, NormalizeSpectralEmissionGivesAMeanOfOneAndLeavesLabAlone)
{
    const std::vector<Spectrum> lamp = spectral_test::ReadArgyllSpectra(spectral_test::kLamp);
    if (lamp.empty()) GTEST_SKIP() << spectral_test::kLamp << " is not installed";
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    // The emission mark goes after the field list: as the second line it
    // would put "CT" of "SPECTRAL" at bytes 80 and 81, where the file-type
    // sniffing finds a Scitex picture.
    std::string text = spectral_test::MeasurementText(lamp);
    text.insert(text.find("BEGIN_DATA\n"), "ILLUMINATION_NAME\t\"Emission\"\n");
    const std::string lampFile = folder.Write("lamp.txt", text);
    const std::string normalised = folder.File("lamp-normalised.txt");
    const std::string unchanged = folder.File("fogra39-unchanged.txt");
    // The filter has no window: it runs once and goes away. On a Lab
    // document its menu item is not enabled, which fails the run once the
    // rest of the script has run.
    const ProgramRun run = Start(folder.Write(
        "normalise.kelo", "#KeloScript\nopen \"" + lampFile + "\"\nmenucmd \"Normalize Spectral Emission\"\nexport \"" +
                              normalised + "\"\nclose\nopen " + kCmdFogra39 +
                              "\nmenucmd \"Normalize Spectral Emission\"\nexport \"" + unchanged + "\"\nclose\nquit\n"));
    EXPECT_EQ(run.exitCode, 1) << run.standardError;
    EXPECT_NE(run.standardError.find("status 20004: "), std::string::npos) << run.standardError;

    CmdIt8Ptr written(cmsIT8LoadFromFile(nullptr, normalised.c_str()));
    ASSERT_TRUE(written);
    const std::vector<Spectrum> spectra = ExportedSpectra(written.get());
    ASSERT_EQ(spectra.size(), lamp.size());
    for (const Spectrum& s : spectra) {
        double weighted = 0, weights = 0;
        for (size_t b = 0; b < kSpectrumBands; ++b) {
            weighted += s[b] * kObserver2Degree.y[b];
            weights += kObserver2Degree.y[b];
        }
        // Four decimals are written.
        EXPECT_NEAR(weighted / weights, 1.0, 1e-4);
    }

    EXPECT_NE(run.standardError.find("log: Menu item not found or not enabled: Normalize Spectral Emission\n"),
              std::string::npos)
        << run.standardError;
    CmdIt8Ptr source(cmsIT8LoadFromFile(nullptr, kCmdFogra39));
    CmdIt8Ptr lab(cmsIT8LoadFromFile(nullptr, unchanged.c_str()));
    ASSERT_TRUE(source && lab);
    EXPECT_LE(WorstLab(lab.get(), Fogra39Lab(source.get())), kCmdWritten);
}

// ---- the chart data tools in the running program --------------------------------

namespace {

constexpr const char* kCmdTR002 = "/usr/share/color/icc/TR002.ti3";

struct ChartRow {
    std::array<double, 3> lab{};
    std::array<double, 4> cmyk{};
};

std::vector<ChartRow> ChartRows(cmsHANDLE it8)
{
    std::vector<ChartRow> rows;
    const int count = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int row = 0; row < count; ++row) {
        ChartRow r;
        const char* lab[] = {"LAB_L", "LAB_A", "LAB_B"};
        const char* cmyk[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
        for (int k = 0; k < 3; ++k) r.lab[size_t(k)] = CmdValue(it8, row, lab[k]);
        for (int k = 0; k < 4; ++k) r.cmyk[size_t(k)] = CmdValue(it8, row, cmyk[k]);
        rows.push_back(r);
    }
    return rows;
}

// The largest difference of the exported rows from the expected ones, in
// Lab and in the device values that travel with them.
double WorstRow(const std::vector<ChartRow>& exported, const std::vector<ChartRow>& expected)
{
    if (exported.size() != expected.size()) return INFINITY;
    double worst = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        for (size_t k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(exported[i].lab[k] - expected[i].lab[k]));
        for (size_t k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(exported[i].cmyk[k] - expected[i].cmyk[k]));
    }
    return worst;
}

} // namespace

TEST_F(ScriptProcess, ChartToolsOnTR002ExportWhatEachStepMade)
{
    if (!std::filesystem::exists(kCmdTR002)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string rect = folder.File("rect.txt"), sorted = folder.File("sorted.txt"),
                      distances = folder.File("distances.txt"), rows = folder.File("rows.txt");
    const ProgramRun run = Start(
        folder.Write("tools.kelo", std::string("#KeloScript\nopen ") + kCmdTR002 + "\nmenucmd \"IT8 to Rect Format\"\nexport \"" +
                                       rect + "\"\nmenucmd \"Sort\"\nexport \"" + sorted +
                                       "\"\nmenucmd \"Calc Neigbour Distance\"\nexport \"" + distances +
                                       "\"\nsendcmd 1502 1 19\nexport \"" + rows + "\"\nclose\nquit\n"),
        {"VANTARIS_MESSAGEBOX_ANSWER=no"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    CmdIt8Ptr source = CmdLoad(kCmdTR002);
    ASSERT_TRUE(source);
    const std::vector<ChartRow> chart = ChartRows(source.get());
    ASSERT_EQ(chart.size(), 928u);

    // IT8 to Rect: the 928 patches stand where their coordinates in the
    // chart's layout (rows of 38, as the program reads the file) put them in
    // rows of 26, each with its own device values; the other 60 hold
    // mid-range values.
    ColorDataSet* read = nullptr;
    ASSERT_EQ(DataSetLoadAnyFile(kCmdTR002, kColorLab, true, false, &read), kStatusOk);
    std::unique_ptr<ColorDataSet, void (*)(ColorDataSet*)> layout(read, DataSetFree);
    ASSERT_EQ(DataSetGetCount(layout.get()), 928);
    const ChartRow filler{{50, 0, 0}, {50, 50, 50, 50}};
    std::vector<ChartRow> expected(988, filler);
    std::vector<bool> placed(988, false);
    for (int32_t k = 0; k < 928; ++k) {
        double lab[10] = {};
        DataSetGetColor(layout.get(), k, lab);
        // The measured colour identifies the file's row (and its device values).
        const auto row = std::min_element(chart.begin(), chart.end(), [&](const ChartRow& a, const ChartRow& b) {
            auto d = [&](const ChartRow& r) {
                return std::fabs(r.lab[0] - lab[0]) + std::fabs(r.lab[1] - lab[1]) + std::fabs(r.lab[2] - lab[2]);
            };
            return d(a) < d(b);
        });
        const LayoutPosition at = DataSetPositionFromIndex(928, 38, k);
        const size_t target = size_t(at.x) * 26 + size_t(at.y);
        ASSERT_LT(target, expected.size());
        EXPECT_FALSE(placed[target]) << k;
        placed[target] = true;
        expected[target] = *row;
    }
    CmdIt8Ptr exported = CmdLoad(rect);
    ASSERT_TRUE(exported);
    EXPECT_EQ(cmsIT8GetPropertyDbl(exported.get(), "KELROWLENGTH"), 26);
    EXPECT_LE(WorstRow(ChartRows(exported.get()), expected), kCmdWritten);

    // Sort: by L*, ties by a*, then b*, stable; the device values go along.
    std::stable_sort(expected.begin(), expected.end(), [](const ChartRow& a, const ChartRow& b) { return a.lab < b.lab; });
    exported = CmdLoad(sorted);
    ASSERT_TRUE(exported);
    EXPECT_LE(WorstRow(ChartRows(exported.get()), expected), kCmdWritten);

    // Neighbour distance: patch b's grey is its Lab distance to the patch one
    // row of 26 further; the last row goes.
    exported = CmdLoad(distances);
    ASSERT_TRUE(exported);
    ASSERT_EQ(cmsIT8GetPropertyDbl(exported.get(), "NUMBER_OF_SETS"), 988 - 26);
    double worst = 0;
    for (int b = 0; b < 988 - 26; ++b) {
        const auto& p = expected[size_t(b)].lab;
        const auto& q = expected[size_t(b + 26)].lab;
        const double d = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
        worst = std::max(worst, std::fabs(CmdValue(exported.get(), b, "GRAY") - d));
        for (int k = 0; k < 4; ++k)
            worst = std::max(worst, std::fabs(CmdValue(exported.get(), b, (std::string("CMYK_") + "CMYK"[k]).c_str()) -
                                              expected[size_t(b)].cmyk[size_t(k)]));
    }
    EXPECT_LE(worst, kCmdWritten);

    // The row length changes the layout only.
    CmdIt8Ptr relaid = CmdLoad(rows);
    ASSERT_TRUE(relaid);
    EXPECT_EQ(cmsIT8GetPropertyDbl(relaid.get(), "KELROWLENGTH"), 19);
    ASSERT_EQ(cmsIT8GetPropertyDbl(relaid.get(), "NUMBER_OF_SETS"), 988 - 26);
    for (int b = 0; b < 988 - 26; ++b) ASSERT_EQ(CmdValue(relaid.get(), b, "GRAY"), CmdValue(exported.get(), b, "GRAY")) << b;
}

TEST_F(ScriptProcess, AltSortAndTheTwoDimensionalScopeOfRealCharts)
{
    if (!std::filesystem::exists(kCmdTR002) || !std::filesystem::exists(kCmdFogra39))
        GTEST_SKIP() << "icc-profiles-free is not installed";
    if (!HaveQhull()) GTEST_SKIP() << "qhull-bin is not installed";
    const std::string altSorted = folder.File("alt.txt"), scopeTR002 = folder.File("scope-tr002.txt"),
                      scopeFogra = folder.File("scope-fogra39.txt");
    // The Alt order is the command's argument 1, which a script sends itself.
    const ProgramRun run = Start(
        folder.Write("scope.kelo", std::string("#KeloScript\nopen ") + kCmdTR002 + "\nsendcmd 1113 1 1\nexport \"" +
                                       altSorted + "\"\nclose\nopen " + kCmdTR002 +
                                       "\nmenucmd \"Calculate 2D Scope\"\nexport \"" + scopeTR002 + "\"\nclose\nopen " +
                                       kCmdFogra39 + "\nmenucmd \"Calculate 2D Scope\"\nexport \"" + scopeFogra +
                                       "\"\nclose\nquit\n"),
        {"VANTARIS_MESSAGEBOX_ANSWER=no"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    CmdIt8Ptr source = CmdLoad(kCmdTR002);
    ASSERT_TRUE(source);
    std::vector<ChartRow> expected = ChartRows(source.get());
    std::stable_sort(expected.begin(), expected.end(), [](const ChartRow& a, const ChartRow& b) {
        return std::make_tuple(a.lab[2], a.lab[1], a.lab[0]) < std::make_tuple(b.lab[2], b.lab[1], b.lab[0]);
    });
    CmdIt8Ptr exported = CmdLoad(altSorted);
    ASSERT_TRUE(exported);
    EXPECT_LE(WorstRow(ChartRows(exported.get()), expected), kCmdWritten);

    // The scope is the chart's gift-wrapped hull in (a*, b*). Its angles are
    // taken over differences truncated to whole units, so it is not the
    // convex hull that qconvex finds (the figures are printed): every patch
    // it keeps is a patch of the chart with its own device values.
    for (const auto& [chart, scope] : {std::pair{kCmdTR002, scopeTR002}, std::pair{kCmdFogra39, scopeFogra}}) {
        SCOPED_TRACE(chart);
        CmdIt8Ptr measured = CmdLoad(chart);
        CmdIt8Ptr reduced = CmdLoad(scope);
        ASSERT_TRUE(measured && reduced);
        const std::vector<ChartRow> all = ChartRows(measured.get());
        const std::vector<ChartRow> kept = ChartRows(reduced.get());
        ASSERT_GE(kept.size(), 3u);
        std::multiset<std::vector<double>> patches;
        for (const ChartRow& r : all)
            patches.insert({r.lab[0], r.lab[1], r.lab[2], r.cmyk[0], r.cmyk[1], r.cmyk[2], r.cmyk[3]});
        for (const ChartRow& r : kept) {
            const auto found = patches.find({r.lab[0], r.lab[1], r.lab[2], r.cmyk[0], r.cmyk[1], r.cmyk[2], r.cmyk[3]});
            ASSERT_NE(found, patches.end()) << r.lab[0] << " " << r.lab[1] << " " << r.lab[2];
            patches.erase(found);
        }
        // The hull runs counter-clockwise: a point outside lies right of an edge.
        double outside = 0;
        for (const ChartRow& r : all) {
            double worst = -INFINITY;
            for (size_t e = 0; e < kept.size(); ++e) {
                const auto& p = kept[e].lab;
                const auto& q = kept[(e + 1) % kept.size()].lab;
                const double length = std::hypot(q[1] - p[1], q[2] - p[2]);
                if (length == 0) continue;
                worst = std::max(worst, ((q[1] - p[1]) * (r.lab[2] - p[2]) - (q[2] - p[2]) * (r.lab[1] - p[1])) / -length);
            }
            outside = std::max(outside, worst);
        }
        std::istringstream vertices(RunQhull("qconvex Fx", [&] {
            std::vector<std::vector<double>> plane;
            for (const ChartRow& r : all) plane.push_back({r.lab[1], r.lab[2]});
            return plane;
        }(), 2));
        size_t hull = 0;
        vertices >> hull;
        std::printf("2D scope of %s: %zu patches kept, qconvex %zu vertices, farthest patch outside %.3f\n", chart,
                    kept.size(), hull, outside);
    }
}

// ---- conversion filters from a script ---------------------------------------

TEST_F(ScriptProcess, ModeChangeAndInkCoverageAgreeWithLittleCms)
{
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string xyz = folder.File("xyz.txt");
    const std::string ink = folder.File("ink.txt");
    const std::string script = folder.Write(
        "conversion.kelo", std::string("#KeloScript\nopen ") + kCmdFogra39 + "\nmenucmd \"XYZ\"\nexport \"" + xyz +
                               "\"\nclose\nopen " + kCmdFogra39 + "\nmenucmd \"Switch to reference\"\nmenucmd \"Ink "
                               "Coverage\"\nexport \"" + ink + "\"\nquit\n");
    const ProgramRun run = Start(script);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    CmdIt8Ptr source(cmsIT8LoadFromFile(nullptr, kCmdFogra39));
    CmdIt8Ptr converted(cmsIT8LoadFromFile(nullptr, xyz.c_str()));
    CmdIt8Ptr coverage(cmsIT8LoadFromFile(nullptr, ink.c_str()));
    ASSERT_TRUE(source && converted && coverage);
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(source.get(), "NUMBER_OF_SETS"));
    ASSERT_EQ(cmsIT8GetPropertyDbl(converted.get(), "NUMBER_OF_SETS"), rows);
    ASSERT_EQ(cmsIT8GetPropertyDbl(coverage.get(), "NUMBER_OF_SETS"), rows);
    ASSERT_GE(cmsIT8FindDataFormat(coverage.get(), "GRAY"), 0);
    ASSERT_LT(cmsIT8FindDataFormat(coverage.get(), "CMYK_C"), 0);
    const cmsCIEXYZ d50 = {0.9642, 1.0, 0.8249};
    const char* xyzColumns[] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
    double worstXyz = 0, worstInk = 0;
    for (int row = 0; row < rows; ++row) {
        const cmsCIELab lab = {CmdValue(source.get(), row, "LAB_L"), CmdValue(source.get(), row, "LAB_A"),
                               CmdValue(source.get(), row, "LAB_B")};
        cmsCIEXYZ expected;
        cmsLab2XYZ(&d50, &expected, &lab);
        const double theirs[3] = {expected.X * 100, expected.Y * 100, expected.Z * 100};
        for (int c = 0; c < 3; ++c)
            worstXyz = std::max(worstXyz, std::fabs(CmdValue(converted.get(), row, xyzColumns[c]) - theirs[c]));
        const double mean = (CmdValue(source.get(), row, "CMYK_C") + CmdValue(source.get(), row, "CMYK_M") +
                             CmdValue(source.get(), row, "CMYK_Y") + CmdValue(source.get(), row, "CMYK_K")) /
                            4;
        worstInk = std::max(worstInk, std::fabs(CmdValue(coverage.get(), row, "GRAY") - mean));
    }
    EXPECT_LE(worstXyz, kCmdWritten + kLabConstants);
    EXPECT_LE(worstInk, kCmdWritten);
}

// "Testchart Define" on the 49 x 33 rewrite: created and waiting, disabled,
// for OK, so the command's run answers 20002 (an unbound row would be
// disabled and answer 20004).
TEST_F(ScriptProcess, TheStripDefinitionWaitsForOk)
{
    if (!std::filesystem::exists(kCmdFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string script = folder.Write(
        "strips.kelo", "#KeloScript\nopen \"" + Fogra39Rewrite(folder) + "\"\nsendcmd 1442 1 0\nquit\n");
    const ProgramRun run = Start(script);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardError.find("status 20002: "), std::string::npos) << run.standardError;
}
