// The EPS/DCS canvas: the file layout byte by byte (DOS header, preview,
// master comments, image resources, plate table, plates), names that must
// not break out of their strings, the old file kept on a failed write, and
// the plates, preview and resources as Ghostscript, libtiff and exiftool
// read them.
#include "ChartTestSupport.h"
#include "DcsTestSupport.h"
#include "charts/Generator/TestchartGenerator.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "support/DecimalCommaLocale.h"
#include "support/TempFolder.h"

#include <sys/resource.h>

#include <clocale>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

using namespace chart_test;
using namespace dcs_test;

// Puts together the four bytes from at to at + 3, least significant first, as the DOS header
// stores its numbers: 1E 00 00 00 gives 30. There is no range check, so the caller must know that
// four bytes are there.
uint32_t Little32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    // Going from the highest byte down lets each shift make room for the next one. The cast to
    // uint8_t matters where char is signed: a byte such as 0xD0 would otherwise extend its sign
    // and set all the bits above it.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The big-endian counterpart for the image resources, taking n bytes: 03 ED with n = 2 gives 1005.
// With n above 4 the leading bytes would be shifted out of the result.
uint32_t Big(const std::string& bytes, size_t at, int n)
{
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

struct Plate {
    std::string name;  // as written between the parentheses
    // Both as the plate table states them. The start counts from the first byte of the file, DOS
    // header and preview included.
    long start = 0, length = 0;
};

// A DCS file taken apart along its own plate table.
struct DcsFile {
    // Each step needs the one before: the header gives the start of the PostScript, the plate
    // table lies behind that start, the first plate's start ends the master, and the resources are
    // decoded from the master alone. Without plates, master and resources stay empty.
    explicit DcsFile(const std::string& path) : bytes(ReadBytes(path))
    {
        // This signature opens the 30-byte DOS header of a file with a preview. Offset 4 holds the
        // start of the PostScript and offset 24 the length of the TIFF. Without the signature both
        // members keep their 0, which is right for a file that begins with its PostScript.
        if (bytes.compare(0, 4, "\xC5\xD0\xD3\xC6") == 0) {
            psStart = Little32(bytes, 4);
            tiffLength = Little32(bytes, 24);
        }
        // Starting at psStart keeps the binary preview out of the search, where a chance match
        // would yield a false plate.
        for (size_t at = bytes.find("%%PlateFile: (", psStart); at != std::string::npos;
             at = bytes.find("%%PlateFile: (", at + 1)) {
            // The name ends at ") EPS #" and not at the next parenthesis, because an escaped name
            // may hold parentheses itself: A\(b\) has to come out whole.
            const size_t close = bytes.find(") EPS #", at);
            Plate plate;
            plate.name = bytes.substr(at + 14, close - at - 14);
            // close + 6 is the position of the number sign, the last character of ") EPS #". The
            // two numbers after it are the start and the length.
            EXPECT_EQ(std::sscanf(bytes.c_str() + close + 6, "#%ld %ld", &plate.start, &plate.length), 2);
            plates.push_back(plate);
            // Stops after the 31st entry, so that a damaged file which repeats the keyword cannot
            // fill the list without end.
            if (plates.size() > 30) break;
        }
        // Plate starts count from the file's first byte, so psStart has to come off to give the
        // master's own length.
        if (!plates.empty()) master = bytes.substr(psStart, plates[0].start - psStart);
        const size_t begin = master.find("%BeginPhotoshop: ");
        if (begin != std::string::npos) {
            const size_t end = master.find("%EndPhotoshop\r", begin);
            // 17 is the length of "%BeginPhotoshop: ". The number behind it is kept apart from the
            // decoded bytes, so that a test can compare the stated length with the real one.
            resourceLength = std::stoul(master.substr(begin + 17));
            // Starts behind the carriage return of the %BeginPhotoshop line and steps from one
            // carriage return to the next, up to the %EndPhotoshop line.
            for (size_t line = master.find('\r', begin) + 1; line < end; line = master.find('\r', line) + 1) {
                EXPECT_EQ(master.compare(line, 2, "% "), 0);
                // After the two characters "% ", each pair of hex digits is one byte: "% 3842"
                // adds 0x38 and 0x42, the letters 8B.
                for (size_t k = line + 2; master[k] != '\r'; k += 2)
                    resources += static_cast<char>(std::stoi(master.substr(k, 2), nullptr, 16));
            }
        }
    }
    // Cuts from the whole file and not from the PostScript part, since the table's offsets include
    // the header and the preview.
    std::string PlateBytes(size_t i) const { return bytes.substr(plates[i].start, plates[i].length); }
    // The W x H grey bytes of a plate.
    std::string PlateData(size_t i) const
    {
        const std::string plate = PlateBytes(i);
        // 12 is the length of "\rbeginimage\r", so marker is the first position after the start
        // line.
        const size_t marker = plate.find("\rbeginimage\r") + 12;
        int n = 0;
        std::sscanf(plate.c_str() + plate.find("%%BeginBinary: ") + 15, "%d", &n);
        // A line feed right after the marker is part of the line end and is skipped. The writer
        // adds one when the first grey byte is itself 10; without the skip such data would come
        // out shifted by one byte. The size condition makes sure that n bytes and the closing
        // comment still follow.
        return plate.substr(marker + (plate[marker] == '\n' && plate.size() - marker > size_t(n) + 13 ? 1 : 0), n);
    }
    // The resources in file order: number and name.
    std::vector<std::pair<uint32_t, std::string>> ResourceList() const
    {
        // Walks records of "8BIM", a two-byte number, a name with a leading length byte, a
        // four-byte data length and the data. The smallest record, with neither name nor data, has
        // 4 + 2 + 2 + 4 = 12 bytes, hence the loop's condition.
        std::vector<std::pair<uint32_t, std::string>> list;
        for (size_t at = 0; at + 12 <= resources.size();) {
            EXPECT_EQ(resources.compare(at, 4, "8BIM"), 0);
            const uint32_t number = Big(resources, at + 4, 2);
            const size_t nameLength = static_cast<uint8_t>(resources[at + 6]);
            list.emplace_back(number, resources.substr(at + 7, nameLength));
            // The length byte and the name together are padded to an even size. For "Resolution"
            // that is (10 + 2) & ~1 = 12, so the data length stands 18 bytes after the record's
            // start.
            const size_t size = at + 6 + ((nameLength + 2) & ~size_t{1});
            const uint32_t dataLength = Big(resources, size, 4);
            // Data of odd length are followed by a pad byte that the stated length leaves out: 7
            // bytes take up 8. Without the rounding the next record would be looked for one byte
            // early and miss its "8BIM".
            at = size + 4 + ((dataLength + 1) & ~uint32_t{1});
        }
        return list;
    }
    // The data of one resource.
    std::string Resource(uint32_t wanted) const
    {
        // The same walk as in ResourceList, ending at the first record with the wanted number. An
        // absent resource gives "", which a caller cannot tell from one without data.
        for (size_t at = 0; at + 12 <= resources.size();) {
            const uint32_t number = Big(resources, at + 4, 2);
            const size_t nameLength = static_cast<uint8_t>(resources[at + 6]);
            const size_t size = at + 6 + ((nameLength + 2) & ~size_t{1});
            const uint32_t dataLength = Big(resources, size, 4);
            // Returns the stated length without the pad byte, so a zero at the end of the result
            // belongs to the data.
            if (number == wanted) return resources.substr(size + 4, dataLength);
            at = size + 4 + ((dataLength + 1) & ~uint32_t{1});
        }
        return "";
    }
    std::string bytes;
    // Stays 0 for a file without a DOS header.
    size_t psStart = 0;
    uint32_t tiffLength = 0;
    std::vector<Plate> plates;
    // From the start of the PostScript up to the first plate.
    std::string master;
    // The image resources as binary, decoded from the master's hex lines.
    std::string resources;
    // The length the %BeginPhotoshop line states, to be held against resources.size().
    size_t resourceLength = 0;
};

// The folder's path without the trailing slash.
std::string FolderPath(const TempFolder& folder)
{
    const std::string file = folder.File("");
    return file.substr(0, file.size() - 1);
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // Moves on by one character and not by the length of the match, so overlapping matches count
    // too: "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A CMYK page of the given size and resolution with one full-ink patch in
// the top left quarter; the rest paper.
StatusCode WriteFullInkPage(const std::string& path, double width, double height, double dpi, int32_t preview,
                            TDcsPaintCanvas* canvas, const TTCPatchList& list)
{
    // The calls depend on their order, from the set-up over the allocated and cleared page to the
    // drawing and the file. The first failure skips the rest and is what the caller gets. Sizes
    // are in centimetres: 20 cm at 101.6 dpi are 800 pixels.
    StatusCode status = canvas->SetupWithPreview(width, height, dpi, dpi, &list, preview);
    if (status == kStatusOk) status = canvas->AllocPage();
    if (status == kStatusOk) status = canvas->ClearPage();
    if (status == kStatusOk) status = canvas->FillRect(0, 0, width / 2, height / 2, list.GetFullInkIndex(), 0);
    if (status == kStatusOk) status = canvas->WriteDocument(path.c_str());
    return status;
}

// Pins the plain layout: no DOS header, process colours by name, four plates end to end and two
// image resources. The later tests check what a preview or further inks add to it.
TEST(DcsCanvas, CmykWithoutPreviewHasProcessPlatesAtEvenSteps)
{
    TempFolder folder;
    const SampleDcsFiles files = WriteSampleDcsFiles(FolderPath(folder));
    ASSERT_FALSE(files.cmyk.empty());
    const DcsFile dcs(files.cmyk);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the file
    // begins with this text.
    EXPECT_EQ(dcs.bytes.rfind("%!PS-Adobe-3.0 EPSF-3.0\r%%Creator: Corvane Testchart Generator\r%%Title: Cmyk.eps\r"
                              "%%CreationDate: ",
                              0),
              0u);
    // The date text ends with its own line feed, then the line's CR.
    const size_t date = dcs.master.find("%%CreationDate: ");
    EXPECT_EQ(dcs.master.compare(dcs.master.find('\n', date), 2, "\n\r"), 0);
    EXPECT_EQ(dcs.psStart, 0u);
    EXPECT_NE(dcs.master.find("\r%%DocumentProcessColors: Cyan Magenta Yellow Black\r"), std::string::npos);
    // The one word covers both the list of custom colours and the CMYK equivalents, neither of
    // which belongs in a file of process colours.
    EXPECT_EQ(dcs.master.find("CustomColor"), std::string::npos);
    // 8 patches of 10 pixels plus 2 x 10 pixels of margin, by 40 pixels.
    EXPECT_NE(dcs.master.find("\r%ImageData: 100 40 8 4 1 100 1 \"beginimage\"\r"), std::string::npos);
    // 100 pixels at 50.8 dpi are 100 / 50.8 x 72 = 141.732283 points, and 40 pixels are 56.692913.
    // The integer box cuts the fraction off.
    EXPECT_NE(dcs.master.find("%%BoundingBox: 0 0 141 56\r%%HiResBoundingBox: 0 0 141.732283 56.692913\r"),
              std::string::npos);
    EXPECT_NE(dcs.master.find("%%SuppressDotGainCompensation\r"), std::string::npos);
    // 37 is the length of the two closing lines, 14 + 23 characters with their carriage returns.
    // Nothing may follow them, since the first plate begins right there.
    EXPECT_EQ(dcs.master.substr(dcs.master.size() - 37), "%EndPhotoshop\r/dcsNoMasterIgnore pop\r");

    ASSERT_EQ(dcs.plates.size(), 4u);
    const char* names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    // Without a preview the master's size is also the start of the first plate. Plates of one
    // length then start at m, m + l, m + 2l and m + 3l.
    const long m = static_cast<long>(dcs.master.size());
    const long l = dcs.plates[0].length;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(dcs.plates[i].name, names[i]);
        EXPECT_EQ(dcs.plates[i].start, m + static_cast<long>(i) * l);
        // The lengths agree because the plates have the same number of pixels and their text holds
        // nothing that varies with the ink. A colorant's name in a plate's header would break
        // this, as "Cyan" and "Magenta" differ in length.
        EXPECT_EQ(dcs.plates[i].length, l);
        const std::string plate = dcs.PlateBytes(i);
        EXPECT_EQ(plate.rfind("%!PS-Adobe-3.0 EPSF-3.0\r%%Creator: Corvane Teschart Generator\r%%Title: Cmyk.eps\r"
                              "%%BoundingBox: 0 0 141 56\r",
                              0),
                  0u);
        EXPECT_NE(plate.find("\r%ImageData: 100 40 8 1 0 100 1 \"beginimage\"\r"), std::string::npos);
        EXPECT_NE(plate.find("\r%%BeginBinary: 4000\rbeginimage\r"), std::string::npos);
        const std::string tail = "\r%%EndBinary\rgrestore end % Image Trailer grestore\rgrestore % EPS grestore\r";
        EXPECT_EQ(plate.substr(plate.size() - tail.size()), tail);
        // The scale states the page in points with four decimals, where the master's
        // HiResBoundingBox has six.
        EXPECT_NE(plate.find("/rows 40 def\r/cols 100 def\r141.7323 56.6929 scale\r"), std::string::npos);
        EXPECT_EQ(plate.find("CreationDate"), std::string::npos);
    }
    // Each plate line: the two numbers over the start of the 23 blanks.
    const size_t line = dcs.master.find("%%PlateFile: (Cyan) EPS #");
    // 25 characters of text and 23 for the numbers. The line keeps this length whatever digits go
    // in; if it grew with them, the master would grow too and the offsets it states would be
    // wrong.
    EXPECT_EQ(dcs.master.substr(line, dcs.master.find('\r', line) - line).size(), 25u + 23u);
    // The last plate ends the file, with no byte after it.
    EXPECT_EQ(dcs.bytes.size(), static_cast<size_t>(m + 4 * l));

    const auto list = dcs.ResourceList();
    // Process colours need no channel names, so the three resources about alpha channels are
    // missing here.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], std::make_pair(1005u, std::string("Resolution")));
    EXPECT_EQ(list[1], std::make_pair(1021u, std::string("EPS Info")));
    EXPECT_EQ(dcs.resourceLength, dcs.resources.size());
    // 50.8 dpi: whole part 50, fraction 0.8 x 65535 truncated; pixels per
    // inch, width in cm.
    const std::string resolution = dcs.Resource(1005);
    ASSERT_EQ(resolution.size(), 16u);
    // Computed like this and not written as a number because 50.8 has no exact binary form: the
    // difference lies just below 0.8, and the product truncates to 52427 (CC CB) and not to 52428.
    const uint32_t fraction = static_cast<uint32_t>((50.8 - 50.0) * 65535.0);
    // Eight bytes for the horizontal resolution and the same eight for the vertical one.
    EXPECT_EQ(resolution, std::string({0, 50, char(fraction >> 8), char(fraction & 0xFF), 0, 1, 0, 2, 0, 50,
                                       char(fraction >> 8), char(fraction & 0xFF), 0, 1, 0, 2}));
    // The length has to be given, as the text would otherwise end at its first zero byte.
    EXPECT_EQ(dcs.Resource(1021), std::string("\0\0\0\0\0\x04\0", 7));
    // 6 + 12 (name) + 4 + 16, then 6 + 10 + 4 + 7 and the pad byte.
    EXPECT_EQ(dcs.resources.size(), 38u + 28u);
}

// With more than four inks all of them, Cyan to Black included, become custom colours. They get a
// CMYK equivalent each, and the resources carry their names and Lab values. The expected bytes are
// built from kSixInks, so a change of the inks carries over.
TEST(DcsCanvas, SixColoursNameTheirPlatesAndCarryEveryResource)
{
    TempFolder folder;
    const SampleDcsFiles files = WriteSampleDcsFiles(FolderPath(folder));
    ASSERT_FALSE(files.six.empty());
    const DcsFile dcs(files.six);
    ASSERT_EQ(dcs.plates.size(), 6u);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(dcs.plates[c].name, kSixInks[c].name);
    EXPECT_NE(dcs.master.find("\r%%DocumentCustomColors: (Cyan)\r%%+ (Magenta)\r%%+ (Yellow)\r%%+ (Black)\r"
                              "%%+ (Orange)\r%%+ (Green)\r"),
              std::string::npos);
    EXPECT_EQ(dcs.master.find("DocumentProcessColors"), std::string::npos);
    EXPECT_EQ(Count(dcs.master, "\r%%CMYKCustomColor: "), 6u);
    for (int c = 0; c < 6; ++c) {
        ColorValue lab = {};
        std::copy_n(kSixInks[c].lab, 3, lab.values);
        double cmyk[kColorValueChannels] = {};
        // The expected equivalents come from the program's own conversion. This checks that the
        // right ink's Lab value reaches the right line, not the colour mathematics.
        ASSERT_EQ(ColorConvert(kColorLab, lab, kColorCMYK, cmyk), kStatusOk);
        char line[128];
        // The conversion gives percent, the comment wants fractions of 1. Each doubled percent
        // sign prints as one, so the line begins with two.
        std::snprintf(line, sizeof line, "%%%%CMYKCustomColor: %1.2f %1.2f %1.2f %1.2f (%s)\r", cmyk[0] / 100,
                      cmyk[1] / 100, cmyk[2] / 100, cmyk[3] / 100, kSixInks[c].name);
        EXPECT_NE(dcs.master.find(line), std::string::npos) << line;
    }
    // Nine patches of 10 pixels and 20 pixels of margin make the width of 110.
    EXPECT_NE(dcs.master.find("\r%ImageData: 110 40 8 5 0 110 1 \"beginimage\"\r"), std::string::npos);

    const auto list = dcs.ResourceList();
    const std::vector<std::pair<uint32_t, std::string>> expected = {{1005, "Resolution"},
                                                                    {1006, "Alpha Channel Names"},
                                                                    {1045, "Unicode Alpha Channel Names"},
                                                                    {1007, "Alpha Channel Settings"},
                                                                    {1021, "EPS Info"}};
    // Compares the order as well as the content, since the list keeps the order of the file.
    EXPECT_EQ(list, expected);
    std::string names;
    std::string unicode;
    std::string settings;
    for (const Ink& ink : kSixInks) {
        // Resource 1006 holds each name behind a single length byte, so a name may have at most
        // 255 bytes here.
        names += static_cast<char>(std::strlen(ink.name));
        names += ink.name;
        // The count of the Unicode form includes the closing zero: "Cyan" states 5. The units have
        // two bytes each, and their high byte is 0 because these names are plain ASCII.
        const uint32_t n = static_cast<uint32_t>(std::strlen(ink.name)) + 1;
        unicode += std::string({0, 0, 0, char(n)});
        for (const char* p = ink.name; *p != '\0'; ++p) unicode += std::string({0, *p});
        unicode += std::string(2, '\0');
        // Hundredths, truncated, as two bytes with the high one first. 55 becomes 5500 or 15 7C;
        // -65 becomes -6500, which in two's complement is E6 9C. The step over uint16_t keeps the
        // shift free of the sign.
        const auto word = [](double v) {
            const int16_t s = static_cast<int16_t>(std::trunc(v * 100));
            return std::string({char(uint16_t(s) >> 8), char(uint16_t(s) & 0xFF)});
        };
        // 14 bytes for each ink: two in front, three two-byte Lab values and six fixed ones.
        settings += std::string({0, 7}) + word(ink.lab[0]) + word(ink.lab[1]) + word(ink.lab[2]) +
                    std::string({0, 0, 0, 0, 2, 0});
    }
    // The six length bytes and names add up to 39, so a zero makes them 40. Resource() leaves out
    // a record's own pad byte, so this zero has to be counted in the resource's stated length.
    if (names.size() % 2 != 0) names += '\0';
    EXPECT_EQ(dcs.Resource(1006), names);
    EXPECT_EQ(dcs.Resource(1045), unicode);
    EXPECT_EQ(dcs.Resource(1007), settings);
}

// Header, TIFF and PostScript follow one another without gaps. The offsets in the header and in
// the plate table all count from the file's first byte, so the plate table changes with the
// preview while the plates' data must not.
TEST(DcsCanvas, PreviewComesFirstAndEveryOffsetCountsIt)
{
    TempFolder folder;
    const SampleDcsFiles files = WriteSampleDcsFiles(FolderPath(folder));
    for (const std::string& path : {files.cmykPreview, files.sixPreview}) {
        ASSERT_FALSE(path.empty());
        const DcsFile dcs(path);
        ASSERT_EQ(dcs.bytes.compare(0, 4, "\xC5\xD0\xD3\xC6"), 0);
        const uint32_t t = dcs.tiffLength;
        EXPECT_GT(t, 0u);
        // The header takes 30 bytes and the TIFF t bytes. The PostScript begins after both and
        // reaches to the end of the file.
        EXPECT_EQ(Little32(dcs.bytes, 4), 30 + t);
        EXPECT_EQ(Little32(dcs.bytes, 8), dcs.bytes.size() - 30 - t);
        // Offsets 12 and 16 are the start and length of a Windows metafile preview, which these
        // files do not have.
        EXPECT_EQ(Little32(dcs.bytes, 12), 0u);
        EXPECT_EQ(Little32(dcs.bytes, 16), 0u);
        EXPECT_EQ(Little32(dcs.bytes, 20), 30u);
        // FF FF in the checksum field tells a reader to ignore the checksum.
        EXPECT_EQ(dcs.bytes.compare(28, 2, "\xFF\xFF"), 0);
        EXPECT_EQ(dcs.bytes.compare(30 + t, 14, "%!PS-Adobe-3.0"), 0);
        ASSERT_FALSE(dcs.plates.empty());
        // The start is stated for the whole file. Counted from the PostScript it would fall short
        // by 30 + t bytes.
        EXPECT_EQ(dcs.plates[0].start, static_cast<long>(30 + t + dcs.master.size()));
        for (size_t i = 0; i < dcs.plates.size(); ++i)
            EXPECT_EQ(dcs.bytes.compare(dcs.plates[i].start, 14, "%!PS-Adobe-3.0"), 0);
        // The same plate data as the file without preview.
        const DcsFile plain(path == files.cmykPreview ? files.cmyk : files.six);
        ASSERT_EQ(plain.plates.size(), dcs.plates.size());
        for (size_t i = 0; i < dcs.plates.size(); ++i) EXPECT_TRUE(dcs.PlateData(i) == plain.PlateData(i)) << i;
    }
}

TEST(DcsCanvas, FullInkAndPageSizeAtTheGeneratorResolution)
{
    TempFolder folder;
    // Neither patch, 0 and 30 % Cyan, has any black, so the black quarter checked below can come
    // from the list's full-ink row alone.
    DataSetPtr set = MakeFilledSet(kColorCMYK, 2, 0, [](int32_t i, double* v) { v[0] = 30.0 * i; });
    const TTCPatchList list(set.get(), nullptr);
    TDcsPaintCanvas canvas;
    const std::string path = folder.File("Page.eps");
    ASSERT_EQ(WriteFullInkPage(path, 20, 10, 101.6, 0, &canvas, list), kStatusOk);
    EXPECT_EQ(canvas.GetPixelWidth(), 800u);
    EXPECT_EQ(canvas.GetPixelHeight(), 400u);
    const DcsFile dcs(path);
    // 20 by 10 cm are 566.93 by 283.46 points, cut to whole ones.
    EXPECT_NE(dcs.master.find("%%BoundingBox: 0 0 566 283\r"), std::string::npos);
    ASSERT_EQ(dcs.plates.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NE(dcs.PlateBytes(i).find("%%BeginBinary: 320000\r"), std::string::npos);
        const std::string data = dcs.PlateData(i);
        ASSERT_EQ(data.size(), 320000u);
        // The full-ink row of a CMYK list is black only: byte 0 in Black.
        EXPECT_EQ(static_cast<uint8_t>(data[0]), i == 3 ? 0 : 255) << i;
        // The last pixel of the last row lies outside the inked quarter. Plates hold grey, not
        // ink, so paper is 255 and full ink 0.
        EXPECT_EQ(static_cast<uint8_t>(data[399 * 800 + 799]), 255) << i;
    }
}

// Ink names and the file name end up inside PostScript strings and comments. Parentheses,
// backslashes, line ends and a leading number sign would each change how the file is read if
// written raw, so the text parts hold them escaped while the binary resources keep them unchanged.
TEST(DcsCanvas, NamesStayInsideTheirStringsAndBuffersGrowWithThem)
{
    // The longest name a colorant keeps, of bytes that each take four
    // characters once escaped.
    const std::string longName(kColorantNameLength, '\x01');
    // The entries point at the names without copying them, so longName has to live as long as inks
    // does.
    const Ink inks[6] = {{"A(b)", {50, 0, 0}},          {"C\\d", {50, 0, 0}},  {"line\rbreak", {50, 0, 0}},
                         {"new\nline%%EOF", {50, 0, 0}}, {"#5 ink", {50, 0, 0}}, {longName.c_str(), {50, 0, 0}}};
    DataSetPtr set = NamedInkSet(3, inks, [](int32_t i, double* v) { v[i] = 100; });
    TempFolder folder;
    const std::string path = folder.File("Ti\ttle\x7f.eps");
    ASSERT_EQ(WriteDcsPatchRow(set.get(), 50.8, false, path), kStatusOk);
    const DcsFile dcs(path);
    // The title replaces the tab and the byte 7F by question marks, where a colorant's name gets
    // octal escapes.
    EXPECT_NE(dcs.master.find("\r%%Title: Ti?tle?.eps\r"), std::string::npos);
    std::string longEscaped;
    for (size_t k = 0; k < longName.size(); ++k) longEscaped += "\\001";
    // An octal escape takes three digits at most, so in \0435 the 5 is again the name's own
    // character.
    const std::string escaped[6] = {"A\\(b\\)",           "C\\\\d",    "line\\015break",
                                    "new\\012line%%EOF", "\\0435 ink", longEscaped};
    ASSERT_EQ(dcs.plates.size(), 6u);
    for (int c = 0; c < 6; ++c) {
        // Each name stands in three places of the master: the plate table, the list of custom
        // colours and the line of its CMYK equivalent. All three must escape it in the same way.
        EXPECT_EQ(dcs.plates[c].name, escaped[c]);
        EXPECT_NE(dcs.master.find((c == 0 ? "%%DocumentCustomColors: (" : "%%+ (") + escaped[c] + ")\r"),
                  std::string::npos)
            << c;
        EXPECT_NE(dcs.master.find(" (" + escaped[c] + ")\r%%"), std::string::npos) << c;
    }
    // Every line of the master is a comment, a hex line or one of the
    // PostScript lines the layout has: no name broke out of its line.
    for (size_t line = 0; line < dcs.master.size(); line = dcs.master.find('\r', line) + 1) {
        const std::string text = dcs.master.substr(line, dcs.master.find('\r', line) - line);
        // Written raw, the name with the carriage return would leave a line that begins with
        // "break" and fails here.
        EXPECT_TRUE(text[0] == '%' || text == "/dcsNoMasterIgnore pop") << text.substr(0, 60);
    }
    // The plate table still leads to every plate and to the file's end.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(dcs.bytes.compare(dcs.plates[i].start, 14, "%!PS-Adobe-3.0"), 0);
    // The long escaped name makes the master longer, so this shows that the offsets were taken
    // from the final length.
    EXPECT_EQ(static_cast<size_t>(dcs.plates[5].start + dcs.plates[5].length), dcs.bytes.size());
    // The binary resources keep the raw names.
    std::string names;
    size_t units = 0;
    for (const Ink& ink : inks) {
        names += static_cast<char>(std::strlen(ink.name));
        names += ink.name;
        // A four-byte count, two bytes for each character and the closing zero unit. The names are
        // plain ASCII, so one byte of a name gives one unit.
        units += 4 + 2 * std::strlen(ink.name) + 2;
    }
    if (names.size() % 2 != 0) names += '\0';
    EXPECT_TRUE(dcs.Resource(1006) == names);
    EXPECT_EQ(dcs.Resource(1045).size(), units);
}

// Channel names are read as UTF-8 where their bytes are valid UTF-8, and as Windows-1252
// otherwise. The first two cases reach the same units from different bytes.
TEST(DcsCanvas, UnicodeChannelNamesDecodeUtf8ElseWindows1252)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> units;
    };
    const Case cases[] = {{"Gr\xC3\xBCn", {'G', 'r', 0xFC, 'n'}},  // UTF-8
                          {"Gr\xFCn", {'G', 'r', 0xFC, 'n'}},      // Windows-1252
                          {"\x80uro", {0x20AC, 'u', 'r', 'o'}},
                          {"\xE2\x82\xAC", {0x20AC}}};
    for (const Case& c : cases) {
        Ink inks[6];
        std::copy(std::begin(kSixInks), std::end(kSixInks), inks);
        // The tested name takes the place of the first ink, so its units stand at the very start
        // of the resource and need no search.
        inks[0].name = c.name;
        DataSetPtr set = NamedInkSet(2, inks, [](int32_t i, double* v) { v[i] = 100; });
        TempFolder folder;
        ASSERT_EQ(WriteDcsPatchRow(set.get(), 50.8, false, folder.File("u.eps")), kStatusOk);
        const std::string unicode = DcsFile(folder.File("u.eps")).Resource(1045);
        // Makes sure that the reads below stay inside the resource, as Big does not check its
        // range.
        ASSERT_GE(unicode.size(), 4 + 2 * c.units.size() + 2);
        // The count is of units and not of bytes, and includes the closing zero. The euro sign
        // takes three bytes in UTF-8 but states 2.
        EXPECT_EQ(Big(unicode, 0, 4), c.units.size() + 1) << c.name;
        for (size_t k = 0; k < c.units.size(); ++k) EXPECT_EQ(Big(unicode, 4 + 2 * k, 2), c.units[k]) << c.name;
        EXPECT_EQ(Big(unicode, 4 + 2 * c.units.size(), 2), 0u);
    }
}

