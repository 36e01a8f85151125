// Texts that peers read the way the program means them: ArgyllCMS's files
// (CTI1, CTI2, CTI3) with RGB in percent read and written back on their own
// scale, dim emission spectra written with the digits they need, and every
// text beginning with a file identifier and holding ASCII or UTF-8 only.
// Checked against LittleCMS's CGATS reader and ArgyllCMS's tools; the Argyll
// parts skip when its tools or files are not installed.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "support/ToolRun.h"
#include "tests/colordata/MeasurementReaderTestSupport.h"
#include "tests/colordata/MeasurementTextTestSupport.h"
#include "colordata/MeasurementText/MeasurementReaderTables.h"
#include "colordata/MeasurementText/MeasurementTextTables.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Text/Utf16Text.h"

// A namespace of its own: the suite is built in one unit with its siblings.
namespace peer_writing_test {

using measurement_reader_test::Attribute;
using test_tools::HaveTool;
using test_tools::RunTool;
using measurement_reader_test::FileBytes;
using measurement_reader_test::ParseResult;

struct It8Closer {
    void operator()(cmsHANDLE handle) const { cmsIT8Free(handle); }
};
using It8Ptr = std::unique_ptr<void, It8Closer>;

It8Ptr LoadIt8(const std::string& text)
{
    return It8Ptr(cmsIT8LoadFromMem(nullptr, text.data(), cmsUInt32Number(text.size())));
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

// The main set and the device values of a file, as a document opens it.
struct OpenedFile {
    DataSetPtr colours;
    DataSetPtr device;
};

OpenedFile OpenAsDocument(const std::string& bytes)
{
    OpenedFile opened;
    ColorDataSet* set = nullptr;
    EXPECT_EQ(DataSetParseTextAs(bytes.data(), bytes.size(), kColorLab, true, false, &set), kStatusOk);
    opened.colours.reset(set);
    set = nullptr;
    EXPECT_EQ(DataSetParseDeviceText(bytes.data(), bytes.size(), kColorRGB, true, false, &set), kStatusOk);
    opened.device.reset(set);
    return opened;
}

// The RGB columns of a text as LittleCMS reads them, row by row.
std::vector<std::vector<double>> PeerRgb(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    It8Ptr it8 = LoadIt8(text);
    if (it8 == nullptr) return rows;
    const int sets = int(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_SETS"));
    const int r = cmsIT8FindDataFormat(it8.get(), "RGB_R");
    if (r < 0) return rows;
    for (int row = 0; row < sets; ++row)
        rows.push_back({cmsIT8GetDataRowColDbl(it8.get(), row, r), cmsIT8GetDataRowColDbl(it8.get(), row, r + 1),
                        cmsIT8GetDataRowColDbl(it8.get(), row, r + 2)});
    return rows;
}

}  // namespace peer_writing_test

using namespace peer_writing_test;

// ArgyllCMS writes RGB device values in percent (100 is full signal): read
// from its files they are the program's 0..255, so that white is white when
// shown or converted, and written back to a text that keeps Argyll's
// identifier they are percent again, which LittleCMS reads as the original
// and ArgyllCMS's profcheck checks against the profile they were made with.
TEST(MeasurementTextPeerWriting, ArgyllRgbIsPercentBothWays)
{
    TempFolder folder;
    std::vector<std::string> files;
    for (const char* path : {"/usr/share/colord/ti1/display-normal.ti1", "/usr/share/color/argyll/ref/ColorCheckerSG.ti2"})
        if (!FileBytes(path).empty()) files.push_back(path);
    const std::string profile = "/usr/share/color/argyll/ref/sRGB.icm";
    std::string measured;
    if (HaveTool("targen") && HaveTool("fakeread") && !FileBytes(profile).empty()) {
        const std::string base = folder.File("display");
        ASSERT_EQ(RunTool("targen -v0 -d3 -s 5 -g 5 -f 30 '" + base + "'").status, 0);
        ASSERT_EQ(RunTool("fakeread '" + profile + "' '" + base + "'").status, 0);
        measured = base + ".ti3";
        files.push_back(measured);
    }
    if (files.empty()) GTEST_SKIP() << "no ArgyllCMS or colord chart files";

    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::string bytes = FileBytes(path);
        const std::string identifier = FirstLine(bytes).substr(0, 4);
        ASSERT_TRUE(identifier == "CTI1" || identifier == "CTI2" || identifier == "CTI3") << identifier;
        const std::vector<std::vector<double>> original = PeerRgb(bytes);
        ASSERT_FALSE(original.empty());

        OpenedFile opened = OpenAsDocument(bytes);
        ASSERT_NE(opened.device, nullptr);
        ASSERT_EQ(opened.device->colorSpace, kColorRGB);
        ASSERT_EQ(opened.device->patchCount, int32_t(original.size()));
        // Full signal is 255, and every value is the file's on that scale.
        int whites = 0;
        for (int32_t i = 0; i < opened.device->patchCount; ++i) {
            const std::vector<double> rgb = measurement_reader_test::ValuesOf(opened.device.get(), i);
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(rgb[c], original[i][c] * 2.55, 1e-9) << "patch " << i;
            whites += original[i] == std::vector<double>{100, 100, 100};
        }
        // Converted as the document's Lab mode converts it, a white patch is
        // L 100.
        if (whites > 0) {
            DataSetPtr lab(DataSetClone(opened.device.get()));
            ASSERT_EQ(DataSetConvertWith(lab.get(), kColorLab, nullptr), kStatusOk);
            for (int32_t i = 0; i < lab->patchCount; ++i) {
                if (original[i] == std::vector<double>{100, 100, 100}) {
                    EXPECT_NEAR(measurement_reader_test::ValuesOf(lab.get(), i)[0], 100.0, 0.01) << "patch " << i;
                }
            }
        }

        // Written back: Argyll's identifier and percent again.
        const std::string saved = SavedText(opened.colours.get(), opened.device.get());
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(FirstLine(saved), identifier);
        const std::vector<std::vector<double>> back = PeerRgb(saved);
        ASSERT_EQ(back.size(), original.size()) << saved.substr(0, 1500);
        for (size_t i = 0; i < back.size(); ++i)
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(back[i][c], original[i][c], 0.5e-4 + 1e-9) << "patch " << i;
        // The program reads its own text as it read the original.
        OpenedFile again = OpenAsDocument(saved);
        ASSERT_NE(again.device, nullptr);
        for (int32_t i = 0; i < again.device->patchCount; ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(again.device->values[size_t(i) * 3 + size_t(c)], opened.device->values[size_t(i) * 3 + size_t(c)],
                            (0.5e-4 + 1e-9) * 2.55);

        if (path == measured && HaveTool("profcheck")) {
            // The written chart agrees with the profile it was made with, but
            // for its colours rounded to hundredths of XYZ and Lab (device
            // values read on the wrong scale miss it by tens).
            const std::string copy = folder.Write("written.ti3", saved);
            const auto [status, report] = RunTool("profcheck '" + copy + "' '" + profile + "'");
            ASSERT_EQ(status, 0) << report;
            const size_t at = report.find("max. = ");
            ASSERT_NE(at, std::string::npos) << report;
            EXPECT_LT(std::atof(report.c_str() + at + 7), 0.5) << report;
        }
    }
}

// Texts of any other identifier keep RGB on the program's scale, read and
// written alike.
TEST(MeasurementTextPeerWriting, OtherRgbTextsStayOnTheProgramsScale)
{
    for (const char* identifier : {"CGATS.17", "CTI4", "cti3"}) {
        SCOPED_TRACE(identifier);
        const std::string text = std::string(identifier) +
                                 "\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID RGB_R RGB_G RGB_B\r\nEND_DATA_FORMAT\r\n"
                                 "BEGIN_DATA\r\n1 255 128 0\r\n2 100 100 100\r\nEND_DATA\r\n";
        const ParseResult read = measurement_reader_test::Parse(text);
        ASSERT_EQ(read.status, kStatusOk);
        EXPECT_EQ(measurement_reader_test::ValuesOf(read.set.get(), 0), (std::vector<double>{255, 128, 0}));
        EXPECT_EQ(measurement_reader_test::ValuesOf(read.set.get(), 1), (std::vector<double>{100, 100, 100}));
        const std::string saved = SavedText(read.set.get());
        EXPECT_EQ(FirstLine(saved), identifier);
        EXPECT_EQ(PeerRgb(saved), (std::vector<std::vector<double>>{{255, 128, 0}, {100, 100, 100}}));
    }
    // Made in the program and given Argyll's identifier, a set is written
    // in percent.
    DataSetPtr rgb = MakeSetOf(kColorRGB, {{255, 127.5, 0}});
    DataSetSetAttribute(rgb.get(), kMeasurementIdentifierAttribute, "CTI3");
    const std::string percent = SavedText(rgb.get());
    EXPECT_EQ(PeerRgb(percent), (std::vector<std::vector<double>>{{100, 50, 0}}));
    EXPECT_NE(percent.find("\t100.0000\t50.0000\t0.0000\r"), std::string::npos) << percent;
}

// The radiance of a display (absolute values of a few ten-thousandths per
// band) saved and read again: every band within a thousandth of itself, for
// this program and for LittleCMS, in the set's own rows and in an emission
// block. Reflectance keeps four decimals.
TEST(MeasurementTextPeerWriting, DimEmissionReadsBackWithinAThousandth)
{
    DataSetPtr lamp = MakeSet(kColorSpkt, 3);
    DataSetSetAttribute(lamp.get(), "ILLUMINATION_NAME", "Emission");
    for (int32_t i = 0; i < 3; ++i) {
        double bands[kSpectrumBands];
        for (int b = 0; b < kSpectrumBands; ++b)
            bands[b] = (0.000369 + 0.0035 * std::pow(std::sin(0.09 * b + i), 2)) * std::pow(10.0, -i);
        bands[5] = i == 2 ? 0.0 : bands[5];
        DataSetSetValues(lamp.get(), i, bands);
    }
    DataSetPtr reflectance = MakeSetOf(kColorSpkt, {std::vector<double>(kSpectrumBands, 0.81234567)});
    reflectance->emission = DataSetClone(lamp.get());

    for (const ColorDataSet* set : std::vector<const ColorDataSet*>{lamp.get(), reflectance->emission}) {
        const bool block = set == reflectance->emission;
        SCOPED_TRACE(block ? "emission block" : "emission set");
        const std::string text = SavedText(block ? reflectance.get() : set);
        ASSERT_FALSE(text.empty());
        const ParseResult back = measurement_reader_test::Parse(text);
        ASSERT_EQ(back.status, kStatusOk);
        const ColorDataSet* read = block ? back.set->emission : back.set.get();
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->patchCount, 3);
        It8Ptr peer = LoadIt8(block ? text.substr(0, text.find("BEGIN_DATA_EMISSION")) : text);
        ASSERT_NE(peer, nullptr);
        for (int32_t i = 0; i < 3; ++i) {
            for (int b = 0; b < kSpectrumBands; ++b) {
                const double value = set->values[size_t(i) * kSpectrumBands + size_t(b)];
                ASSERT_NEAR(read->values[size_t(i) * kSpectrumBands + size_t(b)], value, 1e-3 * value)
                    << "patch " << i << " band " << b;
                if (block) continue;
                const int column = cmsIT8FindDataFormat(peer.get(), ("nm" + std::to_string(380 + 10 * b)).c_str());
                ASSERT_GE(column, 0);
                ASSERT_NEAR(cmsIT8GetDataRowColDbl(peer.get(), i, column), value, 1e-3 * value)
                    << "patch " << i << " band " << b;
            }
        }
        if (block) {
            // The reflectance beside it as ever.
            EXPECT_NE(text.find("\t0.8123\t0.8123\t"), std::string::npos);
            EXPECT_NEAR(cmsIT8GetDataRowColDbl(peer.get(), 0, cmsIT8FindDataFormat(peer.get(), "nm550")), 0.8123, 1e-12);
        }
    }
}

// Every text begins with a file identifier, which ArgyllCMS and LittleCMS
// want first, and holds only ASCII and UTF-8: texts the program made in
// Windows-1252 (a degree sign, a name) are written in UTF-8, the same
// characters where the program shows them.
TEST(MeasurementTextPeerWriting, EveryTextBeginsWithAnIdentifierAndIsUtf8)
{
    const auto lab = [] { return MakeSetOf(kColorLab, {{50, 10, -10}, {90, 0, 2}}); };
    struct Case {
        const char* what;
        DataSetPtr set;
        const char* identifier;
        bool peerReads = true;  // LittleCMS takes no field name beyond ASCII
    };
    std::vector<Case> cases;
    cases.push_back({"a new set", lab(), "CGATS.17"});
    cases.push_back({"a media wedge", lab(), "CGATS.17"});
    DataSetSetAttribute(cases.back().set.get(), "FORMAT", "FOGRA_MEDIA_WEDGE");
    cases.push_back({"a part of the ECI 2002 chart", lab(), "CGATS.17"});
    DataSetSetAttribute(cases.back().set.get(), "FORMAT", "ECI2002");
    cases.push_back({"a chart with no form of its own", lab(), "CGATS.17"});
    DataSetSetAttribute(cases.back().set.get(), "FORMAT", "");
    cases.push_back({"a set read with its identifier", lab(), "CTI3"});
    DataSetSetAttribute(cases.back().set.get(), kMeasurementIdentifierAttribute, "CTI3");
    cases.push_back({"the ISO 12642 form", MakeSet(kColorLab, 928, 38), "IS12642"});
    DataSetSetAttribute(cases.back().set.get(), "FORMAT", "IS12642");
    cases.push_back({"spectra with an emission block", MakeSet(kColorSpkt, 2), "CGATS.17"});
    cases.back().set->emission = MakeSet(kColorSpkt, 1).release();
    // Windows-1252 where the program made it or a file brought it.
    cases.push_back({"Windows-1252 texts", lab(), "CGATS.17"});
    ColorDataSet* latin = cases.back().set.get();
    DataSetSetAttribute(latin, "MEASUREMENT_SOURCE", "Illumination=D50\tObserverAngle=2\xB0");
    DataSetSetAttribute(latin, "INSTRUMENTATION", "Ger\xe4t \x80 1");
    DataSetSetAttribute(latin, "KELMCSEPARATION", "Schwarz \xbd");
    DataSetSetAttribute(latin, "Paperwhite", "wei\xdf");
    DataSetSetPatchName(latin, 0, "Gr\xfcn");
    DataSetSetPatchName(latin, 1, "Gr\xc3\xbcn");
    cases.push_back({"a Windows-1252 column", lab(), "CGATS.17", false});
    DataSetAddExtraColumn(cases.back().set.get(), "\xb5 weight");

    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = SavedText(c.set.get());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(FirstLine(text), c.identifier);
        // Valid UTF-8 throughout: decoding as UTF-8 and encoding again gives
        // the same bytes (a text that is not UTF-8 would be transcoded).
        std::string reencoded;
        StrAppendAsUtf8(reencoded, text);
        EXPECT_EQ(reencoded, text);
        if (c.peerReads) {
            It8Ptr peer = LoadIt8(text);
            ASSERT_NE(peer, nullptr) << text.substr(0, 400);
            std::string sheet = cmsIT8GetSheetType(peer.get());
            sheet.erase(sheet.find_last_not_of(" \t") + 1);
            EXPECT_EQ(sheet, c.identifier);
        }
        // ArgyllCMS's spec2cie takes the identifiers of the standard and its
        // own measurement files; it refuses any other (its own CTI1 too) as
        // it refused a text without one.
        const std::string identifier = c.identifier;
        if ((identifier == "CGATS.17" || identifier == "CTI3") && HaveTool("spec2cie")) {
            const std::string path = folder.Write("text.ti3", text);
            const auto [status, report] = RunTool("spec2cie '" + path + "' '" + folder.File("out.ti3") + "'");
            EXPECT_EQ(report.find("No CGATS file identifier"), std::string::npos) << report;
        }
    }
    // Names beyond ASCII that make most of a text's bytes (twice as many in
    // UTF-8) still make a text: read back, not refused as binary data.
    DataSetPtr crowded = MakeSet(kColorLab, 40);
    for (int32_t i = 0; i < 40; ++i)
        DataSetSetPatchName(crowded.get(), i, (std::string(300, '\xe9') + std::to_string(i)).c_str());
    const ParseResult crowdedBack = measurement_reader_test::Parse(SavedText(crowded.get()));
    ASSERT_EQ(crowdedBack.status, kStatusOk);
    EXPECT_EQ(PatchName(crowdedBack.set.get(), 39), InUtf8(std::string(300, '\xe9') + "39"));

    // The texts read back with the same characters.
    const ParseResult back = measurement_reader_test::Parse(SavedText(latin));
    ASSERT_EQ(back.status, kStatusOk);
    EXPECT_EQ(Attribute(back.set.get(), "MEASUREMENT_SOURCE"), "Illumination=D50\tObserverAngle=2\xC2\xB0");
    EXPECT_EQ(Attribute(back.set.get(), "INSTRUMENTATION"), "Ger\xC3\xA4t \xE2\x82\xAC 1");
    EXPECT_EQ(Attribute(back.set.get(), "KELMCSEPARATION"), "Schwarz \xC2\xBD");
    EXPECT_EQ(Attribute(back.set.get(), "Paperwhite"), "wei\xC3\x9F");
    EXPECT_EQ(PatchName(back.set.get(), 0), "Gr\xC3\xBCn");
    EXPECT_EQ(PatchName(back.set.get(), 1), "Gr\xC3\xBCn");
}
