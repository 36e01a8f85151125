// The fluorescence model on its own: the strength a paper white gives, papers
// whose strength cannot be computed, and a target light without luminance.
#include "filters/Spectral/BrightenerFilters.h"
#include "filters/Spectral/SpectralFilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace spectral_test;

namespace {

// Flat paper with more light at 440-450 nm than at 460-470 nm.
Spectrum PeakedPaper(double peak)
{
    Spectrum s = Flat(0.9);
    s[6] = s[7] = peak;
    return s;
}

TEST(FluorescenceModel, StrengthFollowsThePeakOverTheRedAndTheBlueness)
{
    FluorescenceModel model;
    const Spectrum paper = PeakedPaper(1.1);
    ASSERT_EQ(FluorescenceModelBuild(paper, kIlluminantD65, 4.0, &model), kStatusOk);
    double xyz[3] = {};
    SpectrumToXYZAbsolute(&paper, &kObserver2Degree, xyz);
    const double zy = xyz[2] / xyz[1];
    EXPECT_NEAR(model.strength, (1.1 - 0.9) / 86.0 / 0.9 / (zy * zy), 1e-12);
    EXPECT_NEAR(model.paperMeasure, std::pow(xyz[2] * xyz[2] * xyz[1], 2.0 / 3.0), 1e-9);
    EXPECT_EQ(model.measuringUV, 1.8);
    EXPECT_EQ(model.targetUV, 4.0);
    // Both lights are scaled to an absolute luminance of 1.
    for (const Spectrum* light : {&model.measuringLight, &model.targetLight}) {
        SpectrumToXYZAbsolute(light, &kObserver2Degree, xyz);
        EXPECT_NEAR(xyz[1], 1.0, 1e-12);
    }
}

TEST(FluorescenceModel, PapersWithoutAComputableStrengthAreOnlyRelit)
{
    Spectrum noRed = PeakedPaper(1.1);
    for (int i = 19; i <= 24; ++i) noRed[size_t(i)] = 0;
    Spectrum noBlue = PeakedPaper(1.1);
    for (int i = 0; i < 19; ++i) noBlue[size_t(i)] = 0;
    const struct {
        const char* name;
        Spectrum paper;
    } cases[] = {
        {"black paper", Flat(0)},
        {"no red response", noRed},
        {"no blue response", noBlue},
        {"dip instead of a peak", PeakedPaper(0.8)},
    };
    for (const auto& c : cases) {
        FluorescenceModel model;
        ASSERT_EQ(FluorescenceModelBuild(c.paper, kIlluminantD65, 6.0, &model), kStatusOk) << c.name;
        EXPECT_EQ(model.strength, 0) << c.name;
        Spectrum out{};
        FluorescenceModelApply(model, PeakedPaper(1.1), &out);
        for (size_t b = 0; b < kSpectrumBands; ++b)
            ASSERT_NEAR(out[b], model.targetLight[b] * PeakedPaper(1.1)[b], 1e-12) << c.name << " band " << b;
    }
}

TEST(FluorescenceModel, ADarkColourUnderLessUVLosesNoMoreThanItReflects)
{
    // Under a target light with less UV than the measuring light the
    // brightener's share measured in a colour is taken off; a colour dark in
    // the bands the brightener emits into has less there to give.
    FluorescenceModel model;
    ASSERT_EQ(FluorescenceModelBuild(PeakedPaper(1.1), kIlluminantD65, 0.0, &model), kStatusOk);
    ASSERT_GT(model.strength, 0);
    Spectrum dark = Flat(0.8);
    for (int b = 4; b <= 8; ++b) dark[size_t(b)] = 0;
    Spectrum out{};
    FluorescenceModelApply(model, dark, &out);
    double xyz[3] = {};
    SpectrumToXYZAbsolute(&dark, &kObserver2Degree, xyz);
    const double excited = model.strength * std::pow(xyz[2] * xyz[2] * xyz[1], 2.0 / 3.0) / model.paperMeasure;
    int negative = 0;
    for (size_t b = 0; b < kSpectrumBands; ++b) {
        const double emission = excited * kFluorescenceEmission[b];
        const double raw = model.targetLight[b] * (dark[b] - model.measuringUV * emission / model.measuringLight[b]) +
                           model.targetUV * emission;
        negative += raw < 0;
        EXPECT_GE(out[b], 0) << "band " << b;
        EXPECT_NEAR(out[b], std::max(raw, 0.0), 1e-12) << "band " << b;
    }
    EXPECT_GT(negative, 0) << "the colour is not dark enough to test the floor";
}

TEST(FluorescenceModel, ATargetLightWithoutLuminanceIsRefused)
{
    FluorescenceModel model;
    EXPECT_EQ(FluorescenceModelBuild(PeakedPaper(1.1), Flat(0), 1.0, &model), kStatusIllegalArgument);
    EXPECT_EQ(FluorescenceModelBuild(PeakedPaper(1.1), kIlluminantD65, 1.0, nullptr), kStatusColorIllegalArgument);
}

} // namespace