// Runs out of file size in the middle of a write, once over an existing file and once for a new
// one. The old file must stay as it was and no partial or temporary file may remain.
TEST(DcsCanvas, AFailedWriteKeepsTheOldFileWhole)
{
    TempFolder folder;
    const std::string path = folder.Write("Chart.eps", "the chart written yesterday");
    DataSetPtr set = MakeFilledSet(kColorCMYK, 2, 0, [](int32_t i, double* v) { v[3] = 50.0 * i; });
    const TTCPatchList list(set.get(), nullptr);
    // Files may not grow beyond 20000 bytes while the page is written.
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write fails with an error that the canvas can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Lowers only the soft limit. The hard one stays, so the old value can be set again without
    // special rights.
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TDcsPaintCanvas canvas;
    // 10 by 5 cm at 101.6 dpi are 400 x 200 = 80000 bytes for each plate, so the limit is reached
    // within the first one.
    const StatusCode status = WriteFullInkPage(path, 10, 5, 101.6, 0, &canvas, list);
    const StatusCode fresh = WriteFullInkPage(folder.File("New.eps"), 10, 5, 101.6, 0, &canvas, list);
    // Limit and handler apply to the whole process. They are put back before the first
    // expectation, so nothing can leave the test early with the limit in force and the test's own
    // output is not cut off.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_NE(status, kStatusOk);
    EXPECT_NE(fresh, kStatusOk);
    EXPECT_EQ(ReadBytes(path), "the chart written yesterday");
    EXPECT_FALSE(std::filesystem::exists(folder.File("New.eps")));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.File(""))) ++entries;
    // Just Chart.eps: a temporary file left behind would count as a second entry.
    EXPECT_EQ(entries, 1u);
    // Written whole it replaces the old file.
    ASSERT_EQ(WriteFullInkPage(path, 10, 5, 101.6, 0, &canvas, list), kStatusOk);
    EXPECT_EQ(DcsFile(path).plates.size(), 4u);
}

