// Profiles the container creates and saves, read back by LittleCMS 2 and by
// ArgyllCMS's iccdump: a version-2 display profile ('desc', 'text', 'XYZ ',
// 'curv', 'sf32') and a version-4 one ('mluc', 'para', 'mAB '), which only
// LittleCMS reads since iccdump reads no version-4 profile.
#include "tests/icc/IccLcmsCompare.h"
#include "tests/icc/IccPeerTools.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#if VANTARIS_HAVE_LCMS2
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

// Each test packs tag payloads by hand, puts them with a filled-in header into a new profile,
// saves it, and then compares what the peers find in the saved file. The builders return plain
// bytes and know nothing of the profile; SetTag hands them over one at a time. SaveToFolder needs
// a folder not used before, since it counts the files in it.
int32_t ToFixed16(double value)
{
    // Rounds to the nearest 1/65536 instead of cutting off: 0.9642 (63189.8) gives 63190.
    return int32_t(std::lround(value * 65536.0));
}

std::vector<uint8_t> XyzTag(double x, double y, double z)
{
    return HostOrderBytes().Type("XYZ ").U32(ToFixed16(x)).U32(ToFixed16(y)).U32(ToFixed16(z)).Bytes();
}

std::vector<uint8_t> DescriptionTag(const std::string& text)
{
    // The count includes the terminating zero: 22 for the 21 characters of "Vantaris test
    // display". The Unicode and ScriptCode parts are empty, but the format still wants their
    // fields and the fixed 67-byte buffer.
    return HostOrderBytes().Type("desc").U32(uint32_t(text.size() + 1)).Text(text).U8(0)
        .U32(0).U32(0).U16(0).U8(0).Zeros(67).Bytes();
}

std::vector<uint8_t> LocalizedTag(const std::vector<std::pair<std::string, std::u16string>>& texts)
{
    HostOrderBytes b;
    b.Type("mluc").U32(uint32_t(texts.size())).U32(12);
    // Offsets count from the start of the tag: 16 bytes of header, then a 12-byte record for each
    // text. With two texts the first string starts at 40, and if it has 19 characters the second
    // starts at 78.
    uint32_t offset = 16 + 12 * uint32_t(texts.size());
    for (const auto& [locale, text] : texts) {
        b.U16(uint16_t(locale[0] << 8 | locale[1])).U16(uint16_t(locale[2] << 8 | locale[3]));
        b.U32(uint32_t(2 * text.size())).U32(offset);
        offset += uint32_t(2 * text.size());
    }
    for (const auto& entry : texts)
        for (char16_t c : entry.second) b.U16(c);
    return b.Bytes();
}

std::vector<uint8_t> ParametricTag(uint16_t type, const std::vector<double>& parameters)
{
    HostOrderBytes b;
    // Twelve bytes precede the parameters, so a curve with one parameter takes 16; LutAToBTag
    // counts on that size. The number of parameters is not checked against the type: type 0 needs
    // one, type 3 five.
    b.Type("para").U16(type).U16(0);
    for (double p : parameters) b.U32(ToFixed16(p));
    return b.Bytes();
}

// A v4 'mAB ' of three channels: B curves, a matrix halving each channel,
// M curves; no CLUT and no A curves.
std::vector<uint8_t> LutAToBTag()
{
    HostOrderBytes b;
    // The offsets stand for B curves, matrix, M curves, CLUT and A curves, with 0 for an absent
    // part. The header takes 32 bytes, three curves 48, and the matrix with its three trailing
    // offsets 48, so the parts start at 32, 80 and 128 and must be appended in that order.
    b.Type("mAB ").U8(3).U8(3).U16(0).U32(32).U32(32 + 48).U32(32 + 48 + 48).U32(0).U32(0);
    for (int i = 0; i < 3; ++i) b.Append(ParametricTag(0, {1.0}));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) b.U32(row == column ? ToFixed16(0.5) : 0);
    b.U32(0).U32(0).U32(0);
    for (int i = 0; i < 3; ++i) b.Append(ParametricTag(0, {1.0}));
    return b.Bytes();
}

void SetTag(IccProfile* profile, IccSignature signature, const std::vector<uint8_t>& data)
{
    // A failed assertion leaves only this helper; the test that called it runs on with the tag
    // missing.
    ASSERT_EQ(IccSetTag(profile, signature, uint32_t(data.size()), data.data()), kStatusOk);
}

void SetDisplayHeader(IccProfile* profile, uint32_t version)
{
    IccHeader header;
    IccGetHeader(profile, &header);
    header.version = version;
    header.deviceClass = IccSig("mntr");
    header.colorSpace = IccSig("RGB ");
    header.pcs = IccSig("XYZ ");
    header.platform = IccSig("APPL");
    header.cmmType = IccSig("lcms");
    header.manufacturer = IccSig("KELO");
    header.renderingIntent = 1;
    IccSetHeader(profile, &header);
}

