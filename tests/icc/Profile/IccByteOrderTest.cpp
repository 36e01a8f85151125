// Byte order of ICC data: the header, the tag table and each tag type's
// numeric fields, converted from file order to host order and back; tags whose
// counts or offsets point outside them are refused untouched.
#include "icc/Profile/IccByteOrder.h"

#include "foundation/Streams/ByteOrder.h"
#include "icc/Profile/IccProfileRecord.h"

#include "tests/icc/IccTestBytes.h"

#include <gtest/gtest.h>

namespace {

// Builds ICC tags byte by byte in file order, converts them in place and compares single fields,
// listed as Expect entries, with their host-order values. Valid tags go through CheckRoundTrip,
// which also converts back and demands the original bytes. Broken tags go straight to the swap
// functions, which must return an error and leave the buffer as it was. Offsets count from the
// first byte of the tag, signature included.
struct Expect {
    uint32_t offset;
    int width; // 1, 2 or 4: the host-order value expected there
    uint32_t value;
};

// Width 1 looks at a raw byte, which shows that text or 8-bit data was not swapped. A width other
// than 1 or 2 is read as four bytes. The offset is not checked against the size, so an entry must
// lie inside the data.
uint32_t HostValue(const std::vector<uint8_t>& data, const Expect& e)
{
    if (e.width == 1) return data[e.offset];
    return e.width == 2 ? HostU16(data.data(), e.offset) : HostU32(data.data(), e.offset);
}

// Converts from file order, checks the host-order values, converts back and
// expects the original bytes again.
void CheckRoundTrip(const char* what, const std::vector<uint8_t>& file, const std::vector<Expect>& expected)
{
    // Works on a copy, since the file bytes are needed again for the last comparison.
    std::vector<uint8_t> data = file;
    ASSERT_EQ(IccSwapTagBytes(IccSwapDirection::FromFile, data.data(), uint32_t(data.size())), kStatusOk) << what;
    for (const Expect& e : expected)
        EXPECT_EQ(HostValue(data, e), e.value) << what << " at " << e.offset;
    // The way back starts from host-order data, so the converter must read counts and offsets
    // before it swaps them, the reverse of the first pass. A field swapped in one direction only
    // shows up in the comparison below.
    ASSERT_EQ(IccSwapTagBytes(IccSwapDirection::ToFile, data.data(), uint32_t(data.size())), kStatusOk) << what;
    EXPECT_EQ(data, file) << what;
}

// A 'desc' structure: ASCII text (with its NUL), Unicode text, ScriptCode.
BigEndianBytes Description(const std::string& ascii, const std::u16string& unicode, uint16_t scriptCode = 0x1234)
{
    // The ASCII count includes the NUL, so "abc" is stored as 4. The Unicode count is in
    // characters and has no terminator here.
    BigEndianBytes b;
    b.Type("desc").U32(uint32_t(ascii.size() + 1)).Text(ascii).U8(0);
    b.U32(0x656E5553).U32(uint32_t(unicode.size()));
    for (char16_t c : unicode) b.U16(c);
    // These last 70 bytes are written even when the texts are empty, which makes the smallest
    // structure 8 + 4 + 1 + 8 + 70 = 91 bytes.
    b.U16(scriptCode).U8(0).Zeros(67);
    return b;
}

// An 'mluc' structure with one record per text, strings after the records.
BigEndianBytes Localized(const std::vector<std::u16string>& texts)
{
    BigEndianBytes b;
    b.Type("mluc").U32(uint32_t(texts.size())).U32(12);
    // Strings start after the 16-byte head and 12 bytes per record. With "ab" and "cde" the first
    // is at 16 + 24 = 40 and takes 4 bytes, so the second is at 44.
    uint32_t offset = 16 + 12 * uint32_t(texts.size());
    for (const auto& t : texts) {
        b.U16(0x656E).U16(0x5553).U32(uint32_t(2 * t.size())).U32(offset);
        offset += uint32_t(2 * t.size());
    }
    for (const auto& t : texts)
        for (char16_t c : t) b.U16(c);
    return b;
}

// Takes 12 bytes plus 2 per entry without padding: 12 bytes when empty, 14 for one entry, 18 for
// three. Callers that need 4-byte alignment add the padding themselves.
BigEndianBytes Curve(std::vector<uint16_t> entries)
{
    BigEndianBytes b;
    b.Type("curv").U32(uint32_t(entries.size()));
    for (uint16_t e : entries) b.U16(e);
    return b;
}

// Takes 12 bytes plus 4 per parameter. The parameter count is not tied to the type, so a test can
// build a type with too few values or an unknown one.
BigEndianBytes Parametric(uint16_t type, std::vector<uint32_t> parameters)
{
    BigEndianBytes b;
    b.Type("para").U16(type).U16(0);
    for (uint32_t p : parameters) b.U32(p);
    return b;
}

// An 'mAB ' (or 'mBA ') with 3 inputs and outputs: B curves, matrix, M curves,
// a CLUT of grid 2 x 2 x 2 at the given precision, A curves.
BigEndianBytes LutAB(const char (&type)[5], uint8_t precision)
{
    // The elements land at fixed places: B curves at 32, matrix at 80, M curves at 128, CLUT at
    // 176. The A curves follow at 220 with 8-bit entries and at 244 with 16-bit ones, for a total
    // of 256 or 280 bytes.
    BigEndianBytes b;
    b.Type(type).U8(3).U8(3).U16(0);
    const size_t offsets = b.Size();
    // Room for the five offsets, filled in at the end because each position is known only once the
    // elements before it are written.
    b.Zeros(20);
    const uint32_t bCurves = uint32_t(b.Size());
    for (int i = 0; i < 3; ++i) b.Append(Curve({0x0102}).Bytes()).U16(0); // 14 bytes padded to 16
    const uint32_t matrix = uint32_t(b.Size());
    for (uint32_t i = 0; i < 12; ++i) b.U32(0x00010000 + i);
    const uint32_t mCurves = uint32_t(b.Size());
    for (int i = 0; i < 3; ++i) b.Append(Parametric(0, {0x00020000}).Bytes());
    const uint32_t clut = uint32_t(b.Size());
    // The CLUT head has 16 grid bytes, of which three are used, then the precision and three bytes
    // of padding: the table starts 20 bytes after the CLUT offset.
    b.U8(2).U8(2).U8(2).Zeros(13).U8(precision).Zeros(3);
    // Eight grid points with three outputs give 24 values. At precision 2 they run from 0x0100 to
    // 0x0117, so both bytes of a word differ from each other except in 0x0101 and a swap is
    // visible.
    for (uint32_t i = 0; i < 8 * 3; ++i) precision == 2 ? b.U16(uint16_t(0x0100 + i)) : b.U8(uint8_t(i));
    while (b.Size() % 4 != 0) b.U8(0);
    const uint32_t aCurves = uint32_t(b.Size());
    for (int i = 0; i < 3; ++i) b.Append(Curve({}).Bytes());
    b.PatchU32(offsets, bCurves).PatchU32(offsets + 4, matrix).PatchU32(offsets + 8, mCurves);
    b.PatchU32(offsets + 12, clut).PatchU32(offsets + 16, aCurves);
    return b;
}

} // namespace

