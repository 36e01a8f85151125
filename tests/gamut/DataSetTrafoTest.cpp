// The data-set transform: set-up and errors, an RGB chart made by LittleCMS 2
// through sRGB.icc against LittleCMS itself, and FOGRA39 from Lab to CMYK
// behind the default gamut mapping, checked by a chart model fitted the
// other way round on the same data.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "colordata/DataSetTestSupport.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorDifference.h"
#include "gamut/DataSetTrafo.h"
#include "gamut/GamutMapping.h"

namespace {

constexpr const char* kSrgbProfile = "/usr/share/color/icc/sRGB.icc";
constexpr const char* kTrafoFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

struct TrafoDeleter {
    void operator()(DataSetTrafo* trafo) const { DataSetTrafoFree(trafo); }
};
using TrafoPtr = std::unique_ptr<DataSetTrafo, TrafoDeleter>;

// A failed creation is recorded by EXPECT_EQ without stopping the test, because this helper
// returns a value and cannot use ASSERT.
TrafoPtr NewTrafo()
{
    DataSetTrafo* trafo = nullptr;
    EXPECT_EQ(DataSetTrafoCreate(&trafo), kStatusOk);
    return TrafoPtr(trafo);
}

// RGB 0..1 to Lab (D50) through the sRGB profile.
struct SrgbToLab {
    // Stays null when the profile cannot be opened. The call operator does not check for that, so
    // a test must look at this field first and skip.
    cmsHTRANSFORM transform = nullptr;
    SrgbToLab()
    {
        cmsHPROFILE rgb = cmsOpenProfileFromFile(kSrgbProfile, "r");
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        if (rgb != nullptr)
            transform = cmsCreateTransform(rgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        if (rgb != nullptr) cmsCloseProfile(rgb);
        cmsCloseProfile(lab);
    }
    ~SrgbToLab()
    {
        if (transform != nullptr) cmsDeleteTransform(transform);
    }
    // Takes RGB from 0 to 255, the scale of the data sets, and divides by 255 for LittleCMS's 0 to
    // 1 doubles. It writes three values to lab.
    void operator()(const double* rgb255, double* lab) const
    {
        const double in[3] = {rgb255[0] / 255, rgb255[1] / 255, rgb255[2] / 255};
        cmsDoTransform(transform, in, lab, 1);
    }
};

}  // namespace

TEST(DataSetTrafo, SetUpAndErrors)
{
    EXPECT_EQ(DataSetTrafoCreate(nullptr), kStatusIllegalArgument);
    TrafoPtr trafo = NewTrafo();
    // The two sets are paired by index: Lab (50, 40, 0) stands third here, and so does CMYK (0,
    // 60, 60, 0) in the next set.
    DataSetPtr lab = MakeSetOf(kColorLab, {{20, 0, 0}, {80, 0, 0}, {50, 40, 0}, {50, 0, 40}});
    DataSetPtr cmyk = MakeSetOf(kColorCMYK, {{80, 80, 80, 80}, {0, 0, 0, 0}, {0, 60, 60, 0}, {10, 0, 70, 0}});
    EXPECT_EQ(DataSetTrafoInit(nullptr, lab.get(), cmyk.get(), nullptr), kStatusIllegalArgument);
    EXPECT_EQ(DataSetTrafoInit(trafo.get(), nullptr, cmyk.get(), nullptr), kStatusIllegalArgument);
    ASSERT_EQ(DataSetTrafoInit(trafo.get(), lab.get(), cmyk.get(), nullptr), kStatusOk);
    EXPECT_EQ(trafo->model, nullptr);  // a Lab source is no device data

    // A source patch maps onto its destination patch exactly.
    double out[kColorValueChannels] = {};
    // The probe is the third source patch, so the result must be the third CMYK patch, with 60 in
    // channels 1 and 2.
    ASSERT_EQ(DataSetTrafoApply(kColorLab, ColorValue{{50, 40, 0}, kColorLab}, kColorCMYK, out, trafo.get()),
              kStatusOk);
    EXPECT_NEAR(out[1], 60, 1e-9);
    EXPECT_NEAR(out[2], 60, 1e-9);
    EXPECT_EQ(trafo->deviation, 0);
    EXPECT_EQ(DataSetTrafoApply(kColorLab, ColorValue{{50, 0, 0}, kColorLab}, kColorCMYK, out, nullptr),
              kStatusIllegalArgument);
    EXPECT_EQ(DataSetTrafoFree(nullptr), kStatusOk);
}

TEST(DataSetTrafo, InitRefusesAPairWithAValueItCannotCarry)
{
    // A value that is not finite or too large in either set: 20003, and the
    // transform answers as one never set up (no sets, no chart model).
    DataSetPtr rgb = MakeSetOf(kColorRGB, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}});
    DataSetPtr xyz = MakeSetOf(kColorXYZ, {{0, 0, 0}, {40, 20, 2}, {35, 70, 10}, {15, 6, 70}, {96, 100, 82}});
    // The 7 is a marker: if it is still there after the refused transform is applied, the failing
    // call did not write to the first channel.
    double out[kColorValueChannels] = {7};
    for (double bad : kUnusablePointValues) {
        for (bool inSource : {true, false}) {
            SCOPED_TRACE(testing::Message() << bad << (inSource ? ", source" : ", destination"));
            // Just one set of the pair gets the bad value and the other is a plain copy, so a
            // refusal can be put down to the side named in the trace.
            DataSetPtr source = inSource ? WithValue(rgb.get(), 2, 0, bad) : DataSetPtr(DataSetClone(rgb.get()));
            DataSetPtr destination = inSource ? DataSetPtr(DataSetClone(xyz.get())) : WithValue(xyz.get(), 2, 0, bad);
            TrafoPtr trafo = NewTrafo();
            // The first set-up succeeds on purpose. The refused one then has sets to drop, and the
            // null checks below show that nothing of the earlier state survives, which a fresh
            // transform could not prove.
            ASSERT_EQ(DataSetTrafoInit(trafo.get(), rgb.get(), xyz.get(), nullptr), kStatusOk);
            EXPECT_EQ(DataSetTrafoInit(trafo.get(), source.get(), destination.get(), nullptr), kStatusIllegalArgument);
            EXPECT_EQ(trafo->source, nullptr);
            EXPECT_EQ(trafo->destination, nullptr);
            EXPECT_EQ(trafo->model, nullptr);
            EXPECT_NE(DataSetTrafoApply(kColorRGB, ColorValue{{10, 20, 30}, kColorRGB}, kColorXYZ, out, trafo.get()),
                      kStatusOk);
            EXPECT_EQ(out[0], 7);
        }
    }
}

