// Colorants: defaults and names, the built-in inks, full-tone Lab with and
// without spectra, limits, the key text (quotes, Mac Roman names, texts
// longer than the old fixed buffers), copying and the gradation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "colordata/Colorants/Colorant.h"
#include "colordata/Colorants/ColorantTables.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "support/NonFiniteNumberTokens.h"

namespace {

std::string Name(const TColorant& c, size_t size = 256)
{
    std::vector<char> text(size, 'x');
    c.GetName(text.data(), size);
    return text.data();
}

std::vector<double> Lab(const TColorant& c, double step = 0.0)
{
    std::vector<double> lab(kColorValueChannels);
    c.GetFullToneLab(lab.data(), step);
    return lab;
}

// A spectrum as the property-list text writes an array: "[r0, r1, ...]".
std::string SpectrumText(const Spectrum& s)
{
    std::string text = "[";
    for (int i = 0; i < kSpectrumBands; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", s[i]);
        text += (i ? ", " : "") + std::string(number);
    }
    return text + "]";
}

Spectrum ColorantRamp(double from, double to)
{
    Spectrum s;
    for (int i = 0; i < kSpectrumBands; ++i) s[i] = from + (to - from) * i / (kSpectrumBands - 1);
    return s;
}

std::vector<double> ColorantValues(const kelVectorG<double>& v)
{
    return std::vector<double>(v.elements, v.elements + v.Size());
}

TEST(Colorant, NewColorantDefaults)
{
    TColorant c;
    EXPECT_EQ(Lab(c), (std::vector<double>{50, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.GetInkLimit(), 100.0);
    EXPECT_EQ(c.GetInkPriority(), 0.0);
    EXPECT_TRUE(c.IsEnabled());
    EXPECT_TRUE(c.IsUndefined());
    EXPECT_TRUE(c.IsPaperUndefined());
    EXPECT_TRUE(c.LimitApplies());  // no owner
    EXPECT_EQ(Name(c), "Channel 1");
    c.SetIndex(9);
    EXPECT_EQ(c.GetChannelNumber(), 9);
    EXPECT_EQ(Name(c), "Channel 10");
    EXPECT_EQ(Name(c, 5), "Chan");  // cut, terminated
    EXPECT_TRUE(c.IsUndefined());   // the index is no change by the user

    // Every setter of the user's values makes the colorant defined.
    TColorant touched[4];
    touched[0].SetInkLimit(100);
    touched[1].SetEnabled(true);
    touched[2].SetChannelNumber(0);
    const double lab[kColorValueChannels] = {50};
    touched[3].SetFullToneLab(lab);
    for (const TColorant& t : touched) EXPECT_FALSE(t.IsUndefined());
}

TEST(Colorant, BuiltInInks)
{
    // Every table ink by its name, each where its colour lies: the sign of
    // a and b where it is clear (0: not checked), or neutral.
    const struct {
        const char* name;
        int aSign, bSign;
        bool neutral;
        double maxL;
    } inks[] = {
        {"Cyan", -1, -1, false, 70},
        {"Magenta", +1, -1, false, 60},
        {"Yellow", 0, +1, false, 97},
        {"Black", 0, 0, true, 25},
        {"Hexachrome Cyan", -1, -1, false, 65},
        {"Hexachrome Magenta", +1, -1, false, 60},
        {"Hexachrome Yellow", 0, +1, false, 93},
        {"Hexachrome Black", 0, 0, true, 20},
        {"Hexachrome Orange", +1, +1, false, 75},
        {"Hexachrome Green", -1, +1, false, 70},
        {"Red", +1, +1, false, 60},
        {"Green", -1, +1, false, 75},
        {"Blue", +1, -1, false, 55},
    };
    for (const auto& ink : inks) {
        SCOPED_TRACE(ink.name);
        TColorant c;
        c.SetDefaultInk(ink.name);
        EXPECT_STREQ(c.InkName(), ink.name);
        ASSERT_TRUE(c.HasInkSample());
        const std::vector<double> lab = Lab(c);
        EXPECT_LT(lab[0], ink.maxL);
        if (ink.aSign != 0) {
            EXPECT_GT(lab[1] * ink.aSign, 5.0);
        }
        if (ink.bSign != 0) {
            EXPECT_GT(lab[2] * ink.bSign, 5.0);
        }
        if (ink.neutral) {
            EXPECT_LT(std::hypot(lab[1], lab[2]), 5.0);
        }
    }

    // The white paper of the table is the perfect reflector.
    TColorant white;
    white.SetDefaultInk(kDefaultPaperName);
    const std::vector<double> lab = Lab(white);
    EXPECT_NEAR(lab[0], 100.0, 1e-6);
    EXPECT_NEAR(lab[1], 0.0, 0.1);  // the integrated white is the D50 white to 4 digits
    EXPECT_NEAR(lab[2], 0.0, 0.1);

    // A name that is not in the table gives Cyan.
    TColorant unknown, cyan;
    unknown.SetDefaultInk("Pantone 485");
    cyan.SetDefaultInk("Cyan");
    EXPECT_STREQ(unknown.InkName(), "Cyan");
    EXPECT_EQ(ColorantValues(unknown.InkSample()), ColorantValues(cyan.InkSample()));
    unknown.SetDefaultInk(nullptr);
    EXPECT_STREQ(unknown.InkName(), "Cyan");
}

TEST(Colorant, FullToneLabSteps)
{
    TColorant c;
    c.SetDefaultInk("Cyan");  // a and b are negative: steps cut toward zero
    const std::vector<double> raw = Lab(c);
    for (double step : {0.05, 0.01, 0.099}) {
        const std::vector<double> cut = Lab(c, step);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(cut[i], std::trunc(raw[i] / step) * step, 1e-12);
            EXPECT_LE(std::fabs(cut[i]), std::fabs(raw[i]));
            EXPECT_LT(std::fabs(cut[i] - raw[i]), step);
        }
    }
    // Steps outside 1e-9 .. 0.1 leave the values as they are.
    for (double step : {0.0, 1e-10, 0.1, 0.5, -0.05}) EXPECT_EQ(Lab(c, step), raw) << step;
}

TEST(Colorant, SetFullToneLabDropsTheSpectraButKeepsTheName)
{
    TColorant c;
    c.SetDefaultInk("Magenta");
    const Spectrum uv = ColorantRamp(0.1, 0.2);
    c.SetInkUVSample(uv.data(), kSpectrumBands);
    const double lab[kColorValueChannels] = {120, -200, 30, 7};
    c.SetFullToneLab(lab);
    EXPECT_FALSE(c.HasInkSample());
    EXPECT_FALSE(c.HasInkUVSample());
    EXPECT_STREQ(c.InkName(), "Magenta");
    const std::vector<double> stored = Lab(c, 0.05);
    EXPECT_EQ(stored[0], 100.0);
    EXPECT_EQ(stored[1], -128.0);
    EXPECT_EQ(stored[2], 30.0);
}

TEST(Colorant, InkLimitIsClampedOnReading)
{
    const struct {
        double set, read;
    } cases[] = {{140, 100}, {-5, 0}, {55.5, 55.5}, {100, 100}, {0, 0}};
    for (const auto& c : cases) {
        TColorant colorant;
        colorant.SetInkLimit(c.set);
        EXPECT_EQ(colorant.GetInkLimit(), c.read) << c.set;
    }
}

TEST(Colorant, InkNames)
{
    TColorant c;
    c.SetInkName("\"Spot's\" 'red'");
    EXPECT_STREQ(c.InkName(), "Spots red");
    c.SetInkName(std::string(200, 'n').c_str());
    EXPECT_EQ(std::string(c.InkName()), std::string(79, 'n'));
    char small[4];
    c.GetInkName(small, sizeof small);
    EXPECT_STREQ(small, "nnn");
    c.SetPaperName(std::string(100, 'p').c_str());
    EXPECT_EQ(std::string(c.PaperName()).size(), 79u);

    // Clearing keeps the name only when asked to.
    c.spectralInk::Clear(true);
    EXPECT_EQ(std::string(c.InkName()).size(), 79u);
    EXPECT_STREQ(c.PaperName(), "");
    c.spectralInk::Clear(false);
    EXPECT_STREQ(c.InkName(), "");
}

TEST(Colorant, KeyTextWithSingleQuotes)
{
    const Spectrum ink = ColorantRamp(0.05, 0.9), paper = ColorantRamp(0.9, 0.95);
    const std::string text = "PaperName = 'Gloss coated' InkName = 'Spot 1' BrightenerMightBePresent = false "
                             "InkSample = '" + SpectrumText(ink) + "' Paper = '" + SpectrumText(paper) +
                             "' LabFullToneColor = '40 10 -20' InkPriority = '3.5' IndividualInkLimit = '80'";
    TColorant c;
    ASSERT_EQ(c.ReadKeyText(text.c_str()), 0);
    EXPECT_STREQ(c.PaperName(), "Gloss coated");
    EXPECT_STREQ(c.InkName(), "Spot 1");
    EXPECT_FALSE(c.BrightenerMightBePresent());
    EXPECT_EQ(ColorantValues(c.InkSample()), std::vector<double>(ink.begin(), ink.end()));
    EXPECT_EQ(ColorantValues(c.PaperSpectrum()), std::vector<double>(paper.begin(), paper.end()));
    // The ink's spectrum wins over its stored Lab.
    ColorValue fromSpectrum;
    SpectrumToColorValue(&ink, kColorLab, &fromSpectrum);
    EXPECT_EQ(Lab(c)[0], fromSpectrum.values[0]);
    EXPECT_EQ(c.GetInkPriority(), 3.5);
    EXPECT_EQ(c.GetInkLimit(), 80.0);
    // A colorant stands for its ink, a paper for itself.
    double values[kSpectrumBands];
    c.GetSpectrumValues(values);
    EXPECT_EQ(std::vector<double>(values, values + kSpectrumBands), std::vector<double>(ink.begin(), ink.end()));
    spectralPaper plain;
    plain.Assign(c);
    plain.GetSpectrumValues(values);
    EXPECT_EQ(std::vector<double>(values, values + kSpectrumBands), std::vector<double>(paper.begin(), paper.end()));

    // Without a spectrum the Lab counts; numbers missing from it are 0.
    TColorant lab;
    ASSERT_EQ(lab.ReadKeyText("LabFullToneColor = '40.25 -10.5'"), 0);
    EXPECT_EQ(Lab(lab), (std::vector<double>{40.25, -10.5, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(lab.IsUndefined());

    // A spectrum of the wrong length is not taken.
    TColorant shortSpectrum;
    shortSpectrum.ReadKeyText("InkSample = '[0.1, 0.2, 0.3]'");
    EXPECT_FALSE(shortSpectrum.HasInkSample());
}

// A number of a key text that is no finite one, or beyond a double's range,
// is no number: a spectrum holding one is not taken, the full-tone Lab stops
// before it (the numbers missing stay 0), and the priority and limit keep
// their values.
TEST(Colorant, KeyTextNumbersThatAreNoFiniteNumbersAreNotTaken)
{
    for (const std::string& token : NonFiniteNumberTokens()) {
        SCOPED_TRACE(token);
        std::string spectrum = "[";
        for (int i = 0; i < kSpectrumBands; ++i) spectrum += (i ? ", " : "") + (i == 5 ? token : "0.5");
        TColorant c;
        c.SetInkLimit(70);
        const std::string text = "InkSample = '" + spectrum + "]' Paper = '" + spectrum + "]' LabFullToneColor = '40 " +
                                 token + " 5' InkPriority = '" + token + "' IndividualInkLimit = '" + token + "'";
        ASSERT_EQ(c.ReadKeyText(text.c_str()), 0);
        EXPECT_FALSE(c.HasInkSample());
        EXPECT_FALSE(c.HasPaperSpectrum());
        EXPECT_EQ(Lab(c), (std::vector<double>{40, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(c.GetInkPriority(), 0.0);
        EXPECT_EQ(c.GetInkLimit(), 70.0);

        double values[3] = {-7, -7, -7};
        EXPECT_EQ(ColorantParseReals(("1 " + token + " 3").c_str(), 3, values), 1);
        EXPECT_EQ(values[1], -7);
    }
    double values[4] = {};
    EXPECT_EQ(ColorantParseReals(" -0 1e-400 0x1p3\t4.9e-324", 4, values), 4);
    EXPECT_TRUE(std::signbit(values[0]));
    EXPECT_EQ(std::vector<double>(values, values + 4), (std::vector<double>{0, 0, 8, 4.9e-324}));
}

TEST(Colorant, KeyTextOfAnyLength)
{
    // Paper, paper UV, ink and ink UV spectra: 144 reals written in full,
    // far beyond what a fixed 1024-character buffer held.
    const Spectrum spectra[4] = {ColorantRamp(0.8, 0.9), ColorantRamp(0.85, 0.95), ColorantRamp(0.1, 0.6), ColorantRamp(0.15, 0.65)};
    const char* keys[4] = {"Paper", "PaperUV", "InkSample", "InkUVSample"};
    std::string text;
    for (int i = 0; i < 4; ++i) text += std::string(keys[i]) + " = '" + SpectrumText(spectra[i]) + "'\t";
    text += "InkName = 'Last key'";
    ASSERT_GT(text.size(), 2000u);
    TColorant c;
    ASSERT_EQ(c.ReadKeyText(text.c_str()), 0);
    EXPECT_EQ(ColorantValues(c.PaperSpectrum()), std::vector<double>(spectra[0].begin(), spectra[0].end()));
    EXPECT_EQ(ColorantValues(c.PaperUVSpectrum()), std::vector<double>(spectra[1].begin(), spectra[1].end()));
    EXPECT_EQ(ColorantValues(c.InkSample()), std::vector<double>(spectra[2].begin(), spectra[2].end()));
    EXPECT_EQ(ColorantValues(c.InkUVSample()), std::vector<double>(spectra[3].begin(), spectra[3].end()));
    EXPECT_STREQ(c.InkName(), "Last key");
}

TEST(Colorant, MacRomanNamesAreTranslated)
{
    TColorant c;
    c.ReadKeyText("InkName = 'Caf\x8e' InkNameEncoding = 'MacRoman' PaperName = 'Caf\x8e'");
    EXPECT_STREQ(c.InkName(), "Caf\xe9");
    EXPECT_STREQ(c.PaperName(), "Caf\x8e");  // no encoding given: bytes kept
    c.ReadKeyText("PaperName = 'Papier \x8e' PaperNameEncoding = 'MacRoman'");
    EXPECT_STREQ(c.PaperName(), "Papier \xe9");
}

TEST(Colorant, AssignCopiesEverything)
{
    TColorant source;
    source.SetIndex(3);
    source.SetDefaultInk("Red");
    const Spectrum paper = ColorantRamp(0.7, 0.9);
    source.SetPaperSpectrum(paper.data(), kSpectrumBands);
    source.SetPaperName("Matt");
    source.SetInkPriority(2);
    source.SetInkLimit(130);
    source.SetEnabled(false);
    const double points[3] = {0, 50, 100}, coverages[3] = {0, 40, 100};
    source.GetGradation()->Set(points, coverages, 3);

    TColorant copy;
    const double lab[kColorValueChannels] = {10, 10, 10};
    copy.SetFullToneLab(lab);
    copy.Assign(source);
    EXPECT_EQ(copy.GetIndex(), 3);
    EXPECT_EQ(copy.GetChannelNumber(), 3);
    EXPECT_STREQ(copy.InkName(), "Red");
    EXPECT_EQ(ColorantValues(copy.InkSample()), ColorantValues(source.InkSample()));
    EXPECT_EQ(ColorantValues(copy.PaperSpectrum()), ColorantValues(source.PaperSpectrum()));
    EXPECT_STREQ(copy.PaperName(), "Matt");
    EXPECT_EQ(Lab(copy), Lab(source));
    EXPECT_EQ(copy.GetInkPriority(), 2.0);
    EXPECT_EQ(copy.GetInkLimit(), 100.0);
    EXPECT_FALSE(copy.IsEnabled());
    EXPECT_EQ(copy.GetGradation()->count, 3);
    EXPECT_EQ(copy.GetGradation()->coverages[1], 40.0);

    // The copy owns its spectra.
    source.SetDefaultInk("Blue");
    EXPECT_STREQ(copy.InkName(), "Red");
    TColorant red;
    red.SetDefaultInk("Red");
    EXPECT_EQ(ColorantValues(copy.InkSample()), ColorantValues(red.InkSample()));

    // A colorant without spectrum passes its stored Lab.
    TColorant plain, target;
    plain.SetFullToneLab(lab);
    target.SetDefaultInk("Cyan");
    target.Assign(plain);
    EXPECT_FALSE(target.HasInkSample());
    EXPECT_EQ(Lab(target)[0], 10.0);
}

TEST(Colorant, Gradation)
{
    std::vector<double> points(120), coverages(120);
    for (int i = 0; i < 120; ++i) points[i] = i, coverages[i] = 2 * i;
    InkGradation g;
    g.Set(points.data(), coverages.data(), 120);
    EXPECT_EQ(g.count, 100);  // at most 100
    EXPECT_EQ(g.coverages[99], 198.0);
    g.Set(nullptr, points.data(), 2);  // a missing array is skipped
    EXPECT_EQ(g.count, 2);
    EXPECT_EQ(g.points[1], 1.0);
    EXPECT_EQ(g.coverages[1], 1.0);
    g.Set(points.data(), coverages.data(), -4);
    EXPECT_EQ(g.count, 0);

    g.Set(points.data(), coverages.data(), 3);
    PropertyList* list = PListCreate();
    ASSERT_EQ(g.Save(list), 0);
    EXPECT_EQ(PListGetReal(list, "GradationSamplingPointsCount", -1), 3.0);
    const PropertyList* saved = PListGetList(list, "GradationInkCoverages");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->count, 3);
    EXPECT_EQ(PListGetReal(saved, "2", -1), 4.0);
    EXPECT_EQ(PListGetReal(PListGetList(list, "GradationSamplingPoints"), "1", -1), 1.0);
    PListFree(list, true);

    InkGradation copy;
    copy.Copy(g);
    EXPECT_EQ(copy.count, 3);
    copy.Clear();
    EXPECT_EQ(copy.count, 0);
    EXPECT_EQ(copy.points[2], 0.0);
}

}  // namespace
