// Strip reading through the running program: a command script opens a chart,
// picks Filter > "Measure..." (handled by the chart-measuring test plug-in)
// and quits. The X-Rite simulator's strip personality answers the set-up on a
// pseudo-terminal and pulls the strips through unasked; LittleCMS reads the
// chart the plug-in saved, and LittleCMS or ArgyllCMS's spec2cie recompute
// the colours the readings stand for.
#include "MeasuringProgramFolder.h"

#ifdef VANTARIS_MEASURE_PLUGIN

#include "colordata/DataSet/MeasuredCharts.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "measuring/KeloMeasuring.h"
#include "sim/PtySimulator.h"
#include "sim/XRiteSimulator.h"
#include "sim/XRiteStripSim.h"
#include "support/ArgyllReference.h"
#include "support/ArgyllSpec2cie.h"

#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The chart's values are written with this precision at most.
constexpr double kStripWritten = 0.005;
// The simulator pulls a strip once the line has been quiet this long: longer
// than any pause of the set-up (the strip-definition check sleeps 500 ms), so
// that no strip mixes with a reply the dialog is still waiting for.
constexpr uint32_t kStripGapMs = 800;

struct StripIt8Free {
    void operator()(void* it8) const { cmsIT8Free(it8); }
};
using StripIt8Ptr = std::unique_ptr<void, StripIt8Free>;

std::string StripQuoted(const std::string& path) { return "\"" + path + "\""; }

std::string StripProperty(cmsHANDLE it8, const char* key)
{
    const char* value = cmsIT8GetProperty(it8, key);
    return value != nullptr ? value : "<none>";
}

// The row whose SAMPLE_NAME is the name; -1 when none is.
int RowNamed(cmsHANDLE it8, const char* name)
{
    const int column = cmsIT8FindDataFormat(it8, "SAMPLE_NAME");
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int row = 0; column >= 0 && row < rows; ++row) {
        const char* text = cmsIT8GetDataRowCol(it8, row, column);
        if (text != nullptr && std::string(text) == name) return row;
    }
    return -1;
}

// The XYZ of the published FOGRA media wedge, 46 patches in the wedge's
// order; empty when ArgyllCMS's references are not installed.
std::vector<std::array<double, 3>> FograStripXyz() { return ArgyllReferenceXyz("FograStrip2_2.ti2"); }

cmsCIELab StripLcmsLab(const std::array<double, 3>& xyz100)
{
    const cmsCIEXYZ xyz{xyz100[0] / 100.0, xyz100[1] / 100.0, xyz100[2] / 100.0};
    cmsCIELab lab{};
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
    return lab;
}

// The program's Lab (D50, 2 degrees) of each spectrum agrees with that of
// ArgyllCMS's spec2cie within 0.01.
void ExpectLabAsSpec2cie(const std::vector<Spectrum>& spectra)
{
    const auto theirs = Spec2cie(spectra, kIlluminantD50, "", "1931_2");
    ASSERT_EQ(theirs.size(), spectra.size());
    for (size_t i = 0; i < spectra.size(); ++i) {
        double ours[3] = {};
        ASSERT_EQ(SpectrumToColor(&spectra[i], &kIlluminantD50, &kObserver2Degree, kColorLab, ours), kStatusOk);
        const cmsCIELab lab = StripLcmsLab(theirs[i]);
        EXPECT_NEAR(ours[0], lab.L, 0.01) << i;
        EXPECT_NEAR(ours[1], lab.a, 0.01) << i;
        EXPECT_NEAR(ours[2], lab.b, 0.01) << i;
    }
}

