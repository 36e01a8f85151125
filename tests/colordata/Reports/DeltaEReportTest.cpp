// Comparing two data sets patch by patch and the colour-difference report:
// the statistics and their failures, the whole text of a small report, device
// data, the C locale, and FOGRA39L against FOGRA40L with LittleCMS 2 as the
// independent CIEDE2000.
#include "colordata/Reports/DeltaEReport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tests/colordata/DataSetTestSupport.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"

namespace {

// Returns what the report writer put into the stream, byte for byte, and hands its status back
// through the pointer. A refused report shows up as an empty string, which the failure tests rely
// on. The stream from tmpfile is binary, so the \r\n line ends survive for exact comparison.
std::string ReportOf(const ColorDataSet* set1, const ColorDataSet* set2, DeltaEKind kind, StatusCode* status)
{
    FILE* file = std::tmpfile();
    *status = DeltaEWriteReport(file, set1, set2, kind);
    std::string text;
    // A stream open for update needs a repositioning call between writing and reading; this one
    // also goes back to the first byte.
    std::rewind(file);
    // The character is kept as an int so that EOF stays distinct from a byte of value 255.
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

// Gives the label a report row is expected to start with, so the expected text does not fix the
// labelling scheme. The result is a std::string with its own storage, so it outlives the local
// buffer.
std::string ReportLabel(const ColorDataSet* set, int32_t index)
{
    char label[10];
    return DataSetGetPatchLabel(set, index, label, sizeof(label));
}

TEST(DeltaECompareSets, StatisticsOfASetWithItself)
{
    const DataSetPtr set = MakeSetOf(kColorLab, {{50, 10, -20}, {70, -5, 3}, {20, 0, 0}});
    const DataSetPtr statistics = MakeSet(kColorLab, 3);
    // The outputs start at -1, which no difference statistic can be, so the zeros below must have
    // been written by the call.
    double mean = -1, deviation = -1, maximum = -1;
    EXPECT_EQ(DeltaECompareSets(set.get(), set.get(), kDeltaE2000, statistics.get(), &mean, &deviation, &maximum),
              kStatusOk);
    EXPECT_EQ(mean, 0);
    EXPECT_EQ(deviation, 0);
    EXPECT_EQ(maximum, 0);
    // The set was made as Lab, so the comparison itself must have changed its space to kColorStat.
    EXPECT_EQ(DataSetGetColorSpace(statistics.get()), kColorStat);
}

TEST(DeltaECompareSets, DifferencesByKind)
{
    // The first pair differs by (-3, -4, 0), a distance of 5; the second by (0, 10, -10), a
    // distance of sqrt(200) = 14.14.
    const DataSetPtr set1 = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 10, 0}});
    const DataSetPtr set2 = MakeSetOf(kColorLab, {{53, 4, 0}, {60, 0, 10}});
    const DataSetPtr statistics = MakeSet(kColorStat, 2);
    double mean = 0, deviation = 0, maximum = 0;
    ASSERT_EQ(DeltaECompareSets(set1.get(), set2.get(), kDeltaE1976, statistics.get(), &mean, &deviation, &maximum),
              kStatusOk);
    double row[kColorValueChannels];
    DataSetGetColor(statistics.get(), 0, row);
    // Channel 0 of a statistics row holds the total difference, and the channels after it the
    // signed differences, first set minus second: 50 - 53 = -3 and 0 - 4 = -4.
    EXPECT_NEAR(row[0], 5, 1e-12);
    EXPECT_EQ(row[1], -3);
    EXPECT_EQ(row[2], -4);
    EXPECT_EQ(row[3], 0);
    EXPECT_NEAR(mean, (5 + std::sqrt(200.0)) / 2, 1e-12);
    // This is the deviation over n, not n - 1: for two values it is half their gap, (14.14 - 5) /
    // 2 = 4.57. Dividing by n - 1 would give 6.46.
    EXPECT_NEAR(deviation, (std::sqrt(200.0) - 5) / 2, 1e-12);
    EXPECT_NEAR(maximum, std::sqrt(200.0), 1e-12);

    // The same sets under CIEDE2000, and with set2 given in XYZ: each set is
    // taken from its own space to Lab.
    double mean00 = 0;
    // The deviation and maximum outputs are optional; a null pointer for either is accepted.
    DeltaECompareSets(set1.get(), set2.get(), kDeltaE2000, statistics.get(), &mean00, nullptr, nullptr);
    const DataSetPtr xyz = MakeSet(kColorXYZ, 2);
    DataSetConvertInto(set2.get(), xyz.get(), nullptr);
    double meanXyz = 0;
    ASSERT_EQ(DeltaECompareSets(set1.get(), xyz.get(), kDeltaE2000, statistics.get(), &meanXyz, nullptr, nullptr),
              kStatusOk);
    EXPECT_NEAR(meanXyz, mean00, 1e-4);
    // The two pairs are spelled out again for LittleCMS, with all three weighting factors at 1, so
    // the expected mean does not come from the code under test.
    const cmsCIELab a1{50, 0, 0}, a2{53, 4, 0}, b1{60, 10, 0}, b2{60, 0, 10};
    EXPECT_NEAR(mean00, (cmsCIE2000DeltaE(&a1, &a2, 1, 1, 1) + cmsCIE2000DeltaE(&b1, &b2, 1, 1, 1)) / 2, 1e-4);
}

