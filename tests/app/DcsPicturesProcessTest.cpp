// EPS/DCS charts opened as pictures by the program in a headless command
// script and saved as TIFF: libtiff reads every plate's samples back.
#include "AppTestSupport.h"

#include "support/TempFolder.h"
#include "tests/imageio/Dcs/DcsTestWriter.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

namespace {

// The samples of a TIFF as libtiff reads them (empty when it cannot).
std::vector<uint8_t> TiffSamples(const std::string& path, uint32_t* width, uint32_t* height, uint16_t* samples)
{
    // A file that cannot be opened gives an empty result and leaves the three out-parameters
    // untouched, so the caller starts them at zero.
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return {};
    uint16_t bits = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    std::vector<uint8_t> bytes;
    // Any depth other than 8 bits leaves the result empty, which the test reports as a failure.
    // With interleaved samples, a 40 pixel wide CMYK row takes 160 bytes, so 25 rows take 4000.
    if (bits == 8) {
        const tsize_t row = TIFFScanlineSize(tiff);
        bytes.resize(size_t(row) * *height);
        for (uint32_t y = 0; y < *height; ++y)
            if (TIFFReadScanline(tiff, bytes.data() + size_t(row) * y, y) < 0) bytes.clear();
    }
    TIFFClose(tiff);
    return bytes;
}

} // namespace

TEST(DcsPictures, ChartsOpenAsPicturesAndSaveTheirPlatesAsTiff)
{
    struct Case {
        const char* label;
        std::vector<std::string> names;
        bool hex;
        bool preview;
    };
    // The two charts fall on either side of the four-channel limit in the comparison below, and
    // between them they use both values of the hex and preview flags.
    const Case cases[] = {
        {"CMYK, binary, with preview", {"Cyan", "Magenta", "Yellow", "Black"}, false, true},
        {"six colours, hexadecimal", {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"}, true, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        DcsFixture chart = DcsChart(c.names, 40, 25);
        chart.hex = c.hex;
        if (c.preview) chart.preview = DcsPreviewTiff(folder.File(""), 40, 25);
        const std::string chartPath = folder.Write("chart.eps", DcsFileBytes(chart));
        const std::string saved = folder.File("saved.tif");
        // The script names only the chart. The target of "Save as" comes from VANTARIS_SAVE_PATH,
        // and the final quit ends the process so that its exit code can be checked.
        const std::string script =
            folder.Write("save.kelo", "#KeloScript\nopen \"" + chartPath + "\"\nmenucmd \"Save as\"\nquit\n");
        const ProgramRun run = RunProgramProcess(folder.File(""), {QString::fromStdString(script)},
                                                 {"VANTARIS_TEST_HEADLESS=1",
                                                  "VANTARIS_SAVE_PATH=" + QString::fromStdString(saved)});
        EXPECT_EQ(run.exitCode, 0) << c.label << run.standardError;
        // A "status " text on standard error fails the case even when the exit code is 0.
        EXPECT_EQ(run.standardError.find("status "), std::string::npos) << c.label << run.standardError;

        uint32_t width = 0, height = 0;
        uint16_t samples = 0;
        const std::vector<uint8_t> bytes = TiffSamples(saved, &width, &height, &samples);
        ASSERT_FALSE(bytes.empty()) << c.label;
        // These must be assertions that stop the test: the loops below index both the samples and
        // the chart's inks by these sizes.
        ASSERT_EQ(width, 40u);
        ASSERT_EQ(height, 25u);
        ASSERT_EQ(samples, c.names.size());
        // The TIFF holds ink amounts; the channels after the fourth of five
        // to ten are stored inverted.
        int wrong = 0;
        for (size_t i = 0; i < size_t(width) * height; ++i)
            for (size_t p = 0; p < samples; ++p) {
                const uint8_t ink = chart.inks[p][i];
                // Samples are interleaved by pixel: in the six-colour file, plate 5 of pixel 2 is
                // byte 2 * 6 + 5 = 17. An ink of 200 on plate 4 is expected as 55 there, while on
                // plates 0 to 3 it stays 200. Mismatches are counted so that a bad file gives one
                // failure per case instead of thousands.
                wrong += bytes[i * samples + p] != (samples > 4 && p >= 4 ? 255 - ink : ink);
            }
        EXPECT_EQ(wrong, 0) << c.label;
    }
}
