// Ink data from recipe texts: the fixtures (ink and paper, ink only), which
// block's spectrum wins, names from ID lines, line ends of every kind and
// lines of any length, and files that cannot be read or go to the CXF
// component.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "colordata/Colorants/ColorantList.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "support/NonFiniteNumberTokens.h"
#include "support/TempFolder.h"

namespace {

const std::string kFixtures = VANTARIS_TEST_DATA_DIR "/recipes/";

std::vector<double> RecipeValues(const kelVectorG<double>& v)
{
    return std::vector<double>(v.elements, v.elements + v.Size());
}

// A flat spectrum of one value, as a "Remission=" line.
std::string Remission(double value, int count = kSpectrumBands, const std::string& separator = " ")
{
    std::string line = "Remission=";
    for (int i = 0; i < count; ++i) line += (i ? separator : "") + std::to_string(value);
    return line;
}

std::vector<double> Flat(double value)
{
    return std::vector<double>(kSpectrumBands, value);
}

std::string Lines(std::initializer_list<std::string> lines, const std::string& end = "\r\n")
{
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

TEST(InkRecipe, FixtureWithInkAndPaper)
{
    TColorant c;
    c.SetDefaultInk("Cyan");  // cleared by the import
    c.SetPaperName("old");
    ASSERT_EQ(ImportInkRecipe((kFixtures + "ink-and-paper.txt").c_str(), &c), 0);
    EXPECT_STREQ(c.InkName(), "Spot Orange 021");
    EXPECT_STREQ(c.PaperName(), "Gloss coated 115 g");
    // The measured recipe's spectrum, not the target's (first block) nor the
    // ones on black.
    ASSERT_TRUE(c.HasInkSample());
    EXPECT_EQ(c.InkSample()[0], 0.0600);
    EXPECT_EQ(c.InkSample()[35], 0.8398);
    ASSERT_TRUE(c.HasPaperSpectrum());
    EXPECT_EQ(c.PaperSpectrum()[0], 0.8);
    EXPECT_EQ(c.PaperSpectrum()[35], 0.9);
    const ColorValue lab = c.GetInkLab();
    EXPECT_GT(lab.values[1], 30.0);  // an orange-red
    EXPECT_GT(lab.values[2], 30.0);
}

TEST(InkRecipe, FixtureWithInkOnly)
{
    TColorant c;
    const Spectrum paper = {};
    c.SetPaperSpectrum(paper.data(), kSpectrumBands);
    EXPECT_EQ(ImportInkRecipe((kFixtures + "ink-only.txt").c_str(), &c), kStatusIllegalArgument);
    EXPECT_TRUE(c.HasInkSample());  // what was found is kept
    EXPECT_EQ(c.InkSample()[35], 0.8398);
    EXPECT_STREQ(c.InkName(), "Spot Orange 021");
    EXPECT_FALSE(c.HasPaperSpectrum());  // the old paper went with the ink data
}

TEST(InkRecipe, WhichBlockGivesTheInk)
{
    const std::string paper = Lines({"[MeasValuePaper]", "ID=\"Paper\"", Remission(0.9)});
    const struct {
        const char* what;
        std::string text;
        double ink;  // the flat value of the ink found; < 0: none
        double paper;
    } cases[] = {
        {"first block only", Lines({"[MeasValue]", "ID=\"Ink\"", Remission(0.1)}) + paper, 0.1, 0.9},
        {"a later block beats the first",
         Lines({"ID=\"Ink\"", Remission(0.1), "ID=\"Other\"", Remission(0.2)}) + paper, 0.2, 0.9},
        {"the measured recipe beats a later block",
         Lines({"ID=\"Ink\"", Remission(0.1), "ID=\"Recipe: measured\"", Remission(0.3), "ID=\"Other\"",
                Remission(0.2)}) +
             paper,
         0.3, 0.9},
        {"the last measured recipe wins",
         Lines({"ID=\"Recipe: measured\"", Remission(0.3), "ID=\"Recipe: measured 2\"", Remission(0.35)}) + paper,
         0.35, 0.9},
        {"blocks on black are never the ink",
         Lines({"ID=\"Target color on black substrate\"", Remission(0.4),
                "ID=\"Recipe on black substrate: measured\"", Remission(0.5),
                "ID=\"Recipe on black substrate: calculated\"", Remission(0.6)}) +
             paper,
         -1, 0.9},
        {"a third plain block is ignored",
         Lines({"ID=\"Ink\"", Remission(0.1), "ID=\"Second\"", Remission(0.2), "ID=\"Third\"", Remission(0.7)}) +
             paper,
         0.2, 0.9},
        {"a second paper block is ignored, a third counts again",
         Lines({"ID=\"Ink\"", Remission(0.1), "[MeasValuePaper]", "ID=\"P1\"", Remission(0.81), "ID=\"P2\"",
                Remission(0.82), "ID=\"P3\"", Remission(0.83)}),
         0.1, 0.83},
        {"a paper section before any block holds the first block",
         Lines({"[MeasValuePaper]", "ID=\"Ink\"", Remission(0.1), "ID=\"Paper\"", Remission(0.9)}), 0.1, 0.9},
        {"after another section a block is no paper",
         Lines({"ID=\"Ink\"", Remission(0.1), "[MeasValuePaper]", "[Notes]", "ID=\"P1\"", Remission(0.9)}), 0.9,
         -1},
        {"35 numbers are not a spectrum",
         Lines({"ID=\"Ink\"", Remission(0.1, 35)}) + paper, -1, 0.9},
        {"tabs separate numbers as well",
         Lines({"ID=\"Ink\"", Remission(0.1, 36, "\t")}) + paper, 0.1, 0.9},
        {"a section bracket may follow one character",
         Lines({"ID=\"Ink\"", Remission(0.1), " [MeasValuePaper]", "ID=\"P\"", Remission(0.9)}), 0.1, 0.9},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TColorant colorant;
        const StatusCode status = ImportInkRecipe(folder.Write("recipe.txt", c.text).c_str(), &colorant);
        EXPECT_EQ(status, c.ink >= 0 && c.paper >= 0 ? 0 : kStatusIllegalArgument);
        EXPECT_EQ(colorant.HasInkSample(), c.ink >= 0);
        if (c.ink >= 0 && colorant.HasInkSample()) {
            EXPECT_EQ(RecipeValues(colorant.InkSample()), Flat(c.ink));
        }
        EXPECT_EQ(colorant.HasPaperSpectrum(), c.paper >= 0);
        if (c.paper >= 0 && colorant.HasPaperSpectrum()) {
            EXPECT_EQ(RecipeValues(colorant.PaperSpectrum()), Flat(c.paper));
        }
    }
}

// A remission that holds a number that is no finite one is no spectrum, as
// a short one is not: the ink comes from the next block that has one.
TEST(InkRecipe, ARemissionWithANonFiniteNumberIsNotTaken)
{
    TempFolder folder;
    for (const std::string& token : NonFiniteNumberTokens()) {
        SCOPED_TRACE(token);
        std::string bad = Remission(0.1);
        bad.replace(bad.find("0.100000", 20), 8, token);
        const std::string alone = Lines({"ID=\"Ink\"", bad, "[MeasValuePaper]", "ID=\"Paper\"", Remission(0.9)});
        TColorant colorant;
        EXPECT_EQ(ImportInkRecipe(folder.Write("recipe.txt", alone).c_str(), &colorant), kStatusIllegalArgument);
        EXPECT_FALSE(colorant.HasInkSample());
        const std::string later = Lines({"ID=\"Ink\"", Remission(0.1), "ID=\"Recipe: measured\"", bad,
                                         "[MeasValuePaper]", "ID=\"Paper\"", Remission(0.9)});
        TColorant fallback;
        ASSERT_EQ(ImportInkRecipe(folder.Write("recipe.txt", later).c_str(), &fallback), 0);
        EXPECT_EQ(RecipeValues(fallback.InkSample()), Flat(0.1));
    }
}

TEST(InkRecipe, NamesFromIdLines)
{
    const struct {
        std::string idLine;
        const char* name;
    } cases[] = {
        {"ID=\"Warm Red\"", "Warm Red"},
        {"ID=Warm Red", "arm Red"},  // the name starts after ID="
        {"ID: 'Spot' 2", "Spot 2"},
        {"ID=\"\"", ""},
        {"ID=x", ""},  // nothing from the fifth character on
        {"ID=", ""},   // too short to reach it
        {"ID", ""},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idLine);
        TColorant colorant;
        const std::string text =
            Lines({c.idLine, Remission(0.1), "[MeasValuePaper]", "ID=\"Paper\"", Remission(0.9)});
        EXPECT_EQ(ImportInkRecipe(folder.Write("names.txt", text).c_str(), &colorant), 0);
        EXPECT_STREQ(colorant.InkName(), c.name);
    }
    // The paper's name comes from its block the same way.
    TColorant colorant;
    const std::string text = Lines({"ID=\"Ink\"", Remission(0.1), "[MeasValuePaper]", "ID=\"Uncoated 80\"",
                                    Remission(0.9)});
    ASSERT_EQ(ImportInkRecipe(folder.Write("paper.txt", text).c_str(), &colorant), 0);
    EXPECT_STREQ(colorant.PaperName(), "Uncoated 80");
}

TEST(InkRecipe, LineEndsAndLongLines)
{
    TempFolder folder;
    const std::vector<std::string> lines = {"[MeasValue]", "ID=\"Ink\"", Remission(0.25), "[MeasValuePaper]",
                                            "ID=\"Paper\"", Remission(0.75)};
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (const std::string& line : lines) text += line + end;
        text.resize(text.size() - std::string(end).size());  // no line end after the last line
        TColorant c;
        ASSERT_EQ(ImportInkRecipe(folder.Write("ends.txt", text).c_str(), &c), 0) << int(end[0]) << int(end[1]);
        EXPECT_EQ(RecipeValues(c.InkSample()), Flat(0.25));
        EXPECT_EQ(RecipeValues(c.PaperSpectrum()), Flat(0.75));
        EXPECT_STREQ(c.InkName(), "Ink");
    }

