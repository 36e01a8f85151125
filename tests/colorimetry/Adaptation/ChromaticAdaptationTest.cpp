// Chromatic adaptation: whites map onto whites for every kind, the way back
// undoes the way there, Bradford agrees with LittleCMS 2 and CAT02 with the
// CAT02 inside LittleCMS's CIECAM02; the object's states, limits and
// recomputation, and the adaptation of one colour between codes.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <random>
#include <vector>

#include "colorimetry/Adaptation/ChromaticAdaptation.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"

namespace {

const AdaptationKind kAllKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};

struct White {
    double xyz[3];
};
const White kD65 = {{95.04, 100.0, 108.89}};
const White kD50 = {{96.42, 100.0, 82.49}};
const White kA = {{109.85, 100.0, 35.58}};

// The matrix of a kind between two whites (copies, as the whites change).
std::vector<double> Matrix(AdaptationKind kind, White source, White destination, double degree = 1.0,
                           StatusCode* status = nullptr)
{
    ChromaticAdaptation adaptation;
    const StatusCode result = adaptation.SetAdaptation(kind, source.xyz, destination.xyz, degree);
    if (status) *status = result;
    std::vector<double> m(9);
    adaptation.GetMatrix(m.data());
    return m;
}

void ExpectMatrixNear(const std::vector<double>& a, const double* b, double tolerance)
{
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << k;
}

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

std::vector<std::array<double, 3>> RandomColours(int count)
{
    std::mt19937 engine(424242);
    std::uniform_real_distribution<double> unit(5.0, 95.0);
    std::vector<std::array<double, 3>> colours;
    for (int k = 0; k < count; ++k) colours.push_back({unit(engine), unit(engine), unit(engine)});
    return colours;
}

}  // namespace

TEST(ChromaticAdaptation, ConeMatricesAndTheirExactInverses)
{
    // The Sharp matrix is deliberately this system's own and not the published
    // one (1.8006 and third row 0.0297, -0.0315, 1.0018): results must follow
    // the matrix below.
    const double sharp[9] = {1.2694, -0.0988, -0.1706, -0.8364, 1.8007, 0.0357, 0.0297, 0.0357, 1.0018};
    const double bradford[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
    const double cmc[9] = {0.7982, 0.3389, -0.1371, -0.5918, 1.5512, 0.0406, 0.0008, 0.0239, 0.9753};
    const double hpe[9] = {0.3897, 0.6890, -0.0787, -0.2298, 1.1834, 0.0464, 0, 0, 1};
    const double cat02[9] = {0.7328, 0.4296, -0.1624, -0.7036, 1.6975, 0.0061, 0.0030, 0.0136, 0.9834};
    const struct {
        AdaptationKind kind;
        const double* m;
    } cases[] = {{2, sharp}, {3, bradford}, {4, cmc}, {5, hpe}, {6, kIdentity}, {0, cat02}, {1, cat02}, {9, cat02}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const double* m = AdaptationConeMatrix(c.kind);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(m[k], c.m[k]);
        double product[9];
        NumMatMultiply(3, m, AdaptationConeMatrixInverse(c.kind), product);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(product[k], kIdentity[k], 1e-15);
    }
}

TEST(ChromaticAdaptation, SourceWhiteMapsOntoDestinationWhiteAndBack)
{
    const auto colours = RandomColours(50);
    for (AdaptationKind kind : kAllKinds) {
        for (const auto& [from, to] : {std::pair{kD65, kD50}, std::pair{kA, kD65}, std::pair{kD50, kA}}) {
            SCOPED_TRACE(kind);
            White s = from, d = to;
            ChromaticAdaptation forward, backward;
            ASSERT_EQ(forward.SetAdaptation(kind, s.xyz, d.xyz, 1.0), 0);
            White s2 = from, d2 = to;
            ASSERT_EQ(backward.SetAdaptation(kind, d2.xyz, s2.xyz, 1.0), 0);
            double out[3];
            ASSERT_EQ(forward.Apply(from.xyz, out), 0);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], to.xyz[c], 1e-10);
            for (const auto& colour : colours) {
                double there[3], back[3];
                forward.Apply(colour.data(), there);
                backward.Apply(there, back);
                for (int c = 0; c < 3; ++c) ASSERT_NEAR(back[c], colour[c], 1e-10);
            }
        }
    }
}

