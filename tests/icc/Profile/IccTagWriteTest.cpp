// The tag writers and readers: each writer's layout on its edge cases, the
// mended faults (a long version-2 description, readers trusting counts,
// grid sizes that overflow), and whole profiles holding every writer's tag
// read back by LittleCMS and, for version 2, by ArgyllCMS's iccdump.
#include "tests/icc/IccLcmsCompare.h"
#include "tests/icc/IccTestBytes.h"
#include "support/TempFolder.h"

#include "colordata/Curves/CurveSet.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Arithmetic/NumQuantize.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Profile/IccTagWrite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Checks the bytes that the tag writers produce, and what the readers return, mostly on profiles
// kept in memory. NewProfile creates a profile with a chosen version and spaces, a writer adds a
// tag, and TagBytes fetches it for comparison at fixed offsets. Tags of a known type are held in
// host byte order, which is why the tests read them with HostU16 and HostU32. The reader tests
// work the other way round and store hand-built, partly malformed bytes without using a writer.
struct TagWriteProfileFreer {
    void operator()(IccProfile* profile) const { IccFreeProfile(profile); }
};
using TagWriteProfile = std::unique_ptr<IccProfile, TagWriteProfileFreer>;

// Passes no file spec, so the profile has no file behind it. The defaults describe a version 2 RGB
// printer with Lab as connection space; tests of the 'mBA ' and 'mAB ' layouts pass a version 4
// number, which replaces the one set at creation.
TagWriteProfile NewProfile(uint32_t version = 0x02400000, IccSignature space = IccSig("RGB "),
                   IccSignature pcs = IccSig("Lab "), IccSignature deviceClass = IccSig("prtr"))
{
    IccProfile* profile = nullptr;
    EXPECT_EQ(IccNewProfileWithHeader(&profile, nullptr, IccSig("APPL"), deviceClass, space, pcs, 0), kStatusOk);
    IccHeader header;
    IccGetHeader(profile, &header);
    header.version = version;
    IccSetHeader(profile, &header);
    return TagWriteProfile(profile);
}

// Returns an empty vector when the tag size is 0, without calling the reader. Callers should
// therefore check the size before they index into the result.
std::vector<uint8_t> TagBytes(IccProfile* profile, IccSignature signature)
{
    std::vector<uint8_t> bytes(IccGetTagSize(profile, signature));
    uint32_t length = uint32_t(bytes.size());
    if (!bytes.empty()) {
        EXPECT_EQ(IccReadTag(profile, signature, &length, bytes.data()), kStatusOk);
    }
    return bytes;
}

std::string ReadText(IccProfile* profile, IccSignature signature, uint32_t capacity = 256)
{
    // Filling the buffer with 'x' exposes a reader that does not write its closing zero, as the
    // returned string would then run on into the filler.
    std::vector<char> text(capacity, 'x');
    EXPECT_EQ(IccReadTagText(profile, signature, text.data(), capacity), kStatusOk);
    return text.data();
}

} // namespace

TEST(IccTagWrite, NewProfileHeader)
{
    const TagWriteProfile profile = NewProfile();
    IccHeader header;
    ASSERT_EQ(IccGetHeader(profile.get(), &header), kStatusOk);
    EXPECT_EQ(header.version, 0x02400000u);
    EXPECT_EQ(header.cmmType, IccSig("APPL"));
    EXPECT_EQ(header.platform, IccSig("MSFT"));
    EXPECT_EQ(header.creator, IccSig("KELO"));
    EXPECT_EQ(header.magic, IccSig("acsp"));
    // The illuminant is D50 in 16.16 fixed point: 0xF6D6 / 65536 = 0.9642 for X and 0xD32D / 65536
    // = 0.8249 for Z.
    EXPECT_EQ(header.illuminant[0], 0xF6D6);
    EXPECT_EQ(header.illuminant[2], 0xD32D);
    // The fields are joined by OR, so one comparison with zero covers the four of them.
    EXPECT_EQ(header.flags | header.manufacturer | header.model | header.attributes[0], 0u);
    // The year comes from the clock at creation, so the test can only give a lower bound.
    EXPECT_GE(header.dateTime[0], 2024);
    EXPECT_FALSE(IccIsVersion4(profile.get()));
    EXPECT_FALSE(IccIsVersion4(nullptr));
    // A null profile gives a different status from the one for a bad grid size, which is
    // kStatusIllegalArgument below.
    EXPECT_EQ(IccWriteTextTag(nullptr, IccSig("targ"), "x"), kStatusColorIllegalArgument);
}

