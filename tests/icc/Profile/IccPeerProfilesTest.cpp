// Profiles this project did not write, read by the container and by LittleCMS
// 2: every profile Debian's colour packages ship, and profiles LittleCMS makes
// (version 2 and 4, device links, profile sequences, the rarer tag types).
// Each must read the same in both, and survive an unchanged save.
#include "tests/icc/IccLcmsCompare.h"
#include "tests/icc/IccPackagedProfiles.h"

#include <gtest/gtest.h>

#if VANTARIS_HAVE_LCMS2
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>

namespace {

// Takes the bytes from the most significant down, so 0x74657874 gives "text". The result has four
// characters for any input; a zero byte becomes a NUL inside the string.
std::string SignatureText(uint32_t signature)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text += char(signature >> shift);
    return text;
}

// The handler belongs to LittleCMS's default context, so it stays in place for later tests in the
// same process. Only the messages go: failures still show in return values, which the tests must
// check.
void SilencePeerLcms()
{
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
}

// Closes the handle at the end of the scope, on early returns too. Used as a temporary, it lives
// until the full expression ends, so a save in that expression finishes before the profile closes.
struct LcmsOwned {
    explicit LcmsOwned(cmsHPROFILE h) : handle(h) {}
    ~LcmsOwned()
    {
        if (handle != nullptr) cmsCloseProfile(handle);
    }
    cmsHPROFILE handle;
};