TEST(ChromaticAdaptation, IdentityCasesAndXYZScaling)
{
    for (AdaptationKind kind : kAllKinds) {
        SCOPED_TRACE(kind);
        ExpectMatrixNear(Matrix(kind, kD65, kD65), kIdentity, 1e-14);
        ExpectMatrixNear(Matrix(kind, kA, kD50, 0.0), kIdentity, 1e-14);
    }
    const double scaling[9] = {96.42 / 95.04, 0, 0, 0, 1, 0, 0, 0, 82.49 / 108.89};
    ExpectMatrixNear(Matrix(kAdaptationXYZScaling, kD65, kD50), scaling, 1e-15);
    // Kinds other than 2 to 6 are all CAT02.
    const std::vector<double> cat02 = Matrix(0, kD65, kD50);
    for (AdaptationKind kind : {1, 7, -1, 1000}) ExpectMatrixNear(Matrix(kind, kD65, kD50), cat02.data(), 0.0);
    // A partial degree lies between none and full adaptation.
    const std::vector<double> half = Matrix(3, kD65, kD50, 0.5);
    const std::vector<double> full = Matrix(3, kD65, kD50);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(half[k], 0.5 * (full[k] + kIdentity[k]), 1e-12);
}

TEST(ChromaticAdaptation, BradfordAgreesWithLittleCms)
{
    for (const auto& [from, to] : {std::pair{kD65, kD50}, std::pair{kA, kD50}, std::pair{kD50, kA}}) {
        White s = from, d = to;
        ChromaticAdaptation adaptation;
        ASSERT_EQ(adaptation.SetAdaptation(kAdaptationBradford, s.xyz, d.xyz, 1.0), 0);
        const cmsCIEXYZ source = {from.xyz[0] / 100, from.xyz[1] / 100, from.xyz[2] / 100};
        const cmsCIEXYZ destination = {to.xyz[0] / 100, to.xyz[1] / 100, to.xyz[2] / 100};
        for (const auto& colour : RandomColours(200)) {
            double ours[3];
            adaptation.Apply(colour.data(), ours);
            const cmsCIEXYZ value = {colour[0] / 100, colour[1] / 100, colour[2] / 100};
            cmsCIEXYZ theirs;
            ASSERT_TRUE(cmsAdaptToIlluminant(&theirs, &source, &destination, &value));
            EXPECT_NEAR(ours[0], theirs.X * 100, 1e-9);
            EXPECT_NEAR(ours[1], theirs.Y * 100, 1e-9);
            EXPECT_NEAR(ours[2], theirs.Z * 100, 1e-9);
        }
    }
}

TEST(ChromaticAdaptation, Cat02FollowsItsPublishedDefinition)
{
    // CIE 159: RGB = M_CAT02 XYZ; adapted R_c = (Y_w D / R_w + 1 - D) R with
    // D = 1; the corresponding colour under the second white has the same
    // R_c: R' = R_c R'_w / Y'_w, XYZ' = M_CAT02^-1 RGB'.
    const double m[9] = {0.7328, 0.4296, -0.1624, -0.7036, 1.6975, 0.0061, 0.0030, 0.0136, 0.9834};
    double inverse[9];
    ASSERT_EQ(NumMatInvert3(m, inverse), 0);
    double rgbW[3], rgbW2[3];
    NumMatMulVec(3, m, kD65.xyz, rgbW);
    NumMatMulVec(3, m, kD50.xyz, rgbW2);
    White s = kD65, d = kD50;
    ChromaticAdaptation adaptation;
    ASSERT_EQ(adaptation.SetAdaptation(kAdaptationCAT02, s.xyz, d.xyz, 1.0), 0);
    for (const auto& colour : RandomColours(200)) {
        double rgb[3], corresponding[3], ours[3];
        NumMatMulVec(3, m, colour.data(), rgb);
        for (int c = 0; c < 3; ++c) rgb[c] = (100.0 / rgbW[c]) * rgb[c] * rgbW2[c] / 100.0;
        NumMatMulVec(3, inverse, rgb, corresponding);
        adaptation.Apply(colour.data(), ours);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(ours[c], corresponding[c], 1e-10);
    }
}

