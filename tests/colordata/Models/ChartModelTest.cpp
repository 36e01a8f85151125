// Chart models fitted to real charts: an RGB chart made by LittleCMS 2
// through sRGB.icc (9 x 9 x 9 device values to XYZ) and FOGRA39L.ti3 (CMYK
// to Lab). The worst patch ends within 1.0 unless the model count runs
// out; predictions between the patches agree with LittleCMS.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "colordata/Models/ChartModel.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "colordata/DataSetTestSupport.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorDifference.h"

namespace {

// Fits chart models to pairs of device and measured sets and judges the predictions, both on the
// chart's own patches and at colours between them. The two sets are paired by patch index
// throughout, so they are filled or loaded in the same order. SrgbToXyz supplies the measurements
// of the RGB chart and later the expected values at random colours, so both come from one source.
// The refusal tests use small cubes computed from a formula and need no files.
constexpr const char* kSrgbProfile = "/usr/share/color/icc/sRGB.icc";
constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

struct ModelDeleter {
    void operator()(ChartModel* model) const { ChartModelFree(model); }
};
using ModelPtr = std::unique_ptr<ChartModel, ModelDeleter>;

// RGB 0..255 to XYZ (D50 white Y = 100) through the sRGB profile.
class SrgbToXyz {
public:
    // A missing profile leaves transform_ null, which ok() reports and the test turns into a skip.
    // Nothing else may be called on the object in that case.
    SrgbToXyz()
    {
        cmsHPROFILE rgb = cmsOpenProfileFromFile(kSrgbProfile, "r");
        cmsHPROFILE xyz = cmsCreateXYZProfile();
        if (rgb != nullptr)
            transform_ = cmsCreateTransform(rgb, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        // The profiles can be closed here, since a LittleCMS transform does not need them once it
        // has been created.
        if (rgb != nullptr) cmsCloseProfile(rgb);
        cmsCloseProfile(xyz);
    }
    ~SrgbToXyz()
    {
        if (transform_ != nullptr) cmsDeleteTransform(transform_);
    }
    bool ok() const { return transform_ != nullptr; }
    // LittleCMS takes floating-point RGB from 0 to 1 and gives XYZ with white at Y = 1, hence the
    // division by 255 and the factor 100. The input (255, 255, 255) comes out with Y near 100.
    void operator()(const double* rgb, double* xyz) const
    {
        const double in[3] = {rgb[0] / 255, rgb[1] / 255, rgb[2] / 255};
        cmsDoTransform(transform_, in, xyz, 1);
        for (int c = 0; c < 3; ++c) xyz[c] *= 100;
    }

private:
    cmsHTRANSFORM transform_ = nullptr;
};

// The prediction replaces the colours of the set it is given, so it runs on a clone and the device
// chart stays usable. The result is the largest weighted patch difference; it starts at -1, which
// no difference can be.
double WorstPatch(ColorDataSet* device, ColorDataSet* measured, const ChartModel* model)
{
    DataSetPtr predicted(DataSetClone(device));
    EXPECT_EQ(ChartModelApplyToSet(predicted.get(), model), kStatusOk);
    double worst = -1;
    EXPECT_EQ(DataSetCompare(predicted.get(), measured, nullptr, &worst, nullptr), kStatusOk);
    return worst;
}

}  // namespace

TEST(ChartModel, RgbChartFromLittleCmsIsPredictedBetweenPatches)
{
    const SrgbToXyz reference;
    if (!reference.ok()) GTEST_SKIP() << "no " << kSrgbProfile;
    const int g = 9;
    DataSetPtr device = MakeSet(kColorRGB, g * g * g), measured = MakeSet(kColorXYZ, g * g * g);
    // Runs along with the innermost loop, so both sets get the same colour under the same index: r
    // * 81 + gg * 9 + b.
    int i = 0;
    for (int r = 0; r < g; ++r)
        for (int gg = 0; gg < g; ++gg)
            for (int b = 0; b < g; ++b, ++i) {
                // The nine levels lie 31.875 apart, from 0 to 255. The array has the full channel
                // count because colours are passed as bare pointers; unused channels are zero.
                double rgb[kColorValueChannels] = {255.0 * r / (g - 1), 255.0 * gg / (g - 1), 255.0 * b / (g - 1)};
                double xyz[kColorValueChannels] = {};
                reference(rgb, xyz);
                DataSetSetColor(device.get(), i, rgb);
                DataSetSetColor(measured.get(), i, xyz);
            }
    ModelPtr model(ChartModelNew());
    const int32_t maxModels = 40;
    ASSERT_EQ(ChartModelFit(device.get(), measured.get(), 0, maxModels, model.get(), nullptr, nullptr, 0, 1, {}),
              kStatusOk);
    EXPECT_EQ(model->sourceType, kColorRGB);
    EXPECT_EQ(model->destinationType, kColorXYZ);
    const double worst = WorstPatch(device.get(), measured.get(), model.get());
    std::printf("RGB chart: %d models, worst weighted patch difference %.3f\n", model->locals->count, worst);
    // A fit that used all 40 models may have been stopped by that limit, so the bound on the worst
    // patch applies only when it ended sooner.
    if (model->locals->count < maxModels) {
        EXPECT_LT(worst, 1.0);
    }

    std::mt19937 random(17);
    std::uniform_real_distribution<double> u(0, 255);
    double worstDe = 0, sumDe = 0;
    const int probes = 500;
    for (int n = 0; n < probes; ++n) {
        ColorValue rgb{{u(random), u(random), u(random)}, kColorRGB};
        double predicted[kColorValueChannels] = {}, expected[kColorValueChannels] = {};
        // The model was fitted to XYZ but is asked for Lab, so this also covers the conversion on
        // the way out. The expected XYZ is converted separately below, so that both sides meet in
        // Lab.
        ASSERT_EQ(ChartModelApply(rgb, kColorLab, predicted, model.get()), kStatusOk);
        reference(rgb.values, expected);
        ColorValue xyz{{expected[0], expected[1], expected[2]}, kColorXYZ};
        double lab[kColorValueChannels] = {};
        ASSERT_EQ(ColorConvert(kColorXYZ, xyz, kColorLab, lab), kStatusOk);
        const double de = ColorDeltaE2000(kColorLab, predicted, lab);
        worstDe = std::max(worstDe, de);
        sumDe += de;
    }
    std::printf("RGB chart against LittleCMS at %d random colours: mean dE00 %.3f, worst %.3f\n", probes,
                sumDe / probes, worstDe);
    // The mean is held tighter than the worst case: a few colours may be off by nearly 1, but not
    // the chart as a whole.
    EXPECT_LT(sumDe / probes, 0.3);
    EXPECT_LT(worstDe, 1.0);

    // The local fit on top of the model: the model's prediction plus the
    // neighbours' weighted residuals comes nearer LittleCMS than the plain
    // mix of the neighbours' measurements.
    double sumPlain = 0, sumModel = 0;
    for (int n = 0; n < probes; ++n) {
        // Drawn from the same running generator, so these are new colours and not the ones probed
        // above.
        const double color[kColorValueChannels] = {u(random), u(random), u(random)};
        int32_t count = 0, indices[kDataSetMaxNeighbours];
        ASSERT_EQ(DataSetGetNeighbourStrategy()(device.get(), color, &count, indices), kStatusOk);
        double plain[kColorValueChannels], modelled[kColorValueChannels], expected[kColorValueChannels];
        // The two calls differ only in the model argument, null here and the fitted model below.
        // Neighbours and colour are the same, so any difference in error comes from the model.
        ASSERT_EQ(DataSetInterpLocalFit(device.get(), measured.get(), count, indices, color, plain, nullptr, nullptr,
                                        nullptr, nullptr),
                  kStatusOk);
        ASSERT_EQ(DataSetInterpLocalFit(device.get(), measured.get(), count, indices, color, modelled, nullptr,
                                        nullptr, model.get(), nullptr),
                  kStatusOk);
        reference(color, expected);
        for (int c = 0; c < 3; ++c) {
            sumPlain += std::abs(plain[c] - expected[c]);
            sumModel += std::abs(modelled[c] - expected[c]);
        }
    }
    std::printf("local fit: mean XYZ error without model %.4f, with model %.4f\n", sumPlain / (3 * probes),
                sumModel / (3 * probes));
    // Both sums have the same 1500 terms, three channels for 500 colours, so they can be compared
    // without dividing. The model must at least halve the error.
    EXPECT_LT(sumModel, sumPlain / 2);
}

TEST(ChartModel, Fogra39CmykChartImprovesOnTheGlobalModel)
{
    DataSetPtr measured, device;
    ColorDataSet* set = nullptr;
    if (DataSetLoadAnyFile(kFogra39, kColorLab, false, false, &set) != kStatusOk) GTEST_SKIP() << "no " << kFogra39;
    // Ownership is taken before the second load writes to the same variable.
    measured.reset(set);
    // Read from the same file as the Lab values, so patch i of one set belongs to patch i of the
    // other; the count check below guards that pairing.
    ASSERT_EQ(DataSetLoadDeviceFile(kFogra39, kColorCMYK, false, false, &set), kStatusOk);
    device.reset(set);
    ASSERT_EQ(device->patchCount, measured->patchCount);
    // The chart holds near-identical device values measured apart, so the
    // worst patch cannot reach 1.0; the local models must still improve on
    // the global one.
    ModelPtr global(ChartModelNew());
    // A limit of one model leaves the global model alone, which gives the figure the full fit has
    // to beat.
    ASSERT_EQ(ChartModelFit(device.get(), measured.get(), 0, 1, global.get(), nullptr, nullptr, 0, 1, {}), kStatusOk);
    const double worstGlobal = WorstPatch(device.get(), measured.get(), global.get());
    ModelPtr model(ChartModelNew());
    const int32_t maxModels = 40;
    ASSERT_EQ(ChartModelFit(device.get(), measured.get(), 0, maxModels, model.get(), nullptr, nullptr, 0, 1, {}),
              kStatusOk);
    EXPECT_EQ(model->destinationType, kColorLab);
    const double worst = WorstPatch(device.get(), measured.get(), model.get());
    std::printf("FOGRA39: global model worst %.3f; %d models over %d patches, worst weighted patch difference %.3f\n",
                worstGlobal, model->locals->count, device->patchCount, worst);
    // Relative to the global model, so it holds whether or not the fit reached its limit of
    // models.
    EXPECT_LT(worst, worstGlobal / 2);
    if (model->locals->count < maxModels) {
        EXPECT_LT(worst, 1.0);
    }
    // Paper white and full black come out close to the measurements.
    for (int32_t k : {0, 1}) {
        ColorValue cmyk{};
        cmyk.type = kColorCMYK;
        // The extreme patch is looked up in the measured set and its index used in the device set,
        // which works because the two are paired by index.
        ASSERT_EQ(DataSetGetColor(device.get(), DataSetGetExtremeIndex(measured.get(), k), cmyk.values), kStatusOk);
        double predicted[kColorValueChannels] = {}, actual[kColorValueChannels] = {};
        ASSERT_EQ(ChartModelApply(cmyk, kColorLab, predicted, model.get()), kStatusOk);
        DataSetGetColor(measured.get(), DataSetGetExtremeIndex(measured.get(), k), actual);
        EXPECT_LT(ColorDeltaE2000(kColorLab, predicted, actual), 1.0);
    }
}

TEST(ChartModel, FitRefusesOtherSpacesAndStopsWhenAsked)
{
    DataSetPtr lab = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 0, 0}});
    DataSetPtr rgb = MakeSetOf(kColorRGB, {{0, 0, 0}, {255, 255, 255}});
    ModelPtr model(ChartModelNew());
    // Lab is refused as the device side; the next call has a valid RGB device side but is refused
    // for RGB as the measured side.
    EXPECT_EQ(ChartModelFit(lab.get(), lab.get(), 0, 4, model.get(), nullptr, nullptr, 0, 1, {}),
              kStatusIllegalColorType);
    EXPECT_EQ(ChartModelFit(rgb.get(), rgb.get(), 0, 4, model.get(), nullptr, nullptr, 0, 1, {}),
              kStatusIllegalColorType);
    DataSetPtr three = MakeSet(kColorXYZ, 3);
    // Both spaces are accepted here, so the refusal comes from the counts: two device patches
    // against three measured ones.
    EXPECT_EQ(ChartModelFit(rgb.get(), three.get(), 0, 4, model.get(), nullptr, nullptr, 0, 1, {}),
              kStatusColorIllegalArgument);
    EXPECT_EQ(ChartModelFit(nullptr, three.get(), 0, 4, model.get(), nullptr, nullptr, 0, 1, {}),
              kStatusIllegalArgument);
    const ColorValue color{{10, 20, 30}, kColorRGB};
    double out[kColorValueChannels];
    EXPECT_EQ(ChartModelApply(color, kColorXYZ, out, nullptr), kStatusIllegalArgument);

    // A cube chart of a plain device: one global model when asked for one,
    // and a cancel at the first report before anything is fitted.
    const int g = 5;
    DataSetPtr device = MakeSet(kColorRGB, g * g * g), measured = MakeSet(kColorXYZ, g * g * g);
    for (int i = 0; i < g * g * g; ++i) {
        // The index is split into base-5 digits: i = 37 gives 1, 2, 2 and so the colour (63.75,
        // 127.5, 127.5).
        double rgb[kColorValueChannels] = {255.0 * (i / 25) / 4, 255.0 * (i / 5 % 5) / 4, 255.0 * (i % 5) / 4};
        double xyz[kColorValueChannels] = {};
        // Each output mixes the squares of two neighbouring channels, the last wrapping round to
        // the first. The chart is smooth but not linear, and white gives 40 in each channel.
        for (int c = 0; c < 3; ++c) xyz[c] = 30 * std::pow(rgb[c] / 255, 2) + 10 * std::pow(rgb[(c + 1) % 3] / 255, 2);
        DataSetSetColor(device.get(), i, rgb);
        DataSetSetColor(measured.get(), i, xyz);
    }
    // Uses the same model object that the refused fits above were given, so those refusals must
    // leave it fit for use.
    ASSERT_EQ(ChartModelFit(device.get(), measured.get(), 0, 1, model.get(), nullptr, nullptr, 0, 1, {}), kStatusOk);
    EXPECT_EQ(model->locals->count, 1);
    int calls = 0;
    // The data pointer carries the address of the counter, since a lambda passed as a plain
    // callback cannot capture it.
    auto cancel = [](void* data, int32_t) -> StatusCode {
        ++*static_cast<int*>(data);
        return kStatusCancelled;
    };
    ModelPtr cancelled(ChartModelNew());
    EXPECT_EQ(ChartModelFit(device.get(), measured.get(), 0, 8, cancelled.get(), cancel, &calls, 0, 1, {}),
              kStatusCancelled);
    // Exactly one call: the fit has to stop at the first cancel without reporting again.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cancelled->locals->count, 0);
}

