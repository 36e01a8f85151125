// The white and black point transformations one colour at a time: the kind
// table, the fixed points of each class, the round trip through the input's
// own space, clipping reports, points that leave a class undefined, and the
// linear black/white map against LittleCMS's black-point compensation.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <typeinfo>
#include <vector>

#include "colorimetry/Spaces/ColorFormulas.h"
#include "gamut/WhiteBlack/GamutTransformation.h"
#include "icc/Engine/IccStageConstants.h"
#include "WhiteBlackTestSupport.h"

namespace {

const ColorValue kD50 = Colour(kColorXYZ, 96.42, 100.0, 82.49);
const ColorValue kZero = Colour(kColorXYZ, 0.0, 0.0, 0.0);
const ColorValue kV4Black = Colour(kColorXYZ, IccV4PerceptualBlack[0], IccV4PerceptualBlack[1],
                                   IccV4PerceptualBlack[2]);

const int kCreatedKinds[] = {0, 1, 2, 4, 5, 6, 7, 9, 11, 14, 15, 16, 19};

GamutTransformationPtr Make(int kind, const ColorValue& black, const ColorValue& white, uint8_t flag = 0)
{
    return GamutTransformationNew(kind, &black, &white, flag);
}

ColorValue Mapped(gamutTransformation& transformation, const ColorValue& colour)
{
    ColorValue out{};
    transformation.Apply(colour, out);
    return out;
}

TEST(WhiteBlackConstants, VersionFourBlackIsTheExactMultipleOfD50NotTheEnginesRoundedOne)
{
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(IccV4PerceptualBlack[c], 0.0034731 * kGamutD50[c], 1e-9);
    // The engine keeps its own rounded values: the luminance agrees, the
    // chromatic channels do not.
    EXPECT_DOUBLE_EQ(IccV4PerceptualBlack[1], kIccEnginePerceptualBlack[1]);
    EXPECT_GT(std::fabs(IccV4PerceptualBlack[0] - kIccEnginePerceptualBlack[0]), 1e-3);
    EXPECT_GT(std::fabs(IccV4PerceptualBlack[2] - kIccEnginePerceptualBlack[2]), 1e-4);
    // Its L* is taken as 3.1373, a rounding of 3.13722.
    EXPECT_NEAR(ColorYToLightness(IccV4PerceptualBlack[1]), kIccV4PerceptualBlackLightness, 1e-4);
}

TEST(WhiteBlackFactory, KindTableClassesModesAndComposites)
{
    struct Row {
        int kind;
        const std::type_info* type;  // null: nothing created
        bool hasModes;
        bool composite;
    };
    const Row rows[] = {
        {-1, nullptr, false, false},
        {0, &typeid(gamutTransformation), false, false},
        {1, &typeid(blackWhiteTrans), false, false},
        {2, &typeid(relativeColorimetricTrans), false, false},
        {3, nullptr, false, false},
        {4, &typeid(paperGreyPerceptualNB4Trans), true, false},
        {5, &typeid(neutralGreyPerceptualNB4Trans), true, false},
        {6, &typeid(paperGreyPerceptualNB4Trans), true, false},
        {7, &typeid(neutralGreyPerceptualNB4Trans), true, false},
        {8, nullptr, false, false},
        {9, &typeid(blackWhiteTrans), false, false},
        {10, nullptr, false, false},
        {11, &typeid(neutralGreyPerceptualNB5Trans), true, true},
        {12, nullptr, false, false},
        {13, nullptr, false, false},
        {14, &typeid(ICCv2ToICCv4Trans), false, false},
        {15, &typeid(paperGreyPerceptualNB5Trans), true, true},
        {16, &typeid(paperGreyPerceptualNB5Trans), true, true},
        {17, nullptr, false, false},
        {18, nullptr, false, false},
        {19, &typeid(neutralGreyPerceptualNB5Trans), true, true},
        {20, nullptr, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        GamutTransformationPtr t = GamutTransformationCreate(row.kind, kColorLab, kPaperBlack.values,
                                                             kPaperWhite.values, 0);
        if (row.type == nullptr) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        const auto& made = *t;
        EXPECT_EQ(typeid(made), *row.type);
        EXPECT_EQ(t->IsComposite(), row.composite);
        EXPECT_EQ(t->SetMode(1), row.hasModes ? kStatusOk : kStatusIllegalArgument);
        EXPECT_FALSE(t->WasClipped());
    }
    // The modes and variants the factory sets.
    auto nb4 = GamutTransformationNew(4, nullptr, nullptr, 0);
    EXPECT_EQ(static_cast<paperGreyPerceptualNB4Trans&>(*nb4).variant, 1);
    EXPECT_EQ(static_cast<paperGreyPerceptualNB4Trans&>(*GamutTransformationNew(6, nullptr, nullptr, 0)).variant, 0);
    EXPECT_EQ(static_cast<paperGreyPerceptualNB5Trans&>(*GamutTransformationNew(15, nullptr, nullptr, 0)).mode, 0);
    EXPECT_EQ(static_cast<paperGreyPerceptualNB5Trans&>(*GamutTransformationNew(16, nullptr, nullptr, 0)).mode, 1);
    EXPECT_EQ(static_cast<paperGreyPerceptualNB5Trans&>(*GamutTransformationNew(11, nullptr, nullptr, 0)).mode, 0);
    EXPECT_EQ(static_cast<paperGreyPerceptualNB5Trans&>(*GamutTransformationNew(19, nullptr, nullptr, 0)).mode, 1);
    // The flag reaches the object, even where the constructor set another.
    EXPECT_EQ(GamutTransformationNew(6, nullptr, nullptr, 0)->version4, 0);
    EXPECT_EQ(GamutTransformationNew(15, nullptr, nullptr, 1)->version4, 1);
}

TEST(WhiteBlackLinear, IdentityRelativeLightnessScalingAndBlackOffset)
{
    const ColorValue white = Colour(kColorXYZ, 80.0, 85.0, 60.0);
    const ColorValue black = Colour(kColorXYZ, 3.0, 2.5, 4.0);
    const ColorValue samples[] = {Colour(kColorXYZ, 40.0, 42.0, 35.0), Colour(kColorXYZ, 2.0, 3.0, 1.0),
                                  white, black};
    for (const ColorValue& x : samples) {
        const double* v = x.values;
        // Kind 0 hands back the input as it is, whatever its points.
        EXPECT_EQ(MaxDifference(Mapped(*Make(0, black, white), x), x), 0.0);
        // Kind 2 with a D50 white is the identity; with another white it
        // scales by D50 / white.
        EXPECT_LT(MaxDifference(Mapped(*Make(2, black, kD50), x), x), 1e-12);
        const ColorValue relative = Mapped(*Make(2, black, white), x);
        EXPECT_LT(MaxDifference(relative, Colour(kColorXYZ, v[0] * 96.42 / 80.0, v[1] * 100.0 / 85.0,
                                                 v[2] * 82.49 / 60.0)),
                  1e-12);
        // Kind 1 multiplies by 100 / Y of the white and ignores the black.
        const ColorValue lightness = Mapped(*Make(1, black, white), x);
        const double f = 100.0 / 85.0;
        EXPECT_LT(MaxDifference(lightness, Colour(kColorXYZ, v[0] * f, v[1] * f, v[2] * f)), 1e-12);
        // Kind 9 subtracts the black and never goes below 0. Where only Y
        // is left (2, 3, 1 minus 3, 2.5, 4 is 0, 0.5, 0, which no light
        // has) the result keeps that Y and gains the least X and Z a real
        // colour of it has: a small move, not reported as clipping.
        auto nine = Make(9, black, white);
        const ColorValue offset = Mapped(*nine, x);
        const bool onlyY = v[0] < black.values[0] && v[2] < black.values[2] && v[1] > black.values[1];
        for (int c = 0; c < 3; ++c) {
            const double subtracted = std::fmax(v[c] - black.values[c], 0.0);
            if (onlyY && c != 1) {
                EXPECT_GT(offset.values[c], 0.0);
                EXPECT_LT(offset.values[c], 0.1);
            } else {
                EXPECT_NEAR(offset.values[c], subtracted, 1e-12);
            }
        }
        EXPECT_FALSE(nine->WasClipped());
    }
    EXPECT_EQ(MaxDifference(Mapped(*Make(9, black, white), black), kZero), 0.0);
}

TEST(WhiteBlackLinear, VersionClassesIgnoreTheGivenPoints)
{
    const ColorValue white = Colour(kColorXYZ, 80.0, 85.0, 60.0);
    const ColorValue black = Colour(kColorXYZ, 3.0, 2.5, 4.0);
    for (uint8_t flag : {0, 1}) {
        auto forward = Make(14, black, white, flag);
        EXPECT_LT(MaxDifference(Mapped(*forward, kZero), kV4Black), 1e-12);
        EXPECT_LT(MaxDifference(Mapped(*forward, kD50), kD50), 1e-12);
        ICCv4ToICCv2Trans back;
        back.SetBlackAndWhite(black, white);
        EXPECT_LT(MaxDifference(Mapped(back, kV4Black), kZero), 1e-12);
        EXPECT_LT(MaxDifference(Mapped(back, Mapped(*forward, Colour(kColorXYZ, 30, 20, 10))),
                                Colour(kColorXYZ, 30, 20, 10)),
                  1e-12);
    }
}

// Every class hands a colour back in the code it came in, and maps it as it
// maps the same colour in XYZ.
TEST(WhiteBlackSpaces, InputsComeBackInTheirOwnSpace)
{
    const ColorValue samples[] = {Colour(kColorLab, 55.0, 30.0, -20.0), Colour(kColorLab, 20.0, -5.0, 8.0),
                                  Colour(kColorLab, 90.0, 2.0, 40.0)};
    const ColorDataType spaces[] = {kColorLab, kColorXYZ, kColorLCh, kColorJab2};
    for (int kind : kCreatedKinds) {
        for (uint8_t flag : {0, 1}) {
            auto t = Make(kind, kPaperBlack, kPaperWhite, flag);
            for (const ColorValue& sample : samples) {
                const ColorValue viaXYZ = Mapped(*t, In(sample, kColorXYZ));
                for (ColorDataType space : spaces) {
                    SCOPED_TRACE(testing::Message() << "kind " << kind << " flag " << int(flag) << " space "
                                                    << std::hex << space);
                    const ColorValue out = Mapped(*t, In(sample, space));
                    EXPECT_EQ(out.type, space);
                    EXPECT_LT(MaxDifference(In(out, kColorXYZ), viaXYZ), 1e-6);
                }
            }
        }
    }
}

// Along the neutral axis of the paper, from its black to its white, every
// kind keeps lightness rising.
TEST(WhiteBlackSpaces, LightnessRisesAlongTheNeutralAxis)
{
    for (int kind : kCreatedKinds) {
        for (uint8_t flag : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " flag " << int(flag));
            auto t = Make(kind, kPaperBlack, kPaperWhite, flag);
            double previous = -1.0;
            for (int i = 0; i <= 40; ++i) {
                const double s = i / 40.0;
                ColorValue grey = kPaperBlack;
                for (int c = 0; c < 3; ++c) grey.values[c] += s * (kPaperWhite.values[c] - kPaperBlack.values[c]);
                const ColorValue out = Mapped(*t, grey);
                ASSERT_TRUE(Finite(out));
                if (i > 0) {
                    EXPECT_GT(out.values[0], previous) << "step " << i;
                }
                previous = out.values[0];
            }
        }
    }
}

TEST(WhiteBlackPaperGrey, NB4PaperTakesBlackToZeroAndWhiteToTheConnectionWhite)
{
    for (int kind : {4, 6}) {
        for (uint8_t flag : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " flag " << int(flag));
            auto t = Make(kind, kPaperBlack, kPaperWhite, flag);
            EXPECT_LT(MaxDifference(In(Mapped(*t, kPaperBlack), kColorXYZ), kZero), 1e-9);
            ColorValue expected = kD50;
            if (flag != 0)
                for (int c = 0; c < 3; ++c) expected.values[c] -= IccV4PerceptualBlack[c];
            EXPECT_LT(MaxDifference(In(Mapped(*t, kPaperWhite), kColorXYZ), expected), 1e-9);
        }
    }
}

