// Black generation: the core and its inverse, the methods on their documented
// colours, the ink-limit analysis and total-ink cap, the grey search, and the
// black curve through installed curve operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "tests/colorimetry/SepTestSupport.h"
#include "colorimetry/Separation/SepBlackGeneration.h"
#include "colorimetry/Separation/SepSettings.h"

namespace {


std::vector<double> Separate(const SepSettings* s, double C, double M, double Y)
{
    std::vector<double> out(4);
    EXPECT_EQ(SepSeparateColor(s, C, M, Y, out.data()), 0);
    return out;
}

void ExpectInks(const std::vector<double>& out, std::vector<double> expected, double tolerance = 1e-9)
{
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], expected[i], tolerance) << "channel " << i;
}

TEST(SepBlackGeneration, NewRecordSeparatesAsSimple)
{
    Settings s(SepNewSettings());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->method, kSepSimple);
    EXPECT_EQ(s->StartK, 0.0);
    EXPECT_EQ(s->WidthK, 1.0);
    EXPECT_EQ(s->MaxC + s->MaxM + s->MaxY + s->MaxK, 400.0);
    EXPECT_EQ(s->blackCurve, nullptr);
    EXPECT_EQ(s->inkLimit.analysed, 0);  // a total of 400 needs no limit

    // w = 0.1 / 0.5 = 0.2 and x' = (0.5 - 0.4 + 0.04 - 0.02) / 0.6 = 0.2.
    ExpectInks(Separate(s.get(), 50, 50, 50), {20, 20, 20, 50});
    ExpectInks(Separate(nullptr, 50, 50, 50), {20, 20, 20, 50});
    for (int16_t method : {int16_t(kSepMueller), int16_t(20), int16_t(-3)}) {
        Settings other = MakeSettings(method, 0, 1, 100, 100, 100, 100);
        ExpectInks(Separate(other.get(), 30, 60, 90), Separate(nullptr, 30, 60, 90));
    }
}

TEST(SepBlackGeneration, FoldingInvertsTheCore)
{
    std::mt19937 engine(99);
    std::uniform_real_distribution<double> ink(0.0, 100.0);
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        const double cmy[3] = {ink(engine), ink(engine), ink(engine)};
        const double K = ink(engine);
        double cmyk[4], back[3];
        SepCmyToCmyk(cmy[0], cmy[1], cmy[2], K, cmyk);
        if (std::any_of(cmyk, cmyk + 3, [](double v) { return v <= 0.0 || v >= 100.0; })) continue;
        SepCmykToCmy(cmyk[0], cmyk[1], cmyk[2], cmyk[3], back);
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(back[c], cmy[c], 1e-9);
        ++checked;
    }
    EXPECT_GT(checked, 3000);

    // In place, and clamped into 0..100.
    double v[4] = {150, 50, 50, 0};
    SepCmykToCmy(v[0], v[1], v[2], v[3], v);
    EXPECT_EQ(v[0], 100.0);
    EXPECT_NEAR(v[1], 40.0, 1e-12);
    SepCmyToCmyk(v[0], v[1], v[2], 200.0, v);
    EXPECT_EQ(v[3], 100.0);  // black clamped to its maximum
}

TEST(SepBlackGeneration, FixedMethods)
{
    Settings ps = MakeSettings(kSepPS, 0, 1, 100, 100, 100, 100);
    ExpectInks(Separate(ps.get(), 10, 20, 30), {0, 10, 20, 10});

    // TC40 at t = 0.6: b = 0.6 (0.7 + 0.6 (0.9 - 0.36)) = 0.6144, r = -1.44;
    // yellow 101.44 is clamped.
    Settings tc40 = MakeSettings(kSepTC40, 0, 1, 100, 100, 100, 100);
    ExpectInks(Separate(tc40.get(), 60, 80, 100), {61.44, 81.44, 100, 61.44});

    Settings duplex = MakeSettings(kSepDuplexCK, 0, 1, 100, 100, 100, 100);
    ExpectInks(Separate(duplex.get(), 80, 50, 90), {80, 0, 0, 90});
    Settings yk = MakeSettings(kSepDuplexYK, 0, 1, 100, 100, 100, 50);
    ExpectInks(Separate(yk.get(), 80, 50, 90), {0, 0, 90, 25});
    Settings myk = MakeSettings(kSepTriplexMYK, 0, 1, 100, 100, 100, 100);
    ExpectInks(Separate(myk.get(), 80, 50, 90), {0, 50, 90, 80});

    // Over the total (140) the kept inks share what the black leaves: K = 50,
    // C = M = 100 * (140 - 50) / 200.
    Settings capped = MakeSettings(kSepTriplexCMK, 0, 1, 30, 30, 30, 50);
    ExpectInks(Separate(capped.get(), 100, 100, 100), {45, 45, 0, 50});

    Settings test2 = MakeSettings(kSepTest2, 0, 1, 100, 100, 100, 100);
    std::vector<double> expected(4);
    SepCmyToCmyk(20, 50, 80, 80 * 20 / 100.0, expected.data());
    ExpectInks(Separate(test2.get(), 20, 50, 80), expected);
}