// The spectral columns of a saved chart (nm380 ... nm730), row by row; none
// when a band's column is missing.
std::vector<Spectrum> StripSpectra(cmsHANDLE it8)
{
    int columns[kSpectrumBands];
    for (int band = 0; band < kSpectrumBands; ++band) {
        columns[band] = cmsIT8FindDataFormat(it8, ("nm" + std::to_string(380 + 10 * band)).c_str());
        if (columns[band] < 0) {
            ADD_FAILURE() << "no column for " << 380 + 10 * band << " nm";
            return {};
        }
    }
    std::vector<Spectrum> spectra(static_cast<size_t>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS")));
    for (size_t row = 0; row < spectra.size(); ++row)
        for (int band = 0; band < kSpectrumBands; ++band)
            spectra[row][size_t(band)] = cmsIT8GetDataRowColDbl(it8, static_cast<int>(row), columns[band]);
    return spectra;
}

// A chart as CGATS text with a row length: one line per patch.
std::string StripChartText(const char* identifier, int rowLength, const std::string& fields,
                      const std::vector<std::string>& rows)
{
    int fieldCount = 1;
    for (char c : fields) fieldCount += c == ' ';
    std::string text = std::string(identifier) + "\nKELROWLENGTH " + std::to_string(rowLength) +
                       "\nNUMBER_OF_FIELDS " + std::to_string(fieldCount) + "\nBEGIN_DATA_FORMAT\n" + fields +
                       "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " + std::to_string(rows.size()) + "\nBEGIN_DATA\n";
    for (const std::string& row : rows) text += row + "\n";
    return text + "END_DATA\n";
}

// The fields of a spectral chart, and its patches as flat 50 % reflectances
// that the measurement replaces.
const std::string kSpectralFields = [] {
    std::string fields = "SAMPLE_ID";
    for (int band = 0; band < kSpectrumBands; ++band) fields += " SPECTRAL_" + std::to_string(380 + 10 * band);
    return fields;
}();
std::vector<std::string> GreyRows(int patches)
{
    std::vector<std::string> rows;
    for (int i = 0; i < patches; ++i) {
        std::string row = std::to_string(i + 1);
        for (int band = 0; band < kSpectrumBands; ++band) row += " 0.5";
        rows.push_back(row);
    }
    return rows;
}

// The pty simulator with the strip personality of a model behind it.
struct StripLine {
    explicit StripLine(bool dtp41, const char* model) : strip(dtp41)
    {
        XRiteSimConfig config;
        config.model = model;
        config.strip = &strip;
        simulator = std::make_unique<XRiteSimulator>(pty, config);
    }
    // The strips, each pulled once the dialog has read the one before.
    void Pull(const std::vector<std::string>& strips)
    {
        std::vector<SimReply> replies;
        for (const std::string& s : strips) replies.push_back(SimReply{s});
        pty.SendPaced(replies, B9600, kStripGapMs);
    }
    // What went over the line, for a run that failed.
    std::string Transcript() const
    {
        std::string text = "\nline transcript:\n";
        for (const std::string& entry : pty.Transcript()) text += entry + "\n";
        return text + std::to_string(pty.PacedLeft()) + " strips not pulled\n";
    }
    PtySimulator pty;
    XRiteStripPersonality strip;
    std::unique_ptr<XRiteSimulator> simulator;
};

// Puts the line on COM2, chooses the instrument there, and measures the chart
// through the program: the chart the plug-in saved, as LittleCMS reads it,
// once every strip was pulled and both keywords of the instrument are there;
// null after a failure.
StripIt8Ptr MeasureOverTheLine(MeasuringProgramFolder& program, const StripLine& line, const char* module, int mode,
                          const std::string& chart)
{
    program.MapPort(2, line.pty.SlavePath());
    program.ChooseDevice(module, mode, 2);
    const ProgramRun run = program.RunScript("open " + StripQuoted(chart) + "\nmenucmd \"Measure\"\nquit\n");
    if (run.exitCode != 0 || run.standardError.find("measure: 0") == std::string::npos) {
        ADD_FAILURE() << "exit code " << run.exitCode << "\n" << run.standardError << line.Transcript();
        return nullptr;
    }
    EXPECT_EQ(line.pty.PacedLeft(), 0u);
    StripIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    if (!measured) {
        ADD_FAILURE() << "LittleCMS cannot read the saved chart\n" << run.standardError;
        return nullptr;
    }
    EXPECT_NE(StripProperty(measured.get(), "INSTRUMENTATION"), "<none>");
    EXPECT_NE(StripProperty(measured.get(), "MEASUREMENT_SOURCE"), "<none>");
    return measured;
}

// A DTP51 reads the FOGRA media wedge in its strip layout (23 strips of two
// patches, no white patches): each reading is the Lab (D50) of the published
// XYZ as the instrument prints it, and lands on the patch of its wedge name.
TEST(StripChartProcess, ADTP51ReadsTheFograMediaWedge)
{
    const auto xyz = FograStripXyz();
    if (xyz.size() != 46) GTEST_SKIP() << "FograStrip2_2.ti2 (argyll-ref) is not installed";
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    std::vector<std::string> rows;
    for (int i = 0; i < 46; ++i) {
        char row[96];
        std::snprintf(row, sizeof row, "%d %s %.2f %.2f %.2f", i + 1, MediaWedgeName(i), xyz[size_t(i)][0],
                      xyz[size_t(i)][1], xyz[size_t(i)][2]);
        rows.emplace_back(row);
    }
    const std::string chart =
        program.Write("wedge.txt", StripChartText("FOGRA_MEDIA_WEDGE", 23, "SAMPLE_ID SAMPLE_NAME XYZ_X XYZ_Y XYZ_Z", rows));

    StripLine line(false, "DTP51");
    ASSERT_TRUE(line.pty.Ready());
    std::vector<std::string> strips;
    std::vector<std::array<double, 3>> sent;  // the readings as printed
    for (int s = 0; s < 23; ++s) {
        std::vector<std::string> lines;
        for (int k = 0; k < 2; ++k) {
            const cmsCIELab lab = StripLcmsLab(xyz[size_t(2 * s + k)]);
            lines.push_back(XRiteStripPersonality::DTP51Line(lab.L, lab.a, lab.b));
            std::array<double, 3> printed{};
            std::sscanf(lines.back().c_str(), "L %lf a %lf b %lf", &printed[0], &printed[1], &printed[2]);
            sent.push_back(printed);
        }
        strips.push_back(line.strip.PullStrip(lines, false, "", ""));
    }
    line.Pull(strips);
    StripIt8Ptr measured = MeasureOverTheLine(program, line, "DeviceDTP51", kMeasureReflectance, chart);
    ASSERT_TRUE(measured);
    // The wedge's strip definition: two patches, no white ones.
    EXPECT_EQ(line.strip.Definition(), "KELOLab0100F1000000A1 480230000");
    ASSERT_EQ(cmsIT8GetPropertyDbl(measured.get(), "NUMBER_OF_SETS"), 46);
    const int x = cmsIT8FindDataFormat(measured.get(), "XYZ_X");
    const int lStar = cmsIT8FindDataFormat(measured.get(), "LAB_L");
    ASSERT_TRUE(x >= 0 || lStar >= 0) << "neither XYZ nor Lab columns";
    for (int i = 0; i < 46; ++i) {
        // The saved patch of wedge name i holds reading i.
        const int row = RowNamed(measured.get(), MediaWedgeName(i));
        ASSERT_GE(row, 0) << MediaWedgeName(i);
        cmsCIELab lab{};
        if (lStar >= 0) {
            lab = {cmsIT8GetDataRowColDbl(measured.get(), row, lStar),
                   cmsIT8GetDataRowColDbl(measured.get(), row, lStar + 1),
                   cmsIT8GetDataRowColDbl(measured.get(), row, lStar + 2)};
        } else {
            lab = StripLcmsLab({cmsIT8GetDataRowColDbl(measured.get(), row, x),
                           cmsIT8GetDataRowColDbl(measured.get(), row, x + 1),
                           cmsIT8GetDataRowColDbl(measured.get(), row, x + 2)});
        }
        const double tolerance = lStar >= 0 ? kStripWritten : 0.01;
        EXPECT_NEAR(lab.L, sent[size_t(i)][0], tolerance) << MediaWedgeName(i);
        EXPECT_NEAR(lab.a, sent[size_t(i)][1], tolerance) << MediaWedgeName(i);
        EXPECT_NEAR(lab.b, sent[size_t(i)][2], tolerance) << MediaWedgeName(i);
    }
}

// A DTP41 in spectral reflectance reads a chart of two strips of three
// between white patches: each line carries 31 percent values (400 to 700 nm),
// and the chart keeps them as reflectances, the bands below 400 and above
// 700 nm copied from the ends. The Lab the program computes from each saved
// spectrum (D50, 2 degrees) agrees with ArgyllCMS's spec2cie.
TEST(StripChartProcess, ADTP41ReadsSpectralStrips)
{
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    MeasuringProgramFolder program;
    ASSERT_TRUE(program.Ready());
    constexpr int kPatches = 6, kRow = 3;
    const std::string chart = program.Write("spectral.txt", StripChartText("CGATS.17", kRow, kSpectralFields, GreyRows(kPatches)));

    // Smooth, distinct curves; the paper white is flat and bright.
    double percent[kPatches][31];
    for (int i = 0; i < kPatches; ++i)
        for (int b = 0; b < 31; ++b) percent[i][b] = 5.0 + 80.0 * (0.5 + 0.5 * std::sin(0.2 * b + 1.3 * i));
    double paper[31];
    for (double& v : paper) v = 88.0;
    StripLine line(true, "DTP41");
    ASSERT_TRUE(line.pty.Ready());
    const std::string white = XRiteStripPersonality::DTP41SpectrumLine(paper);
    std::vector<std::string> strips;
    for (int s = 0; s < kPatches / kRow; ++s) {
        std::vector<std::string> lines;
        for (int k = 0; k < kRow; ++k) lines.push_back(XRiteStripPersonality::DTP41SpectrumLine(percent[kRow * s + k]));
        strips.push_back(line.strip.PullStrip(lines, true, white, white));
    }
    line.Pull(strips);
    StripIt8Ptr measured = MeasureOverTheLine(program, line, "DeviceDTP41", kMeasureReflectanceSpectrum, chart);
    ASSERT_TRUE(measured);
    const std::vector<Spectrum> spectra = StripSpectra(measured.get());
    ASSERT_EQ(spectra.size(), size_t(kPatches));
    for (int i = 0; i < kPatches; ++i)
        for (int band = 0; band < kSpectrumBands; ++band) {
            const int source = band < 2 ? 0 : band > 32 ? 30 : band - 2;
            // The instrument prints three decimals of a percent.
            char printed[24];
            std::snprintf(printed, sizeof printed, "%.3f", percent[i][source]);
            EXPECT_NEAR(spectra[size_t(i)][size_t(band)], std::atof(printed) * 0.01, kStripWritten) << i << " " << band;
        }
    ExpectLabAsSpec2cie(spectra);
}

// The Lumivis scanning dialog in gap mode over the simulated SDK: two strips
// of three spectral patches (the chart's columns), each pulled in one scan;
// the chart stores the scanned spectra, and the Lab of each agrees with
// spec2cie's. The finished window closes by itself in a run without a user.
TEST(StripChartProcess, ALumivisReadsGapStripsInScans)
{
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    MeasuringProgramFolder program(true);
    ASSERT_TRUE(program.Ready());
    constexpr int kPatches = 6, kRow = 2;
    std::vector<Spectrum> spectra(kPatches);
    for (int i = 0; i < kPatches; ++i)
        for (int b = 0; b < kSpectrumBands; ++b)
            spectra[size_t(i)][size_t(b)] = 0.05 + 0.8 * (0.5 + 0.5 * std::sin(0.15 * b + 1.1 * i));
    const std::string chart = program.Write(
        "gap.txt", StripChartText("CGATS.17\nKEYWORD \"Measurement_mode\"\nMeasurement_mode \"gap\"", kRow, kSpectralFields, GreyRows(kPatches)));
    // The instrument: single and scanning reflectance; a strip is a column.
    std::string instrument = "type Lumivis\nmodes 20\n";
    for (int strip = 0; strip < kRow; ++strip) {
        instrument += "scan\n";
        for (int p = strip; p < kPatches; p += kRow) {
            instrument += "sample";
            for (double v : spectra[size_t(p)]) {
                char number[24];
                std::snprintf(number, sizeof number, " %.6f", v);
                instrument += number;
            }
            instrument += "\n";
        }
    }
    const std::string file = program.Write("lumivis.txt", instrument);
    program.ChooseDevice("DeviceDotrel", kMeasureReflectanceSpectrum, 0);
    const ProgramRun run = program.RunScript("open " + StripQuoted(chart) + "\nmenucmd \"Measure\"\nquit\n",
                                             {"VANTARIS_LUMIVIS_SIM_INSTRUMENT=" + QString::fromStdString(file)});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardError.find("measure: 0"), std::string::npos) << run.standardError;
    StripIt8Ptr measured(cmsIT8LoadFromFile(nullptr, program.MeasuredChart().c_str()));
    ASSERT_TRUE(measured) << run.standardError;
    EXPECT_NE(StripProperty(measured.get(), "INSTRUMENTATION"), "<none>");
    EXPECT_NE(StripProperty(measured.get(), "MEASUREMENT_SOURCE"), "<none>");
    const std::vector<Spectrum> stored = StripSpectra(measured.get());
    ASSERT_EQ(stored.size(), size_t(kPatches));
    for (int i = 0; i < kPatches; ++i)
        for (int band = 0; band < kSpectrumBands; ++band)
            EXPECT_NEAR(stored[size_t(i)][size_t(band)], spectra[size_t(i)][size_t(band)], kStripWritten) << i << " " << band;
    ExpectLabAsSpec2cie(stored);
}

} // namespace

#endif