TEST(WhiteBlackPaperGrey, NB5EndsOfTheLightnessScale)
{
    for (int kind : {11, 15, 16, 19}) {
        for (uint8_t flag : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " flag " << int(flag));
            auto t = Make(kind, kPaperBlack, kPaperWhite, flag);
            // The lightness of the version-4 black is taken as 3.1373, not the
            // exact 3.13722: on the version-2 scale the black keeps 8e-5.
            EXPECT_NEAR(Mapped(*t, kPaperBlack).values[0], flag != 0 ? kIccV4PerceptualBlackLightness : 0.0, 1e-4);
            EXPECT_NEAR(Mapped(*t, kPaperWhite).values[0], 100.0, 1e-6);
            EXPECT_FALSE(t->WasClipped());
        }
    }
}

TEST(WhiteBlackPaperGrey, ClippingIsReportedForColoursDarkerThanTheBlackOnly)
{
    const ColorValue darker = Colour(kColorLab, 2.0, 0.0, 0.0);
    const ColorValue inside = Colour(kColorLab, 40.0, 20.0, 10.0);
    for (int kind : kCreatedKinds) {
        for (uint8_t flag : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " flag " << int(flag));
            auto t = Make(kind, kPaperBlack, kPaperWhite, flag);
            const bool reports = kind == 4 || kind == 6 || kind == 11 || kind == 15 || kind == 16 || kind == 19;
            EXPECT_TRUE(Finite(Mapped(*t, darker)));
            EXPECT_EQ(t->WasClipped(), reports);
            // The next colour starts afresh.
            Mapped(*t, inside);
            EXPECT_FALSE(t->WasClipped());
        }
    }
}