TEST(SepBlackGeneration, GreySearch)
{
    // Without black and with all maxima 100, grey h separates to 1.25 h of
    // each ink (clamped at 100).
    const double maxima[4] = {100, 100, 100, 100};
    EXPECT_EQ(SepFindGreyForInk(0, maxima, nullptr), 0);
    EXPECT_EQ(SepFindGreyForInk(50, maxima, nullptr), 40);
    EXPECT_EQ(SepFindGreyForInk(51, maxima, nullptr), 41);  // 51.25 is nearer than 50
    // Every grey from 80 on reaches 100: ties move on to the last grey.
    EXPECT_EQ(SepFindGreyForInk(100, maxima, nullptr), 90);
}

TEST(SepBlackGeneration, GcrAndMaxKBlack)
{
    // With StartK 0 the black starts at grey 0: B = smallest ink. UCR
    // (strength 5, WidthK 1) on grey 50: F = 0.5 * 0.5^5, K = (F + 0.1 (B - B^2)) 100.
    Settings ucr = MakeSettings(kSepUCR, 0, 1, 100, 100, 100, 100);
    const std::vector<double> out = Separate(ucr.get(), 50, 50, 50);
    EXPECT_NEAR(out[3], (0.5 * 0.03125 + 0.1 * 0.25) * 100, 1e-12);
    std::vector<double> expected(4);
    SepCmyToCmyk(50, 50, 50, out[3], expected.data());
    ExpectInks(out, expected);

    // Weaker strengths put in more black.
    double previous = out[3];
    for (int16_t method : {kSepGCR1, kSepGCR2, kSepGCR3, kSepGCR4}) {
        Settings s = MakeSettings(method, 0, 1, 100, 100, 100, 100);
        const double k = Separate(s.get(), 50, 50, 50)[3];
        EXPECT_GT(k, previous);
        previous = k;
    }

    // MaxK from grey 0 is "Simple"; a later start (StartK 50, grey 40) puts
    // black on the line through (40, 0) and (100, 100).
    Settings maxk = MakeSettings(kSepMaxK, 0, 1, 100, 100, 100, 100);
    ExpectInks(Separate(maxk.get(), 30, 60, 90), Separate(nullptr, 30, 60, 90));
    Settings late = MakeSettings(kSepTest3, 50, 1, 100, 100, 100, 100);
    EXPECT_NEAR(Separate(late.get(), 70, 80, 90)[3], 50.0, 1e-12);
    EXPECT_EQ(Separate(late.get(), 30, 80, 90)[3], 0.0);

    Settings nok = MakeSettings(kSepNoK, 0, 1, 100, 100, 100, 100);
    EXPECT_EQ(Separate(nok.get(), 70, 80, 90)[3], 0.0);
}

TEST(SepBlackGeneration, InkLimitAnalysis)
{
    // The values of the first built-in preset: total 320, analysed. Its
    // greys stay within the total (the maxima scale them), so no reduction
    // near grey is needed, but the total cap holds for every colour.
    Settings limited = MakeSettings(kSepGCR2, 0, 1, 90, 70, 65, 95);
    EXPECT_EQ(limited->inkLimit.analysed, 1);
    EXPECT_EQ(limited->inkLimit.factor, 0.0);
    std::mt19937 engine(5);
    std::uniform_real_distribution<double> ink(0.0, 100.0);
    for (int i = 0; i < 2000; ++i) {
        const std::vector<double> out = Separate(limited.get(), ink(engine), ink(engine), ink(engine));
        ASSERT_LE(out[0] + out[1] + out[2] + out[3], 320.0 + 1e-9);
    }

    // "Simple" ignores the maxima, so its dark greys exceed a total of 240;
    // the fine pass finds the worst grey between the coarse steps.
    Settings simple = MakeSettings(kSepSimple, 0, 1, 60, 60, 60, 60);
    EXPECT_EQ(simple->inkLimit.analysed, 1);
    EXPECT_GT(simple->inkLimit.factor, 0.25);
    EXPECT_LE(simple->inkLimit.factor, 0.8);
    EXPECT_EQ(simple->inkLimit.greyCentre, 95.0);

    // A total of 400 or more is never analysed; a new analysis starts afresh.
    SepSetSettings(simple.get(), kSepUCR, 60, 1, 100, 100, 100, 100, 0, nullptr, nullptr);
    EXPECT_EQ(simple->inkLimit.analysed, 0);
    EXPECT_EQ(simple->inkLimit.factor, 0.0);
}

