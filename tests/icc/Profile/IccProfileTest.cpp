// The profile container: opening and refusing files, lazy tag loading, shared
// tag data, tag reads and writes with their range checks, the header, and the
// layout and safety of saving.
#include "icc/Profile/IccProfile.h"
#include "icc/Profile/IccProfileRecord.h"

#include "tests/icc/IccTestBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

// The type signature and its reserved word take 8 bytes and the text follows without a terminator,
// so "abcdef" makes a 14-byte tag.
std::vector<uint8_t> ProfileTextTag(const std::string& text)
{
    return BigEndianBytes().Type("text").Text(text).Bytes();
}

// Entries start at byte 12, after the 8-byte type header and the count, so a curve of n entries
// takes 12 + 2n bytes: two entries make 16. Everything is in big-endian file order.
std::vector<uint8_t> CurveTag(std::vector<uint16_t> entries)
{
    BigEndianBytes b;
    b.Type("curv").U32(uint32_t(entries.size()));
    for (uint16_t e : entries) b.U16(e);
    return b.Bytes();
}

// A file that cannot be opened gives an empty vector, just like an empty file, so compare the
// result with expected bytes rather than testing only that the call returned.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening the stream truncates an existing file, and its destructor flushes and closes it, so the
// bytes can be read back as soon as the function returns.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

