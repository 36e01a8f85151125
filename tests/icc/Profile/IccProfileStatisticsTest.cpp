// The two sets of the profile round-trip statistics on real profiles: sRGB
// with a few RGB colours, FOGRA39 with its own measured data; sets that are
// already colorimetric; the failures, and the window opener.
#include "tests/icc/IccTestBytes.h"
#include "icc/Profile/IccProfileStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorDifference.h"
#include "icc/Transforms/IccDataSetTransfer.h"
#include "icc/IccPackagedProfiles.h"

namespace {

// Tests that need this profile probe it with Readable and skip when it gives no bytes. The
// measurement file below gets no such probe, so the FOGRA39 test fails rather than skips when that
// file cannot be loaded.
constexpr const char* kStatisticsSrgb = "/usr/share/color/icc/sRGB.icc";
constexpr const char* kFogra39Data = "/usr/share/color/icc/FOGRA39L.ti3";

// Lets unique_ptr release a set through DataSetFree, so a fatal assertion that returns early from
// a test still frees the sets held so far.
struct StatisticsSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using StatisticsSetPtr = std::unique_ptr<ColorDataSet, StatisticsSetDeleter>;

// Runs one statistics call and owns the two sets it hands back. The status is stored rather than
// asserted, because gtest's fatal assertions cannot be used in a constructor. A test must check it
// before it touches either set, as both pointers may be null.
struct Sets {
    StatisticsSetPtr reference, sample;
    StatusCode status = kStatusOk;
    Sets(const char* path, const ColorDataSet* set, uint16_t intent)
    {
        FileSpec spec;
        PathSet(&spec, path);
        // The call needs plain pointers to write to. Both start null and are adopted whatever the
        // status, so a failed call that leaves them null gives empty owners.
        ColorDataSet *r = nullptr, *s = nullptr;
        status = IccProfileStatisticsSets(&spec, set, intent, &r, &s);
        reference.reset(r);
        sample.reset(s);
    }
};

struct Spread {
    double mean = 0, worst = 0;
};

// Compares two sets patch by patch by index. Both must already be Lab, as the difference is
// computed in that space, and b must hold at least as many patches as a, whose count drives the
// loop. An empty a gives 0 for both figures and would pass any upper limit.
Spread DeltaE(const ColorDataSet* a, const ColorDataSet* b)
{
    Spread spread;
    const int32_t n = DataSetGetCount(a);
    for (int32_t i = 0; i < n; ++i) {
        double x[kColorValueChannels], y[kColorValueChannels];
        DataSetGetColor(a, i, x);
        DataSetGetColor(b, i, y);
        const double de = ColorDeltaE2000(kColorLab, x, y);
        // Each difference is divided by the count before it is added, so the sum ends as the mean:
        // 0.2 and 0.4 over two patches add 0.1 and 0.2, giving 0.3.
        spread.mean += de / n;
        spread.worst = std::max(spread.worst, de);
    }
    return spread;
}

bool Readable(const char* path)
{
    return !ReadBytes(path).empty();
}

// The match runner and the window opener are global settings, so each test starts with the runner
// installed and both are cleared afterwards. A test may therefore remove the runner itself without
// harming the next one.
class ProfileStatistics : public ::testing::Test {
protected:
    void SetUp() override { IccInstallDataSetMatchRunner(); }
    void TearDown() override
    {
        DataSetSetMatchRunner(nullptr);
        IccSetStatisticsWindowOpener(nullptr);
    }
};

// The order of the colours matters: tests read patch 0 as white and patch 2 as the named red.
// Components run from 0 to 255. A new colour belongs at the end, and the count follows from the
// array.
StatisticsSetPtr RgbSet()
{
    static const double colours[][3] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},    {0, 255, 0},
                                        {0, 0, 255},     {128, 128, 128}, {200, 150, 90}, {30, 60, 200}};
    const int count = int(std::size(colours));
    StatisticsSetPtr set(DataSetCreate(kColorRGB, count, 0));
    for (int i = 0; i < count; ++i) DataSetSetColor(set.get(), i, colours[i]);
    DataSetSetPatchName(set.get(), 2, "red");
    return set;
}

}  // namespace