TEST(DeltaECompareSets, DeviceDataByDistance)
{
    const DataSetPtr set1 = MakeSetOf(kColorCMYK, {{10, 20, 30, 40}});
    const DataSetPtr set2 = MakeSetOf(kColorCMYK, {{11, 22, 33, 44}});
    const DataSetPtr statistics = MakeSet(kColorStat, 1);
    double mean = 0;
    ASSERT_EQ(DeltaECompareSets(set1.get(), set2.get(), kDeltaE2000, statistics.get(), &mean, nullptr, nullptr),
              kStatusOk);
    // A CIEDE2000 request on device data falls back to the plain distance over all four channels:
    // sqrt(1 + 4 + 9 + 16) = 5.48.
    EXPECT_NEAR(mean, std::sqrt(1.0 + 4 + 9 + 16), 1e-12);
    double row[kColorValueChannels];
    DataSetGetColor(statistics.get(), 0, row);
    // Column 3 is the third channel, 30 - 33. The black difference of -4 counts in the distance
    // above but is not looked at here.
    EXPECT_EQ(row[3], -3);
}

TEST(DeltaECompareSets, Failures)
{
    const DataSetPtr lab = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 0, 0}});
    const DataSetPtr shorter = MakeSetOf(kColorLab, {{50, 0, 0}});
    const DataSetPtr rgb = MakeSetOf(kColorRGB, {{50, 0, 0}, {60, 0, 0}});
    const DataSetPtr statistics = MakeSet(kColorStat, 2);
    // The same variable goes through the refused calls, so a value still at -1 shows that a
    // refusal leaves the output alone.
    double mean = -1;
    EXPECT_EQ(DeltaECompareSets(nullptr, lab.get(), kDeltaE1976, statistics.get(), &mean, nullptr, nullptr),
              kStatusColorIllegalArgument);
    EXPECT_EQ(DeltaECompareSets(lab.get(), lab.get(), kDeltaE1976, nullptr, &mean, nullptr, nullptr),
              kStatusColorIllegalArgument);
    EXPECT_EQ(DeltaECompareSets(lab.get(), shorter.get(), kDeltaE1976, statistics.get(), &mean, nullptr, nullptr),
              kStatusChartPatchCount);
    EXPECT_EQ(mean, -1);
    // Device values are no colours, and device values of two kinds are not
    // comparable: refused before any patch, whichever set is which.
    const DataSetPtr xyz = MakeSetOf(kColorXYZ, {{50, 50, 50}, {60, 60, 60}});
    const DataSetPtr cmyk = MakeSetOf(kColorCMYK, {{50, 0, 0, 0}, {60, 0, 0, 0}});
    // Both sets of each pair hold two patches, so the patch count cannot be the reason for the
    // refusal. Lab with RGB and CMYK with XYZ appear in both orders, because the check must not
    // depend on which set is the reference.
    const std::pair<const ColorDataSet*, const ColorDataSet*> mixed[] = {
        {lab.get(), rgb.get()}, {rgb.get(), lab.get()}, {cmyk.get(), xyz.get()},
        {xyz.get(), cmyk.get()}, {cmyk.get(), rgb.get()},
    };
    for (const auto& [reference, sample] : mixed) {
        EXPECT_EQ(DeltaECompareSets(reference, sample, kDeltaE1976, statistics.get(), &mean, nullptr, nullptr),
                  kStatusCompareDeviceAndColor);
        EXPECT_EQ(mean, -1);
    }
    // Two different colour spaces are comparable, unlike the pairs above. This call succeeds and
    // overwrites the mean, so the -1 check no longer applies after it.
    EXPECT_EQ(DeltaECompareSets(lab.get(), xyz.get(), kDeltaE1976, statistics.get(), &mean, nullptr, nullptr),
              kStatusOk);
    // A statistics set with too few patches.
    const DataSetPtr small = MakeSet(kColorStat, 1);
    // Too little room for the results counts as a bad argument, not as the patch count mismatch
    // reported when the two compared sets differ in length.
    EXPECT_EQ(DeltaECompareSets(lab.get(), lab.get(), kDeltaE1976, small.get(), &mean, nullptr, nullptr),
              kStatusColorIllegalArgument);
}

