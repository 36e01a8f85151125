// Profiles holding every tag writer's output, saved and read back by
// LittleCMS 2 (texts, curves, sequences, and the tables evaluated at their
// grid nodes) and, for version 2, by ArgyllCMS's iccdump.
#include "tests/icc/IccLcmsCompare.h"
#include "tests/icc/IccPeerTools.h"
#include "support/TempFolder.h"

#include "colorimetry/Pixels/PixelEncoding.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Profile/IccTagWrite.h"

#include <gtest/gtest.h>

#if VANTARIS_HAVE_LCMS2
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds profiles with the tag writers, saves them, and compares what other readers make of the
// files with the data handed to the writers. NewPrinter ties a profile to a path in a TempFolder,
// the test fills it, and IccUpdateProfile has to run before that path is read back. The RandomClut
// vectors are both the writers' input and the source of the expected node values. WriteTables and
// the node checks share this grid size, but the checks also spell out 25, 5 and 4, so a new value
// here means changing their index arithmetic too.
constexpr uint32_t kGrid = 5;

// Lets unique_ptr release a profile through IccFreeProfile, also when a failed ASSERT leaves the
// test early.
struct ProfileFreer {
    void operator()(IccProfile* profile) const { IccFreeProfile(profile); }
};
using Profile = std::unique_ptr<IccProfile, ProfileFreer>;

// The version is patched into the header after creation, because the creating call has no
// parameter for it. It has to be in place before tags are written, since the writers pick their
// layout by it: IccWriteDescTag gives 'mluc' in a version 4 profile.
Profile NewPrinter(uint32_t version, const std::string& path)
{
    FileSpec spec;
    PathSet(&spec, path);
    IccProfile* profile = nullptr;
    EXPECT_EQ(IccNewProfileWithHeader(&profile, &spec, IccSig("APPL"), IccSig("prtr"), IccSig("RGB "), IccSig("Lab "),
                                      0),
              kStatusOk);
    IccHeader header;
    // Reading the header first keeps the fields that creation filled in; only the version differs
    // when it is set again.
    IccGetHeader(profile, &header);
    header.version = version;
    IccSetHeader(profile, &header);
    return Profile(profile);
}

// The fixed seed gives the same words on each run, so a failure repeats. Unrelated neighbouring
// words make a swapped axis or channel show up as a large error, which a smooth table could hide.
std::vector<uint16_t> RandomClut(size_t words, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint16_t> clut(words);
    for (uint16_t& w : clut) w = uint16_t(random());
    return clut;
}

// One table tag per entry: signature, input and output space, requested
// entries and CLUT data.
struct TableTag {
    // Must hold at least four characters, because WriteTables reads bytes 0 to 3 without checking
    // the length.
    const char* signature;
    ColorDataType input;
    ColorDataType output;
    uint32_t requested;
    // Borrowed, so the vector must outlive the WriteTables call. It needs one word per node and
    // output channel: 5 x 5 x 5 x 3 = 375 for a table to Lab or RGB, 125 for one output.
    const std::vector<uint16_t>* clut;
};

void WriteTables(IccProfile* profile, std::initializer_list<TableTag> tables)
{
    for (const TableTag& t : tables) {
        const auto* c = reinterpret_cast<const uint8_t*>(t.signature);
        // The first character goes into the top byte, so "A2B0" becomes 0x41324230. Going through
        // uint8_t keeps a signed char from spreading its sign bit over the upper bytes.
        const IccSignature signature = uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
        EXPECT_EQ(IccWriteLutTag(profile, signature, t.input, nullptr, t.output, nullptr, nullptr, kGrid, t.requested,
                                 t.clut->data()),
                  kStatusOk)
            << t.signature;
    }
}

std::string MluText(const cmsMLU* mlu)
{
    // Zeroing the buffer makes the result an empty string when LittleCMS writes nothing into it.
    // 512 bytes leave ample room for the longest text used here, 90 characters.
    char text[512] = {};
    cmsMLUgetASCII(mlu, cmsNoLanguage, cmsNoCountry, text, sizeof text);
    return text;
}