TEST(WhiteBlackPaperGrey, NB4ClippingLooksAtYAndAtRealColours)
{
    // The paper black is about XYZ (1.3, 1.4, 1.2): a colour may lie below
    // it in Y and not in X, or the other way round. Below it in Y the colour
    // is clipped, also in variant 1 (kind 4), which has no lightness curve of
    // its own. Below it in X alone, the curves leave a result without X, a
    // colour no light has: it is brought onto the real colours, far enough
    // to count as clipped.
    const struct {
        ColorValue colour;
        bool clipped;
    } cases[] = {
        {Colour(kColorXYZ, 3.0, 0.3, 1.0), true},
        {Colour(kColorXYZ, 0.3, 3.0, 1.0), true},
        {Colour(kColorXYZ, 3.0, 3.0, 2.5), false},
    };
    for (int kind : {4, 6}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " X " << c.colour.values[0]);
            auto t = Make(kind, kPaperBlack, kPaperWhite);
            Mapped(*t, c.colour);
            EXPECT_EQ(t->WasClipped(), c.clipped);
        }
    }
}

// Points that leave a class undefined: the class says so through Ready and
// hands colours back unchanged; nothing infinite or NaN comes out.
TEST(WhiteBlackDegenerate, PointsThatLeaveAClassUndefined)
{
    const ColorValue sameLab = Colour(kColorLab, 50.0, 10.0, 10.0);
    const ColorValue noX = Colour(kColorXYZ, 0.0, 50.0, 40.0);
    const ColorValue noY = Colour(kColorXYZ, 10.0, 0.0, 5.0);
    const ColorValue lighterBlack = Colour(kColorLab, 60.0, 0.0, 0.0);
    struct Row {
        int kind;
        const ColorValue* black;
        const ColorValue* white;
        bool ready;
    };
    const Row rows[] = {
        // White equal to black: the linear maps keep those channels, the
        // scalings still work, every mapping over the range refuses.
        {0, &sameLab, &sameLab, true},
        {1, &sameLab, &sameLab, true},
        {2, &sameLab, &sameLab, true},
        {9, &sameLab, &sameLab, true},
        {14, &sameLab, &sameLab, true},
        {4, &sameLab, &sameLab, false},
        {5, &sameLab, &sameLab, false},
        {6, &sameLab, &sameLab, false},
        {7, &sameLab, &sameLab, false},
        {11, &sameLab, &sameLab, false},
        {15, &sameLab, &sameLab, false},
        {16, &sameLab, &sameLab, false},
        {19, &sameLab, &sameLab, false},
        // A white without a channel.
        {0, &kZero, &noX, true},
        {1, &kZero, &noX, true},
        {1, &kZero, &noY, false},
        {2, &kZero, &noX, false},
        {6, &kZero, &noX, false},
        {7, &kZero, &noX, false},
        {16, &kZero, &noX, false},
        {19, &kZero, &noX, false},
        // A black lighter than the white where the mapping works on L*.
        {7, &lighterBlack, &kPaperWhite, true},
        {7, &kPaperWhite, &lighterBlack, false},
        {15, &kPaperWhite, &lighterBlack, false},
        {11, &kPaperWhite, &lighterBlack, false},
    };
    const ColorValue probe = Colour(kColorLab, 45.0, 12.0, -7.0);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " black " << row.black->values[0] << " white "
                                        << row.white->values[0]);
        auto t = Make(row.kind, *row.black, *row.white);
        EXPECT_EQ(t->Ready(), row.ready ? kStatusOk : kStatusIllegalArgument);
        const ColorValue out = Mapped(*t, probe);
        EXPECT_TRUE(Finite(out));
        if (!row.ready) {
            EXPECT_EQ(MaxDifference(out, probe), 0.0);
        }
    }
    // A point that does not convert leaves the one before in place.
    auto relative = Make(2, kZero, Colour(kColorXYZ, 80.0, 85.0, 60.0));
    ColorValue unconvertible = Colour(ColorMakeTag('z', 'z', 'z', 'z'), 1.0, 1.0, 1.0);
    EXPECT_NE(relative->SetWhitePoint(unconvertible), kStatusOk);
    EXPECT_EQ(relative->whiteXYZ.values[0], 80.0);
    EXPECT_EQ(relative->Ready(), kStatusOk);

    // A linear map keeps a channel whose white equals its black.
    blackWhiteTrans line;
    line.SetTargetPoints(kZero, kD50);
    line.SetBlackAndWhite(Colour(kColorXYZ, 5.0, 5.0, 5.0), Colour(kColorXYZ, 5.0, 90.0, 70.0));
    const ColorValue out = Mapped(line, Colour(kColorXYZ, 33.0, 47.5, 37.5));
    EXPECT_NEAR(out.values[0], 33.0, 1e-12);
    EXPECT_NEAR(out.values[1], 50.0, 1e-12);
    EXPECT_NEAR(out.values[2], 41.245, 1e-12);
}