// The header and table functions take no direction: each is its own inverse, so a second call must
// restore the host values. The header needs no file here, as the record is filled by hand.
TEST(IccByteOrder, HeaderAndTagTable)
{
    IccProfile record{};
    IccProfile* profile = &record;
    IccHeader& header = profile->header;
    header.version = 0x02100000;
    header.magic = IccSig("acsp");
    header.illuminant[1] = 0x10000;
    header.dateTime[0] = 0x07E8;
    header.reserved[0] = 0x11;
    header.reserved[43] = 0x22;
    IccSwapHeader(profile);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
    // On a little-endian host the swapped record must now hold file order, so the version is read
    // big-endian at byte 8, the magic at 36 and the second illuminant word at 72. The date field
    // is 16 bits wide: 0x07E8 becomes the bytes 07 E8.
    if (HostIsLittleEndian()) {
        EXPECT_EQ(FileU32(std::vector<uint8_t>(bytes, bytes + 128), 8), 0x02100000u);
        EXPECT_EQ(FileU32(std::vector<uint8_t>(bytes, bytes + 128), 36), IccSig("acsp"));
        EXPECT_EQ(FileU32(std::vector<uint8_t>(bytes, bytes + 128), 72), 0x10000u);
        EXPECT_EQ(bytes[24], 0x07);
        EXPECT_EQ(bytes[25], 0xE8);
    }
    // The reserved bytes are not numbers and must come through the swap in place, at the first and
    // at the last index checked.
    EXPECT_EQ(header.reserved[0], 0x11);
    EXPECT_EQ(header.reserved[43], 0x22);
    IccSwapHeader(profile);
    EXPECT_EQ(header.version, 0x02100000u);
    EXPECT_EQ(header.dateTime[0], 0x07E8);

    profile->tagCount = 2;
    profile->tags[0] = {IccSig("desc"), 0x01020304, 0x05060708};
    // This entry lies beyond the tag count of 2, so the table swap must stop before it.
    profile->tags[2] = {kIccUnsetSignature, 0, 0};
    IccSwapTagTable(profile);
    EXPECT_EQ(profile->tags[0].offset, HostIsLittleEndian() ? 0x04030201u : 0x01020304u);
    EXPECT_EQ(profile->tags[2].signature, kIccUnsetSignature); // unused entries untouched
    IccSwapTagTable(profile);
    EXPECT_EQ(profile->tags[0].size, 0x05060708u);
}

