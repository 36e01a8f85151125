// The tone-curve writers on the FOGRA39 characterisation (device CMYK and
// measured Lab of the same patches): the text table of path lengths along
// the tone ramps, the PostScript transfer functions as Ghostscript runs
// them, and the linearisation file read back as a curve set.
#include "ChartTestSupport.h"
#include "support/TempFolder.h"

#include "charts/Curves/TC2CurvesWriters.h"
#include "colordata/Curves/CurveSet.h"
#include "colordata/Curves/CurveSetFit.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/PropertyLists/PropertyList.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace chart_test;

namespace {

// Checks three writers that turn a device set and a measured set into tone-curve output. The
// fixture loads one characterisation file twice, as CMYK and as Lab, so that index i means the
// same patch in both sets, and skips its tests if the file is absent. Written runs a writer into a
// temporary file and returns the bytes, while Fitted repeats the fit on the same sets to supply
// the expected curves. The output is then judged as text, by running it in Ghostscript or by
// loading it back. The last test stands outside the fixture and uses made-up sets.
constexpr const char* kCurvesFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

// A separator at the end adds no empty last part, but empty parts in between are kept: "a,,b,"
// gives "a", "" and "b". The line and cell counts below rely on this.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

class TC2CurvesWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests can use both sets
        // without checking them.
        if (!std::filesystem::exists(kCurvesFogra39)) GTEST_SKIP() << kCurvesFogra39 << " is not installed (icc-profiles-free)";
        ColorDataSet* read = nullptr;
        ASSERT_EQ(DataSetLoadAnyFile(kCurvesFogra39, kColorCMYK, false, false, &read), kStatusOk);
        // The fixture owns the first set from here on, which frees the raw pointer for the second
        // load.
        device.reset(read);
        ASSERT_EQ(DataSetLoadAnyFile(kCurvesFogra39, kColorLab, false, false, &read), kStatusOk);
        cie.reset(read);
        // MeasuredPatch uses one index for both sets, so their patch counts have to agree.
        ASSERT_EQ(device->patchCount, cie->patchCount);
    }

    // What a writer puts into a file, and its status.
    template <class Writer>
    std::string Written(Writer writer, StatusCode* status, ColorDataSet* from = nullptr)
    {
        const std::string path = folder.File("out.txt");
        // Binary mode keeps line ends as written, which matters for the table that ends its lines
        // with CR alone.
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file == nullptr) return "";
        *status = writer(file, from != nullptr ? from : device.get(), cie.get());
        // Closing flushes the buffered output, so it has to come before the bytes are read back.
        std::fclose(file);
        return ReadBytes(path);
    }

    // The Lab values of the file's patch with exactly these CMYK values.
    std::vector<double> MeasuredPatch(std::vector<double> cmyk)
    {
        for (int32_t i = 0; i < device->patchCount; ++i) {
            // Patches lie one after another, channelCount values each, so patch i starts at i x
            // channelCount.
            const double* v = device->values + size_t(i) * device->channelCount;
            if (v[0] == cmyk[0] && v[1] == cmyk[1] && v[2] == cmyk[2] && v[3] == cmyk[3]) {
                const double* lab = cie->values + size_t(i) * cie->channelCount;
                return {lab[0], lab[1], lab[2]};
            }
        }
        // Records the failure without stopping the test; the zeros only give the caller something
        // to go on with.
        ADD_FAILURE() << "no patch " << cmyk[0] << " " << cmyk[1] << " " << cmyk[2] << " " << cmyk[3];
        return {0, 0, 0};
    }

    // Fits the same two sets the writers receive, which is why the tests can compare for equality
    // instead of within a tolerance.
    CurveSet Fitted()
    {
        CurveSet curves{};
        EXPECT_EQ(CurvesFitFromDataSets(device.get(), cie.get(), &curves), kStatusOk);
        return curves;
    }

    DataSetPtr device, cie;
    TempFolder folder;
};

