// ICC Profile Conversion of 16-bit pictures read from TIFF files: the
// picture keeps its 16 bits, a pure red one comes out one colour
// throughout, and every pixel agrees with LittleCMS's 16-bit transform of
// the same pixels within the engine's accuracy gate; Lab pictures, read from
// and written as CIELab files, keep their greys neutral both ways.
#include "filters/FilterTestData.h"

#include "filters/Conversion/ConversionFilters.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageDocumentServices.h"
#include "support/TiffWriting.h"
#include "support/TempFolder.h"
#include "tests/icc/IccPackagedProfiles.h"
#include "tests/icc/IccTestBytes.h"
#include "tests/imageio/ImageTestSupport.h"
#include "ui/Dialogs/SelectICCProfilesDlg.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/UiHooks.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace filter_test;

namespace {

constexpr const char* kConversionSrgb = "/usr/share/color/icc/sRGB.icc";
#ifdef VANTARIS_FOGRA39_PROFILE
constexpr const char* kConversionFogra39 = VANTARIS_FOGRA39_PROFILE;
#else
constexpr const char* kConversionFogra39 = "";
#endif

// A main object whose preferences start empty and are never stored.
class ConversionPrefsMain : public TMainObj {
public:
    ConversionPrefsMain() { userPrefs_ = PListCreate(); }
};

// Answers the profile dialog with a source and a destination profile and OK;
// an empty destination leaves the source profile's connection space as the
// output.
struct ConversionProfileAnswer {
    ConversionProfileAnswer(std::string from, std::string to) : previous(UiSetRunModalHook(Answer))
    {
        source = std::move(from);
        destination = std::move(to);
        runs = 0;
    }
    ~ConversionProfileAnswer() { UiSetRunModalHook(previous); }
    static int32_t Answer(TDialog* dialog)
    {
        auto* select = dynamic_cast<TSelectICCProfilesDlg*>(dialog);
        if (select == nullptr) return kStatusCancelled;
        ++runs;
        EXPECT_EQ(select->SetProfile(5, source.c_str()), kStatusOk);
        if (destination.empty()) {
            select->SetItemValue(8, 0);
            select->ItemHit(nullptr, 8);
        } else {
            EXPECT_EQ(select->SetProfile(9, destination.c_str()), kStatusOk);
        }
        select->UpdateState();
        select->ItemHit(nullptr, 1);
        return select->IsOpen() ? int32_t(kStatusCancelled) : int32_t(select->GetResult());
    }
    static inline std::string source, destination;
    static inline int32_t runs = 0;
    UiRunModalHook previous;
};

// CMYK words taken to Lab by LittleCMS through the profile, colorimetrically.
std::vector<cmsCIELab> ConversionLabs(cmsHPROFILE cmyk, const std::vector<uint16_t>& words)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(cmyk, TYPE_CMYK_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    std::vector<cmsCIELab> labs(words.size() / 4);
    cmsDoTransform(toLab, words.data(), labs.data(), cmsUInt32Number(labs.size()));
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    return labs;
}

std::vector<double> ConversionDeltaE(const std::vector<cmsCIELab>& a, const std::vector<cmsCIELab>& b)
{
    std::vector<double> d(a.size());
    for (size_t p = 0; p < a.size(); ++p) d[p] = cmsCIE2000DeltaE(&a[p], &b[p], 1, 1, 1);
    return d;
}

// CIEDE2000 of two CMYK words pictures, both taken to Lab by LittleCMS
// through the destination profile.
std::vector<double> ConversionDeltaE(cmsHPROFILE cmyk, const std::vector<uint16_t>& ours, const std::vector<uint16_t>& theirs)
{
    return ConversionDeltaE(ConversionLabs(cmyk, ours), ConversionLabs(cmyk, theirs));
}

// The engine's 16-bit gate over a picture's differences: mean 0.3, maximum
// 1.5 (CIEDE2000).
void ExpectWithinSixteenBitGate(const std::vector<double>& d, const char* what)
{
    double sum = 0, worst = 0;
    for (double v : d) sum += v, worst = std::max(worst, v);
    std::printf("%s in 16 bits: dE00 mean %.3f, max %.3f\n", what, sum / double(d.size()), worst);
    EXPECT_LE(sum / double(d.size()), 0.3);
    EXPECT_LE(worst, 1.5);
}

class ICCEngineFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImageInstallDocumentImageOps();
        head_ = KelGetFirstObject();
        main_ = new ConversionPrefsMain;
    }
    void TearDown() override
    {
        ProcessEvents();
        KelPurgeObjects();
        // The main object joined the end of the chain before it made itself
        // the head, and unlinks itself from there.
        KelSetFirstObject(head_);
        delete main_;
    }

    TKelObject* head_ = nullptr;
    ConversionPrefsMain* main_ = nullptr;
    TempFolder folder_;
};

} // namespace