// The Lab encoding of a table tag as LittleCMS evaluates it: the file's own
// (version 2: L 0..100.390625, a and b -128..127.996; version 4: L 0..100,
// a and b -128..127) as fractions.
struct LabEncoding {
    // The L value stored as the full fraction 1.0.
    double lTop;
    // The a or b value stored as 1.0; the lower end is -128 in both versions.
    double abTop;
    double L(double l) const { return l / lTop; }
    // The clamp is needed because the CLUT's own scale runs to +128, past the top of either file
    // encoding: a = 128 in version 4 is cut to 127 and gives 1.0. L needs no clamp, as the CLUT's
    // L stops at 100.
    double AB(double a) const { return (std::min(a, abTop) + 128.0) / (abTop + 128.0); }
};
// In this encoding the word 0xFF00 stands for L 100, so 65535 stands for 100 x 65535 / 65280 =
// 100.390625. A word is 1/256 of a unit in a and b, which puts a = 0 at 0x8000 and the top at
// 65535 / 256 - 128, about 127.996.
constexpr LabEncoding kVersion2Lab{100.390625, 127.996};
// Here a = 0 lies at 128 / 255 of the range, the word 0x8080 rather than 0x8000, so using the
// wrong constant shifts the neutral axis.
constexpr LabEncoding kVersion4Lab{100.0, 127.0};

// The device-input table's CLUT at every node, as LittleCMS evaluates the tag.
void ExpectDeviceToLabNodes(cmsHPROFILE profile, cmsTagSignature signature, const std::vector<uint16_t>& clut,
                            const LabEncoding& lab)
{
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&signature), 4));
    // The pipeline belongs to the LittleCMS profile that returned it, so it is not freed here and
    // must not be used after that profile closes.
    auto* pipeline = static_cast<cmsPipeline*>(cmsReadTag(profile, signature));
    ASSERT_NE(pipeline, nullptr);
    double worst = 0;
    for (uint32_t node = 0; node < kGrid * kGrid * kGrid; ++node) {
        // The first channel varies slowest. Node 37 splits into 1, 2, 2 and is evaluated at 0.25,
        // 0.5, 0.5; its CLUT words start at 3 x 37 = 111.
        const float in[3] = {float(node / 25) / 4, float(node / 5 % 5) / 4, float(node % 5) / 4};
        float out[3] = {};
        cmsPipelineEvalFloat(in, out, pipeline);
        const uint16_t* words = &clut[3 * node];
        // The writers take Lab words with 0..65535 spanning L 0..100 and a, b -128..128, whatever
        // the profile version. They are decoded to real Lab first and then put into the file's
        // encoding, the form in which LittleCMS returns them.
        const double l = 100.0 * words[0] / 65535.0;
        const double a = -128.0 + 256.0 * words[1] / 65535.0, b = -128.0 + 256.0 * words[2] / 65535.0;
        const double expected[3] = {lab.L(l), lab.AB(a), lab.AB(b)};
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(out[k] - expected[k]));
    }
    // The input tables' rounding (half a word) moves a node by up to half a
    // word along the grid, which the random CLUT's steep cells magnify.
    EXPECT_LT(worst * 65535.0, 8.0);
}

// The Lab-input table at the nodes with a = b = 0.
void ExpectLabToDeviceNodes(cmsHPROFILE profile, cmsTagSignature signature, const std::vector<uint16_t>& clut,
                            const LabEncoding& lab)
{
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&signature), 4));
    auto* pipeline = static_cast<cmsPipeline*>(cmsReadTag(profile, signature));
    ASSERT_NE(pipeline, nullptr);
    double worst = 0;
    for (uint32_t i = 0; i < kGrid; ++i) {
        // L steps through 0, 25, 50, 75 and 100, which are the five nodes of the CLUT's L axis.
        // The values go in using the file's encoding, and the tag's input tables have to bring
        // them back onto the nodes.
        const float in[3] = {float(lab.L(25.0 * i)), float(lab.AB(0)), float(lab.AB(0))};
        float out[3] = {};
        cmsPipelineEvalFloat(in, out, pipeline);
        // The a and b axes have nodes at -128, -64, 0, 64 and 128, so a = b = 0 is index 2 on
        // both. For i = 1 this is node 25 + 10 + 2 = 37.
        const uint16_t* words = &clut[3 * (i * 25 + 2 * 5 + 2)];
        // The output is device colour, so a word is simply its fraction of 65535 and needs no Lab
        // conversion.
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(out[k] - words[k] / 65535.0));
    }
    EXPECT_LT(worst * 65535.0, 8.0);
}

