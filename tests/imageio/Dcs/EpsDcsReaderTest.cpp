// The DCS reader through the front end: plates into channels (binary and
// hexadecimal, with and without preview, 2 to 17 plates), the refusals of
// broken tables, sizes and data, the picture limit checked before memory is
// asked for, progress and cancel.
#include "imageio/Dcs/EpsDcsReader.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "tests/imageio/Dcs/DcsTestWriter.h"
#include "tests/imageio/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kCmyk = {"Cyan", "Magenta", "Yellow", "Black"};
const std::vector<std::string> kSix = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};

std::vector<std::string> Numbered(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("Channel " + std::to_string(i + 1));
    return names;
}

// Every sample of the buffer against the chart's inks.
void ExpectPlates(ImageBuffer* buffer, const DcsFixture& chart, const std::string& label)
{
    ASSERT_NE(buffer, nullptr) << label;
    const size_t plates = chart.names.size();
    EXPECT_EQ(buffer->width, chart.width) << label;
    EXPECT_EQ(buffer->height, chart.height) << label;
    EXPECT_EQ(buffer->bitsPerSample, 8) << label;
    EXPECT_EQ(size_t(ImageBufferPixelSize(buffer)), plates) << label;
    const std::vector<uint8_t> bytes = PixelBytes(buffer);
    int wrong = 0;
    for (size_t i = 0; i < size_t(chart.width) * size_t(chart.height); ++i)
        for (size_t p = 0; p < plates; ++p) wrong += bytes[i * plates + p] != chart.inks[p][i];
    EXPECT_EQ(wrong, 0) << label;
}

StatusCode ReadStatus(const TempFolder& folder, const std::string& bytes, const std::string& name = "chart.eps")
{
    StatusCode status = kStatusOk;
    BufferPtr buffer = ReadImage(folder.Write(name, bytes), &status);
    EXPECT_EQ(buffer == nullptr, status != kStatusOk);
    return status;
}

// The chart with one text replaced in its master (the first occurrence).
std::string Replaced(std::string bytes, const std::string& what, const std::string& with)
{
    const size_t at = bytes.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) bytes.replace(at, what.size(), with);
    return bytes;
}

// Replaces a plate's text before the plate table is laid out.
std::function<void(size_t, std::string&)> EditPlate(size_t which, const std::string& what, const std::string& with)
{
    return [=](size_t plate, std::string& section) {
        if (plate == which) section = Replaced(section, what, with);
    };
}

}  // namespace

TEST(EpsDcsReader, PlatesBecomeTheChannelsOfAnNColourPicture)
{
    TempFolder folder;
    const std::string preview = DcsPreviewTiff(folder.File(""), 12, 5);
    ASSERT_FALSE(preview.empty());
    struct Case {
        const char* label;
        std::vector<std::string> names;
        bool hex;
        bool withPreview;
        ColorDataType space;
        int32_t extra;
    };
    const Case cases[] = {
        {"CMYK binary", kCmyk, false, false, kColor4CLR, 0},
        {"CMYK binary with preview", kCmyk, false, true, kColor4CLR, 0},
        {"six binary with preview", kSix, false, true, kColor6CLR, 0},
        {"six hex", kSix, true, false, kColor6CLR, 0},
        {"six hex with preview", kSix, true, true, kColor6CLR, 0},
        {"two plates", Numbered(2), false, false, kColor2CLR, 0},
        {"fifteen plates", Numbered(15), true, false, kColorFCLR, 0},
        {"seventeen plates", Numbered(17), false, true, kColorFCLR, 2},
    };
    for (const Case& c : cases) {
        DcsFixture chart = DcsChart(c.names, 37, 9);
        chart.hex = c.hex;
        if (c.withPreview) chart.preview = preview;
        const std::string path = folder.Write("chart.eps", DcsFileBytes(chart));
        StatusCode status = kStatusOk;
        BufferPtr buffer = ReadImage(path, &status);
        ASSERT_EQ(status, kStatusOk) << c.label;
        EXPECT_EQ(buffer->colorSpace, c.space) << c.label;
        EXPECT_EQ(buffer->extraChannels, c.extra) << c.label;
        ExpectPlates(buffer.get(), chart, c.label);
        // A scaled read cannot query an EPS header: it reads the whole picture.
        ImageBuffer* scaled = nullptr;
        const FileSpec spec = SpecOf(path);
        ASSERT_EQ(ImageFileReadScaled(&spec, &scaled, 8, 8, nullptr, 0), kStatusOk) << c.label;
        ExpectPlates(scaled, chart, std::string(c.label) + " scaled");
        ImageBufferFree(scaled);
    }
}