TEST(DeltaECompareSets, EmptySetsHaveZeroStatistics)
{
    // With no patches there is nothing to divide by; the statistics must come out as 0 and not as
    // NaN, and the call still succeeds.
    const DataSetPtr empty1 = MakeSet(kColorLab, 0), empty2 = MakeSet(kColorLab, 0), statistics = MakeSet(kColorStat, 0);
    double mean = -1, deviation = -1, maximum = -1;
    EXPECT_EQ(DeltaECompareSets(empty1.get(), empty2.get(), kDeltaE2000, statistics.get(), &mean, &deviation,
                                &maximum),
              kStatusOk);
    EXPECT_EQ(mean, 0);
    EXPECT_EQ(deviation, 0);
    EXPECT_EQ(maximum, 0);
}

// CIE-TCS.sp as published with colord, else five spectra of its kind.
DataSetPtr TestColourSamples()
{
    ColorDataSet* read = nullptr;
    // A failed load is not an error here: the function falls through to the computed spectra, so
    // the tests run without the file. On success the returned pointer takes ownership of the
    // loaded set.
    if (DataSetLoadAnyFile("/usr/share/colord/ref/CIE-TCS.sp", kColorSpkt, true, false, &read) == kStatusOk)
        return DataSetPtr(read);
    DataSetPtr set = MakeSet(kColorSpkt, 5, 5);
    for (int32_t i = 0; i < 5; ++i) {
        // Each curve swings between 0.05 and 0.85, so it stays a plausible reflectance. Both the
        // frequency and the phase depend on i, which makes the five samples different colours;
        // sample 0 starts at 0.05 + 0.8 x 0.5 = 0.45.
        Spectrum spectrum{};
        for (int band = 0; band < kSpectrumBands; ++band)
            spectrum[size_t(band)] = 0.05 + 0.8 * (0.5 + 0.5 * std::sin(0.15 * band * (i + 1) + i));
        DataSetSetValues(set.get(), i, spectrum.data());
    }
    return set;
}

