// The comparison behind the statistics windows: the 90 % split, the summary
// of synthetic sets whose differences are known, the failures, the frames,
// the patch text, and FOGRA39L against FOGRA40L with LittleCMS 2 computing
// every difference independently.
#include <gtest/gtest.h>

#include "app/StatisticsCompare.h"
#include "StatisticsTestSupport.h"
#include "foundation/PropertyLists/PropertyList.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Lets every early return, including a failed ASSERT that leaves the test body, release the set
// through DataSetFree. unique_ptr does not call the deleter for a null pointer.
struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetDeleter>;

// A Lab set whose patch i is (50 + offset[i], 0, 0).
SetPtr LabSet(const std::vector<double>& offsets)
{
    // An empty offsets vector asks for a set of zero patches, which the failure cases use.
    SetPtr set(DataSetCreate(kColorLab, static_cast<int32_t>(offsets.size()), 0));
    for (size_t i = 0; i < offsets.size(); ++i) {
        // Two such sets differ in L alone, so the CIE 1976 difference of a patch is the distance
        // between its offsets: 0 against 3 gives L 50 against 53, a difference of 3.
        const double values[3] = {50 + offsets[i], 0, 0};
        DataSetSetValues(set.get(), static_cast<int32_t>(i), values);
    }
    return set;
}

// Mean, sigma and maximum as the comparison defines them.
StatisticsGroup Expected(const std::vector<double>& d)
{
    // The vector must not be empty: the averages divide by its size, and max_element would return
    // the end iterator, which may not be dereferenced.
    StatisticsGroup g;
    double sum = 0, squares = 0;
    for (double v : d) sum += v, squares += v * v;
    g.average = sum / d.size();
    // This is the population sigma, dividing by n and not n - 1. For {1, 2, 3} the mean of squares
    // is 4.667 and the squared mean 4, so sigma is the root of 0.667, about 0.816. Rounding can
    // push the difference just below zero for equal values, and without the clamp sqrt would
    // return NaN.
    g.sigma = std::sqrt(std::max(0.0, squares / d.size() - g.average * g.average));
    g.maximum = *std::max_element(d.begin(), d.end());
    return g;
}

// The tolerance is absolute and applies to all three figures. EXPECT rather than ASSERT reports
// each figure that is off, with the group's name from what.
void ExpectGroup(const StatisticsGroup& got, const StatisticsGroup& want, double tolerance, const char* what)
{
    EXPECT_NEAR(got.average, want.average, tolerance) << what;
    EXPECT_NEAR(got.sigma, want.sigma, tolerance) << what;
    EXPECT_NEAR(got.maximum, want.maximum, tolerance) << what;
}

TEST(StatisticsCompare, SplitIndexOfTheNinetyPercent)
{
    // The rows fit the floor of 0.9 * (n - 1): 11 gives 9, 1617 gives 1454 from 1454.4, and 2
    // gives 0 from 0.9. With no patches the result is -1, so a caller must rule out the empty set
    // before using it as an index.
    const struct { int32_t n, k; } cases[] = {{0, -1}, {1, 0}, {2, 0}, {10, 8}, {11, 9}, {100, 89}, {1617, 1454}};
    for (const auto& c : cases) EXPECT_EQ(StatisticsSplitIndex(c.n), c.k) << c.n;
}