TEST(IccTagWrite, SmallTagLayouts)
{
    const TagWriteProfile profile = NewProfile();
    IccProfile* p = profile.get();

    // Version-2 'desc' of three characters: 94 bytes, both counts 4.
    ASSERT_EQ(IccWriteDescTag(p, "abc"), kStatusOk);
    std::vector<uint8_t> desc = TagBytes(p, IccSig("desc"));
    // The size is n + 90, where n counts the characters and the closing zero: 4 + 90 = 94.
    ASSERT_EQ(desc.size(), 94u);
    EXPECT_EQ(HostU32(desc.data(), 8), 4u);
    // The ScriptCode's count byte follows the main text at 22 + n = 26, and its text starts right
    // behind it at 27. Both positions move with the length of the description.
    EXPECT_EQ(desc[22 + 4], 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(desc.data()) + 27), "abc");

    // 'mluc': a byte 0xE9 becomes the code unit 0x00E9, English (UK).
    ASSERT_EQ(IccWriteMlucTag(p, IccSig("dmdd"), "caf\xE9"), kStatusOk);
    const std::vector<uint8_t> mluc = TagBytes(p, IccSig("dmdd"));
    // A 28-byte head, then two bytes for each of the four characters; unlike 'desc', the text has
    // no closing zero.
    ASSERT_EQ(mluc.size(), 28u + 8u);
    EXPECT_EQ(HostU32(mluc.data(), 8), 1u);
    EXPECT_EQ(HostU32(mluc.data(), 12), 12u);
    EXPECT_EQ(HostU16(mluc.data(), 16), 0x656E);
    EXPECT_EQ(HostU16(mluc.data(), 18), 0x554B);
    // The record gives the text length in bytes, not characters: 4 x 2 = 8.
    EXPECT_EQ(HostU32(mluc.data(), 20), 8u);
    EXPECT_EQ(HostU16(mluc.data(), 28 + 6), 0x00E9);
    EXPECT_EQ(ReadText(p, IccSig("dmdd")), "caf\xE9");

    // XYZ on the 0..100 scale.
    ASSERT_EQ(IccWriteXYZTag(p, IccSig("wtpt"), 96.42, 100.0, 50.0), kStatusOk);
    const std::vector<uint8_t> xyz = TagBytes(p, IccSig("wtpt"));
    ASSERT_EQ(xyz.size(), 20u);
    // X, Y and Z stand at offsets 8, 12 and 16 in 16.16 fixed point after division by 100, so 100
    // becomes 0x10000 and 50 becomes 0x8000.
    EXPECT_EQ(HostU32(xyz.data(), 12), 0x10000u);
    EXPECT_EQ(HostU32(xyz.data(), 16), 0x8000u);

    // Curves: 0 entries is 12 bytes; 257 entries 526.
    ASSERT_EQ(IccWriteCurveTag(p, IccSig("kTRC"), 0, nullptr), kStatusOk);
    EXPECT_EQ(IccGetTagSize(p, IccSig("kTRC")), 12u);
    std::vector<uint16_t> ramp(257);
    // Only the tag's size is checked for this ramp: 12 + 2 x 257 = 526 bytes.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint16_t(i * 256);
    ASSERT_EQ(IccWriteCurveTag(p, IccSig("kTRC"), 257, ramp.data()), kStatusOk);
    EXPECT_EQ(IccGetTagSize(p, IccSig("kTRC")), 526u);

    // A sequence of one profile without descriptions: 12 + 20 + 91 + 91.
    const TagWriteProfile other = NewProfile();
    IccProfile* list[] = {other.get()};
    ASSERT_EQ(IccWritePseqTag(p, list, 1), kStatusOk);
    // A missing description is written as an empty 'desc', which takes 1 + 90 = 91 bytes, so the
    // member's two texts keep their places.
    EXPECT_EQ(IccGetTagSize(p, IccSig("pseq")), 214u);
    // With a count of 0 the list may be null, and the writer still produces a tag: its 12-byte
    // head alone.
    ASSERT_EQ(IccWritePseqTag(p, nullptr, 0), kStatusOk);
    EXPECT_EQ(IccGetTagSize(p, IccSig("pseq")), 12u);

    // Writing a tag again replaces it.
    ASSERT_EQ(IccWriteTextTag(p, IccSig("cprt"), "first"), kStatusOk);
    ASSERT_EQ(IccWriteCprtTag(p, "second"), kStatusOk);
    EXPECT_EQ(ReadText(p, IccSig("cprt")), "second");
    uint32_t count = 0;
    IccGetTagCount(p, &count);
    // The six are desc, dmdd, wtpt, kTRC, pseq and cprt. The last three were written twice and
    // must be counted once.
    EXPECT_EQ(count, 6u);
}

