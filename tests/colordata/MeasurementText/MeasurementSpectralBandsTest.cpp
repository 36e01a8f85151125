// Spectral columns at any spacing and range: every column is taken at its own
// wavelength and the set's 36 bands are made from them, for each naming of
// spectral columns; a set of columns that cannot make a spectrum is refused.
// The CIE test colours at 5 nm, 360 to 830 nm, are checked against
// ArgyllCMS's spec2cie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/colordata/MeasurementReaderTestSupport.h"
#include "tests/colordata/MeasurementTextTestSupport.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "support/ArgyllSpec2cie.h"

namespace {

using namespace measurement_reader_test;

constexpr char kTestColours[] = "/usr/share/colord/ref/CIE-TCS.sp";

// A reflectance that changes with the wavelength, so that a column read at
// another wavelength shows: straight, so interpolation reproduces it.
double Ramp(int nm) { return 0.1 + nm / 2000.0; }

// One patch whose spectral columns carry the prefix and the wavelengths in
// the order given, each holding Ramp of its wavelength.
std::string SpectralFile(const std::string& prefix, const std::vector<int>& wavelengths)
{
    std::string text = "BEGIN_DATA_FORMAT\r\nSAMPLE_ID";
    for (int nm : wavelengths) text += " " + prefix + std::to_string(nm);
    text += "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n1";
    for (int nm : wavelengths) text += " " + std::to_string(Ramp(nm));
    return text + "\r\nEND_DATA\r\n";
}

void ExpectSampling(const MeasurementSpectralSampling& sampling, const MeasurementSpectralSampling& expected)
{
    EXPECT_EQ(sampling.first, expected.first);
    EXPECT_EQ(sampling.last, expected.last);
    EXPECT_EQ(sampling.count, expected.count);
    EXPECT_EQ(sampling.step, expected.step);
}

std::vector<int> Steps(int first, int last, int step)
{
    std::vector<int> wavelengths;
    for (int nm = first; nm <= last; nm += step) wavelengths.push_back(nm);
    return wavelengths;
}

TEST(MeasurementSpectralBands, EachColumnCountsAtItsOwnWavelength)
{
    std::vector<int> descending = Steps(380, 730, 10);
    std::reverse(descending.begin(), descending.end());
    const struct {
        const char* what;
        std::string text;
        int covered[2];  // the wavelengths the file covers; bands outside take its ends
    } cases[] = {
        {"5 nm, 360 to 830", SpectralFile("SPECTRAL_", Steps(360, 830, 5)), {360, 830}},
        {"5 nm, SPEC_", SpectralFile("SPEC_", Steps(360, 830, 5)), {360, 830}},
        {"10 nm, SPECTRAL_NM_", SpectralFile("SPECTRAL_NM_", Steps(380, 730, 10)), {380, 730}},
        {"10 nm, nm", SpectralFile("nm", Steps(380, 730, 10)), {380, 730}},
        {"20 nm", SpectralFile("nm", Steps(380, 740, 20)), {380, 740}},
        {"400 to 700", SpectralFile("SPECTRAL_", Steps(400, 700, 10)), {400, 700}},
        {"columns in falling order", SpectralFile("nm", descending), {380, 730}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult result = Parse(c.text);
        ASSERT_EQ(result.status, kStatusOk);
        ASSERT_EQ(result.set->colorSpace, kColorSpkt);
        const std::vector<double> bands = ValuesOf(result.set.get(), 0);
        for (int band = 0; band < kSpectrumBands; ++band) {
            const int nm = std::clamp(380 + 10 * band, c.covered[0], c.covered[1]);
            EXPECT_NEAR(bands[size_t(band)], Ramp(nm), 1e-6) << 380 + 10 * band << " nm";
        }
    }
}

TEST(MeasurementSpectralBands, ColumnsThatMakeNoSpectrumAreRefused)
{
    const std::string twice = SpectralFile("nm", {380, 390, 390, 400});
    for (const std::string& text : {SpectralFile("nm", {550}), SpectralFile("nm", {740, 750, 760}), twice}) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_EQ(Parse(text).status, kStatusFileFormat);
    }
    // Columns of a second naming stay out of the spectrum.
    std::string mixed = SpectralFile("nm", Steps(380, 730, 10));
    mixed.replace(mixed.find("nm390"), 5, "SPEC_390");
    const ParseResult result = Parse(mixed);
    ASSERT_EQ(result.status, kStatusOk);
    EXPECT_NEAR(ValuesOf(result.set.get(), 0)[1], (Ramp(380) + Ramp(400)) / 2, 1e-6);
}

// A set keeps 36 bands from 380 to 730 nm by 10 nm: a text whose columns
// lie beyond them or between them is noted as reduced, with its own range,
// count and spacing; one whose columns all lie on the bands is not.
TEST(MeasurementSpectralBands, SpectraKeptAtFewerBandsThanTheTextHoldsAreNoted)
{
    const std::string tenNm = SpectralFile("nm", Steps(380, 730, 10));
    const auto withEmission = [&](const std::vector<int>& wavelengths) {
        return tenNm + "BEGIN_DATA_EMISSION\r\n" + SpectralFile("nm", wavelengths);
    };
    std::vector<int> falling = Steps(380, 730, 10);
    std::reverse(falling.begin(), falling.end());
    const struct {
        const char* what;
        std::string text;
        bool reduced;
        MeasurementSpectralSampling sampling;
    } cases[] = {
        {"5 nm, 360 to 830", SpectralFile("SPEC_", Steps(360, 830, 5)), true, {360, 830, 95, 5}},
        {"10 nm, 380 to 780", SpectralFile("SPECTRAL_", Steps(380, 780, 10)), true, {380, 780, 41, 10}},
        {"10 nm between the bands", SpectralFile("nm", Steps(385, 725, 10)), true, {385, 725, 35, 10}},
        {"uneven", SpectralFile("nm", {380, 390, 395, 400, 420}), true, {380, 420, 5, 0}},
        {"20 nm, to 740", SpectralFile("nm", Steps(380, 740, 20)), true, {380, 740, 19, 20}},
        {"an emission block at 5 nm", withEmission(Steps(380, 730, 5)), true, {380, 730, 71, 5}},
        {"the 36 bands", tenNm, false, {}},
        {"the 36 bands falling", SpectralFile("nm", falling), false, {}},
        {"20 nm within the bands", SpectralFile("nm", Steps(380, 720, 20)), false, {}},
        {"400 to 700 nm", SpectralFile("SPECTRAL_NM_", Steps(400, 700, 10)), false, {}},
        {"an emission block of the bands", withEmission(Steps(380, 730, 10)), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult result = ParseAs(c.text, kColorSpkt);
        ASSERT_EQ(result.status, kStatusOk);
        MeasurementSpectralSampling sampling;
        ASSERT_EQ(DataSetSpectraReducedOnRead(result.set.get(), &sampling), c.reduced);
        EXPECT_EQ(DataSetSpectraNotRead(result.set.get()), kStatusOk);
        if (c.reduced) ExpectSampling(sampling, c.sampling);
    }
    // colord's CIE test colours, as the program opens them.
    if (const std::string file = FileBytes(kTestColours); !file.empty()) {
        const ParseResult colours = ParseAs(file, 0);
        ASSERT_EQ(colours.status, kStatusOk);
        ASSERT_EQ(colours.set->colorSpace, kColorSpkt);
        MeasurementSpectralSampling sampling;
        ASSERT_TRUE(DataSetSpectraReducedOnRead(colours.set.get(), &sampling));
        ExpectSampling(sampling, {360, 830, 95, 5});
    }
    // The note describes the text read: it is not written as a keyword, and
    // the text written holds the 36 bands, which read back as no reduction.
    const ParseResult reduced = ParseAs(SpectralFile("SPEC_", Steps(360, 830, 5)), kColorSpkt);
    ASSERT_EQ(reduced.status, kStatusOk);
    const std::optional<std::string> text = WrittenText(reduced.set.get());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find("REDUCED"), std::string::npos);
    const ParseResult again = ParseAs(*text, kColorSpkt);
    ASSERT_EQ(again.status, kStatusOk);
    EXPECT_FALSE(DataSetSpectraReducedOnRead(again.set.get(), nullptr));
}

// A light's spectrum sampled finer than the bands keeps its energy in them:
// each band is the mean of the spectrum over its 10 nm, so a line between
// two band wavelengths counts. A reflectance keeps the value at each band's
// wavelength, and samples on the bands stay as they are.
TEST(MeasurementSpectralBands, EmissionSpectraKeepTheEnergyOfEachBand)
{
    // 10 everywhere and a line of 100 at 405 nm (between the bands), at 5 nm
    // and at 1 nm; a line on a band's wavelength at 10 nm.
    const auto lamp = [](const std::string& header, const std::vector<int>& wavelengths, int line,
                         const std::string& block = "") {
        std::string text = header + "BEGIN_DATA_FORMAT\r\nSAMPLE_ID";
        for (int nm : wavelengths) text += " nm" + std::to_string(nm);
        text += "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n1";
        for (int nm : wavelengths) text += nm == line ? " 100" : " 10";
        text += "\r\nEND_DATA\r\n";
        if (block.empty()) return text;
        return SpectralFile("nm", Steps(380, 730, 10)) + "BEGIN_DATA_EMISSION\r\n" + text;
    };
    const std::string emission = "ILLUMINATION_NAME \"Emission\"\r\n";
    const std::string source = "MEASUREMENT_SOURCE \"Illumination=Emission\"\r\n";
    // The energy of the line above the rest, 90 x 5 nm at 5 nm and 90 x 1 nm
    // at 1 nm, shared by the bands at 400 and 410 nm.
    const double at5 = 10 + 90 * 5 / 2.0 / 10, at1 = 10 + 90 * 1 / 2.0 / 10;
    const struct {
        const char* what;
        std::string text;
        bool emissionBlock;
        double band400, band410, elsewhere;
    } cases[] = {
        {"emission, 5 nm", lamp(emission, Steps(380, 730, 5), 405), false, at5, at5, 10},
        {"emission by its source, 5 nm", lamp(source, Steps(360, 780, 5), 405), false, at5, at5, 10},
        {"emission, 1 nm", lamp(emission, Steps(380, 730, 1), 405), false, at1, at1, 10},
        {"the emission block, 5 nm", lamp("", Steps(380, 730, 5), 405, "block"), true, at5, at5, 10},
        {"emission on the bands", lamp(emission, Steps(380, 730, 10), 400), false, 100, 10, 10},
        {"reflectance, 5 nm", lamp("SPECTRAL_NORM 1000\r\n", Steps(380, 730, 5), 405), false, 0.01, 0.01, 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult result = ParseAs(c.text, kColorSpkt);
        ASSERT_EQ(result.status, kStatusOk);
        const ColorDataSet* lamps = c.emissionBlock ? result.set->emission : result.set.get();
        ASSERT_NE(lamps, nullptr);
        const std::vector<double> bands = ValuesOf(lamps, 0);
        EXPECT_NEAR(bands[2], c.band400, 1e-9);
        EXPECT_NEAR(bands[3], c.band410, 1e-9);
        for (int band : {0, 1, 4, 20, 35}) EXPECT_NEAR(bands[size_t(band)], c.elsewhere, 1e-9);
    }

    // A light source chosen as illumination is read as emission whatever its
    // header says, and marked so.
    const std::string unmarked = lamp("", Steps(380, 730, 5), 405);
    ColorDataSet* read = nullptr;
    ASSERT_EQ(DataSetParseEmissionText(unmarked.data(), unmarked.size(), &read), kStatusOk);
    const DataSetPtr light(read);
    EXPECT_EQ(DataSetIsEmission(light.get()), 1);
    EXPECT_NEAR(ValuesOf(light.get(), 0)[2], at5, 1e-9);
    // Its values need no bound, and a text without spectra is no light.
    const std::string bright = lamp("", Steps(380, 730, 10), 400);
    ASSERT_EQ(DataSetParseEmissionText(bright.data(), bright.size(), &read), kStatusOk);
    EXPECT_EQ(ValuesOf(read, 0)[2], 100);
    DataSetFree(read);
    const std::string colours = "BEGIN_DATA_FORMAT\r\nSAMPLE_ID LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\n"
                                "BEGIN_DATA\r\n1 50 0 0\r\nEND_DATA\r\n";
    EXPECT_EQ(DataSetParseEmissionText(colours.data(), colours.size(), &read), kStatusIllegalColorType);
    EXPECT_EQ(read, nullptr);
}

// ArgyllCMS's F8.sp (the CIE F8 table at 5 nm, SPECTRAL_NORM 30, no emission
// mark) read as a light source gives the built-in F8 bands, which are the
// 10 nm band values of the same table. At 380 nm, where the file begins, the
// band here is the mean over 380 to 385 nm and the built-in one weights the
// two samples 2 : 1.
TEST(MeasurementSpectralBands, ArgyllF8GivesTheBuiltInF8)
{
    const char* path = "/usr/share/color/argyll/ref/F8.sp";
    const std::string file = FileBytes(path);
    if (file.empty()) GTEST_SKIP() << path << " is not installed";
    ColorDataSet* read = nullptr;
    ASSERT_EQ(DataSetParseEmissionText(file.data(), file.size(), &read), kStatusOk);
    const DataSetPtr light(read);
    const std::vector<double> bands = ValuesOf(light.get(), 0);
    for (int band = 1; band < kSpectrumBands; ++band)
        EXPECT_NEAR(30 * bands[size_t(band)], kIlluminantF8[size_t(band)], 1e-9) << 380 + 10 * band << " nm";
    EXPECT_NEAR(30 * bands[0], (1.21 + 1.50) / 2, 1e-9);
    EXPECT_NEAR(kIlluminantF8[0], (2 * 1.21 + 1.50) / 3, 1e-4);
    // Read plainly, it is a light all the same (its description says it
    // holds a spectral power): the line at 405 nm stays in its band rather
    // than being lost between the bands' wavelengths (3.17 at 400 nm).
    const ParseResult plain = ParseAs(file, kColorSpkt);
    ASSERT_EQ(plain.status, kStatusOk);
    EXPECT_EQ(DataSetIsEmission(plain.set.get()), 1);
    EXPECT_NEAR(30 * ValuesOf(plain.set.get(), 0)[2], 5.3875, 1e-9);
    EXPECT_NEAR(kIlluminantF8[2], 5.3875, 1e-9);
}

// Spectral columns whose names give no wavelength in nm (colord writes
// SPEC_300000 for 300 nm; nm1 ... nm36) take the grid of the header's
// SPECTRAL_START_NM, SPECTRAL_END_NM and SPECTRAL_BANDS, when it has one band
// for each of them on whole nm; without such a grid they stay unread, as
// before. Names that give wavelengths win over a header that disagrees.
TEST(MeasurementSpectralBands, ColumnsWithoutWavelengthsTakeTheHeadersGrid)
{
    const auto gridded = [](const std::string& header, const std::string& prefix, const std::vector<int>& wavelengths,
                            const std::vector<std::string>& names) {
        std::string text = "SPECT\r\n" + header + "BEGIN_DATA_FORMAT\r\nSAMPLE_ID";
        for (const std::string& name : names) text += " " + prefix + name;
        text += "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n1";
        for (int nm : wavelengths) text += " " + std::to_string(Ramp(nm));
        return text + "\r\nEND_DATA\r\n";
    };
    const auto grid = [](int start, int end, int bands) {
        return "SPECTRAL_START_NM\t" + std::to_string(start) + ".0\r\nSPECTRAL_END_NM\t" + std::to_string(end) +
               ".0\r\nSPECTRAL_BANDS\t" + std::to_string(bands) + "\r\n";
    };
    const auto thousandths = [](const std::vector<int>& wavelengths) {
        std::vector<std::string> names;
        for (int nm : wavelengths) names.push_back(std::to_string(nm * 1000));
        return names;
    };
    const auto counted = [](size_t count) {
        std::vector<std::string> names;
        for (size_t k = 1; k <= count; ++k) names.push_back(std::to_string(k));
        return names;
    };
    const std::vector<int> fine = Steps(300, 830, 1), bands = Steps(380, 730, 10);
    const struct {
        const char* what;
        std::string text;
        StatusCode status;
    } cases[] = {
        {"colord's 1 nm from 300", gridded(grid(300, 830, 531), "SPEC_", fine, thousandths(fine)), kStatusOk},
        {"counted columns", gridded(grid(380, 730, 36), "nm", bands, counted(36)), kStatusOk},
        {"keywords declared", gridded("KEYWORD \"SPECTRAL_BANDS\"\r\n" + grid(380, 730, 36), "SPECTRAL_", bands,
                                      counted(36)), kStatusOk},
        {"a grid of another count", gridded(grid(380, 730, 35), "nm", bands, counted(36)), kStatusFileFormat},
        {"a grid of fractions of a nm", gridded(grid(380, 731, 36), "nm", bands, counted(36)), kStatusFileFormat},
        {"no grid", gridded("", "SPEC_", fine, thousandths(fine)), kStatusFileFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult result = Parse(c.text);
        ASSERT_EQ(result.status, c.status);
        if (c.status != kStatusOk) continue;
        ASSERT_EQ(result.set->colorSpace, kColorSpkt);
        const std::vector<double> values = ValuesOf(result.set.get(), 0);
        for (int band = 0; band < kSpectrumBands; ++band)
            EXPECT_NEAR(values[size_t(band)], Ramp(380 + 10 * band), 1e-6) << 380 + 10 * band << " nm";
    }
    // Named wavelengths stand whatever the header's grid says.
    std::vector<std::string> named;
    for (int nm : bands) named.push_back(std::to_string(nm));
    const ParseResult byName = Parse(gridded(grid(400, 750, 36), "SPEC_", bands, named));
    ASSERT_EQ(byName.status, kStatusOk);
    EXPECT_NEAR(ValuesOf(byName.set.get(), 0)[0], Ramp(380), 1e-6);
}

// colord's illuminants: CIE A at 1 nm from 300 nm with a header grid, read as
// a light, gives the CIE's A at the bands (the mean of each 10 nm, which for
// so smooth a spectrum is its value there), noted as reduced from 531 bands;
// CIE A and D93 (relative powers up to 2.6 and 1.556, no emission mark but
// the description "Spectral Power") are lights however they are read, not
// reflectances beyond any reflectance.
TEST(MeasurementSpectralBands, ColordIlluminantsAreRead)
{
    const std::string a = FileBytes("/usr/share/colord/illuminant/CIE-A.sp");
    const std::string d93 = FileBytes("/usr/share/colord/illuminant/CIE-D93.sp");
    if (a.empty() || d93.empty()) GTEST_SKIP() << "colord-data is not installed";
    ColorDataSet* read = nullptr;
    ASSERT_EQ(DataSetParseEmissionText(a.data(), a.size(), &read), kStatusOk);
    const DataSetPtr light(read);
    const std::vector<double> bands = ValuesOf(light.get(), 0);
    const double scale = kIlluminantA[18] / bands[18];  // 560 nm
    for (int band = 0; band < kSpectrumBands; ++band)
        EXPECT_NEAR(scale * bands[size_t(band)], kIlluminantA[size_t(band)], 2e-3 * kIlluminantA[size_t(band)])
            << 380 + 10 * band << " nm";
    MeasurementSpectralSampling sampling;
    ASSERT_TRUE(DataSetSpectraReducedOnRead(light.get(), &sampling));
    ExpectSampling(sampling, {300, 830, 531, 1});
    const ParseResult plainA = Parse(a);
    ASSERT_EQ(plainA.status, kStatusOk);
    EXPECT_EQ(DataSetIsEmission(plainA.set.get()), 1);
    EXPECT_EQ(ValuesOf(plainA.set.get(), 0), bands);

    const ParseResult plainD93 = Parse(d93);
    ASSERT_EQ(plainD93.status, kStatusOk);
    EXPECT_EQ(DataSetIsEmission(plainD93.set.get()), 1);
    ASSERT_EQ(DataSetParseEmissionText(d93.data(), d93.size(), &read), kStatusOk);
    const DataSetPtr d93Light(read);
    EXPECT_NEAR(ValuesOf(d93Light.get(), 0)[0], (0.9242 + 0.9269) / 2, 1e-6);  // the mean of 380 to 385 nm
}

// Spectra beside the colours a set is read with are not in the set: the set
// notes their sampling (and, for percent values, why they would not read),
// whatever its colours, so that whoever opens it can say so; spectra read as
// the set's own values are no such loss.
TEST(MeasurementSpectralBands, SpectraBesideTheColoursReadAreNoted)
{
    // Two patches: the colour columns and spectral columns holding Ramp
    // times scale (after the colours, or before them).
    const auto beside = [](const std::string& colours, const std::string& prefix, const std::vector<int>& wavelengths,
                           double scale = 1.0, const std::string& header = "", bool spectraFirst = false) {
        std::string spectralFields, colourFields = " " + colours;
        for (int nm : wavelengths) spectralFields += " " + prefix + std::to_string(nm);
        std::string text = header + "BEGIN_DATA_FORMAT\r\nSAMPLE_ID" +
                           (spectraFirst ? spectralFields + colourFields : colourFields + spectralFields) +
                           "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
        const size_t channels = size_t(std::count(colours.begin(), colours.end(), ' ')) + 1;
        for (int patch = 1; patch <= 2; ++patch) {
            std::string colourValues, spectralValues;
            for (size_t c = 0; c < channels; ++c) colourValues += " " + std::to_string(10 * patch + int(c));
            for (int nm : wavelengths) spectralValues += " " + std::to_string(scale * Ramp(nm));
            text += std::to_string(patch) +
                    (spectraFirst ? spectralValues + colourValues : colourValues + spectralValues) + "\r\n";
        }
        return text + "END_DATA\r\n";
    };
    const std::vector<int> bands = Steps(380, 730, 10);
    const struct {
        const char* what;
        std::string text;
        ColorDataType wanted;
        ColorDataType space;  // of the set read
        bool noted;
        MeasurementSpectralSampling sampling;
        StatusCode notRead;
    } cases[] = {
        {"XYZ and 36 bands", beside("XYZ_X XYZ_Y XYZ_Z", "SPEC_", bands), 0, kColorXYZ, true, {380, 730, 36, 10},
         kStatusOk},
        {"XYZ and 36 bands, read as Lab", beside("XYZ_X XYZ_Y XYZ_Z", "SPEC_", bands), kColorLab, kColorLab, true,
         {380, 730, 36, 10}, kStatusOk},
        {"Lab and 5 nm, 360 to 830", beside("LAB_L LAB_A LAB_B", "SPECTRAL_", Steps(360, 830, 5)), 0, kColorLab,
         true, {360, 830, 95, 5}, kStatusOk},
        {"Lab and percent", beside("LAB_L LAB_A LAB_B", "nm", bands, 100), 0, kColorLab, true, {380, 730, 36, 10},
         kStatusSpectraInPercent},
        {"Lab and percent with their norm", beside("LAB_L LAB_A LAB_B", "nm", bands, 100, "SPECTRAL_NORM 100\r\n"), 0,
         kColorLab, true, {380, 730, 36, 10}, kStatusOk},
        {"Lab and emission", beside("LAB_L LAB_A LAB_B", "nm", bands, 100, "ILLUMINATION_NAME \"Emission\"\r\n"), 0,
         kColorLab, true, {380, 730, 36, 10}, kStatusOk},
        // Device values as the only colours of a text keep their spectra out
        // alike.
        {"spectra, then CMYK", beside("CMYK_C CMYK_M CMYK_Y CMYK_K", "nm", Steps(400, 700, 20), 1.0, "", true), 0,
         kColorCMYK, true, {400, 700, 16, 20}, kStatusOk},
        {"XYZ and 36 bands, read for the spectra", beside("XYZ_X XYZ_Y XYZ_Z", "SPEC_", bands), kColorSpkt, kColorSpkt,
         false, {}, kStatusOk},
        {"spectra only", SpectralFile("SPEC_", bands), 0, kColorSpkt, false, {}, kStatusOk},
        {"Lab only", beside("LAB_L LAB_A LAB_B", "nm", {}), 0, kColorLab, false, {}, kStatusOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult result = ParseAs(c.text, c.wanted);
        ASSERT_EQ(result.status, kStatusOk);
        EXPECT_EQ(result.set->colorSpace, c.space);
        MeasurementSpectralSampling sampling;
        ASSERT_EQ(DataSetSpectraBesideColors(result.set.get(), &sampling), c.noted);
        EXPECT_EQ(DataSetSpectraNotRead(result.set.get()), c.notRead);
        EXPECT_FALSE(DataSetSpectraReducedOnRead(result.set.get(), nullptr));
        if (c.noted) ExpectSampling(sampling, c.sampling);
    }
    // The note describes the text read: it is not written as a keyword, and
    // the text written, which holds the colours only, has nothing to note.
    const ParseResult colours = ParseAs(beside("XYZ_X XYZ_Y XYZ_Z", "SPEC_", bands), 0);
    ASSERT_EQ(colours.status, kStatusOk);
    const std::optional<std::string> text = WrittenText(colours.set.get());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find("BESIDE"), std::string::npos);
    const ParseResult again = ParseAs(*text, 0);
    ASSERT_EQ(again.status, kStatusOk);
    EXPECT_FALSE(DataSetSpectraBesideColors(again.set.get(), nullptr));
}

// The CIE test colours as colord ships them (SPEC_360 ... SPEC_830) and with
// the columns named SPECTRAL_360 ...: their D50 colours against spec2cie's
// integration of the whole file.
TEST(MeasurementSpectralBands, TestColoursAgreeWithSpec2cie)
{
    const std::string file = FileBytes(kTestColours);
    if (file.empty()) GTEST_SKIP() << kTestColours << " is not installed";
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";

    // spec2cie reads measurement files with device values, spectra in percent.
    std::istringstream lines(file);
    std::string ti3, line;
    while (std::getline(lines, line)) {
        if (line.rfind("TCS", 0) == 0) {
            std::istringstream row(line);
            std::string token;
            row >> token;
            line = token + " 0.0 0.0 0.0";
            while (row >> token) line += " " + Number(100 * ParseNumber(token));
        }
        ti3 += line + "\n";
    }
    ti3.replace(0, ti3.find('\n'), "CTI3");
    ti3.replace(ti3.find("SAMPLE_ID"), 9, "SAMPLE_ID RGB_R RGB_G RGB_B");
    ti3.replace(ti3.find("NUMBER_OF_FIELDS\t96"), 19, "NUMBER_OF_FIELDS\t99\nDEVICE_CLASS \"OUTPUT\"\n"
                                                      "COLOR_REP \"RGB_XYZ\"\nSPECTRAL_NORM \"100.0\"");
    TempFolder folder;
    const std::string in = folder.Write("tcs.ti3", ti3);
    const std::string command = "spec2cie -i D50 -o 1931_2 '" + in + "' '" + folder.File("out.ti3") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto theirs = ReadXYZ(folder.Read("out.ti3"));
    ASSERT_EQ(theirs.size(), 15u);

    std::string renamed = file;
    for (size_t at = renamed.find("SPEC_"); at != std::string::npos; at = renamed.find("SPEC_", at + 1))
        renamed.replace(at, 5, "SPECTRAL_");
    for (const std::string* text : std::initializer_list<const std::string*>{&file, &renamed}) {
        const ParseResult ours = Parse(*text);
        ASSERT_EQ(ours.status, kStatusOk);
        ASSERT_EQ(ours.set->patchCount, 15);
        double sum = 0, largest = 0;
        for (int32_t i = 0; i < 15; ++i) {
            Spectrum spectrum;
            ASSERT_EQ(DataSetGetValues(ours.set.get(), i, spectrum.data()), kStatusOk);
            double xyz[3], lab[3], labTheirs[3];
            ASSERT_EQ(SpectrumToXYZ(&spectrum, &kIlluminantD50, &kObserver2Degree, xyz, nullptr), kStatusOk);
            ASSERT_EQ(ColorConvertCIE(kColorXYZ, xyz, kColorLab, lab), kStatusOk);
            ASSERT_EQ(ColorConvertCIE(kColorXYZ, theirs[size_t(i)].data(), kColorLab, labTheirs), kStatusOk);
            const double dE = std::hypot(lab[0] - labTheirs[0], lab[1] - labTheirs[1], lab[2] - labTheirs[2]);
            sum += dE;
            largest = std::max(largest, dE);
        }
        std::printf("CIE test colours (%s) against spec2cie: mean dE76 %.3f, max %.3f\n",
                    text == &file ? "SPEC_" : "SPECTRAL_", sum / 15, largest);
        // What is left is the coarser step and the range the set holds.
        EXPECT_LT(sum / 15, 0.5);
        EXPECT_LT(largest, 1.5);
    }
}

}  // namespace