// A number the file would state that is no finite value (a resolution that
// is none, an ink whose measured spectrum is too bright for any Lab) has no
// PostScript or resource form: 20003, and the file there keeps its bytes.
TEST(DcsCanvas, NumbersThatAreNotFiniteWriteNoFile)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // This set is sound in itself, so in the two cases that use it the resolution alone is to
    // blame.
    const DataSetPtr cmyk = MakeFilledSet(kColorCMYK, 2, 0, [](int32_t i, double* v) { v[3] = 50.0 * i; });
    std::string bright = "[";
    for (int band = 0; band < kSpectrumBands; ++band) bright += band == 0 ? "1e306" : ", 1e306";
    bright += "]";
    DataSetPtr six = NamedInkSet(2, kSixInks, [](int32_t i, double* v) { v[i] = 100; });
    // Channels count from 1 in the attribute's name, so 05 is Orange, the fifth ink. Its stated
    // Lab values are finite; the spectrum is what makes the case fail.
    DataSetSetAttribute(six.get(), "KELMCCHANNEL05", InkKeyText("Orange", 66, 50, 70, bright.c_str()).c_str());
    const struct {
        const char* what;
        const ColorDataSet* set;
        double dpi;
    } cases[] = {
        {"resolution NaN", cmyk.get(), nan},
        {"resolution minus infinity", cmyk.get(), -inf},
        {"ink without a finite Lab", six.get(), 101.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.Write("Chart.eps", "the chart written yesterday");
        const TTCPatchList list(c.set, nullptr);
        TDcsPaintCanvas canvas;
        // Runs with the preview switched on, so the refusal has to hold on that path as well.
        EXPECT_EQ(WriteFullInkPage(path, 10, 5, c.dpi, 1, &canvas, list), kStatusIllegalArgument);
        EXPECT_EQ(ReadBytes(path), "the chart written yesterday");
        // One entry means that no temporary file stayed behind.
        EXPECT_EQ(folder.EntryCount(), 1u);
    }
}