// Small field values such as 1, 2, 3 make a wrong width or a shifted offset visible, since each
// field then reads as a different number. Where a type mixes numbers with text or single bytes, a
// byte next to the numbers is checked as well.
TEST(IccByteOrder, EachTypeConvertsItsNumericFields)
{
    BigEndianBytes xyz2, xyz1, xyzTail, sf32, signature, data, dtim, meas, view, chrm, clrt, clro, ncol, ncl2, scrn, bfd,
        unknown, text, mft1, mft2;
    xyz2.Type("XYZ ").U32(1).U32(2).U32(3).U32(4).U32(5).U32(6);
    xyz1.Type("XYZ ").U32(1).U32(2).U32(3);
    // 24 bytes hold one whole triple and four bytes more. The tail is too short for a second
    // triple and has to stay in file order.
    xyzTail.Append(xyz1.Bytes()).U32(0x0A0B0C0D);
    sf32.Type("sf32").U32(0x00010000).U32(0xFFFF0000);
    signature.Type("sig ").Sig("CRT ");
    data.Type("data").U32(1).Text("ab");
    dtim.Type("dtim").U16(2024).U16(12).U16(31).U16(23).U16(59).U16(58);
    meas.Type("meas").U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).U32(7);
    view.Type("view").U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).U32(7);
    chrm.Type("chrm").U16(3).U16(1).U32(10).U32(11).U32(20).U32(21).U32(30).U32(31);
    // An entry is 32 bytes of name and three words, 38 in all. The second starts at 12 + 38 = 50,
    // so its words begin at 82 and the last one is at 86.
    clrt.Type("clrt").U32(2).Text(std::string(32, 'C')).U16(1).U16(2).U16(3).Text(std::string(32, 'M')).U16(4).U16(5).U16(6);
    clro.Type("clro").U32(3).U8(1).U8(2).U8(3);
    ncol.Type("ncol").U32(1).U32(2).Text("names");
    // The fixed part ends at byte 84. Each colour has a 32-byte name, three connection-space words
    // and one device word, so its 40 bytes put the words at 116 for the first colour and at 156
    // for the second.
    ncl2.Type("ncl2").U32(0x10).U32(2).U32(1).Text(std::string(64, 'p'));
    ncl2.Text(std::string(32, 'A')).U16(0x100).U16(0x101).U16(0x102).U16(0x103);
    ncl2.Text(std::string(32, 'B')).U16(0x200).U16(0x201).U16(0x202).U16(0x203);
    scrn.Type("scrn").U32(1).U32(2).U32(10).U32(11).U32(12).U32(20).U32(21).U32(22);
    // Two counted lists of words follow each other, so the place of the second count, byte 16,
    // depends on the first count of 2. The text begins at 22, right after the last word, and stays
    // as it is.
    bfd.Type("bfd ").U32(2).U16(7).U16(8).U32(1).U16(9).Text("ucr").U8(0);
    unknown.Type("ui32").U32(0x01020304).U32(0x05060708);
    text.Type("text").Text("Copyright").U8(0);
    // Three inputs, three outputs and grid 2. The matrix words end at byte 48, and what follows
    // are byte tables that need no swap.
    mft1.Type("mft1").U8(3).U8(3).U8(2).U8(0);
    for (uint32_t i = 0; i < 9; ++i) mft1.U32(i);
    mft1.Zeros(3 * 256 + 8 * 3 + 3 * 256);
    // One input, two outputs and grid 3, with 2 input and 3 output entries per table. That makes 2
    // + 3 x 2 + 3 x 2 = 14 words from byte 52, the last one 0x010D at 78.
    mft2.Type("mft2").U8(1).U8(2).U8(3).U8(0);
    for (uint32_t i = 0; i < 9; ++i) mft2.U32(i);
    mft2.U16(2).U16(3);
    for (uint16_t i = 0; i < 2 * 1 + 3 * 2 + 3 * 2; ++i) mft2.U16(0x0100 + i);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<Expect> expected;
    };
    // An unknown 'para' function type gives no parameter count, so its type word is converted and
    // the parameters stay in file order: 1 still reads as the bytes 0 0 0 1. An unknown tag type
    // likewise has just its signature converted.
    const Case cases[] = {
        {"curv of 0", Curve({}).Bytes(), {{0, 4, IccSig("curv")}, {8, 4, 0}}},
        {"curv of 2", Curve({0x1234, 0xABCD}).Bytes(), {{8, 4, 2}, {12, 2, 0x1234}, {14, 2, 0xABCD}}},
        {"para type 3", Parametric(3, {1, 2, 3, 4, 5}).Bytes(), {{8, 2, 3}, {12, 4, 1}, {28, 4, 5}}},
        {"para type 7", Parametric(7, {1}).Bytes(), {{8, 2, 7}, {12, 1, 0}, {15, 1, 1}}},
        {"XYZ of 32 bytes", xyz2.Bytes(), {{8, 4, 1}, {28, 4, 6}}},
        {"XYZ of 20 bytes", xyz1.Bytes(), {{16, 4, 3}}},
        {"XYZ with a tail", xyzTail.Bytes(), {{16, 4, 3}, {20, 1, 0x0A}}},
        {"sf32", sf32.Bytes(), {{8, 4, 0x00010000}, {12, 4, 0xFFFF0000}}},
        {"sig", signature.Bytes(), {{8, 4, IccSig("CRT ")}}},
        {"data", data.Bytes(), {{8, 4, 1}, {12, 1, 'a'}}},
        {"dtim", dtim.Bytes(), {{8, 2, 2024}, {18, 2, 58}}},
        {"meas", meas.Bytes(), {{8, 4, 1}, {20, 4, 4}, {32, 4, 7}}},
        {"view", view.Bytes(), {{8, 4, 1}, {32, 4, 7}}},
        {"chrm", chrm.Bytes(), {{8, 2, 3}, {10, 2, 1}, {12, 4, 10}, {32, 4, 31}}},
        {"clrt", clrt.Bytes(), {{8, 4, 2}, {12, 1, 'C'}, {44, 2, 1}, {48, 2, 3}, {86, 2, 6}}},
        {"clro", clro.Bytes(), {{8, 4, 3}, {12, 1, 1}}},
        {"ncol", ncol.Bytes(), {{8, 4, 1}, {12, 4, 2}, {16, 1, 'n'}}},
        {"ncl2", ncl2.Bytes(), {{12, 4, 2}, {16, 4, 1}, {116, 2, 0x100}, {122, 2, 0x103}, {156, 2, 0x200}, {162, 2, 0x203}}},
        {"scrn", scrn.Bytes(), {{12, 4, 2}, {16, 4, 10}, {36, 4, 22}}},
        {"bfd", bfd.Bytes(), {{8, 4, 2}, {12, 2, 7}, {14, 2, 8}, {16, 4, 1}, {20, 2, 9}, {22, 1, 'u'}}},
        {"unknown type", unknown.Bytes(), {{0, 4, IccSig("ui32")}, {8, 1, 0x01}, {11, 1, 0x04}}},
        {"text", text.Bytes(), {{0, 4, IccSig("text")}, {8, 1, 'C'}}},
        {"mft1", mft1.Bytes(), {{8, 1, 3}, {12, 4, 0}, {44, 4, 8}}},
        {"mft2", mft2.Bytes(), {{44, 4, 8}, {48, 2, 2}, {50, 2, 3}, {52, 2, 0x100}, {52 + 2 * 13, 2, 0x10D}}},
    };
    // A failed ASSERT inside the helper leaves the helper only, so the remaining cases still run.
    for (const Case& c : cases) CheckRoundTrip(c.what, c.bytes, c.expected);
}