// A profile with one tag of each of the rarer types LittleCMS writes.
std::vector<uint8_t> ManyTypesProfile(double version)
{
    LcmsOwned profile(cmsCreateProfilePlaceholder(nullptr));
    cmsHPROFILE h = profile.handle;
    // The version comes before any tag: cmsWriteTag picks the tag type from the version set at
    // that moment, so setting it later would leave types chosen for another version.
    cmsSetProfileVersion(h, version);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSigCmykData);
    cmsSetPCS(h, cmsSigLabData);
    cmsSetHeaderRenderingIntent(h, INTENT_SATURATION);
    cmsSetHeaderManufacturer(h, 0x4B454C4F);
    cmsSetHeaderModel(h, 0x54455354);
    cmsSetHeaderFlags(h, cmsEmbeddedProfileTrue);
    // The two 32-bit halves differ (1 and 2), so a reader that swapped them would give another
    // value.
    cmsSetHeaderAttributes(h, 0x0000000100000002ull);

    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 5 November 2023, 13:14:15.
    when.tm_year = 2023 - 1900;
    when.tm_mon = 10;
    when.tm_mday = 5;
    when.tm_hour = 13;
    when.tm_min = 14;
    when.tm_sec = 15;
    cmsWriteTag(h, cmsSigCalibrationDateTimeTag, &when);

    cmsNAMEDCOLORLIST* colorants = cmsAllocNamedColorList(nullptr, 4, 4, "", "");
    const char* names[] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (cmsUInt16Number i = 0; i < 4; ++i) {
        // Colorant 2 gets 2001, 2002, 3002. The three values differ within a colorant, and each
        // channel differs between colorants, so a mixed-up entry or channel changes the result.
        cmsUInt16Number pcs[3] = {cmsUInt16Number(1000 * i + 1), cmsUInt16Number(2000 + i), cmsUInt16Number(3000 + i)};
        cmsAppendNamedColor(colorants, names[i], pcs, nullptr);
    }
    cmsWriteTag(h, cmsSigColorantTableTag, colorants);
    // cmsWriteTag stores its own copy of the data, so the list can be freed here, before the
    // profile is saved. The curves, texts and pipelines below follow the same pattern.
    cmsFreeNamedColorList(colorants);

    cmsUInt8Number order[cmsMAXCHANNELS];
    // LittleCMS counts the entries that are not 0xFF to get the number of colorants. With the
    // first four set to 3, 2, 1, 0 the tag holds four; without the fill, uninitialised bytes would
    // be counted.
    std::fill(std::begin(order), std::end(order), cmsUInt8Number(0xFF));
    for (cmsUInt8Number i = 0; i < 4; ++i) order[i] = cmsUInt8Number(3 - i);
    cmsWriteTag(h, cmsSigColorantOrderTag, order);

    cmsScreening screening{};
    screening.Flag = 3;
    screening.nChannels = 2;
    screening.Channels[0] = cmsScreeningChannel{150.0, 45.0, cmsSPOT_ROUND};
    screening.Channels[1] = cmsScreeningChannel{133.5, 15.0, cmsSPOT_ELLIPSE};
    cmsWriteTag(h, cmsSigScreeningTag, &screening);

    cmsUcrBg ucrBg{};
    // The curves have different lengths, four entries and two, so the second can be found only by
    // reading the first one's count correctly.
    const cmsUInt16Number ucr[] = {0, 1000, 30000, 65535};
    const cmsUInt16Number bg[] = {0, 65535};
    ucrBg.Ucr = cmsBuildTabulatedToneCurve16(nullptr, 4, ucr);
    ucrBg.Bg = cmsBuildTabulatedToneCurve16(nullptr, 2, bg);
    ucrBg.Desc = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(ucrBg.Desc, "en", "US", "UCR and BG");
    cmsWriteTag(h, cmsSigUcrBgTag, &ucrBg);
    cmsFreeToneCurve(ucrBg.Ucr);
    cmsFreeToneCurve(ucrBg.Bg);
    cmsMLUfree(ucrBg.Desc);

    // The values go in declaration order: observer, backing XYZ, geometry, flare, illuminant type.
    // The three integers differ, so exchanged fields would show.
    cmsICCMeasurementConditions measurement{1, {0.1, 0.2, 0.3}, 2, 0.01, 3};
    cmsWriteTag(h, cmsSigMeasurementTag, &measurement);
    cmsICCViewingConditions viewing{{96.42, 100.0, 82.49}, {19.28, 20.0, 16.5}, 1};
    cmsWriteTag(h, cmsSigViewingConditionsTag, &viewing);
    cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsWriteTag(h, cmsSigChromaticityTag, &primaries);
    cmsTechnologySignature technology = cmsSigOffsetLithography;
    cmsWriteTag(h, cmsSigTechnologyTag, &technology);

    // cmsICCData ends in a one-byte array that stands for data of variable length, so the block
    // needs extra room behind the structure. The 11 bytes are the ten characters of the text and
    // its NUL.
    std::vector<uint8_t> dataBlock(sizeof(cmsICCData) + 16);
    auto* data = reinterpret_cast<cmsICCData*>(dataBlock.data());
    data->len = 11;
    data->flag = 0;
    std::memcpy(data->data, "%!PS-Adobe", 11);
    cmsWriteTag(h, cmsSigPs2CRD0Tag, data);

    cmsSEQ* sequence = cmsAllocProfileSequenceDescription(nullptr, 2);
    for (cmsUInt32Number i = 0; i < 2; ++i) {
        sequence->seq[i].deviceMfg = 0x4150504C + i;
        sequence->seq[i].deviceModel = 0x4D444C30 + i;
        sequence->seq[i].attributes = 0x0000000500000000ull + i;
        sequence->seq[i].technology = cmsSigCRTDisplay;
        // Texts that need no padding: the device links have padded ones.
        sequence->seq[i].Manufacturer = cmsMLUalloc(nullptr, 1);
        sequence->seq[i].Model = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(sequence->seq[i].Manufacturer, cmsNoLanguage, cmsNoCountry, "Maker");
        // In version 2 each text becomes a 'desc' of 90 bytes plus the text with its NUL: "Maker"
        // and "Other" give 96, "First mod" gives 100. All are multiples of 4; a text of another
        // length may bring padding in.
        cmsMLUsetASCII(sequence->seq[i].Model, cmsNoLanguage, cmsNoCountry, i == 0 ? "First mod" : "Other");
    }
    cmsWriteTag(h, cmsSigProfileSequenceDescTag, sequence);
    // Frees the manufacturer and model texts of each entry along with the sequence, so they must
    // not be freed separately.
    cmsFreeProfileSequenceDescription(sequence);

    cmsNAMEDCOLORLIST* named = cmsAllocNamedColorList(nullptr, 2, 4, "pre ", " post");
    for (cmsUInt16Number i = 0; i < 2; ++i) {
        cmsUInt16Number pcs[3] = {cmsUInt16Number(500 + i), 600, 700};
        cmsUInt16Number colorant[cmsMAXCHANNELS] = {cmsUInt16Number(10 + i), 20, 30, 40};
        cmsAppendNamedColor(named, i == 0 ? "Spot A" : "Spot B", pcs, colorant);
    }
    cmsWriteTag(h, cmsSigNamedColor2Tag, named);
    cmsFreeNamedColorList(named);

    // Type 4 takes g, a, b, c, d: (aX + b)^g from d upwards and cX below it, here the sRGB curve.
    // Version 4 stores it as 'para', version 2 as a sampled 'curv' table.
    const cmsFloat64Number parameters[] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* parametric = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    cmsWriteTag(h, cmsSigRedTRCTag, parametric);
    cmsWriteTag(h, cmsSigGreenTRCTag, parametric);
    cmsFreeToneCurve(parametric);
    const cmsUInt16Number entries[] = {0, 100, 5000, 40000, 65535};
    cmsToneCurve* tabulated = cmsBuildTabulatedToneCurve16(nullptr, 5, entries);
    cmsWriteTag(h, cmsSigBlueTRCTag, tabulated);
    cmsFreeToneCurve(tabulated);

    // CMYK to Lab and back through 16-bit tables: 'mft2' in version 2,
    // 'mAB ' and 'mBA ' in version 4.
    for (const bool toLab : {true, false}) {
        const cmsUInt32Number in = toLab ? 4 : 3, out = toLab ? 3 : 4;
        cmsPipeline* lut = cmsPipelineAlloc(nullptr, in, out);
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, in, nullptr));
        // Without a table the grid is all zeros; only its shape matters here. Four inputs at 3
        // points give 81 nodes of 3 values, three inputs at 5 points give 125 nodes of 4. The null
        // curves around it are identities.
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, toLab ? 3 : 5, in, out, nullptr));
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, out, nullptr));
        cmsWriteTag(h, toLab ? cmsSigAToB0Tag : cmsSigBToA0Tag, lut);
        cmsPipelineFree(lut);
    }

    cmsMLU* text = cmsMLUalloc(nullptr, 2);
    cmsMLUsetASCII(text, "en", "US", "Many tag types");
    cmsMLUsetASCII(text, "de", "DE", "Viele Tagtypen");
    cmsWriteTag(h, cmsSigProfileDescriptionTag, text);
    cmsWriteTag(h, cmsSigCopyrightTag, text);
    cmsMLUfree(text);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return LcmsSave(h);
}