// Finite numbers the file cannot state either: a page of more points than
// the bounding box's integers count (ten pixels at 1e-7 dpi are 7.2e9
// points), a resolution above the 16 bits of whole dots per inch that its
// resource holds. 20003, and the file there keeps its bytes.
TEST(DcsCanvas, APageOrResolutionBeyondWhatTheFileStatesWritesNoFile)
{
    // The small pages keep at least one pixel at their huge resolutions, about 258 for 0.01 cm at
    // 65536 dpi and 1.18 for 1e-9 cm at 3e9 dpi. So the refusal is due to the resolution and not
    // to a page without pixels.
    const DataSetPtr cmyk = MakeFilledSet(kColorCMYK, 2, 0, [](int32_t i, double* v) { v[3] = 50.0 * i; });
    const struct {
        const char* what;
        double width, height, dpi;
    } cases[] = {
        {"page beyond the bounding box", 2.54e8, 2.54e8, 1e-7},
        {"resolution beyond 16 bits", 0.01, 0.01, 65536},
        {"resolution beyond the integers", 1e-9, 1e-9, 3e9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.Write("Chart.eps", "the chart written yesterday");
        const TTCPatchList list(cmyk.get(), nullptr);
        TDcsPaintCanvas canvas;
        EXPECT_EQ(WriteFullInkPage(path, c.width, c.height, c.dpi, 0, &canvas, list), kStatusIllegalArgument);
        EXPECT_EQ(ReadBytes(path), "the chart written yesterday");
        EXPECT_EQ(folder.EntryCount(), 1u);
    }
    // The largest resolution the resource holds is written.
    TempFolder folder;
    const TTCPatchList list(cmyk.get(), nullptr);
    TDcsPaintCanvas canvas;
    // Pins the limit from the other side: 65535 is accepted and 65536, above, is not.
    EXPECT_EQ(WriteFullInkPage(folder.File("Chart.eps"), 0.01, 0.01, 65535, 0, &canvas, list), kStatusOk);
}

// A page lower or narrower than a pixel at its resolution has plates of no
// pixels, which no reader takes: refused as an illegal image size (20506),
// with or without the preview, and the file there keeps its bytes.
TEST(DcsCanvas, APageOfNoPixelsWritesNoFile)
{
    // 0.01 cm at 72 dpi is 0.28 of a pixel and comes to none, while 1 cm gives 28. One side of
    // zero is enough for the refusal.
    const DataSetPtr cmyk = MakeFilledSet(kColorCMYK, 2, 0, [](int32_t i, double* v) { v[3] = 50.0 * i; });
    const struct {
        double width, height;
        int32_t preview;
    } cases[] = {{1, 0.01, 0}, {0.01, 1, 0}, {1, 0.01, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TempFolder folder;
        const std::string path = folder.Write("Chart.eps", "the chart written yesterday");
        const TTCPatchList list(cmyk.get(), nullptr);
        TDcsPaintCanvas canvas;
        EXPECT_EQ(WriteFullInkPage(path, c.width, c.height, 72, c.preview, &canvas, list), kStatusIllegalImageSize);
        EXPECT_EQ(ReadBytes(path), "the chart written yesterday");
        EXPECT_EQ(folder.EntryCount(), 1u);
    }
}

// The files are written while a locale with a decimal comma is in force. A number formatted
// through it would read 155,905512 and break both the comments and the PostScript.
TEST(DcsCanvas, NumbersIgnoreTheDesktopLocale)
{
    // Has to come before the files are written and stay alive until then.
    DecimalCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no German locale";
    TempFolder folder;
    const SampleDcsFiles files = WriteSampleDcsFiles(FolderPath(folder));
    const DcsFile six(files.six);
    EXPECT_NE(six.master.find("%%HiResBoundingBox: 0 0 155.905512 56.692913\r"), std::string::npos);
    EXPECT_NE(six.master.find("%%CMYKCustomColor: 0."), std::string::npos);
    // This sharp check works because the rest of the master, its date included, has no comma
    // either.
    EXPECT_EQ(six.master.find(','), std::string::npos);
    EXPECT_NE(six.PlateBytes(0).find("\r155.9055 56.6929 scale\r"), std::string::npos);
}

// The samples of a binary PGM file (comments allowed in the header).
struct Pgm {
    explicit Pgm(const std::string& bytes)
    {
        size_t at = 0;
        long fields[4] = {};
        for (int k = 0; k < 4; ++k) {
            // Skips blanks and comment lines in front of each of the four fields: magic, width,
            // height and largest value.
            while (at < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#'))
                at = bytes[at] == '#' ? bytes.find('\n', at) : at + 1;
            fields[k] = k == 0 ? 0 : std::atol(bytes.c_str() + at);
            while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        }
        width = fields[1];
        height = fields[2];
        // Exactly one blank separates the header from the samples. Skipping more would swallow
        // samples whose value happens to be that of a blank.
        samples = bytes.substr(at + 1);
    }
    // Does not check its range, so callers compare samples.size() with the page first.
    int At(long x, long y) const { return static_cast<uint8_t>(samples[static_cast<size_t>(y * width + x)]); }
    long width = 0, height = 0;
    std::string samples;
};

// Ghostscript's rendering of a plate cut out of the file, on level 2 or on
// the level-1 path (language level 1 and no level-2 colour spaces).
Pgm RenderPlate(const DcsFile& dcs, size_t i, double dpi, int level, const TempFolder& folder)
{
    const std::string eps = folder.Write("plate.eps", dcs.PlateBytes(i));
    const std::string pgm = folder.File("plate.pgm");
    // An earlier call used the same file name. Without the removal a failed run could pass off the
    // previous plate's picture as its own.
    std::filesystem::remove(pgm);
    char resolution[32];
    std::snprintf(resolution, sizeof resolution, "-r%g", dpi);
    // Redefines setcolorspace to run a name that does not exist, so a plate that still uses the
    // operator at language level 1 stops with an error. The closing -f ends the PostScript code,
    // so that the file name after it is read as a file again.
    const std::string levelOne = level == 1 ? " -c '/languagelevel 1 def /setcolorspace {nolevel2} def' -f" : "";
    const CommandResult run = RunTool("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pgmraw " +
                                      std::string(resolution) + " -sOutputFile='" + pgm + "'" + levelOne + " '" + eps +
                                      "'");
    EXPECT_EQ(run.status, 0) << run.output;
    // With -q a good run prints nothing, so any text is a complaint from the interpreter.
    EXPECT_EQ(run.output, "");
    return Pgm(ReadBytes(pgm));
}

TEST(DcsCanvas, GhostscriptRendersEveryPlateOnBothLanguageLevels)
{
    if (!HaveTool("gs")) GTEST_SKIP() << "Ghostscript missing";
    TempFolder folder;
    const SampleDcsFiles files = WriteSampleDcsFiles(FolderPath(folder));
    for (const std::string& path : {files.cmyk, files.sixPreview}) {
        const DcsFile dcs(path);
        for (size_t i = 0; i < dcs.plates.size(); ++i) {
            const std::string data = dcs.PlateData(i);
            for (int level : {2, 1}) {
                const Pgm page = RenderPlate(dcs, i, 50.8, level, folder);
                // 8 or 9 patches of 10 pixels and 20 pixels of margin, by 40.
                const long w = path == files.cmyk ? 100 : 110;
                // The crop box is stated in points, so the rendered page may come out a pixel
                // larger or smaller than the plate.
                EXPECT_LE(std::abs(page.width - w), 1) << path << " plate " << i;
                EXPECT_LE(std::abs(page.height - 40), 1) << path << " plate " << i;
                // A failed run has been reported already; this keeps the samples below from being
                // read past their end.
                if (page.samples.size() < static_cast<size_t>(page.width * page.height)) continue;
                // The first patch begins after 10 pixels of margin, so 15, 25 and so on are the
                // middles of the patches, away from edges that rendering could shift. Row 20 is
                // the middle of the 40.
                for (long x = 15; x < w; x += 10) {
                    const int expected = static_cast<uint8_t>(data[static_cast<size_t>(20 * w + x)]);
                    EXPECT_LE(std::abs(page.At(x, 20) - expected), 1)
                        << path << " plate " << i << " level " << level << " x " << x;
                }
            }
        }
    }
}

TEST(DcsCanvas, APlateWhoseDataBeginsWithALineFeedKeepsItsFirstByte)
{
    // Cyan 96.1 % is the byte 245: the Cyan plate's first grey byte is 10.
    DataSetPtr set = MakeFilledSet(kColorCMYK, 2, 0, [](int32_t i, double* v) { v[0] = 96.1 - 50 * i; });
    const TTCPatchList list(set.get(), nullptr);
    // Guards the premise: were 96.1 % rounded to another byte, the first grey byte would not be a
    // line feed and the test would prove nothing.
    ASSERT_EQ(list.RowBytes(0)[0], 245);
    TempFolder folder;
    TDcsPaintCanvas canvas;
    // At 50.8 dpi a centimetre has 20 pixels, so the page is 40 by 20 and the patch fills its left
    // half.
    ASSERT_EQ(canvas.SetupWithPreview(2, 1, 50.8, 50.8, &list, 1), kStatusOk);
    ASSERT_EQ(canvas.AllocPage(), kStatusOk);
    ASSERT_EQ(canvas.ClearPage(), kStatusOk);
    ASSERT_EQ(canvas.FillRect(0, 0, 1, 1, 0, 0), kStatusOk);
    ASSERT_EQ(canvas.WriteDocument(folder.File("lf.eps").c_str()), kStatusOk);
    const DcsFile dcs(folder.File("lf.eps"));
    ASSERT_EQ(dcs.plates.size(), 4u);
    // Only that plate ends its start line with CR LF, and is a byte longer.
    EXPECT_NE(dcs.PlateBytes(0).find("\rbeginimage\r\n\n"), std::string::npos);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_NE(dcs.PlateBytes(i).find("\rbeginimage\r\xff"), std::string::npos);
        // The extra line feed lengthens the first plate alone, so the starts after it cannot be
        // worked out as multiples of one length.
        EXPECT_EQ(dcs.plates[i].length, dcs.plates[0].length - 1);
        EXPECT_EQ(dcs.plates[i].start, dcs.plates[i - 1].start + dcs.plates[i - 1].length);
    }
    EXPECT_EQ(static_cast<size_t>(dcs.plates[3].start + dcs.plates[3].length), dcs.bytes.size());
    // Returns without marking the test as skipped, since the checks of the bytes have run by now.
    if (!HaveTool("gs")) return;
    for (int level : {2, 1}) {
        const Pgm page = RenderPlate(dcs, 0, 50.8, level, folder);
        ASSERT_GE(page.samples.size(), 40u * 20u);
        EXPECT_LE(std::abs(page.At(0, 0) - 10), 1);
        // Column 19 is the last one of the patch. If the interpreter swallowed the first data
        // byte, the row would move left and show paper here.
        EXPECT_LE(std::abs(page.At(19, 0) - 10), 1);
        EXPECT_EQ(page.At(39, 19), 255);
    }
}

// The preview is drawn at 72 dpi, one pixel per point, with a black bar and a white label over the
// page. It is compared first with what the preview canvas writes by itself, then pixel by pixel.
TEST(DcsCanvas, PreviewIsTheRgbPageWithItsBarAndLabel)
{
    TempFolder folder;
    DataSetPtr set = MakeFilledSet(kColorCMYK, 2, 0, [](int32_t i, double* v) { v[1] = 50.0 * i; });
    const TTCPatchList list(set.get(), nullptr);
    TDcsPaintCanvas canvas;
    const std::string path = folder.File("Preview.eps");
    ASSERT_EQ(WriteFullInkPage(path, 20, 10, 101.6, 1, &canvas, list), kStatusOk);
    const DcsFile dcs(path);
    ASSERT_GT(dcs.tiffLength, 2 * 200000u);  // copied in three pieces
    // The TIFF follows the 30 bytes of the header directly.
    const std::string tiff = folder.Write("preview.tif", dcs.bytes.substr(30, dcs.tiffLength));
    // The preview as the TIFF canvas alone writes it.
    const std::string alone = folder.File("alone.tif");
    ASSERT_EQ(canvas.GetPreviewCanvas()->WriteDocument(alone.c_str()), kStatusOk);
    EXPECT_TRUE(ReadBytes(alone) == ReadBytes(tiff));
    if (!HaveTool("tiffinfo") || !HaveTool("convert")) GTEST_SKIP() << "libtiff tools or ImageMagick missing";
    const std::string info = RunTool("tiffinfo '" + tiff + "'").output;
    EXPECT_NE(info.find("Image Width: 566 Image Length: 283"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 72, 72 pixels/inch"), std::string::npos) << info;
    EXPECT_NE(info.find("Photometric Interpretation: RGB color"), std::string::npos) << info;
    EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
    EXPECT_EQ(RunTool("tiffdump '" + tiff + "' >/dev/null").status, 0);
    // Messages of convert go to /dev/null, so that the output holds nothing but pixels, three
    // bytes each. The size check below would notice anything else.
    const std::string rgb = RunTool("{ convert '" + tiff + "' -depth 8 rgb:- 2>/dev/null; }").output;
    ASSERT_EQ(rgb.size(), 566u * 283u * 3u);
    const auto pixel = [&](int x, int y) { return rgb.substr((static_cast<size_t>(y) * 566 + x) * 3, 3); };
    const std::string black(3, '\0');
    const std::string white(3, '\xff');
    // The bar spans 6..14 cm by 4..6 cm (170..396 by 113..170 pixels); the
    // label's white strokes lie inside it around the middle.
    size_t blackInBar = 0;
    size_t whiteInBar = 0;
    for (int y = 115; y < 169; ++y)
        for (int x = 172; x < 395; ++x) {
            blackInBar += pixel(x, y) == black;
            whiteInBar += pixel(x, y) == white;
        }
    // The range, 172..394 by 115..168, stays a little inside the bar's edges. There each pixel
    // must be pure black or pure white, so smoothed strokes would fail too.
    EXPECT_EQ(blackInBar + whiteInBar, 223u * 54u);
    EXPECT_GT(whiteInBar, 500u);
    EXPECT_GT(blackInBar, whiteInBar);
    // Above the label's strokes, near the bar's upper edge, the bar is plain black.
    EXPECT_EQ(pixel(283, 116), black);
    // Outside: the full-ink quarter drawn on the page, and paper.
    EXPECT_EQ(pixel(10, 10), pixel(100, 100));
    EXPECT_NE(pixel(10, 10), white);
    EXPECT_EQ(pixel(500, 250), white);
    // Left of the bar and in the last inked row: the quarter is 5 cm high, or 141.7 pixels, so the
    // ink must reach down to row 141.
    EXPECT_EQ(pixel(160, 141), pixel(100, 100));
}

TEST(DcsCanvas, PreviewsAroundOneCopyPieceArriveWhole)
{
    // The preview TIFF is 192 + 3 x W x H bytes, so 200000 itself cannot
    // occur: just short of one piece, and one byte into the second.
    DataSetPtr set = MakeFilledSet(kColorCMYK, 2, 0, [](int32_t i, double* v) { v[2] = 40.0 * i; });
    const TTCPatchList list(set.get(), nullptr);
    struct Case {
        int width, height;
        uint32_t length;
    };
    for (const Case& c : {Case{100, 666, 199992}, Case{447, 149, 200001}}) {
        TempFolder folder;
        TDcsPaintCanvas canvas;
        const std::string path = folder.File("Wide.eps");
        // The extra half pixel keeps the size clear of a rounding edge: 100.5 pixels come to 100,
        // where an exact 100 could fall to 99.
        ASSERT_EQ(WriteFullInkPage(path, (c.width + 0.5) * 2.54 / 72, (c.height + 0.5) * 2.54 / 72, 101.6, 1, &canvas,
                                   list),
                  kStatusOk);
        const DcsFile dcs(path);
        // Guards the premise again: with another length the case would miss the edge of the copy
        // piece.
        ASSERT_EQ(dcs.tiffLength, c.length) << canvas.GetPreviewCanvas()->GetPixelWidth() << " x "
                                            << canvas.GetPreviewCanvas()->GetPixelHeight();
        const std::string alone = folder.File("alone.tif");
        ASSERT_EQ(canvas.GetPreviewCanvas()->WriteDocument(alone.c_str()), kStatusOk);
        EXPECT_TRUE(ReadBytes(alone) == dcs.bytes.substr(30, c.length)) << c.length;
        EXPECT_EQ(dcs.bytes.compare(30 + c.length, 14, "%!PS-Adobe-3.0"), 0);
    }
}

// A set whose colours are not CMYK and which names no inks gets the names Channel 1 to Channel 3.
// It is otherwise written as custom colours, with all five resources.
TEST(DcsCanvas, AnRgbChartHasOnePlatePerChannelOfTheDefaultColorants)
{
    DataSetPtr set = MakeFilledSet(kColorRGB, 3, 0, [](int32_t i, double* v) { v[i] = 200; });
    TempFolder folder;
    ASSERT_EQ(WriteDcsPatchRow(set.get(), 50.8, false, folder.File("Rgb.eps")), kStatusOk);
    const DcsFile dcs(folder.File("Rgb.eps"));
    ASSERT_EQ(dcs.plates.size(), 3u);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dcs.plates[c].name, "Channel " + std::to_string(c + 1));
    EXPECT_NE(dcs.master.find("\r%%DocumentCustomColors: (Channel 1)\r%%+ (Channel 2)\r%%+ (Channel 3)\r"),
              std::string::npos);
    EXPECT_EQ(Count(dcs.master, "\r%%CMYKCustomColor: "), 3u);
    // Three patches of 10 pixels and 20 pixels of margin.
    EXPECT_NE(dcs.master.find("\r%ImageData: 50 40 8 5 0 50 1 \"beginimage\"\r"), std::string::npos);
    EXPECT_EQ(dcs.ResourceList().size(), 5u);
    // Patch 1 (0 200 0) in the second plate: 255 - 200.
    EXPECT_EQ(static_cast<uint8_t>(dcs.PlateData(1)[20 * 50 + 25]), 55);
    // The same pixel in the first plate is paper, so the value went to its own channel alone.
    EXPECT_EQ(static_cast<uint8_t>(dcs.PlateData(0)[20 * 50 + 25]), 255);
}

// FOGRA39L's chart as the generator writes it: Ghostscript's rendering of
// every plate equals the plate's bytes pixel for pixel.
TEST(DcsCanvas, GhostscriptRendersTheFogra39ChartAsWritten)
{
    if (!HaveTool("gs")) GTEST_SKIP() << "Ghostscript missing";
    ColorDataSet* read = nullptr;
    if (DataSetLoadAnyFile("/usr/share/color/icc/FOGRA39L.ti3", kColorCMYK, false, false, &read) != kStatusOk)
        GTEST_SKIP() << "FOGRA39L.ti3 missing";
    // Takes over the loaded set, which frees it when the test ends.
    DataSetPtr set(read);
    TTestchartGeneratorOOAPI generator;
    generator.SetPatches(set.get(), nullptr);
    generator.SetInstrument(kTCInstrumentGeneric);
    generator.SetPatchSizePercent(20);
    generator.SetOutputFormat(kTCFormatEpsDcs);
    TempFolder folder;
    FileSpec spec;
    PathSet(&spec, folder.File("Fogra39.eps"));
    ASSERT_EQ(generator.GenerateAllPages(spec), kStatusOk);
    ASSERT_EQ(generator.GetPageCount(), 1);
    const DcsFile dcs(folder.File("Fogra39.eps"));
    ASSERT_EQ(dcs.plates.size(), 4u);
    long w = 0, h = 0;
    // The size comes from the master's own line and not from a fixed number, since the generator
    // chooses the layout. 12 is the length of "%ImageData: ".
    std::sscanf(dcs.master.c_str() + dcs.master.find("%ImageData: ") + 12, "%ld %ld", &w, &h);
    for (size_t i = 0; i < 4; ++i) {
        const std::string data = dcs.PlateData(i);
        ASSERT_EQ(data.size(), static_cast<size_t>(w * h));
        for (int level : {2, 1}) {
            const Pgm page = RenderPlate(dcs, i, 101.6, level, folder);
            EXPECT_LE(std::abs(page.width - w), 1);
            EXPECT_LE(std::abs(page.height - h), 1);
            if (page.samples.size() < static_cast<size_t>(page.width * page.height)) continue;
            size_t differing = 0;
            // Width and height may differ by a pixel, so only the part common to both pictures is
            // compared.
            for (long y = 0; y < std::min(h, page.height); ++y)
                for (long x = 0; x < std::min(w, page.width); ++x)
                    differing += std::abs(page.At(x, y) - static_cast<uint8_t>(data[size_t(y * w + x)])) > 1;
            EXPECT_EQ(differing, 0u) << "plate " << i << " level " << level;
        }
    }
}

TEST(DcsCanvas, ExiftoolReadsTheMasterResources)
{
    if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
    TempFolder folder;
    const SampleDcsFiles files = WriteSampleDcsFiles(FolderPath(folder));
    // The group names that -G1 prints let grep keep just the tags read from the image resources.
    const std::string six = RunTool("exiftool -s -G1 -a '" + files.sixPreview + "' | grep Photoshop").output;
    EXPECT_NE(six.find("XResolution                     : 50.8"), std::string::npos) << six;
    EXPECT_NE(six.find("YResolution                     : 50.8"), std::string::npos) << six;
    EXPECT_NE(six.find("AlphaChannelsNames              : Cyan, Magenta, Yellow, Black, Orange, Green"),
              std::string::npos)
        << six;
    const std::string cmyk = RunTool("exiftool -s -G1 -a '" + files.cmyk + "' | grep Photoshop").output;
    EXPECT_NE(cmyk.find("XResolution                     : 50.8"), std::string::npos) << cmyk;
    // CMYK files carry no channel names, so the tag must be absent.
    EXPECT_EQ(cmyk.find("AlphaChannelsNames"), std::string::npos) << cmyk;
}

} // namespace

// What the writer wrote, the program's own reader gives back: each plate's
// grey bytes, pixel for pixel, for CMYK and six colours, with and without the
// preview, and for a plate whose data begin with a line feed.
// A chart's file name goes into its titles and its ink names into the
// master: holding the reader's keywords, they still open as written.
TEST(DcsCanvas, TitlesAndNamesHoldingTheReadersKeywordsOpenAgain)
{
    const Ink inks[6] = {{"%%PlateFile: (X) EPS #0 9", {50, 0, 0}},  {"%ImageData: 1 1 8 1 0 1 1 \"x\"", {50, 0, 0}},
                         {"%%EndSetup", {50, 0, 0}},                  {"Black", {16, 0, 0}},
                         {"%%BeginBinary: 3", {50, 0, 0}},            {"Green", {55, -65, 20}}};
    DataSetPtr set = NamedInkSet(6, inks, [](int32_t i, double* v) { v[i] = 100; });
    TempFolder folder;
    for (const char* name : {"%%PlateFile: (Cyan) EPS #0 99.eps", "%ImageData: 1 1 8 1 0 1 1 \"beginimage\".eps",
                             "a %%ImageData: 2 2 8 1 0 2 1.eps"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(name);
        for (const bool preview : {false, true}) {
            ASSERT_EQ(WriteDcsPatchRow(set.get(), 50.8, preview, path), kStatusOk);
            FileSpec spec;
            PathSet(&spec, path.c_str());
            ImageBuffer* read = nullptr;
            ASSERT_EQ(ImageFileRead(&spec, &read, nullptr, 0), kStatusOk);
            EXPECT_EQ(read->colorSpace, kColor6CLR);
            // Patch i is full ink on channel i only.
            const auto* pixels = static_cast<const uint8_t*>(ImageBufferLock(read));
            // The first pixel of the middle row, which runs through all the patches.
            const size_t row = size_t(read->height / 2) * size_t(read->width);
            for (int32_t i = 0; i < 6; ++i) {
                // The row has 6 patches and two margins of half a width each at either side, 80
                // pixels in total. The middle of patch i is at (3 + 2i) / 16 of it: 15 for the
                // first patch, 25 for the second.
                const size_t pixel = row + size_t(read->width) * size_t(3 + 2 * i) / 16;
                // The reader gives ink, not grey, so full ink is 255 here although the plate holds
                // 0.
                for (int32_t c = 0; c < 6; ++c) EXPECT_EQ(pixels[pixel * 6 + size_t(c)], c == i ? 255 : 0) << i << c;
            }
            ImageBufferUnlock(read);
            ImageBufferFree(read);
        }
    }
}

// Compares the reader's interleaved pixels with plate bytes cut out by DcsFile, so writer and
// reader are checked against the stated offsets and not just against each other.
TEST(DcsCanvas, TheReaderGivesBackEveryPlateAsWritten)
{
    TempFolder folder;
    const std::string where = folder.File("");
    const dcs_test::SampleDcsFiles files = dcs_test::WriteSampleDcsFiles(where.substr(0, where.size() - 1));
    // 96.1 % Cyan makes the first grey byte a line feed, the case in which a reader has to tell
    // the line end from the data.
    DataSetPtr lineFeed = MakeFilledSet(kColorCMYK, 2, 0, [](int32_t i, double* v) { v[0] = 96.1 - 50 * i; });
    {
        const TTCPatchList list(lineFeed.get(), nullptr);
        TDcsPaintCanvas canvas;
        ASSERT_EQ(canvas.SetupWithPreview(2, 1, 50.8, 50.8, &list, 0), kStatusOk);
        ASSERT_EQ(canvas.AllocPage(), kStatusOk);
        ASSERT_EQ(canvas.ClearPage(), kStatusOk);
        ASSERT_EQ(canvas.FillRect(0, 0, 1, 1, 0, 0), kStatusOk);
        ASSERT_EQ(canvas.WriteDocument(folder.File("lf.eps").c_str()), kStatusOk);
    }
    for (const std::string& path : {files.cmyk, files.cmykPreview, files.six, files.sixPreview, folder.File("lf.eps")}) {
        SCOPED_TRACE(path);
        ASSERT_FALSE(path.empty());
        const DcsFile dcs(path);
        FileSpec spec;
        PathSet(&spec, path.c_str());
        ImageBuffer* read = nullptr;
        ASSERT_EQ(ImageFileRead(&spec, &read, nullptr, 0), kStatusOk);
        const int32_t channels = ColorGetChannelCount(read->colorSpace);
        // One plate for each channel; it also keeps the plate index below in range.
        ASSERT_EQ(size_t(channels), dcs.plates.size());
        const uint8_t* pixels = static_cast<const uint8_t*>(ImageBufferLock(read));
        const size_t count = size_t(read->width) * size_t(read->height);
        for (int32_t c = 0; c < channels; ++c) {
            // The plate's data follow its start line, whose end is CR LF
            // when the data begin with a line feed.
            const std::string plate = dcs.PlateBytes(size_t(c));
            const size_t marker = plate.find("\rbeginimage\r");
            ASSERT_NE(marker, std::string::npos);
            size_t at = marker + 12;
            // The writer puts a line feed of its own before data that begin with one, so the first
            // is skipped and the second is data.
            if (plate[at] == '\n') ++at;
            // Keeps the comparison inside the plate, since the pixel count comes from the reader's
            // image.
            ASSERT_GE(plate.size(), at + count);
            int32_t differing = 0;
            for (size_t p = 0; p < count; ++p)
                if (pixels[p * size_t(channels) + size_t(c)] != uint8_t(255 - uint8_t(plate[at + p]))) ++differing;
            EXPECT_EQ(differing, 0) << "plate " << c;
        }
        ImageBufferUnlock(read);
        ImageBufferFree(read);
    }
}
