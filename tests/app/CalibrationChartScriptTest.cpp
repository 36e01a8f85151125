// The chart picture and calibration filters in the headless program, driven
// by command scripts: the ring added and removed on the shipped interior
// chart, the compensation of a FOGRA39 print with the ring taken off (equal to
// the same work done in this process), the compensation refused for a chart
// of another size, and both chart pictures of a 49 x 33 chart. LittleCMS reads
// every file written.
#include "AppTestSupport.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "filters/Charts/CalibrationBorder.h"
#include "filters/Charts/CalibrationFilters.h"
#include "foundation/Resources/Resources.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr const char* kChartScriptFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
// Measurement text keeps two decimals.
constexpr double kWritten = 0.005 + 1e-9;

struct It8Free {
    void operator()(void* it8) const { cmsIT8Free(it8); }
};
using It8Ptr = std::unique_ptr<void, It8Free>;
struct SetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetFree>;

double Value(void* it8, int row, const char* column) { return cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, column)); }

class CalibrationScripts : public ::testing::Test {
protected:
    ProgramRun Start(const std::string& name, const std::string& body, const QStringList& environment = {})
    {
        const std::string script = folder.Write(name, "#KeloScript\n" + body);
        return RunProgramProcess(folder.File(""), {QString::fromStdString(script)},
                                 QStringList{"VANTARIS_TEST_HEADLESS=1"} + environment);
    }
    // A set saved as measurement text in the test's folder.
    std::string Save(const ColorDataSet* set, const std::string& name)
    {
        const std::string path = folder.File(name);
        EXPECT_EQ(DataSetSaveFile(set, nullptr, path.c_str()), kStatusOk);
        return path;
    }
    TempFolder folder;
};

// The shipped 24 x 18 interior as a CMYK set read down the columns.
SetPtr InteriorSet()
{
    SetPtr set(DataSetCreate(kColorCMYK, 432, 18));
    std::ifstream in(VANTARIS_DATA_DIR "/calchart_2620_interior_made.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int position, column, row;
        double v[kColorValueChannels] = {};
        if (fields >> position >> column >> row >> v[0] >> v[1] >> v[2] >> v[3]) {
            EXPECT_EQ(DataSetSetColor(set.get(), (column - 1) * 18 + (row - 1), v), kStatusOk);
        }
    }
    return set;
}

