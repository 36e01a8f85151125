// The perceptual black between profiles of ICC version 2 and version 4,
// through the transform front end's own engines (precalculated and stage by
// stage). Matrix/TRC and gray profiles have no perceptual table, so their
// black stays at zero in either version: a version-2 RGB profile to a
// version-4 one keeps black black, as LittleCMS does, and a version-4 matrix
// profile next to a version-2 printer table neither crushes nor lifts the
// dark shades. Chains whose black handling did not change give what they
// gave before.
#include "tests/icc/IccLcmsCompare.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "icc/Transforms/IccTrafo.h"

#include <gtest/gtest.h>

#if VANTARIS_HAVE_LCMS2
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kVersionBlackIcc = "/usr/share/color/icc/";

// The name a "@v4" name was rewritten from (below); other names as they are.
std::string VersionBlackOriginal(const std::string& name)
{
    const size_t at = name.rfind("@v4");
    return at == std::string::npos ? name : name.substr(0, at);
}

// A profile by name: a packaged file or "FOGRA39"; "@v4" after either is
// the same profile rewritten by LittleCMS as version 4 (the same colorants,
// curves and tables). Empty when not installed.
std::vector<uint8_t> VersionBlackProfile(const std::string& name)
{
    if (VersionBlackOriginal(name) != name) {
        const std::vector<uint8_t> original = VersionBlackProfile(VersionBlackOriginal(name));
        return original.empty() ? original : Version4Rewrite(original);
    }
    if (name == "FOGRA39") return Fogra39();
    return ReadBytes(kVersionBlackIcc + name);
}

struct VersionBlackTrafoFreer {
    void operator()(IccTrafo* trafo) const { IccFreeTrafo(trafo); }
};
using VersionBlackTrafo = std::unique_ptr<IccTrafo, VersionBlackTrafoFreer>;

// Two profiles' bytes and spaces.
struct VersionBlackPair {
    std::string names;
    std::vector<uint8_t> source, dest;
    ColorDataType sourceSpace = 0, destSpace = 0;
    int sourceChannels = 0, destChannels = 0;
    bool installed = false;
};

VersionBlackPair OpenVersionBlackPair(const std::string& source, const std::string& dest)
{
    VersionBlackPair pair;
    pair.names = source + " -> " + dest;
    pair.source = VersionBlackProfile(source);
    pair.dest = VersionBlackProfile(dest);
    if (pair.source.empty() || pair.dest.empty()) return pair;
    const LcmsProfile s = LcmsOpen(pair.source), d = LcmsOpen(pair.dest);
    if (s == nullptr || d == nullptr) return pair;
    pair.sourceSpace = ColorDataType(cmsGetColorSpace(s.get()));
    pair.destSpace = ColorDataType(cmsGetColorSpace(d.get()));
    pair.sourceChannels = ColorGetChannelCount(pair.sourceSpace);
    pair.destChannels = ColorGetChannelCount(pair.destSpace);
    pair.installed = true;
    return pair;
}

// Pixels through the front end: kind 1 (precalculated) or 4 (stage by
// stage), 8-bit samples (0..255 in the words) or 16-bit. count profiles of
// files, with the overrides. Gray is ink-like, as the front end has it.
std::vector<uint16_t> ConvertByEngine(IccEngineKind kind, ColorDataType sourceOverride, ColorDataType destOverride,
                                      std::vector<std::vector<uint8_t>> files, uint16_t intent, int16_t format,
                                      const std::vector<uint16_t>& in, int inChannels, int outChannels)
{
    FileSpec specs[2];
    for (size_t i = 0; i < files.size(); ++i) MemFileInitMemory(files[i].data(), uint32_t(files[i].size()), &specs[i]);
    const uint16_t intents[2] = {intent, intent};
    IccTrafo* raw = nullptr;
    EXPECT_EQ(IccNewTrafo(kind, sourceOverride, destOverride, int16_t(files.size()), specs, intents, 0, format,
                          nullptr, &raw),
              kStatusOk);
    const VersionBlackTrafo trafo(raw);
    const size_t pixels = in.size() / size_t(inChannels);
    std::vector<uint16_t> out(pixels * size_t(outChannels));
    if (trafo == nullptr) return out;
    if (format == kIccTrafo16Bit) {
        EXPECT_EQ(IccApplyTrafo(trafo.get(), int32_t(pixels), in.data(), out.data(), 0, 0, nullptr), kStatusOk);
        return out;
    }
    const std::vector<uint8_t> bytesIn(in.begin(), in.end());
    std::vector<uint8_t> bytesOut(out.size());
    EXPECT_EQ(IccApplyTrafo(trafo.get(), int32_t(pixels), bytesIn.data(), bytesOut.data(), 0, 0, nullptr), kStatusOk);
    return std::vector<uint16_t>(bytesOut.begin(), bytesOut.end());
}