TEST_F(ProfileStatistics, RgbSetThroughSrgbComesBackClose)
{
    if (!Readable(kStatisticsSrgb)) GTEST_SKIP() << "sRGB.icc not installed";
    const StatisticsSetPtr rgb = RgbSet();
    const Sets sets(kStatisticsSrgb, rgb.get(), 1);
    ASSERT_EQ(sets.status, kStatusOk);
    // Fatal, because DeltaE below treats the stored values as Lab without checking.
    ASSERT_EQ(sets.reference->colorSpace, kColorLab);
    ASSERT_EQ(sets.sample->colorSpace, kColorLab);
    ASSERT_EQ(DataSetGetCount(sets.sample.get()), DataSetGetCount(rgb.get()));
    EXPECT_STREQ(sets.sample->patches[2].name, "red");
    EXPECT_EQ(rgb->colorSpace, kColorRGB);  // the caller's set is not touched

    double white[kColorValueChannels], red[kColorValueChannels];
    DataSetGetColor(sets.reference.get(), 0, white);
    DataSetGetColor(sets.reference.get(), 2, red);
    EXPECT_NEAR(white[0], 100, 0.5);
    EXPECT_NEAR(red[0], 54.3, 1.5);  // sRGB red, D50-adapted
    EXPECT_GT(red[1], 70);

    const Spread spread = DeltaE(sets.reference.get(), sets.sample.get());
    // The two limits catch different faults. One patch at 0.9 among seven at 0.1 has a mean of 0.2
    // and passes both, while eight patches at 0.5 stay below the worst limit but fail the mean.
    EXPECT_LT(spread.mean, 0.3);
    EXPECT_LT(spread.worst, 1.0);
}

#ifdef VANTARIS_FOGRA39_PROFILE
TEST_F(ProfileStatistics, Fogra39ReproducesItsMeasuredData)
{
    ColorDataSet *cmykRaw = nullptr, *labRaw = nullptr;
    // The same file is loaded twice, once for its device values and once for its Lab values, so
    // patch i of one set belongs to patch i of the other. The index-based comparison below depends
    // on that.
    ASSERT_EQ(DataSetLoadAnyFile(kFogra39Data, kColorCMYK, false, false, &cmykRaw), kStatusOk);
    ASSERT_EQ(DataSetLoadAnyFile(kFogra39Data, kColorLab, false, false, &labRaw), kStatusOk);
    const StatisticsSetPtr cmyk(cmykRaw), measured(labRaw);
    ASSERT_EQ(DataSetGetCount(cmyk.get()), 1617);

    // Device values: the reference is what the profile predicts, near the
    // measurements the profile was made from (absolute, as they were measured).
    const Sets device(VANTARIS_FOGRA39_PROFILE, cmyk.get(), 3);
    ASSERT_EQ(device.status, kStatusOk);
    ASSERT_EQ(device.reference->colorSpace, kColorLab);
    const Spread fit = DeltaE(device.reference.get(), measured.get());
    EXPECT_LT(fit.mean, 0.5);
    EXPECT_LT(fit.worst, 1.5);
    // The fit above tests only the prediction from device values to Lab. The round trip compares
    // that prediction with the sample that came back, and is allowed wider limits.
    const Spread trip = DeltaE(device.reference.get(), device.sample.get());
    EXPECT_LT(trip.mean, 1.0);
    EXPECT_LT(trip.worst, 5.0);

    // Measured Lab is the reference as it stands.
    const Sets lab(VANTARIS_FOGRA39_PROFILE, measured.get(), 3);
    ASSERT_EQ(lab.status, kStatusOk);
    // An exact zero holds only if the Lab values reach the reference unchanged; even a small
    // rounding on the way would fail here.
    EXPECT_EQ(DeltaE(lab.reference.get(), measured.get()).worst, 0);
    const Spread labTrip = DeltaE(lab.reference.get(), lab.sample.get());
    EXPECT_LT(labTrip.mean, 1.0);
    EXPECT_LT(labTrip.worst, 5.0);
    std::printf("FOGRA39: profile vs measured mean %.3f max %.3f; round trip of device data mean %.3f max %.3f, "
                "of measured data mean %.3f max %.3f\n",
                fit.mean, fit.worst, trip.mean, trip.worst, labTrip.mean, labTrip.worst);
}
#endif

TEST_F(ProfileStatistics, MeasuredSetsAreConvertedNotProfiled)
{
    if (!Readable(kStatisticsSrgb)) GTEST_SKIP() << "sRGB.icc not installed";
    StatisticsSetPtr xyz(DataSetCreate(kColorXYZ, 2, 0));
    // The first colour is the D50 white that Lab is relative to. Each ratio to the white is 1, so
    // L* is 116 x 1 - 16 = 100 and a* and b* are 0, which is why the tolerance can be as small as
    // 1e-6.
    const double d50[3] = {96.42, 100, 82.49}, grey[3] = {20, 21, 17};
    DataSetSetColor(xyz.get(), 0, d50);
    DataSetSetColor(xyz.get(), 1, grey);
    const Sets sets(kStatisticsSrgb, xyz.get(), 1);
    ASSERT_EQ(sets.status, kStatusOk);
    ASSERT_EQ(sets.reference->colorSpace, kColorLab);
    double white[kColorValueChannels];
    DataSetGetColor(sets.reference.get(), 0, white);
    EXPECT_NEAR(white[0], 100, 1e-6);
    EXPECT_NEAR(white[1], 0, 1e-6);
    EXPECT_NEAR(white[2], 0, 1e-6);
    EXPECT_LT(DeltaE(sets.reference.get(), sets.sample.get()).worst, 1.0);

    // Spectra are integrated, as every other conversion of the set does.
    StatisticsSetPtr spectra(DataSetCreate(kColorSpkt, 1, 0));
    Spectrum flat;
    flat.fill(0.4);
    DataSetSetValues(spectra.get(), 0, flat.data());
    // The conversion works on the set it is given, so a clone is converted and the original stays
    // spectral for the call under test. The exact comparison below then requires both routes to
    // integrate in the same way.
    StatisticsSetPtr expected(DataSetClone(spectra.get()));
    ASSERT_EQ(DataSetConvertWith(expected.get(), kColorLab, nullptr), kStatusOk);
    const Sets fromSpectra(kStatisticsSrgb, spectra.get(), 1);
    ASSERT_EQ(fromSpectra.status, kStatusOk);
    EXPECT_EQ(DeltaE(fromSpectra.reference.get(), expected.get()).worst, 0);
    EXPECT_LT(DeltaE(fromSpectra.reference.get(), fromSpectra.sample.get()).worst, 1.0);
}