// sRGB to Lab as a device link with its profile sequence: in version 2 the
// sequence holds 'desc' structures that LittleCMS pads to 4 bytes (and then
// cannot read itself), in version 4 'mluc' structures.
std::vector<uint8_t> DeviceLink(double version, cmsUInt32Number flags)
{
    LcmsOwned srgb(cmsCreate_sRGBProfile());
    LcmsOwned lab(cmsCreateLab4Profile(nullptr));
    // Without cmsFLAGS_KEEP_SEQUENCE the transform records no profile sequence, and the link would
    // be written without that tag.
    cmsHTRANSFORM transform = cmsCreateTransform(srgb.handle, TYPE_RGB_16, lab.handle, TYPE_Lab_16,
                                                 INTENT_PERCEPTUAL, flags | cmsFLAGS_KEEP_SEQUENCE);
    // An empty result marks failure; the calling test catches it with its size check.
    if (transform == nullptr) return {};
    // The link is built from the transform, so it must exist before the transform is deleted.
    LcmsOwned link(cmsTransform2DeviceLink(transform, version, 0));
    cmsDeleteTransform(transform);
    return link.handle == nullptr ? std::vector<uint8_t>{} : LcmsSave(link.handle);
}

// Takes over the handle and closes it. The tags were written before the version changes, so they
// keep the types chosen then, unlike those in ManyTypesProfile.
std::vector<uint8_t> Versioned(cmsHPROFILE made, double version)
{
    LcmsOwned profile(made);
    cmsSetProfileVersion(profile.handle, version);
    return LcmsSave(profile.handle);
}

} // namespace

