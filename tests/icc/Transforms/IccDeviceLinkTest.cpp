// Device links: the CLUT sampled from an own-engine match and the link
// profile written around it. LittleCMS (the link alone, without
// optimisation) and ArgyllCMS's xicclu apply the written link; at the grid
// nodes they give our table back, elsewhere they agree with our stage chain
// in CIEDE2000 through the destination profile.
#include "tests/icc/IccLcmsCompare.h"
#include "tests/icc/IccPeerTools.h"
#include "support/TempFolder.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/Memory.h"
#include "foundation/Numerics/Arithmetic/NumQuantize.h"
#include "icc/Transforms/IccDeviceLink.h"
#include "icc/Profile/IccTagWrite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Names in these tests are relative to this folder and may carry a subfolder. The trailing slash
// is needed because LinkProfilePath joins the two parts without adding one.
const std::string kLinkIcc = "/usr/share/color/icc/";

// Lets a Match release itself through IccFreeMatch, also when a failed ASSERT leaves a test early.
struct MatchFreer {
    void operator()(IccMatch* match) const { IccFreeMatch(match); }
};
using Match = std::unique_ptr<IccMatch, MatchFreer>;
// The builder hands its table out as a raw pointer that goes back through MemDispose, so
// unique_ptr's default delete must not be used. The tests keep the raw pointer beside the owner
// for indexing.
struct TableFreer {
    void operator()(uint16_t* table) const { MemDispose(table); }
};
using LinkTable = std::unique_ptr<uint16_t, TableFreer>;

// Turns a test name into a path. "FOGRA39" is a token rather than a file name: it stands for the
// path the build defines. Without that definition it is looked up like any other name under
// kLinkIcc, and LinkAvailable decides whether the cases that use it run.
std::string LinkProfilePath(const std::string& name)
{
#ifdef VANTARIS_FOGRA39_PROFILE
    if (name == "FOGRA39") return VANTARIS_FOGRA39_PROFILE;
#endif
    return kLinkIcc + name;
}

// Tests by opening for reading, so a file that exists but cannot be read counts as absent too.
bool LinkAvailable(const std::string& name)
{
    FILE* file = std::fopen(LinkProfilePath(name).c_str(), "rb");
    if (file != nullptr) std::fclose(file);
    return file != nullptr;
}

// Links the named profiles in order, with the same intent for each. The two-profile chains pass 0
// as destOverride; a single profile needs a real space there, such as kColorLab, to give the chain
// an end.
Match DeviceLink(const std::vector<std::string>& names, ColorDataType destOverride, uint16_t intent)
{
    std::vector<FileSpec> specs(names.size());
    for (size_t i = 0; i < names.size(); ++i) PathSet(&specs[i], LinkProfilePath(names[i]));
    std::vector<uint16_t> intents(names.size(), intent);
    Match match(IccNewMatch());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a Match. After a failure the caller still receives the match, and its
    // own checks go on.
    EXPECT_EQ(IccLinkProfileFiles(match.get(), 0, destOverride, int(names.size()), specs.data(), intents.data()),
              kStatusOk);
    return match;
}

// A match whose chain only names its spaces, for the argument checks.
Match EmptyMatch(ColorDataType source, ColorDataType dest)
{
    // Nothing is linked here, so such a match suits only calls that are expected to refuse it
    // before evaluating a colour.
    Match match(IccNewMatch());
    match->sourceSpace = source;
    match->destSpace = dest;
    return match;
}

// The 16-bit coordinate of a grid index: index 0 gives 0 and index grid - 1 gives 65535, so on a
// 17-point grid index 4 lies at 4/16 = 0.25 of the scale. The grid must have at least 2 points,
// since grid - 1 is the divisor.
uint16_t LinkNode(uint32_t index, uint32_t grid)
{
    return NumQuantize16(double(index) / double(grid - 1), 0.0, 1.0);
}

} // namespace

