// The serialisable ICC transform: its empty state, its settings through a
// saved tree and back by name, colours through both sample sizes, colours of
// another space refused, more inks than a colour holds refused, and its
// results beside LittleCMS converting the FOGRA39 CMYK values through
// default_cmyk.icc to Lab.
#include "colorimetry/LT/LTTrafoRegistry.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Transforms/LTICCProfileTrafo.h"

#include <gtest/gtest.h>
#if VANTARIS_HAVE_LCMS2
#include <lcms2.h>

#include "support/InkProfile.h"
#include "support/TempFolder.h"
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kLtCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const char* const kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

bool LtExists(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) std::fclose(file);
    return file != nullptr;
}

struct LtListFree {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
using LtList = std::unique_ptr<PropertyList, LtListFree>;

struct LtReleaser {
    void operator()(LTObject* object) const { object->Release(); }
};
using TrafoPtr = std::unique_ptr<LTICCProfileTrafo, LtReleaser>;

// A saved "LTICCProfileTrafo.1" tree of one profile to its connection space.
LtList SavedTree(const std::string& profile, int32_t engine, int32_t quality, int32_t dataFormat)
{
    LtList tree(PListCreate());
    PListSetString(tree.get(), "Type", kLTICCProfileTrafoName);
    PListSetString(tree.get(), "Profile0", profile.c_str());
    PListSetBool(tree.get(), "Valid0", true);
    PListSetInt(tree.get(), "Engine", engine);
    PListSetInt(tree.get(), "Quality", quality);
    PListSetInt(tree.get(), "DataFormat", dataFormat);
    return tree;
}

TrafoPtr Created(const PropertyList* tree)
{
    LTTrafo* trafo = CreateTrafoFromTree(tree);
    auto* icc = dynamic_cast<LTICCProfileTrafo*>(trafo);
    if (icc == nullptr && trafo != nullptr) trafo->Release();
    return TrafoPtr(icc);
}

class ICCProfileTrafo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(RegisterICCProfileTrafo(), kStatusOk); }
};

} // namespace

TEST_F(ICCProfileTrafo, ANewObjectIsNotReadyAndHasNoSpaces)
{
    TrafoPtr trafo(new LTICCProfileTrafo);
    EXPECT_EQ(trafo->IsReady(), 0x050050E0);
    EXPECT_EQ(trafo->GetSrcSpace(), kColorNone);
    EXPECT_EQ(trafo->GetDstSpace(), kColorNone);
    EXPECT_EQ(trafo->GetSrcDim(), 0u);
    LTColor in, out;
    in.SetColorVarArgs(kColorCMYK, {10, 20, 30, 40});
    EXPECT_EQ(trafo->ApplyColor(in, out), 0x050050E0);
    EXPECT_EQ(trafo->GetSettings().engine, 1);
    EXPECT_EQ(trafo->GetSettings().dataFormat, 1);
}