TEST(WhiteBlackDegenerate, PointsNotFiniteOrTooLargeLeaveEveryClassUndefined)
{
    // A white or a black with a value that is not finite or too large, given
    // as 'Lab ' or as 'XYZ ': not ready, and colours pass unchanged. Kinds 1
    // and 9 take only the white and only the black.
    const std::vector<double> bad = {NAN, INFINITY, -INFINITY, 1e250};
    const ColorValue probe = Colour(kColorLab, 45.0, 12.0, -7.0);
    for (double value : bad) {
        for (ColorDataType type : {kColorLab, kColorXYZ}) {
            for (bool inWhite : {true, false}) {
                ColorValue point = inWhite ? In(kPaperWhite, type) : In(kPaperBlack, type);
                point.values[inWhite ? 2 : 1] = value;
                const ColorValue& white = inWhite ? point : kPaperWhite;
                const ColorValue& black = inWhite ? kPaperBlack : point;
                for (int kind : {1, 2, 4, 5, 6, 7, 9, 11, 15, 16, 19}) {
                    if ((kind == 1 && !inWhite) || (kind == 9 && inWhite)) continue;
                    SCOPED_TRACE(testing::Message() << value << (type == kColorLab ? " Lab " : " XYZ ")
                                                    << (inWhite ? "white" : "black") << ", kind " << kind);
                    auto t = Make(kind, black, white);
                    ASSERT_NE(t, nullptr);
                    EXPECT_EQ(t->Ready(), kStatusIllegalArgument);
                    EXPECT_EQ(MaxDifference(Mapped(*t, probe), probe), 0.0);
                }
            }
        }
    }
}

