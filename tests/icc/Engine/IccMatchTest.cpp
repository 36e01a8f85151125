// Engine chains on small built profiles: which stages a list of profiles
// gives, the statuses of chains that cannot be built, adaptation between
// profiles with 'chad' tags, the evaluation entry points, black points and
// the scaling of primaries.
#include "tests/icc/IccStageTestSupport.h"

#include "colorimetry/Adaptation/ChromaticAdaptation.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "icc/Engine/IccMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lets unique_ptr release a match through IccFreeMatch instead of delete, so a test that returns
// early at a failed ASSERT still frees its match, along with the profiles the match opened itself.
// unique_ptr runs the deleter just for a non-null pointer.
struct MatchFree {
    void operator()(IccMatch* match) const { IccFreeMatch(match); }
};
using MatchPtr = std::unique_ptr<IccMatch, MatchFree>;

MatchPtr NewMatch()
{
    return MatchPtr(IccNewMatch());
}

// Takes nine matrix entries in row order; the pointer must address all nine, as no length is
// passed.
std::vector<uint8_t> ChadTag(const double* m)
{
    BigEndianBytes bytes;
    bytes.Type("sf32");
    // The entries are signed 16.16 fixed point: 1.0 is stored as 0x00010000. Casting through
    // int32_t first keeps negative entries, which a cone matrix has, in two's complement: -0.05
    // rounds to -3277 and is stored as 0xFFFFF333.
    for (int i = 0; i < 9; ++i) bytes.U32(uint32_t(int32_t(std::lround(m[i] * 65536.0))));
    return bytes.Bytes();
}

// An RGB display profile with sRGB's D50 colorants and linear curves.
std::vector<uint8_t> DisplayProfile(const std::vector<double>& white = {0.9642, 1.0, 0.8249},
                                    const double* chad = nullptr)
{
    // The three colorants add up to (0.9643, 1.0000, 0.8251), which is D50 to within 0.0002, so
    // full RGB lands almost exactly on the connection-space white. Tests below set their
    // tolerances by that small difference.
    std::vector<TestTag> tags = {{IccSig("rXYZ"), XYZTag(0.4361, 0.2225, 0.0139)},
                                 {IccSig("gXYZ"), XYZTag(0.3851, 0.7169, 0.0971)},
                                 {IccSig("bXYZ"), XYZTag(0.1431, 0.0606, 0.7141)},
                                 {IccSig("rTRC"), CurvTag({})},
                                 {IccSig("gTRC"), CurvTag({})},
                                 {IccSig("bTRC"), CurvTag({})},
                                 {IccSig("wtpt"), XYZTag(white[0], white[1], white[2])}};
    // Without a matrix the tag is left out altogether, rather than written as an identity.
    if (chad != nullptr) tags.push_back({IccSig("chad"), ChadTag(chad)});
    return StageProfile("mntr", "RGB ", "XYZ ", 0x02400000, tags);
}

// An 'mft2' tag of a grid of 2 whose nodes come from a function of the
// node's corner (each input 0 or 1).
template <typename Node>
std::vector<uint8_t> CornerLut(uint8_t inputs, uint8_t outputs, Node node)
{
    Mft2Spec spec;
    spec.inputs = inputs;
    spec.outputs = outputs;
    // The corner number is read as binary with input 0 in the highest bit, so the first input
    // varies slowest and the last fastest, the order in which an ICC table stores its nodes. With
    // three inputs, corner 4 is 100 in binary and calls the node with {1, 0, 0}. Four inputs and
    // three words per node give 16 * 3 = 48 words.
    for (int corner = 0; corner < (1 << inputs); ++corner) {
        std::vector<int> bits(inputs);
        for (int i = 0; i < inputs; ++i) bits[i] = (corner >> (inputs - 1 - i)) & 1;
        const std::vector<uint16_t> values = node(bits);
        spec.clut.insert(spec.clut.end(), values.begin(), values.end());
    }
    return Mft2Tag(spec);
}

// Node function for pass-through tables: each output word is the end of the range its own input
// stands at. Interpolating between such corners gives back the input, so the table behaves as an
// identity when it has as many outputs as inputs.
std::vector<uint16_t> Corners(const std::vector<int>& bits)
{
    std::vector<uint16_t> out;
    for (int b : bits) out.push_back(b ? 65535 : 0);
    return out;
}

// A device link between two three-channel spaces passing values through.
std::vector<uint8_t> RgbLink()
{
    return StageProfile("link", "RGB ", "RGB ", 0x02400000, {{IccSig("A2B0"), CornerLut(3, 3, Corners)}});
}