void SetColorants(IccProfile* profile)
{
    // The colorants add up to this D50 white within rounding (Y: 0.2225 + 0.7169 + 0.0606 = 1.0),
    // so a profile read through them gives device white an L* of 100.
    SetTag(profile, IccSig("wtpt"), XyzTag(0.9642, 1.0, 0.8249));
    SetTag(profile, IccSig("rXYZ"), XyzTag(0.4361, 0.2225, 0.0139));
    SetTag(profile, IccSig("gXYZ"), XyzTag(0.3851, 0.7169, 0.0971));
    SetTag(profile, IccSig("bXYZ"), XyzTag(0.1431, 0.0606, 0.7141));
    HostOrderBytes chad;
    chad.Type("sf32");
    for (int i = 0; i < 9; ++i) chad.U32(i % 4 == 0 ? 0x10000 : 0);
    SetTag(profile, IccSig("chad"), chad.Bytes());
}

// Saves to a path and answers it; the folder must then hold that file only.
std::string SaveToFolder(IccProfile* profile, const TempFolder& folder, const std::string& name)
{
    const std::string path = folder.File(name);
    FileSpec spec;
    PathSet(&spec, path.c_str());
    EXPECT_EQ(IccSaveProfile(profile, &spec), kStatusOk);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "a temporary file stayed behind";
    return path;
}

// White in the profile's RGB through LittleCMS to Lab.
cmsCIELab WhiteToLab(cmsHPROFILE profile)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM transform = cmsCreateTransform(profile, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    // An L* of -1 stays if no transform could be made, so the callers' check against 100 fails.
    cmsCIELab result{-1, 0, 0};
    if (transform != nullptr) {
        const uint8_t white[3] = {255, 255, 255};
        cmsDoTransform(transform, white, &result, 1);
        cmsDeleteTransform(transform);
    }
    cmsCloseProfile(lab);
    return result;
}

} // namespace

TEST(IccWrittenProfiles, Version2DisplayProfileReadsInPeers)
{
    TempFolder folder;
    IccProfile* profile = nullptr;
    ASSERT_EQ(IccNewProfile(&profile, nullptr), kStatusOk);
    SetDisplayHeader(profile, 0x02400000);
    SetTag(profile, IccSig("desc"), DescriptionTag("Vantaris test display"));
    SetTag(profile, IccSig("cprt"), HostOrderBytes().Type("text").Text("No copyright, use freely").U8(0).Bytes());
    SetColorants(profile);
    // A curve with a count of 1 holds a gamma in 8.8 fixed point: 0x0233 is 2 + 51/256 =
    // 2.19921875, the value both peers must report.
    SetTag(profile, IccSig("rTRC"), HostOrderBytes().Type("curv").U32(1).U16(0x0233).Bytes());
    SetTag(profile, IccSig("gTRC"), HostOrderBytes().Type("curv").U32(1).U16(0x0233).Bytes());
    HostOrderBytes table;
    table.Type("curv").U32(256);
    // The factor 257 spreads 0..255 over the whole 16-bit range: 255 * 257 = 65535.
    for (uint32_t i = 0; i < 256; ++i) table.U16(uint16_t(i * 257));
    SetTag(profile, IccSig("bTRC"), table.Bytes());
    SetTag(profile, IccSig("Pmtr"), HostOrderBytes().Type("text").Text("Quality 3").U8(0).Bytes());
    const std::string path = SaveToFolder(profile, folder, "v2.icc");
    IccFreeProfile(profile);

    const LcmsProfile theirs(cmsOpenProfileFromFile(path.c_str(), "r"));
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(theirs.get()), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetEncodedICCversion(theirs.get()), 0x02400000u);
    EXPECT_EQ(cmsGetHeaderCreator(theirs.get()), IccSig("KELO"));
    EXPECT_EQ(cmsGetHeaderRenderingIntent(theirs.get()), 1u);
    // Two texts set directly, five tags from SetColorants, three curves and 'Pmtr'; a tag added
    // above changes this number.
    EXPECT_EQ(cmsGetTagCount(theirs.get()), 11);
    char text[64] = {};
    cmsMLUgetASCII(static_cast<cmsMLU*>(cmsReadTag(theirs.get(), cmsSigProfileDescriptionTag)), cmsNoLanguage,
                   cmsNoCountry, text, sizeof text);
    EXPECT_STREQ(text, "Vantaris test display");
    const auto* green = static_cast<const cmsCIEXYZ*>(cmsReadTag(theirs.get(), cmsSigGreenColorantTag));
    ASSERT_NE(green, nullptr);
    EXPECT_NEAR(green->Y, 0.7169, 1e-4);
    const auto* red = static_cast<const cmsToneCurve*>(cmsReadTag(theirs.get(), cmsSigRedTRCTag));
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(cmsEstimateGamma(red, 0.01), 2.19921875, 0.01);
    const auto* blue = static_cast<const cmsToneCurve*>(cmsReadTag(theirs.get(), cmsSigBlueTRCTag));
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(cmsGetToneCurveEstimatedTableEntries(blue), 256u);
    EXPECT_EQ(cmsGetToneCurveEstimatedTable(blue)[255], 65535);
    EXPECT_NEAR(WhiteToLab(theirs.get()).L, 100.0, 0.1);

    // Comes after the LittleCMS checks, so those have run even where the test is reported as
    // skipped.
    if (!HaveIccDump()) GTEST_SKIP() << "iccdump (Debian package argyll) is not installed";
    const auto [status, dump] = IccDump(path);
    EXPECT_EQ(status, 0) << dump;
    // Numbers appear as the file stores them: 0.7169 is rounded to 46983/65536, which prints as
    // 0.71690369.
    for (const char* expected : {"Version      = 2.4.0", "Device Class = Display", "'KELO'", "Vantaris test display",
                                 "No copyright, use freely", "Curve is gamma of 2.19921875", "sig      'Pmtr'",
                                 "0.71690369", "No. elements = 256"})
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
}

