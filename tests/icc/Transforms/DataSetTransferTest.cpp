// Data sets through the engine and out of text tags: DataSetApplyTransform
// against LittleCMS 2 on sRGB.icc -> default_cmyk.icc (a set that gains a
// channel), its refusals, and DataSetLoadFromTextTag.
#include "tests/icc/IccTestBytes.h"
#include "icc/Transforms/IccDataSetTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "colordata/DataSet/DataSetUtilities.h"
#include "icc/Engine/IccMatch.h"
#include "icc/IccPackagedProfiles.h"

#if VANTARIS_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace {

// Links two installed profiles into a match and applies it to data sets in place, checking the
// colour space, the values and the status that come back. DataSetApplyTransform reaches the engine
// through a match runner that is shared state: the fixture installs it before each of its tests
// and takes it away afterwards. Tests that need the profile files skip where these are absent. The
// text tag test needs neither runner nor files, as it builds its profile in memory.
constexpr const char* kTransferSrgb = "/usr/share/color/icc/sRGB.icc";
constexpr const char* kTransferDefaultCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

struct TransferSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using TransferSetPtr = std::unique_ptr<ColorDataSet, TransferSetDeleter>;
using TransferMatchPtr = std::unique_ptr<IccMatch, StatusCode (*)(IccMatch*)>;

class DataSetTransfer : public ::testing::Test {
protected:
    void SetUp() override { IccInstallDataSetMatchRunner(); }
    // Without this reset, later tests in the same program would find the runner still installed.
    void TearDown() override { DataSetSetMatchRunner(nullptr); }
};

// A match of the two profile files (kept in memory for the link).
struct LinkedFiles {
    // Declared before the match so that it is destroyed after it: the file specs given to the link
    // refer to these buffers without owning them.
    std::vector<uint8_t> bytes[2];
    TransferMatchPtr match{IccNewMatch(), IccFreeMatch};
    StatusCode status = kStatusOk;
    LinkedFiles(const char* source, const char* destination)
    {
        bytes[0] = ReadBytes(source);
        bytes[1] = ReadBytes(destination);
        FileSpec specs[2];
        MemFileInitMemory(bytes[0].data(), uint32_t(bytes[0].size()), &specs[0]);
        MemFileInitMemory(bytes[1].data(), uint32_t(bytes[1].size()), &specs[1]);
        const uint16_t intents[1] = {1};
        // A constructor cannot use ASSERT, so the status is kept, and each test checks it before
        // using the match. Two profiles make one link and so take one intent; 1 is relative
        // colorimetric, as in the LittleCMS transforms below.
        status = IccLinkProfileFiles(match.get(), 0, 0, 2, specs, intents);
    }
};

}  // namespace

TEST_F(DataSetTransfer, WithoutTheEngineNothingChanges)
{
    DataSetSetMatchRunner(nullptr);
    TransferSetPtr set(DataSetCreate(kColorRGB, 2, 0));
    // The match is null as well, yet the status must tell of the missing runner.
    EXPECT_EQ(DataSetApplyTransform(set.get(), nullptr), kStatusComponentMissing);
    EXPECT_EQ(set->colorSpace, kColorRGB);
}

TEST_F(DataSetTransfer, RefusesAMatchOfAnotherSourceSpace)
{
    if (ReadBytes(kTransferSrgb).empty() || ReadBytes(kTransferDefaultCmyk).empty()) GTEST_SKIP() << "profiles not installed";
    LinkedFiles linked(kTransferSrgb, kTransferDefaultCmyk);
    ASSERT_EQ(linked.status, kStatusOk);
    // Lab has three channels just like the RGB source of the match, so a comparison of channel
    // counts alone would let this set through.
    TransferSetPtr lab(DataSetCreate(kColorLab, 3, 0));
    EXPECT_EQ(DataSetApplyTransform(lab.get(), linked.match.get()), kStatusIllegalColorType);
    EXPECT_EQ(lab->colorSpace, kColorLab);
    EXPECT_EQ(DataSetApplyTransform(nullptr, linked.match.get()), kStatusIllegalArgument);
}