TEST(StatisticsCompare, GroupsOfHundredAndTenPatches)
{
    for (const int n : {100, 10}) {
        // Differences 1..n in a shuffled order: the sort must put them right.
        std::vector<double> offsets;
        // 37 shares no factor with 100 or 10, so i * 37 modulo n hits each value from 0 to n - 1
        // once. For n = 10 the offsets run 1, 8, 5, 2, 9, 6, 3, 10, 7, 4.
        for (int i = 0; i < n; ++i) offsets.push_back(((i * 37) % n) + 1);
        const SetPtr reference = LabSet(std::vector<double>(n, 0)), sample = LabSet(offsets);
        ColorDataSet* statistics = nullptr;
        StatisticsSummary summary;
        ASSERT_EQ(StatisticsCompute(reference.get(), sample.get(), kDeltaE1976, &statistics, &summary), kStatusOk);
        // Takes ownership straight after the call has succeeded, so the next ASSERT can leave the
        // test without leaking the result.
        const SetPtr holder(statistics);
        ASSERT_EQ(DataSetGetCount(statistics), n);

        std::vector<double> all;
        for (int i = 1; i <= n; ++i) all.push_back(i);
        const int k = StatisticsSplitIndex(n);
        // The entry at index k belongs to both groups. With 100 patches k is 89, so best holds 1
        // to 90 and worst 90 to 100, and the two sizes add up to n + 1.
        const std::vector<double> best(all.begin(), all.begin() + k + 1), worst(all.begin() + k, all.end());
        // 100 patches: 90 best and 11 worst; 10 patches: 9 and 2.
        EXPECT_EQ(best.size(), n == 100 ? 90u : 9u);
        EXPECT_EQ(worst.size(), n == 100 ? 11u : 2u);
        ExpectGroup(summary.total, Expected(all), 1e-9, "total");
        ExpectGroup(summary.best, Expected(best), 1e-9, "best");
        ExpectGroup(summary.worst, Expected(worst), 1e-9, "worst");
    }
}

TEST(StatisticsCompare, FailuresLeaveNothing)
{
    const SetPtr three = LabSet({1, 2, 3}), four = LabSet({1, 2, 3, 4}), empty = LabSet({});
    const struct {
        const ColorDataSet* reference;
        const ColorDataSet* sample;
        StatusCode status;
    } cases[] = {
        {nullptr, three.get(), kStatusCancelled},
        {three.get(), nullptr, kStatusCancelled},
        {three.get(), four.get(), kStatusChartPatchCount},
        // No patches: nothing to summarise, and no entry -1 is read.
        {empty.get(), empty.get(), kStatusCancelled},
    };
    for (const auto& c : cases) {
        // A non-null value that is no real set: it is never dereferenced, and finding null
        // afterwards proves that the failing call itself cleared the output.
        ColorDataSet* statistics = reinterpret_cast<ColorDataSet*>(1);
        StatisticsSummary summary;
        // Preset to a value other than zero, so the check for 0 below shows that the summary was
        // reset and not merely left alone.
        summary.total.average = 7;
        EXPECT_EQ(StatisticsCompute(c.reference, c.sample, kDeltaE2000, &statistics, &summary), c.status);
        EXPECT_EQ(statistics, nullptr);
        EXPECT_EQ(summary.total.average, 0);
        EXPECT_EQ(summary.worst.maximum, 0);
    }
}

TEST(StatisticsCompare, EqualDifferencesGiveSigmaZeroNotNaN)
{
    // Equal values whose mean of squares rounds below the squared mean.
    const std::vector<double> offsets(11, 0.1 + 0.2);
    // Eleven patches split at index 9, so the best group has ten equal values and the worst two,
    // and each of the three sigmas meets the rounding problem with its own count.
    const SetPtr reference = LabSet(std::vector<double>(11, 0)), sample = LabSet(offsets);
    ColorDataSet* statistics = nullptr;
    StatisticsSummary summary;
    ASSERT_EQ(StatisticsCompute(reference.get(), sample.get(), kDeltaE1976, &statistics, &summary), kStatusOk);
    DataSetFree(statistics);
    for (const double sigma : {summary.total.sigma, summary.best.sigma, summary.worst.sigma}) {
        EXPECT_FALSE(std::isnan(sigma));
        // The square root enlarges rounding errors: a variance off by 1e-16 becomes a sigma of
        // 1e-8. The tolerance is therefore wider than the 1e-9 used for the ordinary groups.
        EXPECT_NEAR(sigma, 0, 1e-6);
    }
}