// The pictures through sRGB -> FOGRA39, perceptual, with the dialog's
// default engine (the stage chain, better quality). LittleCMS converts the
// same words without optimisation, as the engine's own comparisons with it
// do; the differences are CIEDE2000 through the FOGRA39 profile, gated as
// the engine's 16-bit chains are (mean 0.3, maximum 1.5).
TEST_F(ICCEngineFilter, SixteenBitPicturesStaySixteenBitAndAgreeWithLittleCms)
{
    if (!std::filesystem::exists(kConversionSrgb) || !std::filesystem::exists(kConversionFogra39))
        GTEST_SKIP() << "sRGB.icc or the FOGRA39 profile is not there";
    struct Case {
        const char* name;
        uint32_t width, height;
        std::function<void(uint32_t x, uint32_t y, uint16_t* rgb)> pixel;
        bool oneColour;
    };
    const Case cases[] = {
        {"pure red", 40, 12, [](uint32_t, uint32_t, uint16_t* rgb) { rgb[0] = 65535, rgb[1] = 0, rgb[2] = 0; }, true},
        // A ramp through the cube whose words use both of their bytes.
        {"ramp", 64, 48,
         [](uint32_t x, uint32_t y, uint16_t* rgb) {
             rgb[0] = uint16_t(x * 1040 + y * 7), rgb[1] = uint16_t(y * 1394 + 3 * x);
             rgb[2] = uint16_t(65535 - (x * 613 + y * 541));
         },
         false},
    };
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    cmsHPROFILE rgb = cmsOpenProfileFromFile(kConversionSrgb, "r");
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(kConversionFogra39, "r");
    ASSERT_TRUE(rgb && cmyk);
    cmsHTRANSFORM lcms = cmsCreateTransform(rgb, TYPE_RGB_16, cmyk, TYPE_CMYK_16, INTENT_PERCEPTUAL,
                                            cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    ASSERT_NE(lcms, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> words(size_t(c.width) * c.height * 3);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) c.pixel(x, y, &words[(size_t(y) * c.width + x) * 3]);
        const std::string path = folder_.File(std::string(c.name) + ".tif");
        ASSERT_EQ(WriteSixteenBitTiff(path, kColorRGB, c.width, c.height, words), kStatusOk);
        auto* picture = new THandlePict;
        FileSpec spec;
        PathSet(&spec, path.c_str());
        ASSERT_EQ(picture->SetPathAndLoad(&spec), kStatusOk);
        ASSERT_EQ(picture->GetImage()->bitsPerSample, 16);

        auto document = MakeDocumentDouble(picture);
        ConversionProfileAnswer answer(kConversionSrgb, kConversionFogra39);
        ASSERT_EQ(document->AttachFilter(new TICCEnginePI, true), kStatusOk);
        EXPECT_EQ(ConversionProfileAnswer::runs, 1);
        ImageBuffer* image = document->ShownData()->GetImage();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->colorSpace, kColorCMYK);
        ASSERT_EQ(image->bitsPerSample, 16);
        ASSERT_EQ(image->width, int32_t(c.width));
        ASSERT_EQ(image->height, int32_t(c.height));
        std::vector<uint16_t> ours(words.size() / 3 * 4);
        std::memcpy(ours.data(), ImageBufferLock(image), ours.size() * 2);
        ImageBufferUnlock(image);

        if (c.oneColour) {
            for (size_t p = 1; p < ours.size() / 4; ++p)
                ASSERT_TRUE(std::equal(&ours[4 * p], &ours[4 * p + 4], &ours[0])) << "pixel " << p;
        }
        std::vector<uint16_t> theirs(ours.size());
        cmsDoTransform(lcms, words.data(), theirs.data(), cmsUInt32Number(words.size() / 3));
        ExpectWithinSixteenBitGate(ConversionDeltaE(cmyk, ours, theirs),
                                   (std::string(c.name) + ", sRGB -> FOGRA39").c_str());
    }
    cmsDeleteTransform(lcms);
    cmsCloseProfile(rgb);
    cmsCloseProfile(cmyk);
}