// Checks the raw table before any file is involved: its size in bytes, the order of its nodes, and
// the K axis that the keep-black flags hold free of the other inks.
TEST(IccDeviceLink, TableLayoutAndBlackAxis)
{
    if (!LinkAvailable("ghostscript/default_cmyk.icc")) GTEST_SKIP() << "libgs-common is not installed";
    const Match rgb = DeviceLink({"sRGB.icc", "ghostscript/default_cmyk.icc"}, 0, 0);
    uint16_t* raw = nullptr;
    ASSERT_EQ(IccBuildDeviceLinkClut(rgb.get(), 17, &raw, 0, nullptr, nullptr, 0, 1), kStatusOk);
    const LinkTable table(raw);
    // One 16-bit word for each of four inks at 17 x 17 x 17 nodes: 4913 x 4 x 2 = 39304 bytes,
    // with no header or padding counted.
    EXPECT_EQ(MemGetSize(raw), size_t(17 * 17 * 17 * 4 * 2));
    // The first node is the conversion of the source minimum.
    const uint16_t black[3] = {0, 0, 0};
    uint16_t cmyk[4] = {};
    ASSERT_EQ(IccApplyMatchPixels(rgb.get(), nullptr, black, cmyk, 1, 3, 4, 0, 0, 2), kStatusOk);
    // Node 0 fills the first four words of the table, so raw can be indexed by ink alone here. One
    // word of difference is left for rounding.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(raw[k], cmyk[k], 1) << k;

    const Match cmykLink = DeviceLink({"ghostscript/default_cmyk.icc", "ghostscript/default_cmyk.icc"}, 0, 1);
    // Reusing raw loses nothing: the first table already belongs to its LinkTable, and the second
    // gets its own owner below.
    ASSERT_EQ(IccBuildDeviceLinkClut(cmykLink.get(), 9, &raw, kIccLinkKeepBlackAxis | kIccLinkKeepBlackPoint,
                                     nullptr, nullptr, 0, 1),
              kStatusOk);
    const LinkTable kept(raw);
    // The last source channel runs fastest, so nodes 1 to 8 have C, M and Y at 0 and only K
    // rising. Node 0 is bare paper and is left out.
    for (uint32_t d = 1; d < 9; ++d) {
        const uint16_t* node = raw + 4 * d;
        // The OR of the three words is 0 only when each of them is 0, so a single trace of C, M or
        // Y fails the check.
        EXPECT_EQ(node[0] | node[1] | node[2], 0) << d;
        // K must come out as it went in: at d = 2 that is 65535 x 2/8 = 16383.75, rounded to
        // 16384.
        EXPECT_EQ(node[3], uint16_t(std::lround(65535.0 * d / 8))) << d;
    }
}