// A CMYK printer with Lab connection space: A2B maps K to L = 100 (1 - K)
// (version-2 Lab words, L 100 = 0xFF00); B2A gives paper white for every
// colour, so its black round trip ends at L = 100.
std::vector<uint8_t> PrinterProfile(const char (&forwardTag)[5] = "A2B0", bool withInverse = true)
{
    // Only the fourth ink, K, decides the result; C, M and Y are ignored. 0x8000 is zero for a and
    // b in the version-2 encoding, so every node is neutral.
    auto forward = CornerLut(4, 3, [](const std::vector<int>& bits) {
        return std::vector<uint16_t>{uint16_t(bits[3] ? 0 : 0xFF00), 0x8000, 0x8000};
    });
    auto inverse = CornerLut(3, 4, [](const std::vector<int>& bits) {
        (void)bits;
        return std::vector<uint16_t>{0, 0, 0, 0};
    });
    // The forward table goes under a tag name the caller picks, so one helper makes printers with
    // A2B0 or with A2B1. The array parameter takes a literal of exactly four characters plus its
    // terminator; another length does not compile.
    std::vector<TestTag> tags = {{IccSig("wtpt"), XYZTag(0.9642, 1.0, 0.8249)}, {IccSig(forwardTag), forward}};
    if (withInverse) tags.push_back({IccSig("B2A0"), inverse});
    return StageProfile("prtr", "CMYK", "Lab ", 0x02400000, tags);
}

// A colour-space profile whose device values are Lab (as ITU-encoded Lab
// is): both tables pass the words through.
std::vector<uint8_t> LabSpaceProfile()
{
    return StageProfile("spac", "Lab ", "Lab ", 0x02400000,
                        {{IccSig("wtpt"), XYZTag(0.9642, 1.0, 0.8249)},
                         {IccSig("A2B0"), CornerLut(3, 3, Corners)},
                         {IccSig("B2A0"), CornerLut(3, 3, Corners)}});
}

// An override of 0 leaves the space at that end to the profiles, and null intents leave the intent
// to the profile headers. The list is taken by value because its data pointer is handed on as a
// plain array, which has to live just for the call.
StatusCode Link(IccMatch* match, std::vector<IccProfile*> profiles, ColorDataType sourceOverride = 0,
                ColorDataType destOverride = 0, const uint16_t* intents = nullptr)
{
    return IccLinkProfiles(match, sourceOverride, destOverride, int(profiles.size()), profiles.data(), intents);
}

// Writes the chain as text so that a whole list can be compared at once: the kind as one digit,
// then f or i for forward or inverse. A connection-space conversion has no direction to show and
// stays a bare digit. In the expected strings 1 and 2 are a display read forward and inverse, 5 is
// a lookup table and 6 the conversion. The digit arithmetic holds for kinds 0 to 9.
std::string Kinds(const IccMatch* match)
{
    std::string text;
    for (int s = 0; s < match->stageCount; ++s) {
        text += char('0' + match->stages[s].kind);
        if (match->stages[s].kind != kIccStagePcsConversion) text += match->stages[s].direction ? 'i' : 'f';
        text += ' ';
    }
    return text;
}