TEST(DataSetTrafo, RgbChartAgainstLittleCms)
{
    const SrgbToLab reference;
    if (reference.transform == nullptr) GTEST_SKIP() << "no " << kSrgbProfile;
    // Nine steps per channel give 729 patches, spaced 255 / 8 = 31.875 apart.
    const int g = 9;
    DataSetPtr device = MakeSet(kColorRGB, g * g * g), measured = MakeSet(kColorXYZ, g * g * g);
    int i = 0;
    for (int r = 0; r < g; ++r)
        for (int gg = 0; gg < g; ++gg)
            for (int b = 0; b < g; ++b, ++i) {
                double rgb[kColorValueChannels] = {255.0 * r / (g - 1), 255.0 * gg / (g - 1), 255.0 * b / (g - 1)};
                double lab[kColorValueChannels] = {}, xyz[kColorValueChannels] = {};
                reference(rgb, lab);
                // The measured side is stored as XYZ, although the probes below ask for Lab. The
                // test therefore also covers the conversion from the destination set's colour type
                // to the requested one.
                ColorConvert(kColorLab, ColorValue{{lab[0], lab[1], lab[2]}, kColorLab}, kColorXYZ, xyz);
                DataSetSetColor(device.get(), i, rgb);
                DataSetSetColor(measured.get(), i, xyz);
            }
    TrafoPtr trafo = NewTrafo();
    ASSERT_EQ(DataSetTrafoInit(trafo.get(), device.get(), measured.get(), nullptr), kStatusOk);
    // An RGB source is device data, so a chart model must exist here, unlike for the Lab source in
    // the set-up test.
    ASSERT_NE(trafo->model, nullptr);

    // The fixed seed repeats the same probes from run to run, so the error limits below do not
    // depend on chance.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(0, 255);
    double worst = 0, sum = 0;
    const int probes = 400;
    for (int n = 0; n < probes; ++n) {
        const ColorValue rgb{{u(random), u(random), u(random)}, kColorRGB};
        double lab[kColorValueChannels] = {}, expected[kColorValueChannels] = {};
        ASSERT_EQ(DataSetTrafoApply(kColorRGB, rgb, kColorLab, lab, trafo.get()), kStatusOk);
        // The reference converts the probe directly, so the difference measures what the transform
        // loses by knowing only the 729 grid patches.
        reference(rgb.values, expected);
        const double de = ColorDeltaE2000(kColorLab, lab, expected);
        worst = std::max(worst, de);
        sum += de;
    }
    std::printf("Data-set transform of a 9x9x9 sRGB chart against LittleCMS: mean dE00 %.3f, worst %.3f\n",
                sum / probes, worst);
    EXPECT_LT(sum / probes, 0.3);
    EXPECT_LT(worst, 1.0);
}