// LittleCMS's black-point compensation is the same per-channel affine map in
// XYZ as the linear class with the white at D50: a grey profile whose curve
// starts at 5 % luminance into the Lab identity, relative intent with and
// without compensation.
TEST(WhiteBlackLittleCms, LinearMapAgreesWithBlackPointCompensation)
{
    std::vector<cmsUInt16Number> table(256);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = cmsUInt16Number(std::lround(65535.0 * (0.05 + 0.95 * std::pow(i / 255.0, 2.2))));
    cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(table.size()), table.data());
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    ASSERT_NE(grey, nullptr);
    cmsCIEXYZ sourceBlack{};
    ASSERT_TRUE(cmsDetectBlackPoint(&sourceBlack, grey, INTENT_RELATIVE_COLORIMETRIC, 0));
    EXPECT_NEAR(sourceBlack.Y, 0.05, 1e-3);
    cmsHTRANSFORM plain = cmsCreateTransform(grey, TYPE_GRAY_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOOPTIMIZE);
    cmsHTRANSFORM compensated = cmsCreateTransform(grey, TYPE_GRAY_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                                   cmsFLAGS_NOOPTIMIZE | cmsFLAGS_BLACKPOINTCOMPENSATION);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(compensated, nullptr);

    blackWhiteTrans line;
    line.SetTargetPoints(kZero, kD50);
    line.SetBlackAndWhite(Colour(kColorXYZ, sourceBlack.X * 100, sourceBlack.Y * 100, sourceBlack.Z * 100), kD50);
    double worst = 0.0;
    for (cmsUInt16Number g : {0, 300, 2000, 9000, 20000, 40000, 65535}) {
        cmsCIELab a{}, b{};
        cmsDoTransform(plain, &g, &a, 1);
        cmsDoTransform(compensated, &g, &b, 1);
        const ColorValue ours = Mapped(line, Colour(kColorLab, a.L, a.a, a.b));
        worst = std::fmax(worst, MaxDifference(ours, Colour(kColorLab, b.L, b.a, b.b)));
    }
    std::printf("linear black/white map against LittleCMS BPC: worst Lab difference %.2e\n", worst);
    EXPECT_LT(worst, 2e-3);
    cmsDeleteTransform(plain);
    cmsDeleteTransform(compensated);
    cmsCloseProfile(grey);
    cmsCloseProfile(lab);
    cmsFreeToneCurve(curve);
}

}  // namespace
