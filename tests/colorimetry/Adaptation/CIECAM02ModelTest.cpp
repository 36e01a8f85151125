// The CIECAM02 model against the published worked examples, its own white,
// the toe below cone response 20 and forward-inverse round trips under every
// set of viewing conditions used here.
#include "colorimetry/Adaptation/CIECAM02Model.h"
#include "colorimetry/Adaptation/CIECAM02Tables.h"
#include "colorimetry/Spaces/ColorMatrix3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of the worked-example file: inputs, then the published J, C, h, M.
struct WorkedExample {
    double xyz[3];
    CIECAM02Conditions conditions;
    double J, C, h, M;
};

// Degree of adaptation by the CIE formula (the model itself fixes D = 1; the
// published examples use this one).
double CieDegreeOfAdaptation(double F, double LA)
{
    return F * (1.0 - (1.0 / 3.6) * std::exp((-LA - 42.0) / 92.0));
}

std::vector<WorkedExample> LoadWorkedExamples()
{
    std::ifstream in(VANTARIS_DATA_DIR "/ciecam02_worked_examples.txt");
    std::vector<WorkedExample> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        for (char& ch : line)
            if (ch == '|') ch = ' ';
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        WorkedExample row{};
        CIECAM02Conditions& v = row.conditions;
        double Q, s, H;
        fields >> row.xyz[0] >> row.xyz[1] >> row.xyz[2] >> v.white[0] >> v.white[1] >> v.white[2] >>
            v.LA >> v.Yb >> v.F >> v.c >> v.Nc >> row.J >> row.C >> row.h >> Q >> row.M >> s >> H;
        if (!fields) continue;
        v.D = CieDegreeOfAdaptation(v.F, v.LA);
        rows.push_back(row);
    }
    return rows;
}

TEST(CIECAM02Model, LightColourMatchesPublishedExample)
{
    // Fairchild's test case 2: every adapted cone response is above 20, so the
    // toe does not act. The model's fixed HPE x CAT02^-1 products differ from
    // the exact ones by up to 1.5e-5 (first row), which moves M by 0.0019,
    // C by 0.0022, h by 0.0006 degrees and J by 5e-5 against the published
    // values (with the exact products the same code agrees to 2e-5).
    const std::vector<WorkedExample> rows = LoadWorkedExamples();
    ASSERT_EQ(rows.size(), 4u);
    const WorkedExample& light = rows[3];
    const CIECAM02Model model(light.conditions);
    double jmh[3];
    model.XYZToJMh(light.xyz, jmh);
    EXPECT_NEAR(jmh[0], light.J, 1e-4);
    EXPECT_NEAR(jmh[1], light.M, 2.5e-3);
    EXPECT_NEAR(jmh[2], light.h, 1e-3);
    EXPECT_NEAR(jmh[1] / std::pow(model.LuminanceAdaptation(), 0.25), light.C, 3e-3);
}

TEST(CIECAM02Model, ToeMovesDarkExamplesOnlySlightly)
{
    // In the CIE 159 examples (rows 0 and 1) and Fairchild's grey (row 2) an
    // adapted cone response lies just below 20 (19.4 to 19.99), where the toe
    // replaces v by 0.9625 v + 0.75 (at most 0.023 of response). Measured
    // against the published values: row 0 J +0.014, M -0.084, h -0.007;
    // row 1 J +0.004, M -0.018, h -0.006; row 2 J +0.0002, M +0.0013 (the
    // hue of that near-grey is not compared: it turns freely).
    const std::vector<WorkedExample> rows = LoadWorkedExamples();
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CIECAM02Model model(rows[i].conditions);
        double jmh[3];
        model.XYZToJMh(rows[i].xyz, jmh);
        EXPECT_NEAR(jmh[0], rows[i].J, 0.02);
        EXPECT_NEAR(jmh[1], rows[i].M, 0.1);
        if (i < 2) {
            EXPECT_NEAR(jmh[2], rows[i].h, 0.01);
        }
    }
}

// The stimulus whose adapted cone responses, after the toe, are the plain
// CIE 159 responses of xyz: each response below 20 is taken back through the
// toe's line first.
void UndoToeOnStimulus(const CIECAM02Conditions& v, const double* xyz, double* out)
{
    double rgbw[3], rgb[3];
    ColorMul3(kCIECAM02Cat02, v.white, rgbw);
    ColorMul3(kCIECAM02Cat02, xyz, rgb);
    for (int i = 0; i < 3; ++i) {
        const double d = v.white[1] * v.D / rgbw[i] + 1.0 - v.D;
        double adapted = d * rgb[i];
        if (adapted < 20.0) adapted = (adapted - 0.75) / 0.9625;
        rgb[i] = adapted / d;
    }
    ColorMul3(kCIECAM02Cat02Inverse, rgb, out);
}