// The engine's own stage reader on a written device-to-Lab table: at every
// node the chain gives the CLUT back (Lab as engine words).
void ExpectEngineReadsNodes(const std::string& path, const std::vector<uint16_t>& clut)
{
    FileSpec spec;
    PathSet(&spec, path);
    IccMatch* match = IccNewMatch();
    ASSERT_NE(match, nullptr);
    const uint16_t intents[1] = {0};
    // Linking a single profile leaves the result in its connection space. The next check confirms
    // that this is Lab before the output words are compared as Lab.
    ASSERT_EQ(IccLinkProfileFiles(match, 0, 0, 1, &spec, intents), kStatusOk);
    ASSERT_EQ(IccGetMatchDestSpace(match), kColorLab);
    int worst = 0;
    for (uint32_t node = 0; node < kGrid * kGrid * kGrid; ++node) {
        // Multiplying before dividing keeps the integer arithmetic close to the node: the steps
        // are 0, 16383, 32767, 49151 and 65535. Dividing first would turn indices 1 to 3 into 0.
        const uint16_t in[3] = {uint16_t(node / 25 * 65535 / 4), uint16_t(node / 5 % 5 * 65535 / 4),
                                uint16_t(node % 5 * 65535 / 4)};
        uint16_t out[3] = {};
        ASSERT_EQ(IccApplyMatchPixels(match, nullptr, in, out, 1, 3, 3, 0, 0, 2), kStatusOk);
        const uint16_t* words = &clut[3 * node];
        double lab[3] = {100.0 * words[0] / 65535.0, -128.0 + 256.0 * words[1] / 65535.0,
                         -128.0 + 256.0 * words[2] / 65535.0};
        uint16_t expected[3];
        // The expected colour goes through the engine's own encoder, so both sides of the
        // comparison are engine words and differ only by what the tables did.
        ColorEncode16Scaled(kColorLab, lab, expected);
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(out[k]) - int(expected[k])));
    }
    IccFreeMatch(match);
    // Printed on success too, so that a growing deviation can be seen before it reaches the limit.
    std::printf("[ engine reads mft2 ] nodes within %d words\n", worst);
    EXPECT_LE(worst, 8);
}

} // namespace

// Descriptions whose tags carry bytes after their structure (installed
// profiles pad a 95-byte 'desc' to 104 bytes) go into a sequence as their
// structure alone, so the sequence saves and LittleCMS reads every entry.
TEST(IccTagWritePeers, SequencesOfPaddedDescriptionsSaveAndReadInPeers)
{
    // Declared first and therefore destroyed last, after the profiles whose paths lie in the
    // folder.
    TempFolder folder;
    std::vector<Profile> members;
    // Runs parallel to the sequence built below: entry i is the model text expected for member i,
    // so both must be filled in the same order.
    std::vector<std::string> models;
    for (const char* path : {"/usr/share/color/icc/sRGB.icc", "/usr/share/color/icc/colord/sRGB.icc"}) {
        FileSpec spec;
        PathSet(&spec, path);
        IccProfile* opened = nullptr;
        // A machine without this file just contributes fewer members; the two profiles made below
        // still give the test a sequence.
        if (IccOpenProfile(&opened, &spec) != kStatusOk) continue;
        members.emplace_back(opened);
        // The expected text comes from LittleCMS reading the same file, which keeps the engine's
        // own text reader out of the comparison.
        const LcmsProfile theirs = LcmsOpen(ReadBytes(path));
        ASSERT_NE(theirs, nullptr);
        models.push_back(MluText(static_cast<const cmsMLU*>(cmsReadTag(theirs.get(), cmsSigDeviceModelDescTag))));
    }
    // Made here as well, so the test runs without the installed profiles:
    // a 'desc' padded by 9 zero bytes and an 'mluc' padded by 6.
    const Profile padded = NewPrinter(0x02400000, folder.File("padded.icc"));
    ASSERT_EQ(IccWriteDescTag(padded.get(), "padded model"), kStatusOk);
    const Profile localized = NewPrinter(0x04200000, folder.File("localized.icc"));
    ASSERT_EQ(IccWriteDescTag(localized.get(), "localized model"), kStatusOk);
    for (IccProfile* p : {padded.get(), localized.get()}) {
        uint32_t size = IccGetTagSize(p, IccSig("desc"));
        std::vector<uint8_t> text(size);
        ASSERT_EQ(IccReadTag(p, IccSig("desc"), &size, text.data()), kStatusOk);
        // The 'desc' of "padded model" takes 13 + 90 = 103 bytes and grows to 112; the 'mluc' of
        // "localized model" takes 28 + 2 x 15 = 58 and grows to 64. The tags are stored with the
        // larger size, so a copy by tag size would carry the zeros into the sequence.
        text.resize(text.size() + (p == padded.get() ? 9 : 6), 0);
        ASSERT_EQ(IccSetTag(p, IccSig("dmdd"), uint32_t(text.size()), text.data()), kStatusOk);
        ASSERT_EQ(IccSetTag(p, IccSig("dmnd"), uint32_t(text.size()), text.data()), kStatusOk);
    }
    std::vector<IccProfile*> sequence;
    for (const Profile& member : members) sequence.push_back(member.get());
    sequence.push_back(padded.get());
    sequence.push_back(localized.get());
    models.push_back("padded model");
    models.push_back("localized model");

    const std::string path = folder.File("link.icc");
    const Profile profile = NewPrinter(0x02400000, path);
    ASSERT_EQ(IccWriteDescTag(profile.get(), "link"), kStatusOk);
    ASSERT_EQ(IccWritePseqTag(profile.get(), sequence.data(), uint32_t(sequence.size())), kStatusOk);
    ASSERT_EQ(IccUpdateProfile(profile.get()), kStatusOk);

    const LcmsProfile theirs = LcmsOpen(ReadBytes(path));
    ASSERT_NE(theirs, nullptr);
    const auto* read = static_cast<const cmsSEQ*>(cmsReadTag(theirs.get(), cmsSigProfileSequenceDescTag));
    ASSERT_NE(read, nullptr);
    // Has to stop the test on a mismatch, because the loop below indexes LittleCMS's array by the
    // length of our own list.
    ASSERT_EQ(read->n, sequence.size());
    for (size_t i = 0; i < sequence.size(); ++i) EXPECT_EQ(MluText(read->seq[i].Model), models[i]) << i;
}

