// The generator writing every instrument's chart in every raster format:
// page file names, the samples the picture tools decode, and formats that
// cannot hold the chart's colours.
#include "ChartTestSupport.h"
#include "charts/Generator/TestchartGenerator.h"
#include "charts/Painters/InstrumentPainters.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

namespace {

using namespace chart_test;

// The code picks the format in the generator and in the page naming, while the extension is what
// the written file's name is checked against. An empty prefix leaves ImageMagick to recognise the
// format by itself.
struct Format {
    int32_t code;
    const char* extension;
    const char* prefix;  // ImageMagick's name for the format
};
// TIFF has to stay first: its decoded pages are the reference the other formats are compared with,
// and later tests take entries 0 and 1 by index.
const Format kFormats[] = {
    {kTCFormatTiff, "tif", ""}, {kTCFormatScitexCT, "sct", "sct:"}, {kTCFormatPng, "png", ""}, {kTCFormatBmp, "bmp", ""}};

// Returns the raw 8-bit samples in the channel order given by map, without a header, so pages from
// different formats can be compared byte for byte. Error output is discarded, so a failed
// conversion shows up as an empty string. The path stands in single quotes and must not contain
// one.
std::string Decoded(const std::string& path, const char* prefix, const char* map)
{
    return RunTool(std::string("{ convert '") + prefix + path + "' -depth 8 " + map + ":- 2>/dev/null; }").output;
}

// Every page of a chart in the format; the file names in page order.
std::vector<std::string> WriteChart(const ColorDataSet* set, int32_t instrument, const Format& format,
                                    const TempFolder& folder, StatusCode* status, std::string* name = nullptr)
{
    TTestchartGeneratorOOAPI generator;
    generator.SetColorSpace(DataSetGetColorSpace(set));
    generator.SetPatches(set, nullptr);
    generator.SetInstrument(instrument);
    generator.SetOutputFormat(format.code);
    FileSpec spec;
    // The name ends in .tif whatever the format; the page names, with the format's own extension,
    // are derived from it below.
    PathSet(&spec, folder.File(std::string("Chart") + std::to_string(instrument) + ".tif").c_str());
    *status = generator.GenerateAllPages(spec);
    if (name != nullptr) *name = generator.GetChartName(true);
    std::vector<std::string> pages;
    // Asked only after the run. The names are computed, not looked up on disk, so callers must
    // check for themselves that the files exist.
    const int32_t n = generator.GetPageCount();
    for (int32_t p = 1; p <= n; ++p) {
        FileSpec page;
        ChartPageFileSpec(spec, format.code, p, n, &page);
        pages.push_back(page.Path());
    }
    return pages;
}

TEST(GeneratorPages, EveryInstrumentInEveryFormatDecodesToTheSameSamples)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
    // Each patch mixes two neighbouring inks in percent: patch 5 gets 35 in channel 1 and 15 in
    // channel 2.
    DataSetPtr cmyk = MakeFilledSet(kColorCMYK, 150, 0, [](int32_t i, double* v) {
        v[i % 4] = (i * 7) % 101;
        v[(i + 1) % 4] = (i * 3) % 50;
    });
    // RGB values run from 0 to 255, not in percent: patch 7 is 3, 77, 248.
    DataSetPtr rgb = MakeFilledSet(kColorRGB, 150, 0, [](int32_t i, double* v) {
        v[0] = (i * 37) % 256, v[1] = (i * 11) % 256, v[2] = 255 - i % 256;
    });
    for (int32_t instrument = 0; instrument <= 4; ++instrument) {
        TempFolder folder;
        std::map<std::string, std::vector<std::string>> samples;  // per colour space, page after page
        // CMYK must come before RGB. Both write the same page names into this folder, so PNG and
        // BMP pages left by RGB would make the check that CMYK wrote none fail. For the same
        // reason each page is decoded before the next colour space overwrites it.
        for (const DataSetPtr* set : {&cmyk, &rgb}) {
            const bool isCmyk = set == &cmyk;
            for (const Format& format : kFormats) {
                StatusCode status = kStatusOk;
                const std::vector<std::string> pages = WriteChart(set->get(), instrument, format, folder, &status);
                const bool holds = !isCmyk || format.code == kTCFormatTiff || format.code == kTCFormatScitexCT;
                SCOPED_TRACE(std::string(format.extension) + (isCmyk ? " CMYK" : " RGB") + " instrument " +
                             std::to_string(instrument));
                if (!holds) {
                    // PNG and BMP hold no CMYK: the writer's status, no file.
                    EXPECT_NE(status, kStatusOk);
                    for (const std::string& page : pages) EXPECT_FALSE(std::filesystem::exists(page)) << page;
                    continue;
                }
                ASSERT_EQ(status, kStatusOk);
                ASSERT_FALSE(pages.empty());
                for (size_t p = 0; p < pages.size(); ++p) {
                    const std::string& path = pages[p];
                    ASSERT_TRUE(std::filesystem::exists(path)) << path;
                    EXPECT_EQ(std::filesystem::path(path).extension(), std::string(".") + format.extension);
                    if (pages.size() > 1) {
                        // Only a chart of several pages carries numbers in its names: page 2 of 3
                        // must contain "_2_3.".
                        EXPECT_NE(path.find("_" + std::to_string(p + 1) + "_" + std::to_string(pages.size()) + "."),
                                  std::string::npos);
                    }
                    const std::string decoded = Decoded(path, format.prefix, isCmyk ? "cmyk" : "rgb");
                    EXPECT_FALSE(decoded.empty());
                    std::vector<std::string>& seen = samples[isCmyk ? "cmyk" : "rgb"];
                    if (format.code == kTCFormatTiff) {
                        seen.push_back(decoded);
                    } else if (p < seen.size()) {
                        // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole pages
                        // of binary samples; the path is enough to find the page.
                        EXPECT_TRUE(decoded == seen[p]) << path << " differs from the TIFF page";
                    }
                }
            }
        }
    }
}