// A version-2 description of 67 bytes or more used to overrun its 67-byte
// ScriptCode field, and the whole save failed.
// A member's technology comes from its 'tech' tag only when that is a
// signature tag: one of another type is left in file byte order and gives no
// technology rather than a reversed one.
TEST(IccTagWrite, SequenceTechnologyOnlyFromASignatureTag)
{
    // Built in big-endian order because these bytes go into a profile file, which the engine then
    // opens and converts.
    const std::vector<uint8_t> technology = BigEndianBytes().Type("sig ").Sig("fscn").Bytes();
    const std::vector<uint8_t> scanner = BuildProfile({{IccSig("tech"), technology}});
    // Both profiles come from the same bytes and differ in the type of their 'tech' tag, so a
    // difference in the sequence can only stem from that type.
    OpenedProfile sound(scanner), damaged(WithDamagedTagType(scanner, IccSig("tech")));
    ASSERT_EQ(sound.status, kStatusOk);
    ASSERT_EQ(damaged.status, kStatusOk);
    const TagWriteProfile link = NewProfile();
    IccProfile* list[] = {sound.profile, damaged.profile};
    ASSERT_EQ(IccWritePseqTag(link.get(), list, 2), kStatusOk);
    const std::vector<uint8_t> pseq = TagBytes(link.get(), IccSig("pseq"));
    // Each member without descriptions takes 20 + 91 + 91 bytes.
    ASSERT_EQ(pseq.size(), 12u + 2 * 202u);
    // The technology stands 16 bytes into a member's entry: at 12 + 16 = 28 for the first, and 202
    // bytes later, at 230, for the damaged one.
    EXPECT_EQ(HostU32(pseq.data(), 12 + 16), IccSig("fscn"));
    EXPECT_EQ(HostU32(pseq.data(), 12 + 202 + 16), 0u);
}

