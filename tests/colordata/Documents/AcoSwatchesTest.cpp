// The swatch-file writer, checked by a small independent reader of the ACO
// form: the worked colours of each space, the name blocks, names outside
// ASCII, refused spaces and a write that fails midway.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tests/colordata/DataSetTestSupport.h"
#include "colordata/Documents/AcoSwatches.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colorimetry/Spaces/ColorConvert.h"

namespace {

struct Swatch {
    std::vector<uint16_t> words;  // space, w, x, y, z
    std::u16string name;          // version 2 only
};

struct AcoFile {
    std::vector<Swatch> version1;
    std::vector<Swatch> version2;
    bool complete = false;  // every byte accounted for
};

// Reads the bytes back by the published layout.
AcoFile ReadAco(const std::string& bytes)
{
    AcoFile file;
    size_t at = 0;
    auto word = [&](uint16_t& out) {
        if (at + 2 > bytes.size()) return false;
        out = uint16_t((uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]));
        at += 2;
        return true;
    };
    for (uint16_t expected = 1; expected <= 2; ++expected) {
        uint16_t version = 0, count = 0;
        if (!word(version) || version != expected || !word(count)) return file;
        for (uint16_t i = 0; i < count; ++i) {
            Swatch swatch;
            swatch.words.resize(5);
            for (uint16_t& w : swatch.words)
                if (!word(w)) return file;
            if (version == 2) {
                uint16_t high = 0, low = 0, unit = 0;
                if (!word(high) || !word(low)) return file;
                const uint32_t n = (uint32_t(high) << 16) | low;
                for (uint32_t k = 0; k + 1 < n; ++k) {
                    if (!word(unit)) return file;
                    swatch.name.push_back(char16_t(unit));
                }
                if (n == 0 || !word(unit) || unit != 0) return file;
            }
            (version == 1 ? file.version1 : file.version2).push_back(swatch);
        }
    }
    file.complete = at == bytes.size();
    return file;
}

// The bytes WriteAcoSwatches makes of a set, and its status.
std::string Written(const ColorDataSet* set, StatusCode* status)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    *status = WriteAcoSwatches(stream, set);
    std::fclose(stream);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