TEST(SepBlackGeneration, InkLimitReducesNearTheGreyCentre)
{
    // With a total of 400 the cap does nothing, so only the reduction acts:
    // at the centre the weight is 1 and the inks are halved.
    const SepInkLimit limit = {1, 0.5, 60.0};
    double free[4], reduced[4];
    SepApplyBlack(60, 60, 60, 30, 100, 100, 100, 100, free, nullptr);
    SepApplyBlack(60, 60, 60, 30, 100, 100, 100, 100, reduced, &limit);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(reduced[i], free[i] * 0.5, 1e-12);

    // Not analysed: the record is ignored.
    const SepInkLimit idle = {0, 0.5, 60.0};
    SepApplyBlack(60, 60, 60, 30, 100, 100, 100, 100, reduced, &idle);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(reduced[i], free[i]);

    // The cap: the maxima bound the grey part only, so a pure yellow of 50
    // under maxima of 10 (total 40) is scaled down to the total.
    const SepInkLimit capOnly = {1, 0.0, 0.0};
    SepApplyBlack(0, 0, 50, 0, 10, 10, 10, 10, free, nullptr);
    EXPECT_NEAR(free[2], 50.0, 1e-12);
    SepApplyBlack(0, 0, 50, 0, 10, 10, 10, 10, reduced, &capOnly);
    EXPECT_NEAR(reduced[2], 40.0, 1e-12);
}

// One rule for every ink a separation takes: a finite ink is limited to
// 0..100, however far outside; an ink that is no number refuses the colour.
TEST(SepBlackGeneration, InksAreLimitedToZeroToHundredOrRefused)
{
    const double nan = std::nan(""), inf = INFINITY;
    const struct {
        double in[4];
        bool taken;
        double out[4];
    } cases[] = {
        {{0, 0, 1e300, 50}, true, {0, 0, 100, 50}},
        {{-8.49, 133.72, 100.5, -1e300}, true, {0, 100, 100, 0}},
        {{0, 100, 50, 25}, true, {0, 100, 50, 25}},
        {{nan, 0, 0, 0}, false, {}},
        {{0, inf, 0, 0}, false, {}},
        {{0, 0, 0, -inf}, false, {}},
    };
    for (const auto& c : cases) {
        double out[4] = {-1, -1, -1, -1};
        EXPECT_EQ(SepLimitInks(4, c.in, out), c.taken) << c.in[0] << " " << c.in[1];
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.taken ? c.out[i] : -1) << i;
    }
    // In place, as the filters take them.
    double inks[3] = {-5, 50, 150};
    EXPECT_TRUE(SepLimitInks(3, inks, inks));
    EXPECT_EQ(inks[0], 0);
    EXPECT_EQ(inks[2], 100);
}

TEST(SepBlackGeneration, GreyWeight)
{
    EXPECT_NEAR(SepGreyWeight(60, 60, 60, 60), 1.0, 1e-12);
    EXPECT_NEAR(SepGreyWeight(0, 0, 0, 60), 0.0, 1e-12);
    // Centre 0 means 0.9; other centres are held to 0.5..0.95.
    EXPECT_NEAR(SepGreyWeight(90, 90, 90, 0), 1.0, 1e-12);
    EXPECT_NEAR(SepGreyWeight(50, 50, 50, 20), 1.0, 1e-12);
    EXPECT_NEAR(SepGreyWeight(45, 45, 45, 50), std::sqrt(0.9), 1e-12);  // (0.9^3)^(1/6)

    // Inks beyond 0..100 count as the nearest end instead of giving a
    // negative closeness and a NaN weight.
    const struct {
        double C, M, Y, same[3];
    } outside[] = {
        {-20, 50, 50, {0, 50, 50}},
        {150, 50, 50, {100, 50, 50}},
        {70, 120, 70, {70, 100, 70}},
        {-1, -1, 101, {0, 0, 100}},
    };
    for (const auto& c : outside) {
        const double w = SepGreyWeight(c.C, c.M, c.Y, 60);
        EXPECT_TRUE(std::isfinite(w)) << c.C << " " << c.M << " " << c.Y;
        EXPECT_EQ(w, SepGreyWeight(c.same[0], c.same[1], c.same[2], 60));
    }
}