TEST_F(TC2CurvesWriters, TextTableHoldsThePathLengthsFromPaperAlongEachRamp)
{
    StatusCode status = -1;
    const std::string text = Written(TC2CurvesWriteText, &status);
    ASSERT_EQ(status, kStatusOk);
    const std::string header = "\r%%\tCyan\tMagenta\tYellow\tBlack\tCMY\tCMYK\tRed\tGreen\tBlue\r";
    ASSERT_EQ(text.substr(0, header.size()), header);
    EXPECT_EQ(text.find('\n'), std::string::npos) << "lines end with CR alone";
    ASSERT_EQ(text.back(), '\r');
    const std::vector<std::string> rows = Split(text.substr(header.size()), '\r');
    // One row for each 5 % step from 0 to 100, both ends included.
    ASSERT_EQ(rows.size(), 21u);
    std::vector<double> previous(9, 0.0);
    for (size_t s = 0; s < rows.size(); ++s) {
        ASSERT_EQ(rows[s].back(), '\t') << "row " << s;
        const std::vector<std::string> cells = Split(rows[s], '\t');
        // The tone and nine ramps. The tab at the end of the row adds no eleventh cell.
        ASSERT_EQ(cells.size(), 10u) << rows[s];
        char tone[32];
        std::snprintf(tone, sizeof tone, "%.6f", 5.0 * double(s));
        EXPECT_EQ(cells[0], tone);
        for (size_t k = 0; k < 9; ++k) {
            const std::string& cell = cells[k + 1];
            // The point and six digits make 7 characters: in "12.345678" the point is at 2 and the
            // size is 9.
            ASSERT_EQ(cell.size() - cell.find('.'), 7u) << cell << ": six decimals";
            const double sum = std::stod(cell);
            // The first row is the paper itself, where no path has been covered yet.
            if (s == 0) {
                EXPECT_EQ(cell, "0.000000");
            }
            // Each row adds a distance to the sum before it, and a distance is never negative, so
            // a ramp's column cannot fall.
            EXPECT_GE(sum, previous[k]) << "row " << s << " ramp " << k;
            previous[k] = sum;
        }
    }
    // A path is never shorter than the straight line from paper to the solid
    // (the file's own patches, with the interpolation's tolerance).
    const std::vector<double> paper = MeasuredPatch({0, 0, 0, 0});
    // In the order of the table's first four columns, so that k picks the same ramp here and in
    // previous, which now holds the 100 % row.
    const std::vector<std::vector<double>> solids = {{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0},
                                                     {0, 0, 0, 100}};
    for (size_t k = 0; k < solids.size(); ++k) {
        const std::vector<double> solid = MeasuredPatch(solids[k]);
        const double straight = std::hypot(solid[0] - paper[0], solid[1] - paper[1], solid[2] - paper[2]);
        EXPECT_GE(previous[k], straight - 1.0) << "ramp " << k;
        // The upper bound catches a path that wanders: a measured ramp bends, but should not be
        // half as long again as the straight line.
        EXPECT_LT(previous[k], straight * 1.5) << "ramp " << k;
    }
}

TEST_F(TC2CurvesWriters, PostScriptHoldsFourArraysOfTheInverseCurvesAndTheirProcedures)
{
    StatusCode status = -1;
    const std::string text = Written(TC2CurvesWritePostScript, &status);
    ASSERT_EQ(status, kStatusOk);
    const std::vector<std::string> lines = Split(text, '\n');
    // One opening line, 19 lines for each of four arrays, the shared procedure and "end", four
    // transfer procedures and the final operator: 84 lines.
    ASSERT_EQ(lines.size(), 1u + 4u * 19u + 2u + 4u + 1u);
    EXPECT_EQ(lines[0], "userdict begin");
    const CurveSet curves = Fitted();
    for (int channel = 0; channel < 4; ++channel) {
        const size_t first = 1 + size_t(channel) * 19;
        EXPECT_EQ(lines[first], "/KelCurve" + std::to_string(channel) + " [");
        std::vector<int> values;
        for (size_t line = first + 1; line < first + 18; ++line) {
            const std::vector<std::string> words = Split(lines[line], ' ');
            // The first of the 17 number lines holds a single value and the other 16 hold 16 each:
            // 1 + 256 = 257 steps.
            EXPECT_EQ(words.size(), line == first + 1 ? 1u : 16u) << lines[line];
            for (const std::string& word : words) values.push_back(std::stoi(word));
        }
        EXPECT_EQ(lines[first + 18], "] def");
        ASSERT_EQ(values.size(), 257u);
        for (size_t d = 0; d < values.size(); ++d) {
            EXPECT_GE(values[d], 0);
            EXPECT_LE(values[d], 256);
            if (d > 0) {
                EXPECT_GE(values[d], values[d - 1]) << "channel " << channel << " step " << d;
            }
        }
        EXPECT_EQ(values.front(), 0);
        double y = 0;
        ASSERT_EQ(CurvesEvaluateInverse(&curves, kColorCMYK, int16_t(channel), 50.0, &y), kStatusOk);
        // Step 128 of 256 stands for a tone of 50 %. The inverse is scaled to 256 and cut, not
        // rounded: an inverse of 36 gives 92.16 and so 92.
        EXPECT_EQ(values[128], int(y / 100.0 * 256.0));
    }
    // Scales a tone of 0 to 1 to an index and divides the entry found by 256. A tone of 1 reaches
    // index 256, which is why the arrays need 257 entries.
    EXPECT_EQ(lines[77], "/KelDoCurve {256 mul cvi get 256 div} bind def");
    EXPECT_EQ(lines[78], "end");
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(lines[79 + size_t(channel)], "{KelCurve" + std::to_string(channel) + " exch KelDoCurve} bind");
    EXPECT_EQ(lines[83], "setcolortransfer");
}