TEST_F(CalibrationScripts, TheRingIsAddedAndTakenOffAgain)
{
    SetPtr interior = InteriorSet();
    const std::string source = Save(interior.get(), "interior.txt");
    const std::string ringed = folder.File("ringed.txt"), plain = folder.File("plain.txt");
    const ProgramRun run = Start("ring.kelo", "open \"" + source + "\"\nsendcmd 1420 1 0\nexport \"" + ringed +
                                                  "\"\nsendcmd 1420 1 1\nexport \"" + plain + "\"\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    It8Ptr in(cmsIT8LoadFromFile(nullptr, source.c_str()));
    It8Ptr ring(cmsIT8LoadFromFile(nullptr, ringed.c_str()));
    It8Ptr back(cmsIT8LoadFromFile(nullptr, plain.c_str()));
    ASSERT_TRUE(in && ring && back);
    ASSERT_EQ(cmsIT8GetPropertyDbl(ring.get(), "NUMBER_OF_SETS"), 520);
    const char* inks[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
    const double colours[5][4] = {{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100}, {30, 30, 30, 30}};
    // Patches run down the columns of 20: the ring by column on the top and
    // bottom rows, by row on the side columns; the interior one place in.
    for (int x = 0; x < 26; ++x)
        for (int y = 0; y < 20; ++y) {
            const int row = x * 20 + y;
            const bool edgeRow = y == 0 || y == 19, edgeColumn = x == 0 || x == 25;
            for (int c = 0; c < 4; ++c) {
                double expected;
                if (edgeRow) expected = colours[x % 5][c];
                else if (edgeColumn) expected = colours[y % 5][c];
                else expected = Value(in.get(), (x - 1) * 18 + (y - 1), inks[c]);
                ASSERT_NEAR(Value(ring.get(), row, inks[c]), expected, kWritten) << x << " " << y;
            }
        }
    ASSERT_EQ(cmsIT8GetPropertyDbl(back.get(), "NUMBER_OF_SETS"), 432);
    for (int row = 0; row < 432; ++row)
        for (const char* ink : inks) ASSERT_NEAR(Value(back.get(), row, ink), Value(in.get(), row, ink), kWritten) << row;
}

#ifdef VANTARIS_FOGRA39_PROFILE
// The smaller reference chart printed through the FOGRA39 profile with cyan
// and magenta from 5 % light at the left edge to 5 % heavy at the right.
SetPtr UnevenPrint()
{
    ColorDataSet* reference = DataSetLoadResource(nullptr, kResKindText, kCalibrationReference2620, kColorCMYK, true);
    EXPECT_NE(reference, nullptr);
    THandleTC chart;
    EXPECT_EQ(chart.SetDataSet(reference), kStatusOk);
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(VANTARIS_FOGRA39_PROFILE, "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM press = cmsCreateTransform(cmyk, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(lab);
    SetPtr printed(DataSetCreate(kColorLab, 520, 20));
    for (int32_t i = 0; i < 520; ++i) {
        const LayoutPosition at = chart.PositionFromIndex(i);
        double values[kColorValueChannels] = {};
        chart.GetColor(i, values);
        for (int j = 0; j < 2; ++j) values[j] = std::min(100.0, values[j] * (1 + 0.1 * (at.x / 25.0 - 0.5)));
        cmsCIELab measured;
        cmsDoTransform(press, values, &measured, 1);
        const double lab3[kColorValueChannels] = {measured.L, measured.a, measured.b};
        EXPECT_EQ(DataSetSetColor(printed.get(), i, lab3), kStatusOk);
    }
    cmsDeleteTransform(press);
    return printed;
}

TEST_F(CalibrationScripts, ACompensatedPrintWithoutItsRingEqualsTheSameWorkInProcess)
{
    if (!std::filesystem::exists(VANTARIS_FOGRA39_PROFILE)) GTEST_SKIP() << "no FOGRA39 profile (ArgyllCMS)";
    const std::string source = Save(UnevenPrint().get(), "print.txt");
    const std::string out = folder.File("compensated.txt");
    const ProgramRun run =
        Start("compensate.kelo", "open \"" + source + "\"\nsendcmd 1423 1 1\nexport \"" + out + "\"\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    // The same file compensated here.
    FileSpec path;
    PathSet(&path, source.c_str());
    std::unique_ptr<THandleTC, void (*)(THandleTC*)> expected(THandleTC::OpenFile(&path),
                                                              [](THandleTC* d) { d->Release(); });
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(CompensateCalibrationChart(expected.get()), kStatusOk);
    ASSERT_EQ(RemoveCalibrationBorder(expected.get()), kStatusOk);

    It8Ptr in(cmsIT8LoadFromFile(nullptr, source.c_str()));
    It8Ptr result(cmsIT8LoadFromFile(nullptr, out.c_str()));
    ASSERT_TRUE(in && result);
    ASSERT_EQ(cmsIT8GetPropertyDbl(result.get(), "NUMBER_OF_SETS"), 432);
    const char* channels[] = {"LAB_L", "LAB_A", "LAB_B"};
    double moved = 0;
    for (int row = 0; row < 432; ++row) {
        double values[kColorValueChannels] = {};
        expected->GetColor(row, values);
        for (int c = 0; c < 3; ++c) {
            ASSERT_NEAR(Value(result.get(), row, channels[c]), values[c], kWritten) << row;
            // The interior patch's value before the compensation.
            const int x = row / 18, y = row % 18;
            moved += std::fabs(values[c] - Value(in.get(), (x + 1) * 20 + (y + 1), channels[c]));
        }
    }
    EXPECT_GT(moved / 432, 0.1) << "the print's values must have changed";
}
#endif

TEST_F(CalibrationScripts, CompensationIsNotOfferedForAChartOfAnotherSize)
{
    SetPtr odd(DataSetCreate(kColorLab, 500, 20));
    for (int32_t i = 0; i < 500; ++i) {
        const double lab[kColorValueChannels] = {50.0 + i % 40, 0, 0};
        DataSetSetColor(odd.get(), i, lab);
    }
    const std::string source = Save(odd.get(), "odd.txt");
    const ProgramRun run = Start("odd.kelo", "open \"" + source + "\"\nsendcmd 1423 1 1\nquit\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardError.find("status 20004: "), std::string::npos) << run.standardError;
}

// What an outside tool prints for a command line.
std::string ToolOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// ImageMagick's reading of one pixel of a Lab TIFF: L*, a*, b*.
std::array<double, 3> MagickLab(const std::string& tiff, int32_t x, int32_t y)
{
    const std::string text = ToolOutput("convert '" + tiff + "' -format '%[pixel:p{" + std::to_string(x) + "," +
                                        std::to_string(y) + "}]' info: 2>/dev/null");
    std::array<double, 3> lab{-1, -1, -1};
    std::sscanf(text.c_str(), "cielab(%lf,%lf,%lf)", &lab[0], &lab[1], &lab[2]);
    return lab;
}

// L* of a black tint as the program converts it for a Lab picture.
double Lightness(double black)
{
    double lab[kColorValueChannels] = {};
    ColorConvert(kColorCMYK, ColorValue{{0, 0, 0, black}, kColorCMYK}, kColorLab, lab);
    return lab[0];
}

// Both pictures of the 49 x 33 chart, saved as TIFF when the program quits,
// as ImageMagick and tiffinfo read them: the layout's size, the dotted frame,
// the patches in their cells and the strips' black markers.
TEST_F(CalibrationScripts, BothChartPicturesOfThe49By33ChartAreMade)
{
    if (!std::filesystem::exists(kChartScriptFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    if (ToolOutput("command -v convert tiffinfo").empty()) GTEST_SKIP() << "imagemagick or libtiff-tools missing";
    ColorDataSet* set = nullptr;
    ASSERT_EQ(DataSetLoadAnyFile(kChartScriptFogra39, kColorLab, true, false, &set), kStatusOk);
    SetPtr chart(set);
    ASSERT_EQ(DataSetGetCount(set), 49 * 33);
    ASSERT_EQ(DataSetSetRowLength(set, 33), kStatusOk);
    const std::string source = Save(set, "fogra39-49x33.txt");
    It8Ptr in(cmsIT8LoadFromFile(nullptr, source.c_str()));
    ASSERT_TRUE(in);
    const struct {
        int kind;
        int32_t width, height;
        // The top-left pixel of cell (c, r).
        int32_t (*left)(int32_t c);
        int32_t (*top)(int32_t r);
    } cases[] = {
        {0, 20 * 49 + 21, 20 * 33 + 41, [](int32_t c) { return 20 * c + 1; }, [](int32_t r) { return 20 * r + 21; }},
        {1, 17 * 49 + 1, 11 * 37 + 55, [](int32_t c) { return 17 * c + 1; }, [](int32_t r) { return 11 * r + 66; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string tiff = folder.File("picture" + std::to_string(c.kind) + ".tif");
        // The picture is a changed document: quitting saves it where asked.
        const ProgramRun run =
            Start("picture.kelo", "open \"" + source + "\"\nsendcmd 1419 1 " + std::to_string(c.kind) + "\nquit\n",
                  {"VANTARIS_MESSAGEBOX_ANSWER=yes", "VANTARIS_SAVE_PATH=" + QString::fromStdString(tiff)});
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        const std::string info = ToolOutput("tiffinfo '" + tiff + "' 2>&1");
        EXPECT_NE(info.find("Image Width: " + std::to_string(c.width) + " Image Length: " + std::to_string(c.height)),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("CIE L*a*b*"), std::string::npos) << info;
        EXPECT_NEAR(MagickLab(tiff, 0, 0)[0], Lightness(50), 0.5);
        EXPECT_NEAR(MagickLab(tiff, 1, 0)[0], Lightness(0), 0.5);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{17, 9}, std::pair{48, 32}}) {
            const int row = x * 33 + y;
            const auto lab = MagickLab(tiff, c.left(x) + 5, c.top(y) + 5);
            EXPECT_NEAR(lab[0], Value(in.get(), row, "LAB_L"), 0.5) << x << " " << y;
            EXPECT_NEAR(lab[1], Value(in.get(), row, "LAB_A"), 1.0) << x << " " << y;
            EXPECT_NEAR(lab[2], Value(in.get(), row, "LAB_B"), 1.0) << x << " " << y;
        }
        if (c.kind == 1) {
            EXPECT_NEAR(MagickLab(tiff, 8, 60)[0], Lightness(100), 0.5);                   // start marker
            EXPECT_NEAR(MagickLab(tiff, 17 * 48 + 8, 11 * 34 + 60)[0], Lightness(100), 0.5);  // end marker
        }
    }
}

// The running program binds the three filter classes to their menu rows.
TEST_F(CalibrationScripts, TheProgramListsTheThreeFilters)
{
    const ProgramRun run = RunProgramProcess(folder.File(""), {},
                                             {"VANTARIS_TEST_COMPONENTS=1", "VANTARIS_TEST_QUIT_AFTER_MS=200"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    const std::string listed = run.output + run.standardError;
    for (const char* name : {"TMakeStripsPI", "TCalibrationPatchesPI", "TCCompensationPI"})
        EXPECT_NE(listed.find(std::string("filter: ") + name + "\n"), std::string::npos) << name;
}

} // namespace