// ---- The black curve through installed curve operations ----

// A stand-in for the tone curve: its points, its base table and a record of
// the calls, enough to see what the separation code asks of a curve.
struct FakeCurve {
    std::vector<double> x, y, base;
};

struct CurveLog {
    int built = 0, released = 0, copied = 0;
    bool failCopies = false;
};
CurveLog gLog;

FakeCurve* Fake(const GradationCurve* curve)
{
    return reinterpret_cast<FakeCurve*>(const_cast<GradationCurve*>(curve));
}

const SepBlackCurveOps kFakeOps = {
    [](GradationCurve* curve) {
        ++gLog.released;
        delete Fake(curve);
    },
    [](const GradationCurve* curve) -> GradationCurve* {
        if (gLog.failCopies) return nullptr;
        ++gLog.copied;
        return reinterpret_cast<GradationCurve*>(new FakeCurve(*Fake(curve)));
    },
    [](GradationCurve* reuse, int16_t n, const double* x, const double* y, const double* base) -> GradationCurve* {
        ++gLog.built;
        FakeCurve* curve = reuse != nullptr ? Fake(reuse) : new FakeCurve;
        curve->x.assign(x, x + n);
        curve->y.assign(y, y + n);
        curve->base.assign(base, base + 100);
        return reinterpret_cast<GradationCurve*>(curve);
    },
    [](const GradationCurve* curve) { return int16_t(Fake(curve)->x.size()); },
    // The fake curve halves the black.
    [](const GradationCurve*, double K, double, double* remapped) {
        *remapped = K / 2.0;
        return true;
    },
    [](const GradationCurve* curve, int16_t maxPoints, double* x, double* y) {
        const FakeCurve* fake = Fake(curve);
        const int16_t n = std::min<int16_t>(maxPoints, int16_t(fake->x.size()));
        std::copy_n(fake->x.begin(), n, x);
        std::copy_n(fake->y.begin(), n, y);
        return n;
    },
};

class SepBlackCurve : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog = {};
        SepSetBlackCurveOps(&kFakeOps);
    }
    void TearDown() override { SepSetBlackCurveOps(nullptr); }
};

TEST_F(SepBlackCurve, BaseTableIsTheSeparationOfGreysWithoutTheCurve)
{
    const double x[3] = {0, 50, 100}, y[3] = {0, 40, 100};
    Settings s = MakeSettings(kSepMaxK, 0, 1, 100, 100, 100, 100);
    SepSetBlackCurve(s.get(), 3, x, y);
    ASSERT_NE(s->blackCurve, nullptr);
    const FakeCurve* curve = Fake(s->blackCurve);
    EXPECT_EQ(curve->x, std::vector<double>(x, x + 3));
    EXPECT_EQ(curve->y, std::vector<double>(y, y + 3));
    // MaxK from grey 0: the black of grey g is g, without the halving.
    for (int i : {0, 33, 99}) EXPECT_NEAR(curve->base[i], i * 100.0 / 99.0, 1e-9);

    // Rebuilding reuses the block; the base table is again without curve.
    SepSetBlackCurve(s.get(), 3, x, y);
    EXPECT_EQ(gLog.built, 2);
    EXPECT_EQ(gLog.released, 0);
    EXPECT_NEAR(Fake(s->blackCurve)->base[99], 100.0, 1e-9);

    SepSetBlackCurve(s.get(), 0, nullptr, nullptr);
    EXPECT_EQ(s->blackCurve, nullptr);
    EXPECT_EQ(gLog.released, 1);

    // More control points than a curve holds: no curve, nothing read past 32.
    std::vector<double> many(40, 50.0);
    SepSetBlackCurve(s.get(), 40, many.data(), many.data());
    EXPECT_EQ(s->blackCurve, nullptr);
    EXPECT_EQ(gLog.built, 2);
}