// Spectral sets are compared as the colours they are, their Lab under D50
// and the 2 degree observer: 0 against themselves, 0 against their own Lab
// or XYZ (either way round), and the Lab differences against other colours.
// Against device values they are colours beside device numbers.
TEST(DeltaECompareSets, SpectraCompareAsTheirColours)
{
    const DataSetPtr spectra = TestColourSamples();
    const int32_t n = DataSetGetCount(spectra.get());
    // Both sources must give at least five samples; the loops and the set sizes below follow n,
    // since the file may hold more.
    ASSERT_GE(n, 5);
    const DataSetPtr lab(DataSetSpectralToColor(spectra.get(), kIlluminantD50, &kObserver2Degree, kColorLab));
    ASSERT_NE(lab, nullptr);
    const DataSetPtr xyz = MakeSet(kColorXYZ, n);
    ASSERT_EQ(DataSetConvertInto(spectra.get(), xyz.get(), nullptr), kStatusOk);
    // Another reflectance: every band a little lower.
    DataSetPtr darker(DataSetClone(spectra.get()));
    // The values are walked as one block of n x kSpectrumBands numbers, patch after patch. Scaling
    // every band by 0.9 scales XYZ by the same factor, which takes a perfect white from L 100 to
    // about 96.
    for (int32_t i = 0; i < n * kSpectrumBands; ++i) darker->values[i] *= 0.9;
    const DataSetPtr darkerLab(DataSetSpectralToColor(darker.get(), kIlluminantD50, &kObserver2Degree, kColorLab));
    const DataSetPtr statistics = MakeSet(kColorStat, n);
    for (const DeltaEKind kind : {kDeltaE1976, kDeltaE94, kDeltaECMC11, kDeltaECMC21, kDeltaE2000}) {
        SCOPED_TRACE(kind);
        // The set and its own colours are tried in both orders, since a formula such as CMC
        // weights by the reference and need not be symmetric.
        const struct {
            const char* what;
            const ColorDataSet* reference;
            const ColorDataSet* sample;
        } zero[] = {
            {"itself", spectra.get(), spectra.get()},
            {"its Lab", spectra.get(), lab.get()},
            {"its Lab first", lab.get(), spectra.get()},
            {"its XYZ", spectra.get(), xyz.get()},
        };
        for (const auto& c : zero) {
            SCOPED_TRACE(c.what);
            double mean = -1, deviation = -1, maximum = -1;
            ASSERT_EQ(DeltaECompareSets(c.reference, c.sample, kind, statistics.get(), &mean, &deviation, &maximum),
                      kStatusOk);
            EXPECT_NEAR(mean, 0, 1e-9);
            // The deviation is a square root, which enlarges a rounding residue: 1e-14 of variance
            // is already 1e-7 here. Hence the wider bound than for the mean and the maximum.
            EXPECT_NEAR(deviation, 0, 1e-7);
            EXPECT_NEAR(maximum, 0, 1e-9);
        }
        double mean = 0, spectralMaximum = 0, labMean = 0, labMaximum = 0;
        ASSERT_EQ(DeltaECompareSets(spectra.get(), darker.get(), kind, statistics.get(), &mean, nullptr,
                                    &spectralMaximum),
                  kStatusOk);
        const DataSetPtr labStatistics = MakeSet(kColorStat, n);
        ASSERT_EQ(DeltaECompareSets(lab.get(), darkerLab.get(), kind, labStatistics.get(), &labMean, nullptr,
                                    &labMaximum),
                  kStatusOk);
        // Makes sure the two equalities below compare real differences and not 0 with 0.
        EXPECT_GT(mean, 0.5);
        EXPECT_DOUBLE_EQ(mean, labMean);
        EXPECT_DOUBLE_EQ(spectralMaximum, labMaximum);
    }
    // The set has the same count as the spectra, so only the kind of data can cause the refusal.
    const DataSetPtr cmyk = MakeSet(kColorCMYK, n);
    double mean = -1;
    EXPECT_EQ(DeltaECompareSets(spectra.get(), cmyk.get(), kDeltaE2000, statistics.get(), &mean, nullptr, nullptr),
              kStatusCompareDeviceAndColor);
    EXPECT_EQ(DeltaECompareSets(cmyk.get(), spectra.get(), kDeltaE2000, statistics.get(), &mean, nullptr, nullptr),
              kStatusCompareDeviceAndColor);
    EXPECT_EQ(mean, -1);
}