TEST_F(ProfileStatistics, FailuresLeaveNothing)
{
    if (!Readable(kStatisticsSrgb)) GTEST_SKIP() << "sRGB.icc not installed";
    const StatisticsSetPtr rgb = RgbSet();
    FileSpec spec;
    PathSet(&spec, kStatisticsSrgb);
    // Both start non-null so that finding null after the first failing call proves the call
    // cleared them. They only borrow the set that rgb owns and must not be freed through these
    // names.
    ColorDataSet *reference = rgb.get(), *sample = rgb.get();  // both cleared on failure

    EXPECT_EQ(IccProfileStatisticsSets(&spec, nullptr, 1, &reference, &sample), kStatusIllegalArgument);
    EXPECT_EQ(reference, nullptr);
    EXPECT_EQ(sample, nullptr);
    EXPECT_EQ(IccProfileStatisticsSets(nullptr, rgb.get(), 1, &reference, &sample), kStatusIllegalArgument);
    EXPECT_EQ(IccProfileStatisticsSets(&spec, rgb.get(), 1, nullptr, &sample), kStatusIllegalArgument);

    const Sets missing("/nonexistent/none.icc", rgb.get(), 1);
    EXPECT_NE(missing.status, kStatusOk);
    EXPECT_EQ(missing.reference, nullptr);
    EXPECT_EQ(missing.sample, nullptr);

    // A CMYK set does not fit an RGB profile.
    StatisticsSetPtr cmyk(DataSetCreate(kColorCMYK, 2, 0));
    const Sets wrong(kStatisticsSrgb, cmyk.get(), 1);
    EXPECT_EQ(wrong.status, kStatusIllegalColorType);
    EXPECT_EQ(wrong.reference, nullptr);

    // The same profile and colours are valid while the runner is installed, so the status below
    // can only come from its absence.
    DataSetSetMatchRunner(nullptr);
    const Sets noEngine(kStatisticsSrgb, rgb.get(), 1);
    EXPECT_EQ(noEngine.status, kStatusComponentMissing);
    EXPECT_EQ(noEngine.sample, nullptr);
}

namespace {
// The opener is a plain function without a context argument, so it reports through these globals.
// A count of -1 cannot come from a set and marks that the opener has not run.
ColorDataType shownSpaces[2];
int32_t shownCount = -1;
StatusCode RecordingOpener(const ColorDataSet* reference, const ColorDataSet* sample)
{
    shownSpaces[0] = reference->colorSpace;
    shownSpaces[1] = sample->colorSpace;
    shownCount = DataSetGetCount(sample);
    // A status other than success lets the test see that the opener's own result is passed back to
    // the caller.
    return kStatusCancelled;
}
}  // namespace

TEST_F(ProfileStatistics, ShowNeedsTheWindowOpener)
{
    if (!Readable(kStatisticsSrgb)) GTEST_SKIP() << "sRGB.icc not installed";
    const StatisticsSetPtr rgb = RgbSet();
    FileSpec spec;
    PathSet(&spec, kStatisticsSrgb);
    // The fixture installs the match runner but no opener, so this first call has everything
    // except a window to show the sets in.
    EXPECT_EQ(IccShowProfileStatistics(&spec, rgb.get(), 0), kStatusComponentMissing);

    IccSetStatisticsWindowOpener(RecordingOpener);
    EXPECT_EQ(IccShowProfileStatistics(&spec, rgb.get(), 0), kStatusCancelled);
    EXPECT_EQ(shownSpaces[0], kColorLab);
    EXPECT_EQ(shownSpaces[1], kColorLab);
    EXPECT_EQ(shownCount, DataSetGetCount(rgb.get()));

    // A failing set-up never reaches the window.
    shownCount = -1;
    EXPECT_EQ(IccShowProfileStatistics(&spec, nullptr, 0), kStatusIllegalArgument);
    EXPECT_EQ(shownCount, -1);
}