// The pair through the front end.
std::vector<uint16_t> PairByEngine(const VersionBlackPair& pair, IccEngineKind kind, uint16_t intent, int16_t format,
                                   const std::vector<uint16_t>& in)
{
    return ConvertByEngine(kind, 0, 0, {pair.source, pair.dest}, intent, format, in, pair.sourceChannels,
                           pair.destChannels);
}

cmsUInt32Number VersionBlackLcmsFormat(ColorDataType space, bool sixteen)
{
    switch (space) {
    case kColorGray: return sixteen ? TYPE_GRAY_16 : TYPE_GRAY_8;
    case kColorCMYK: return sixteen ? TYPE_CMYK_16 : TYPE_CMYK_8;
    default: return sixteen ? TYPE_RGB_16 : TYPE_RGB_8;
    }
}

// LittleCMS reads gray as light, the engine as ink.
void FlipGrayForLcms(ColorDataType space, bool sixteen, std::vector<uint16_t>& samples)
{
    if (space != kColorGray) return;
    for (uint16_t& s : samples) s = uint16_t((sixteen ? 65535 : 255) - s);
}

// The pair through LittleCMS without optimisation, samples as ours are.
std::vector<uint16_t> PairByLcms(const VersionBlackPair& pair, uint16_t intent, bool sixteen,
                                 std::vector<uint16_t> in)
{
    const LcmsProfile s = LcmsOpen(pair.source), d = LcmsOpen(pair.dest);
    const LcmsTransform transform(cmsCreateTransform(s.get(), VersionBlackLcmsFormat(pair.sourceSpace, sixteen),
                                                        d.get(), VersionBlackLcmsFormat(pair.destSpace, sixteen),
                                                        intent, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
    const size_t pixels = in.size() / size_t(pair.sourceChannels);
    std::vector<uint16_t> out(pixels * size_t(pair.destChannels));
    if (transform == nullptr) {
        ADD_FAILURE() << "LittleCMS refused " << pair.names;
        return out;
    }
    FlipGrayForLcms(pair.sourceSpace, sixteen, in);
    if (sixteen) {
        cmsDoTransform(transform.get(), in.data(), out.data(), cmsUInt32Number(pixels));
    } else {
        const std::vector<uint8_t> bytesIn(in.begin(), in.end());
        std::vector<uint8_t> bytesOut(out.size());
        cmsDoTransform(transform.get(), bytesIn.data(), bytesOut.data(), cmsUInt32Number(pixels));
        out.assign(bytesOut.begin(), bytesOut.end());
    }
    FlipGrayForLcms(pair.destSpace, sixteen, out);
    return out;
}

// 16-bit colours of a profile's space (engine polarity) to Lab, relative
// colorimetric through LittleCMS.
std::vector<cmsCIELab> ProfileLab(const std::vector<uint8_t>& profile, ColorDataType space,
                                  std::vector<uint16_t> words)
{
    const LcmsProfile p = LcmsOpen(profile), lab(cmsCreateLab4Profile(nullptr));
    const LcmsTransform toLab(cmsCreateTransform(p.get(), VersionBlackLcmsFormat(space, true), lab.get(),
                                                    TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                                    cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
    std::vector<cmsCIELab> out(words.size() / size_t(ColorGetChannelCount(space)));
    FlipGrayForLcms(space, true, words);
    if (toLab != nullptr) cmsDoTransform(toLab.get(), words.data(), out.data(), cmsUInt32Number(out.size()));
    return out;
}

std::vector<cmsCIELab> DestinationLab(const VersionBlackPair& pair, const std::vector<uint16_t>& words)
{
    return ProfileLab(pair.dest, pair.destSpace, words);
}

// A dark ramp of the source space in engine polarity from its black up,
// on the 0..255 scale or the 0..65535 scale: RGB neutrals and dark browns to
// a quarter, gray the same, CMYK from a heavy four-colour black towards a
// dark grey.
std::vector<uint16_t> DarkRampOf(ColorDataType space, bool sixteen)
{
    const int steps = sixteen ? 257 : 65;
    const double top = sixteen ? 16448.0 : 64.0, full = sixteen ? 65535.0 : 255.0;
    std::vector<uint16_t> ramp;
    for (int k = 0; k < steps; ++k) {
        const double v = top * k / (steps - 1);
        const auto at = [](double x) { return uint16_t(std::lround(x)); };
        switch (space) {
        case kColorGray: ramp.push_back(at(full - v)); break;
        case kColorCMYK:
            for (double ink : {1.0, 0.9, 0.9, 1.0}) ramp.push_back(at(ink * (full - 2.0 * v)));
            break;
        default:
            for (double share : {1.0, 1.0, 1.0}) ramp.push_back(at(share * v));
            for (double share : {1.0, 0.6, 0.3}) ramp.push_back(at(share * v));
        }
    }
    return ramp;
}

struct VersionBlackEngine {
    IccEngineKind kind;
    const char* name;
};
const VersionBlackEngine kVersionBlackEngines[] = {{kIccEnginePrecalc, "precalculated"},
                                                   {kIccEngineMatch, "stage by stage"}};
const uint16_t kVersionBlackIntents[] = {0, 2}; // perceptual, saturation

} // namespace

// Matrix/TRC and gray profiles of different versions, perceptual and
// saturation, on dark ramps: both engines within 3 levels of LittleCMS at 8
// bits (the precalculated table outside its grid cell next to black, see
// below) and within the engine's 16-bit gate (CIEDE2000 mean 0.3, max 1.5).
// sRGB.icc, Gray.icc, sgray.icc and Gray-CIE_L.icc are version 2 (the last
// connects in Lab), colord's profiles and ps_gray.icc version 4.
TEST(IccVersionBlack, MatrixAndGrayProfilesKeepBlackAcrossVersions)
{
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    const char* const pairs[][2] = {
        {"sRGB.icc", "colord/AdobeRGB1998.icc"},
        {"colord/AdobeRGB1998.icc", "sRGB.icc"},
        {"ghostscript/sgray.icc", "colord/AdobeRGB1998.icc"},
        {"colord/AdobeRGB1998.icc", "Gray.icc"},
        {"ghostscript/sgray.icc@v4", "sRGB.icc"},
        {"sRGB.icc", "ghostscript/ps_gray.icc"},
        {"Gray-CIE_L.icc", "colord/sRGB.icc"},
        {"colord/sRGB.icc", "Gray-CIE_L.icc"},
    };
    for (const auto& names : pairs) {
        const VersionBlackPair pair = OpenVersionBlackPair(names[0], names[1]);
        if (!pair.installed) {
            std::printf("%s skipped: not installed\n", pair.names.c_str());
            continue;
        }
        const std::vector<uint16_t> bytes = DarkRampOf(pair.sourceSpace, false);
        const std::vector<uint16_t> words = DarkRampOf(pair.sourceSpace, true);
        for (uint16_t intent : kVersionBlackIntents) {
            const std::vector<uint16_t> theirBytes = PairByLcms(pair, intent, false, bytes);
            const std::vector<cmsCIELab> theirLab = DestinationLab(pair, PairByLcms(pair, intent, true, words));
            for (const VersionBlackEngine& engine : kVersionBlackEngines) {
                SCOPED_TRACE(pair.names + ", intent " + std::to_string(intent) + ", " + engine.name);
                const std::vector<uint16_t> ourBytes = PairByEngine(pair, engine.kind, intent, kIccTrafo8Bit, bytes);
                // The precalculated table interpolates its grid cell next to
                // black (the 7 levels nearest it) linearly where the
                // destination's curve rises steeply; the 16-bit gate below
                // covers those colours.
                const auto nextToBlack = [&](size_t p) {
                    if (engine.kind != kIccEnginePrecalc) return false;
                    for (int c = 0; c < pair.sourceChannels; ++c) {
                        const int level = bytes[p * size_t(pair.sourceChannels) + size_t(c)];
                        const int fromBlack = pair.sourceSpace == kColorGray ? 255 - level : level;
                        if (fromBlack > 0 && fromBlack < 8) return true;
                    }
                    return false;
                };
                int worst = 0;
                size_t worstAt = 0;
                for (size_t i = 0; i < ourBytes.size(); ++i) {
                    const int d = std::abs(int(ourBytes[i]) - int(theirBytes[i]));
                    if (d > worst && !nextToBlack(i / size_t(pair.destChannels))) worst = d, worstAt = i;
                }
                EXPECT_LE(worst, 3) << "colour " << worstAt / size_t(pair.destChannels) << " channel "
                                    << worstAt % size_t(pair.destChannels) << ": ours " << ourBytes[worstAt]
                                    << ", LittleCMS " << theirBytes[worstAt];
                const std::vector<cmsCIELab> ourLab =
                    DestinationLab(pair, PairByEngine(pair, engine.kind, intent, kIccTrafo16Bit, words));
                double sum = 0, max = 0;
                for (size_t p = 0; p < ourLab.size(); ++p) {
                    const double d = cmsCIE2000DeltaE(&ourLab[p], &theirLab[p], 1, 1, 1);
                    sum += d;
                    max = std::max(max, d);
                }
                std::printf("%-58s intent %d %-15s 8-bit worst %d, 16-bit dE00 mean %.3f max %.3f\n",
                            pair.names.c_str(), intent, engine.name, worst, sum / double(ourLab.size()), max);
                EXPECT_LE(sum / double(ourLab.size()), 0.3);
                EXPECT_LE(max, 1.5);
            }
        }
    }
}

// A version-4 matrix profile and the version-2 FOGRA39 printer table, both
// ways, perceptual and saturation. LittleCMS adds its own black-point
// compensation next to a version-4 profile, so shapes are compared, not
// values:
// - the input black lands where the destination puts the source's black:
//   the source's black through its profile alone into Lab, then from Lab
//   through the destination's alone (so RGB black becomes the printer's
//   black, and the printer's black the RGB of its lightness, not lifted);
// - lightness does not fall along the ramp (beyond the few hundredths by
//   which the printer table's flat black region wobbles);
// - no inputs more than half a unit of L* apart, which LittleCMS keeps
//   apart, share one output. (Closer ones may: the darkest levels of a
//   gamma-2.2 profile lie below one word of the engine's XYZ, Y 0.003.)
// And sRGB.icc rewritten as version 4 gives what sRGB.icc gives: these
// printer tables clip the shades below their own black, which hides most
// of a crush from the shapes, but not from the version-2 twin.
TEST(IccVersionBlack, Version4MatrixBesideVersion2TableKeepsItsShadows)
{
    if (Fogra39().empty()) GTEST_SKIP() << "the FOGRA39 profile was not built (colprof missing)";
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    const char* const pairs[][2] = {
        {"colord/AdobeRGB1998.icc", "FOGRA39"},
        {"FOGRA39", "colord/AdobeRGB1998.icc"},
        {"sRGB.icc@v4", "FOGRA39"},
        {"FOGRA39", "sRGB.icc@v4"},
        {"sRGB.icc@v4", "ghostscript/default_cmyk.icc"},
        {"ghostscript/default_cmyk.icc", "sRGB.icc@v4"},
    };
    for (const auto& names : pairs) {
        const VersionBlackPair pair = OpenVersionBlackPair(names[0], names[1]);
        ASSERT_TRUE(pair.installed) << pair.names;
        const std::vector<uint16_t> ramp = DarkRampOf(pair.sourceSpace, true);
        const int colours = pair.sourceSpace == kColorRGB ? 2 : 1;
        const size_t steps = ramp.size() / size_t(pair.sourceChannels * colours);
        const std::vector<cmsCIELab> sourceLab = ProfileLab(pair.source, pair.sourceSpace, ramp);
        for (uint16_t intent : kVersionBlackIntents) {
            const std::vector<uint16_t> theirs = PairByLcms(pair, intent, true, ramp);
            const std::vector<uint16_t> black(ramp.begin(), ramp.begin() + pair.sourceChannels);
            const std::vector<uint16_t> blackLab = ConvertByEngine(
                kIccEngineMatch, 0, kColorLab, {pair.source}, intent, kIccTrafo16Bit, black, pair.sourceChannels, 3);
            const std::vector<cmsCIELab> expectedBlack =
                DestinationLab(pair, ConvertByEngine(kIccEngineMatch, kColorLab, 0, {pair.dest}, intent,
                                                     kIccTrafo16Bit, blackLab, 3, pair.destChannels));
            for (const VersionBlackEngine& engine : kVersionBlackEngines) {
                SCOPED_TRACE(pair.names + ", intent " + std::to_string(intent) + ", " + engine.name);
                const std::vector<uint16_t> ours = PairByEngine(pair, engine.kind, intent, kIccTrafo16Bit, ramp);
                const std::vector<cmsCIELab> lab = DestinationLab(pair, ours);
                const VersionBlackPair twin =
                    OpenVersionBlackPair(VersionBlackOriginal(names[0]), VersionBlackOriginal(names[1]));
                if (twin.names != pair.names) {
                    const std::vector<uint16_t> original =
                        PairByEngine(twin, engine.kind, intent, kIccTrafo16Bit, ramp);
                    int worst = 0;
                    for (size_t i = 0; i < ours.size(); ++i)
                        worst = std::max(worst, std::abs(int(ours[i]) - int(original[i])));
                    EXPECT_LE(worst, 2) << "the version-2 original differs by up to " << worst << " words";
                }
                EXPECT_LE(cmsCIE2000DeltaE(&lab[0], &expectedBlack[0], 1, 1, 1), 0.5)
                    << "black comes out at L* " << lab[0].L << ", the destination puts it at L* " << expectedBlack[0].L;
                for (int colour = 0; colour < colours; ++colour) {
                    const auto index = [&](size_t step) { return step * size_t(colours) + size_t(colour); };
                    const auto same = [&](const std::vector<uint16_t>& words, size_t a, size_t b) {
                        const auto first = words.begin() + std::ptrdiff_t(index(a)) * pair.destChannels;
                        return std::equal(first, first + pair.destChannels,
                                          words.begin() + std::ptrdiff_t(index(b)) * pair.destChannels);
                    };
                    size_t runStart = 0;
                    for (size_t step = 1; step <= steps; ++step) {
                        if (step < steps) {
                            EXPECT_GE(lab[index(step)].L, lab[index(step - 1)].L - 0.1)
                                << "colour " << colour << ": L* falls at step " << step;
                            if (same(ours, step, runStart)) continue;
                        }
                        // Steps runStart .. step - 1 share one output.
                        const double from = sourceLab[index(runStart)].L, to = sourceLab[index(step - 1)].L;
                        if (to - from > 0.5 && !same(theirs, runStart, step - 1))
                            ADD_FAILURE() << "colour " << colour << ": inputs from L* " << from << " to " << to
                                          << " (steps " << runStart << " to " << step - 1 << ") give one output";
                        runStart = step;
                    }
                }
            }
        }
    }
}

// Chains whose black handling did not change give what they gave before:
// version-2 profiles on both sides (matrix/TRC, gray and LUT), and LUT
// profiles of different versions (default_cmyk.icc is version 2,
// ps_cmyk.icc version 4). The words were recorded before matrix/TRC and
// gray profiles of version 4 were treated as those of version 2 are; two
// words of slack allow for rounding between compilers.
TEST(IccVersionBlack, Version2AndTablePairsAreUnchanged)
{
    const std::vector<uint16_t> rgb = {0, 0, 0, 2570, 2570, 2570, 8224, 6000, 3000, 40000, 20000, 10000};
    const std::vector<uint16_t> gray = {65535, 62965, 50000, 20000};
    const std::vector<uint16_t> cmyk = {65535, 65535, 65535, 65535, 0,     0,     0,     65535,
                                        52428, 45000, 45000, 60000, 20000, 40000, 10000, 0};
    struct Recorded {
        const char* source;
        const char* dest;
        uint16_t intent;
        IccEngineKind kind;
        std::vector<uint16_t> words;
    };
    const Recorded recorded[] = {
        {"sRGB.icc", "compatibleWithAdobeRGB1998.icc", 0, kIccEnginePrecalc,
         {0, 0, 0, 4697, 4658, 4691, 9044, 7603, 5196, 35400, 20283, 11674}},
        {"sRGB.icc", "compatibleWithAdobeRGB1998.icc", 0, kIccEngineMatch,
         {0, 0, 0, 4705, 4674, 4695, 9048, 7594, 5191, 35398, 20283, 11675}},
        {"sRGB.icc", "compatibleWithAdobeRGB1998.icc", 2, kIccEnginePrecalc,
         {0, 0, 0, 4697, 4658, 4691, 9045, 7603, 5187, 35400, 20283, 11674}},
        {"sRGB.icc", "compatibleWithAdobeRGB1998.icc", 2, kIccEngineMatch,
         {0, 0, 0, 4705, 4674, 4695, 9048, 7594, 5191, 35398, 20283, 11675}},
        {"Gray.icc", "sRGB.icc", 0, kIccEnginePrecalc,
         {0, 0, 0, 14100, 14108, 14100, 34326, 34330, 34327, 55800, 55798, 55799}},
        {"Gray.icc", "sRGB.icc", 0, kIccEngineMatch,
         {0, 0, 0, 14329, 14329, 14329, 34347, 34346, 34347, 55802, 55801, 55803}},
        {"Gray.icc", "sRGB.icc", 2, kIccEnginePrecalc,
         {0, 0, 0, 14100, 14108, 14100, 34326, 34330, 34327, 55800, 55798, 55799}},
        {"Gray.icc", "sRGB.icc", 2, kIccEngineMatch,
         {0, 0, 0, 14329, 14329, 14329, 34347, 34346, 34347, 55802, 55801, 55803}},
        {"sRGB.icc", "ghostscript/default_cmyk.icc", 0, kIccEnginePrecalc,
         {48906, 44549, 42829, 59019, 48632, 44539, 43047, 58779,
          43540, 43928, 46870, 55711, 17681, 52351, 65535, 15530}},
        {"sRGB.icc", "ghostscript/default_cmyk.icc", 0, kIccEngineMatch,
         {48906, 44550, 42829, 59019, 48592, 44553, 43028, 58753,
          43285, 43875, 47100, 55593, 17653, 52445, 65535, 15486}},
        {"sRGB.icc", "ghostscript/default_cmyk.icc", 2, kIccEnginePrecalc,
         {48893, 44557, 42822, 59013, 48629, 44536, 43048, 58778,
          43526, 43936, 46872, 55711, 17681, 52348, 65535, 15530}},
        {"sRGB.icc", "ghostscript/default_cmyk.icc", 2, kIccEngineMatch,
         {48893, 44557, 42822, 59013, 48606, 44534, 43068, 58748,
          43272, 43881, 47101, 55591, 17652, 52444, 65535, 15484}},
        {"ghostscript/default_cmyk.icc", "sRGB.icc", 0, kIccEnginePrecalc,
         {8257, 7898, 7858, 14158, 13593, 13714, 9810, 10161, 10153, 46871, 32099, 41631}},
        {"ghostscript/default_cmyk.icc", "sRGB.icc", 0, kIccEngineMatch,
         {8257, 7898, 7858, 14158, 13593, 13714, 9774, 10160, 10159, 46877, 32083, 41610}},
        {"ghostscript/default_cmyk.icc", "sRGB.icc", 2, kIccEnginePrecalc,
         {8288, 7888, 7859, 14158, 13593, 13714, 9811, 10160, 10153, 46873, 32098, 41633}},
        {"ghostscript/default_cmyk.icc", "sRGB.icc", 2, kIccEngineMatch,
         {8288, 7888, 7859, 14158, 13593, 13714, 9774, 10160, 10159, 46877, 32083, 41610}},
        {"ghostscript/default_cmyk.icc", "ghostscript/ps_cmyk.icc", 0, kIccEnginePrecalc,
         {64373, 64411, 64428, 0, 62857, 62947, 62951, 0,
          63983, 63948, 63949, 0, 39521, 51903, 42093, 0}},
        {"ghostscript/default_cmyk.icc", "ghostscript/ps_cmyk.icc", 0, kIccEngineMatch,
         {64373, 64411, 64428, 0, 62857, 62947, 62951, 0,
          63989, 63952, 63950, 0, 39553, 51950, 42161, 0}},
        {"ghostscript/default_cmyk.icc", "ghostscript/ps_cmyk.icc", 2, kIccEnginePrecalc,
         {64597, 64635, 64654, 0, 63077, 63167, 63172, 0,
          64207, 64170, 64172, 0, 39659, 52084, 42238, 0}},
        {"ghostscript/default_cmyk.icc", "ghostscript/ps_cmyk.icc", 2, kIccEngineMatch,
         {64597, 64635, 64654, 0, 63077, 63167, 63172, 0,
          64213, 64172, 64173, 0, 39692, 52131, 42309, 0}},
        {"ghostscript/ps_cmyk.icc", "ghostscript/default_cmyk.icc", 0, kIccEnginePrecalc,
         {48911, 44547, 42831, 59022, 48911, 44547, 42831, 59022,
          48911, 44547, 42831, 59022, 8282, 25588, 0, 0}},
        {"ghostscript/ps_cmyk.icc", "ghostscript/default_cmyk.icc", 0, kIccEngineMatch,
         {48911, 44548, 42831, 59022, 48911, 44548, 42831, 59022,
          48911, 44548, 42831, 59022, 8327, 25448, 0, 0}},
        {"ghostscript/ps_cmyk.icc", "ghostscript/default_cmyk.icc", 2, kIccEnginePrecalc,
         {48893, 44557, 42822, 59013, 48893, 44557, 42822, 59013,
          48893, 44557, 42822, 59013, 8236, 25423, 0, 0}},
        {"ghostscript/ps_cmyk.icc", "ghostscript/default_cmyk.icc", 2, kIccEngineMatch,
         {48893, 44557, 42822, 59013, 48893, 44557, 42822, 59013,
          48893, 44557, 42822, 59013, 8294, 25333, 0, 0}},
    };
    for (const Recorded& r : recorded) {
        const VersionBlackPair pair = OpenVersionBlackPair(r.source, r.dest);
        if (!pair.installed) {
            std::printf("%s skipped: not installed\n", pair.names.c_str());
            continue;
        }
        SCOPED_TRACE(pair.names + ", intent " + std::to_string(r.intent) + ", kind " + std::to_string(r.kind));
        const std::vector<uint16_t>& in = pair.sourceSpace == kColorGray   ? gray
                                          : pair.sourceSpace == kColorCMYK ? cmyk
                                                                           : rgb;
        const std::vector<uint16_t> out = PairByEngine(pair, r.kind, r.intent, kIccTrafo16Bit, in);
        ASSERT_EQ(out.size(), r.words.size());
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], r.words[i], 2) << "word " << i;
    }
}
#endif