// The report of spectral sets is the report of their Lab.
TEST(DeltaEWriteReport, SpectraReportTheirLab)
{
    const DataSetPtr spectra = TestColourSamples();
    const DataSetPtr lab(DataSetSpectralToColor(spectra.get(), kIlluminantD50, &kObserver2Degree, kColorLab));
    ASSERT_NE(lab, nullptr);
    StatusCode status = -1;
    const std::string withItself = ReportOf(spectra.get(), spectra.get(), kDeltaE2000, &status);
    ASSERT_EQ(status, kStatusOk);
    EXPECT_EQ(withItself, ReportOf(lab.get(), lab.get(), kDeltaE2000, &status));
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(withItself.rfind("Average delta: 0.00\r\nStandard deviation (dE): 0.00\r\n", 0), 0u);
    EXPECT_NE(withItself.find("Sample_ID\tdeltaE\tdeltaL\tdeltaC\tdeltaH\tL1\ta1\tb1\tL2\ta2\tb2\r\n"),
              std::string::npos);
    std::string againstLab = ReportOf(spectra.get(), lab.get(), kDeltaE2000, &status);
    ASSERT_EQ(status, kStatusOk);
    // Rounding residue between the spectra and their stored Lab can print as -0.00. Each pass
    // removes one minus sign and keeps the tab before it, so the loop ends when no such field is
    // left.
    for (size_t at; (at = againstLab.find("\t-0.00")) != std::string::npos;) againstLab.erase(at + 1, 1);
    EXPECT_EQ(againstLab, withItself);
}

TEST(DeltaEWriteReport, SmallReportInFull)
{
    const DataSetPtr set1 = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 10, 0}, {70, 0, 0}});
    const DataSetPtr set2 = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 0, 10}, {72, 0, 0}});
    // The row length of the first set is what the report prints as KELROWLENGTH 03.
    DataSetSetRowLength(set1.get(), 3);
    const std::string a = ReportLabel(set1.get(), 0), b = ReportLabel(set1.get(), 1), c = ReportLabel(set1.get(), 2);
    const std::string rowA = a + "\t0.00\t0.00\t0.00\t0.00\t50.00\t0.00\t0.00\t50.00\t0.00\t0.00\r\n";
    // Both colours have chroma 10, so deltaC is 0 and the whole distance of sqrt(200) = 14.14 is
    // hue difference.
    const std::string rowB = b + "\t14.14\t0.00\t0.00\t14.14\t60.00\t10.00\t0.00\t60.00\t0.00\t10.00\r\n";
    // The row keeps the sign, 70 - 72 = -2.00, but the summary lines average magnitudes: delta1 is
    // (0 + 0 + 2) / 3 = 0.67.
    const std::string rowC = c + "\t2.00\t-2.00\t0.00\t0.00\t70.00\t0.00\t0.00\t72.00\t0.00\t0.00\r\n";
    // dE94 of the second pair is 14.14 / 1.15 (hue weight at chroma 10).
    const std::string summary = "# delta94 Average/Standard deviation : 4.77/5.39\r\n"
                                "# delta1 Average/Standard deviation : 0.67/0.94\r\n"
                                "# delta2 Average/Standard deviation : 0.00/0.00\r\n"
                                "# delta3 Average/Standard deviation : 4.71/6.67\r\n";
    // The average is (0 + 14.14 + 2) / 3 = 5.38, and the deviation sqrt(204 / 3 - 5.38 squared) =
    // 6.25. The second table runs from the smallest difference to the largest, so row C comes
    // before row B, and the summary is repeated after it.
    const std::string expected = "Average delta: 5.38\r\n"
                                 "Standard deviation (dE): 6.25\r\n"
                                 "\r\n"
                                 "KELROWLENGTH 03\r\n"
                                 "BEGIN_DATA_FORMAT\r\n"
                                 "Sample_ID\tdeltaE\tdeltaL\tdeltaC\tdeltaH\tL1\ta1\tb1\tL2\ta2\tb2\r\n"
                                 "END_DATA_FORMAT\r\n"
                                 "BEGIN_DATA\r\n" +
                                 rowA + rowB + rowC + summary +
                                 "END_DATA\r\n"
                                 "\r\n\r\n-------------------\r\n\tSorted by dE:\r\n" +
                                 rowA + rowC + rowB + summary;
    StatusCode status = -1;
    EXPECT_EQ(ReportOf(set1.get(), set2.get(), kDeltaE1976, &status), expected);
    EXPECT_EQ(status, kStatusOk);

    // The desktop's locale does not reach the numbers.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
        // In this locale printf would write 14,14 instead of 14.14, so equal text shows the writer
        // does not follow the process setting. Where the locale is not installed, this step is
        // left out.
        EXPECT_EQ(ReportOf(set1.get(), set2.get(), kDeltaE1976, &status), expected);
        // The locale belongs to the whole process. The FOGRA test formats its expected line with
        // snprintf and needs the decimal point back.
        std::setlocale(LC_NUMERIC, "C");
    }
}