// Ghostscript installs the transfer functions and calls each at 0, 0.25,
// 0.5 and 1: every answer is trunc(inverse x 256) / 256 of our curves.
TEST_F(TC2CurvesWriters, GhostscriptRunsTheTransferFunctionsToOurInverseCurves)
{
    if (!HaveTool("gs")) GTEST_SKIP() << "Ghostscript is not installed";
    StatusCode status = -1;
    Written(TC2CurvesWritePostScript, &status);
    ASSERT_EQ(status, kStatusOk);
    // The wrapper runs the written file, gathers the four installed procedures into an array and
    // prints each one's answers, times 256, one to a line.
    const std::string wrapper = folder.Write(
        "wrapper.ps", "(" + folder.File("out.txt") +
                          ") run\ncurrentcolortransfer 4 array astore\n"
                          "{ /transfer exch def [0 0.25 0.5 1] { transfer exec 256 mul == } forall } forall\nquit\n");
    // NOSAFER lets the wrapper open the written file by its path, and NODISPLAY spares an output
    // device.
    const CommandResult run = RunTool("gs -q -dNODISPLAY -dNOSAFER -dBATCH '" + wrapper + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> answers = Split(run.output, '\n');
    ASSERT_EQ(answers.size(), 16u) << run.output;
    const CurveSet curves = Fitted();
    const double tones[] = {0, 0.25, 0.5, 1};
    for (int channel = 0; channel < 4; ++channel) {
        for (int t = 0; t < 4; ++t) {
            double inverse = 0;
            ASSERT_EQ(CurvesEvaluateInverse(&curves, kColorCMYK, int16_t(channel), tones[t] * 100.0, &inverse),
                      kStatusOk);
            // Multiples of 1/256 are exact in binary, so scaling by 256 gives back the whole table
            // entry and equality can be asked for.
            const double expected = std::trunc(inverse / 100.0 * 256.0);
            // The outer loop of the wrapper runs over channels and the inner one over tones, so
            // channel 2 at 0.5 is answer 2 x 4 + 2 = 10.
            EXPECT_EQ(std::stod(answers[size_t(channel * 4 + t)]), expected)
                << "channel " << channel << " at " << tones[t];
        }
    }
}

TEST_F(TC2CurvesWriters, LinearizationFileReadsBackAsTheFittedCurves)
{
    StatusCode status = -1;
    Written(TC2CurvesWriteLinearization, &status);
    ASSERT_EQ(status, kStatusOk);
    PropertyList* list = PListCreate();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(PListReadFromFile(list, folder.File("out.txt").c_str()), kStatusOk);
    CurveSet read{};
    EXPECT_EQ(CurvesLoadFromList(list, &read), kStatusOk);
    // Freed before the comparison, so the loaded curve set has to stand on its own without the
    // list.
    PListFree(list, true);
    const CurveSet fitted = Fitted();
    // Checked first because the loop below reads the sampled member.
    ASSERT_EQ(read.kind, CurveSampled);
    ASSERT_EQ(read.channelCount, 4);
    for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(read.sampled.pointCount[c], fitted.sampled.pointCount[c]);
        for (int i = 0; i < fitted.sampled.pointCount[c]; ++i) {
            // Compared without a tolerance: the file has to carry each coordinate precisely enough
            // to give back the same number.
            EXPECT_EQ(read.sampled.x[c][i], fitted.sampled.x[c][i]) << c << " " << i;
            EXPECT_EQ(read.sampled.y[c][i], fitted.sampled.y[c][i]) << c << " " << i;
        }
    }
}