TEST(IccProfileOpen, RefusesMalformedHeadersAndTagTables)
{
    const std::vector<uint8_t> good = BuildProfile({{IccSig("cprt"), ProfileTextTag("Free")}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        StatusCode expected;
    };
    // Copies the good profile and overwrites one big-endian word, so each patched case differs
    // from a valid file in a single field.
    auto patched = [&](size_t at, uint32_t value, size_t cut = 0) {
        BigEndianBytes b;
        b.Append(good).PatchU32(at, value);
        std::vector<uint8_t> bytes = b.Bytes();
        if (cut != 0) bytes.resize(cut);
        return bytes;
    };
    const uint32_t size = uint32_t(good.size());
    // The tag count is at byte 128 and the only entry at 132, with its offset at 136 and its size
    // at 140. The data is 12 bytes, so the file has 132 + 12 + 12 = 156. Three entries would need
    // 132 + 36 = 168 bytes, beyond that size. A count of 101 would overrun it too, yet expects
    // another status, so the limit on the count must be tested before the extent of the table.
    const Case cases[] = {
        {"the well-formed profile", good, kStatusOk},
        {"a file of 128 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 128), kStatusProfileNotValid},
        {"a header larger than the file", patched(0, size + 1), kStatusProfileBadSize},
        {"no 'acsp'", patched(36, IccSig("ascp")), kStatusProfileBadMagicNumber},
        {"101 tags", patched(128, 101), kStatusProfileBadMagicNumber},
        {"a table beyond the header's size", patched(128, 3), kStatusProfileBadSize},
        {"a tag beyond the profile", patched(140, size - 4), kStatusProfileOffsetError},
        {"a tag size beyond the profile", patched(140, size), kStatusProfileOffsetError},
        {"a tag wrapping around 4 GB", patched(136, 0xFFFFFFF0u), kStatusProfileOffsetError},
        {"an empty tag", patched(140, 0), kStatusProfileOffsetError},
        {"no room for the tag count", std::vector<uint8_t>(good.begin(), good.begin() + 130), kStatusFileReadFailed},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        // Only shortened files get a new size word. With the old one they would claim more bytes
        // than they have, and the size check could answer before the check the case is about.
        if (bytes.size() >= 4 && c.expected != kStatusProfileBadSize && bytes.size() < good.size()) {
            // Cut files keep a header size that matches them.
            BigEndianBytes b;
            b.Append(bytes).PatchU32(0, uint32_t(bytes.size()));
            bytes = b.Bytes();
        }
        OpenedProfile opened(bytes);
        EXPECT_EQ(opened.status, c.expected) << c.what;
        // The pointer must agree with the status in both directions: a profile on success, null on
        // every refusal.
        EXPECT_EQ(opened.profile == nullptr, c.expected != kStatusOk) << c.what;
    }
}

namespace {

// A profile whose tags lie where the table says, over one run of data: each
// entry is {offset into the data, size}. The data is a 'text' element.
std::vector<uint8_t> ProfileWithTagsAt(const std::vector<std::pair<uint32_t, uint32_t>>& entries, uint32_t dataSize)
{
    BigEndianBytes file;
    // The empty profile brings its own zero tag count, so it is cut back to the 128-byte header
    // before the count and table of this layout are appended.
    std::vector<uint8_t> header = BuildProfile({});
    header.resize(128);
    file.Append(header).U32(uint32_t(entries.size()));
    // Offsets in the table count from the start of the file, so the caller's data-relative ones
    // are shifted past the table: with two entries the data starts at 132 + 24 = 156.
    const uint32_t dataStart = 132 + 12 * uint32_t(entries.size());
    // Signatures are made by counting up from 't000' as a number. After 't009' comes 't00:', which
    // is no digit but still distinct, and distinct is all the table needs.
    uint32_t signature = IccSig("t000");
    for (const auto& [offset, size] : entries) file.U32(signature++).U32(dataStart + offset).U32(size);
    // The 8 bytes of type header count towards dataSize, which must therefore be at least 8 or the
    // subtraction wraps around.
    file.Type("text").Text(std::string(dataSize - 8, 'x'));
    // The header's size word comes last, once the table and the data have fixed the length.
    file.PatchU32(0, uint32_t(file.Size()));
    return file.Bytes();
}

} // namespace

TEST(IccProfileOpen, TagsOverlappingFarBeyondTheFileAreRefused)
{
    // Tags that each span nearly the whole file would load and save many
    // times its size; small overlaps and shared elements are harmless.
    constexpr uint32_t kData = 4000;
    std::vector<std::pair<uint32_t, uint32_t>> spanning, shared;
    for (uint32_t i = 0; i < 20; ++i) spanning.push_back({4 * i, kData - 4 * i});
    for (uint32_t i = 0; i < 60; ++i) shared.push_back({0, kData});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        StatusCode expected;
    };
    // Two tags over the data add up to 4000 + 3996 = 7996 bytes in a file of 4156, a little under
    // twice its size, and are accepted. Three add up to 11988 in a file of 4168, almost three
    // times, and are refused. Sixty identical entries name 240000 bytes but describe one element,
    // so repeated ranges must not be added up.
    const Case cases[] = {
        {"twenty tags over the whole data", ProfileWithTagsAt(spanning, kData), kStatusProfileOffsetError},
        {"sixty entries sharing one element", ProfileWithTagsAt(shared, kData), kStatusOk},
        {"two tags overlapping by a few bytes", ProfileWithTagsAt({{0, 2000}, {1996, 2004}}, kData), kStatusOk},
        {"two tags over the whole data", ProfileWithTagsAt({{0, kData}, {4, kData - 4}}, kData), kStatusOk},
        {"three tags over the whole data", ProfileWithTagsAt({{0, kData}, {4, kData - 4}, {8, kData - 8}}, kData),
         kStatusProfileOffsetError},
    };
    for (const Case& c : cases) {
        OpenedProfile opened(c.bytes);
        EXPECT_EQ(opened.status, c.expected) << c.what;
    }
}

TEST(IccProfileOpen, SmallestProfileHasNoTags)
{
    BigEndianBytes b;
    b.Append(BuildProfile({})); // 132 bytes
    ASSERT_EQ(b.Size(), 132u);
    OpenedProfile opened(b.Bytes());
    ASSERT_EQ(opened.status, kStatusOk);
    // A start value other than 0 shows that the call really stores the count. The variable then
    // doubles as a four-byte buffer for the read of a missing tag.
    uint32_t count = 99;
    EXPECT_EQ(IccGetTagCount(opened.profile, &count), kStatusOk);
    EXPECT_EQ(count, 0u);
    uint32_t length = 4;
    EXPECT_EQ(IccReadTagPart(opened.profile, IccSig("desc"), 0, &length, &count), kStatusProfileTagNotFound);
}

TEST(IccProfileOpen, MissingFileAndNullArguments)
{
    FileSpec spec;
    ASSERT_EQ(PathSet(&spec, "/nonexistent/folder/profile.icc"), kStatusOk);
    // The incoming pointer is only a place to store the result. An open that tried to use or free
    // the old value would crash on this address.
    IccProfile* profile = reinterpret_cast<IccProfile*>(1);
    EXPECT_EQ(IccOpenProfile(&profile, &spec), kStatusProfileCannotOpen);
    EXPECT_EQ(IccOpenProfile(nullptr, &spec), kStatusIllegalArgument);
    EXPECT_EQ(IccOpenProfile(&profile, nullptr), kStatusIllegalArgument);
}

TEST(IccProfileOpen, HeaderComesInHostOrder)
{
    BigEndianBytes b;
    // Byte 64 holds the rendering intent and byte 56 the first attributes word. Both get values
    // whose bytes differ, so a word left in file order would show on a little-endian host.
    b.Append(BuildProfile({{IccSig("cprt"), ProfileTextTag("x")}})).PatchU32(64, 3).PatchU32(56, 0x01020304);
    OpenedProfile opened(b.Bytes());
    ASSERT_EQ(opened.status, kStatusOk);
    IccHeader header;
    ASSERT_EQ(IccGetHeader(opened.profile, &header), kStatusOk);
    EXPECT_EQ(header.size, b.Size());
    EXPECT_EQ(header.cmmType, IccSig("lcms"));
    EXPECT_EQ(header.version, 0x02400000u);
    EXPECT_EQ(header.deviceClass, IccSig("mntr"));
    EXPECT_EQ(header.dateTime[0], 2024);
    EXPECT_EQ(header.dateTime[5], 9);
    EXPECT_EQ(header.attributes[0], 0x01020304u);
    // The illuminant is in 16.16 fixed point: 0xD32D is 54061, and 54061 / 65536 is about 0.8249,
    // the Z of D50.
    EXPECT_EQ(header.illuminant[2], 0xD32D);
    EXPECT_EQ(header.creator, IccSig("test"));
    EXPECT_EQ(IccGetRenderingIntent(opened.profile), 3);
    EXPECT_EQ(IccGetColorSpace(opened.profile), IccSig("RGB "));
    EXPECT_EQ(IccGetPCS(opened.profile), IccSig("XYZ "));
    // Opening must not mark the profile as modified, or a later update would rewrite a file nobody
    // changed.
    EXPECT_EQ(opened.profile->flags & kIccProfileModified, 0u);
}

TEST(IccProfileTags, LoadedOnlyWhenAskedAndRefusedWhenMalformed)
{
    // The second curve claims 1000 entries in a 14-byte tag.
    BigEndianBytes bad;
    // The tag is 8 + 4 + 2 = 14 bytes long, while 1000 entries would need 12 + 2000.
    bad.Type("curv").U32(1000).U16(7);
    OpenedProfile opened(BuildProfile({{IccSig("rTRC"), CurveTag({1, 2})}, {IccSig("gTRC"), bad.Bytes()}}));
    ASSERT_EQ(opened.status, kStatusOk);
    // The slots are read straight from the record, because asking for a tag through IccGetTag
    // would load it.
    EXPECT_EQ(opened.profile->tagData[0], nullptr);
    EXPECT_EQ(opened.profile->tagData[1], nullptr);

    const void* red = IccGetTag(opened.profile, IccSig("rTRC"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(HostU32(red, 0), IccSig("curv"));
    // Byte 14 is the second curve entry, after the 12 bytes up to the first one and its 2 bytes.
    // Reading it as a host number shows that loading swapped the entries as well as the signature.
    EXPECT_EQ(HostU16(red, 14), 2);
    EXPECT_EQ(opened.profile->tagData[1], nullptr);

    EXPECT_EQ(IccGetTag(opened.profile, IccSig("gTRC")), nullptr);
    uint32_t length = 4;
    uint8_t buffer[16];
    // A tag that is in the table but cannot be loaded reads as not found, while its size below
    // still comes from the table entry. Callers must not take a nonzero size as proof that the
    // data is usable.
    EXPECT_EQ(IccReadTag(opened.profile, IccSig("gTRC"), &length, buffer), kStatusProfileTagNotFound);
    EXPECT_EQ(IccGetTagSize(opened.profile, IccSig("gTRC")), 14u);
    // A save needs the data of all tags, so one that cannot be loaded stops it, although the
    // profile itself opened without complaint.
    EXPECT_EQ(SaveToMemory(opened.profile).first, kStatusProfileCannotSave);
}

TEST(IccProfileTags, SharedDataIsLoadedReplacedSavedAndFreedOnce)
{
    // Empty data for gTRC makes its entry share the rTRC element; the equal pointers below confirm
    // it.
    OpenedProfile opened(BuildProfile({{IccSig("rTRC"), CurveTag({5})}, {IccSig("gTRC"), {}}, {IccSig("cprt"), ProfileTextTag("c")}}));
    ASSERT_EQ(opened.status, kStatusOk);
    void* red = IccGetTag(opened.profile, IccSig("rTRC"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(IccGetTag(opened.profile, IccSig("gTRC")), red);

    // Allocating through one of the sharing entries replaces the block for both. The pointer taken
    // before is used only for comparison from here on, as the block it named has been replaced.
    ASSERT_EQ(IccAllocTag(opened.profile, IccSig("gTRC"), 16), kStatusOk);
    void* green = IccGetTag(opened.profile, IccSig("gTRC"));
    EXPECT_NE(green, red);
    EXPECT_EQ(IccGetTag(opened.profile, IccSig("rTRC")), green);
    EXPECT_EQ(IccGetTagSize(opened.profile, IccSig("rTRC")), 16u);
    const std::vector<uint8_t> curve = CurveTag({0x1234, 0x5678});
    std::vector<uint8_t> host = curve;
    // Written in host order: the signature, count and entries as numbers.
    const uint32_t words[] = {IccSig("curv"), 0, 2};
    // The first 12 bytes are the signature, the reserved word and the count of 2. The entries are
    // copied separately because they are 16-bit numbers. The big-endian original is kept aside to
    // compare with the saved file.
    std::memcpy(host.data(), words, 12);
    const uint16_t entries[] = {0x1234, 0x5678};
    std::memcpy(host.data() + 12, entries, 4);
    // The write goes through rTRC although the allocation went through gTRC, so it also shows that
    // both names reach the new block with its 16 bytes.
    ASSERT_EQ(IccWriteTagPart(opened.profile, IccSig("rTRC"), 0, 16, host.data()), kStatusOk);

    const auto [status, saved] = SaveToMemory(opened.profile);
    ASSERT_EQ(status, kStatusOk);
    EXPECT_EQ(FileU32(saved, 128), 3u);
    // Table entry i starts at 132 + 12i, with the offset 4 bytes in and the size 8 bytes in. Entry
    // 1 therefore keeps its offset at 148 and its size at 152, and entry 2 its offset at 160. The
    // one curve fills bytes 168 to 183, so cprt starts at 184.
    EXPECT_EQ(FileU32(saved, 136), 168u);            // rTRC offset: 132 + 3 x 12
    EXPECT_EQ(FileU32(saved, 148), 168u);            // gTRC: the same element
    EXPECT_EQ(FileU32(saved, 152), 16u);
    EXPECT_EQ(FileU32(saved, 160), 184u);            // cprt after the one copy
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 168, saved.begin() + 184), curve);
    EXPECT_EQ(saved.size(), 184u + 12u);
}

TEST(IccProfileTags, ReadPartChecksTheRange)
{
    OpenedProfile opened(BuildProfile({{IccSig("cprt"), ProfileTextTag("abcdef")}}));
    ASSERT_EQ(opened.status, kStatusOk);
    uint8_t buffer[32] = {};
    struct Case {
        uint32_t offset, length;
        StatusCode expected;
    };
    // The tag has 14 bytes, so 13 is the last valid offset and 14 is refused even for a length of
    // 0. The large values wrap in 32 bits: 0xFFFFFFFF + 2 becomes 1 and 8 + 0xFFFFFFFF becomes 7,
    // so a check on the plain sum would let them through.
    const Case cases[] = {
        {0, 14, kStatusOk}, {0, 15, kStatusProfileOffsetError}, {13, 1, kStatusOk},
        {14, 0, kStatusProfileOffsetError}, {0xFFFFFFFFu, 2, kStatusProfileOffsetError},
        {8, 0xFFFFFFFFu, kStatusProfileOffsetError},
    };
    for (const Case& c : cases) {
        uint32_t length = c.length;
        EXPECT_EQ(IccReadTagPart(opened.profile, IccSig("cprt"), c.offset, &length, buffer), c.expected)
            << c.offset << " " << c.length;
        // The part read leaves the length as it was given, on success and on refusal, unlike
        // IccReadTag, which stores the bytes copied.
        EXPECT_EQ(length, c.length);
    }
    // The first case filled 14 bytes and the read at offset 13 then replaced only buffer[0], so
    // the text from byte 8 is intact unless a refused read wrote something.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 8, 6), "abcdef");
    uint32_t length = 4;
    // Offset 99 is outside the tag, yet the answer is success: with a null buffer there is nothing
    // to copy, and the range is not held against the caller.
    EXPECT_EQ(IccReadTagPart(opened.profile, IccSig("cprt"), 99, &length, nullptr), kStatusOk);
    EXPECT_EQ(IccReadTagPart(opened.profile, IccSig("desc"), 0, &length, buffer), kStatusProfileTagNotFound);
    EXPECT_EQ(IccReadTagPart(opened.profile, IccSig("cprt"), 0, nullptr, buffer), kStatusNoObject);
    IccSignature type = 0;
    EXPECT_EQ(IccGetTagType(opened.profile, IccSig("cprt"), &type), kStatusOk);
    EXPECT_EQ(type, IccSig("text"));
}

TEST(IccProfileTags, ReadCopiesAtMostTheTagAndReportsTheBytesCopied)
{
    OpenedProfile opened(BuildProfile({{IccSig("cprt"), ProfileTextTag("abcdef")}}));
    ASSERT_EQ(opened.status, kStatusOk);
    uint32_t length = 0;
    // With a null buffer the call only reports the size, so a caller can ask first and allocate
    // afterwards.
    EXPECT_EQ(IccReadTag(opened.profile, IccSig("cprt"), &length, nullptr), kStatusOk);
    EXPECT_EQ(length, 14u);
    // The filler shows where copying stops: byte 10 must keep 0xAA after a request for 10 bytes,
    // and byte 14 after a request for 20, since the tag ends at 14.
    std::vector<uint8_t> buffer(20, 0xAA);
    length = 10;
    EXPECT_EQ(IccReadTag(opened.profile, IccSig("cprt"), &length, buffer.data()), kStatusOk);
    EXPECT_EQ(buffer[9], 'b');
    EXPECT_EQ(buffer[10], 0xAA);
    EXPECT_EQ(length, 10u);
    length = 20;
    EXPECT_EQ(IccReadTag(opened.profile, IccSig("cprt"), &length, buffer.data()), kStatusOk);
    EXPECT_EQ(length, 14u);
    EXPECT_EQ(buffer[13], 'f');
    EXPECT_EQ(buffer[14], 0xAA);
    EXPECT_EQ(IccReadTag(opened.profile, IccSig("cprt"), nullptr, buffer.data()), kStatusOk);
    EXPECT_EQ(IccReadTag(opened.profile, IccSig("wtpt"), nullptr, nullptr), kStatusProfileTagNotFound);
    EXPECT_EQ(IccReadTag(nullptr, IccSig("cprt"), nullptr, nullptr), kStatusNoObject);
}

TEST(IccProfileTags, WriteAndSetStayInsideTheTag)
{
    IccProfile* profile = nullptr;
    ASSERT_EQ(IccNewProfile(&profile, nullptr), kStatusOk);
    const char text[] = "0123456789";
    // The length leaves out the string's terminator. The tag does not exist yet, so this call
    // creates it and fixes its size at 10 bytes, the bound for everything that follows.
    EXPECT_EQ(IccSetTag(profile, IccSig("cprt"), 10, text), kStatusOk);
    EXPECT_EQ(IccGetTagSize(profile, IccSig("cprt")), 10u);
    EXPECT_EQ(IccSetTag(profile, IccSig("cprt"), 4, "abcd"), kStatusOk); // overwrites from the start
    EXPECT_EQ(std::string(static_cast<char*>(IccGetTag(profile, IccSig("cprt"))), 10), "abcd456789");
    // Setting an existing tag does not enlarge it: 11 bytes do not fit in 10. To change the size,
    // the tag has to be allocated again.
    EXPECT_EQ(IccSetTag(profile, IccSig("cprt"), 11, "0123456789x"), kStatusProfileOffsetError);
    EXPECT_EQ(IccWriteTagPart(profile, IccSig("cprt"), 9, 2, "xy"), kStatusProfileOffsetError);
    // Offset 10 is one past the last byte and is refused even though nothing would be written, the
    // same rule as for reading a part.
    EXPECT_EQ(IccWriteTagPart(profile, IccSig("cprt"), 10, 0, "xy"), kStatusProfileOffsetError);
    EXPECT_EQ(IccWriteTagPart(profile, IccSig("cprt"), 9, 1, "z"), kStatusOk);
    EXPECT_EQ(IccWriteTagPart(profile, IccSig("cprt"), 99, 1, nullptr), kStatusOk);
    EXPECT_EQ(IccWriteTagPart(profile, IccSig("desc"), 0, 1, "z"), kStatusProfileTagNotFound);
    // The tag is absent, so setting it would have to create one of 0 bytes, which is refused.
    EXPECT_EQ(IccSetTag(profile, IccSig("desc"), 0, ""), kStatusIllegalArgument);
    // Only the four letters and the final z have changed, so none of the refused writes got part
    // of its data in.
    EXPECT_EQ(std::string(static_cast<char*>(IccGetTag(profile, IccSig("cprt"))), 10), "abcd45678z");
    IccFreeProfile(profile);
}

TEST(IccProfileTags, TableHoldsAHundredTags)
{
    IccProfile* profile = nullptr;
    ASSERT_EQ(IccNewProfile(&profile, nullptr), kStatusOk);
    // Each signature must be new, since a known one would reuse its entry and the table would
    // never fill up.
    for (uint32_t i = 0; i < kIccMaxTags; ++i) ASSERT_EQ(IccAllocTag(profile, 0x41000000u + i, 8), kStatusOk);
    // A full table is reported as out of memory, so this status does not always mean that an
    // allocation failed.
    EXPECT_EQ(IccAllocTag(profile, IccSig("full"), 8), kStatusOutOfMemory);
    EXPECT_EQ(IccAllocTag(profile, 0x41000000u, 12), kStatusOk); // an existing tag is reused
    EXPECT_EQ(IccAllocTag(profile, 0x41000001u, 0), kStatusIllegalArgument);
    // New tags get distinct provisional offsets past each other.
    EXPECT_EQ(profile->tags[1].offset, 128u + 8u);
    // The first tag starts right after the 128-byte header and each takes 8 bytes, so the third is
    // at 144. Growing the first tag to 12 bytes above has not moved the later ones.
    EXPECT_EQ(profile->tags[2].offset, 128u + 16u);
    IccFreeProfile(profile);
}

TEST(IccProfileTags, DeleteRemovesEveryEntryOfTheSignature)
{
    OpenedProfile opened(BuildProfile({{IccSig("rTRC"), CurveTag({1})},
                                       {IccSig("gTRC"), {}},
                                       {IccSig("cprt"), ProfileTextTag("a")},
                                       {IccSig("cprt"), ProfileTextTag("b")}}));
    ASSERT_EQ(opened.status, kStatusOk);
    // Everything is loaded first, so the shared curve is already in memory when one of its two
    // entries is deleted.
    IccLoadAllTags(opened.profile);
    // The flag is cleared just before the deletions, so finding it set afterwards can be put down
    // to them alone.
    opened.profile->flags &= ~kIccProfileModified;
    // One call takes out both cprt entries. With rTRC gone as well, one of the four entries is
    // left.
    EXPECT_EQ(IccDeleteTag(opened.profile, IccSig("cprt")), kStatusOk);
    EXPECT_EQ(IccDeleteTag(opened.profile, IccSig("rTRC")), kStatusOk);
    uint32_t count = 0;
    IccGetTagCount(opened.profile, &count);
    EXPECT_EQ(count, 1u);
    EXPECT_NE(opened.profile->flags & kIccProfileModified, 0u);
    // The shared block lives on with the entry that still uses it.
    const void* green = IccGetTag(opened.profile, IccSig("gTRC"));
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(HostU16(green, 12), 1);
    // The remaining entry has moved up to the front and the slot behind it is reset, so an index
    // kept across a deletion may name another tag or none.
    EXPECT_EQ(opened.profile->tags[1].signature, kIccUnsetSignature);
    EXPECT_EQ(IccDeleteTag(opened.profile, IccSig("cprt")), kStatusProfileTagNotFound);
}

TEST(IccProfileHeader, NewProfileDefaults)
{
    EXPECT_EQ(IccNewProfile(nullptr, nullptr), kStatusNoObject);
    FileSpec spec;
    PathSet(&spec, "/tmp/new.icc");
    IccProfile* profile = nullptr;
    ASSERT_EQ(IccNewProfile(&profile, &spec), kStatusOk);
    EXPECT_EQ(profile->flags, kIccProfileModified | kIccProfileHasFile);
    // The record counts the bare header as 128 bytes from the start, while the size field inside
    // the header is still 0, as checked below.
    EXPECT_EQ(profile->profileSize, 128u);
    EXPECT_STREQ(profile->file.Path(), "/tmp/new.icc");
    // Index 99 is the last of the hundred slots, so the whole table is marked as unused, not just
    // its beginning.
    EXPECT_EQ(profile->tags[99].signature, kIccUnsetSignature);
    IccHeader header;
    IccGetHeader(profile, &header);
    EXPECT_EQ(header.size, 0u);
    EXPECT_EQ(header.cmmType, kIccUnsetSignature);
    EXPECT_EQ(header.version, 0x02100000u);
    EXPECT_EQ(header.deviceClass, kIccUnsetSignature);
    EXPECT_EQ(header.platform, kIccUnsetSignature);
    EXPECT_EQ(header.magic, IccSig("acsp"));
    // In 16.16 fixed point 0xF6D6 is 63190 / 65536, about 0.9642, and 0x10000 is exactly 1: the X
    // and Y of D50.
    EXPECT_EQ(header.illuminant[0], 0xF6D6);
    EXPECT_EQ(header.illuminant[1], 0x10000);
    EXPECT_EQ(header.creator, IccSig("KELO"));
    // The date comes from the clock, so only its plausible range can be checked.
    EXPECT_GE(header.dateTime[0], 2024);
    EXPECT_GE(header.dateTime[1], 1);
    EXPECT_LE(header.dateTime[1], 12);
    IccFreeProfile(profile);
}

TEST(IccProfileHeader, MultichannelSignatures)
{
    // The last byte moves to the front and 'CLR' follows it: 4D 43 48 37 becomes 37 43 4C 52. A
    // raw 1 is accepted beside the character '1', but a raw 0 is not. ':' comes right after '9'
    // and 'G' right after 'F', so both test the edges of the accepted characters. Other signatures
    // pass unchanged, and the match is case-sensitive.
    const std::pair<IccSignature, IccSignature> cases[] = {
        {IccSig("MCH7"), IccSig("7CLR")}, {IccSig("MCHA"), IccSig("ACLR")}, {IccSig("MCHF"), IccSig("FCLR")},
        {IccSig("MCH1"), IccSig("1CLR")}, {0x4D434801u, 0x01434C52u},
        {IccSig("MCHZ"), IccSig("MCHZ")}, {IccSig("MCHG"), IccSig("MCHG")}, {IccSig("MCH:"), IccSig("MCH:")},
        {0x4D434800u, 0x4D434800u}, {IccSig("RGB "), IccSig("RGB ")}, {IccSig("mCH7"), IccSig("mCH7")},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(IccMapMultichannelSig(in), out) << std::hex << in;

    IccProfile* profile = nullptr;
    ASSERT_EQ(IccNewProfile(&profile, nullptr), kStatusOk);
    // A new profile is already marked as modified, so the flags are cleared to see whether setting
    // the colour space marks it.
    profile->flags = 0;
    EXPECT_EQ(IccSetColorSpace(profile, IccSig("MCH7")), profile);
    EXPECT_EQ(profile->flags, 0u); // not a modification
    EXPECT_EQ(IccGetColorSpace(profile), IccSig("7CLR"));
    IccHeader header;
    IccGetHeader(profile, &header);
    header.pcs = IccSig("MCH5");
    // Only the low 16 bits count as the intent: 0x00050002 reads back as 2, whatever the upper
    // half holds.
    header.renderingIntent = 0x00050002;
    EXPECT_EQ(IccSetHeader(profile, &header), kStatusOk);
    EXPECT_EQ(IccGetPCS(profile), IccSig("5CLR"));
    EXPECT_EQ(IccGetRenderingIntent(profile), 2);
    EXPECT_NE(profile->flags & kIccProfileModified, 0u);
    IccFreeProfile(profile);
    // The getters return a value rather than a status, so a null profile gives 0, which for the
    // intent cannot be told from a real 0.
    EXPECT_EQ(IccGetColorSpace(nullptr), 0u);
    EXPECT_EQ(IccGetRenderingIntent(nullptr), 0);
}

TEST(IccProfileSave, LaysTagsOutInTableOrderWithPadding)
{
    IccProfile* profile = nullptr;
    ASSERT_EQ(IccNewProfile(&profile, nullptr), kStatusOk);
    IccHeader header;
    IccGetHeader(profile, &header);
    header.renderingIntent = 2;
    IccSetHeader(profile, &header);
    // A 'text' tag of 14 bytes and one of 20, written in host order.
    std::vector<uint8_t> first = ProfileTextTag("abcdef"), second = ProfileTextTag("0123456789ab");
    const uint32_t textType = IccSig("text");
    // Only the signature is a number that depends on byte order. The reserved word is zero and the
    // text is single bytes, so replacing the first four bytes is enough.
    std::memcpy(first.data(), &textType, 4);
    std::memcpy(second.data(), &textType, 4);
    ASSERT_EQ(IccSetTag(profile, IccSig("cprt"), uint32_t(first.size()), first.data()), kStatusOk);
    ASSERT_EQ(IccSetTag(profile, IccSig("targ"), uint32_t(second.size()), second.data()), kStatusOk);

    const auto [status, saved] = SaveToMemory(profile);
    ASSERT_EQ(status, kStatusOk);
    // The table ends at 132 + 2 x 12 = 156. The first tag takes 14 bytes to 170 and is padded to
    // 172, and the second adds 20, which gives 192. The table keeps the true size of 14, without
    // the padding.
    ASSERT_EQ(saved.size(), 192u);
    EXPECT_EQ(FileU32(saved, 64), 2u);
    EXPECT_EQ(FileU32(saved, 132), IccSig("cprt"));
    EXPECT_EQ(FileU32(saved, 136), 156u);
    EXPECT_EQ(FileU32(saved, 140), 14u);
    EXPECT_EQ(FileU32(saved, 148), 172u);
    EXPECT_EQ(FileU32(saved, 152), 20u);
    EXPECT_EQ(FileU32(saved, 156), IccSig("text"));
    EXPECT_EQ(saved[170], 0);
    EXPECT_EQ(saved[171], 0);
    EXPECT_EQ(profile->profileSize, 192u);
    // The memory copy stays in host order.
    EXPECT_EQ(HostU32(IccGetTag(profile, IccSig("cprt")), 0), IccSig("text"));

    OpenedProfile reopened(saved);
    ASSERT_EQ(reopened.status, kStatusOk);
    EXPECT_EQ(IccGetRenderingIntent(reopened.profile), 2);
    std::vector<uint8_t> back(20);
    uint32_t length = 20;
    ASSERT_EQ(IccReadTag(reopened.profile, IccSig("targ"), &length, back.data()), kStatusOk);
    // The tag was handed over in host order, so equality after saving and reopening shows that the
    // swaps on the way out and back in cancel.
    EXPECT_EQ(back, second);
    IccFreeProfile(profile);
}

TEST(IccProfileSave, FailuresLeaveTheProfileAndTheOldFileIntact)
{
    TempFolder folder;
    OpenedProfile opened(BuildProfile({{IccSig("rTRC"), CurveTag({1, 2, 3})}, {IccSig("cprt"), ProfileTextTag("c")}}));
    ASSERT_EQ(opened.status, kStatusOk);

    // A memory range too small for the profile.
    EXPECT_EQ(SaveToMemory(opened.profile, 100).first, kStatusFileWriteFailed);
    // A folder that does not exist.
    FileSpec spec;
    PathSet(&spec, folder.File("missing/p.icc").c_str());
    EXPECT_EQ(IccSaveProfile(opened.profile, &spec), kStatusProfileCannotSave);
    EXPECT_EQ(IccSaveProfile(opened.profile, nullptr), kStatusNoObject);

    // A tag whose data no longer fits its type: nothing replaces the old file.
    const std::string path = folder.File("p.icc");
    const std::vector<uint8_t> old = {1, 2, 3};
    WriteFile(path, old);
    const uint32_t tooMany = 1000;
    // Byte 8 is the curve's count. The tag has 12 + 6 = 18 bytes, far too few for 1000 entries.
    // The write itself succeeds because it stays inside the tag; the content is judged only when
    // the profile is saved.
    ASSERT_EQ(IccWriteTagPart(opened.profile, IccSig("rTRC"), 8, 4, &tooMany), kStatusOk);
    PathSet(&spec, path.c_str());
    EXPECT_EQ(IccSaveProfile(opened.profile, &spec), kStatusProfileOffsetError);
    // The old file holds three arbitrary bytes, so even a truncated or partly written replacement
    // would be noticed.
    EXPECT_EQ(ReadFile(path), old);

    // Mended, it saves; the data stayed in host order throughout.
    const uint32_t three = 3;
    // Putting back the right count is enough to save, which would fail if the refused save had
    // left any of the data swapped in memory.
    ASSERT_EQ(IccWriteTagPart(opened.profile, IccSig("rTRC"), 8, 4, &three), kStatusOk);
    EXPECT_EQ(IccSaveProfile(opened.profile, &spec), kStatusOk);
    const std::vector<uint8_t> saved = ReadFile(path);
    EXPECT_EQ(saved, SaveToMemory(opened.profile).second);
    // With two tags the data starts at 132 + 24 = 156, and the count lies 8 bytes into the curve,
    // at 164.
    EXPECT_EQ(FileU32(saved, 132 + 24 + 8), 3u);
}

TEST(IccProfileSave, UpdateRewritesItsOwnFileOnlyWhenModified)
{
    TempFolder folder;
    const std::string path = folder.File("own.icc");
    WriteFile(path, BuildProfile({{IccSig("cprt"), ProfileTextTag("old")}, {IccSig("desc"), ProfileTextTag("d")}}));
    FileSpec spec;
    PathSet(&spec, path.c_str());
    IccProfile* profile = nullptr;
    ASSERT_EQ(IccOpenProfile(&profile, &spec), kStatusOk);

    // A save replaces the file by a new one, so the file's identity tells
    // whether it was written.
    const auto identity = [&] {
        struct stat info {};
        stat(path.c_str(), &info);
        return info.st_ino;
    };
    const ino_t before = identity();
    EXPECT_EQ(IccUpdateProfile(profile), kStatusOk);
    EXPECT_EQ(identity(), before);

    // Byte 8 is the first letter of the text, and both words have three letters, so the write
    // stays inside the tag. It also sets the modified flag that the next update acts on.
    ASSERT_EQ(IccWriteTagPart(profile, IccSig("cprt"), 8, 3, "new"), kStatusOk);
    EXPECT_EQ(IccUpdateProfile(profile), kStatusOk);
    EXPECT_NE(identity(), before);
    // A successful update clears the flag, so calling it again without further changes would leave
    // the file alone.
    EXPECT_EQ(profile->flags & kIccProfileModified, 0u);
    IccFreeProfile(profile);

    // Opened again from disk, because the old record would show the new text even if nothing had
    // been written.
    ASSERT_EQ(IccOpenProfile(&profile, &spec), kStatusOk);
    char text[3];
    uint32_t length = 3;
    ASSERT_EQ(IccReadTagPart(profile, IccSig("cprt"), 8, &length, text), kStatusOk);
    EXPECT_EQ(std::string(text, 3), "new");
    IccFreeProfile(profile);
    EXPECT_EQ(IccUpdateProfile(nullptr), kStatusNoObject);
}
