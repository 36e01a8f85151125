// Tristimulus integration: the perfect white, ArgyllCMS's spec2cie on the
// same spectra, illuminants and observers, the absolute scale, the white of
// an emission, and the small spectrum helpers.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "support/ArgyllSpec2cie.h"

namespace {

Spectrum FlatSpectrum(double value)
{
    Spectrum s;
    s.fill(value);
    return s;
}

// A column of data/illuminants_10nm.txt (nm, D50, D50u, D55, D65, D70, D75,
// A, C, E) or of another table of the same shape.
Spectrum PublishedIlluminant(const std::string& name,
                             const std::string& file = "illuminants_10nm.txt")
{
    std::ifstream in(std::string(VANTARIS_DATA_DIR) + "/" + file);
    std::string line;
    std::getline(in, line);
    std::istringstream header(line.substr(1));
    std::vector<std::string> names{std::istream_iterator<std::string>(header), {}};
    const size_t column = std::find(names.begin(), names.end(), name) - names.begin();
    Spectrum s{};
    for (int i = 0; i < kSpectrumBands && std::getline(in, line); ++i) {
        std::istringstream row(line);
        std::vector<std::string> cells{std::istream_iterator<std::string>(row), {}};
        s[i] = ParseNumber(cells.at(column));
    }
    return s;
}

// Smooth random reflectances: a level and four cosine terms, kept in 0..1.
std::vector<Spectrum> SmoothSpectra(int count)
{
    std::mt19937 engine(20240715);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<Spectrum> spectra;
    for (int k = 0; k < count; ++k) {
        double a[4];
        for (double& term : a) term = unit(engine);
        const double level = 0.45 + 0.25 * unit(engine);
        Spectrum s;
        for (int i = 0; i < kSpectrumBands; ++i) {
            double v = level;
            for (int m = 0; m < 4; ++m) v += 0.3 * a[m] * std::cos(M_PI * (m + 1) * i / 35.0);
            s[i] = std::clamp(v, 0.0, 1.0);
        }
        spectra.push_back(s);
    }
    return spectra;
}

}  // namespace

TEST(SpectrumToXYZ, PerfectWhiteGivesTheD50WhiteWithYExactly100)
{
    const Spectrum white = FlatSpectrum(1.0);
    double xyz[3], whiteXYZ[3];
    ASSERT_EQ(SpectrumToXYZ(&white, nullptr, nullptr, xyz, whiteXYZ), 0);
    EXPECT_EQ(xyz[1], 100.0);
    EXPECT_EQ(whiteXYZ[1], 100.0);
    // The white table's D50 Z (82.49) is rounded differently from the D50
    // spectrum's own white (82.57); X and Y agree closely.
    const double* d50 = WhitePointTable[kWhiteD50];
    EXPECT_NEAR(xyz[0], d50[0], 0.01);
    EXPECT_NEAR(xyz[2], d50[2], 0.1);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(xyz[c], whiteXYZ[c]);

    // Explicit D50 and 2 degrees are the defaults.
    double explicitXYZ[3];
    SpectrumToXYZ(&white, &kIlluminantD50, &kObserver2Degree, explicitXYZ);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(explicitXYZ[c], xyz[c]);
    EXPECT_EQ(SpectrumToXYZ(nullptr, nullptr, nullptr, xyz), kStatusColorIllegalArgument);
}