TEST(IccByteOrder, TextTypes)
{
    const BigEndianBytes description = Description("abc", u"xy");
    // The counts, the language word and the script code are converted, but the Unicode text keeps
    // its file bytes: the x, 00 78 in the file, reads as 0x7800 on a little-endian host. The text
    // starts at 24, after the 4 ASCII bytes at 12 and the two words behind them.
    CheckRoundTrip("desc", description.Bytes(),
                   {{8, 4, 4}, {16, 4, 0x656E5553}, {20, 4, 2}, {24, 2, HostIsLittleEndian() ? 0x7800u : 0x0078u},
                    {28, 2, 0x1234}});
    // An ASCII count that puts the Unicode fields outside the tag: only the
    // type and the count are converted.
    BigEndianBytes shortDescription;
    // The tag has 20 bytes and the count asks for 40. This is accepted with kStatusOk, not refused
    // as an oversized count in other types is.
    shortDescription.Type("desc").U32(40).Text("abcdefgh");
    std::vector<uint8_t> data = shortDescription.Bytes();
    ASSERT_EQ(IccSwapTagBytes(IccSwapDirection::FromFile, data.data(), uint32_t(data.size())), kStatusOk);
    EXPECT_EQ(HostU32(data.data(), 0), IccSig("desc"));
    EXPECT_EQ(HostU32(data.data(), 8), 40u);
    EXPECT_EQ(data[12], 'a');

    // Unlike in 'desc', the characters here are converted, so they read as plain UTF-16 in host
    // order. The last one, the e at 44 + 4 = 48, shows that the second string is done to its end.
    CheckRoundTrip("mluc", Localized({u"ab", u"cde"}).Bytes(),
                   {{8, 4, 2}, {12, 4, 12}, {16, 2, 0x656E}, {18, 2, 0x5553}, {20, 4, 4}, {24, 4, 40}, {32, 4, 6},
                    {36, 4, 44}, {40, 2, u'a'}, {42, 2, u'b'}, {48, 2, u'e'}});
}