    // Lines far longer than 1023 characters are read whole: a remission
    // line padded between its numbers, and a long comment whose tail, cut
    // off as a line of its own, would look like a remission line.
    const std::string wide = Remission(0.25, kSpectrumBands, std::string(100, ' '));
    const std::string comment = "Comment=" + std::string(1100, 'x') + " " + Remission(0.5);
    ASSERT_GT(wide.size(), 3000u);
    TColorant c;
    const std::string text =
        Lines({"ID=\"Ink\"", wide, comment, "[MeasValuePaper]", "ID=\"Paper\"", Remission(0.75)});
    ASSERT_EQ(ImportInkRecipe(folder.Write("long.txt", text).c_str(), &c), 0);
    EXPECT_EQ(RecipeValues(c.InkSample()), Flat(0.25));
    EXPECT_STREQ(c.InkName(), "Ink");
}

TEST(InkRecipe, NumbersIgnoreTheDesktopLocale)
{
    TempFolder folder;
    const std::string path =
        folder.Write("de.txt", Lines({"ID=\"Ink\"", Remission(0.125), "[MeasValuePaper]", "ID=\"P\"", Remission(0.5)}));
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
    TColorant c;
    const StatusCode status = ImportInkRecipe(path.c_str(), &c);
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_EQ(status, 0);
    EXPECT_EQ(RecipeValues(c.InkSample()), Flat(0.125));
}