TEST_F(ICCProfileTrafo, WrittenTreeCreatesTheSameTransformByName)
{
    if (!LtExists(kLtCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    const LtList saved = SavedTree(kLtCmyk, 3, 0, 0);
    const TrafoPtr first = Created(saved.get());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->IsReady(), 0);
    EXPECT_EQ(first->GetSrcSpace(), kColorCMYK);
    EXPECT_EQ(first->GetDstSpace(), kColorLab);
    EXPECT_EQ(first->GetSrcDim(), 4u);
    EXPECT_EQ(first->GetDstDim(), 3u);

    LtList written(PListCreate());
    ASSERT_EQ(WriteTrafoToTree(first.get(), written.get()), 0);
    EXPECT_STREQ(PListGetString(written.get(), "Type", ""), "LTICCProfileTrafo.1");
    const TrafoPtr second = Created(written.get());
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->IsReady(), 0);
    const IccConversionSettings& a = first->GetSettings();
    const IccConversionSettings& b = second->GetSettings();
    EXPECT_STREQ(b.profiles[0].Path(), a.profiles[0].Path());
    EXPECT_EQ(b.valid[0], 1);
    EXPECT_EQ(b.engine, a.engine);
    EXPECT_EQ(b.quality, a.quality);
    EXPECT_EQ(b.dataFormat, a.dataFormat);
    EXPECT_EQ(second->GetTrafo()->kind, kIccEngineSystem);

    LTColor in, x, y;
    in.SetColorVarArgs(kColorCMYK, {20, 40, 60, 10});
    ASSERT_EQ(first->ApplyColor(in, x), 0);
    ASSERT_EQ(second->ApplyColor(in, y), 0);
    EXPECT_EQ(x.GetColorSpace(), kColorLab);
    double xv[10], yv[10];
    x.GetColorValue(xv);
    y.GetColorValue(yv);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(xv[c], yv[c]);

    // Reading again replaces the transform; profiles that cannot be opened
    // leave it not ready.
    const LtList missing = SavedTree("/no/such/profile.icc", 1, 1, 1);
    EXPECT_EQ(first->Read(missing.get()), 0);
    EXPECT_EQ(first->IsReady(), 0x050050E0);
    EXPECT_EQ(first->GetTrafo(), nullptr);
    const TrafoPtr notReady = Created(missing.get());
    ASSERT_NE(notReady, nullptr);
    EXPECT_EQ(notReady->IsReady(), 0x050050E0);
}

// A colour of another space than the source would be taken as ink values.
TEST_F(ICCProfileTrafo, AColourOfAnotherSpaceIsRefused)
{
    if (!LtExists(kLtCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    const LtList saved = SavedTree(kLtCmyk, 1, 1, 1);
    const TrafoPtr trafo = Created(saved.get());
    ASSERT_NE(trafo, nullptr);
    LTColor lab, out;
    lab.SetColorVarArgs(kColorLab, {50, 10, 10, 0});
    out.SetColorVarArgs(kColorXYZ, {1, 2, 3});
    EXPECT_EQ(trafo->ApplyColor(lab, out), 0x050050E0);
    EXPECT_EQ(out.GetColorSpace(), kColorXYZ);
    double values[10];
    out.GetColorValue(values);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[2], 3);
    // Another data format than 8 or 16 bits.
    const LtList odd = SavedTree(kLtCmyk, 1, 1, 2);
    const TrafoPtr oddTrafo = Created(odd.get());
    ASSERT_NE(oddTrafo, nullptr);
    LTColor cmyk;
    cmyk.SetColorVarArgs(kColorCMYK, {1, 2, 3, 4});
    EXPECT_NE(oddTrafo->ApplyColor(cmyk, out), 0);
}

#if VANTARIS_HAVE_LCMS2
namespace {

std::vector<std::array<double, 4>> FograCmyk()
{
    std::vector<std::array<double, 4>> values;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, kFogra39);
    if (it8 == nullptr) return values;
    const int rows = int(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    const char* names[4] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
    for (int row = 0; row < rows; ++row) {
        std::array<double, 4> v{};
        for (int c = 0; c < 4; ++c) v[size_t(c)] = cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, names[c]));
        values.push_back(v);
    }
    cmsIT8Free(it8);
    return values;
}

} // namespace