TEST(DeltaEWriteReport, EachSetInItsOwnSpace)
{
    // The second set in XYZ: its rows show its Lab values, not its XYZ
    // numbers read as Lab.
    const DataSetPtr set1 = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 10, 0}, {70, 0, 0}});
    const DataSetPtr lab2 = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 0, 10}, {72, 0, 0}});
    const DataSetPtr xyz2 = MakeSet(kColorXYZ, 3);
    ASSERT_EQ(DataSetConvertInto(lab2.get(), xyz2.get(), nullptr), kStatusOk);
    StatusCode status = -1;
    const std::string fromLab = ReportOf(set1.get(), lab2.get(), kDeltaE2000, &status);
    ASSERT_EQ(status, kStatusOk);
    // The round trip through XYZ may leave a difference of -0.00.
    std::string fromXyz = ReportOf(set1.get(), xyz2.get(), kDeltaE2000, &status);
    for (size_t at; (at = fromXyz.find("\t-0.00")) != std::string::npos;) fromXyz.erase(at + 1, 1);
    // With two decimals per number, the small error of the trip through XYZ disappears, so the two
    // texts can be compared whole.
    EXPECT_EQ(fromXyz, fromLab);
}

TEST(DeltaEWriteReport, DeviceDataKeepsEveryDifference)
{
    // Three device channels: the third difference is still reported.
    const DataSetPtr set1 = MakeSetOf(kColorRGB, {{10, 20, 30}});
    const DataSetPtr set2 = MakeSetOf(kColorRGB, {{11, 22, 33}});
    StatusCode status = -1;
    const std::string report = ReportOf(set1.get(), set2.get(), kDeltaE1976, &status);
    EXPECT_EQ(status, kStatusOk);
    // Device data gets neutral column names, with A and B for the two sets, in place of the Lab
    // names.
    EXPECT_NE(report.find("Sample_ID\tdelta\tdelta1\tdelta2\tdelta3\tA1\tA2\tA3\tB1\tB2\tB3\r\n"), std::string::npos);
    // The total is sqrt(1 + 4 + 9) = 3.74, followed by the three signed differences and the values
    // of both sets.
    EXPECT_NE(report.find("\t3.74\t-1.00\t-2.00\t-3.00\t10.00\t20.00\t30.00\t11.00\t22.00\t33.00\r\n"),
              std::string::npos);
    // The delta94 line is left out for device data, while Lab reports carry it.
    EXPECT_EQ(report.find("delta94"), std::string::npos);
    // The average of the single difference -3.00 is printed as 3.00, again by magnitude.
    EXPECT_NE(report.find("# delta3 Average/Standard deviation : 3.00/0.00\r\n"), std::string::npos);
}