TEST(DataSetTrafo, Fogra39LabToCmykBehindTheDefaultMapping)
{
    ColorDataSet* loadedLab = nullptr;
    ColorDataSet* loadedCmyk = nullptr;
    if (DataSetLoadAnyFile(kTrafoFogra39, kColorLab, false, false, &loadedLab) != kStatusOk) GTEST_SKIP() << "no " << kTrafoFogra39;
    DataSetPtr lab(loadedLab);
    // The same file has just yielded its Lab colours, so a failure here is a real error and not a
    // reason to skip.
    ASSERT_EQ(DataSetLoadDeviceFile(kTrafoFogra39, kColorCMYK, false, false, &loadedCmyk), kStatusOk);
    DataSetPtr cmyk(loadedCmyk);

    struct Release {
        void operator()(TGamutMapping* m) const { m->Release(); }
    };
    // Declared before trafo, which receives the raw pointer. Locals are destroyed in reverse
    // order, so the mapping is released only after the transform has been freed.
    std::unique_ptr<TGamutMapping, Release> mapping(GamutMappingCreate("DefaultGamutMapping"));
    ASSERT_NE(mapping, nullptr);
    mapping->SetGamut(lab.get());
    // The mapping gets its gamut and is prepared before the transform receives it.
    ASSERT_EQ(mapping->Prepare(), kStatusOk);

    TrafoPtr trafo = NewTrafo();
    ASSERT_EQ(DataSetTrafoInit(trafo.get(), lab.get(), cmyk.get(), mapping.get()), kStatusOk);
    TrafoPtr back = NewTrafo();  // only for its chart model, CMYK -> Lab
    // The same two sets with their roles swapped. CMYK as the source brings the chart model that
    // predicts the Lab colour of an ink mix.
    ASSERT_EQ(DataSetTrafoInit(back.get(), cmyk.get(), lab.get(), nullptr), kStatusOk);
    ASSERT_NE(back->model, nullptr);

    std::mt19937 random(3);
    // The box reaches well past what a press can print: at a* = b* = 100 the chroma is about 141.
    // Many probes therefore depend on the gamut mapping and not just on interpolation.
    std::uniform_real_distribution<double> l(10, 95), ab(-100, 100);
    double worst = 0, sum = 0;
    const int probes = 300;
    for (int n = 0; n < probes; ++n) {
        const ColorValue in{{l(random), ab(random), ab(random)}, kColorLab};
        ColorValue mapped = in;
        // The mapped colour is what the inks should reproduce. Comparing with the unmapped input
        // would count the distance to the gamut as an error of the transform.
        ASSERT_EQ(mapping->MapColor(&in, &mapped, nullptr), kStatusOk);
        double device[kColorValueChannels] = {};
        // The transform is given the unmapped colour, because it applies the mapping from its
        // set-up itself. Passing the mapped colour would not test that step.
        ASSERT_EQ(DataSetTrafoApply(kColorLab, in, kColorCMYK, device, trafo.get()), kStatusOk);
        double predicted[kColorValueChannels] = {};
        ASSERT_EQ(ChartModelApply(ColorValue{{device[0], device[1], device[2], device[3]}, kColorCMYK}, kColorLab,
                                  predicted, back->model),
                  kStatusOk);
        // This difference holds the errors of both directions, Lab to CMYK and the model's way
        // back, so the limits below are wider than those of the RGB chart.
        const double de = ColorDeltaE2000(kColorLab, predicted, mapped.values);
        worst = std::max(worst, de);
        sum += de;
    }
    std::printf("FOGRA39 Lab -> CMYK behind the default mapping, predicted back: mean dE00 %.3f, worst %.3f\n",
                sum / probes, worst);
    // Lab is no device data, so the forward direction runs without chart
    // model: the plain neighbour mix over a print chart.
    EXPECT_LT(sum / probes, 1.5);
    EXPECT_LT(worst, 6.0);
}