TEST(EpsDcsReader, AHexPlateWithBreaksAndBlanksEqualsItsBinaryTwin)
{
    TempFolder folder;
    DcsFixture chart = DcsChart(kSix, 50, 7);
    const std::string binary = DcsFileBytes(chart);
    chart.hex = true;
    const std::string hex = DcsFileBytes(chart);
    ASSERT_NE(hex.find("\r\n"), std::string::npos);
    ASSERT_NE(hex.find(" ", hex.find("beginimage\r", hex.find("%%BeginData"))), std::string::npos);
    BufferPtr fromBinary = ReadImage(folder.Write("binary.eps", binary));
    BufferPtr fromHex = ReadImage(folder.Write("hex.eps", hex));
    ASSERT_TRUE(fromBinary && fromHex);
    EXPECT_EQ(PixelBytes(fromBinary.get()), PixelBytes(fromHex.get()));
}

// Binary data whose first byte is a line-end byte keep it: a line feed
// (ink 245) after a CR LF line end, a carriage return (ink 242) after a CR.
TEST(EpsDcsReader, DataStartingWithALineEndByteKeepsThatByte)
{
    TempFolder folder;
    DcsFixture chart = DcsChart(kCmyk, 6, 3);
    chart.inks[0][0] = 245;
    chart.inks[1][0] = 242;
    chart.inks[2][0] = 245;
    chart.inks[2][1] = 242;
    BufferPtr buffer = ReadImage(folder.Write("lines.eps", DcsFileBytes(chart)));
    ExpectPlates(buffer.get(), chart, "line-end bytes");
}

// Names longer than a line piece, with parentheses and '#', keep their plate
// lines whole: the plate numbers are found after the escaped name.
TEST(EpsDcsReader, LongNamesWithOddCharactersKeepTheirPlateLines)
{
    TempFolder folder;
    std::vector<std::string> names = kCmyk;
    names.push_back(std::string(300, 'N') + " (#2) " + std::string(300, 'n'));
    names.push_back("Spot #7\\");
    DcsFixture chart = DcsChart(names, 5, 4);
    BufferPtr buffer = ReadImage(folder.Write("names.eps", DcsFileBytes(chart)));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->colorSpace, kColor6CLR);
    ExpectPlates(buffer.get(), chart, "long names");
}