TEST(DeltaEWriteReport, NothingWrittenOnFailure)
{
    const DataSetPtr set1 = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 0, 0}});
    const DataSetPtr set2 = MakeSetOf(kColorLab, {{50, 0, 0}});
    StatusCode status = 0;
    EXPECT_EQ(ReportOf(set1.get(), set2.get(), kDeltaE2000, &status), "");
    // The report passes on the status of the comparison that refused the sets.
    EXPECT_EQ(status, kStatusChartPatchCount);
    EXPECT_EQ(ReportOf(set1.get(), nullptr, kDeltaE2000, &status), "");
    // A missing set gives kStatusIllegalArgument from the report, whereas the comparison called
    // directly answers with kStatusColorIllegalArgument.
    EXPECT_EQ(status, kStatusIllegalArgument);
    EXPECT_EQ(DeltaEWriteReport(nullptr, set1.get(), set1.get(), kDeltaE2000), kStatusIllegalArgument);

    // A report of two empty sets has empty tables.
    const DataSetPtr empty = MakeSet(kColorLab, 0);
    const std::string report = ReportOf(empty.get(), empty.get(), kDeltaE2000, &status);
    EXPECT_EQ(status, kStatusOk);
    // The summary follows BEGIN_DATA directly, so there are no rows, and its averages are 0.00 and
    // not NaN.
    EXPECT_NE(report.find("BEGIN_DATA\r\n# delta94 Average/Standard deviation : 0.00/0.00\r\n"), std::string::npos);
}

// The report is opened as a data set once saved: a number that is no finite
// value ("nan", "inf", which no reader takes back) refuses the whole report,
// whether a set holds it or only its conversion to Lab makes it.
TEST(DeltaEWriteReport, NumbersThatAreNotFiniteWriteNoReport)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The Luv case holds only finite numbers. By the standard formulas its L of 1e103 gives a Y
    // near 1e303, still within a double, but u / (13 L) is near -1e96, and the product of the two
    // that makes X overflows.
    const struct {
        const char* what;
        ColorDataType space;
        std::vector<double> sample;
    } cases[] = {
        {"Lab NaN", kColorLab, {60, nan, 0}},
        {"Lab infinity", kColorLab, {inf, 0, 0}},
        {"XYZ minus infinity", kColorXYZ, {20, -inf, 20}},
        {"Luv whose Lab overflows", kColorLuv, {1e103, -1e200, 0}},
        {"RGB NaN", kColorRGB, {10, 20, nan}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first patch is finite in both sets and the bad number sits in the second. A writer
        // that checked row by row would already have left a header and one row in the file.
        const DataSetPtr reference = MakeSetOf(c.space, {{50, 10, 10}, {60, 0, 0}});
        const DataSetPtr sample = MakeSetOf(c.space, {{50, 10, 12}, c.sample});
        for (const bool swapped : {false, true}) {
            StatusCode status = kStatusOk;
            const std::string report = swapped ? ReportOf(sample.get(), reference.get(), kDeltaE2000, &status)
                                               : ReportOf(reference.get(), sample.get(), kDeltaE2000, &status);
            EXPECT_EQ(status, kStatusIllegalArgument);
            EXPECT_EQ(report, "");
        }
    }
}

TEST(DeltaEWriteReport, WriteFailureIsReported)
{
    const DataSetPtr set = MakeSetOf(kColorLab, {{50, 0, 0}});
    // On Linux this device opens normally but fails each write as if the disk were full.
    FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
    // Without buffering the failure reaches the write call itself. A report this short could
    // otherwise wait in the buffer until the stream is flushed or closed. The call has to come
    // before any other operation on the stream.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(DeltaEWriteReport(full, set.get(), set.get(), kDeltaE2000), kStatusFileWriteFailed);
    std::fclose(full);
}