// Covers the arguments that the builder and the writer turn down, and the contract of the progress
// callback. The two kinds of status matter: a null match is a general illegal argument, while an
// unsupported space or grid is a colour one.
TEST(IccDeviceLink, RefusalsAndCancel)
{
    // A non-null marker that is never dereferenced. It is set again before each refused space, so
    // that finding null afterwards proves the builder cleared the output itself.
    uint16_t* table = reinterpret_cast<uint16_t*>(1);
    EXPECT_EQ(IccBuildDeviceLinkClut(nullptr, 17, &table, 0, nullptr, nullptr, 0, 1), kStatusIllegalArgument);
    // One channel and five channels, to either side of the three and four that the other tests
    // link from.
    for (ColorDataType source : {kColorGray, kColorMCH5}) {
        const Match match = EmptyMatch(source, kColorCMYK);
        table = reinterpret_cast<uint16_t*>(1);
        EXPECT_EQ(IccBuildDeviceLinkClut(match.get(), 5, &table, 0, nullptr, nullptr, 0, 1),
                  kStatusColorIllegalArgument);
        EXPECT_EQ(table, nullptr);
    }
    const Match rgb = DeviceLink({"sRGB.icc"}, kColorLab, 0);
    // With 0 or 1 points a grid has no interval to interpolate in, and 256 is refused as too many.
    for (uint32_t grid : {0u, 1u, 256u}) {
        EXPECT_EQ(IccBuildDeviceLinkClut(rgb.get(), grid, &table, 0, nullptr, nullptr, 0, 1),
                  kStatusColorIllegalArgument)
            << grid;
    }
    int calls = 0;
    // Returns its own call count, so the first call already gives 1. Any non-zero result asks the
    // builder to stop.
    auto cancel = [](void* data, uint32_t) { return ++*static_cast<int*>(data); };
    EXPECT_EQ(IccBuildDeviceLinkClut(rgb.get(), 5, &table, 0, cancel, &calls, 0, 1), kStatusCancelled);
    EXPECT_EQ(table, nullptr);
    // Exactly one call shows that the builder obeys the first non-zero answer and does not ask
    // again.
    EXPECT_EQ(calls, 1);
    // Progress runs from start to end over the outer two indices.
    std::vector<uint32_t> seen;
    auto record = [](void* data, uint32_t value) {
        static_cast<std::vector<uint32_t>*>(data)->push_back(value);
        return 0;
    };
    // The last two arguments are the part of the progress scale this build may use, here the upper
    // half. The callback returns 0 each time, so the build runs to its end.
    ASSERT_EQ(IccBuildDeviceLinkClut(rgb.get(), 3, &table, 0, record, &seen, 0.5, 1.0), kStatusOk);
    MemDispose(table);
    // Three points on three axes make 27 nodes, and the callback is called as many times.
    ASSERT_EQ(seen.size(), 27u);
    EXPECT_EQ(seen.front(), NumQuantize32(0.5, 0, 1));
    // The outer two indices form 3 x 3 = 9 steps, numbered 0 to 8. The last report is therefore
    // 0.5 + 0.5 x 8/9 = 0.944 and stays short of the range's end at 1.0.
    EXPECT_EQ(seen.back(), NumQuantize32(0.5 + 0.5 * 8.0 / 9.0, 0, 1));

    TempFolder folder;
    FileSpec spec;
    PathSet(&spec, folder.File("link.icc"));
    EXPECT_EQ(IccWriteDeviceLink(nullptr, 17, &spec, 0, 0, nullptr, 0), kStatusIllegalArgument);
    // The last two arguments are an array of profiles and its length. A length of 2 without an
    // array is refused, whereas null with 0 is the valid way to pass none.
    EXPECT_EQ(IccWriteDeviceLink(rgb.get(), 17, &spec, 0, 0, nullptr, 2), kStatusIllegalArgument);
    // Here the array exists but its single entry is null, which must be refused as well.
    IccProfile* none[1] = {nullptr};
    EXPECT_EQ(IccWriteDeviceLink(rgb.get(), 17, &spec, 0, 0, none, 1), kStatusIllegalArgument);
    // A source space of 0 means that the chain has no known input, so there is no colour space to
    // write into the header.
    const Match noSpace = EmptyMatch(0, kColorLab);
    EXPECT_EQ(IccWriteDeviceLink(noSpace.get(), 17, &spec, 0, 0, nullptr, 0), kStatusIllegalArgument);
}

// Writes a link and reads it back with the engine's own profile reader, to check the header and
// the tags around the table. The colours in the table are left to the tests with LittleCMS.
TEST(IccDeviceLink, WrittenProfile)
{
    TempFolder folder;
    const Match match = DeviceLink({"sRGB.icc"}, kColorLab, 0);
    FileSpec spec;
    PathSet(&spec, folder.File("rgb to lab.icc"));
    // The match was linked with intent 0 but the writer is given 1. The header check below expects
    // 1, so the header follows the writer's argument and not the match.
    ASSERT_EQ(IccWriteDeviceLink(match.get(), 9, &spec, 0, 1, nullptr, 0), kStatusOk);
    IccProfile* profile = nullptr;
    ASSERT_EQ(IccOpenProfile(&profile, &spec), kStatusOk);
    IccHeader header;
    IccGetHeader(profile, &header);
    EXPECT_EQ(header.deviceClass, IccSig("link"));
    EXPECT_EQ(header.cmmType, IccSig("APPL"));
    EXPECT_EQ(header.colorSpace, kColorRGB);
    EXPECT_EQ(header.pcs, kColorLab);
    EXPECT_EQ(header.renderingIntent, 1u);
    // No profiles were passed, so the sequence is empty: 4 bytes of type signature, 4 reserved and
    // a 4-byte count of 0 make 12.
    EXPECT_EQ(IccGetTagSize(profile, IccSig("pseq")), 12u);
    char text[kIccDescriptionCapacity];
    EXPECT_EQ(IccGetProfileDescription(profile, text), kStatusOk);
    // The description is the file's name with its extension, without the folder.
    EXPECT_STREQ(text, "rgb to lab.icc");
    EXPECT_EQ(IccReadTagText(profile, IccSig("cprt"), text, sizeof text), kStatusOk);
    EXPECT_STREQ(text, kIccDeviceLinkCopyright);
    // Starts at 0 so that a missing tag cannot pass for the expected type.
    IccSignature type = 0;
    IccGetTagType(profile, IccSig("A2B0"), &type);
    EXPECT_EQ(type, IccSig("mft2"));
    IccFreeProfile(profile);
}