TEST(IccMatchLink, StagesForProfileLists)
{
    // The profiles are declared before any match that refers to them, so each match is destroyed
    // first and never holds a closed profile.
    OpenedProfile display(DisplayProfile()), display2(DisplayProfile()), printer(PrinterProfile()),
        link(RgbLink()), labSpace(LabSpaceProfile());
    ASSERT_EQ(display.status, kStatusOk);
    ASSERT_EQ(printer.status, kStatusOk);
    ASSERT_EQ(link.status, kStatusOk);
    struct Case {
        const char* name;
        std::vector<IccProfile*> profiles;
        ColorDataType sourceOverride, destOverride;
        std::string kinds;
        ColorDataType source, dest;
    };
    // A profile inside the list gives two stages, one into its device space and one out of it:
    // display, printer, display2 becomes 1f, then 5i and 5f for the printer, then 2i. A Lab or XYZ
    // override adds a conversion stage at its end of the chain and also settles the direction: one
    // display gives "1f" by itself but "6 2i" when the source is XYZ.
    const Case cases[] = {
        {"one display", {display.profile}, 0, 0, "1f ", kColorRGB, kColorXYZ},
        {"printer round trip", {printer.profile}, kColorLab, kColorLab, "6 5i 5f 6 ", kColorLab, kColorLab},
        {"display to printer", {display.profile, printer.profile}, 0, 0, "1f 5i ", kColorRGB, kColorCMYK},
        {"three profiles", {display.profile, printer.profile, display2.profile}, 0, 0, "1f 5i 5f 2i ", kColorRGB,
         kColorRGB},
        {"link then display", {link.profile, display.profile}, 0, kColorLab, "5f 1f 6 ", kColorRGB, kColorLab},
        {"XYZ to display", {display.profile}, kColorXYZ, 0, "6 2i ", kColorXYZ, kColorRGB},
        // A Lab-space profile between two others is left from its device
        // values as a device profile is, not taken for the connection space;
        // at either end it is used once.
        {"proof on a Lab space", {display.profile, labSpace.profile, display2.profile}, 0, 0, "1f 5i 5f 2i ",
         kColorRGB, kColorRGB},
        {"to a Lab space", {display.profile, labSpace.profile}, 0, 0, "1f 5i ", kColorRGB, kColorLab},
        {"from a Lab space", {labSpace.profile, display.profile}, 0, 0, "5f 2i ", kColorLab, kColorRGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchPtr match = NewMatch();
        ASSERT_EQ(Link(match.get(), c.profiles, c.sourceOverride, c.destOverride), kStatusOk);
        EXPECT_EQ(Kinds(match.get()), c.kinds);
        EXPECT_EQ(match->sourceSpace, c.source);
        EXPECT_EQ(match->destSpace, c.dest);
        // The flag follows the number of profiles, not of stages: the printer round trip has four
        // stages and still counts as a single profile.
        EXPECT_EQ(match->singleProfile, c.profiles.size() == 1 ? 1u : 0u);
    }
}

TEST(IccMatchLink, ChainsThatCannotBeBuilt)
{
    OpenedProfile display(DisplayProfile()), printer(PrinterProfile()), link(RgbLink());
    // Neither printer has a B2A0 table; they differ in the name of the forward table. The first is
    // refused in the cases below, the second is linked at the end of the test.
    OpenedProfile onlyA2B0(PrinterProfile("A2B0", false)), withA2B1(PrinterProfile("A2B1", false));
    OpenedProfile cmykDisplay(StageProfile("mntr", "CMYK", "XYZ ", 0x02400000, {{IccSig("wtpt"), XYZTag(1, 1, 1)}}));
    OpenedProfile unknownClass(StageProfile("xxxx", "RGB ", "XYZ ", 0x02400000, {{IccSig("wtpt"), XYZTag(1, 1, 1)}}));
    OpenedProfile deviceAbstract(
        StageProfile("abst", "RGB ", "Lab ", 0x02400000, {{IccSig("wtpt"), XYZTag(1, 1, 1)}}));
    OpenedProfile noWhite(StageProfile("prtr", "CMYK", "Lab ", 0x02400000, {}));
    OpenedProfile scanner(StageProfile("scnr", "CMYK", "Lab ", 0x02400000,
                                       {{IccSig("wtpt"), XYZTag(1, 1, 1)}, {IccSig("A2B0"), CornerLut(4, 3, Corners)}}));
    OpenedProfile fifteen(StageProfile("link", "FCLR", "RGB ", 0x02400000, {{IccSig("A2B0"), RgbLink()}}));
    // One display and six printers. With one stage at each end and two for each of the five
    // printers between, the list asks for 1 + 5 * 2 + 1 = 12 stages, and the link is refused
    // instead of being cut short.
    std::vector<IccProfile*> eleven(6, printer.profile);
    eleven.insert(eleven.begin(), display.profile);
    const uint16_t badIntent[] = {7};
    struct Case {
        const char* name;
        std::vector<IccProfile*> profiles;
        ColorDataType sourceOverride, destOverride;
        const uint16_t* intents;
        StatusCode expected;
    };
    // Each entry is expected to fail with its own status, so the order of checks inside the link
    // matters as well as the refusal. The device link shows this: its RGB output cannot enter a
    // CMYK printer, which is a wrong direction, while a link placed after a display fails on a
    // missing tag.
    const Case cases[] = {
        {"no profiles", {}, 0, 0, nullptr, kStatusIllegalArgument},
        {"link last, colorimetric destination", {link.profile}, 0, kColorLab, nullptr, kStatusMatchWrongDirection},
        {"spaces that do not meet", {link.profile, printer.profile}, 0, 0, nullptr, kStatusMatchWrongDirection},
        {"display then link", {display.profile, link.profile}, 0, 0, nullptr, kStatusProfileTagNotFound},
        {"eleven stages", eleven, 0, 0, nullptr, kStatusMatchInitFailed},
        {"unknown class", {unknownClass.profile}, 0, 0, nullptr, kStatusProfileClassUnsupported},
        {"CMYK display", {cmykDisplay.profile}, 0, 0, nullptr, kStatusProfileMntrDevCsInvalid},
        {"device abstract", {deviceAbstract.profile}, 0, 0, nullptr, kStatusProfileAbstDevCsInvalid},
        {"printer without white", {noWhite.profile}, 0, 0, nullptr, 5052},
        {"printer with A2B0 only", {onlyA2B0.profile}, 0, 0, nullptr, 5052},
        {"CMYK scanner as destination", {display.profile, scanner.profile}, 0, 0, nullptr,
         kStatusMatchWrongDirection},
        {"unknown intent", {printer.profile, display.profile}, 0, 0, badIntent, kStatusRenderOptInvalid},
        {"fifteen channels", {fifteen.profile}, 0, 0, nullptr, kStatusIllegalColorType},
        {"device destination of another space", {display.profile}, 0, kColorCMYK, nullptr,
         kStatusIllegalColorType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchPtr match = NewMatch();
        EXPECT_EQ(IccLinkProfiles(match.get(), c.sourceOverride, c.destOverride, int(c.profiles.size()),
                                  c.profiles.data(), c.intents),
                  c.expected);
        // A failed link must leave the match as empty as a new one. The loop runs over the whole
        // stage array and not up to stageCount, since a count of zero would hide a profile pointer
        // left behind in a half-built stage.
        EXPECT_EQ(match->stageCount, 0);
        for (const IccMatchStage& stage : match->stages) EXPECT_EQ(stage.profile, nullptr);
    }
    // A printer with A2B1 serves as a source without inverse tables.
    MatchPtr match = NewMatch();
    // Intent 1, relative colorimetric, is the one that A2B1 serves in an ICC profile.
    const uint16_t relative[] = {1};
    EXPECT_EQ(Link(match.get(), {withA2B1.profile}, 0, 0, relative), kStatusOk);
    EXPECT_EQ(IccLinkProfiles(nullptr, 0, 0, 1, &display.profile, nullptr), kStatusIllegalArgument);
}

TEST(IccMatchLink, IntentsFromTheListOrTheHeader)
{
    std::vector<uint8_t> bytes = PrinterProfile();
    // The header stores the intent as a big-endian 32-bit number in bytes 64 to 67, so the small
    // value goes into the last of them. It is set before the profile is opened from these bytes.
    bytes[67] = 2; // header intent saturation
    OpenedProfile printer(bytes), display(DisplayProfile()), display2(DisplayProfile());
    auto intents = [](IccMatch* m) {
        std::string text;
        for (int s = 0; s < m->stageCount; ++s) text += std::to_string(m->stages[s].intent) + " ";
        return text;
    };
    MatchPtr noList = NewMatch();
    ASSERT_EQ(Link(noList.get(), {printer.profile, display.profile}), kStatusOk);
    // Two stages, one intent: the printer's header value 2 also governs the display that follows
    // it, as the last profile adds no intent of its own.
    EXPECT_EQ(intents(noList.get()), "2 2 ");
    // The list is read for every profile but the last, which keeps the one before.
    const uint16_t list[] = {kIccHeaderIntent, 1};
    MatchPtr listed = NewMatch();
    ASSERT_EQ(Link(listed.get(), {printer.profile, display.profile, display2.profile}, 0, 0, list), kStatusOk);
    // An entry covers the step between two neighbours: the stage leaving its profile and the stage
    // entering the next. The printer's header value 2 therefore holds for 5f and for the display's
    // inverse stage, and the 1 for the display's forward stage and display2. The middle profile so
    // has two stages with different intents.
    EXPECT_EQ(intents(listed.get()), "2 2 1 1 ");
}

TEST(IccMatchLink, OverrideLeavesTheProfileHeader)
{
    OpenedProfile scanner(StageProfile("scnr", "RGB ", "XYZ ", 0x02400000,
                                       {{IccSig("wtpt"), XYZTag(0.9642, 1, 0.8249)},
                                        {IccSig("A2B0"), CornerLut(3, 3, Corners)}}));
    MatchPtr match = NewMatch();
    // 3CLR has three channels like the scanner's RGB, so the same table can still be used. The
    // override changes what the match reports as its source and must not be written back into the
    // opened profile, which other matches may share.
    ASSERT_EQ(Link(match.get(), {scanner.profile}, IccSig("3CLR")), kStatusOk);
    EXPECT_EQ(match->sourceSpace, IccSig("3CLR"));
    EXPECT_EQ(IccGetColorSpace(scanner.profile), kColorRGB);
    const uint16_t in[3] = {0, 65535, 0};
    uint16_t out[3];
    EXPECT_EQ(IccApplyMatch(in, out, match.get(), 2), kStatusOk);
    EXPECT_GT(out[1], 60000);
}

// D65 to D50 by two different cone matrices: both are 'chad' tags of
// profiles whose colorants are D50-relative, so relative colorimetric
// white must stay white across the adaptation between them.
TEST(IccMatchLink, AdaptationKeepsRelativeWhite)
{
    double d65[3] = {95.047, 100.0, 108.883}, d50[3] = {96.42, 100.0, 82.49};
    double bradford[9], scaling[9];
    ChromaticAdaptation adaptation;
    // The calls get working copies, which are filled again before the second one, so both matrices
    // start from the same whites whatever a call does to its arguments.
    double s[3] = {d65[0], d65[1], d65[2]}, d[3] = {d50[0], d50[1], d50[2]};
    ASSERT_EQ(adaptation.SetAdaptation(kAdaptationBradford, s, d, 1.0), kStatusOk);
    adaptation.GetMatrix(bradford);
    std::copy(d65, d65 + 3, s);
    std::copy(d50, d50 + 3, d);
    // Scaling in XYZ gives a plain diagonal matrix, 96.42 / 95.047 = 1.0144 for X and 82.49 /
    // 108.883 = 0.7576 for Z, while Bradford mixes the components. Both carry D65 to D50 but
    // differ on other colours, which is what makes the two tags unequal.
    ASSERT_EQ(adaptation.SetAdaptation(kAdaptationXYZScaling, s, d, 1.0), kStatusOk);
    adaptation.GetMatrix(scaling);
    OpenedProfile first(DisplayProfile({0.9642, 1, 0.8249}, bradford));
    OpenedProfile second(DisplayProfile({0.9642, 1, 0.8249}, scaling));
    OpenedProfile link(RgbLink());
    const uint16_t relative[] = {1};
    for (bool afterLink : {false, true}) {
        SCOPED_TRACE(afterLink ? "after a device link" : "two displays");
        MatchPtr match = NewMatch();
        std::vector<IccProfile*> profiles = {first.profile, second.profile};
        if (afterLink) profiles.insert(profiles.begin(), link.profile);
        // One entry fewer than there are profiles is enough, so the three-profile chain needs two
        // and the two-profile chain gets by with one.
        const uint16_t intents[] = {1, 1};
        ASSERT_EQ(Link(match.get(), profiles, 0, 0, afterLink ? intents : relative), kStatusOk);
        // The flag is looked for on the stage that leaves the first display. With the device link
        // in front, that stage moves from index 0 to 1.
        const int joined = afterLink ? 1 : 0;
        EXPECT_EQ(match->stages[joined].adapt, 1u);
        const uint16_t white[3] = {65535, 65535, 65535};
        uint16_t out[3];
        ASSERT_EQ(IccApplyMatch(white, out, match.get(), 2), kStatusOk);
        // 65400 of 65535 is 99.8 percent. The margin takes up rounding and the colorants' small
        // distance from D50; a tint left over from unequal matrices would pull at least one
        // channel down further.
        for (uint16_t w : out) EXPECT_GE(w, 65400);
    }
    // Identical tags commute: no adaptation.
    OpenedProfile twin(DisplayProfile({0.9642, 1, 0.8249}, bradford));
    MatchPtr same = NewMatch();
    ASSERT_EQ(Link(same.get(), {first.profile, twin.profile}), kStatusOk);
    EXPECT_EQ(same->stages[0].adapt, 0u);
}

// Files opened by the match are closed with it, a profile used by two
// neighbouring stages once; a failed link closes what it opened.
TEST(IccMatchLink, ProfileFilesBelongToTheMatch)
{
    // The buffers are declared before the matches and not resized afterwards, so the memory files
    // stay readable for as long as a match may use them.
    std::vector<uint8_t> files[3] = {DisplayProfile(), PrinterProfile(), DisplayProfile()};
    FileSpec specs[3];
    for (int i = 0; i < 3; ++i) MemFileInitMemory(files[i].data(), uint32_t(files[i].size()), &specs[i]);
    MatchPtr match = NewMatch();
    ASSERT_EQ(IccLinkProfileFiles(match.get(), 0, 0, 3, specs, nullptr), kStatusOk);
    EXPECT_EQ(match->callerOwnsProfiles, 0u);
    // The printer's two stages share one opened profile, so closing stage by stage has to notice
    // the repeat or it would close the same handle twice.
    EXPECT_EQ(match->stages[1].profile, match->stages[2].profile);
    EXPECT_EQ(Kinds(match.get()), "1f 5i 5f 2i ");

    // Forty zero bytes are shorter than the 128-byte ICC header. The good file stands first in the
    // list, so the failure comes when a profile may already be open and has to be cleaned up.
    std::vector<uint8_t> broken(40, 0);
    FileSpec withBroken[2] = {specs[0]};
    MemFileInitMemory(broken.data(), uint32_t(broken.size()), &withBroken[1]);
    MatchPtr failed = NewMatch();
    EXPECT_EQ(IccLinkProfileFiles(failed.get(), 0, 0, 2, withBroken, nullptr), kStatusProfileNotValid);
    EXPECT_EQ(failed->stageCount, 0);
}

TEST(IccMatchApply, SamplesAndEmptyChain)
{
    uint16_t words[10] = {};
    const uint8_t lab8[3] = {255, 0, 128};
    IccExpandSamples(lab8, words, kColorLab, 1);
    EXPECT_EQ(words[0], 65535);
    // Widening multiplies by 257, which repeats the byte in both halves of the word: 255 becomes
    // 65535 and 128 becomes 32896, so both ends of the range are reached exactly.
    EXPECT_EQ(words[2], 128 * 257);
    // These words tell the two ways of narrowing apart. Lab divides by 257 and drops the
    // remainder: 65534 gives 254 and 256 gives 0. RGB keeps the high byte: 65534 gives 255 and 256
    // gives 1. Using one rule for both would shift values by one step.
    const uint16_t near[3] = {65534, 65534, 256};
    uint8_t lab[3], rgb[3];
    IccShrinkSamples(near, lab, kColorLab, 1);
    IccShrinkSamples(near, rgb, kColorRGB, 1);
    EXPECT_EQ(lab[0], 254);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(lab[2], 0);
    EXPECT_EQ(rgb[2], 1);

    // No stages: the input comes back, and the callback runs once with (0, 0).
    MatchPtr match = NewMatch();
    // The fields start at -1 so that the expected zeros can only have been written by the
    // callback.
    struct Calls {
        int count = 0;
        int16_t index = -1, total = -1;
    } calls;
    // The lambda captures nothing, as it has to convert to a plain function pointer; its state
    // travels through the user pointer, so calls must live as long as the match can run.
    IccSetMatchCallbacks(
        match.get(),
        [](int16_t index, int16_t total, ColorDataType, uint16_t*, void* user) {
            auto* c = static_cast<Calls*>(user);
            ++c->count;
            c->index = index;
            c->total = total;
        },
        nullptr, &calls);
    EXPECT_EQ(IccMatchHasStageCallback(match.get()), 1);
    const uint16_t in[3] = {1, 2, 3};
    uint16_t out[3] = {};
    EXPECT_EQ(IccApplyMatch(in, out, match.get(), 2), kStatusOk);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(calls.index, 0);
    EXPECT_EQ(calls.total, 0);

    double untouched[10] = {7};
    ColorValue color{};
    color.type = kColorRGB;
    // Without a match the call succeeds and writes nothing, so a caller must not take kStatusOk as
    // proof that the output was filled. The 7 is the marker for that.
    EXPECT_EQ(IccApplyMatchToColor(nullptr, color, kColorLab, untouched), kStatusOk);
    EXPECT_EQ(untouched[0], 7);
}

TEST(IccMatchApply, PixelRowsAndValues)
{
    OpenedProfile display(DisplayProfile());
    MatchPtr match = NewMatch();
    ASSERT_EQ(Link(match.get(), {display.profile}, 0, kColorLab), kStatusOk);
    // Two pixels with one extra sample each side; extras are skipped, not written.
    const uint8_t src[8] = {255, 255, 255, 9, 0, 0, 0, 9};
    // The 77s mark the extra output samples. With three channels and one extra, a pixel is four
    // bytes on either side, so the second pixel starts at index 4.
    uint8_t dst[8] = {0, 0, 0, 77, 0, 0, 0, 77};
    ASSERT_EQ(IccApplyMatchPixels(match.get(), nullptr, src, dst, 2, 3, 3, 1, 1, 1), kStatusOk);
    EXPECT_EQ(dst[0], 255);  // L 100
    EXPECT_NEAR(dst[1], 128, 1);
    EXPECT_EQ(dst[3], 77);
    EXPECT_EQ(dst[4], 0);
    EXPECT_EQ(dst[7], 77);
    // The channel counts given must agree with the spaces of the match: two inputs for an RGB
    // source and one output for Lab are each refused with their own status.
    EXPECT_EQ(IccApplyMatchPixels(match.get(), nullptr, src, dst, 1, 2, 3, 0, 0, 1), kStatusMatchInChanMismatch);
    EXPECT_EQ(IccApplyMatchPixels(match.get(), nullptr, src, dst, 1, 3, 1, 0, 0, 1), kStatusMatchOutChanMismatch);

    // Values in this entry point are in natural units, not words: RGB runs from 0 to 255 and the
    // result is true Lab. Grey 50 gives Y = 50 / 255 * 100 = 19.6 and so an L of about 51.4.
    const double grey[10] = {50, 50, 50};
    double lab[10];
    ASSERT_EQ(IccApplyMatchToValues(match.get(), grey, lab), kStatusOk);
    // Linear curves and colorants summing to D50: a neutral of Y = 50 / 255.
    double xyz[3], expected[3];
    const double y = 50.0 / 255.0 * 100.0;
    xyz[0] = y * 0.9642;
    xyz[1] = y;
    xyz[2] = y * 0.8249;
    ColorConvertCIE(kColorXYZ, xyz, kColorLab, expected);
    EXPECT_NEAR(lab[0], expected[0], 0.05);
    EXPECT_NEAR(lab[1], 0.0, 0.3);
    EXPECT_NEAR(lab[2], 0.0, 0.3);
}

TEST(IccMatchApply, AbsoluteColorimetricScalesToTheMediaWhite)
{
    // The media white is near D65 while the colorants still sum to D50, so the two intents give
    // different answers for full RGB: relative would leave it at D50, absolute has to move it to
    // the tag's white.
    OpenedProfile display(DisplayProfile({0.9504, 1.0, 1.0889}));
    MatchPtr match = NewMatch();
    const uint16_t absolute[] = {3};
    ASSERT_EQ(Link(match.get(), {display.profile}, 0, 0, absolute), kStatusOk);
    const uint16_t white[3] = {65535, 65535, 65535};
    uint16_t out[3];
    ASSERT_EQ(IccApplyMatch(white, out, match.get(), 2), kStatusOk);
    const double expected[3] = {95.04, 100.0, 108.89};
    // XYZ words hold 1.0 as 0x8000, so 65535 stands for 1.99997, or 199.997 on the scale where
    // white has Y = 100. A Y of 100 is therefore the word 32768.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i] * 199.997 / 65535.0, expected[i], 0.05); // the colorants sum to D50 within 0.0002
}

TEST(IccMatchApply, PreserveBlackKeepsHighBlack)
{
    // A CMYK link that halves every channel.
    auto halve = [](const std::vector<int>& bits) {
        std::vector<uint16_t> out;
        for (int b : bits) out.push_back(b ? 32768 : 0);
        return out;
    };
    OpenedProfile link(StageProfile("link", "CMYK", "CMYK", 0x02400000, {{IccSig("A2B0"), CornerLut(4, 4, halve)}}));
    MatchPtr match = NewMatch();
    ASSERT_EQ(Link(match.get(), {link.profile}), kStatusOk);
    // The first field is the threshold for K. The callback receives the record through the user
    // pointer, so the record has to stay alive while the match is applied.
    IccPreserveBlackRecord record{60000, 0, {}};
    IccSetMatchCallbacks(match.get(), IccPreserveBlackCallback, nullptr, &record);
    const uint16_t high[4] = {10000, 0, 0, 62000}, low[4] = {10000, 0, 0, 1000};
    uint16_t out[4];
    ASSERT_EQ(IccApplyMatch(high, out, match.get(), 2), kStatusOk);
    // K of 62000 lies above the threshold of 60000 and comes out as it went in, while cyan is
    // still halved from 10000 to 5000: only the black channel bypasses the link. K of 1000 lies
    // below and is halved like the rest.
    EXPECT_EQ(out[3], 62000);
    EXPECT_NEAR(out[0], 5000, 2);
    ASSERT_EQ(IccApplyMatch(low, out, match.get(), 2), kStatusOk);
    EXPECT_NEAR(out[3], 500, 2);
    // No 16-bit sample can reach 70000, so K is halved again, 62000 to 31000. The record is read
    // at each run, which is why the change works without setting the callback again.
    record.threshold = 70000; // switched off
    ASSERT_EQ(IccApplyMatch(high, out, match.get(), 2), kStatusOk);
    EXPECT_NEAR(out[3], 31000, 2);
}

TEST(IccBlackPoint, ByClass)
{
    OpenedProfile display(DisplayProfile());
    // Starts away from zero so that the display's black of 0 has to be written by the call.
    double black[3] = {1, 1, 1};
    EXPECT_EQ(IccGetProfileBlackPoint(display.profile, black), kStatusOk);
    EXPECT_EQ(black[1], 0.0);

    // The printer's round trip gives L = 100 for Lab black: clamped to 50.
    OpenedProfile printer(PrinterProfile());
    ASSERT_EQ(IccGetProfileBlackPoint(printer.profile, black), kStatusOk);
    // L = 50 gives Y = 100 * ((50 + 16) / 116)^3 = 18.42. Without the clamp this printer would
    // report paper white, Y = 100, as its black.
    EXPECT_NEAR(black[1], 18.42, 0.01);

    // A CMYK scanner's black is its full coverage, not the paper white of device zeros.
    OpenedProfile scanner(StageProfile("scnr", "CMYK", "Lab ", 0x02400000,
                                       {{IccSig("wtpt"), XYZTag(0.9642, 1, 0.8249)},
                                        {IccSig("A2B0"), CornerLut(4, 3, [](const std::vector<int>& bits) {
                                             const bool full = bits[0] && bits[1] && bits[2] && bits[3];
                                             // 0x1980 is a tenth of 0xFF00 and so encodes L = 10.
                                             // Only the corner with all four inks full is dark, so
                                             // taking any other corner as black would give L =
                                             // 100.
                                             return std::vector<uint16_t>{uint16_t(full ? 0x1980 : 0xFF00), 0x8000,
                                                                          0x8000};
                                         })}}));
    ASSERT_EQ(IccGetProfileBlackPoint(scanner.profile, black), kStatusOk);
    double lab[3] = {10, 0, 0}, xyz[3];
    ColorConvertCIE(kColorLab, lab, kColorXYZ, xyz);
    EXPECT_NEAR(black[1], xyz[1], 0.05);

    // Gray counts as ink: a gray scanner's black is full gray, the dark end
    // of its curve (Y 0x0200 / 0xFFFF), not the white it reads at zero.
    OpenedProfile grayScanner(StageProfile("scnr", "GRAY", "XYZ ", 0x02400000,
                                           {{IccSig("wtpt"), XYZTag(0.9642, 1, 0.8249)},
                                            {IccSig("kTRC"), CurvTag({0x0200, 0xFFFF})}}));
    ASSERT_EQ(IccGetProfileBlackPoint(grayScanner.profile, black), kStatusOk);
    // 0x0200 is 512, and 512 / 65535 * 100 = 0.78, which lies between the two bounds.
    EXPECT_LT(black[1], 1.0);
    EXPECT_GT(black[1], 0.5);
}

TEST(IccBlackPoint, AddAndRemoveAreInverse)
{
    const double black[3] = {2.0, 2.1, 1.7};
    // The colours include zero, white and strongly coloured ones, so the round trip is tested at
    // the ends as well as inside. The tight tolerance holds because the work is done in doubles,
    // with no rounding to sample words.
    const double samples[][3] = {{0, 0, 0}, {50, 20, -30}, {100, 0, 0}, {25, -60, 70}};
    for (const auto& lab : samples) {
        double added[3], back[3];
        ASSERT_EQ(IccAddBlackPoint(kColorLab, lab, added, black), kStatusOk);
        ASSERT_EQ(IccRemoveBlackPoint(kColorLab, added, back, black), kStatusOk);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], lab[i], 1e-9);
    }
    double zero[3] = {0, 0, 0}, out[3];
    // The two ends of the scale are fixed: adding lifts zero to the black point itself, and
    // removing leaves D50 white where it was. Moving white as well would tint or dim paper.
    ASSERT_EQ(IccAddBlackPoint(kColorXYZ, zero, out, black), kStatusOk);
    EXPECT_NEAR(out[1], 2.1, 1e-12);
    const double white[3] = {96.42, 100.0, 82.49};
    ASSERT_EQ(IccRemoveBlackPoint(kColorXYZ, white, out, black), kStatusOk);
    EXPECT_NEAR(out[2], 82.49, 1e-12);
}