// The texts in a record carry no total length, so the converter finds the next one by working out
// the size of the one before. The second record's fields check that walk. With 'mluc' texts of 38
// and 52 bytes it starts at 12 + 20 + 90 = 122, which is not a multiple of 4: unpadded texts must
// work too.
TEST(IccByteOrder, ProfileSequenceOfDescriptionsAndLocalizedTexts)
{
    for (const bool localized : {false, true}) {
        BigEndianBytes sequence;
        sequence.Type("pseq").U32(2);
        std::vector<uint32_t> starts;
        for (uint32_t i = 0; i < 2; ++i) {
            starts.push_back(uint32_t(sequence.Size()));
            sequence.Sig("APPL").Sig("MDL0").U32(i).U32(0x80000000u).Sig("CRT ");
            sequence.Append(localized ? Localized({u"Maker"}).Bytes() : Description("Maker", u"Mk").Bytes());
            sequence.Append(localized ? Localized({u"Model", u"M"}).Bytes() : Description("Model", u"").Bytes());
        }
        std::vector<Expect> expected = {{8, 4, 2}};
        for (uint32_t i = 0; i < 2; ++i) {
            expected.push_back({starts[i], 4, IccSig("APPL")});
            expected.push_back({starts[i] + 8, 4, i});
            expected.push_back({starts[i] + 12, 4, 0x80000000u});
            expected.push_back({starts[i] + 16, 4, IccSig("CRT ")});
            expected.push_back({starts[i] + 20, 4, localized ? IccSig("mluc") : IccSig("desc")});
        }
        // The count of the first text, 8 bytes into it: one record for 'mluc', or five letters and
        // the NUL for 'desc'.
        expected.push_back({starts[0] + 28, 4, localized ? 1u : 6u});
        CheckRoundTrip(localized ? "pseq of mluc" : "pseq of desc", sequence.Bytes(), expected);
    }
}

TEST(IccByteOrder, ProfileSequenceWithPaddedDescriptions)
{
    // Descriptions of 91 and 95 bytes, each padded with zeros to 4 bytes as
    // some writers do: the padding is skipped, not taken for the next text.
    BigEndianBytes sequence;
    sequence.Type("pseq").U32(2);
    std::vector<uint32_t> records;
    for (uint32_t i = 0; i < 2; ++i) {
        records.push_back(uint32_t(sequence.Size()));
        sequence.Sig("APPL").Sig("MDL0").U32(i).U32(7).Sig("CRT ");
        // 91 bytes and one of padding, so the second description starts 92 bytes after the first.
        sequence.Append(Description("", u"").Bytes()).U8(0);
        sequence.Append(Description("abcd", u"").Bytes()).U8(0);
    }
    CheckRoundTrip("padded pseq", sequence.Bytes(),
                   {{records[1], 4, IccSig("APPL")}, {records[1] + 8, 4, 1}, {records[1] + 16, 4, IccSig("CRT ")},
                    {records[1] + 20 + 92, 4, IccSig("desc")}, {records[1] + 20 + 92 + 8, 4, 5}});
    // Padding that is not zero is no padding: the layout does not hold.
    std::vector<uint8_t> bad = sequence.Bytes();
    // Overwrites the single padding byte behind the first description of the first record.
    bad[records[0] + 20 + 91] = 1;
    const std::vector<uint8_t> before = bad;
    EXPECT_EQ(IccSwapTagBytes(IccSwapDirection::FromFile, bad.data(), uint32_t(bad.size())), kStatusProfileOffsetError);
    EXPECT_EQ(bad, before);
}

TEST(IccByteOrder, LutAToBAndBToA)
{
    // An 8-bit CLUT stays as it is.
    const BigEndianBytes bytes8 = LutAB("mAB ", 1);
    // Read from the untouched file bytes, hence big-endian. The slots at 24 and 28 hold the
    // offsets of the CLUT and the A curves.
    const uint32_t clut = FileU32(bytes8.Bytes(), 24);
    const uint32_t aCurves = FileU32(bytes8.Bytes(), 28);
    CheckRoundTrip("mAB 8-bit", bytes8.Bytes(),
                   {{12, 4, 32}, {32, 4, IccSig("curv")}, {40, 4, 1}, {44, 2, 0x0102}, {80, 4, 0x10000},
                    {clut, 1, 2}, {clut + 16, 1, 1}, {clut + 20, 1, 0}, {clut + 21, 1, 1}, {aCurves, 4, IccSig("curv")}});
    const BigEndianBytes bytes16 = LutAB("mBA ", 2);
    CheckRoundTrip("mBA 16-bit", bytes16.Bytes(),
                   {{FileU32(bytes16.Bytes(), 20), 4, IccSig("para")},
                    {FileU32(bytes16.Bytes(), 20) + 12, 4, 0x20000},
                    {FileU32(bytes16.Bytes(), 24) + 20, 2, 0x100},
                    {FileU32(bytes16.Bytes(), 24) + 20 + 2 * 23, 2, 0x117}});

    // A 16-bit CLUT of 9 x 9 x 9 grid points and 4 outputs: 2,916 words.
    BigEndianBytes big;
    // An offset of 0 means that the element is absent, so this tag has just a CLUT, placed
    // directly after the 32-byte head. Its words start at 32 + 20 = 52.
    big.Type("mAB ").U8(3).U8(4).U16(0).U32(0).U32(0).U32(0).U32(32).U32(0);
    big.U8(9).U8(9).U8(9).Zeros(13).U8(2).Zeros(3);
    for (uint32_t i = 0; i < 2916; ++i) big.U16(uint16_t(i));
    big.U16(0xBEEF);
    std::vector<uint8_t> data = big.Bytes();
    ASSERT_EQ(IccSwapTagBytes(IccSwapDirection::FromFile, data.data(), uint32_t(data.size())), kStatusOk);
    // The table has 729 x 4 words, so index 2915 is its last and must be converted.
    EXPECT_EQ(HostU16(data.data(), 52 + 2 * 2915), 2915);
    EXPECT_EQ(data[52 + 2 * 2916], 0xBE); // the word after the table is not part of it
}

