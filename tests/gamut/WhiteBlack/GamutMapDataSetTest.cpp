// Whole data sets through the white and black point transformations: the
// loop's answers, patch marks, points from the set or from the caller, sets
// that leave a transformation undefined, and the relative white on measured
// paper against the ICC media-relative definition computed with LittleCMS.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "colordata/DataSetTestSupport.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "gamut/WhiteBlack/GamutMapDataSet.h"
#include "WhiteBlackTestSupport.h"

namespace {

constexpr const char* kMapSetFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
constexpr const char* kTr002 = "/usr/share/color/icc/TR002.ti3";

DataSetPtr Load(const char* path)
{
    ColorDataSet* set = nullptr;
    if (DataSetLoadAnyFile(path, kColorLab, false, false, &set) != kStatusOk) return nullptr;
    return DataSetPtr(set);
}

ColorValue Patch(const ColorDataSet* set, int32_t i)
{
    ColorValue colour{};
    DataSetGetColorValue(set, i, &colour);
    return colour;
}

int16_t Mark(const ColorDataSet* set, int32_t i)
{
    int16_t mark = 0;
    DataSetGetPatchMark(set, i, &mark);
    return mark;
}

DataSetPtr PaperSet()
{
    return MakeSetOf(kColorLab, {{12.0, 0.8, -1.5}, {95.0, 0.5, -3.0}, {50.0, 30.0, -20.0}, {70.0, -10.0, 40.0},
                                 {30.0, 5.0, 5.0}});
}

bool SameValues(const ColorDataSet* a, const ColorDataSet* b)
{
    if (a->patchCount != b->patchCount) return false;
    for (int32_t i = 0; i < a->patchCount; ++i)
        if (MaxDifference(Patch(a, i), Patch(b, i)) != 0.0) return false;
    return true;
}

TEST(GamutMapDataSet, EmptyNullAndKindsWithoutATransformation)
{
    DataSetPtr empty = MakeSet(kColorLab, 0);
    for (int kind : {0, 2, 6, 9, 16, 19}) EXPECT_EQ(GamutMapDataSet(empty.get(), kind, 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GamutMapDataSet(nullptr, 2, 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GamutApplyToDataSet(nullptr, nullptr), 0);
    EXPECT_EQ(GamutApplyToDataSet(empty.get(), nullptr), kStatusIllegalArgument);

    // The kinds the interpretation filter offers without a class.
    for (int kind : {3, 8, 17, 18}) {
        DataSetPtr set = PaperSet();
        DataSetPtr before(DataSetClone(set.get()));
        EXPECT_EQ(GamutMapDataSet(set.get(), kind, 0, nullptr, nullptr, 0), kStatusIllegalArgument);
        EXPECT_TRUE(SameValues(set.get(), before.get()));
    }
}

TEST(GamutMapDataSet, EachPatchIsTheTransformationOfItsColour)
{
    for (int kind : {0, 1, 2, 4, 5, 6, 7, 9, 11, 14, 15, 16, 19}) {
        SCOPED_TRACE(kind);
        DataSetPtr set = PaperSet();
        DataSetPtr before(DataSetClone(set.get()));
        ASSERT_EQ(GamutMapDataSet(set.get(), kind, 0, nullptr, nullptr, 1), 0);
        // The set's darkest and lightest patches are its black and white.
        ColorValue black = Patch(before.get(), 0);
        ColorValue white = Patch(before.get(), 1);
        auto t = GamutTransformationNew(kind, &black, &white, 1);
        for (int32_t i = 0; i < set->patchCount; ++i) {
            ColorValue expected{};
            t->Apply(Patch(before.get(), i), expected);
            EXPECT_EQ(MaxDifference(Patch(set.get(), i), expected), 0.0) << "patch " << i;
        }
    }
}

TEST(GamutMapDataSet, PointsFromTheCallerInAnotherWorkingSpace)
{
    // Points given as Lab of the set, worked in XYZ: the same result as in
    // the set's own space.
    const double black[10] = {20.0, 0.0, 0.0};
    const double white[10] = {90.0, 0.0, 5.0};
    DataSetPtr own = PaperSet();
    DataSetPtr xyz = PaperSet();
    ASSERT_EQ(GamutMapDataSet(own.get(), 16, 0, black, white, 0), 0);
    ASSERT_EQ(GamutMapDataSet(xyz.get(), 16, kColorXYZ, black, white, 0), 0);
    for (int32_t i = 0; i < own->patchCount; ++i) EXPECT_LT(MaxDifference(Patch(own.get(), i), Patch(xyz.get(), i)), 1e-9);
    // The set's own extremes are brought into the working space as well.
    DataSetPtr ownExtremes = PaperSet();
    DataSetPtr xyzExtremes = PaperSet();
    ASSERT_EQ(GamutMapDataSet(ownExtremes.get(), 2, 0, nullptr, nullptr, 0), 0);
    ASSERT_EQ(GamutMapDataSet(xyzExtremes.get(), 2, kColorXYZ, nullptr, nullptr, 0), 0);
    for (int32_t i = 0; i < own->patchCount; ++i)
        EXPECT_LT(MaxDifference(Patch(ownExtremes.get(), i), Patch(xyzExtremes.get(), i)), 1e-9);
}

TEST(GamutMapDataSet, MarksRecordClippingForCompositeKindsOnly)
{
    // Given a black lighter than two of the patches: those are clipped.
    const double black[10] = {20.0, 0.0, 0.0};
    const double white[10] = {95.0, 0.5, -3.0};
    for (int kind : {2, 6, 7, 9, 11, 15, 16, 19}) {
        SCOPED_TRACE(kind);
        DataSetPtr set = PaperSet();
        for (int32_t i = 0; i < set->patchCount; ++i) DataSetSetPatchMark(set.get(), i, int16_t(7 + i));
        ASSERT_EQ(GamutMapDataSet(set.get(), kind, 0, black, white, 0), 0);
        const bool composite = kind == 11 || kind == 15 || kind == 16 || kind == 19;
        for (int32_t i = 0; i < set->patchCount; ++i) {
            const bool darker = i == 0;
            const int16_t expected = composite ? int16_t(darker ? -1 : 0) : int16_t(7 + i);
            EXPECT_EQ(Mark(set.get(), i), expected) << "patch " << i;
        }
    }
}

TEST(GamutMapDataSet, SetsThatLeaveATransformationUndefinedStayUnchanged)
{
    // One patch, or all patches alike: the black is the white.
    for (DataSetPtr (*make)() : {+[] { return MakeSetOf(kColorLab, {{60.0, 10.0, 5.0}}); },
                                 +[] { return MakeSetOf(kColorLab, {{60.0, 10.0, 5.0}, {60.0, 10.0, 5.0}}); }}) {
        for (int kind : {4, 5, 6, 7, 11, 15, 16, 19}) {
            SCOPED_TRACE(kind);
            DataSetPtr set = make();
            DataSetPtr before(DataSetClone(set.get()));
            EXPECT_EQ(GamutMapDataSet(set.get(), kind, 0, nullptr, nullptr, 0), kStatusIllegalArgument);
            EXPECT_TRUE(SameValues(set.get(), before.get()));
        }
        // The scalings and the linear maps are defined there and map.
        for (int kind : {0, 1, 2, 9, 14}) {
            DataSetPtr set = make();
            EXPECT_EQ(GamutMapDataSet(set.get(), kind, 0, nullptr, nullptr, 0), 0) << kind;
            EXPECT_TRUE(Finite(Patch(set.get(), 0)));
        }
    }
}

TEST(GamutMapDataSet, ASetWithAValueThePointsCannotCarryStaysUnchanged)
{
    // Not finite or too large, in the darkest patch (the black point) or in
    // another: refused before a point is taken, the values left bit for bit.
    for (double bad : kUnusablePointValues) {
        for (int32_t patch : {0, 2}) {
            for (int kind : {0, 1, 2, 4, 9, 15}) {
                SCOPED_TRACE(testing::Message() << bad << ", patch " << patch << ", kind " << kind);
                DataSetPtr set = WithValue(PaperSet().get(), patch, 1, bad);
                DataSetPtr before(DataSetClone(set.get()));
                EXPECT_EQ(GamutMapDataSet(set.get(), kind, 0, nullptr, nullptr, 0), kStatusIllegalArgument);
                EXPECT_EQ(std::memcmp(set->values, before->values, sizeof(double) * 15), 0);
            }
        }
    }
}

TEST(GamutMapDataSet, UnreadableSetAnswersTheReadStatus)
{
    // Spectra do not fit a ten-value colour: no points, and the first read
    // ends the loop.
    DataSetPtr spectra = MakeSet(kColorSpkt, 3);
    EXPECT_EQ(GamutMapDataSet(spectra.get(), 2, 0, nullptr, nullptr, 0), 20107);
}

TEST(GamutMapDataSet, HeaderColourRequestsChromaPrecompression)
{
    DataSetPtr set = MakeSetOf(kColorLab, {{50.0, 30.0, 40.0}, {50.0, 6.0, 8.0}});
    set->headerColor.values[0] = 1.0;
    ASSERT_EQ(GamutMapDataSet(set.get(), 0, 0, nullptr, nullptr, 0), 0);
    EXPECT_LT(MaxDifference(Patch(set.get(), 0), Colour(kColorLab, 50.0, 24.0, 32.0)), 1e-9);
    EXPECT_LT(MaxDifference(Patch(set.get(), 1), Colour(kColorLab, 50.0, 6.0, 8.0)), 1e-9);
    // Only the low 32 bits of the value count.
    DataSetPtr high = MakeSetOf(kColorLab, {{50.0, 30.0, 40.0}});
    high->headerColor.values[0] = 4294967296.0;
    ASSERT_EQ(GamutMapDataSet(high.get(), 0, 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(Patch(high.get(), 0).values[1], 30.0);
}

// Kind 2 on measured paper is the ICC media-relative colorimetry: XYZ times
// D50 over the media white, computed here with LittleCMS's conversions.
TEST(GamutMapDataSet, RelativeWhiteOnMeasuredPaperIsMediaRelativeColorimetry)
{
    for (const char* path : {kMapSetFogra39, kTr002}) {
        DataSetPtr set = Load(path);
        if (set == nullptr) GTEST_SKIP() << path << " is missing";
        DataSetPtr before(DataSetClone(set.get()));
        const ColorValue paper = Patch(before.get(), DataSetGetExtremeIndex(before.get(), kExtremeLightest));
        ASSERT_EQ(GamutMapDataSet(set.get(), 2, 0, nullptr, nullptr, 0), 0);

        const cmsCIELab paperLab{paper.values[0], paper.values[1], paper.values[2]};
        cmsCIEXYZ media{};
        cmsLab2XYZ(cmsD50_XYZ(), &media, &paperLab);
        double worst = 0.0;
        for (int32_t i = 0; i < set->patchCount; ++i) {
            const ColorValue in = Patch(before.get(), i);
            const cmsCIELab lab{in.values[0], in.values[1], in.values[2]};
            cmsCIEXYZ xyz{};
            cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
            xyz.X *= cmsD50_XYZ()->X / media.X;
            xyz.Y *= cmsD50_XYZ()->Y / media.Y;
            xyz.Z *= cmsD50_XYZ()->Z / media.Z;
            cmsCIELab relative{};
            cmsXYZ2Lab(cmsD50_XYZ(), &relative, &xyz);
            worst = std::fmax(worst, MaxDifference(Patch(set.get(), i),
                                                   Colour(kColorLab, relative.L, relative.a, relative.b)));
        }
        std::printf("%s, relative white against LittleCMS: worst Lab difference %.2e\n", path, worst);
        // The colour kernel's Lab toe uses the classic rounded constants
        // (0.008856, 7.787), LittleCMS the exact ones: the darkest patches
        // differ by up to 2e-4, the others agree to rounding.
        EXPECT_LT(worst, 5e-4);
        // The paper itself becomes the connection-space white.
        EXPECT_LT(MaxDifference(Patch(set.get(), DataSetGetExtremeIndex(before.get(), kExtremeLightest)),
                                Colour(kColorLab, 100.0, 0.0, 0.0)),
                  1e-9);
    }
}

// The NB5 mappings on measured paper: the paper's darkest and lightest
// patches reach the ends of the lightness scale, and no patch is left with
// anything but a number.
TEST(GamutMapDataSet, PaperGreyOnMeasuredPaperSpansTheLightnessScale)
{
    for (const char* path : {kMapSetFogra39, kTr002}) {
        for (int kind : {11, 15, 16, 19}) {
            SCOPED_TRACE(testing::Message() << path << " kind " << kind);
            DataSetPtr set = Load(path);
            if (set == nullptr) GTEST_SKIP() << path << " is missing";
            const int32_t darkest = DataSetGetExtremeIndex(set.get(), kExtremeDarkest);
            const int32_t lightest = DataSetGetExtremeIndex(set.get(), kExtremeLightest);
            ASSERT_EQ(GamutMapDataSet(set.get(), kind, 0, nullptr, nullptr, 0), 0);
            EXPECT_NEAR(Patch(set.get(), darkest).values[0], 0.0, 1e-4);
            EXPECT_NEAR(Patch(set.get(), lightest).values[0], 100.0, 1e-6);
            for (int32_t i = 0; i < set->patchCount; ++i) ASSERT_TRUE(Finite(Patch(set.get(), i))) << i;
        }
    }
}

}  // namespace

namespace {

// Whether XYZ (white Y 100) is a colour light can have as far as its numbers
// show: no component below 0 (beyond rounding) and no X or Z without Y.
bool LooksReal(const ColorValue& xyz)
{
    const double X = xyz.values[0], Y = xyz.values[1], Z = xyz.values[2];
    if (X < -1e-9 || Y < -1e-9 || Z < -1e-9) return false;
    return Y > 1e-9 || (X <= 1e-9 && Z <= 1e-9);
}

// Every kind, both connection-space blacks, on two measured papers: every
// result is a colour light can have, the set's own black is black where the
// kind takes it to XYZ 0, and a composite kind marks what it had to move.
TEST(GamutMapDataSet, EveryKindGivesRealColoursOnMeasuredPaper)
{
    for (const char* path : {kMapSetFogra39, kTr002}) {
        DataSetPtr measured = Load(path);
        if (measured == nullptr) GTEST_SKIP() << path << " is missing";
        const int32_t darkest = DataSetGetExtremeIndex(measured.get(), kExtremeDarkest);
        for (int kind : {0, 1, 2, 4, 5, 6, 7, 9, 11, 14, 15, 16, 19}) {
            for (uint8_t flag : {0, 1}) {
                SCOPED_TRACE(testing::Message() << path << " kind " << kind << " flag " << int(flag));
                DataSetPtr set(DataSetClone(measured.get()));
                ASSERT_EQ(GamutMapDataSet(set.get(), kind, 0, nullptr, nullptr, flag), 0);
                int unreal = 0;
                for (int32_t i = 0; i < set->patchCount; ++i) {
                    const ColorValue xyz = In(Patch(set.get(), i), kColorXYZ);
                    if (!LooksReal(xyz) && ++unreal <= 3)
                        ADD_FAILURE() << "patch " << i << ": XYZ " << xyz.values[0] << " " << xyz.values[1] << " "
                                      << xyz.values[2];
                }
                EXPECT_EQ(unreal, 0);
                const bool blackToZero = (kind >= 4 && kind <= 7) || kind == 9 ||
                                         (flag == 0 && (kind == 11 || kind == 15 || kind == 16 || kind == 19));
                // The version-4 black's lightness is taken as 3.1373: on the
                // version-2 scale the black keeps up to 7e-4.
                if (blackToZero)
                    EXPECT_LT(MaxDifference(Patch(set.get(), darkest), Colour(kColorLab, 0.0, 0.0, 0.0)), 1e-3);
            }
        }
    }
}

// The colours the paper-grey kinds made of TR002 before: its darkest patch
// (30.48/3.00/-4.77, darker than the set's black in Y only) became L 0 with
// a/b 4.55/-23.35; patch 19 (38.95/-0.41/14.30) XYZ 3.68/3.89/-1.09; the
// set's own black 30.86/0.49/0.29 under kind 15 L 0 with a/b 3.72/2.36.
TEST(GamutMapDataSet, PaperGreyOnTr002KeepsBlackBlackAndMarksWhatItMoved)
{
    DataSetPtr measured = Load(kTr002);
    if (measured == nullptr) GTEST_SKIP() << kTr002 << " is missing";
    const int32_t black = DataSetGetExtremeIndex(measured.get(), kExtremeDarkest);
    ASSERT_LT(MaxDifference(Patch(measured.get(), black), Colour(kColorLab, 30.86, 0.49, 0.29)), 0.01);
    ASSERT_LT(MaxDifference(Patch(measured.get(), 20), Colour(kColorLab, 30.48, 3.00, -4.77)), 0.01);
    ASSERT_LT(MaxDifference(Patch(measured.get(), 19), Colour(kColorLab, 38.95, -0.41, 14.30)), 0.01);
    for (int kind : {4, 6, 15, 16}) {
        SCOPED_TRACE(kind);
        DataSetPtr set(DataSetClone(measured.get()));
        ASSERT_EQ(GamutMapDataSet(set.get(), kind, 0, nullptr, nullptr, 0), 0);
        EXPECT_LT(MaxDifference(Patch(set.get(), 20), Colour(kColorLab, 0.0, 0.0, 0.0)), 1e-3);
        EXPECT_LT(MaxDifference(Patch(set.get(), black), Colour(kColorLab, 0.0, 0.0, 0.0)), 1e-3);
        const ColorValue nineteen = In(Patch(set.get(), 19), kColorXYZ);
        EXPECT_TRUE(LooksReal(nineteen)) << nineteen.values[2];
        if (kind >= 15) {
            // Composite kinds record it: patch 19 had to move. Kind 16 keeps
            // the black's own tint and maps it exactly; kind 15 maps a
            // neutral black, so the measured one keeps X and Z without Y
            // and is brought onto black, far enough to count.
            EXPECT_EQ(Mark(set.get(), 19), -1);
            EXPECT_EQ(Mark(set.get(), black), kind == 16 ? 0 : -1);
        }
    }
}

// Bringing results onto the real colours moves only results beyond them:
// colours that came out real before keep their results (the numbers these
// kinds gave before results were brought onto the real colours). The NB4
// neutral-grey kinds built their black scaling on their own black taken
// through the curves, which the real-colour step turned from 0/6.88/-7.28
// into 0/0/0, and every colour shifted (FOGRA39L 1403 by 1.56); the NB5
// kinds brought their first step's result onto the real colours, which
// changed results the later steps made real (TR002 patch 21 by 18.7).
TEST(GamutMapDataSet, ResultsWithinTheRealColoursKeepTheirValues)
{
    const struct {
        const char* path;
        int kind;
        uint8_t flag;
        int32_t patch;  // from 1
        double expected[3];
    } cases[] = {
        {kMapSetFogra39, 5, 0, 1403, {7.202293936, 0.598943381, -1.766698903}},
        {kMapSetFogra39, 7, 0, 1195, {7.888109709, 0.097043491, 1.195724615}},
        {kMapSetFogra39, 7, 1, 1404, {7.333156539, 0.767095285, -1.511822846}},
        {kTr002, 5, 0, 892, {6.485246657, 3.753576799, -2.107603571}},
        {kTr002, 7, 0, 892, {6.485246657, 3.753576799, -2.107603571}},
        {kTr002, 7, 1, 892, {6.462722747, 3.740540251, -2.100283653}},
        {kTr002, 15, 1, 21, {2.096912939, 22.590528034, -31.193670809}},
        {kTr002, 19, 0, 23, {9.667291709, 20.233494168, 11.997659322}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " kind " << c.kind << " flag " << int(c.flag) << " patch "
                                        << c.patch);
        DataSetPtr set = Load(c.path);
        if (set == nullptr) GTEST_SKIP() << c.path << " is missing";
        ASSERT_EQ(GamutMapDataSet(set.get(), c.kind, 0, nullptr, nullptr, c.flag), 0);
        EXPECT_LT(MaxDifference(Patch(set.get(), c.patch - 1), Colour(kColorLab, c.expected[0], c.expected[1],
                                                                        c.expected[2])),
                  1e-6);
    }
}

}  // namespace