TEST(IccBlackPoint, NormalisePrimaries)
{
    const double white[3] = {96.42, 100.0, 82.49};
    // Holds a negative component on purpose. It comes back as zero, so red and green alone have to
    // make up the white's X of 96.42.
    double r[3] = {40, 20, 300}, g[3] = {35, 70, 10}, b[3] = {-5, 6, 70};
    ASSERT_EQ(NormalisePrimaries(white, r, g, b), kStatusOk);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i] + g[i] + b[i], white[i], 1e-9);
    EXPECT_EQ(b[0], 0.0);
    // The Y components sum to zero, so no factor can bring them to the white's 100. The call is
    // refused before it writes anything, as r0 still has its 40.
    double r0[3] = {40, 0, 1}, g0[3] = {35, 0, 1}, b0[3] = {5, 0, 1};
    EXPECT_EQ(NormalisePrimaries(white, r0, g0, b0), kStatusIllegalArgument);
    EXPECT_EQ(r0[0], 40.0);
}

} // namespace

// Rows run through a chain in batches, stage by stage, and with the wide
// kernels where the processor has them: every colour must get the words it
// gets alone. Real profiles give the usual shapes (matrix/TRC with 8-bit
// samples, legacy LUTs with 8- and 16-bit tables, Lab and XYZ connection,
// the version-2 perceptual black, intents 0, 1, 3 and 4); rows of noise
// cross the batch boundaries, with an extra sample each side, and in place.
TEST(IccMatchApply, RowsInBatchesEqualOneColourAtATime)
{
    const std::string icc = "/usr/share/color/icc/";
    const std::string srgb = icc + "sRGB.icc", cmyk = icc + "ghostscript/default_cmyk.icc",
                      psCmyk = icc + "ghostscript/ps_cmyk.icc", lab = icc + "ghostscript/lab.icc",
                      adobe = icc + "compatibleWithAdobeRGB1998.icc";
    struct Chain {
        std::vector<std::string> files;
        uint16_t intent;
    };
    // Chains whose files are not installed are skipped, so on a machine without these profiles the
    // test passes without comparing anything.
    std::vector<Chain> chains = {{{srgb, cmyk}, 0}, {{srgb, cmyk}, 1}, {{srgb, cmyk}, 3}, {{srgb, cmyk}, 4},
                                 {{cmyk, srgb}, 0}, {{srgb, psCmyk}, 0}, {{srgb, lab}, 0}, {{srgb}, 0},
                                 {{srgb, adobe}, 0}};
#ifdef VANTARIS_FOGRA39_PROFILE
    chains.push_back({{srgb, VANTARIS_FOGRA39_PROFILE}, 0});
    chains.push_back({{VANTARIS_FOGRA39_PROFILE, srgb}, 0});
#endif
    // An odd count, so batches of any even size leave a shorter one at the end, and the code for
    // the remainder runs too.
    constexpr int32_t kCount = 1001;
    // A fixed seed makes every run repeat the same noise. The state carries on from chain to
    // chain, so the bytes a chain gets also depend on which chains before it were present.
    uint64_t state = 86;
    for (const Chain& chain : chains) {
        bool present = true;
        std::vector<FileSpec> specs(chain.files.size());
        for (size_t i = 0; i < specs.size(); ++i) {
            present = present && std::filesystem::exists(chain.files[i]);
            PathSet(&specs[i], chain.files[i].c_str());
        }
        if (!present) continue;
        SCOPED_TRACE(chain.files.back() + " intent " + std::to_string(chain.intent));
        MatchPtr match = NewMatch();
        const uint16_t intents[2] = {chain.intent, chain.intent};
        ASSERT_EQ(IccLinkProfileFiles(match.get(), 0, 0, int(specs.size()), specs.data(), intents), kStatusOk);
        const int in = ColorGetChannelCount(IccGetMatchSourceSpace(match.get()));
        const int out = ColorGetChannelCount(IccGetMatchDestSpace(match.get()));
        for (int bytes : {1, 2}) {
            std::vector<uint8_t> source(size_t(kCount) * size_t(in + 1) * size_t(bytes));
            for (uint8_t& b : source) {
                // A linear congruential generator that relies on unsigned wrap-around at 64 bits.
                // The top byte is used because the low bits of such a generator repeat after short
                // periods.
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                b = uint8_t(state >> 56);
            }
            // Both output buffers start with the same filler. Comparing them whole then also shows
            // a write into the extra samples, which must keep 0xA5.
            std::vector<uint8_t> row(size_t(kCount) * size_t(out + 1) * size_t(bytes), 0xA5);
            ASSERT_EQ(IccApplyMatchPixels(match.get(), nullptr, source.data(), row.data(), kCount, in, out, 1, 1, bytes),
                      kStatusOk);
            std::vector<uint8_t> expected(row.size(), 0xA5);
            // The reference run hands over one colour at a time, stepping over the extra sample by
            // hand, and the comparison after it is exact to the byte: a batch may not even round
            // differently.
            for (int32_t p = 0; p < kCount; ++p)
                ASSERT_EQ(IccApplyMatch(&source[size_t(p) * size_t(in + 1) * size_t(bytes)],
                                        &expected[size_t(p) * size_t(out + 1) * size_t(bytes)], match.get(), bytes),
                          kStatusOk);
            EXPECT_TRUE(row == expected) << bytes << " bytes per sample";
            // Working in place needs equal channel counts, as otherwise the output pixels would
            // not line up with the input pixels they replace.
            if (in == out) {
                std::vector<uint8_t> inPlace = source;
                // In place, the extra samples keep what the source had, not the filler, so they
                // are copied into the expected buffer before the comparison.
                for (int32_t p = 0; p < kCount; ++p)
                    std::memcpy(&expected[(size_t(p) * size_t(out + 1) + size_t(out)) * size_t(bytes)],
                                &source[(size_t(p) * size_t(in + 1) + size_t(in)) * size_t(bytes)], size_t(bytes));
                ASSERT_EQ(IccApplyMatchPixels(match.get(), nullptr, inPlace.data(), inPlace.data(), kCount, in, out, 1, 1,
                                              bytes),
                          kStatusOk);
                EXPECT_TRUE(inPlace == expected) << bytes << " bytes per sample, in place";
            }
        }
    }
}