TEST(IccByteOrder, OverlappingElementsRoundTrip)
{
    // An 'mBA ' whose M curves, matrix and B curves share bytes, as in the
    // named-colour profiles of a common colour daemon: each byte is swapped
    // at most once, so converting to the file again restores it exactly.
    BigEndianBytes overlapping;
    // The five curves of 16 bytes lie at 32, 48, 64, 80 and 96. The M curves are the three from
    // 32, the B curves the three from 64, and the 48-byte matrix covers 48 to 95. The curve at 64
    // thus belongs to all three elements, and swapping it once for each would not give a
    // dependable byte order.
    overlapping.Type("mBA ").U8(3).U8(1).U16(0).U32(64).U32(48).U32(32).U32(0).U32(0);
    for (int i = 0; i < 5; ++i) overlapping.Append(Curve({0, 0xFFFF}).Bytes());
    CheckRoundTrip("overlapping mBA", overlapping.Bytes(),
                   {{32, 4, IccSig("curv")}, {40, 4, 2}, {44, 2, 0}, {46, 2, 0xFFFF}, {64, 4, IccSig("curv")},
                    {72, 4, 2}, {96, 4, IccSig("curv")}, {110, 2, 0xFFFF}});
}

// The result is the space the curve takes in a row of curves, rounded up to 4 bytes, and 0 stands
// for failure. Three entries need 18 bytes and return 20, so the result can exceed the size passed
// in, and a caller has to check it against the end of its data.
TEST(IccByteOrder, CurveElementSizes)
{
    std::vector<uint8_t> curve = Curve({}).Bytes();
    EXPECT_EQ(IccSwapCurve(IccSwapDirection::FromFile, curve.data(), 12), 12u);
    curve = Curve({1, 2, 3}).Bytes();
    EXPECT_EQ(IccSwapCurve(IccSwapDirection::FromFile, curve.data(), 18), 20u);
    curve = Parametric(3, {1, 2, 3, 4, 5}).Bytes();
    EXPECT_EQ(IccSwapCurve(IccSwapDirection::FromFile, curve.data(), 32), 32u);
    curve = BigEndianBytes().Type("ui32").Bytes();
    // An unknown type counts as its 8-byte head, with the signature converted.
    EXPECT_EQ(IccSwapCurve(IccSwapDirection::FromFile, curve.data(), 8), 8u);
    EXPECT_EQ(HostU32(curve.data(), 0), IccSig("ui32"));
    // Too short for its entries: nothing converted.
    curve = Curve({1, 2, 3}).Bytes();
    const std::vector<uint8_t> before = curve;
    // Three entries need 12 + 6 = 18 bytes, one more than is offered.
    EXPECT_EQ(IccSwapCurve(IccSwapDirection::FromFile, curve.data(), 17), 0u);
    EXPECT_EQ(curve, before);
    EXPECT_EQ(IccSwapCurve(IccSwapDirection::FromFile, nullptr, 12), 0u);
}