TEST(InkRecipe, FilesThatCannotBeRead)
{
    TempFolder folder;
    TColorant c;
    c.SetDefaultInk("Cyan");
    EXPECT_EQ(ImportInkRecipe(folder.File("missing.txt").c_str(), &c), kStatusFileManagerError);
    EXPECT_FALSE(c.HasInkSample());  // cleared before the file was tried
    EXPECT_EQ(ImportInkFile(folder.File("missing.txt").c_str(), &c), kStatusFileManagerError);
    EXPECT_EQ(ImportInkRecipe((kFixtures + "ink-only.txt").c_str(), nullptr), kStatusIllegalArgument);

    // A recipe through the file-type dispatch, and a CXF file without the
    // CXF component.
    TColorantList list;
    EXPECT_EQ(list.ImportInk(2, (kFixtures + "ink-and-paper.txt").c_str()), 0);
    EXPECT_EQ(std::string(list.GetColorant(2)->InkName()), "Spot Orange 021");
    EXPECT_EQ(list.ImportInk(11, (kFixtures + "ink-and-paper.txt").c_str()), kStatusIllegalArgument);
    const std::string cxf = folder.Write("ink.cxf", "<?xml version=\"1.0\"?>\n<CXF></CXF>\n");
    EXPECT_EQ(ImportInkFile(cxf.c_str(), &c), kStatusComponentMissing);
}

}  // namespace