TEST(StatisticsCompare, FramesByTheTwoMaxima)
{
    // The frame is chosen from the best group's maximum and the total maximum, so only these two
    // are set.
    StatisticsSummary summary;
    summary.best.maximum = 2;
    summary.total.maximum = 5;
    // The limits fall on different sides: a difference equal to the best maximum, 2, still has no
    // frame, while one equal to the total maximum, 5, is already red. Amber lies strictly between
    // them.
    const struct { double d; StatisticsFrame frame; } cases[] = {
        {0, StatisticsFrame::None}, {2, StatisticsFrame::None}, {2.0001, StatisticsFrame::Amber},
        {4.9, StatisticsFrame::Amber}, {5, StatisticsFrame::Red}, {6, StatisticsFrame::Red},
    };
    for (const auto& c : cases) EXPECT_EQ(StatisticsFrameOf(c.d, summary), c.frame) << c.d;
}

TEST(StatisticsCompare, StoredFormulaOutsideTheListReadsAsCiede2000)
{
    PropertyList* prefs = PListCreate();
    // The list is still empty here, so this checks the default for a preference that was never
    // stored.
    EXPECT_EQ(StatisticsFormulaFromPrefs(prefs), kDeltaE2000);
    const struct { int32_t stored; DeltaEKind kind; } cases[] = {
        {0, kDeltaE1976}, {2, kDeltaECMC11}, {4, kDeltaE2000}, {5, kDeltaE2000}, {-1, kDeltaE2000}, {99, kDeltaE2000},
    };
    for (const auto& c : cases) {
        PListSetInt(prefs, kPrefStatisticsFormula, c.stored);
        EXPECT_EQ(StatisticsFormulaFromPrefs(prefs), c.kind) << c.stored;
    }
    PListFree(prefs, true);
}

// A document holding a copy of the set.
std::unique_ptr<THandleTC> DocumentOf(const ColorDataSet* set)
{
    auto document = std::make_unique<THandleTC>();
    // The clone keeps the document apart from the caller's set, which its own SetPtr goes on to
    // free.
    document->SetDataSet(DataSetClone(set));
    return document;
}

TEST(StatisticsCompare, PatchTextLongAndShortForms)
{
    const SetPtr reference = LabSet({0, 0}), sample = LabSet({3, 4});
    DataSetSetPatchName(reference.get(), 1, "A2");
    const auto ref = DocumentOf(reference.get()), smp = DocumentOf(sample.get());
    char text[1024];
    ASSERT_EQ(StatisticsPatchText(ref.get(), smp.get(), kColorLab, kDeltaE1976, 1, text, sizeof text), kStatusOk);
    char name[1025];
    // The expected name is read back from the document, so the comparison covers the layout of the
    // line and does not depend on how the document words a patch name.
    ref->GetPatchName(1, name, sizeof name);
    char want[1200];
    // The name is padded to 15 columns and each value takes six with one decimal. Patch 1 has L 50
    // against 54, hence the delta of 4.00.
    std::snprintf(want, sizeof want, "%-15sRef =  50.0   0.0   0.0\tSample =  54.0   0.0   0.0  \tDelta =  4.00", name);
    EXPECT_STREQ(text, want);

    // Six channels: the short form with the Euclidean distance.
    SetPtr six(DataSetCreate(kColor6CLR, 1, 0)), six2(DataSetCreate(kColor6CLR, 1, 0));
    // Only the first two channels differ, by 3 and 4, so the distance is the root of 9 + 16, which
    // is 5.
    const double a[6] = {0, 0, 0, 0, 0, 0}, b[6] = {3, 4, 0, 0, 0, 0};
    DataSetSetValues(six.get(), 0, a);
    DataSetSetValues(six2.get(), 0, b);
    const auto r6 = DocumentOf(six.get()), s6 = DocumentOf(six2.get());
    ASSERT_EQ(StatisticsPatchText(r6.get(), s6.get(), kColor6CLR, kDeltaE1976, 0, text, sizeof text), kStatusOk);
    r6->GetPatchName(0, name, sizeof name);
    std::snprintf(want, sizeof want, "%-5s%s /%s :  5.00", name, "   0.0   0.0   0.0   0.0   0.0   0.0",
                  "   3.0   4.0   0.0   0.0   0.0   0.0");
    EXPECT_STREQ(text, want);

    // A missing reference document is reported by status.
    EXPECT_EQ(StatisticsPatchText(nullptr, smp.get(), kColorLab, kDeltaE1976, 0, text, sizeof text),
              kStatusCancelled);
}