// RGB patches through a copy of sRGB whose colorants or white are of a type
// no reader takes (one letter of the type changed), to a CMYK printer
// profile, with the dialog's default engine (the program's own stage
// chain): the conversion is refused with the file-format error, not
// reported done with every patch on one ink mix, and the patches stay RGB.
TEST_F(ICCEngineFilter, ADamagedSourceProfileIsRefusedAndThePatchesStay)
{
    if (!std::filesystem::exists(kConversionSrgb)) GTEST_SKIP() << "sRGB.icc is not there";
    const std::vector<uint8_t> srgb = ReadBytes(kConversionSrgb);
    std::string printer = kConversionFogra39;
    if (!std::filesystem::exists(printer)) {
        const double white[3] = {96.42, 100, 82.49};
        printer = SaveTwoPointPrinterProfile(folder_.File("printer.icc"), IccSig("CMYK"), IccSig("Lab "), white,
                                             "printer", std::vector<uint16_t>(16 * 3, 0x8000),
                                             std::vector<uint16_t>(8 * 4, 0));
        ASSERT_FALSE(printer.empty());
    }
    // White, grey, tan, navy, black and red.
    const double patches[6][3] = {{255, 255, 255}, {128, 128, 128}, {210, 180, 140},
                                  {0, 0, 128},     {0, 0, 0},       {255, 0, 0}};
    const char tags[][5] = {"rXYZ", "wtpt"};
    for (const auto& tag : tags) {
        SCOPED_TRACE(tag);
        const std::vector<uint8_t> damaged = WithDamagedTagType(srgb, IccSig(tag));
        ASSERT_NE(damaged, srgb);
        const std::string path = folder_.Write(std::string(tag) + ".icc", std::string(damaged.begin(), damaged.end()));
        auto* data = new THandleTC;
        ASSERT_EQ(data->Create(0, 6, 6, kColorRGB), kStatusOk);
        for (int32_t i = 0; i < 6; ++i) {
            ColorValue value{};
            std::copy(patches[i], patches[i] + 3, value.values);
            value.type = kColorRGB;
            data->SetColor(i, value);
        }
        auto document = MakeDocumentDouble(data);
        ConversionProfileAnswer answer(path, printer);
        EXPECT_EQ(document->AttachFilter(new TICCEnginePI, true), kStatusFileFormat);
        EXPECT_EQ(ConversionProfileAnswer::runs, 1);
        EXPECT_FALSE(document->ShowsFilterResult());
        THandleColor* shown = document->ShownData();
        ASSERT_EQ(shown->GetColorDataType(), kColorRGB);
        for (int32_t i = 0; i < 6; ++i) {
            double values[10] = {};
            shown->GetColor(i, values);
            EXPECT_EQ(std::vector<double>(values, values + 3), std::vector<double>(patches[i], patches[i] + 3))
                << "patch " << i;
        }
    }
}