TEST(SpectrumToXYZ, AgreesWithArgyllSpec2cie)
{
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    std::vector<Spectrum> spectra = SmoothSpectra(40);
    spectra.insert(spectra.begin(), FlatSpectrum(1.0));
    struct Case {
        const char* illuminant;
        Spectrum light;
        const SpectralObserver* observer;
        const char* argyllObserver;
    };
    const Case cases[] = {
        {"D50", kIlluminantD50, &kObserver2Degree, "1931_2"},
        {"D50", kIlluminantD50, &kObserver10Degree, "1964_10"},
        {"D65", PublishedIlluminant("D65"), &kObserver2Degree, "1931_2"},
        {"D65", PublishedIlluminant("D65"), &kObserver10Degree, "1964_10"},
        {"A", PublishedIlluminant("A"), &kObserver2Degree, "1931_2"},
        {"E", kIlluminantE, &kObserver10Degree, "1964_10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.illuminant) + " " + c.argyllObserver);
        const auto theirs = Spec2cie(spectra, c.light, "", c.argyllObserver);
        ASSERT_EQ(theirs.size(), spectra.size());
        for (size_t k = 0; k < spectra.size(); ++k) {
            double ours[3];
            ASSERT_EQ(SpectrumToXYZ(&spectra[k], &c.light, c.observer, ours), 0);
            // Argyll integrates the 1 nm functions over interpolated spectra;
            // the 10 nm weights agree to about 0.015 (measured).
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(ours[ch], theirs[k][ch], 0.03) << k << " " << ch;
        }
    }
    // Argyll's own D50 (the CIE table) gives a white within 0.07 of ours.
    const auto cie = Spec2cie({FlatSpectrum(1.0)}, kIlluminantD50, "D50", "1931_2");
    ASSERT_EQ(cie.size(), 1u);
    double ours[3];
    const Spectrum white = FlatSpectrum(1.0);
    SpectrumToXYZ(&white, nullptr, nullptr, ours);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(ours[ch], cie[0][ch], 0.07);
}

TEST(SpectrumToXYZ, AbsoluteAndColourForms)
{
    Spectrum emission;
    for (int i = 0; i < kSpectrumBands; ++i) emission[i] = 20.0 + i;
    double absolute[3];
    ASSERT_EQ(SpectrumToXYZAbsolute(&emission, nullptr, absolute), 0);
    // Integrated against E (100 in every band) and scaled by the 2-degree
    // y-bar sum / 100, the absolute XYZ with the 2-degree observer is
    // sum(E xbar) (up to the rounding of the tables against the constant):
    // cd/m2 for an emission in mW/(sr m2 nm).
    const double* bars[3] = {kObserver2Degree.x, kObserver2Degree.y, kObserver2Degree.z};
    for (int c = 0; c < 3; ++c) {
        double sum = 0.0;
        for (int i = 0; i < kSpectrumBands; ++i) sum += emission[i] * bars[c][i];
        EXPECT_NEAR(absolute[c], sum, 1e-6 * sum);
    }
    // The factor is the same for the 10-degree observer.
    double relative10[3], absolute10[3];
    SpectrumToXYZ(&emission, &kIlluminantE, &kObserver10Degree, relative10);
    SpectrumToXYZAbsolute(&emission, &kObserver10Degree, absolute10);
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(absolute10[c], relative10[c] * kSpectrumAbsoluteScale);

    double lab[3], labFromXYZ[3];
    ASSERT_EQ(SpectrumToColorAbsolute(&emission, nullptr, kColorLab, lab), 0);
    ColorConvertCIE(kColorXYZ, absolute, kColorLab, labFromXYZ);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(lab[c], labFromXYZ[c]);

    const Spectrum grey = FlatSpectrum(0.18);
    ASSERT_EQ(SpectrumToColor(&grey, nullptr, nullptr, kColorLab, lab), 0);
    EXPECT_NEAR(lab[0], 49.5, 0.1);
    EXPECT_NEAR(lab[1], 0.0, 0.05);
    EXPECT_EQ(SpectrumToColor(&grey, nullptr, nullptr, kColorCMYK, lab), kStatusIllegalColorType);
}

TEST(StandardIlluminants, EqualThePublishedTables)
{
    const struct {
        const char* column;
        const char* file;
        const Spectrum* table;
    } cases[] = {
        {"D55", "illuminants_10nm.txt", &kIlluminantD55},
        {"D65", "illuminants_10nm.txt", &kIlluminantD65},
        {"D75", "illuminants_10nm.txt", &kIlluminantD75},
        {"A", "illuminants_10nm.txt", &kIlluminantA},
        {"C", "illuminants_10nm.txt", &kIlluminantC},
        {"F2b", "fluorescent_F2_F7_F8_F11_10nm.txt", &kIlluminantF2},
        {"F7b", "fluorescent_F2_F7_F8_F11_10nm.txt", &kIlluminantF7},
        {"F8b", "fluorescent_F2_F7_F8_F11_10nm.txt", &kIlluminantF8},
        {"F11b", "fluorescent_F2_F7_F8_F11_10nm.txt", &kIlluminantF11},
    };
    for (const auto& c : cases) {
        const Spectrum published = PublishedIlluminant(c.column, c.file);
        for (int i = 0; i < kSpectrumBands; ++i)
            EXPECT_EQ((*c.table)[i], published[i]) << c.column << " at " << 380 + 10 * i << " nm";
    }
}

TEST(SpectrumWhiteXYZ, ScalesToY100AndRefusesDarkEmissions)
{
    const Spectrum e = kIlluminantE;
    double xyz[3];
    ASSERT_EQ(SpectrumWhiteXYZ(&e, nullptr, xyz), 0);
    EXPECT_EQ(xyz[1], 100.0);
    EXPECT_NEAR(xyz[0], 100.0, 0.02);
    EXPECT_NEAR(xyz[2], 100.0, 0.05);

    // A sum below 1 in any channel is refused: here z-bar is zero above 660 nm.
    Spectrum red{};
    for (int i = 30; i < kSpectrumBands; ++i) red[i] = 100.0;
    EXPECT_EQ(SpectrumWhiteXYZ(&red, nullptr, xyz), kStatusColorIllegalArgument);
    const Spectrum dim = FlatSpectrum(0.001);
    EXPECT_EQ(SpectrumWhiteXYZ(&dim, nullptr, xyz), kStatusColorIllegalArgument);
    EXPECT_EQ(SpectrumWhiteXYZ(nullptr, nullptr, xyz), kStatusColorIllegalArgument);
}

TEST(SpectrumHelpers, CopyMultiplyEquals)
{
    Spectrum a, b, out;
    for (int i = 0; i < kSpectrumBands; ++i) a[i] = i, b[i] = 0.5;
    ASSERT_EQ(SpectrumMultiply(&a, &b, &out), 0);
    for (int i = 0; i < kSpectrumBands; ++i) EXPECT_EQ(out[i], 0.5 * i);
    ASSERT_EQ(SpectrumMultiply(&a, &b, &a), 0) << "the output may be an input";
    EXPECT_EQ(SpectrumEquals(&a, &out, 0.0), 1);
    ASSERT_EQ(SpectrumCopy(&b, &out), 0);
    EXPECT_EQ(SpectrumEquals(&b, &out, 0.0), 1);

    out[7] += 0.0001;
    EXPECT_EQ(SpectrumEquals(&b, &out, 0.0002), 1);
    EXPECT_EQ(SpectrumEquals(&b, &out, 0.00005), 0);
    out[7] = NAN;
    EXPECT_EQ(SpectrumEquals(&b, &out, 1.0), 0);
    EXPECT_EQ(SpectrumEquals(&b, nullptr, 1.0), 0);

    EXPECT_EQ(SpectrumCopy(nullptr, &out), kStatusColorIllegalArgument);
    EXPECT_EQ(SpectrumCopy(&a, nullptr), kStatusColorIllegalArgument);
    EXPECT_EQ(SpectrumMultiply(&a, nullptr, &out), kStatusColorIllegalArgument);
    EXPECT_EQ(SpectrumMultiply(&a, &b, nullptr), kStatusColorIllegalArgument);
}

TEST(SpectrumToColorValue, ChoosesTheRouteByCode)
{
    const Spectrum grey = FlatSpectrum(0.1);
    ColorValue value;
    ASSERT_EQ(SpectrumToColorValue(&grey, kColorLab, &value), 0);
    EXPECT_EQ(value.type, kColorLab);
    double lab[3];
    SpectrumToColor(&grey, nullptr, nullptr, kColorLab, lab);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(value.values[c], lab[c]);
    EXPECT_EQ(value.values[3], 0.0);

    // A flat 10 % reflectance has density 1 in every channel.
    ASSERT_EQ(SpectrumToColorValue(&grey, kColorDens, &value), 0);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(value.values[c], 1.0, 2e-6);

    // Device codes go through ColorConvert from XYZ.
    ASSERT_EQ(SpectrumToColorValue(&grey, kColorRGB, &value), 0);
    double xyz[3];
    SpectrumToXYZ(&grey, nullptr, nullptr, xyz);
    ColorValue xyzValue{{xyz[0], xyz[1], xyz[2]}, kColorXYZ};
    double rgb[kColorValueChannels];
    ColorConvert(kColorXYZ, xyzValue, kColorRGB, rgb);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(value.values[c], rgb[c]);
}
