// ICC Profile Conversion of 16-bit pictures read from TIFF files: the
// picture keeps its 16 bits, a pure red one comes out one colour
// throughout, and every pixel agrees with LittleCMS's 16-bit transform of
// the same pixels within the engine's accuracy gate.
#include "filters/FilterTestData.h"

#include "filters/Conversion/ConversionFilters.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageDocumentServices.h"
#include "support/TiffWriting.h"
#include "support/TempFolder.h"
#include "ui/Dialogs/SelectICCProfilesDlg.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/UiHooks.h"

#include <lcms2.h>

#include <algorithm>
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

// Answers the profile dialog with a source and a destination profile and OK.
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
        EXPECT_EQ(select->SetProfile(9, destination.c_str()), kStatusOk);
        select->UpdateState();
        select->ItemHit(nullptr, 1);
        return select->IsOpen() ? int32_t(kStatusCancelled) : int32_t(select->GetResult());
    }
    static inline std::string source, destination;
    static inline int32_t runs = 0;
    UiRunModalHook previous;
};

// CIEDE2000 of two CMYK words pictures, both taken to Lab by LittleCMS
// through the destination profile.
std::vector<double> ConversionDeltaE(cmsHPROFILE cmyk, const std::vector<uint16_t>& ours, const std::vector<uint16_t>& theirs)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(cmyk, TYPE_CMYK_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    const size_t pixels = ours.size() / 4;
    std::vector<cmsCIELab> a(pixels), b(pixels);
    cmsDoTransform(toLab, ours.data(), a.data(), cmsUInt32Number(pixels));
    cmsDoTransform(toLab, theirs.data(), b.data(), cmsUInt32Number(pixels));
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    std::vector<double> d(pixels);
    for (size_t p = 0; p < pixels; ++p) d[p] = cmsCIE2000DeltaE(&a[p], &b[p], 1, 1, 1);
    return d;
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
        const std::vector<double> d = ConversionDeltaE(cmyk, ours, theirs);
        double sum = 0, worst = 0;
        for (double v : d) sum += v, worst = std::max(worst, v);
        std::printf("%s, sRGB -> FOGRA39 in 16 bits: dE00 mean %.3f, max %.3f\n", c.name, sum / double(d.size()),
                    worst);
        EXPECT_LE(sum / double(d.size()), 0.3);
        EXPECT_LE(worst, 1.5);
    }
    cmsDeleteTransform(lcms);
    cmsCloseProfile(rgb);
    cmsCloseProfile(cmyk);
}