TEST(EpsDcsReader, BrokenTablesSizesAndDataAreRefused)
{
    TempFolder folder;
    const DcsFixture chart = DcsChart(kCmyk, 10, 4);
    const std::string good = DcsFileBytes(chart);
    const size_t firstPlate = good.find("%%PlateFile: (Cyan) EPS #");
    const std::string firstLine = good.substr(firstPlate, good.find('\r', firstPlate) - firstPlate);
    const std::string data = "%%ImageData: 10 4 8 1 0 10 1";
    const auto edited = [&](size_t plate, const std::string& what, const std::string& with) {
        DcsFixture f = chart;
        f.editPlate = EditPlate(plate, what, with);
        return DcsFileBytes(f);
    };
    // The third plate's data cut short: the last byte and the trailer gone.
    DcsFixture shortData = chart;
    shortData.editPlate = [](size_t plate, std::string& section) {
        if (plate == 2) section.resize(section.find("\r%%EndBinary") - 1);
    };
    DcsFixture badHex = chart;
    badHex.hex = true;
    badHex.editPlate = [](size_t plate, std::string& section) {
        if (plate == 1) section[section.find("beginimage\r", section.find("%%BeginData")) + 14] = 'G';
    };
    std::string noPlates = good;
    for (size_t at; (at = noPlates.find("%%PlateFile:")) != std::string::npos;)
        noPlates.erase(at, noPlates.find('\r', at) + 1 - at);
    std::string onePlate = good;
    const size_t magenta = onePlate.find("%%PlateFile: (Magenta");
    onePlate.erase(magenta, onePlate.find("%%EndComments") - magenta);
    std::string noPostScript = good;
    for (size_t at; (at = noPostScript.find("%!PS-Adobe")) != std::string::npos;) noPostScript[at + 9] = 'a';
    struct Case {
        const char* label;
        std::string bytes;
        StatusCode expected;
    };
    const Case cases[] = {
        {"no PostScript", noPostScript, kStatusUnexpectedEof},
        {"an EPS header and nothing more", std::string("\xC5\xD0\xD3\xC6\0\4\xC9;", 8), kStatusUnexpectedEof},
        {"no plate lines", noPlates, kStatusFileFormat},
        {"one plate", onePlate, kStatusFileFormat},
        {"empty line before %%EndSetup", Replaced(good, "%%EndComments\r", "\r%EndComments\r"), kStatusFileFormat},
        {"plate line without length", Replaced(good, firstLine, "%%PlateFile: (Cyan) EPS #12 x"), kStatusFileFormat},
        {"negative offset", Replaced(good, firstLine, "%%PlateFile: (Cyan) EPS #-4 100"), kStatusDecodeError},
        {"negative length", Replaced(good, firstLine, "%%PlateFile: (Cyan) EPS #40 -1"), kStatusDecodeError},
        {"plate beyond the file", Replaced(good, firstLine, "%%PlateFile: (Cyan) EPS #40 99999"), kStatusDecodeError},
        {"sum beyond 32 bits", Replaced(good, firstLine, "%%PlateFile: (Cyan) EPS #2147483000 2000"),
         kStatusDecodeError},
        {"offset beyond 32 bits", Replaced(good, firstLine, "%%PlateFile: (Cyan) EPS #99999999999 0"),
         kStatusDecodeError},
        {"plates of different sizes", edited(1, data, "%%ImageData: 10 3 8 1 0 10 1"), kStatusFileFormat},
        {"width 0", edited(0, data, "%%ImageData: 0 4 8 1 0 10 1"), kStatusFileFormat},
        {"negative height", edited(0, data, "%%ImageData: 10 -4 8 1 0 10 1"), kStatusFileFormat},
        {"16 bits", edited(0, data, "%%ImageData: 10 4 16 1 0 10 1"), kStatusFileFormat},
        {"data format 3", edited(0, data, "%%ImageData: 10 4 8 1 0 10 3"), kStatusFileFormat},
        {"six numbers", edited(0, data, "%%ImageData: 10 4 8 1 0 10 \"beginimage\""), kStatusFileFormat},
        {"no start marker before the plate end", edited(1, "\rbeginimage\r", "\rbeginimagf\r"), kStatusDecodeError},
        {"short binary data", DcsFileBytes(shortData), kStatusDecodeError},
        {"invalid hexadecimal", DcsFileBytes(badHex), kStatusDecodeError},
        {"more pixels than the plate holds", edited(0, data, "%%ImageData: 9000 4 8 1 0 10 1"), kStatusDecodeError},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadStatus(folder, c.bytes), c.expected) << c.label;
}