TEST(IccTagWrite, LongVersion2DescriptionIsCutInTheScriptCodeOnly)
{
    // With the closing zero these lengths need 66, 67, 68 and 201 bytes. The first two fit the
    // 67-byte field, 67 characters is the shortest text that gets cut, and 200 is far beyond it.
    for (size_t length : {65u, 66u, 67u, 200u}) {
        SCOPED_TRACE(length);
        const TagWriteProfile profile = NewProfile();
        std::string text(length, 'd');
        // A distinct first letter makes a text copied from the wrong offset differ from the
        // expected one.
        text[0] = 'A';
        ASSERT_EQ(IccWriteDescTag(profile.get(), text.c_str()), kStatusOk);
        const std::vector<uint8_t> desc = TagBytes(profile.get(), IccSig("desc"));
        const uint32_t n = uint32_t(length + 1);
        // The tag grows with the main text alone, as the ScriptCode field keeps its size. For 200
        // characters it is 201 + 90 = 291 bytes, and the cut ScriptCode text ends with its zero in
        // the last byte, 290.
        ASSERT_EQ(desc.size(), n + 90);
        EXPECT_EQ(desc[22 + n], std::min<uint32_t>(n, 67));
        EXPECT_EQ(desc[23 + n + std::min<uint32_t>(n, 67) - 1], 0); // the ScriptCode text ends in its zero
        // The main text must come back whole, since the cut applies to the ScriptCode copy alone.
        EXPECT_EQ(ReadText(profile.get(), IccSig("desc"), 512), text);
        const auto [status, saved] = SaveToMemory(profile.get());
        ASSERT_EQ(status, kStatusOk);
#if VANTARIS_HAVE_LCMS2
        const LcmsProfile theirs = LcmsOpen(saved);
        ASSERT_NE(theirs, nullptr);
        char ascii[512] = {};
        cmsGetProfileInfoASCII(theirs.get(), cmsInfoDescription, cmsNoLanguage, cmsNoCountry, ascii, sizeof ascii);
        EXPECT_EQ(std::string(ascii), text);
#endif
    }
}

TEST(IccTagWrite, Lut16TableEntries)
{
    struct Case {
        ColorDataType input;
        uint32_t requested;
        uint32_t entries;
    };
    // The writer adjusts the requested number. In these cases Lab input gives multiples of 257, as
    // 512 becomes 514 and 300 becomes 257; device input gives 2 x 255 + 1 = 511 for 512, and 256
    // for 255. A request of 0 gives 3 entries for RGB and 257 for Lab.
    const Case cases[] = {{kColorRGB, 512, 511}, {kColorLab, 512, 514}, {kColorRGB, 0, 3},
                          {kColorLab, 0, 257},   {kColorCMYK, 255, 256}, {kColorLab, 300, 257}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        const TagWriteProfile profile = NewProfile();
        const uint32_t inputs = uint32_t(ColorGetChannelCount(c.input));
        // A grid of 2 has 16 nodes for four inputs and 8 for three, with three Lab words at each
        // node.
        std::vector<uint16_t> clut(3 * (inputs == 4 ? 16 : 8));
        ASSERT_EQ(IccWriteLut16Tag(profile.get(), IccSig("A2B0"), c.input, nullptr, kColorLab, nullptr, nullptr, 2,
                                   c.requested, clut.data()),
                  kStatusOk);
        const std::vector<uint8_t> tag = TagBytes(profile.get(), IccSig("A2B0"));
        EXPECT_EQ(HostU16(tag.data(), 48), c.entries);
        EXPECT_EQ(HostU16(tag.data(), 50), c.entries);
        // The input and output tables have the same length, one table per channel. RGB with 0
        // requested gives 52 + 2 x 24 + 2 x 6 x 3 = 136 bytes.
        EXPECT_EQ(tag.size(), 52 + 2 * clut.size() + 2 * (inputs + 3) * c.entries);
    }
}

TEST(IccTagWrite, Lut16LabSidesConvertBetweenEncodings)
{
    const TagWriteProfile profile = NewProfile();
    std::vector<uint16_t> clut(3 * 8);
    ASSERT_EQ(IccWriteLut16Tag(profile.get(), IccSig("B2A0"), kColorLab, nullptr, kColorLab, nullptr, nullptr, 2, 257,
                               clut.data()),
              kStatusOk);
    const std::vector<uint8_t> tag = TagBytes(profile.get(), IccSig("B2A0"));
    // The output tables follow the three input tables and the 24 CLUT words: 52 + 1542 + 48 =
    // 1642.
    const uint32_t e = 257, in = 52, out = 52 + 2 * 3 * e + 2 * 24;
    // Input: the file's L 100.390625 is past the CLUT's 100, so the L table
    // reaches 65535 before its end; output: the CLUT's L 100 is 0xFF00.
    EXPECT_EQ(HostU16(tag.data(), in + 2 * 256), 65535);
    // The last entry but one stands for L 99.9985, still inside the CLUT's range, and comes out as
    // 65534. Clipping must not begin before the final entry.
    EXPECT_EQ(HostU16(tag.data(), in + 2 * 255), NumQuantize16(100.390625 * 255 / 256, 0, 100));
    EXPECT_LT(HostU16(tag.data(), in + 2 * 255), 65535);
    EXPECT_EQ(HostU16(tag.data(), out + 2 * 256), NumQuantize16(100, 0, 100.390625));
    EXPECT_EQ(HostU16(tag.data(), out + 2 * 256), 0xFF00);
    // a: CLUT 0 (32768 in -128..128) written as the file's 0 (0x8000).
    EXPECT_EQ(HostU16(tag.data(), out + 2 * e + 2 * 128), NumQuantize16(0, -128, 127.996));
}