// Engine 3 is LittleCMS itself: through the transform object, in both sample
// sizes, each colour equals LittleCMS's conversion of the same encoded
// values. The own engine's kinds stay within its figures for the pair.
TEST_F(ICCProfileTrafo, EnginesAgainstLittleCms)
{
    if (!LtExists(kLtCmyk) || !LtExists(kFogra39)) GTEST_SKIP() << "libgs-common or icc-profiles-free is not installed";
    std::vector<std::array<double, 4>> colours = FograCmyk();
    ASSERT_EQ(colours.size(), 1617u);
    std::mt19937 random(48);
    std::uniform_real_distribution<double> percent(0, 100);
    for (int i = 0; i < 2000; ++i) colours.push_back({percent(random), percent(random), percent(random), percent(random)});

    cmsHPROFILE profile = cmsOpenProfileFromFile(kLtCmyk.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    cmsHTRANSFORM words = cmsCreateMultiprofileTransform(&profile, 1, TYPE_CMYK_16, TYPE_Lab_16, 0, 0);
    cmsHTRANSFORM bytes = cmsCreateMultiprofileTransform(&profile, 1, TYPE_CMYK_8, TYPE_Lab_8, 0, 0);
    cmsHTRANSFORM exact = cmsCreateMultiprofileTransform(&profile, 1, TYPE_CMYK_DBL, TYPE_Lab_DBL, 0, 0);
    cmsCloseProfile(profile);
    ASSERT_TRUE(words != nullptr && bytes != nullptr && exact != nullptr);

    for (int32_t format : {0, 1}) {
        SCOPED_TRACE(format);
        const LtList saved = SavedTree(kLtCmyk, 3, 1, format);
        const TrafoPtr trafo = Created(saved.get());
        ASSERT_NE(trafo, nullptr);
        ASSERT_EQ(trafo->IsReady(), 0);
        double largest = 0;
        for (const auto& v : colours) {
            LTColor in, out;
            in.SetColor(kColorCMYK, v.data());
            ASSERT_EQ(trafo->ApplyColor(in, out), 0);
            double ours[10], theirs[10];
            out.GetColorValue(ours);
            if (format == 1) {
                uint16_t pixel[4], lab[3];
                ColorEncode16Scaled(kColorCMYK, v.data(), pixel);
                cmsDoTransform(words, pixel, lab, 1);
                ColorDecode16Scaled(kColorLab, lab, theirs);
            } else {
                uint8_t pixel[4], lab[3];
                ColorEncode8(kColorCMYK, v.data(), pixel);
                cmsDoTransform(bytes, pixel, lab, 1);
                ColorDecode8(kColorLab, lab, theirs);
            }
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::fabs(ours[c] - theirs[c]));
        }
        EXPECT_EQ(largest, 0.0);
    }

    // Kinds 4 (better) and 1 (faster) beside LittleCMS in doubles.
    for (int32_t quality : {1, 0}) {
        SCOPED_TRACE(quality);
        const LtList saved = SavedTree(kLtCmyk, 1, quality, 1);
        const TrafoPtr trafo = Created(saved.get());
        ASSERT_NE(trafo, nullptr);
        EXPECT_EQ(trafo->GetTrafo()->kind, quality == 1 ? kIccEngineMatch : kIccEnginePrecalc);
        double sum = 0, worst = 0;
        for (const auto& v : colours) {
            LTColor in, out;
            in.SetColor(kColorCMYK, v.data());
            ASSERT_EQ(trafo->ApplyColor(in, out), 0);
            double ours[10];
            out.GetColorValue(ours);
            cmsCIELab theirs;
            cmsDoTransform(exact, v.data(), &theirs, 1);
            const cmsCIELab mine = {ours[0], ours[1], ours[2]};
            const double d = cmsCIE2000DeltaE(&mine, &theirs, 1, 1, 1);
            sum += d;
            worst = std::max(worst, d);
        }
        std::printf("default_cmyk.icc -> Lab, engine 1 quality %d: dE00 mean %.3f max %.3f\n", quality,
                    sum / double(colours.size()), worst);
        EXPECT_LE(sum / double(colours.size()), 0.3);
        EXPECT_LE(worst, quality == 1 ? 1.5 : 2.0);
    }
    cmsDeleteTransform(words);
    cmsDeleteTransform(bytes);
    cmsDeleteTransform(exact);
}

