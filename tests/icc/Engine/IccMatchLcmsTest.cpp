// Engine chains against LittleCMS 2 on pairs of real profiles: matrix/TRC
// and gray profiles, and LUT printer profiles both ways. The reference is
// LittleCMS without optimisation or cache, 16-bit in; differences are
// CIEDE2000 in Lab, device results first taken to Lab through the
// destination profile by LittleCMS. Each pair prints mean, 99th percentile
// and maximum, with LittleCMS's own optimised transform beside it.
#include "tests/icc/IccLcmsCompare.h"
#include "tests/icc/IccPackagedProfiles.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "icc/Engine/IccPrecalc.h"

#include <gtest/gtest.h>

#if VANTARIS_HAVE_LCMS2
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kIcc = "/usr/share/color/icc/";

struct Stats {
    double mean = 0, p99 = 0, max = 0;
};

// Takes its own copy because it sorts. An empty input gives zeros; 1000 differences put the 99th
// percentile at index 990.
Stats Summarise(std::vector<double> d)
{
    Stats s;
    if (d.empty()) return s;
    std::sort(d.begin(), d.end());
    for (double v : d) s.mean += v;
    s.mean /= double(d.size());
    s.p99 = d[std::min(d.size() - 1, size_t(double(d.size()) * 0.99))];
    s.max = d.back();
    return s;
}

// A profile by name: a packaged file, "FOGRA39", "FOGRA39v4", or empty for Lab.
std::vector<uint8_t> Load(const std::string& name)
{
    if (name == "FOGRA39") return Fogra39();
    if (name == "FOGRA39v4") {
        // An empty FOGRA39 is passed on as it is, so Version4Rewrite gets no empty buffer and
        // Compare can treat the profile as not installed.
        const std::vector<uint8_t> fogra = Fogra39();
        return fogra.empty() ? fogra : Version4Rewrite(fogra);
    }
    return ReadBytes(kIcc + name);
}

cmsUInt32Number LcmsFormat(cmsColorSpaceSignature space)
{
    // The format also fixes the channel counts in Compare, through T_CHANNELS. Any space not
    // listed is handled as three-channel RGB, so a profile of another kind needs its own case
    // here.
    switch (space) {
    case cmsSigGrayData: return TYPE_GRAY_16;
    case cmsSigCmykData: return TYPE_CMYK_16;
    case cmsSigLabData: return TYPE_Lab_16;
    default: return TYPE_RGB_16;
    }
}

// Device inputs: a grid (33 per RGB channel, 17 per CMYK channel, 4096 gray
// steps) and fixed-seed random values.
std::vector<uint16_t> Inputs(int channels)
{
    // With the 2000 random pixels added below this makes 6096 gray pixels, 35937 + 2000 = 37937
    // for RGB and 83521 + 2000 = 85521 for CMYK.
    const int steps = channels == 1 ? 4096 : channels == 3 ? 33 : 17;
    std::vector<uint16_t> in;
    size_t nodes = 1;
    for (int c = 0; c < channels; ++c) nodes *= size_t(steps);
    for (size_t m = 0; m < nodes; ++m) {
        // Reads the node number as digits in base steps, the last channel changing fastest. With
        // 33 steps and three channels, m = 34 has the digits 0, 1, 1 and gives the words 0, 2047,
        // 2047, as 65535 / 32 is cut to 2047.
        size_t rest = m;
        std::vector<uint16_t> node(channels);
        for (int c = channels - 1; c >= 0; --c) {
            node[c] = uint16_t((rest % steps) * 65535 / (steps - 1));
            rest /= steps;
        }
        in.insert(in.end(), node.begin(), node.end());
    }
    std::mt19937 random(23);
    std::uniform_int_distribution<int> word(0, 65535);
    for (int k = 0; k < 2000 * channels; ++k) in.push_back(uint16_t(word(random)));
    return in;
}

struct Pair {
    std::string source, dest; // empty dest: Lab
    int intent;
    // Limits the largest difference of the engine's chain; the precalculated transform has its own
    // limit in ComparePairs.
    double maxGate;           // < 0: reported only
    double meanGate = 0.3;
};

struct Comparison {
    Stats ours, precalc, lcmsDefault;
    // Set only when a profile could not be loaded. A pair that LittleCMS refuses is a test failure
    // instead.
    bool skipped = false;
    std::string why;
};