TEST(IccTagWritePeers, Version2ProfileOfEveryWriterReadsInPeers)
{
    TempFolder folder;
    const std::string longText =
        "A description well beyond the sixty-seven bytes of the ScriptCode field of a version 2 tag";
    // Different seeds for the two directions make a mix-up of the A2B and B2A tables fail the node
    // checks.
    const std::vector<uint16_t> clutA = RandomClut(3 * 125, 1), clutB = RandomClut(3 * 125, 2);
    std::vector<uint16_t> ramp(257);
    // The last step would be 256 x 256 = 65536, which wraps to 0 in 16 bits, so it is held at
    // 65535.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint16_t(std::min<size_t>(65535, i * 256));
    // A curve with a single entry is a gamma in 1/256 steps: 0x0233 is 563, and 563 / 256 =
    // 2.19921875, the value expected from iccdump below.
    const uint16_t twoPoints[2] = {0, 65535}, gamma[1] = {0x0233};

    // Described profiles for the sequences.
    const Profile described = NewPrinter(0x02400000, folder.File("described.icc"));
    ASSERT_EQ(IccWriteDescTag(described.get(), "described"), kStatusOk);
    uint32_t descSize = IccGetTagSize(described.get(), IccSig("desc"));
    std::vector<uint8_t> desc(descSize);
    ASSERT_EQ(IccReadTag(described.get(), IccSig("desc"), &descSize, desc.data()), kStatusOk);
    // The sequence entries' manufacturer and model texts are expected from these two tags. The
    // bare profile below has neither, so its entries must read as empty strings.
    ASSERT_EQ(IccSetTag(described.get(), IccSig("dmnd"), uint32_t(desc.size()), desc.data()), kStatusOk);
    ASSERT_EQ(IccSetTag(described.get(), IccSig("dmdd"), uint32_t(desc.size()), desc.data()), kStatusOk);
    const Profile bare = NewPrinter(0x02400000, folder.File("bare.icc"));

    struct Variant {
        std::string description;
        std::vector<IccProfile*> sequence;
    };
    // Covers an empty sequence, a single member without texts, and three members where the
    // described one surrounds the bare one, so a wrong entry length would misplace the later
    // texts.
    const Variant variants[] = {{"short", {}},
                                {longText, {bare.get()}},
                                {"three", {described.get(), bare.get(), described.get()}}};
    int index = 0;
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.sequence.size());
        const std::string path = folder.File("v2-" + std::to_string(index++) + ".icc");
        const Profile profile = NewPrinter(0x02400000, path);
        IccProfile* p = profile.get();
        ASSERT_EQ(IccWriteDescTag(p, variant.description.c_str()), kStatusOk);
        ASSERT_EQ(IccWriteCprtTag(p, "No copyright, use freely."), kStatusOk);
        ASSERT_EQ(IccWriteTextTag(p, IccSig("targ"), "CGATS.17"), kStatusOk);
        ASSERT_EQ(IccWriteXYZTag(p, IccSig("wtpt"), 96.42, 100.0, 82.49), kStatusOk);
        // The four curves take the different forms of the tag: no entries for identity, one for a
        // gamma, two for a straight line, and a full table.
        ASSERT_EQ(IccWriteCurveTag(p, IccSig("rTRC"), 0, nullptr), kStatusOk);
        ASSERT_EQ(IccWriteCurveTag(p, IccSig("gTRC"), 1, gamma), kStatusOk);
        ASSERT_EQ(IccWriteCurveTag(p, IccSig("bTRC"), 2, twoPoints), kStatusOk);
        ASSERT_EQ(IccWriteCurveTag(p, IccSig("kTRC"), 257, ramp.data()), kStatusOk);
        ASSERT_EQ(IccWritePseqTag(p, variant.sequence.data(), uint32_t(variant.sequence.size())), kStatusOk);
        // The same CLUT is written with 512 and with 0 requested entries, so both table lengths
        // must give identical nodes. It also means the engine check finds clutA whichever A2B
        // table it picks.
        WriteTables(p, {{"A2B0", kColorRGB, kColorLab, 512, &clutA},
                        {"A2B1", kColorRGB, kColorLab, 0, &clutA},
                        {"B2A0", kColorLab, kColorRGB, 0, &clutB},
                        {"B2A1", kColorLab, kColorRGB, 512, &clutB}});
        ASSERT_EQ(IccUpdateProfile(p), kStatusOk);

        const LcmsProfile theirs = LcmsOpen(ReadBytes(path));
        ASSERT_NE(theirs, nullptr);
        cmsHPROFILE h = theirs.get();
        EXPECT_EQ(MluText(static_cast<const cmsMLU*>(cmsReadTag(h, cmsSigProfileDescriptionTag))),
                  variant.description);
        EXPECT_EQ(MluText(static_cast<const cmsMLU*>(cmsReadTag(h, cmsSigCopyrightTag))), "No copyright, use freely.");
        EXPECT_EQ(MluText(static_cast<const cmsMLU*>(cmsReadTag(h, cmsSigCharTargetTag))), "CGATS.17");
        const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, cmsSigMediaWhitePointTag));
        ASSERT_NE(white, nullptr);
        EXPECT_NEAR(white->Y, 1.0, 1e-6);
        const cmsTagSignature curves[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag, cmsSigGrayTRCTag};
        // Values expected at input 0.5: identity, about 0.218 for the gamma, the straight line,
        // and entry 128 of the 257-entry ramp, which is 32768 / 65535.
        const double atHalf[] = {0.5, std::pow(0.5, 2.19921875), 0.5, 128 * 256 / 65535.0};
        for (int k = 0; k < 4; ++k) {
            const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(h, curves[k]));
            ASSERT_NE(curve, nullptr) << k;
            EXPECT_NEAR(cmsEvalToneCurveFloat(curve, 0.5f), atHalf[k], 2e-3) << k;
        }
        // LittleCMS holds no empty sequence: it reads those 12 bytes raw only.
        EXPECT_EQ(LcmsRawTag(h, IccSig("pseq")).size(), IccGetTagSize(p, IccSig("pseq")));
        const auto* sequence = static_cast<const cmsSEQ*>(cmsReadTag(h, cmsSigProfileSequenceDescTag));
        // LittleCMS must return a sequence exactly when the variant has members; the lines below
        // rely on this when they test for null.
        ASSERT_EQ(sequence == nullptr, variant.sequence.empty());
        if (sequence != nullptr) {
            ASSERT_EQ(sequence->n, variant.sequence.size());
        }
        for (size_t i = 0; sequence != nullptr && i < variant.sequence.size(); ++i) {
            const std::string expected = variant.sequence[i] == described.get() ? "described" : "";
            EXPECT_EQ(MluText(sequence->seq[i].Manufacturer), expected);
            EXPECT_EQ(MluText(sequence->seq[i].Model), expected);
        }
        ExpectDeviceToLabNodes(h, cmsSigAToB0Tag, clutA, kVersion2Lab);
        ExpectEngineReadsNodes(path, clutA);
        ExpectDeviceToLabNodes(h, cmsSigAToB1Tag, clutA, kVersion2Lab);
        ExpectLabToDeviceNodes(h, cmsSigBToA0Tag, clutB, kVersion2Lab);
        ExpectLabToDeviceNodes(h, cmsSigBToA1Tag, clutB, kVersion2Lab);

        // Moves on to the next variant instead of skipping, because GTEST_SKIP returns from the
        // test and would drop the LittleCMS checks of the remaining variants. The skip is reported
        // after the loop.
        if (!HaveIccDump()) continue;
        const auto [status, dump] = IccDump(path);
        EXPECT_EQ(status, 0) << dump;
        // The exit status alone is not relied on; the printed text must be free of error messages
        // as well.
        EXPECT_EQ(dump.find("Error"), std::string::npos) << dump;
        // iccdump wraps texts at 64 characters.
        for (const std::string& expected : {variant.description.substr(0, 64), std::string("No copyright, use freely."),
                                            std::string("CGATS.17"), std::string("Curve is gamma of 2.19921875")})
            EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
    }
    if (!HaveIccDump()) GTEST_SKIP() << "iccdump (Debian package argyll) is not installed";
}