TEST_F(SepBlackCurve, CurveRemapsTheBlackOfCurveMethodsOnly)
{
    const double x[2] = {0, 100}, y[2] = {0, 100};
    std::vector<double> expected(4);
    SepCmyToCmyk(70, 80, 90, 35, expected.data());  // MaxK's black 70, halved
    for (int16_t method : {kSepMaxK, kSepNoK, kSepTest1, kSepSimple}) {
        SCOPED_TRACE(method);
        Settings s(SepNewSettings());
        SepSetSettings(s.get(), method, 0, 1, 100, 100, 100, 100, 2, x, y);
        ASSERT_NE(s->blackCurve, nullptr);
        const std::vector<double> out = Separate(s.get(), 70, 80, 90);
        if (method == kSepMaxK) {
            ExpectInks(out, expected);
        } else if (method == kSepNoK) {
            EXPECT_EQ(out[3], 0.0);  // half of no black
        } else {
            EXPECT_NEAR(out[3], 70.0, 1e-12);  // these methods take no curve
        }
    }

    // A curve of one point is left alone.
    Settings single(SepNewSettings());
    SepSetSettings(single.get(), kSepMaxK, 0, 1, 100, 100, 100, 100, 1, x, y);
    EXPECT_NEAR(Separate(single.get(), 70, 80, 90)[3], 70.0, 1e-12);
}

TEST_F(SepBlackCurve, CopiesOwnTheirCurve)
{
    const double x[2] = {0, 100}, y[2] = {0, 100};
    Settings s = MakeSettings(kSepGCR2, 10, 0.5, 90, 70, 65, 95);
    SepSetBlackCurve(s.get(), 2, x, y);
    {
        Settings copy(SepCopySettings(s.get()));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->blackCurve, nullptr);
        EXPECT_NE(copy->blackCurve, s->blackCurve);
        EXPECT_EQ(copy->StartK, 10.0);
        EXPECT_EQ(copy->inkLimit.factor, s->inkLimit.factor);
    }
    EXPECT_EQ(gLog.copied, 1);
    EXPECT_EQ(gLog.released, 1);

    gLog.failCopies = true;
    Settings bare(SepCopySettings(s.get()));
    EXPECT_EQ(bare->blackCurve, nullptr);
    EXPECT_EQ(bare->MaxM, 70.0);

    Settings fresh(SepCopySettings(nullptr));
    EXPECT_EQ(fresh->method, kSepSimple);
}

TEST_F(SepBlackCurve, SettingsGiveBackTheCurvePoints)
{
    const double x[3] = {0, 40, 100}, y[3] = {0, 25, 100};
    Settings s = MakeSettings(kSepGCR3, 40, 1, 100, 100, 100, 100);
    SepSetBlackCurve(s.get(), 3, x, y);

    // Room for two: two are copied, the count tells there are three; the
    // slot after the room stays untouched.
    double px[3] = {-1, -1, -1}, py[3] = {-1, -1, -1};
    int16_t n = 2;
    ASSERT_EQ(SepGetSettings(s.get(), nullptr, nullptr, nullptr, nullptr, &n, px, py), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(px[1], 40.0);
    EXPECT_EQ(py[1], 25.0);
    EXPECT_EQ(px[2], -1.0);

    // Reading stored settings drops the curve, which the store never holds.
    PropertyList* list = PListCreate();
    ASSERT_EQ(SepWriteSettings(s.get(), list), 0);
    ASSERT_EQ(SepReadSettings(s.get(), list), 0);
    PListFree(list, true);
    EXPECT_EQ(s->blackCurve, nullptr);
    EXPECT_EQ(gLog.released, 1);
    n = 3;
    ASSERT_EQ(SepGetSettings(s.get(), nullptr, nullptr, nullptr, nullptr, &n, px, py), 0);
    EXPECT_EQ(n, 0);
}

TEST(SepBlackGeneration, WithoutCurveOperationsNoCurveIsBuilt)
{
    const double x[2] = {0, 100}, y[2] = {0, 100};
    Settings s(SepNewSettings());
    SepSetSettings(s.get(), kSepMaxK, 0, 1, 100, 100, 100, 100, 2, x, y);
    EXPECT_EQ(s->blackCurve, nullptr);
    int16_t n = 5;
    EXPECT_EQ(SepGetSettings(s.get(), nullptr, nullptr, nullptr, nullptr, &n, nullptr, nullptr), 0);
    EXPECT_EQ(n, 0);
    SepSetSettings(nullptr, kSepMaxK, 0, 1, 100, 100, 100, 100, 2, x, y);  // does nothing
}

}  // namespace