TEST(IccWrittenProfiles, Version4DisplayProfileReadsInPeers)
{
    TempFolder folder;
    IccProfile* profile = nullptr;
    ASSERT_EQ(IccNewProfile(&profile, nullptr), kStatusOk);
    SetDisplayHeader(profile, 0x04300000);
    SetTag(profile, IccSig("desc"), LocalizedTag({{"enUS", u"Vantaris v4 display"}, {"deDE", u"Vantaris v4 Monitor"}}));
    SetTag(profile, IccSig("cprt"), LocalizedTag({{"enUS", u"No copyright"}}));
    SetColorants(profile);
    // The sRGB curve, with parameters in the order g, a, b, c, d: (a*x + b)^g from d upwards and
    // c*x below it.
    const std::vector<uint8_t> srgbCurve = ParametricTag(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045});
    for (const IccSignature signature : {IccSig("rTRC"), IccSig("gTRC"), IccSig("bTRC")})
        SetTag(profile, signature, srgbCurve);
    SetTag(profile, IccSig("A2B0"), LutAToBTag());
    const std::string path = SaveToFolder(profile, folder, "v4.icc");
    IccFreeProfile(profile);

    const LcmsProfile theirs(cmsOpenProfileFromFile(path.c_str(), "r"));
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(cmsGetEncodedICCversion(theirs.get()), 0x04300000u);
    char text[64] = {};
    const auto* description = static_cast<cmsMLU*>(cmsReadTag(theirs.get(), cmsSigProfileDescriptionTag));
    ASSERT_NE(description, nullptr);
    cmsMLUgetASCII(description, "de", "DE", text, sizeof text);
    EXPECT_STREQ(text, "Vantaris v4 Monitor");
    const auto* red = static_cast<const cmsToneCurve*>(cmsReadTag(theirs.get(), cmsSigRedTRCTag));
    ASSERT_NE(red, nullptr);
    // LittleCMS numbers its parametric types one above the file's, so type 3 reads as 4; index 4
    // of the parameters is then d.
    EXPECT_EQ(cmsGetToneCurveParametricType(red), 4);
    EXPECT_NEAR(cmsGetToneCurveParams(red)[4], 0.04045, 1e-4);
    const auto* lut = static_cast<cmsPipeline*>(cmsReadTag(theirs.get(), cmsSigAToB0Tag));
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(cmsPipelineInputChannels(lut), 3u);
    EXPECT_EQ(cmsPipelineStageCount(lut), 3u); // M curves, matrix, B curves
    // With no A2B1 tag, LittleCMS falls back to A2B0. Its matrix turns white's 1.0 into 0.5 of an
    // XYZ encoding that reaches almost 2, so Y is about 1 and L* 100. X and Z also come to about 1
    // instead of the D50 values, so a* and b* are not neutral here.
    EXPECT_NEAR(WhiteToLab(theirs.get()).L, 100.0, 0.1);
    // iccdump is not asked: ArgyllCMS's icclib refuses every version-4
    // profile ("ICC V4 not supported!"), the packaged ones included.
}
#else
TEST(IccWrittenProfiles, NeedLittleCms)
{
    GTEST_SKIP() << "LittleCMS 2 (liblcms2-dev) is not installed: the checks with peers are skipped";
}
#endif