#if VANTARIS_HAVE_LCMS2
namespace {

// One chain to test. The intent applies to each profile of the chain and is also given to the
// writer; the flags go to the writer and the in-memory builder alike, so that both make the same
// table.
struct LinkCase {
    std::vector<std::string> profiles;
    ColorDataType destOverride;
    uint16_t intent;
    uint32_t flags;
};

// Anything other than CMYK and Lab is taken as RGB, so callers may pass only these three spaces.
cmsUInt32Number LinkFormat16(ColorDataType space)
{
    return space == kColorCMYK ? TYPE_CMYK_16 : space == kColorLab ? TYPE_Lab_16 : TYPE_RGB_16;
}

// A device colour (16-bit words) to Lab through the destination profile,
// relative colorimetric, without optimisation; Lab words as they are.
struct ToLab {
    explicit ToLab(ColorDataType space, const std::string& profile)
    {
        // For Lab the handles stay null, and the call operator takes the null transform as its
        // sign to decode the words directly.
        if (space == kColorLab) return;
        device = cmsOpenProfileFromFile(profile.c_str(), "r");
        lab = cmsCreateLab4Profile(nullptr);
        transform = cmsCreateTransform(device, LinkFormat16(space), lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE);
    }
    ~ToLab()
    {
        // The null checks serve the Lab case, where nothing was opened. The object owns its
        // handles, so a copy would release them twice; keep it a single local.
        if (transform != nullptr) cmsDeleteTransform(transform);
        if (device != nullptr) cmsCloseProfile(device);
        if (lab != nullptr) cmsCloseProfile(lab);
    }
    cmsCIELab operator()(const uint16_t* words) const
    {
        cmsCIELab result{};
        if (transform == nullptr) {
            // The 16-bit Lab encoding: L runs from 0 to 100 over the full scale, and a and b have
            // 257 words per unit with 128 added. The word 32896 gives 32896/257 - 128 = 0.
            result.L = words[0] * 100.0 / 65535.0;
            result.a = words[1] / 257.0 - 128.0;
            result.b = words[2] / 257.0 - 128.0;
        } else {
            cmsDoTransform(transform, words, &result, 1);
        }
        return result;
    }
    cmsHPROFILE device = nullptr, lab = nullptr;
    cmsHTRANSFORM transform = nullptr;
};

// Our table's normalised words, in the link's own 16-bit encoding (Lab: the
// engine word, 0 at 32896).
void TableToFormat(ColorDataType space, const uint16_t* table, uint16_t* words, int channels)
{
    // Device words have the same scale in the table and in the file, so they need no conversion.
    if (space != kColorLab) {
        std::copy(table, table + channels, words);
        return;
    }
    double lab[3];
    for (int k = 0; k < 3; ++k) {
        const double lo = ColorGetChannelMin(kColorLab, int16_t(k)), hi = ColorGetChannelMax(kColorLab, int16_t(k));
        // The table spreads each Lab channel over its own minimum to maximum. This restores the
        // real value, which the lines below then quantise on the file's scale, where a = 0 becomes
        // 128/255 x 65535 = 32896.
        lab[k] = lo + (hi - lo) * table[k] / 65535.0;
    }
    words[0] = NumQuantize16(lab[0], 0, 100);
    words[1] = NumQuantize16(lab[1] + 128.0, 0, 255);
    words[2] = NumQuantize16(lab[2] + 128.0, 0, 255);
}

// xicclu's results for device values 0..1 through a link; it prints the
// output values only.
std::vector<double> XiccluNodes(const std::string& link, const std::vector<std::vector<double>>& inputs)
{
    const std::string inputFile = link + ".in";
    {
        // The inner block closes the stream, and so flushes it, before xicclu opens the file for
        // reading.
        std::ofstream out(inputFile);
        for (const auto& in : inputs) {
            // The stream's default six significant digits put a value off by at most 0.0000005,
            // about 0.03 of a 16-bit word, far inside the caller's tolerance.
            for (double v : in) out << v << ' ';
            out << '\n';
        }
    }
    // Error output is merged in, so that a complaint from the tool can be shown. The quotes keep
    // paths with spaces whole.
    FILE* pipe = popen(("xicclu -v0 -ff '" + link + "' < '" + inputFile + "' 2>&1").c_str(), "r");
    std::vector<double> values;
    if (pipe == nullptr) return values;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        double v;
        while (fields >> v) values.push_back(v);
        // While no number has been read, lines are echoed as probable messages. The caller
        // compares the count of values, so a failed run shows up there.
        if (values.empty()) std::printf("xicclu: %s", line);
    }
    pclose(pipe);
    return values;
}

} // namespace