#if VANTARIS_HAVE_LCMS2
TEST_F(DataSetTransfer, RgbSetIntoCmykAgreesWithLittleCms)
{
    if (ReadBytes(kTransferSrgb).empty() || ReadBytes(kTransferDefaultCmyk).empty()) GTEST_SKIP() << "profiles not installed";
    LinkedFiles linked(kTransferSrgb, kTransferDefaultCmyk);
    ASSERT_EQ(linked.status, kStatusOk);
    const int count = 400;
    TransferSetPtr set(DataSetCreate(kColorRGB, count, 0));
    std::mt19937 random(23);
    std::uniform_int_distribution<int> u(0, 255);
    // A copy of the input on the 0..255 scale, because the transform overwrites the set's own
    // values.
    std::vector<double> rgb(size_t(count) * 3);
    for (int i = 0; i < count; ++i) {
        double values[kColorValueChannels] = {double(u(random)), double(u(random)), double(u(random))};
        std::copy(values, values + 3, &rgb[size_t(i) * 3]);
        DataSetSetColor(set.get(), i, values);
    }
    // Changing the space and the number of channels must not lose what else a patch holds.
    DataSetSetPatchName(set.get(), 5, "kept");
    ASSERT_EQ(DataSetApplyTransform(set.get(), linked.match.get()), kStatusOk);
    ASSERT_EQ(set->colorSpace, kColorCMYK);
    ASSERT_EQ(set->channelCount, 4);
    EXPECT_STREQ(set->patches[5].name, "kept");

    cmsHPROFILE srgb = cmsOpenProfileFromFile(kTransferSrgb, "r");
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(kTransferDefaultCmyk, "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toCmyk = cmsCreateTransform(srgb, TYPE_RGB_DBL, cmyk, TYPE_CMYK_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                              cmsFLAGS_NOOPTIMIZE);
    // Both CMYK results go through this one transform, so the difference is measured as seen
    // colour and not as ink amounts, where unlike mixtures can look the same.
    cmsHTRANSFORM toLab = cmsCreateTransform(cmyk, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(toCmyk, nullptr);
    ASSERT_NE(toLab, nullptr);
    double sum = 0, worst = 0;
    for (int i = 0; i < count; ++i) {
        // LittleCMS takes RGB doubles as 0..1, so 51 becomes 0.2. Its CMYK doubles are ink
        // percentages like those of the set and pass unscaled.
        const double in[3] = {rgb[size_t(i) * 3] / 255, rgb[size_t(i) * 3 + 1] / 255, rgb[size_t(i) * 3 + 2] / 255};
        double theirs[4], ours[kColorValueChannels];
        cmsDoTransform(toCmyk, in, theirs, 1);
        DataSetGetColor(set.get(), i, ours);
        cmsCIELab labTheirs, labOurs;
        cmsDoTransform(toLab, theirs, &labTheirs, 1);
        cmsDoTransform(toLab, ours, &labOurs, 1);
        const double de = cmsCIE2000DeltaE(&labOurs, &labTheirs, 1, 1, 1);
        sum += de;
        worst = std::max(worst, de);
    }
    std::printf("sRGB -> default_cmyk through a data set, %d colours: dE00 mean %.3f, worst %.3f\n", count,
                sum / count, worst);
    // The engine's own accuracy on this pair: mean 0.45, worst 1.5.
    EXPECT_LE(sum / count, 0.45);
    EXPECT_LE(worst, 1.5);
    cmsDeleteTransform(toCmyk);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(lab);
}
#endif

TEST(DataSetTextTag, ReadsMeasurementTextOfATextTag)
{
    const std::string text = "BEGIN_DATA_FORMAT\r\nSAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\n"
                             "BEGIN_DATA\r\n1 White 95 0 -2\r\n2 Red 48 74 -3\r\nEND_DATA\r\n";
    // The 'desc' tag deliberately holds XYZ data, to give the loader a tag that is present but is
    // no text.
    std::vector<uint8_t> bytes =
        BuildProfile({{IccSig("targ"), BigEndianBytes().Type("text").Text(text).U8(0).Bytes()},
                      {IccSig("desc"), BigEndianBytes().Type("XYZ ").U32(0).Bytes()}});
    FileSpec spec;
    MemFileInitMemory(bytes.data(), uint32_t(bytes.size()), &spec);
    IccProfile* profile = nullptr;
    ASSERT_EQ(IccOpenProfile(&profile, &spec), kStatusOk);
    ColorDataSet* set = nullptr;
    ASSERT_EQ(DataSetLoadFromTextTag(profile, IccSig("targ"), &set), kStatusOk);
    // Takes ownership at once, because the same raw pointer is passed to the loader again below.
    TransferSetPtr loaded(set);
    EXPECT_EQ(loaded->colorSpace, kColorLab);
    EXPECT_EQ(loaded->patchCount, 2);
    EXPECT_EQ(loaded->patches[0].name, nullptr);  // names off
    EXPECT_EQ(DataSetLoadFromTextTag(profile, IccSig("desc"), &set), kStatusCancelled);
    // The pointer still held the first set's address before the call, so the loader must have
    // cleared it, and without freeing that set, which still belongs to the smart pointer.
    EXPECT_EQ(set, nullptr);
    EXPECT_NE(DataSetLoadFromTextTag(profile, IccSig("none"), &set), kStatusOk);
    IccFreeProfile(profile);
}