TEST(IccByteOrder, CountsAndOffsetsOutsideTheTagAreRefusedUntouched)
{
    // Both helpers take the fixture by value, so the shared ones below stay valid for the check
    // that they convert when unpatched.
    auto patched = [](BigEndianBytes b, size_t at, uint32_t value) { return b.PatchU32(at, value).Bytes(); };
    auto cut = [](BigEndianBytes b, size_t size) {
        std::vector<uint8_t> bytes = b.Bytes();
        bytes.resize(size);
        return bytes;
    };
    BigEndianBytes sequence;
    // The record starts at 12 and its first description at 32. That puts the ASCII count at 40
    // and, after the 6 bytes of "Maker" and the language word, the Unicode count at 54, where the
    // cases patch them.
    sequence.Type("pseq").U32(1).Sig("APPL").Sig("MDL0").U32(0).U32(0).Sig("CRT ");
    sequence.Append(Description("Maker", u"Mk").Bytes()).Append(Description("Model", u"").Bytes());
    BigEndianBytes textSequence;
    // Has room for the record, but its text is of a type that a sequence does not accept.
    textSequence.Type("pseq").U32(1).Zeros(20).Type("text").Text("Maker").U8(0);
    BigEndianBytes mft2;
    // Two entries per table, three channels each way and grid 2 need 6 + 24 + 6 words, which fill
    // the tag exactly. Cutting one word off is then enough to break it.
    mft2.Type("mft2").U8(3).U8(3).U8(2).U8(0).Zeros(36).U16(2).U16(2).Zeros(2 * (6 + 24 + 6));
    BigEndianBytes hugeGrid;
    // 255 to the power of 255 overflows any integer type, so the size has to be limited while it
    // is multiplied up. The entry counts of 0 leave the CLUT as the only table.
    hugeGrid.Type("mft2").U8(255).U8(255).U8(255).U8(0).Zeros(36).U16(0).U16(0).Zeros(64);
    BigEndianBytes wideClut;
    // The CLUT head has just 16 grid bytes, so a 17th input would take the precision byte for a
    // grid size.
    wideClut.Type("mAB ").U8(17).U8(1).U16(0).U32(0).U32(0).U32(0).U32(32).U32(0).Zeros(16).U8(2).Zeros(3).Zeros(64);
    BigEndianBytes ncl2;
    ncl2.Type("ncl2").U32(0).U32(1).U32(0).Zeros(64).Zeros(32).U16(1).U16(2).U16(3);
    BigEndianBytes bfd;
    bfd.Type("bfd ").U32(1).U16(1).U32(1).U16(2);
    const BigEndianBytes lut = LutAB("mAB ", 2);
    const BigEndianBytes localized = Localized({u"ab"});
    const uint32_t lutSize = uint32_t(lut.Size());

    // Some counts miss by little and some are huge. A count of 3 in a 16-byte 'curv' needs 18
    // bytes, and 0x20000000 'scrn' channels of 12 bytes exceed 32 bits, so a product cut to 32
    // bits would not be a valid measure. A CLUT or curve placed 8 bytes before the end has no room
    // for its head.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"shorter than its signature", BigEndianBytes().U8('c').U8('u').U8('r').Bytes()},
        {"curv count", patched(Curve({1, 2}), 8, 3)},
        {"curv without count", cut(Curve({}), 10)},
        {"para parameters", cut(Parametric(4, {1, 2, 3, 4, 5, 6, 7}), 36)},
        {"sig without its word", cut(BigEndianBytes().Type("sig ").Sig("CRT "), 10)},
        {"pseq count", patched(sequence, 8, 2)},
        {"pseq description count", patched(sequence, 32 + 8, 0xFFFFFFF0u)},
        {"pseq Unicode count", patched(sequence, 32 + 12 + 6 + 4, 0x7FFFFFFFu)},
        {"pseq cut in a description", cut(sequence, sequence.Size() - 1)},
        {"pseq of text", textSequence.Bytes()},
        {"mluc records", patched(localized, 8, 3)},
        {"mluc record size", patched(localized, 12, 0x40000000u)},
        {"mluc record size too small", patched(localized, 12, 4)},
        {"mft1 matrix", cut(BigEndianBytes().Type("mft1").Zeros(40), 40)},
        {"mft2 tables", cut(mft2, mft2.Size() - 2)},
        {"mft2 grid points ^ inputs", hugeGrid.Bytes()},
        {"mAB offset", patched(lut, 16, lutSize)},
        {"mAB CLUT header", patched(lut, 24, lutSize - 8)},
        {"mAB curve beyond the end", patched(lut, 28, lutSize - 8)},
        {"mAB CLUT of 17 inputs", wideClut.Bytes()},
        {"ncl2 colours", patched(ncl2, 12, 2)},
        {"ncl2 coordinates", patched(ncl2, 16, 0xFFFFFFFFu)},
        {"chrm channels", cut(BigEndianBytes().Type("chrm").U16(3).U16(0).Zeros(20), 32)},
        {"scrn channels", BigEndianBytes().Type("scrn").U32(0).U32(0x20000000u).Zeros(12).Bytes()},
        {"bfd counts", patched(bfd, 14, 5)},
        {"meas", cut(BigEndianBytes().Type("meas").Zeros(28), 35)},
        {"dtim", cut(BigEndianBytes().Type("dtim").Zeros(12), 19)},
    };
    // Unpatched, the fixtures convert: each case fails for its own fault.
    for (const BigEndianBytes* base : std::initializer_list<const BigEndianBytes*>{&sequence, &mft2, &ncl2, &bfd, &lut, &localized}) {
        std::vector<uint8_t> data = base->Bytes();
        EXPECT_EQ(IccSwapTagBytes(IccSwapDirection::FromFile, data.data(), uint32_t(data.size())), kStatusOk);
    }
    for (const auto& [what, bytes] : cases) {
        std::vector<uint8_t> data = bytes;
        EXPECT_EQ(IccSwapTagBytes(IccSwapDirection::FromFile, data.data(), uint32_t(data.size())),
                  kStatusProfileOffsetError)
            << what;
        // Not even the signature may have changed, so a refusal cannot leave a tag half converted.
        EXPECT_EQ(data, bytes) << what;
    }
}