TEST(IccTagWrite, LutAToBLayouts)
{
    const TagWriteProfile profile = NewProfile(0x04300000, IccSig("CMYK"));
    // 'B2A1' to CMYK, no curve sets, a CLUT, 0 requested: 2-point B and A
    // curves, no matrix, no M curves.
    const uint8_t grid[16] = {3, 3, 3};
    std::vector<uint16_t> clut(4 * 27);
    ASSERT_EQ(IccWriteLutAtoBTag(profile.get(), IccSig("B2A1"), kColorLab, nullptr, kColorCMYK, nullptr, nullptr,
                                 nullptr, grid, 0, clut.data()),
              kStatusOk);
    std::vector<uint8_t> tag = TagBytes(profile.get(), IccSig("B2A1"));
    IccSignature type = 0;
    IccGetTagType(profile.get(), IccSig("B2A1"), &type);
    EXPECT_EQ(type, IccSig("mBA "));
    EXPECT_EQ(HostU32(tag.data(), 12), 32u);                  // B curves
    EXPECT_EQ(HostU32(tag.data(), 16), 0u);                   // no matrix
    EXPECT_EQ(HostU32(tag.data(), 20), 0u);                   // no M curves
    // A 2-point curve takes 12 + 2 x 2 = 16 bytes, so the A curves start at 32 + 48 = 80 and the
    // CLUT at 80 + 64 = 144.
    EXPECT_EQ(HostU32(tag.data(), 28), 32u + 3 * 16);         // A curves after three 2-point B curves
    EXPECT_EQ(HostU32(tag.data(), 24), 32u + 3 * 16 + 4 * 16); // CLUT after four 2-point A curves
    EXPECT_EQ(HostU32(tag.data(), 32 + 8), 2u);
    // Seven curves of 16 bytes, the CLUT's 20-byte head and 108 words give 32 + 112 + 20 + 216 =
    // 380 bytes.
    EXPECT_EQ(tag.size(), 32u + 7 * 16 + 20 + 2 * 4 * 27);

    // 'A2B0' to Lab with a matrix: mode 3, M curves of 257 points, B curves 257.
    const int32_t matrix[12] = {0x8000, 0, 0, 0, 0x8000, 0, 0, 0, 0x8000, 0, 0, 0};
    const uint8_t grid4[16] = {2, 2, 2, 2};
    std::vector<uint16_t> clut4(3 * 16);
    ASSERT_EQ(IccWriteLutAtoBTag(profile.get(), IccSig("A2B0"), kColorCMYK, nullptr, kColorLab, nullptr, nullptr,
                                 matrix, grid4, 0, clut4.data()),
              kStatusOk);
    tag = TagBytes(profile.get(), IccSig("A2B0"));
    // 257 points take 12 + 514 = 526 bytes, and two more round the curve up to a multiple of four,
    // so that the next element starts aligned.
    const uint32_t curve257 = 12 + 2 * 257 + 2;
    EXPECT_EQ(HostU32(tag.data(), 28), 32 + 3 * curve257);                       // A curves
    EXPECT_EQ(HostU32(tag.data(), 20), 32 + 3 * curve257 + 4 * 16);              // M curves
    EXPECT_EQ(HostU32(tag.data(), 16), 32 + 6 * curve257 + 4 * 16);              // matrix
    // With 528 bytes per long curve the elements follow each other as B at 32, A at 1616, M at
    // 1680, the matrix at 3264 and the CLUT at 3312. The matrix takes 48 bytes, twelve numbers of
    // four.
    EXPECT_EQ(HostU32(tag.data(), 24), 32 + 6 * curve257 + 4 * 16 + 48);         // CLUT
}