namespace {

struct LabSample {
    double L, a, b;
};

// Colours a CIELab file holds exactly (L* in steps of 100/65280, a* and b*
// in steps of 1/256): the greys first, over the whole lightness range, then
// chromatic colours on a grid and between its steps.
std::vector<LabSample> LabPictureColours(size_t* greys)
{
    std::vector<LabSample> colours;
    for (double L = 5; L <= 95; L += 15) colours.push_back({L, 0, 0});
    *greys = colours.size();
    for (double L : {30.0, 50.0, 70.0})
        for (double a : {-60.0, -20.0, 20.0, 60.0})
            for (double b : {-60.0, -20.0, 20.0, 60.0}) colours.push_back({L, a, b});
    colours.push_back({62.5, 10.25, -33.75});
    colours.push_back({41.25, -7.5, 3.125});
    return colours;
}

// A one-row 16-bit CIELab picture as other programs write it: L* on
// 0..65280, a* and b* signed in steps of 1/256.
Raster CieLabRaster(const std::vector<LabSample>& colours)
{
    return MakeRaster(uint32_t(colours.size()), 1, 3, 16, [&](uint32_t, uint32_t x, uint32_t s) {
        const LabSample& c = colours[x];
        if (s == 0) return uint32_t(std::lround(c.L * 652.8));
        return uint32_t(uint16_t(int16_t(std::lround((s == 1 ? c.a : c.b) * 256))));
    });
}

cmsCIELab CieLabOf(const Raster& raster, uint32_t x)
{
    auto chroma = [&](uint32_t s) { return double(int16_t(uint16_t(raster.Sample(0, x, s)))) / 256; };
    return cmsCIELab{double(raster.Sample(0, x, 0)) / 652.8, chroma(1), chroma(2)};
}

// A v2 Lab identity profile in the folder: the Lab side of the conversions.
std::string LabIdentityProfile(const TempFolder& folder)
{
    const std::string path = folder.File("lab-identity.icc");
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    EXPECT_TRUE(cmsSaveProfileToFile(lab, path.c_str()));
    cmsCloseProfile(lab);
    return path;
}

// Greys that stay grey: a* and b* of each of the first `greys` colours of
// ours within 0.2 of LittleCMS's (whose own round trip through the printer
// profile is not exactly neutral either; the two engines' tables part by up
// to about 0.1 there).
void ExpectGreysAsLittleCms(const std::vector<cmsCIELab>& ours, const std::vector<cmsCIELab>& theirs, size_t greys)
{
    for (size_t p = 0; p < greys; ++p) {
        SCOPED_TRACE("grey " + std::to_string(p));
        EXPECT_NEAR(ours[p].a, theirs[p].a, 0.2);
        EXPECT_NEAR(ours[p].b, theirs[p].b, 0.2);
    }
}

} // namespace