TEST(IccByteOrder, ToFileReadsHostOrderCountsAndRefusesBadOnes)
{
    // Valid tags brought to host order, then given a count or offset that
    // points outside them.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t at, value;
    };
    // The last two cases change offsets, not counts. The matrix is moved to 40 bytes before the
    // end but needs 48, so its start is inside the tag and only its end is not.
    const Case cases[] = {
        {"curv count", Curve({1, 2}).Bytes(), 8, 3},
        {"mluc records", Localized({u"ab"}).Bytes(), 8, 2},
        {"mAB A curves", LutAB("mAB ", 2).Bytes(), 28, 0x7FFFFFF0u},
        {"mBA matrix", LutAB("mBA ", 1).Bytes(), 16, uint32_t(LutAB("mBA ", 1).Size() - 40)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = c.bytes;
        ASSERT_EQ(IccSwapTagBytes(IccSwapDirection::FromFile, data.data(), uint32_t(data.size())), kStatusOk);
        // The tag is in host order by now, so the value is copied in as it is, not written
        // big-endian as in the cases of the test before.
        std::memcpy(data.data() + c.at, &c.value, 4);
        const std::vector<uint8_t> host = data;
        EXPECT_EQ(IccSwapTagBytes(IccSwapDirection::ToFile, data.data(), uint32_t(data.size())),
                  kStatusProfileOffsetError)
            << c.what;
        EXPECT_EQ(data, host) << c.what;
    }
}

// An oversized count is no error for this type: whole entries of 38 bytes are converted as far as
// they fit and the rest is left alone.
TEST(IccByteOrder, ColorantTableConvertsOnlyEntriesInsideTheTag)
{
    // Count 5, room for one whole entry and part of a second.
    BigEndianBytes b;
    // The second entry starts at 50 and its first word at 82, but the tag ends at 84, two words
    // short.
    b.Type("clrt").U32(5).Text(std::string(32, 'n')).U16(1).U16(2).U16(3).Text(std::string(32, 'o')).U16(4);
    std::vector<uint8_t> data = b.Bytes();
    ASSERT_EQ(IccSwapTagBytes(IccSwapDirection::FromFile, data.data(), uint32_t(data.size())), kStatusOk);
    EXPECT_EQ(HostU16(data.data(), 48), 3);
    EXPECT_EQ(data[50 + 32], 0); // the second entry's first word stays in file order
    EXPECT_EQ(data[50 + 33], 4);
    // 46 bytes: no whole entry fits after the count.
    std::vector<uint8_t> small = BigEndianBytes().Type("clrt").U32(1).Zeros(34).Bytes();
    ASSERT_EQ(small.size(), 46u);
    EXPECT_EQ(IccSwapTagBytes(IccSwapDirection::FromFile, small.data(), 46), kStatusOk);
}

TEST(IccByteOrder, TagDataTakesTheSizeFromTheTable)
{
    IccProfile record{};
    IccProfile* profile = &record;
    std::vector<uint8_t> curve = Curve({1, 2}).Bytes();
    profile->tagCount = 1;
    // The size of 16 is exactly what two entries need. The pointer passed with it is the start of
    // the tag's own data, so the offset of 128 is not added to it.
    profile->tags[0] = {IccSig("rTRC"), 128, 16};
    EXPECT_EQ(IccSwapTagData(profile, 0, IccSwapDirection::FromFile, curve.data()), kStatusOk);
    EXPECT_EQ(HostU16(curve.data(), 14), 2);
    // The buffer still has 16 bytes, but the table now says 15, and the table decides.
    profile->tags[0].size = 15;
    EXPECT_EQ(IccSwapTagData(profile, 0, IccSwapDirection::ToFile, curve.data()), kStatusProfileOffsetError);
    // With one tag, index 1 is the first one out of range.
    EXPECT_EQ(IccSwapTagData(profile, 1, IccSwapDirection::ToFile, curve.data()), kStatusIllegalArgument);
    EXPECT_EQ(IccSwapTagData(profile, 0, IccSwapDirection::ToFile, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(IccSwapTagData(nullptr, 0, IccSwapDirection::ToFile, curve.data()), kStatusNoObject);
}