// Grid points outside 2..255 and tables beyond 32 bits are refused before
// any size is computed in a narrower type.
TEST(IccTagWrite, GridAndTableSizesAreChecked)
{
    const TagWriteProfile profile = NewProfile();
    // Far smaller than the grids requested below, so the writers must refuse the sizes before they
    // read the CLUT.
    std::vector<uint16_t> clut(4 * 16);
    // 0 and 1 leave no interval to interpolate in. 256 and 70000 do not fit the byte that holds
    // the grid size: cut to eight bits they would pass for 0 and 112.
    for (uint32_t grid : {0u, 1u, 256u, 70000u})
        EXPECT_EQ(IccWriteLut16Tag(profile.get(), IccSig("A2B0"), kColorRGB, nullptr, kColorCMYK, nullptr, nullptr,
                                   grid, 0, clut.data()),
                  kStatusIllegalArgument)
            << grid;
    // Four inputs at 255 points: 2 x 4 x 255^4 bytes do not fit 32 bits.
    EXPECT_EQ(IccWriteLut16Tag(profile.get(), IccSig("A2B0"), kColorCMYK, nullptr, kColorCMYK, nullptr, nullptr, 255,
                               0, clut.data()),
              kStatusIllegalArgument);
    const TagWriteProfile v4 = NewProfile(0x04300000, IccSig("CMYK"));
    EXPECT_EQ(IccWriteLutTag(v4.get(), IccSig("A2B0"), kColorCMYK, nullptr, kColorCMYK, nullptr, nullptr, 255, 0,
                             clut.data()),
              kStatusIllegalArgument);
    // A single axis with one node is enough for a refusal, even though the other two are valid.
    const uint8_t oneNode[16] = {1, 2, 2};
    EXPECT_EQ(IccWriteLutAtoBTag(v4.get(), IccSig("A2B0"), kColorRGB, nullptr, kColorLab, nullptr, nullptr, nullptr,
                                 oneNode, 0, clut.data()),
              kStatusIllegalArgument);
    // Starts at 1 so that the expected 0 has to come from the call. A refused write must not leave
    // an empty tag behind.
    uint32_t count = 1;
    IccGetTagCount(v4.get(), &count);
    EXPECT_EQ(count, 0u);
}