// Lab pictures through FOGRA39 and back, perceptual, with the dialog's
// default engine. Lab -> CMYK reads a CIELab file as other programs write
// it; CMYK -> Lab takes LittleCMS's separations of the same colours, and
// the result is taken as the picture shows it and as the TIFF writer
// stores it in a CIELab file, read back with libtiff. Both ways the greys
// stay as neutral as LittleCMS keeps them and every colour is within the
// engine's 16-bit gate of LittleCMS's 16-bit transform.
TEST_F(ICCEngineFilter, SixteenBitLabPicturesKeepTheirGreysNeutralBothWays)
{
    if (!std::filesystem::exists(kConversionFogra39)) GTEST_SKIP() << "the FOGRA39 profile is not there";
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    size_t greys = 0;
    const std::vector<LabSample> colours = LabPictureColours(&greys);
    const Raster labRaster = CieLabRaster(colours);
    const std::string labProfile = LabIdentityProfile(folder_);
    cmsHPROFILE lab = cmsOpenProfileFromFile(labProfile.c_str(), "r");
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(kConversionFogra39, "r");
    ASSERT_TRUE(lab && cmyk);

    // LittleCMS's 16-bit separations of the file's colours.
    std::vector<uint16_t> labWords(colours.size() * 3);
    for (size_t p = 0; p < colours.size(); ++p) {
        const cmsCIELab c = CieLabOf(labRaster, uint32_t(p));
        cmsFloat2LabEncoded(&labWords[3 * p], &c);
    }
    std::vector<uint16_t> separations(colours.size() * 4);
    cmsHTRANSFORM toCmyk = cmsCreateTransform(lab, TYPE_Lab_16, cmyk, TYPE_CMYK_16, INTENT_PERCEPTUAL,
                                              cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    ASSERT_NE(toCmyk, nullptr);
    cmsDoTransform(toCmyk, labWords.data(), separations.data(), cmsUInt32Number(colours.size()));
    cmsDeleteTransform(toCmyk);

    // Opens a picture file, converts it through the two profiles (an empty
    // destination gives the connection space) and returns its document.
    auto convert = [&](const std::string& path, const std::string& from, const std::string& to) {
        auto* picture = new THandlePict;
        FileSpec spec;
        PathSet(&spec, path.c_str());
        EXPECT_EQ(picture->SetPathAndLoad(&spec), kStatusOk);
        auto document = MakeDocumentDouble(picture);
        ConversionProfileAnswer answer(from, to);
        EXPECT_EQ(document->AttachFilter(new TICCEnginePI, true), kStatusOk);
        return document;
    };

    {
        SCOPED_TRACE("Lab -> CMYK");
        const std::string path = folder_.File("lab.tif");
        LibtiffOptions options;
        options.photometric = PHOTOMETRIC_CIELAB;
        ASSERT_TRUE(WriteWithLibtiff(path, labRaster, options));
        // The file's colours as the picture shows them.
        {
            THandlePict opened;
            FileSpec spec;
            PathSet(&spec, path.c_str());
            ASSERT_EQ(opened.SetPathAndLoad(&spec), kStatusOk);
            for (size_t p = 0; p < colours.size(); ++p) {
                double values[10] = {};
                ASSERT_EQ(opened.GetColor(int32_t(p), values), kStatusOk);
                EXPECT_NEAR(values[0], colours[p].L, 0.002) << "colour " << p;
                EXPECT_NEAR(values[1], colours[p].a, 0.002) << "colour " << p;
                EXPECT_NEAR(values[2], colours[p].b, 0.002) << "colour " << p;
            }
        }
        auto document = convert(path, labProfile, kConversionFogra39);
        ImageBuffer* image = document->ShownData()->GetImage();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->colorSpace, kColorCMYK);
        ASSERT_EQ(image->bitsPerSample, 16);
        ASSERT_EQ(image->width, int32_t(colours.size()));
        std::vector<uint16_t> ours(separations.size());
        std::memcpy(ours.data(), ImageBufferLock(image), ours.size() * 2);
        ImageBufferUnlock(image);
        const std::vector<cmsCIELab> ourLabs = ConversionLabs(cmyk, ours), theirLabs = ConversionLabs(cmyk, separations);
        ExpectGreysAsLittleCms(ourLabs, theirLabs, greys);
        ExpectWithinSixteenBitGate(ConversionDeltaE(ourLabs, theirLabs), "CIELab file -> FOGRA39");
    }
    {
        SCOPED_TRACE("CMYK -> Lab");
        const std::string path = folder_.File("cmyk.tif");
        ASSERT_EQ(WriteSixteenBitTiff(path, kColorCMYK, uint32_t(colours.size()), 1, separations), kStatusOk);
        auto document = convert(path, kConversionFogra39, "");
        ImageBuffer* image = document->ShownData()->GetImage();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->colorSpace, kColorLab);
        ASSERT_EQ(image->bitsPerSample, 16);
        std::vector<cmsCIELab> theirLabs(colours.size());
        cmsHTRANSFORM toLab = cmsCreateTransform(cmyk, TYPE_CMYK_16, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL,
                                                 cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        ASSERT_NE(toLab, nullptr);
        cmsDoTransform(toLab, separations.data(), theirLabs.data(), cmsUInt32Number(colours.size()));
        cmsDeleteTransform(toLab);
        // As the picture shows its colours, and as the TIFF writer stores
        // them in a CIELab file.
        std::vector<cmsCIELab> shown(colours.size());
        for (size_t p = 0; p < colours.size(); ++p) {
            double values[10] = {};
            ASSERT_EQ(document->ShownData()->GetColor(int32_t(p), values), kStatusOk);
            shown[p] = cmsCIELab{values[0], values[1], values[2]};
        }
        std::vector<uint16_t> words(colours.size() * 3);
        std::memcpy(words.data(), ImageBufferLock(image), words.size() * 2);
        ImageBufferUnlock(image);
        const std::string saved = folder_.File("saved-lab.tif");
        ASSERT_EQ(WriteSixteenBitTiff(saved, kColorLab, uint32_t(colours.size()), 1, words), kStatusOk);
        const LibtiffRead read = ReadWithLibtiff(saved);
        ASSERT_TRUE(read.ok);
        ASSERT_EQ(read.photometric, PHOTOMETRIC_CIELAB);
        ASSERT_EQ(read.raster.width, uint32_t(colours.size()));
        std::vector<cmsCIELab> stored(colours.size());
        for (size_t p = 0; p < colours.size(); ++p) stored[p] = CieLabOf(read.raster, uint32_t(p));
        for (const auto& [what, ours] : {std::pair{"shown", &shown}, std::pair{"stored", &stored}}) {
            SCOPED_TRACE(what);
            ExpectGreysAsLittleCms(*ours, theirLabs, greys);
            ExpectWithinSixteenBitGate(ConversionDeltaE(*ours, theirLabs), (std::string("FOGRA39 -> Lab, ") + what).c_str());
        }
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(cmyk);
}