TEST(ChartModel, FitRefusesAChartWithAValueItCannotCarry)
{
    // A plain cube chart, then one device or measured value that is not
    // finite or too large: 20003, and a model fitted before answers as one
    // never fitted.
    const int g = 4;
    DataSetPtr device = MakeSet(kColorRGB, g * g * g), measured = MakeSet(kColorXYZ, g * g * g);
    for (int i = 0; i < g * g * g; ++i) {
        // Base-4 digits times 85 give the levels 0, 85, 170 and 255. Patch 21, altered below, has
        // the digits 1, 1, 1 and is the colour (85, 85, 85), inside the cube.
        double rgb[kColorValueChannels] = {85.0 * (i / 16), 85.0 * (i / 4 % 4), 85.0 * (i % 4)};
        double xyz[kColorValueChannels] = {};
        for (int c = 0; c < 3; ++c) xyz[c] = 30 * std::pow(rgb[c] / 255, 2) + 10 * std::pow(rgb[(c + 1) % 3] / 255, 2);
        DataSetSetColor(device.get(), i, rgb);
        DataSetSetColor(measured.get(), i, xyz);
    }
    const ColorValue color{{10, 20, 30}, kColorRGB};
    for (double bad : kUnusablePointValues) {
        for (bool inDevice : {true, false}) {
            SCOPED_TRACE(testing::Message() << bad << (inDevice ? ", device" : ", measured"));
            // One side gets the bad value and the other a plain clone, so each round has a single
            // cause for the refusal.
            DataSetPtr badDevice =
                inDevice ? WithValue(device.get(), 21, 1, bad) : DataSetPtr(DataSetClone(device.get()));
            DataSetPtr badMeasured =
                inDevice ? DataSetPtr(DataSetClone(measured.get())) : WithValue(measured.get(), 21, 1, bad);
            ModelPtr model(ChartModelNew());
            // Fits the good chart first, so that there is a working model for the refused fit to
            // clear.
            ASSERT_EQ(ChartModelFit(device.get(), measured.get(), 0, 2, model.get(), nullptr, nullptr, 0, 1, {}),
                      kStatusOk);
            EXPECT_EQ(ChartModelFit(badDevice.get(), badMeasured.get(), 0, 2, model.get(), nullptr, nullptr, 0, 1, {}),
                      kStatusIllegalArgument);
            // The 7 is a marker: if it is still there after the refused call, nothing was written
            // to the output.
            double out[kColorValueChannels] = {7};
            EXPECT_EQ(ChartModelApply(color, kColorXYZ, out, model.get()), kStatusIllegalColorType);
            EXPECT_EQ(out[0], 7);
        }
    }
}