// Wide and negative values, and a name as wide as its column, stay apart
// from each other and from the labels: the text splits into the name, the
// labels and every number, each reading back as its value.
TEST(StatisticsCompare, PatchTextKeepsEveryNumberApart)
{
    const struct {
        const char* what;
        ColorDataType type;
        const char* name;
        std::vector<double> reference, sample;
    } cases[] = {
        {"Lab, a million off", kColorLab, "1", {95, 0, -2}, {1000095, -100.5, -200.25}},
        {"Lab, negative and wide", kColorLab, "A1", {-1234.5, -100.5, 99999.5}, {-1000.25, -120.75, -999.5}},
        {"6CLR, a wide name", kColor6CLR, "ABCDEFG", {-100.5, 1234.5, 0, 0, 0, 0}, {2e6, -300.25, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The number of channels shown per colour: 3 for Lab and 6 for 6CLR.
        const int32_t n = static_cast<int32_t>(c.reference.size());
        SetPtr reference(DataSetCreate(c.type, 1, 0)), sample(DataSetCreate(c.type, 1, 0));
        DataSetSetValues(reference.get(), 0, c.reference.data());
        DataSetSetValues(sample.get(), 0, c.sample.data());
        DataSetSetPatchName(reference.get(), 0, c.name);
        const auto ref = DocumentOf(reference.get()), smp = DocumentOf(sample.get());
        char text[1024];
        ASSERT_EQ(StatisticsPatchText(ref.get(), smp.get(), c.type, kDeltaE1976, 0, text, sizeof text), kStatusOk);
        SCOPED_TRACE(text);
        std::vector<double> want = c.reference;
        want.insert(want.end(), c.sample.begin(), c.sample.end());
        // The values are collected in the order in which the text prints them: reference, sample,
        // then the difference. The loop at the end compares by position, so this order must follow
        // the text.
        want.push_back(StatisticsPatchDifference(c.type, kDeltaE1976, c.reference.data(), c.sample.data()));

        // Extraction splits at white space, so two fields printed without a gap arrive as one word
        // and are caught below.
        std::istringstream words(text);
        std::string word;
        ASSERT_TRUE(static_cast<bool>(words >> word));
        EXPECT_EQ(word, c.name);
        std::vector<double> numbers;
        while (words >> word) {
            // Labels count only as whole words. One glued to a number, such as =-100.5, is not
            // skipped and fails the strtod check.
            if (word == "Ref" || word == "Sample" || word == "Delta" || word == "=" || word == "/" || word == ":")
                continue;
            char* end = nullptr;
            numbers.push_back(std::strtod(word.c_str(), &end));
            // strtod stops at the first character that does not belong to the number. Two values
            // run together, such as 50.0-100.0, leave end at the second minus sign instead of the
            // terminator.
            EXPECT_EQ(*end, '\0') << "not one number: " << word;
        }
        // Seven numbers for Lab, thirteen for 6CLR. This has to be an ASSERT, because the loop
        // indexes want by the positions in numbers.
        ASSERT_EQ(numbers.size(), static_cast<size_t>(2 * n + 1));
        // The tolerance covers both printed forms: 0.05 is the rounding to one decimal, and half a
        // percent is the rounding to three significant digits in a form such as 6.11e+08.
        for (size_t i = 0; i < numbers.size(); ++i)
            EXPECT_NEAR(numbers[i], want[i], 0.05 + 0.005 * std::fabs(want[i])) << i;
    }
}

// Values that fill their width (-100.0) or come in exponent form stand apart
// from the text before them and from each other, as ordinary values do.
TEST(StatisticsCompare, PatchTextKeepsEveryValueApart)
{
    // Builds a document with a single named patch. The set is freed when the lambda returns, and
    // the document lives on with its clone.
    const auto one = [](ColorDataType type, std::vector<double> values, const char* name) {
        SetPtr set(DataSetCreate(type, 1, 0));
        // Fills the missing channels with zeros, so the array has the full channel count whatever
        // the type.
        values.resize(kColorValueChannels);
        DataSetSetValues(set.get(), 0, values.data());
        DataSetSetPatchName(set.get(), 0, name);
        return DocumentOf(set.get());
    };
    char text[1024];
    // -100.0 is exactly six characters and so uses up its whole column, and 6.11e8 is too wide for
    // it. Both need a separating space that 50.0 gets from its padding.
    const auto ref = one(kColorLab, {50, -100, 0}, "A1"), smp = one(kColorLab, {6.11e8, 0, 0}, "A1");
    ASSERT_EQ(StatisticsPatchText(ref.get(), smp.get(), kColorLab, kDeltaE1976, 0, text, sizeof text), kStatusOk);
    const std::string line = text;
    // Only the part before the delta is compared, so the test fixes the spacing of the values and
    // not the huge difference.
    EXPECT_EQ(line.substr(0, line.find("Delta")),
              "A1             Ref =  50.0 -100.0   0.0\tSample = 6.11e+08   0.0   0.0  \t");

    const auto r6 = one(kColor6CLR, {6.11e8, -100, 0, 0, 0, 0}, "GREY5"),
               s6 = one(kColor6CLR, {0, 0, 0, 0, 0, 0}, "GREY5");
    ASSERT_EQ(StatisticsPatchText(r6.get(), s6.get(), kColor6CLR, kDeltaE1976, 0, text, sizeof text), kStatusOk);
    const std::string shortLine = text;
    // GREY5 fills the five columns of the name in the short form, so the space after it cannot
    // come from padding either.
    EXPECT_EQ(shortLine.substr(0, shortLine.find(" :")),
              "GREY5 6.11e+08 -100.0   0.0   0.0   0.0   0.0 /   0.0   0.0   0.0   0.0   0.0   0.0");
}

TEST(StatisticsCompare, PatchTextAndDistanceStayInTheirBuffers)
{
    // A long name: the text is cut at the buffer's end.
    SetPtr set(DataSetCreate(kColor6CLR, 1, 0));
    DataSetSetPatchName(set.get(), 0, std::string(1020, 'n').c_str());
    const auto ref = DocumentOf(set.get()), smp = DocumentOf(set.get());
    // The call is told of 64 bytes; the eight behind them are guards that must still hold #
    // afterwards.
    std::vector<char> text(64 + 8, '#');
    ASSERT_EQ(StatisticsPatchText(ref.get(), smp.get(), kColor6CLR, kDeltaE2000, 0, text.data(), 64), kStatusOk);
    // The cut text has 63 characters plus the terminator, and the status is still kStatusOk:
    // truncation does not count as a failure.
    EXPECT_EQ(std::strlen(text.data()), 63u);
    EXPECT_EQ(std::string(text.data() + 64, 8), std::string(8, '#'));

    // Fifteen channels on colours of ten values: only the ten are measured.
    double a[kColorValueChannels] = {}, b[kColorValueChannels] = {};
    // The only difference sits in the last stored value, so the result of 2, the root of 4, also
    // proves that this value is not left out.
    b[kColorValueChannels - 1] = 2;
    EXPECT_DOUBLE_EQ(StatisticsPatchDifference(kColorFCLR, kDeltaE1976, a, b), 2);
}

TEST(StatisticsCompare, ScaleToPercent)
{
    // Mode 0 is linear and clamped to 0 to 100; a maximum of zero or less gives 0 instead of a
    // division. Mode 1 is exponential: 1 of 2 gives 1.718 / 6.389, about 26.9 percent, where the
    // linear scale would give 50.
    const struct { double value, maximum; int32_t mode; double percent; } cases[] = {
        {5, 0, 0, 0}, {5, -1, 1, 0}, {5, 10, 0, 50}, {-3, 10, 0, 0}, {12, 10, 0, 100},
        {1, 2, 1, (std::exp(1.0) - 1) / (std::exp(2.0) - 1) * 100}, {2, 2, 1, 100},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(StatisticsScaleToPercent(c.value, c.maximum, c.mode), c.percent, 1e-12) << c.value;
}

TEST(StatisticsCompare, ReportFilterIndexByProductName)
{
    // Case is ignored and further words may follow the name. Another name and a null pointer share
    // the same fallback index.
    EXPECT_EQ(StatisticsReportFilterIndex("Vantaris"), 2);
    EXPECT_EQ(StatisticsReportFilterIndex("vantaris Lab"), 2);
    EXPECT_EQ(StatisticsReportFilterIndex("Other"), 7);
    EXPECT_EQ(StatisticsReportFilterIndex(nullptr), 7);
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the line ends as stored, which the check for \r\n in the report relies on.
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StatisticsCompare, ReportIsWrittenAtomically)
{
    const std::string folder = testing::TempDir() + "statistics-report";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/report.txt";
    // The temporary stream is closed at the end of this statement, so the older text is on disk
    // before the report function runs.
    std::ofstream(path, std::ios::binary) << "older report";
    const SetPtr three = LabSet({0, 0, 0}), other = LabSet({1, 2, 3}), four = LabSet({0, 0, 0, 0});

    // A comparison that cannot be made leaves the older file byte for byte.
    EXPECT_EQ(StatisticsWriteReport(path.c_str(), three.get(), four.get(), kDeltaE1976), kStatusChartPatchCount);
    EXPECT_EQ(ReadFile(path), "older report");
    // The count shows that the failed attempt left no temporary file beside the report.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);

    ASSERT_EQ(StatisticsWriteReport(path.c_str(), three.get(), other.get(), kDeltaE1976), kStatusOk);
    // rfind with position 0 can match only at the start, so a result of 0 means the file begins
    // with this text. The differences 1, 2 and 3 average 2.00.
    EXPECT_EQ(ReadFile(path).rfind("Average delta: 2.00\r\n", 0), 0u);
    std::filesystem::remove_all(folder);
}

// The Lab columns of a characterisation file through LittleCMS's own reader.
std::vector<cmsCIELab> LcmsLab(const char* path)
{
    std::vector<cmsCIELab> lab;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path);
    // An unreadable file gives an empty vector, which the caller takes as no result.
    if (it8 == nullptr) return lab;
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int row = 0; row < rows; ++row) {
        char number[16];
        // LittleCMS finds a row by its patch name, not by its position, so this reader needs files
        // whose patches are named 1, 2, 3 and so on up to the number of sets.
        std::snprintf(number, sizeof number, "%d", row + 1);
        lab.push_back({cmsIT8GetDataDbl(it8, number, "LAB_L"), cmsIT8GetDataDbl(it8, number, "LAB_A"),
                       cmsIT8GetDataDbl(it8, number, "LAB_B")});
    }
    cmsIT8Free(it8);
    return lab;
}

} // namespace