// sRGB to a profile of more inks: six come out whole in both sample sizes;
// twelve do not fit a colour (ten channels at most) and are refused, the
// output left as it was.
TEST_F(ICCProfileTrafo, InksBeyondWhatAColourHoldsAreRefused)
{
    const std::string srgb = "/usr/share/color/icc/sRGB.icc";
    if (!LtExists(srgb)) GTEST_SKIP() << "sRGB.icc is not installed";
    TempFolder folder;
    for (const int inks : {6, 12}) {
        const std::string profile = folder.File(std::to_string(inks) + "-inks.icc");
        ASSERT_TRUE(WriteTestInkProfile(profile, inks));
        for (const int32_t dataFormat : {0, 1}) {
            SCOPED_TRACE(std::to_string(inks) + " inks, data format " + std::to_string(dataFormat));
            LtList saved = SavedTree(srgb, 3, 1, dataFormat);
            PListSetString(saved.get(), "Profile2", profile.c_str());
            PListSetBool(saved.get(), "Valid2", true);
            const TrafoPtr trafo = Created(saved.get());
            ASSERT_NE(trafo, nullptr);
            ASSERT_EQ(trafo->IsReady(), 0);
            ASSERT_EQ(trafo->GetDstDim(), uint32_t(inks));
            LTColor black, out;
            black.SetColorVarArgs(kColorRGB, {0, 0, 0});
            out.SetColorVarArgs(kColorLab, {1, 2, 3});
            if (inks > 10) {
                EXPECT_EQ(trafo->ApplyColor(black, out), kStatusMathDimMismatch);
                EXPECT_EQ(out.GetColorSpace(), kColorLab);
                continue;
            }
            ASSERT_EQ(trafo->ApplyColor(black, out), 0);
            ASSERT_EQ(out.GetCount(), uint32_t(inks));
            for (int k = 0; k < inks; ++k) EXPECT_GT(out.GetData()[k], 20.0) << k;
        }
    }
}

#endif

// The overrides are not saved: the transform takes them from the profiles as
// the profile dialog does. A soft proof without a destination (Valid2
// false) ends in the proofing profile's connection space, and a source and
// destination pair in the destination's colour space, in every engine.
TEST_F(ICCProfileTrafo, SpacesComeFromTheProfilesAsInTheDialog)
{
    const std::string srgb = "/usr/share/color/icc/sRGB.icc";
    if (!LtExists(kLtCmyk) || !LtExists(srgb)) GTEST_SKIP() << "libgs-common is not installed";
    struct Case {
        const char* proof;
        const char* destination;
        ColorDataType output;
    };
    const Case cases[] = {{kLtCmyk.c_str(), nullptr, kColorLab},
                          {nullptr, kLtCmyk.c_str(), kColorCMYK},
                          {kLtCmyk.c_str(), srgb.c_str(), kColorRGB},
                          {nullptr, nullptr, kColorXYZ}};
    for (const Case& c : cases) {
        for (int32_t engine : {1, 3, 6}) {
            SCOPED_TRACE(std::string(c.proof != nullptr ? "proof" : "no proof") +
                         (c.destination != nullptr ? ", destination" : "") + ", engine " + std::to_string(engine));
            LtList tree = SavedTree(srgb, engine, 1, 1);
            PListSetString(tree.get(), "Profile1", c.proof != nullptr ? c.proof : "");
            PListSetBool(tree.get(), "Valid1", c.proof != nullptr);
            PListSetString(tree.get(), "Profile2", c.destination != nullptr ? c.destination : "");
            PListSetBool(tree.get(), "Valid2", c.destination != nullptr);
            const TrafoPtr trafo = Created(tree.get());
            ASSERT_NE(trafo, nullptr);
            ASSERT_EQ(trafo->IsReady(), 0);
            EXPECT_EQ(trafo->GetSrcSpace(), kColorRGB);
            EXPECT_EQ(trafo->GetDstSpace(), c.output);
            EXPECT_EQ(trafo->GetSettings().sourceOverride, kColorRGB);
            EXPECT_EQ(trafo->GetSettings().destOverride, c.output);
        }
    }
    // A profile that cannot be opened leaves the transform not ready.
    LtList missing = SavedTree(srgb, 1, 1, 1);
    PListSetString(missing.get(), "Profile1", "/no/such/profile.icc");
    PListSetBool(missing.get(), "Valid1", true);
    const TrafoPtr trafo = Created(missing.get());
    ASSERT_NE(trafo, nullptr);
    EXPECT_NE(trafo->IsReady(), 0);
}