// For each chain and grid the link is written to a file and the same table is built in memory. The
// file is then judged three ways: LittleCMS at each node against the table, LittleCMS at random
// colours against the stage chain, and xicclu at a selection of nodes.
TEST(IccDeviceLink, PeersApplyTheWrittenLinks)
{
    const LinkCase cases[] = {
        {{"sRGB.icc", "ghostscript/default_cmyk.icc"}, 0, 0, 0},
        {{"sRGB.icc", "ghostscript/default_cmyk.icc"}, 0, 1, 0},
        {{"FOGRA39", "sRGB.icc"}, 0, 1, 0},
        {{"ghostscript/default_cmyk.icc", "FOGRA39"}, 0, 1, 0},
        {{"ghostscript/default_cmyk.icc", "FOGRA39"}, 0, 1, 0x30},
        {{"sRGB.icc"}, kColorLab, 1, 0},
    };
    TempFolder folder;
    // A fixed seed makes runs repeatable. The generator is shared by all cases, so adding,
    // removing or skipping one changes the colours that later cases draw.
    std::mt19937 random(26);
    for (const LinkCase& c : cases) {
        bool present = true;
        // One missing profile drops the whole case, but the other cases still run.
        for (const std::string& name : c.profiles) present = present && LinkAvailable(name);
        if (!present) continue;
        for (uint32_t grid : {17u, 33u}) {
            const Match match = DeviceLink(c.profiles, c.destOverride, c.intent);
            const ColorDataType source = match->sourceSpace, dest = match->destSpace;
            const int inputs = ColorGetChannelCount(source), outputs = ColorGetChannelCount(dest);
            // A CMYK grid of 33 is a million evaluations: 17 suffices there.
            if (inputs == 4 && grid == 33) continue;
            SCOPED_TRACE(c.profiles.front() + " -> " + c.profiles.back() + " intent " + std::to_string(c.intent) +
                         " flags " + std::to_string(c.flags) + " grid " + std::to_string(grid));
            const std::string path = folder.File("link.icc");
            FileSpec spec;
            PathSet(&spec, path);
            ASSERT_EQ(IccWriteDeviceLink(match.get(), grid, &spec, c.flags, c.intent, nullptr, 0), kStatusOk);
            uint16_t* raw = nullptr;
            // The same match, grid and flags as for the file, so this table is what the file's
            // nodes have to give back.
            ASSERT_EQ(IccBuildDeviceLinkClut(match.get(), grid, &raw, c.flags, nullptr, nullptr, 0, 1), kStatusOk);
            const LinkTable table(raw);

            cmsHPROFILE link = cmsOpenProfileFromFile(path.c_str(), "r");
            ASSERT_NE(link, nullptr);
            // A device link holds both ends of the conversion, so it stands alone as the input
            // profile and the output profile is null.
            cmsHTRANSFORM transform = cmsCreateTransform(link, LinkFormat16(source), nullptr, LinkFormat16(dest), c.intent,
                                                         cmsFLAGS_NOOPTIMIZE);
            ASSERT_NE(transform, nullptr);

            // At the nodes: the table itself.
            size_t nodes = 1;
            for (int k = 0; k < inputs; ++k) nodes *= grid;
            int worst = 0;
            bool keptAxis = true;
            std::vector<std::vector<double>> xiccluInputs;
            std::vector<size_t> xiccluNodes;
            for (size_t n = 0; n < nodes; ++n) {
                uint16_t in[4] = {}, out[4] = {}, expected[4] = {};
                size_t rest = n;
                // Splits the node number into grid indices, last channel first, to match the
                // table's order. On a 17-point RGB grid n = 20 gives 20 % 17 = 3 for the third
                // channel, then 1 for the second and 0 for the first.
                for (int k = inputs - 1; k >= 0; --k) {
                    in[k] = LinkNode(uint32_t(rest % grid), grid);
                    rest /= grid;
                }
                cmsDoTransform(transform, in, out, 1);
                TableToFormat(dest, raw + n * size_t(outputs), expected, outputs);
                for (int k = 0; k < outputs; ++k) worst = std::max(worst, std::abs(int(out[k]) - int(expected[k])));
                // Only nodes with K alone are examined, and only when the axis is to be kept;
                // without the flag keptAxis simply stays true. Paper, with K at 0, is excluded.
                if ((c.flags & 0x20) != 0 && in[0] == 0 && in[1] == 0 && in[2] == 0 && in[3] != 0)
                    keptAxis = keptAxis && raw[4 * n] == 0 && raw[4 * n + 1] == 0 && raw[4 * n + 2] == 0 &&
                               raw[4 * n + 3] == in[3];
                // Every 97th node is enough for xicclu: 51 of the 4913 nodes at 17 points. As 97
                // shares no factor with 17 or 33, the selection does not stick to one position
                // along an axis.
                if (n % 97 == 0) {
                    xiccluInputs.emplace_back();
                    for (int k = 0; k < inputs; ++k) xiccluInputs.back().push_back(in[k] / 65535.0);
                    xiccluNodes.push_back(n);
                }
            }
            EXPECT_LE(worst, 2);
            EXPECT_TRUE(keptAxis);

            // Elsewhere: ΔE2000 against our stage chain, through the destination.
            const ToLab toLab(dest, LinkProfilePath(c.profiles.back()));
            double sum = 0, max = 0;
            const int samples = 2000;
            for (int s = 0; s < samples; ++s) {
                uint16_t in[4] = {}, ours[4] = {}, theirs[4] = {};
                // The generator gives 32 bits and the cast keeps the low 16, so each channel
                // covers its full range evenly.
                for (int k = 0; k < inputs; ++k) in[k] = uint16_t(random());
                ASSERT_EQ(IccApplyMatchPixels(match.get(), nullptr, in, ours, 1, inputs, outputs, 0, 0, 2), kStatusOk);
                cmsDoTransform(transform, in, theirs, 1);
                const cmsCIELab a = toLab(ours), b = toLab(theirs);
                // Both results go through the same conversion to Lab, so the difference measures
                // what the table loses between its nodes and not how the destination is read.
                const double d = cmsCIE2000DeltaE(&a, &b, 1, 1, 1);
                sum += d;
                max = std::max(max, d);
            }
            const std::string destination = c.destOverride == kColorLab ? "Lab" : c.profiles.back();
            std::printf("[ link ] %s -> %s intent %u flags 0x%x grid %u: nodes within %d, ΔE2000 mean %.3f max %.3f\n",
                        c.profiles.front().c_str(), destination.c_str(), c.intent, c.flags, grid, worst,
                        sum / samples, max);
            EXPECT_LE(sum / samples, 0.5);
            // A 17-point grid cannot follow the chain's sharp bends at the
            // gamut edge as closely as a 33-point one.
            EXPECT_LE(max, grid <= 17 ? 3.5 : 3.0);
            cmsDeleteTransform(transform);
            cmsCloseProfile(link);

            // xicclu looks up RGB-input links only: on a CMYK input its
            // black-point code asserts that the output is XYZ or Lab.
            if (!HaveTool("xicclu") || dest == kColorLab || inputs != 3) continue;
            const std::vector<double> values = XiccluNodes(path, xiccluInputs);
            // xicclu -v0 prints the output values only.
            ASSERT_EQ(values.size(), xiccluInputs.size() * size_t(outputs));
            double xworst = 0;
            for (size_t i = 0; i < xiccluNodes.size(); ++i) {
                // The values come as one flat list, with the outputs of input i starting at i x
                // outputs; for CMYK, input 2 begins at value 8.
                const double* out = &values[i * size_t(outputs)];
                for (int k = 0; k < outputs; ++k)
                    xworst = std::max(xworst, std::fabs(out[k] * 65535.0 - raw[xiccluNodes[i] * size_t(outputs) + k]));
            }
            EXPECT_LE(xworst, 3.0);
        }
    }
}
namespace {

// A link as LittleCMS's linkicc writes it: the profiles, the intent, 17
// grid points.
bool LinkiccLink(const std::vector<std::string>& profiles, uint16_t intent, const std::string& path)
{
    std::string command = "linkicc -n17 -t" + std::to_string(intent) + " -o '" + path + "'";
    for (const std::string& name : profiles) command += " '" + LinkProfilePath(name) + "'";
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// One colour through a link file, 16-bit words, without optimisation.
std::vector<uint16_t> ThroughLink(const std::string& path, ColorDataType source, ColorDataType dest,
                                  std::vector<uint16_t> in)
{
    // Filled with zeros at the destination's channel count, so the caller can still index the
    // result when the link fails to open; the EXPECT below reports that failure.
    std::vector<uint16_t> out(size_t(ColorGetChannelCount(dest)), 0);
    cmsHPROFILE link = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHTRANSFORM transform = link != nullptr ? cmsCreateTransform(link, LinkFormat16(source), nullptr,
                                                                   LinkFormat16(dest), 0, cmsFLAGS_NOOPTIMIZE)
                                              : nullptr;
    if (transform != nullptr) cmsDoTransform(transform, in.data(), out.data(), 1);
    if (transform != nullptr) cmsDeleteTransform(transform);
    if (link != nullptr) cmsCloseProfile(link);
    EXPECT_NE(transform, nullptr) << path;
    return out;
}

// Joins the words as in "65535/0/0", so that a failed comparison prints the whole colour and not
// just one channel.
std::string Words(const std::vector<uint16_t>& words)
{
    std::string text;
    for (uint16_t w : words) text += (text.empty() ? "" : "/") + std::to_string(w);
    return text;
}

} // namespace

// The source's white is the destination's paper exactly, as in linkicc's
// (and collink's) links: sRGB's white once came out of a FOGRA39 link as
// 0.14/0.13/0.11/0.31 % ink. Links of matrix and table profiles both ways,
// perceptual and relative; the black stays what the chain gives (within a
// few tenths of a percent of linkicc's). Absolute colorimetric keeps the
// chain's white: there the source's paper is simulated on the
// destination's.
TEST(IccDeviceLink, TheSourceWhiteIsTheDestinationPaperAsInLinkicc)
{
    if (!HaveTool("linkicc")) GTEST_SKIP() << "linkicc is not installed";
    const LinkCase cases[] = {
        {{"sRGB.icc", "FOGRA39"}, 0, 0, 0},
        {{"sRGB.icc", "FOGRA39"}, 0, 1, 0},
        {{"sRGB.icc", "ghostscript/default_cmyk.icc"}, 0, 0, 0},
        {{"sRGB.icc", "ghostscript/default_cmyk.icc"}, 0, 1, 0},
        {{"colord/AdobeRGB1998.icc", "sRGB.icc"}, 0, 1, 0},
        {{"ghostscript/default_cmyk.icc", "sRGB.icc"}, 0, 0, 0},
        {{"FOGRA39", "colord/AdobeRGB1998.icc"}, 0, 1, 0},
        {{"ghostscript/default_cmyk.icc", "FOGRA39"}, 0, 1, 0},
        {{"sRGB.icc", "FOGRA39"}, 0, 3, 0},
    };
    TempFolder folder;
    for (const LinkCase& c : cases) {
        bool present = true;
        for (const std::string& name : c.profiles) present = present && LinkAvailable(name);
        if (!present) continue;
        SCOPED_TRACE(c.profiles.front() + " -> " + c.profiles.back() + " intent " + std::to_string(c.intent));
        const Match match = DeviceLink(c.profiles, 0, c.intent);
        const ColorDataType source = match->sourceSpace, dest = match->destSpace;
        const std::string ours = folder.File("ours.icc"), theirs = folder.File("linkicc.icc");
        FileSpec spec;
        PathSet(&spec, ours);
        ASSERT_EQ(IccWriteDeviceLink(match.get(), 17, &spec, 0, c.intent, nullptr, 0), kStatusOk);
        ASSERT_TRUE(LinkiccLink(c.profiles, c.intent, theirs));
        const bool rgbIn = source == kColorRGB;
        // White is full values in RGB but no ink in CMYK, and black is the reverse, here with all
        // four inks at full.
        const std::vector<uint16_t> white(size_t(ColorGetChannelCount(source)), rgbIn ? 65535 : 0);
        const std::vector<uint16_t> black(size_t(ColorGetChannelCount(source)), rgbIn ? 0 : 65535);
        // The destination's white on the same rule: 65535 in each RGB channel, or 0 in each ink.
        const std::vector<uint16_t> paper(size_t(ColorGetChannelCount(dest)), dest == kColorRGB ? 65535 : 0);
        const std::vector<uint16_t> ourWhite = ThroughLink(ours, source, dest, white);
        const std::vector<uint16_t> theirWhite = ThroughLink(theirs, source, dest, white);
        const std::vector<uint16_t> ourBlack = ThroughLink(ours, source, dest, black);
        const std::vector<uint16_t> theirBlack = ThroughLink(theirs, source, dest, black);
        std::vector<uint16_t> chainBlack(paper.size());
        // The black straight from the stages, without a grid or a file, as the reference for the
        // link's black.
        ASSERT_EQ(IccApplyMatchPixels(match.get(), nullptr, black.data(), chainBlack.data(), 1, int(white.size()),
                                      int(paper.size()), 0, 0, 2),
                  kStatusOk);
        std::printf("[ link white ] %s -> %s intent %u: white ours %s linkicc %s, black ours %s linkicc %s\n",
                    c.profiles.front().c_str(), c.profiles.back().c_str(), c.intent, Words(ourWhite).c_str(),
                    Words(theirWhite).c_str(), Words(ourBlack).c_str(), Words(theirBlack).c_str());
        // Intent 3 is absolute colorimetric, the one case here where the white must differ from
        // bare paper.
        if (c.intent != 3) {
            EXPECT_EQ(Words(ourWhite), Words(paper));
            // linkicc pins the white of its tables; a link of two matrix
            // profiles it keeps as matrices, within two words of it.
            for (size_t k = 0; k < paper.size(); ++k) EXPECT_NEAR(theirWhite[k], paper[k], 2) << "linkicc";
        } else {
            EXPECT_NE(Words(ourWhite), Words(paper)) << "absolute colorimetric simulates the source's paper";
        }
        // The black as the chain gives it (the link's words are normalised
        // over the channels' ranges, the chain's words are the engine's).
        for (size_t k = 0; k < paper.size(); ++k) {
            EXPECT_NEAR(ourBlack[k], chainBlack[k], 2) << "black, channel " << k;
            // 400 words are about 0.6 % of full scale, a looser bound than the one against our own
            // chain because linkicc computes its black independently.
            EXPECT_NEAR(ourBlack[k], theirBlack[k], 400) << "black beside linkicc's, channel " << k;
        }
    }
}

TEST(IccDeviceLinkScale, FullDeviceValuesAreFullScaleInTheFile)
{
    // A written link holds device values on the ICC scale: a profile linked
    // to itself gives full values back as 65535 and whole 8-bit values v as
    // v x 257 (so their high byte is v), as LittleCMS reads the file.
    TempFolder folder;
    for (const char* name : {"sRGB.icc", "colord/AdobeRGB1998.icc"}) {
        if (!LinkAvailable(name)) continue;
        SCOPED_TRACE(name);
        const Match match = DeviceLink({name, name}, 0, 1);
        const std::string path = folder.File("self.icc");
        FileSpec spec;
        PathSet(&spec, path);
        ASSERT_EQ(IccWriteDeviceLink(match.get(), 17, &spec, 0, 1, nullptr, 0), kStatusOk);
        cmsHPROFILE link = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(link, nullptr);
        cmsHTRANSFORM transform =
            cmsCreateTransform(link, TYPE_RGB_16, nullptr, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(transform, nullptr);
        // The two ends and two values between: 64 becomes 64 x 257 = 16448.
        for (uint16_t v : {0, 64, 128, 255}) {
            const uint16_t in[3] = {uint16_t(v * 257), uint16_t(v * 257), uint16_t(v * 257)};
            uint16_t out[3] = {};
            cmsDoTransform(transform, in, out, 1);
            for (int k = 0; k < 3; ++k) {
                // Within the chain's own few words of v x 257; never on a
                // scale that ends short of 65535.
                EXPECT_NEAR(out[k], v * 257, 16) << v << " " << k;
                // The word v x 257 has v in its low byte as well, so at 64 the result may fall by
                // 64 words before the high byte changes. At 255 any word from 65280 up would pass
                // here, and it is the check above that demands a full scale near 65535.
                EXPECT_EQ(out[k] >> 8, v) << k;
            }
        }
        cmsDeleteTransform(transform);
        cmsCloseProfile(link);
    }
}

#endif