// Computes each patch difference with LittleCMS and summarises them with Expected. It stands
// outside the unnamed namespace, so other test files can link to it. Files that are unreadable or
// differ in patch count give an empty differences list, which callers must check.
IndependentStatistics IndependentStatisticsOf(const char* referencePath, const char* samplePath, DeltaEKind kind)
{
    IndependentStatistics out;
    const std::vector<cmsCIELab> ref = LcmsLab(referencePath), smp = LcmsLab(samplePath);
    if (ref.empty() || ref.size() != smp.size()) return out;
    for (size_t i = 0; i < ref.size(); ++i) {
        double d = 0;
        switch (kind) {
        case kDeltaE1976: d = cmsDeltaE(&ref[i], &smp[i]); break;
        case kDeltaECMC11: d = cmsCMCdeltaE(&ref[i], &smp[i], 1, 1); break;
        // The two trailing factors are the lightness and chroma weights: 2 and 1 here, 1 and 1 in
        // the case above.
        case kDeltaECMC21: d = cmsCMCdeltaE(&ref[i], &smp[i], 2, 1); break;
        default: d = cmsCIE2000DeltaE(&ref[i], &smp[i], 1, 1, 1); break;
        }
        out.differences.push_back(d);
    }
    // Sorts a copy, so the returned differences stay in patch order and can be matched to their
    // patches.
    std::vector<double> sorted = out.differences;
    std::sort(sorted.begin(), sorted.end());
    const int32_t n = static_cast<int32_t>(sorted.size());
    // The split index comes from the code under test, so this part is not independent; the table
    // of known indices above guards it. The size check has ruled out n = 0, so k is at least 0.
    const int32_t k = StatisticsSplitIndex(n);
    out.summary.total = Expected(sorted);
    out.summary.best = Expected(std::vector<double>(sorted.begin(), sorted.begin() + k + 1));
    out.summary.worst = Expected(std::vector<double>(sorted.begin() + k, sorted.end()));
    return out;
}