TEST(IccPeerProfiles, PackagedProfilesReadAsLittleCmsReadsThem)
{
    SilencePeerLcms();
    std::set<std::string> seen;
    std::vector<std::string> absent;
    size_t total = 0;
    for (const char* package : kProfilePackages) {
        const std::vector<std::string> paths = PackagedProfiles(package);
        // A package without profiles is only noted, so the test still runs with whatever is
        // installed.
        if (paths.empty()) absent.push_back(package);
        for (const std::string& path : paths) {
            const std::vector<uint8_t> file = ReadBytes(path);
            FileSpec spec;
            ASSERT_EQ(PathSet(&spec, path.c_str()), kStatusOk);
            IccProfile* ours = nullptr;
            ASSERT_EQ(IccOpenProfile(&ours, &spec), kStatusOk) << path;
            ExpectSameAsLcms(path, file, ours);
            ExpectSavedUnchanged(path, file, ours);
            IccHeader header;
            IccGetHeader(ours, &header);
            // The major version is the top byte: 0x02400000 gives "v2".
            seen.insert("v" + std::to_string(header.version >> 24));
            seen.insert(SignatureText(header.deviceClass));
            seen.insert(SignatureText(header.colorSpace));
            // A tag's data begin with its type signature, so the first four bytes tell which types
            // the packaged profiles cover.
            for (uint32_t i = 0; i < ours->tagCount; ++i)
                seen.insert(SignatureText(HostU32(IccGetTag(ours, ours->tags[i].signature), 0)));
            IccFreeProfile(ours);
            ++total;
        }
    }
    for (const std::string& package : absent)
        std::cout << "[ NOTE     ] package " << package << " is not installed or ships no ICC profiles\n";
    // Skips only when no package gave a profile. GTEST_SKIP returns from the test, so the summary
    // below is not printed then.
    if (total == 0) GTEST_SKIP() << "none of the profile packages is installed (./test.sh installs them)";
    std::cout << "[ NOTE     ] " << total << " packaged profiles; seen:";
    for (const std::string& s : seen) std::cout << " '" << s << "'";
    std::cout << "\n";
}

TEST(IccPeerProfiles, ProfilesMadeByLittleCmsReadTheSame)
{
    SilencePeerLcms();
    const std::map<std::string, std::vector<uint8_t>> made = {
        {"sRGB 4.3", LcmsSave(LcmsOwned(cmsCreate_sRGBProfile()).handle)},
        {"sRGB 2.1", Versioned(cmsCreate_sRGBProfile(), 2.1)},
        {"Lab 4", LcmsSave(LcmsOwned(cmsCreateLab4Profile(nullptr)).handle)},
        {"Lab 2", LcmsSave(LcmsOwned(cmsCreateLab2Profile(nullptr)).handle)},
        {"XYZ", LcmsSave(LcmsOwned(cmsCreateXYZProfile()).handle)},
        {"gray 2.4", Versioned(cmsCreateGrayProfile(cmsD50_xyY(), nullptr), 2.4)},
        {"abstract 4.3", LcmsSave(LcmsOwned(cmsCreateBCHSWabstractProfile(9, 10, 5, 20, 30, 0, 0)).handle)},
        {"ink-limiting link", LcmsSave(LcmsOwned(cmsCreateInkLimitingDeviceLink(cmsSigCmykData, 280)).handle)},
        {"device link 4.3", DeviceLink(4.3, 0)},
        {"device link 2.1", DeviceLink(2.1, 0)},
        {"device link 2.1, 8-bit", DeviceLink(2.1, cmsFLAGS_8BITS_DEVICELINK)},
        {"many types 2.4", ManyTypesProfile(2.4)},
        {"many types 4.3", ManyTypesProfile(4.3)},
    };
    for (const auto& [what, file] : made) {
        // 128 bytes is the size of the ICC header. A profile that could not be made comes back
        // empty and stops here under its name, before anything tries to open it.
        ASSERT_GT(file.size(), 128u) << what;
        OpenedProfile opened(file);
        ASSERT_EQ(opened.status, kStatusOk) << what;
        ExpectSameAsLcms(what, file, opened.profile);
        ExpectSavedUnchanged(what, file, opened.profile);
    }
}
#else
// Keeps a visible skipped test in builds without the library, where the suite would otherwise
// vanish from the results.
TEST(IccPeerProfiles, NeedLittleCms)
{
    GTEST_SKIP() << "LittleCMS 2 (liblcms2-dev) is not installed: the comparisons with it are skipped";
}
#endif