// The plate table holds as many plates as a picture may have channels; one
// line more is a format error before any plate is read.
TEST(EpsDcsReader, APlateTableBeyondTheChannelLimitIsRefused)
{
    TempFolder folder;
    const DcsFixture chart = DcsChart(kCmyk, 3, 2);
    const std::string good = DcsFileBytes(chart);
    const size_t at = good.find("%%PlateFile: (Cyan)");
    const std::string line = good.substr(at, good.find('\r', at) + 1 - at);
    std::string many = good;
    std::string extra;
    for (int i = 4; i < kEpsDcsMaxPlates + 1; ++i) extra += line;
    many.insert(at, extra);
    EXPECT_EQ(ReadStatus(folder, many), kStatusFileFormat);
}

// Plate tables that would make a file a picture bigger than its bytes are
// refused before the picture's memory is asked for: plates listed over the
// same bytes (15 plates of 15000 x 10000 pixels in one sparse plate), over
// the master, or shorter than the pixels of one channel.
TEST(EpsDcsReader, PlatesThatShareBytesOrCannotHoldAChannelAreRefusedBeforeAllocation)
{
    TempFolder folder;
    struct Extent {
        int64_t start;   // from the end of the master
        uint32_t length; // 0: the plate's own length
    };
    // A master listing the extents, one plate of width x height pixels behind
    // it, the file made as long as the last extent (sparse).
    const auto write = [&](int32_t width, int32_t height, const std::vector<Extent>& extents) {
        DcsFixture chart = DcsChart(Numbered(2), 1, 1);
        std::string plate = dcs_test::PlateSection(chart, 0);
        plate = Replaced(plate, "%%ImageData: 1 1 8 1 0 1 1",
                         dcs_test::Format("%%%%ImageData: %d %d 8 1 0 %d 1", width, height, width));
        plate.resize(plate.find("beginimage\r", plate.find("%%BeginBinary")) + 11);
        const uint32_t length = uint32_t(plate.size()) + uint32_t(width) * uint32_t(height) + 13;
        // The master's length does not depend on the numbers: they fill a fixed field.
        const auto masterWith = [&](uint32_t base) {
            std::string m = "%!PS-Adobe-3.0 EPSF-3.0\r";
            for (size_t i = 0; i < extents.size(); ++i) {
                const Extent& e = extents[i];
                const std::string numbers = dcs_test::Format("%u %u", uint32_t(base + e.start), e.length ? e.length : length);
                m += "%%PlateFile: (P" + std::to_string(i) + ") EPS #" + numbers +
                     std::string(23 - numbers.size(), ' ') + "\r";
            }
            return m + "%%EndComments\r%%BeginProlog\r%%EndProlog\r%%BeginSetup\r%%EndSetup\r";
        };
        const std::string master = masterWith(uint32_t(masterWith(0).size()));
        const std::string path = folder.Write("plates.eps", master + plate);
        off_t end = off_t(master.size()) + off_t(length);
        for (const Extent& e : extents)
            end = std::max(end, off_t(master.size()) + off_t(e.start) + off_t(e.length ? e.length : length));
        EXPECT_EQ(truncate(path.c_str(), end), 0);
        return path;
    };
    std::vector<Extent> sameBytes(15, Extent{0, 0});
    std::vector<Extent> listedAgain(1000, Extent{0, 0});
    // One plate of 40 x 100 pixels, then plates of one byte each behind it.
    std::vector<Extent> shortPlates = {{0, 0}};
    for (uint32_t i = 0; i < 3; ++i) shortPlates.push_back({100000 + i, 1});
    struct Case {
        const char* label;
        int32_t width, height;
        std::vector<Extent> extents;
        StatusCode expected;
    };
    const Case cases[] = {
        {"fifteen plates over the same bytes", 15000, 10000, sameBytes, kStatusFileFormat},
        {"one small plate listed 1000 times", 3, 2, listedAgain, kStatusFileFormat},
        {"a plate over the next one", 3, 2, {{0, 0}, {10, 0}}, kStatusFileFormat},
        {"a plate over the master", 3, 2, {{0, 0}, {-20, 10}}, kStatusFileFormat},
        {"plates shorter than a channel", 40, 100, shortPlates, kStatusDecodeError},
    };
    for (const Case& c : cases) {
        const FileSpec spec = SpecOf(write(c.width, c.height, c.extents));
        // No plate is read: no progress is reported.
        int32_t reports = 0;
        const ImageProgressProc count = [](intptr_t user, int32_t) -> StatusCode {
            ++*reinterpret_cast<int32_t*>(user);
            return kStatusOk;
        };
        ImageBuffer* buffer = nullptr;
        EXPECT_EQ(EpsDcsFileRead(&buffer, &spec, count, reinterpret_cast<intptr_t>(&reports)), c.expected) << c.label;
        EXPECT_EQ(buffer, nullptr) << c.label;
        EXPECT_EQ(reports, 0) << c.label;
    }
}