TEST(GeneratorPages, ChartNamesAndTheInstrumentsMadeFromTheirNumbers)
{
    TempFolder folder;
    DataSetPtr set = MakeFilledSet(kColorCMYK, 100, 0, [](int32_t i, double* v) { v[0] = i; });
    struct Case {
        int32_t instrument;
        const char* name;
    };
    // The name follows the instrument number, not the painter: 7 is called Generic here, yet gets
    // the same painter class as Stripola below.
    for (const Case& c : {Case{1, "1P_TC100-CMYK_Stripola"}, Case{7, "1P_TC100-CMYK_Generic"},
                          Case{4, "1P_TC100-CMYK_Dtp41_51"}}) {
        StatusCode status = kStatusOk;
        std::string name;
        WriteChart(set.get(), c.instrument, kFormats[0], folder, &status, &name);
        EXPECT_EQ(status, kStatusOk);
        EXPECT_EQ(name, c.name);
    }
    // 7 lays the chart out for the Stripola reader.
    TTestchartGeneratorOOAPI generator;
    generator.SetPatches(set.get(), nullptr);
    generator.SetInstrument(7);
    ASSERT_EQ(generator.Update(), kStatusOk);
    EXPECT_NE(dynamic_cast<TStripolaTCPainter*>(generator.GetPainter()), nullptr);
    // The same generator is switched over, so this also shows that Update replaces the painter of
    // the previous instrument. The cast gives null for a painter of another class.
    generator.SetInstrument(3);
    ASSERT_EQ(generator.Update(), kStatusOk);
    EXPECT_NE(dynamic_cast<TLumivisTCPainter*>(generator.GetPainter()), nullptr);
}

// A patch whose colour is no finite number has no PDF number and no pixel
// code: the chart is refused with 20003 before its first page, so the pages
// an earlier run wrote stay as they are, in every format.
TEST(GeneratorPages, APatchThatIsNoNumberWritesNoPage)
{
    // Large enough to need several pages, which the test asserts below; with a single page there
    // would be no earlier page to protect.
    const DataSetPtr set = MakeFilledSet(kColorCMYK, 3000, 0, [](int32_t i, double* v) {
        v[0] = i % 101;
        v[3] = i % 7;
    });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        Format format;
        double value;
    } cases[] = {
        {{kTCFormatPdf, "pdf", ""}, nan},
        {{kTCFormatEpsDcs, "eps", ""}, inf},
        {kFormats[0], -inf},
        {kFormats[1], nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.extension);
        TempFolder folder;
        StatusCode status = kStatusOk;
        const std::vector<std::string> pages = WriteChart(set.get(), kTCInstrumentStripola, c.format, folder, &status);
        ASSERT_EQ(status, kStatusOk);
        ASSERT_GE(pages.size(), 2u);
        // Each page is overwritten with a short marker, so any later write to it shows. The
        // temporary stream closes at the end of the statement, which puts the marker on disk
        // before the second run.
        for (const std::string& page : pages) std::ofstream(page, std::ios::binary) << "earlier";
        // The value sits on the last page.
        const DataSetPtr broken = WithValue(set.get(), 2999, 2, c.value);
        WriteChart(broken.get(), kTCInstrumentStripola, c.format, folder, &status);
        EXPECT_EQ(status, kStatusIllegalArgument);
        for (const std::string& page : pages) EXPECT_EQ(ReadBytes(page), "earlier") << page;
        // The count also catches stray files, such as a partly written page under another name.
        EXPECT_EQ(folder.EntryCount(), pages.size());
    }
}

TEST(GeneratorPages, Fogra39OnEveryInstrument)
{
    const char* path = "/usr/share/color/icc/FOGRA39L.ti3";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed (icc-profiles-free)";
    ColorDataSet* read = nullptr;
    ASSERT_EQ(DataSetLoadAnyFile(path, kColorCMYK, false, false, &read), kStatusOk);
    // The loader hands back a raw pointer; from here the smart pointer owns the set and frees it
    // on every way out of the test.
    DataSetPtr set(read);
    ASSERT_EQ(DataSetGetCount(set.get()), 1617);
    for (int32_t instrument = 1; instrument <= 4; ++instrument) {
        TempFolder folder;
        StatusCode status = kStatusOk;
        const std::vector<std::string> pages = WriteChart(set.get(), instrument, kFormats[0], folder, &status);
        EXPECT_EQ(status, kStatusOk) << instrument;
        EXPECT_GE(pages.size(), 1u);
        for (const std::string& page : pages) {
            ASSERT_TRUE(std::filesystem::exists(page)) << page;
            // Without tiffinfo the test still checks the status and that the pages exist; only the
            // look into the TIFF tags is left out.
            if (!HaveTool("tiffinfo")) continue;
            const std::string info = RunTool("tiffinfo '" + page + "'").output;
            // 101.6 pixels per inch is 4 pixels per millimetre (101.6 / 25.4). The word
            // "separated" below is how tiffinfo reports ink separations such as CMYK, so a page
            // converted to RGB would fail.
            EXPECT_NE(info.find("Resolution: 101.6, 101.6 pixels/inch"), std::string::npos) << info;
            EXPECT_NE(info.find("separated"), std::string::npos) << info;
        }
    }
}

} // namespace