// The Lab columns of a characterisation file through LittleCMS's own reader.
std::vector<cmsCIELab> LcmsLab(const char* path)
{
    std::vector<cmsCIELab> lab;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path);
    if (it8 == nullptr) return lab;
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    // The columns are looked up by name, so their order in the file does not matter.
    const int l = cmsIT8FindDataFormat(it8, "LAB_L"), a = cmsIT8FindDataFormat(it8, "LAB_A"),
              b = cmsIT8FindDataFormat(it8, "LAB_B");
    for (int row = 0; row < rows; ++row)
        lab.push_back({cmsIT8GetDataRowColDbl(it8, row, l), cmsIT8GetDataRowColDbl(it8, row, a),
                       cmsIT8GetDataRowColDbl(it8, row, b)});
    cmsIT8Free(it8);
    return lab;
}

TEST(DeltaEWriteReport, Fogra39AgainstFogra40LikeLittleCms)
{
    const char* path39 = "/usr/share/color/icc/FOGRA39L.ti3";
    const char* path40 = "/usr/share/color/icc/FOGRA40L.ti3";
    if (!std::ifstream(path39) || !std::ifstream(path40)) GTEST_SKIP() << "icc-profiles-free is not installed";
    ColorDataSet* read39 = nullptr;
    ColorDataSet* read40 = nullptr;
    ASSERT_EQ(DataSetLoadAnyFile(path39, kColorLab, true, false, &read39), kStatusOk);
    // Each loaded set gets its owner before the next assertion, so a failure in loading the second
    // file does not leak the first.
    const DataSetPtr set39(read39);
    ASSERT_EQ(DataSetLoadAnyFile(path40, kColorLab, true, false, &read40), kStatusOk);
    const DataSetPtr set40(read40);
    ASSERT_EQ(DataSetGetCount(set39.get()), 1617);

    // The same files are read a second time by LittleCMS, so both the parsing and the formula
    // behind the expected mean are independent of the code under test. Patches are paired by row
    // position.
    const std::vector<cmsCIELab> lab39 = LcmsLab(path39), lab40 = LcmsLab(path40);
    ASSERT_EQ(lab39.size(), 1617u);
    ASSERT_EQ(lab40.size(), 1617u);
    double lcmsSum = 0;
    for (size_t i = 0; i < lab39.size(); ++i) lcmsSum += cmsCIE2000DeltaE(&lab39[i], &lab40[i], 1, 1, 1);
    const double lcmsMean = lcmsSum / lab39.size();

    const DataSetPtr statistics = MakeSet(kColorStat, 1617);
    double mean = 0, deviation = 0, maximum = 0;
    ASSERT_EQ(DeltaECompareSets(set39.get(), set40.get(), kDeltaE2000, statistics.get(), &mean, &deviation, &maximum),
              kStatusOk);
    EXPECT_NEAR(mean, lcmsMean, 1e-3);
    RecordProperty("fogra39_40_mean_de00", std::to_string(mean));
    RecordProperty("fogra39_40_mean_de00_lcms", std::to_string(lcmsMean));

    StatusCode status = -1;
    const std::string report = ReportOf(set39.get(), set40.get(), kDeltaE2000, &status);
    ASSERT_EQ(status, kStatusOk);
    char averageLine[64];
    // The expected line is built from the LittleCMS mean, so the printed average must agree with
    // it to two decimals.
    std::snprintf(averageLine, sizeof(averageLine), "Average delta: %3.2f\r\n", lcmsMean);
    EXPECT_EQ(report.rfind(averageLine, 0), 0u) << report.substr(0, 60);
    // 1617 rows twice, eight summary lines, and the fixed lines.
    size_t lines = 0;
    // Stepping on by 2 passes the whole line end, so each is counted once.
    for (size_t at = report.find("\r\n"); at != std::string::npos; at = report.find("\r\n", at + 2)) ++lines;
    // The 13 fixed lines are eight up to BEGIN_DATA, counting the blank one, then END_DATA, two
    // blank lines, the dashes and the heading of the sorted table. The total is 3234 + 8 + 13 =
    // 3255.
    EXPECT_EQ(lines, 2u * 1617 + 8 + 13);
}

}  // namespace