// The readers bound the 'desc' count, the 'mluc' record and an unterminated
// 'text' by the tag's size.
TEST(IccTagText, ReadersStayInsideTheTag)
{
    const TagWriteProfile profile = NewProfile();
    IccProfile* p = profile.get();
    // Stores the bytes directly and so bypasses the writers, which would not produce such counts.
    // They are given in host order, the form in which the readers find a tag of a known type.
    auto put = [&](IccSignature signature, const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(IccAllocTag(p, signature, uint32_t(bytes.size())), kStatusOk);
        ASSERT_EQ(IccWriteTagPart(p, signature, 0, uint32_t(bytes.size()), bytes.data()), kStatusOk);
    };
    put(IccSig("desc"), HostOrderBytes().Type("desc").U32(1000).Text("short").Bytes());
    EXPECT_EQ(ReadText(p, IccSig("desc")), "short");
    // The record claims 400 bytes at offset 28, but the tag ends after 4, so the reader returns
    // those two characters.
    put(IccSig("dmnd"), HostOrderBytes().Type("mluc").U32(1).U32(12).U32(0).U32(400).U32(28).U16('o').U16('k').Bytes());
    EXPECT_EQ(ReadText(p, IccSig("dmnd")), "ok");
    // Here the text's offset, 5000, lies past the end of the tag. The result is an empty text and
    // still kStatusOk, which ReadText checks.
    put(IccSig("dmdd"), HostOrderBytes().Type("mluc").U32(1).U32(12).U32(0).U32(4).U32(5000).Bytes());
    EXPECT_EQ(ReadText(p, IccSig("dmdd")), "");
    put(IccSig("targ"), HostOrderBytes().Type("text").Text("no end").Bytes());
    EXPECT_EQ(ReadText(p, IccSig("targ")), "no end");
    // A buffer of 4 holds three characters and the closing zero, so a long text is shortened
    // without an error status.
    EXPECT_EQ(ReadText(p, IccSig("targ"), 4), "no ");
    // A tag that holds no text also reads as an empty string with kStatusOk, unlike a missing tag,
    // which has its own status below.
    put(IccSig("wtpt"), HostOrderBytes().Type("XYZ ").U32(1).U32(2).U32(3).Bytes());
    EXPECT_EQ(ReadText(p, IccSig("wtpt")), "");

    // Starts with a character in it, to show that the reader empties the buffer even when the tag
    // is not found.
    char text[8] = "x";
    EXPECT_EQ(IccReadTagText(p, IccSig("bXYZ"), text, sizeof text), kStatusProfileTagNotFound);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(IccReadTagText(p, IccSig("targ"), nullptr, 8), kStatusIllegalArgument);
}

TEST(IccTagText, PropertyListTagAndLabel)
{
    TempFolder folder;
    const TagWriteProfile profile = NewProfile();
    PropertyList* list = PListCreate();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(IccWriteTextTag(profile.get(), IccSig("targ"), "Grid = 5\nSize = 7\n"), kStatusOk);
    EXPECT_EQ(IccReadTextTagAsPList(list, profile.get(), IccSig("targ")), kStatusOk);
    EXPECT_EQ(list->count, 2);
    ASSERT_EQ(IccWriteXYZTag(profile.get(), IccSig("wtpt"), 1, 2, 3), kStatusOk);
    // A tag of another type is reported as kStatusCancelled, so a caller can tell it from a text
    // that was parsed.
    EXPECT_EQ(IccReadTextTagAsPList(list, profile.get(), IccSig("wtpt")), kStatusCancelled);
    PListFree(list, true);

    FileSpec spec;
    PathSet(&spec, folder.File("x.icc"));
    IccProfile* saved = nullptr;
    ASSERT_EQ(IccNewProfileWithHeader(&saved, &spec, IccSig("APPL"), IccSig("mntr"), IccSig("RGB "), IccSig("XYZ "), 0),
              kStatusOk);
    ASSERT_EQ(IccWriteDescTag(saved, "x"), kStatusOk);
    ASSERT_EQ(IccUpdateProfile(saved), kStatusOk);
    // The profile is saved and released first, because IccGetProfileLabel gets the file spec and
    // has to read the file itself.
    IccFreeProfile(saved);
    std::string label;
    ColorDataType space = 0;
    ASSERT_EQ(IccGetProfileLabel(&spec, &label, &space), kStatusOk);
    // The label shows the four-character space signature with its trailing blank, while
    // IccColorSpaceText returns "RGB" without it.
    EXPECT_EQ(label, "x.icc (RGB )");
    EXPECT_EQ(space, kColorRGB);
    // Room for a four-character signature and the closing zero.
    char buffer[5];
    EXPECT_STREQ(IccColorSpaceText(space, buffer), "RGB");

    // A null spec counts as success and yields the placeholder label with 0xFFFFFFFF as space. A
    // missing file gives the same label but an error status, so the label alone does not tell the
    // two apart.
    EXPECT_EQ(IccGetProfileLabel(nullptr, &label, &space), kStatusOk);
    EXPECT_EQ(label, "???");
    EXPECT_EQ(space, 0xFFFFFFFFu);
    PathSet(&spec, folder.File("missing.icc"));
    EXPECT_NE(IccGetProfileLabel(&spec, &label, &space), kStatusOk);
    EXPECT_EQ(label, "???");
}