TEST(AcoSwatches, WorkedColoursOfEachSpace)
{
    struct Case {
        ColorDataType space;
        std::vector<double> colour;
        std::vector<uint16_t> words;
    };
    const Case cases[] = {
        {kColorLab, {50.5, -20.25, 10}, {7, 5050, 0xF817, 1000, 0}},
        {kColorCMYK, {0, 100, 50, 0}, {2, 65535, 0, 32768, 65535}},
        {kColorRGB, {255, 128, 0}, {0, 65535, 32896, 0, 0}},
        // Truncated toward zero, negative values too; clamped device values.
        {kColorLab, {100, -128, 127.999}, {7, 10000, uint16_t(-12800), 12799, 0}},
        {kColorRGB, {-3, 300, 0.4}, {0, 0, 65535, 103, 0}},
        // A Lab beyond the signed 16-bit words saturates instead of wrapping.
        {kColorLab, {400, 350, -1e6}, {7, 32767, 32767, uint16_t(-32768), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        DataSetPtr set = MakeSetOf(c.space, {c.colour});
        StatusCode status = 1;
        const AcoFile file = ReadAco(Written(set.get(), &status));
        EXPECT_EQ(status, kStatusOk);
        ASSERT_TRUE(file.complete);
        ASSERT_EQ(file.version1.size(), 1u);
        ASSERT_EQ(file.version2.size(), 1u);
        EXPECT_EQ(file.version1[0].words, c.words);
        EXPECT_EQ(file.version2[0].words, c.words);
    }
}

TEST(AcoSwatches, NameBlocksCarryTheLabels)
{
    DataSetPtr set = MakeSetOf(kColorCMYK, {{0, 0, 0, 0}, {1, 2, 3, 4}, {5, 5, 5, 5}});
    DataSetSetPatchName(set.get(), 1, "Caf\xC3\xA9 \xE2\x82\xAC");  // UTF-8
    DataSetSetPatchName(set.get(), 2, "Caf\xE9 \x80");              // Windows-1252
    StatusCode status = 1;
    const std::string bytes = Written(set.get(), &status);
    ASSERT_EQ(status, kStatusOk);
    const AcoFile file = ReadAco(bytes);
    ASSERT_TRUE(file.complete);
    ASSERT_EQ(file.version2.size(), 3u);
    char label[64];
    const std::string first = DataSetGetPatchLabel(set.get(), 0, label, sizeof label);
    EXPECT_EQ(file.version2[0].name, std::u16string(first.begin(), first.end()));
    EXPECT_EQ(file.version2[1].name, u"Caf\u00E9 \u20AC");
    EXPECT_EQ(file.version2[2].name, u"Caf\u00E9 \u20AC");

    // "A1" as the published example shows it: count 3 with its high half
    // first, the two characters, the terminating zero.
    DataSetPtr one = MakeSetOf(kColorRGB, {{0, 0, 0}});
    DataSetSetPatchName(one.get(), 0, "A1");
    const std::string oneBytes = Written(one.get(), &status);
    const std::string nameBlock = oneBytes.substr(oneBytes.size() - 10);
    EXPECT_EQ(nameBlock, std::string("\0\0\0\3\0A\0" "1\0\0", 10));
}

TEST(AcoSwatches, ColorimetricSetsAreWrittenAsLab)
{
    const double xyz[3] = {41.24, 21.26, 1.93};
    DataSetPtr set = MakeSetOf(kColorXYZ, {{xyz[0], xyz[1], xyz[2]}});
    double lab[3];
    ASSERT_EQ(ColorConvertCIE(kColorXYZ, xyz, kColorLab, lab), kStatusOk);
    StatusCode status = 1;
    const AcoFile file = ReadAco(Written(set.get(), &status));
    ASSERT_EQ(status, kStatusOk);
    ASSERT_EQ(file.version1.size(), 1u);
    EXPECT_EQ(file.version1[0].words[0], 7);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(int16_t(file.version1[0].words[1 + c]), int16_t(lab[c] * 100)) << c;
}

TEST(AcoSwatches, OtherSpacesAreRefusedBeforeWriting)
{
    for (ColorDataType space : {kColorSpkt, kColorGray, ColorDataType(3)}) {
        DataSetPtr set = MakeSet(space, 2);
        StatusCode status = 0;
        EXPECT_EQ(Written(set.get(), &status), "");
        EXPECT_EQ(status, kStatusIllegalColorType) << space;
    }
}

// A colour that is no finite number has no word: the patch ends the file with
// 20003 before any of its words, whether the set holds it or only its
// conversion to Lab makes it (Luv far beyond any colour overflows X).
TEST(AcoSwatches, ColoursThatAreNoNumbersEndTheFile)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        ColorDataType space;
        std::vector<double> colour;
    } cases[] = {
        {"RGB NaN", kColorRGB, {nan, 0, 0}},
        {"CMYK infinity", kColorCMYK, {0, inf, 0, 0}},
        {"Lab minus infinity", kColorLab, {-inf, 0, 0}},
        {"Lab NaN", kColorLab, {50, 0, nan}},
        {"XYZ infinity", kColorXYZ, {inf, 10, 10}},
        {"Luv whose Lab overflows", kColorLuv, {1e103, -1e200, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataSetPtr set = MakeSetOf(c.space, {{10, 10, 10, 10}, c.colour});
        StatusCode status = 0;
        const std::string bytes = Written(set.get(), &status);
        EXPECT_EQ(status, kStatusIllegalArgument);
        // The version 1 header and the first patch, nothing of the second.
        EXPECT_EQ(bytes.size(), 4u + 10u);
    }
}

TEST(AcoSwatches, AWriteThatFailsIsReported)
{
    DataSetPtr set = MakeSetOf(kColorRGB, {{1, 2, 3}, {4, 5, 6}});
    FILE* readOnly = std::fopen("/dev/null", "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(WriteAcoSwatches(readOnly, set.get()), kStatusFileWriteFailed);
    std::fclose(readOnly);
}

} // namespace