TEST(CIECAM02Model, WorkedExamplesAgreeOnceTheToeIsTakenOut)
{
    // Every step but the toe follows CIE 159:2004: with the toe's effect taken
    // out of the stimulus, the dark examples (adapted responses 19.4 to 19.99)
    // give the published J, C, h and M to the precision of the light one.
    // Their remaining difference without this step (ToeMovesDarkExamples...)
    // is the toe's alone.
    const std::vector<WorkedExample> rows = LoadWorkedExamples();
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CIECAM02Model model(rows[i].conditions);
        double stimulus[3], jmh[3];
        UndoToeOnStimulus(rows[i].conditions, rows[i].xyz, stimulus);
        model.XYZToJMh(stimulus, jmh);
        // Row 2 is a near grey (M 0.11): there the fixed HPE x CAT02^-1
        // products move a and b, and so M and C, by 0.003; its hue turns freely.
        const double colourfulness = i == 2 ? 4e-3 : 2.5e-3;
        EXPECT_NEAR(jmh[0], rows[i].J, 1e-4);
        EXPECT_NEAR(jmh[1], rows[i].M, colourfulness);
        EXPECT_NEAR(jmh[1] / std::pow(model.LuminanceAdaptation(), 0.25), rows[i].C, colourfulness + 5e-4);
        if (i != 2) {
            EXPECT_NEAR(jmh[2], rows[i].h, 1e-3);
        }
    }
}

TEST(CIECAM02Model, DefaultWhiteHasFullLightnessAndNoColourfulness)
{
    const double white[3] = {96.42, 100.0, 82.49};
    double jmh[3];
    CIECAM02DefaultModel().XYZToJMh(white, jmh);
    EXPECT_NEAR(jmh[0], 100.0, 1e-9);
    EXPECT_NEAR(jmh[1], 0.0, 1e-6);
    EXPECT_NEAR(CIECAM02DefaultModel().GreyJ(100.0), CIECAM02Model().GreyJ(100.0), 0.0);
}

TEST(CIECAM02Model, InverseRaisesLightnessToFloor)
{
    const CIECAM02Model& model = CIECAM02DefaultModel();
    double atZero[3], atFloor[3];
    model.JMhToXYZ(0.0, 5.0, 120.0, atZero);
    model.JMhToXYZ(0.01, 5.0, 120.0, atFloor);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(atZero[i], atFloor[i]);
}

// The smallest adapted CAT02 response of a stimulus: below -0.519 the toe's
// floor of 0.25 applies and the forward step cannot be undone.
double SmallestAdaptedResponse(const CIECAM02Conditions& v, const double* xyz)
{
    static const double cat02[9] = {0.7328, 0.4296, -0.1624, -0.7036, 1.6975,
                                    0.0061, 0.0030, 0.0136, 0.9834};
    double smallest = 1e300;
    for (int r = 0; r < 3; ++r) {
        const double* row = cat02 + 3 * r;
        const double white = row[0] * v.white[0] + row[1] * v.white[1] + row[2] * v.white[2];
        const double d = v.white[1] * v.D / white + 1.0 - v.D;
        smallest = std::min(smallest, d * (row[0] * xyz[0] + row[1] * xyz[1] + row[2] * xyz[2]));
    }
    return smallest;
}

// Forward then inverse over a lattice of XYZ stimuli, including the dark
// range where the toe acts and stimuli whose cone responses are negative.
void ExpectRoundTrips(const CIECAM02Model& model)
{
    int checked = 0;
    for (double x = 0.5; x <= 120.0; x += 9.5)
        for (double y = 0.5; y <= 110.0; y += 9.5)
            for (double z = 0.5; z <= 120.0; z += 9.5) {
                const double xyz[3] = {x, y, z};
                double jmh[3], back[3];
                model.XYZToJMh(xyz, jmh);
                if (jmh[0] < 0.01 || SmallestAdaptedResponse(model.Conditions(), xyz) < -0.519)
                    continue;
                model.JMhToXYZ(jmh[0], jmh[1], jmh[2], back);
                for (int i = 0; i < 3; ++i)
                    ASSERT_NEAR(back[i], xyz[i], 1e-7 * (1 + xyz[i])) << x << " " << y << " " << z;
                ++checked;
            }
    EXPECT_GT(checked, 1500);
}

TEST(CIECAM02Model, ForwardThenInverseRestoresXYZ)
{
    ExpectRoundTrips(CIECAM02DefaultModel());
    for (const WorkedExample& row : LoadWorkedExamples()) ExpectRoundTrips(CIECAM02Model(row.conditions));
}

TEST(CIECAM02Model, NegativeHpeResponseRoundTrips)
{
    // The toe keeps every adapted CAT02 response at 0.25 or more, so only the
    // HPE blue response can turn negative: a red-yellow stimulus with a
    // slightly negative Z (adapted blue -0.43, still above the toe's floor)
    // gives B' = -0.79. Then B'a = 0.1 - 400 r / (27.13 + r), and the inverse
    // restores the stimulus.
    const double stimulus[3] = {100.0, 60.0, -1.5};
    const CIECAM02Model& model = CIECAM02DefaultModel();
    double jmh[3], back[3];
    model.XYZToJMh(stimulus, jmh);
    model.JMhToXYZ(jmh[0], jmh[1], jmh[2], back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], stimulus[i], 1e-9);
}

}  // namespace