TEST(ChromaticAdaptation, Cat02AgreesWithTheCat02OfLittleCmsCiecam02)
{
    // CIECAM02 with full adaptation (D = 1) and equal surround and background
    // for both whites: forward under D65, back under D50 gives the CAT02
    // corresponding colour. LittleCMS's model carries its inverse matrices to
    // six decimals: its own round trip under one white is off by up to 1.5e-3
    // (measured), so that is the tolerance here; another kind (Bradford, say)
    // is off by 0.1 and more.
    auto model = [](const White& white) {
        cmsViewingConditions conditions{};
        conditions.whitePoint = {white.xyz[0], white.xyz[1], white.xyz[2]};
        conditions.Yb = 20.0;
        conditions.La = 64.0;
        conditions.surround = AVG_SURROUND;
        conditions.D_value = 1.0;
        return cmsCIECAM02Init(nullptr, &conditions);
    };
    cmsHANDLE d65 = model(kD65), d50 = model(kD50);
    ASSERT_NE(d65, nullptr);
    ASSERT_NE(d50, nullptr);
    White s = kD65, d = kD50;
    ChromaticAdaptation adaptation;
    ASSERT_EQ(adaptation.SetAdaptation(kAdaptationCAT02, s.xyz, d.xyz, 1.0), 0);
    for (const auto& colour : RandomColours(200)) {
        double ours[3];
        adaptation.Apply(colour.data(), ours);
        const cmsCIEXYZ in = {colour[0], colour[1], colour[2]};
        cmsJCh jch;
        cmsCIEXYZ theirs;
        cmsCIECAM02Forward(d65, &in, &jch);
        cmsCIECAM02Reverse(d50, &jch, &theirs);
        EXPECT_NEAR(ours[0], theirs.X, 3e-3);
        EXPECT_NEAR(ours[1], theirs.Y, 3e-3);
        EXPECT_NEAR(ours[2], theirs.Z, 3e-3);
    }
    cmsCIECAM02Done(d65);
    cmsCIECAM02Done(d50);
}