// Keywords count only at the start of a line: a title or a plate name that
// holds one is text.
TEST(EpsDcsReader, KeywordsInsideTitlesAndNamesAreText)
{
    TempFolder folder;
    const char* const titles[] = {"%%PlateFile: (Cyan) EPS #0 99.eps", "%ImageData: 1 1 8 1 0 1 1 \"beginimage\".eps",
                                  "x %%ImageData: 9 9 8 1 0 9 1.eps"};
    for (const char* title : titles) {
        DcsFixture chart = DcsChart({"Cyan", "%%PlateFile: (M) EPS #1 2", "%ImageData: 2 2 8 1 0 2 1"}, 5, 3);
        chart.title = title;
        BufferPtr buffer = ReadImage(folder.Write("chart.eps", DcsFileBytes(chart)));
        ExpectPlates(buffer.get(), chart, title);
    }
}

TEST(EpsDcsReader, ProgressAfterEachPlateAndACancelLeavesNoBuffer)
{
    TempFolder folder;
    const std::string path = folder.Write("chart.eps", DcsFileBytes(DcsChart(kSix, 4, 4)));
    const FileSpec spec = SpecOf(path);
    struct Log {
        std::vector<int32_t> values;
        size_t cancelAt;
    };
    const ImageProgressProc record = [](intptr_t user, int32_t progress) -> StatusCode {
        auto* log = reinterpret_cast<Log*>(user);
        log->values.push_back(progress);
        return log->values.size() == log->cancelAt ? StatusCode(kStatusCancelled) : StatusCode(kStatusOk);
    };
    Log all{{}, 0};
    ImageBuffer* buffer = nullptr;
    ASSERT_EQ(ImageFileRead(&spec, &buffer, record, reinterpret_cast<intptr_t>(&all)), kStatusOk);
    ImageBufferFree(buffer);
    EXPECT_EQ(all.values, (std::vector<int32_t>{10922, 21845, 32767, 43690, 54612, 65535}));
    Log cancelled{{}, 2};
    EXPECT_EQ(ImageFileRead(&spec, &buffer, record, reinterpret_cast<intptr_t>(&cancelled)), kStatusCancelled);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(cancelled.values.size(), 2u);
}

// The caller's buffer may hold an earlier picture: its pixels are dropped, so
// that the plates never land in a block laid out for other channels.
TEST(EpsDcsReader, ACallersBufferWithPixelsTakesTheNewLayout)
{
    TempFolder folder;
    const DcsFixture chart = DcsChart(kSix, 9, 3);
    const FileSpec spec = SpecOf(folder.Write("chart.eps", DcsFileBytes(chart)));
    ImageBuffer* buffer = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&buffer, 3, 9, 0, kColorGray, 8), kStatusOk);
    ASSERT_EQ(EpsDcsFileRead(&buffer, &spec, nullptr, 0), kStatusOk);
    EXPECT_EQ(buffer->colorSpace, kColor6CLR);
    ExpectPlates(buffer, chart, "reused buffer");
    ImageBufferFree(buffer);
    TMemoryFile stream("", 0);
    ImageBuffer empty;
    EXPECT_EQ(EpsPlateRead(nullptr, &empty, 0, 0), kStatusIllegalArgument);
    EXPECT_EQ(EpsPlateRead(&stream, nullptr, 0, 0), kStatusIllegalArgument);
}