// Sets the writers cannot use answer why and write nothing further: missing
// sets, a device space without tone ramps, a fit without a device channel.
TEST_F(TC2CurvesWriters, FailuresAnswerTheirStatus)
{
    // All the calls with a missing argument share this file, so its being empty afterwards shows
    // that none of them wrote before refusing.
    FILE* file = std::fopen(folder.File("x.txt").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    for (auto writer : {TC2CurvesWriteText, TC2CurvesWritePostScript, TC2CurvesWriteLinearization}) {
        EXPECT_EQ(writer(file, nullptr, cie.get()), kStatusIllegalArgument);
        EXPECT_EQ(writer(file, device.get(), nullptr), kStatusIllegalArgument);
        EXPECT_EQ(writer(nullptr, device.get(), cie.get()), kStatusIllegalArgument);
    }
    std::fclose(file);
    EXPECT_EQ(ReadBytes(folder.File("x.txt")), "");

    StatusCode status = kStatusOk;
    // The measured Lab set stands in as the device set.
    Written(TC2CurvesWriteText, &status, cie.get());
    EXPECT_EQ(status, 20703) << "Lab has no tone ramps";
    DataSetPtr spectral = MakeSet(ColorMakeTag('s', 'p', 'k', 't'), 4);
    ASSERT_NE(spectral, nullptr);
    for (auto writer : {TC2CurvesWritePostScript, TC2CurvesWriteLinearization}) {
        // Reset to success before each call, so a status left over from the previous writer cannot
        // satisfy the check.
        status = kStatusOk;
        EXPECT_EQ(Written(writer, &status, spectral.get()), "");
        EXPECT_NE(status, kStatusOk);
    }
}

// A measured set whose cyan solid lies beyond what the Lab arithmetic of the
// fit carries (L 1e68 in Luv) gives the cyan ramp no finite length: the
// fitted cyan curve holds NaN. The writers that write the curves refuse it
// with 20003 instead of writing a number that stands for nothing (a NaN cast
// to an int, "nan" in a list); the text table measures along the Luv ramps
// themselves and stays finite.
TEST(TC2CurvesWritersNonFinite, CurvesThatAreNoNumbersAreNotWritten)
{
    // Each bit of i switches one ink between 0 and 100, which gives all 16 on and off
    // combinations: 0 is paper, 1 the cyan solid and 15 all four inks.
    const DataSetPtr device = MakeFilledSet(kColorCMYK, 16, 4, [](int32_t i, double* v) {
        for (int c = 0; c < 4; ++c) v[c] = (i >> c) & 1 ? 100 : 0;
    });
    const DataSetPtr measured = MakeFilledSet(kColorLuv, 16, 4, [](int32_t i, double* v) {
        v[0] = 50;
        if (i == 1) v[0] = 1e68, v[1] = -1e70;
    });
    const struct {
        const char* name;
        StatusCode (*writer)(FILE*, ColorDataSet*, ColorDataSet*);
        StatusCode status;
    } cases[] = {
        {"PostScript", TC2CurvesWritePostScript, kStatusIllegalArgument},
        {"linearisation", TC2CurvesWriteLinearization, kStatusIllegalArgument},
        {"text", TC2CurvesWriteText, kStatusOk},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(std::string(c.name) + ".txt");
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // A refused writer may already have put some text into the file, so the content is
        // examined whatever the status.
        EXPECT_EQ(c.writer(file, device.get(), measured.get()), c.status);
        std::fclose(file);
        const std::string text = ReadBytes(path);
        EXPECT_EQ(text.find("nan"), std::string::npos);
        EXPECT_EQ(text.find("inf"), std::string::npos);
        if (c.writer != TC2CurvesWritePostScript) continue;
        // What was written before the failure are steps of the array.
        EXPECT_EQ(text.find('-'), std::string::npos) << text;
        for (const std::string& line : Split(text, '\n')) {
            // Lines of PostScript words are passed over, since std::stoi throws on a word such as
            // "begin"; number lines start with a digit.
            if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
            // 256 is full scale for an array step, so a larger number could not have come from a
            // tone.
            for (const std::string& word : Split(line, ' ')) EXPECT_LE(std::stoi(word), 256) << line;
        }
    }
}

} // namespace
