// Measurement data in ICC profiles: the 'targ' text (or 'CIED') read with the
// post-read rules, the 'DevD' device text standing in and read for device
// data, text tags of another type or too short refused, and a profile that
// LittleCMS 2 wrote read back.
#include "tests/icc/IccTestBytes.h"
#include "icc/Profile/IccMeasurementData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/System/Memory.h"
#include "support/NonFiniteNumberTokens.h"
#include "support/TempFolder.h"

#if VANTARIS_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace {

const std::string kLabText =
    "ORIGINATOR \"test\"\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\n"
    "BEGIN_DATA\r\n1 White 95 0 -2\r\n2 Red_1 48 74 -3\r\nEND_DATA\r\n";
const std::string kCmykText =
    "BEGIN_DATA_FORMAT\r\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K\r\nEND_DATA_FORMAT\r\n"
    "BEGIN_DATA\r\n1 0 0 0 0\r\n2 10 100 20 30\r\nEND_DATA\r\n";

std::vector<uint8_t> TextTag(const std::string& text)
{
    return BigEndianBytes().Type("text").Text(text).U8(0).Bytes();
}

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetDeleter>;

// Loads a profile held in memory through the colour data layer's entry points.
struct Loaded {
    StatusCode status;
    SetPtr set;
};

Loaded LoadProfile(std::vector<uint8_t> bytes, ColorDataType wanted, bool device = false)
{
    FileSpec spec;
    MemFileInitMemory(bytes.data(), uint32_t(bytes.size()), &spec);
    ColorDataSet* set = nullptr;
    const StatusCode status = device ? DataSetLoadDeviceFromProfile(&spec, wanted, true, false, &set)
                                     : DataSetLoadFromProfile(&spec, wanted, true, false, &set);
    return {status, SetPtr(set)};
}

class IccMeasurementData : public ::testing::Test {
protected:
    void SetUp() override { IccInstallDataSetProfileReader(); }
    void TearDown() override { DataSetSetProfileReader(nullptr); }
};

TEST_F(IccMeasurementData, ReadsTheCharacterisationTarget)
{
    const Loaded lab = LoadProfile(BuildProfile({{IccSig("targ"), TextTag(kLabText)}}), 0);
    ASSERT_EQ(lab.status, kStatusOk);
    EXPECT_EQ(lab.set->colorSpace, kColorLab);
    EXPECT_EQ(lab.set->patchCount, 2);
    EXPECT_STREQ(lab.set->patches[1].name, "Red 1");
    EXPECT_STREQ(DataSetGetAttribute(lab.set.get(), "ORIGINATOR", ""), "test");

    // Converted into a wanted colorimetric space by the post-read rules.
    const Loaded xyz = LoadProfile(BuildProfile({{IccSig("targ"), TextTag(kLabText)}}), kColorXYZ);
    ASSERT_EQ(xyz.status, kStatusOk);
    EXPECT_EQ(xyz.set->colorSpace, kColorXYZ);

    // 'CIED' when there is no 'targ'.
    const Loaded cied = LoadProfile(BuildProfile({{IccSig("CIED"), TextTag(kLabText)}}), 0);
    ASSERT_EQ(cied.status, kStatusOk);
    EXPECT_EQ(cied.set->patchCount, 2);
}

TEST_F(IccMeasurementData, DeviceDataStandInAndAreReadForDevices)
{
    const auto both = BuildProfile({{IccSig("targ"), TextTag(kLabText)}, {IccSig("DevD"), TextTag(kCmykText)}});
    // The target holds no CMYK: the device data answer.
    const Loaded cmyk = LoadProfile(both, kColorCMYK);
    ASSERT_EQ(cmyk.status, kStatusOk);
    EXPECT_EQ(cmyk.set->colorSpace, kColorCMYK);

    const Loaded device = LoadProfile(both, 0, true);
    ASSERT_EQ(device.status, kStatusOk);
    EXPECT_EQ(device.set->colorSpace, kColorCMYK);
    EXPECT_EQ(LoadProfile(both, kColorRGB, true).status, kStatusIllegalColorType);

    // Without 'DevD' the device data come from the target's device columns.
    const Loaded fromTarget = LoadProfile(BuildProfile({{IccSig("targ"), TextTag(kCmykText)}}), 0, true);
    ASSERT_EQ(fromTarget.status, kStatusOk);
    EXPECT_EQ(fromTarget.set->colorSpace, kColorCMYK);

    // Without either, the reason the target failed.
    EXPECT_EQ(LoadProfile(BuildProfile({{IccSig("targ"), TextTag(kLabText)}}), kColorRGB).status,
              kStatusIllegalColorType);
}