TEST(StatisticsCompare, Fogra39AgainstFogra40LikeLittleCms)
{
    const char* path39 = kFogra39Path;
    const char* path40 = kFogra40Path;
    if (!std::ifstream(path39) || !std::ifstream(path40)) GTEST_SKIP() << "icc-profiles-free is not installed";
    FileSpec spec39, spec40;
    PathSet(&spec39, path39);
    PathSet(&spec40, path40);
    // The pointers own the opened documents, and the sets passed to the comparison below belong to
    // them, so both must outlive the loop.
    std::unique_ptr<THandleTC> doc39(THandleTC::OpenFile(&spec39)), doc40(THandleTC::OpenFile(&spec40));
    ASSERT_TRUE(doc39 && doc40);
    ASSERT_EQ(doc39->GetCount(), 1617);

    double largest2000 = 0;
    for (const DeltaEKind kind : {kDeltaE1976, kDeltaECMC11, kDeltaECMC21, kDeltaE2000}) {
        const IndependentStatistics want = IndependentStatisticsOf(path39, path40, kind);
        ASSERT_EQ(want.differences.size(), 1617u);
        ColorDataSet* statistics = nullptr;
        StatisticsSummary got;
        ASSERT_EQ(StatisticsCompute(doc39->GetDataSet(), doc40->GetDataSet(), kind, &statistics, &got), kStatusOk);
        DataSetFree(statistics);
        // Three of the formulas must agree with LittleCMS to 1e-9; CIEDE2000 alone is allowed
        // 3e-4, and the largest gap found is recorded below.
        const double tolerance = kind == kDeltaE2000 ? 3e-4 : 1e-9;
        ExpectGroup(got.total, want.summary.total, tolerance, "total");
        ExpectGroup(got.best, want.summary.best, tolerance, "best");
        ExpectGroup(got.worst, want.summary.worst, tolerance, "worst");
        if (kind == kDeltaE2000) {
            // Only the first element spells out std::pair; the type of the list is deduced from it
            // and the other two braced entries convert to it.
            for (const auto& [g, w] : {std::pair{got.total, want.summary.total}, {got.best, want.summary.best},
                                       {got.worst, want.summary.worst}})
                largest2000 = std::max({largest2000, std::fabs(g.average - w.average),
                                        std::fabs(g.sigma - w.sigma), std::fabs(g.maximum - w.maximum)});
        }
    }
    // Stores the figure in the test's result record, so the actual gap can be followed even while
    // the test passes.
    RecordProperty("fogra_de2000_largest_difference", std::to_string(largest2000));
    std::printf("CIEDE2000 summary, largest difference to LittleCMS 2: %.3g\n", largest2000);
}
