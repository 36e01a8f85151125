// Raster chart pages written by the chart generator, opened by the program
// as pictures in a headless command script; a BMP page is no picture
// document.
#include "charts/Generator/TestchartGenerator.h"
#include "colordata/DataSet/DataSet.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Checks which generated chart pages the program accepts as documents. WritePage builds a
// synthetic patch set, lets the generator write it as one page in the wanted format and returns
// the path. RunScript then runs the program on a script that opens such paths, and hands back exit
// code and error output. Each test owns a TempFolder that holds pages, script and configuration,
// so it has to outlive the run.
struct PageSetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

// The first page of a chart of n patches of the space.
std::string WritePage(const TempFolder& folder, ColorDataType space, int32_t instrument, int32_t format,
                      const std::string& name)
{
    std::unique_ptr<ColorDataSet, PageSetFree> set(DataSetCreate(space, 90, 0));
    for (int32_t i = 0; i < 90; ++i) {
        // Each channel cycles at its own period, so neighbouring patches differ, and stays within
        // 0 to 99. Patch 47 gets 77, 44, 70 and 60; channels past the fourth are zero.
        const double values[kColorValueChannels] = {double(i % 10 * 11), double(i / 10 * 11), double(i % 7 * 14),
                                                    double(i % 3 * 30)};
        DataSetSetColor(set.get(), i, values);
    }
    TTestchartGeneratorOOAPI generator;
    generator.SetColorSpace(space);
    generator.SetPatches(set.get(), "Page");
    generator.SetInstrument(instrument);
    generator.SetOutputFormat(format);
    FileSpec spec;
    PathSet(&spec, folder.File(name));
    // EXPECT rather than ASSERT, since ASSERT's bare return does not compile in a function that
    // returns a string.
    EXPECT_EQ(generator.GenerateAllPages(spec), kStatusOk) << name;
    EXPECT_EQ(generator.GetPageCount(), 1) << name;
    return folder.File(name);
}

struct ScriptRun {
    // Stays -1 when the run timed out or crashed, so a comparison with 0 fails.
    int exitCode = -1;
    std::string standardError;
};

ScriptRun RunScript(const TempFolder& folder, const std::string& body)
{
    const std::string script = folder.Write("pages.kelo", "#KeloScript\n" + body);
    QProcess process;
    QStringList environment = QProcess::systemEnvironment();
    environment << "QT_QPA_PLATFORM=offscreen"
                << "XDG_CONFIG_HOME=" + QString::fromStdString(folder.File("config"))
                << "XDG_RUNTIME_DIR=" + QString::fromStdString(folder.File("")) << "VANTARIS_INSTANCE=off"
                << "VANTARIS_NONINTERACTIVE=1"
                << "VANTARIS_TEST_HEADLESS=1";
    process.setEnvironment(environment);
    process.start(VANTARIS_PROGRAM, {QString::fromStdString(script)});
    ScriptRun run;
    // Also false when the program could not be started, so this failure need not mean a hang.
    // After the kill, the second wait lets the process end before QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "the run did not end";
        return run;
    }
    // Qt's exit code is only valid after a normal exit.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardError = process.readAllStandardError().toStdString();
    return run;
}

TEST(ChartPagePictures, PagesOpenAsPictures)
{
    TempFolder folder;
    const std::string pages[] = {
        WritePage(folder, kColorCMYK, kTCInstrumentStripola, kTCFormatTiff, "stripola.tif"),
        WritePage(folder, kColorRGB, kTCInstrumentDtp41_51, kTCFormatPng, "dtp41.png"),
        WritePage(folder, kColorCMYK, kTCInstrumentTraverso, kTCFormatScitexCT, "traverso.sct"),
    };
    std::string body;
    for (const std::string& page : pages) body += "open \"" + page + "\"\n";
    const ScriptRun run = RunScript(folder, body + "quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    // A failed statement prints a "status " line, so its absence shows that every page opened.
    EXPECT_EQ(run.standardError.find("status "), std::string::npos) << run.standardError;
}

TEST(ChartPagePictures, ABmpPageIsNoPictureDocument)
{
    TempFolder folder;
    const std::string page = WritePage(folder, kColorRGB, kTCInstrumentLumivis, kTCFormatBmp, "lumivis.bmp");
    const ScriptRun run = RunScript(folder, "open \"" + page + "\"\nquit\n");
    EXPECT_NE(run.standardError.find("20203"), std::string::npos) << run.standardError;
}

} // namespace