// The measurement text of a profile's tags reads numbers as a file's does: a
// target holding a value that is no finite number is refused (20203), the
// device data standing in when there are any, and device data holding one
// are refused as well.
TEST_F(IccMeasurementData, TextTagsWithANonFiniteValueAreRefused)
{
    for (const std::string& token : NonFiniteNumberTokens()) {
        SCOPED_TRACE(token);
        std::string lab = kLabText, cmyk = kCmykText;
        lab.replace(lab.find("48 74"), 2, token);
        cmyk.replace(cmyk.find("10 100"), 2, token);
        EXPECT_EQ(LoadProfile(BuildProfile({{IccSig("targ"), TextTag(lab)}}), 0).status, kStatusFileFormat);
        EXPECT_EQ(LoadProfile(BuildProfile({{IccSig("CIED"), TextTag(lab)}}), kColorXYZ).status, kStatusFileFormat);
        const Loaded standIn =
            LoadProfile(BuildProfile({{IccSig("targ"), TextTag(lab)}, {IccSig("DevD"), TextTag(kCmykText)}}), 0);
        ASSERT_EQ(standIn.status, kStatusOk);
        EXPECT_EQ(standIn.set->colorSpace, kColorCMYK);
        EXPECT_NE(LoadProfile(BuildProfile({{IccSig("DevD"), TextTag(cmyk)}}), 0, true).status, kStatusOk);
    }
}

TEST_F(IccMeasurementData, RefusesTagsThatAreNotText)
{
    const auto notText = BuildProfile({{IccSig("targ"), BigEndianBytes().Type("desc").Text("x").Bytes()}});
    OpenedProfile opened(notText);
    ASSERT_EQ(opened.status, kStatusOk);
    char* text = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(DataSetReadTextTag(opened.profile, IccSig("targ"), &text, &size), kStatusCancelled);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(DataSetReadTextTag(opened.profile, IccSig("DevD"), &text, &size), kStatusProfileTagNotFound);
    EXPECT_EQ(DataSetReadTextTag(nullptr, IccSig("targ"), &text, &size), kStatusIllegalArgument);
    EXPECT_NE(LoadProfile(notText, 0).status, kStatusOk);

    // A 'text' tag without room for its header reads nothing beyond the tag.
    const Loaded shortTag = LoadProfile(BuildProfile({{IccSig("targ"), BigEndianBytes().Sig("text").Bytes()}}), 0);
    EXPECT_EQ(shortTag.status, kStatusFileFormat);
    EXPECT_EQ(shortTag.set, nullptr);

    // The copy holds the whole tag and a NUL after it.
    OpenedProfile good(BuildProfile({{IccSig("targ"), TextTag("abc")}}));
    ASSERT_EQ(DataSetReadTextTag(good.profile, IccSig("targ"), &text, &size), kStatusOk);
    EXPECT_EQ(size, 12u);
    EXPECT_STREQ(text + 8, "abc");
    MemDispose(text);
}

TEST_F(IccMeasurementData, ProfileFilesLoadByTheirType)
{
    TempFolder folder;
    const auto bytes = BuildProfile({{IccSig("targ"), TextTag(kLabText)}, {IccSig("DevD"), TextTag(kCmykText)}});
    const std::string path = folder.Write("printer.icc", std::string(bytes.begin(), bytes.end()));
    ColorDataSet* set = nullptr;
    ASSERT_EQ(DataSetLoadAnyFile(path.c_str(), 0, true, false, &set), kStatusOk);
    const SetPtr lab(set);
    EXPECT_EQ(lab->colorSpace, kColorLab);
    ASSERT_EQ(DataSetLoadDeviceFile(path.c_str(), 0, true, false, &set), kStatusOk);
    const SetPtr device(set);
    EXPECT_EQ(device->colorSpace, kColorCMYK);
    EXPECT_EQ(device->patchCount, 2);
}

TEST(IccMeasurementDataHook, WithoutTheReaderProfilesAreAMissingComponent)
{
    DataSetSetProfileReader(nullptr);
    EXPECT_EQ(LoadProfile(BuildProfile({{IccSig("targ"), TextTag(kLabText)}}), 0).status, kStatusComponentMissing);
    EXPECT_EQ(LoadProfile(BuildProfile({{IccSig("targ"), TextTag(kLabText)}}), 0, true).status,
              kStatusComponentMissing);
}

#if VANTARIS_HAVE_LCMS2
TEST_F(IccMeasurementData, ReadsATargetThatLittleCmsWrote)
{
    cmsHPROFILE profile = cmsCreateLab2Profile(nullptr);
    ASSERT_NE(profile, nullptr);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", kLabText.c_str());
    ASSERT_TRUE(cmsWriteTag(profile, cmsSigCharTargetTag, mlu));
    cmsMLUfree(mlu);
    cmsUInt32Number size = 0;
    ASSERT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
    std::vector<uint8_t> bytes(size);
    ASSERT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
    cmsCloseProfile(profile);

    const Loaded lab = LoadProfile(bytes, 0);
    ASSERT_EQ(lab.status, kStatusOk);
    EXPECT_EQ(lab.set->patchCount, 2);
    double values[3] = {};
    ASSERT_EQ(DataSetGetValues(lab.set.get(), 1, values), kStatusOk);
    EXPECT_EQ(values[1], 74);
}
#endif

}  // namespace