TEST(ChromaticAdaptation, WhitesAreNormalisedAndLimited)
{
    // A white with Y = 50 is normalised in place, and gives the same matrix.
    White half = {{95.04, 50.0, 108.89}}, d = kD50;
    ChromaticAdaptation adaptation;
    ASSERT_EQ(adaptation.SetAdaptation(3, half.xyz, d.xyz, 1.0), 0);
    EXPECT_DOUBLE_EQ(half.xyz[0], 190.08);
    EXPECT_EQ(half.xyz[1], 100.0);
    EXPECT_DOUBLE_EQ(half.xyz[2], 217.78);
    double m[9];
    adaptation.GetMatrix(m);
    ExpectMatrixNear(Matrix(3, {{190.08, 100.0, 217.78}}, kD50), m, 1e-15);

    // A component above 500 is scaled down to 500: the matrix is computed from
    // the scaled white, and 20701 reported.
    White big = {{600.0, 100.0, 100.0}};
    d = kD50;
    EXPECT_EQ(adaptation.SetAdaptation(0, big.xyz, d.xyz, 1.0), kStatusColorError);
    EXPECT_EQ(big.xyz[0], 500.0);
    EXPECT_NEAR(big.xyz[1], 83.333333333, 1e-8);
    EXPECT_NEAR(big.xyz[2], 83.333333333, 1e-8);
    adaptation.GetMatrix(m);
    ExpectMatrixNear(Matrix(0, big, kD50), m, 1e-15);
    double out[3];
    EXPECT_EQ(adaptation.Apply(big.xyz, out), 0);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], kD50.xyz[c], 1e-10);

    // Y = 0 changes nothing, not even the whites.
    White dark = {{10.0, 0.0, 10.0}};
    d = {{1.0, 50.0, 1.0}};
    EXPECT_EQ(adaptation.SetAdaptation(0, dark.xyz, d.xyz, 1.0), kStatusColorError);
    EXPECT_EQ(dark.xyz[0], 10.0);
    EXPECT_EQ(d.xyz[1], 50.0);
    double unchanged[9];
    adaptation.GetMatrix(unchanged);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(unchanged[k], m[k]);
    // A source white whose cone responses have a zero product (XYZ scaling of
    // a white without Z) is refused too.
    White noZ = {{90.0, 100.0, 0.0}};
    d = kD50;
    EXPECT_EQ(adaptation.SetAdaptation(6, noZ.xyz, d.xyz, 1.0), kStatusColorError);
    adaptation.GetMatrix(unchanged);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(unchanged[k], m[k]);
}

TEST(ChromaticAdaptation, MatrixGoesOutOfDateWithANewIlluminant)
{
    ChromaticAdaptation adaptation;
    const double colour[3] = {20, 30, 40};
    double out[3];
    EXPECT_EQ(adaptation.Apply(colour, out), 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out[c], colour[c]);

    Spectrum a;
    ASSERT_EQ(SpectrumPlanck(&a, 2856), 0);
    adaptation.SetIlluminant(a);
    EXPECT_EQ(adaptation.Apply(colour, out), kStatusNoObject);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out[c], colour[c]) << "the product is formed all the same";
    double m[9];
    ASSERT_EQ(adaptation.GetMatrix(m), 0);
    EXPECT_EQ(adaptation.Apply(colour, out), 0);

    // The recomputed matrix is CAT02 from the illuminant's white to D50.
    double white[3];
    SpectrumWhiteXYZ(&a, nullptr, white);
    ExpectMatrixNear(Matrix(0, {{white[0], white[1], white[2]}}, kD50), m, 1e-12);

    // ApplyToSpectrum recomputes as well: a perfect reflector under the
    // illuminant lands on the destination white.
    adaptation.SetIlluminant(a);
    Spectrum ones;
    ones.fill(1.0);
    ASSERT_EQ(adaptation.ApplyToSpectrum(&ones, out), 0);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], kD50.xyz[c], 1e-10);
    EXPECT_EQ(adaptation.Apply(colour, out), 0);
}

TEST(ChromaticAdaptation, RecomputationKeepsTheChosenKindAndDegree)
{
    // The kind (and degree) chosen last are kept when a new illuminant makes
    // the object recompute its matrix, rather than falling back to CAT02.
    ChromaticAdaptation adaptation;
    White s = kD65, d = kD65;
    ASSERT_EQ(adaptation.SetAdaptation(kAdaptationBradford, s.xyz, d.xyz, 0.8), 0);
    Spectrum a;
    SpectrumPlanck(&a, 2856);
    adaptation.SetObserver(&kObserver10Degree);
    adaptation.SetIlluminant(a);
    double m[9], white[3];
    ASSERT_EQ(adaptation.GetMatrix(m), 0);
    SpectrumWhiteXYZ(&a, &kObserver10Degree, white);
    ExpectMatrixNear(Matrix(kAdaptationBradford, {{white[0], white[1], white[2]}}, kD65, 0.8), m, 1e-12);

    // Reset goes back to CAT02 between D50 whites.
    adaptation.Reset();
    adaptation.SetIlluminant(a);
    adaptation.GetMatrix(m);
    SpectrumWhiteXYZ(&a, nullptr, white);
    ExpectMatrixNear(Matrix(kAdaptationCAT02, {{white[0], white[1], white[2]}}, kD50), m, 1e-12);
}