TEST(IccTagWritePeers, Version4ProfileOfEveryWriterReadsInLcms)
{
    TempFolder folder;
    const std::string path = folder.File("v4.icc");
    const Profile profile = NewPrinter(0x04300000, path);
    IccProfile* p = profile.get();
    // The gamut table has one output channel, hence 125 words instead of 375.
    const std::vector<uint16_t> clutA = RandomClut(3 * 125, 3), clutB = RandomClut(3 * 125, 4),
                                gamut = RandomClut(125, 5);
    ASSERT_EQ(IccWriteDescTag(p, "version 4"), kStatusOk);
    ASSERT_EQ(IccWriteCprtTag(p, "No copyright, use freely."), kStatusOk);
    ASSERT_EQ(IccWriteXYZTag(p, IccSig("wtpt"), 96.42, 100.0, 82.49), kStatusOk);
    WriteTables(p, {{"A2B0", kColorRGB, kColorLab, 512, &clutA},
                    {"B2A0", kColorLab, kColorRGB, 0, &clutB},
                    {"gamt", kColorLab, kColorNrm1, 0, &gamut}});
    IccSignature type = 0;
    IccGetTagType(p, IccSig("desc"), &type);
    EXPECT_EQ(type, IccSig("mluc"));
    IccGetTagType(p, IccSig("gamt"), &type);
    // A table that starts from Lab takes the 'mBA ' type in version 4, and the gamut tag follows
    // that rule although its output is not a device space.
    EXPECT_EQ(type, IccSig("mBA "));
    ASSERT_EQ(IccUpdateProfile(p), kStatusOk);

    const LcmsProfile theirs = LcmsOpen(ReadBytes(path));
    ASSERT_NE(theirs, nullptr);
    cmsHPROFILE h = theirs.get();
    EXPECT_EQ(MluText(static_cast<const cmsMLU*>(cmsReadTag(h, cmsSigProfileDescriptionTag))), "version 4");
    EXPECT_EQ(MluText(static_cast<const cmsMLU*>(cmsReadTag(h, cmsSigCopyrightTag))), "No copyright, use freely.");
    ExpectDeviceToLabNodes(h, cmsSigAToB0Tag, clutA, kVersion4Lab);
    ExpectLabToDeviceNodes(h, cmsSigBToA0Tag, clutB, kVersion4Lab);
    auto* gamutPipeline = static_cast<cmsPipeline*>(cmsReadTag(h, cmsSigGamutTag));
    ASSERT_NE(gamutPipeline, nullptr);
    // For the gamut tag only the shape is checked: one output channel, with no comparison of node
    // values.
    EXPECT_EQ(cmsPipelineOutputChannels(gamutPipeline), 1u);
}
#endif