// Sends the same pixels through the engine's chain, its precalculated transform and LittleCMS's
// optimised transform, and measures each against LittleCMS's unoptimised one. Everything is
// brought to Lab first, so device values are judged by the colour they give and not by their
// numbers.
Comparison Compare(const Pair& pair)
{
    Comparison result;
    const std::vector<uint8_t> sourceBytes = Load(pair.source);
    const std::vector<uint8_t> destBytes = pair.dest.empty() ? std::vector<uint8_t>{} : Load(pair.dest);
    if (sourceBytes.empty() || (!pair.dest.empty() && destBytes.empty())) {
        result.skipped = true;
        result.why = "profile not installed";
        return result;
    }
    LcmsProfile src = LcmsOpen(sourceBytes);
    LcmsProfile dst(pair.dest.empty() ? cmsCreateLab4Profile(nullptr) : cmsOpenProfileFromMem(destBytes.data(),
                                                                                             cmsUInt32Number(destBytes.size())));
    LcmsProfile lab(cmsCreateLab4Profile(nullptr));
    const cmsColorSpaceSignature inSpace = cmsGetColorSpace(src.get());
    const cmsColorSpaceSignature outSpace = cmsGetColorSpace(dst.get());
    const cmsUInt32Number inFormat = LcmsFormat(inSpace), outFormat = LcmsFormat(outSpace);
    const int inChannels = int(T_CHANNELS(inFormat)), outChannels = int(T_CHANNELS(outFormat));
    const bool gray = inSpace == cmsSigGrayData;

    // Intent 4 is relative colorimetric with black-point compensation there.
    const cmsUInt32Number intent = pair.intent == 4 ? INTENT_RELATIVE_COLORIMETRIC : cmsUInt32Number(pair.intent);
    const cmsUInt32Number bpc = pair.intent == 4 ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
    cmsHTRANSFORM reference = cmsCreateTransform(src.get(), inFormat, dst.get(), outFormat, intent,
                                                 cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE | bpc);
    cmsHTRANSFORM optimised = cmsCreateTransform(src.get(), inFormat, dst.get(), outFormat, intent, bpc);
    // Always relative colorimetric, whatever the pair's intent, so that all results are read by
    // the same yardstick. A Lab destination needs no such transform and leaves this null.
    cmsHTRANSFORM toLab = pair.dest.empty() ? nullptr
                                            : cmsCreateTransform(dst.get(), outFormat, lab.get(), TYPE_Lab_DBL,
                                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    // The statistics returned here are all zero and would pass the gates in ComparePairs, so the
    // failure added here is what reports the pair.
    if (reference == nullptr || optimised == nullptr || (!pair.dest.empty() && toLab == nullptr)) {
        ADD_FAILURE() << "LittleCMS refused the pair";
        return result;
    }

    // Ours: the files linked as the front end does, pixel rows of 16 bits.
    std::vector<uint8_t> sourceCopy = sourceBytes, destCopy = destBytes;
    FileSpec specs[2];
    MemFileInitMemory(sourceCopy.data(), uint32_t(sourceCopy.size()), &specs[0]);
    if (!pair.dest.empty()) MemFileInitMemory(destCopy.data(), uint32_t(destCopy.size()), &specs[1]);
    std::unique_ptr<IccMatch, StatusCode (*)(IccMatch*)> match(IccNewMatch(), IccFreeMatch);
    const uint16_t intents[1] = {uint16_t(pair.intent)};
    // Toward Lab only the source profile is linked and the Lab space is named in the call;
    // specs[1] is then left unset and must not be counted.
    const int count = pair.dest.empty() ? 1 : 2;
    const StatusCode linked =
        IccLinkProfileFiles(match.get(), 0, pair.dest.empty() ? kColorLab : 0, count, specs, intents);
    EXPECT_EQ(linked, kStatusOk);

    const std::vector<uint16_t> in = Inputs(inChannels);
    const size_t pixels = in.size() / size_t(inChannels);
    // Only LittleCMS's input is turned round: gray word 0 goes to the engine as 0, no ink, and to
    // LittleCMS as 65535, white.
    std::vector<uint16_t> lcmsIn = in;
    if (gray)
        for (uint16_t& g : lcmsIn) g = uint16_t(65535 - g); // gray is ink-like in the engine
    // All outputs start as zeros. If linking or the precalculation fails, its array stays so, and
    // the large differences that follow come from the failure already recorded.
    std::vector<uint16_t> theirs(pixels * size_t(outChannels)), fast(theirs.size()), ours(theirs.size()),
        sampled(theirs.size());
    cmsDoTransform(reference, lcmsIn.data(), theirs.data(), cmsUInt32Number(pixels));
    cmsDoTransform(optimised, lcmsIn.data(), fast.data(), cmsUInt32Number(pixels));
    if (linked == kStatusOk) {
        EXPECT_EQ(IccApplyMatchPixels(match.get(), nullptr, in.data(), ours.data(), int32_t(pixels), inChannels,
                                      outChannels, 0, 0, 2),
                  kStatusOk);
    }

    // The precalculated transform as the front end builds it: quality 7,
    // 16-bit, curve-split mode.
    const uint32_t flags = IccSetPrecalcFlag(IccSetPrecalcFlag(0, 2, 1), 3, 7);
    const IccPrecalcParams params{};
    IccPrecalc* precalc = nullptr;
    EXPECT_EQ(IccNewPrecalcFromProfiles(0, pair.dest.empty() ? kColorLab : 0, count, specs, intents, flags, nullptr,
                                        nullptr, 1, &params, &precalc),
              kStatusOk);
    if (precalc != nullptr) {
        EXPECT_EQ(IccApplyPrecalc(precalc, int32_t(pixels), in.data(), sampled.data(), 0, 0, nullptr, nullptr),
                  kStatusOk);
        IccFreePrecalc(precalc);
    }

    // One conversion serves all four results, so no route gains from a different way back to Lab.
    // For a Lab destination the words are decoded directly, LittleCMS's too, which relies on both
    // sides using the same 16-bit Lab encoding. It uses toLab by reference, so the transforms are
    // deleted only after the last call.
    auto labOf = [&](const std::vector<uint16_t>& words) {
        std::vector<cmsCIELab> out(pixels);
        if (toLab != nullptr) {
            cmsDoTransform(toLab, words.data(), out.data(), cmsUInt32Number(pixels));
        } else {
            for (size_t p = 0; p < pixels; ++p) {
                double v[3];
                ColorDecode16Scaled(kColorLab, &words[3 * p], v);
                out[p] = {v[0], v[1], v[2]};
            }
        }
        return out;
    };
    const auto reference_lab = labOf(theirs), ours_lab = labOf(ours), fast_lab = labOf(fast),
               sampled_lab = labOf(sampled);
    std::vector<double> d(pixels), f(pixels), s(pixels);
    for (size_t p = 0; p < pixels; ++p) {
        d[p] = cmsCIE2000DeltaE(&ours_lab[p], &reference_lab[p], 1, 1, 1);
        s[p] = cmsCIE2000DeltaE(&sampled_lab[p], &reference_lab[p], 1, 1, 1);
        f[p] = cmsCIE2000DeltaE(&fast_lab[p], &reference_lab[p], 1, 1, 1);
    }
    result.ours = Summarise(d);
    result.precalc = Summarise(s);
    result.lcmsDefault = Summarise(f);
    cmsDeleteTransform(reference);
    cmsDeleteTransform(optimised);
    if (toLab != nullptr) cmsDeleteTransform(toLab);
    return result;
}

void ComparePairs(const std::vector<Pair>& pairs)
{
    // Silences LittleCMS's own messages; its failures are seen through the null transforms that
    // Compare checks.
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    for (const Pair& pair : pairs) {
        const std::string name = pair.source + " -> " + (pair.dest.empty() ? "Lab" : pair.dest) + ", intent " +
                                 std::to_string(pair.intent);
        SCOPED_TRACE(name);
        const Comparison c = Compare(pair);
        if (c.skipped) {
            std::printf("%-70s skipped: %s\n", name.c_str(), c.why.c_str());
            continue;
        }
        std::printf("%-62s dE00 mean / p99 / max: chain %.3f %.3f %.3f | precalculated %.3f %.3f %.3f | "
                    "LittleCMS default %.3f %.3f %.3f\n",
                    name.c_str(), c.ours.mean, c.ours.p99, c.ours.max, c.precalc.mean, c.precalc.p99, c.precalc.max,
                    c.lcmsDefault.mean, c.lcmsDefault.p99, c.lcmsDefault.max);
        // A negative gate skips the colour limits only. The status checks inside Compare still
        // count for these pairs.
        if (pair.maxGate < 0) continue;
        EXPECT_LE(c.ours.mean, pair.meanGate);
        EXPECT_LE(c.ours.max, pair.maxGate);
        // A larger meanGate loosens this limit along with the chain's, but one below 0.3 tightens
        // only the chain. The maximum stays at 2.0 for every gated pair, even where the chain must
        // keep within 0.2.
        EXPECT_LE(c.precalc.mean, std::max(pair.meanGate, 0.3));
        EXPECT_LE(c.precalc.max, 2.0);
    }
}

// The largest differences lie below L* 13, where the engine's XYZ words
// (1/65535 of 200) move a* and b* of a near-black by about 0.1.
TEST(IccMatchLcms, MatrixAndGrayChains)
{
    // A mean cannot exceed its maximum, so with 0.2 for the maximum the default mean gate of 0.3
    // adds nothing for the chain here; it still limits the precalculated transform.
    ComparePairs({{"compatibleWithAdobeRGB1998.icc", "sRGB.icc", 0, 0.2},
                  {"compatibleWithAdobeRGB1998.icc", "sRGB.icc", 1, 0.2},
                  {"sRGB.icc", "", 1, 0.2},
                  {"colord/ECI-RGBv2.icc", "", 1, 0.2},
                  {"colord/ProPhotoRGB.icc", "colord/AdobeRGB1998.icc", 1, 0.2},
                  {"Gray.icc", "", 1, 0.2},
                  {"ghostscript/default_gray.icc", "", 1, 0.2}});
}

// Printer profiles both ways, among them default_cmyk.icc's 8-bit inverse
// table and ps_cmyk.icc's 5-point XYZ grid (a version-4 profile whose
// colorimetric tags fall back to the perceptual ones).
TEST(IccMatchLcms, LookupTableChains)
{
    // Intents follow the ICC numbers: 0 perceptual, 1 relative colorimetric, 3 absolute
    // colorimetric; 4 is this test's relative colorimetric with black-point compensation. The last
    // three rows are printed without limits.
    ComparePairs({{"sRGB.icc", "ghostscript/default_cmyk.icc", 0, 1.5},
         {"sRGB.icc", "ghostscript/default_cmyk.icc", 1, 1.5},
         {"ghostscript/default_cmyk.icc", "sRGB.icc", 0, 1.5},
         {"ghostscript/default_cmyk.icc", "sRGB.icc", 1, 1.5},
         {"sRGB.icc", "FOGRA39", 0, 1.5},
         {"sRGB.icc", "FOGRA39", 1, 1.5},
         {"FOGRA39", "sRGB.icc", 0, 1.5},
         {"FOGRA39", "sRGB.icc", 1, 1.5},
         {"ghostscript/default_cmyk.icc", "FOGRA39", 1, 1.5},
         {"ghostscript/default_cmyk.icc", "FOGRA39", 3, 1.5},
         {"sRGB.icc", "ghostscript/ps_cmyk.icc", 1, 1.5},
         {"sRGB.icc", "FOGRA39v4", 1, 1.5},
         {"FOGRA39v4", "sRGB.icc", 1, 1.5},
         {"sRGB.icc", "ghostscript/ps_cmyk.icc", 0, -1},
         {"sRGB.icc", "FOGRA39", 4, -1},
         {"compatibleWithAdobeRGB1998.icc", "sRGB.icc", 3, -1}});
}

// The printer black point of the relative-colorimetric round trip of Lab
// black beside LittleCMS's two detections of it.
TEST(IccMatchLcms, PrinterBlackPoints)
{
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    for (const std::string name : {"ghostscript/default_cmyk.icc", "FOGRA39"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = Load(name);
        // A profile that is not installed is passed over without a message, so the test can
        // succeed having compared nothing.
        if (bytes.empty()) continue;
        FileSpec spec;
        MemFileInitMemory(bytes.data(), uint32_t(bytes.size()), &spec);
        IccProfile* profile = nullptr;
        ASSERT_EQ(IccOpenProfile(&profile, &spec), kStatusOk);
        double xyz[3], ours[3];
        EXPECT_EQ(IccGetProfileBlackPoint(profile, xyz), kStatusOk);
        // The black point is already in the local array, so the profile can go now, before the
        // assertions below, which leave the function when they fail.
        IccFreeProfile(profile);
        ColorConvertCIE(kColorXYZ, xyz, kColorLab, ours);
        LcmsProfile theirs = LcmsOpen(bytes);
        cmsCIEXYZ detected, destination;
        ASSERT_TRUE(cmsDetectBlackPoint(&detected, theirs.get(), INTENT_RELATIVE_COLORIMETRIC, 0));
        ASSERT_TRUE(cmsDetectDestinationBlackPoint(&destination, theirs.get(), INTENT_RELATIVE_COLORIMETRIC, 0));
        cmsCIELab detectedLab, destinationLab;
        cmsXYZ2Lab(nullptr, &detectedLab, &detected);
        cmsXYZ2Lab(nullptr, &destinationLab, &destination);
        std::printf("%s black point L*: ours %.3f, cmsDetectBlackPoint %.3f, cmsDetectDestinationBlackPoint %.3f\n",
                    name.c_str(), ours[0], detectedLab.L, destinationLab.L);
        // L* alone is compared, within 1.0, and only against the destination detection; the result
        // of cmsDetectBlackPoint is printed for information.
        EXPECT_NEAR(ours[0], destinationLab.L, 1.0);
    }
}

} // namespace
#endif