TEST(ColorAdaptChromatic, LabBetweenWhites)
{
    for (AdaptationKind kind : kAllKinds) {
        SCOPED_TRACE(kind);
        // Both whites D50: the colour comes back unchanged.
        for (ColorDataType code : {kColorLab, kColorLCh, kColorXYZ}) {
            double colour[3] = {55.0, 30.0, -20.0}, out[3];
            if (code == kColorLCh) colour[2] = 140.0;
            const double original[3] = {colour[0], colour[1], colour[2]};
            White s = kD50, d = kD50;
            ASSERT_EQ(ColorAdaptChromatic(code, code, s.xyz, d.xyz, colour, out, kind), 0);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], original[c], 1e-9);
        }
        // The white of the source is read relative to the source white and
        // lands on the white of the destination: Lab 100/0/0 either way.
        double white[3] = {100.0, 0.0, 0.0}, out[3];
        White s = kD65, d = kA;
        ASSERT_EQ(ColorAdaptChromatic(kColorLab, kColorLab, s.xyz, d.xyz, white, out, kind), 0);
        EXPECT_NEAR(out[0], 100.0, 1e-9);
        EXPECT_NEAR(out[1], 0.0, 1e-9);
        EXPECT_NEAR(out[2], 0.0, 1e-9);
    }
    // XYZ to XYZ is the plain matrix; a white with Y = 0 is refused.
    double colour[3] = {30.0, 40.0, 50.0}, out[3], expected[3];
    White s = kD65, d = kD50;
    ChromaticAdaptation adaptation;
    adaptation.SetAdaptation(kAdaptationBradford, s.xyz, d.xyz, 1.0);
    adaptation.Apply(colour, expected);
    s = kD65;
    ASSERT_EQ(ColorAdaptChromatic(kColorXYZ, kColorXYZ, s.xyz, d.xyz, colour, out, kAdaptationBradford), 0);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], expected[c], 1e-12);
    White zero = {{0, 0, 0}};
    EXPECT_EQ(ColorAdaptChromatic(kColorXYZ, kColorXYZ, zero.xyz, d.xyz, colour, out, 0), kStatusColorError);
}

TEST(ColorAdaptChromatic, WhitesOnEitherScaleGiveTheSameColour)
{
    // Whites on the 0..1 scale are normalised on both sides: Lab 41.5/30.2/20.1
    // adapted D65 to D50 must not depend on the scale the whites came in.
    for (AdaptationKind kind : {kAdaptationBradford, kAdaptationCAT02, kAdaptationXYZScaling}) {
        SCOPED_TRACE(kind);
        for (ColorDataType code : {kColorLab, kColorLCh, kColorLChu}) {
            double reference[3], scaled[3];
            double lab[3] = {41.5, 30.2, 20.1};
            ColorConvertCIE(kColorLab, lab, code, lab);
            double colour[3] = {lab[0], lab[1], lab[2]};
            White s = kD65, d = kD50;
            ASSERT_EQ(ColorAdaptChromatic(code, code, s.xyz, d.xyz, colour, reference, kind), 0);
            White s1 = {{0.9504, 1.0, 1.0889}}, d1 = {{0.9642, 1.0, 0.8249}};
            double colour1[3] = {lab[0], lab[1], lab[2]};
            ASSERT_EQ(ColorAdaptChromatic(code, code, s1.xyz, d1.xyz, colour1, scaled, kind), 0);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(scaled[c], reference[c], 1e-9);
            EXPECT_GT(reference[0], 40.0);  // not the 1.12 of a white taken as passed
        }
    }
}
