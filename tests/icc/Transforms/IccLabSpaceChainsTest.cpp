// Chains through profiles whose device values are Lab or XYZ (ITU-encoded
// Lab, Ghostscript's Lab profile, an XYZ colour-space profile) in the own
// engine, beside LittleCMS. Such a profile in the middle of a chain (a soft
// proof) is entered from the connection space and left again from its
// device values; the own engine once took those values for the connection
// space and went on to the next profile, so sRGB proofed on ITULab.icc gave
// grey 128 as 98/130/184 and black as 0/2/49. The reference is LittleCMS in
// doubles, cut at the proof as the LittleCMS engine cuts it (its links take
// a profile's direction from the space before it).
#include "tests/icc/IccLcmsCompare.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "icc/Transforms/IccTrafo.h"

#include <gtest/gtest.h>

#if VANTARIS_HAVE_LCMS2
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kLabSpaceIcc = "/usr/share/color/icc/";

std::vector<uint8_t> LabSpaceBytes(const std::string& name)
{
    std::ifstream in(kLabSpaceIcc + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A colour-space profile whose device values are XYZ, of version 2: both
// tables an identity of XYZ words (curves, and a grid of two points per
// channel), and a D50 media white.
std::vector<uint8_t> XyzSpaceProfile()
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigColorSpaceClass);
    cmsSetColorSpace(profile, cmsSigXYZData);
    cmsSetPCS(profile, cmsSigXYZData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    const cmsUInt16Number corners[8 * 3] = {0,     0, 0, 0,     0, 65535, 0,     65535, 0, 0,     65535, 65535,
                                            65535, 0, 0, 65535, 0, 65535, 65535, 65535, 0, 65535, 65535, 65535};
    for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigBToA0Tag}) {
        cmsPipeline* identity = cmsPipelineAlloc(nullptr, 3, 3);
        cmsPipelineInsertStage(identity, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 3, 3, corners));
        cmsWriteTag(profile, tag, identity);
        cmsPipelineFree(identity);
    }
    const std::vector<uint8_t> bytes = LcmsSave(profile);
    cmsCloseProfile(profile);
    return bytes;
}

struct LabSpaceTrafoFreer {
    void operator()(IccTrafo* trafo) const { IccFreeTrafo(trafo); }
};

// 8-bit sRGB colours through the front end over the chain (memory specs).
std::vector<uint8_t> ThroughEngine(IccEngineKind kind, std::vector<std::vector<uint8_t>>& chain,
                                   ColorDataType destOverride, uint16_t intent, const std::vector<uint8_t>& rgb,
                                   int outChannels)
{
    std::vector<FileSpec> specs(chain.size());
    for (size_t i = 0; i < chain.size(); ++i) MemFileInitMemory(chain[i].data(), uint32_t(chain[i].size()), &specs[i]);
    const std::vector<uint16_t> intents(chain.size(), intent);
    IccTrafo* raw = nullptr;
    EXPECT_EQ(IccNewTrafo(kind, 0, destOverride, int16_t(specs.size()), specs.data(), intents.data(), 1,
                          kIccTrafo8Bit, nullptr, &raw),
              kStatusOk);
    const std::unique_ptr<IccTrafo, LabSpaceTrafoFreer> trafo(raw);
    std::vector<uint8_t> out(rgb.size() / 3 * size_t(outChannels));
    if (trafo != nullptr) {
        EXPECT_EQ(IccApplyTrafo(trafo.get(), int32_t(rgb.size() / 3), rgb.data(), out.data(), 0, 0, nullptr),
                  kStatusOk);
    }
    return out;
}

// The same colours through LittleCMS in doubles: pieces of the list, each a
// transform of its own, the device values of one the input of the next.
std::vector<double> ThroughLcms(const std::vector<std::vector<std::vector<uint8_t>>>& pieces, uint16_t intent,
                                const std::vector<uint8_t>& rgb)
{
    std::vector<double> values(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i) values[i] = rgb[i] / 255.0;
    cmsUInt32Number inFormat = TYPE_RGB_DBL;
    // Three channels all along: sRGB, Lab or XYZ.
    const cmsUInt32Number pixels = cmsUInt32Number(values.size() / 3);
    for (const std::vector<std::vector<uint8_t>>& piece : pieces) {
        std::vector<cmsHPROFILE> list;
        for (const std::vector<uint8_t>& bytes : piece)
            list.push_back(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
        const cmsColorSpaceSignature last = cmsGetColorSpace(list.back());
        const cmsUInt32Number outFormat =
            last == cmsSigLabData ? TYPE_Lab_DBL : last == cmsSigXYZData ? TYPE_XYZ_DBL : TYPE_RGB_DBL;
        cmsHTRANSFORM transform =
            cmsCreateMultiprofileTransform(list.data(), cmsUInt32Number(list.size()), inFormat, outFormat,
                                           intent == 4 ? 1 : intent,
                                           cmsFLAGS_NOOPTIMIZE | (intent == 4 ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0));
        EXPECT_NE(transform, nullptr);
        std::vector<double> next(values.size());
        if (transform != nullptr) {
            cmsDoTransform(transform, values.data(), next.data(), pixels);
            cmsDeleteTransform(transform);
        }
        for (cmsHPROFILE profile : list) cmsCloseProfile(profile);
        values = next;
        inFormat = outFormat;
    }
    return values;
}

// Greys, black, white and colours well inside every proof's encoding (ITU
// Lab holds a from -85 to 85 and b from -75 to 125), then colours from the
// whole cube, which the proofs may clip.
constexpr size_t kInsideColours = 7 + 40;
std::vector<uint8_t> SrgbColours()
{
    std::vector<uint8_t> rgb = {128, 128, 128, 0,   0,   0,   255, 255, 255, 40, 40,
                                40,  200, 200, 200, 150, 90,  80,  70,  110, 160};
    std::mt19937 random(117);
    for (int i = 0; i < 3 * 40; ++i) rgb.push_back(uint8_t(88 + random() % 80));
    for (int i = 0; i < 3 * 60; ++i) rgb.push_back(uint8_t(random()));
    return rgb;
}

} // namespace

// sRGB proofed on a Lab- or XYZ-space profile and back to sRGB, in every
// intent, in both of the own engine's kinds: the proof re-encodes the
// colours, so those inside its encoding come back (within a level of 8-bit
// rounding), and every colour, clipped or not, comes out as LittleCMS gives
// it. At absolute colorimetric LittleCMS takes the media white of a
// version-2 display profile (sRGB.icc) to be D50, the own engine takes its
// 'wtpt' (D65), so the colours the proof clips differ there by design.
TEST(IccLabSpaceChains, AProofThroughLabOrXyzDeviceValuesGivesTheSourceBack)
{
    std::vector<uint8_t> srgb = LabSpaceBytes("sRGB.icc"), itu = LabSpaceBytes("ITULab.icc"),
                         lab = LabSpaceBytes("ghostscript/lab.icc"), xyz = XyzSpaceProfile();
    if (srgb.empty() || itu.empty() || lab.empty())
        GTEST_SKIP() << "icc-profiles-free or libgs-common is not installed";
    const std::vector<uint8_t> colours = SrgbColours();
    struct Proof {
        const char* name;
        std::vector<uint8_t>* bytes;
    };
    for (const Proof& proof : {Proof{"ITULab.icc", &itu}, Proof{"lab.icc", &lab}, Proof{"an XYZ colour space", &xyz}}) {
        for (uint16_t intent : {0, 1, 2, 3, 4}) {
            std::vector<std::vector<uint8_t>> chain = {srgb, *proof.bytes, srgb};
            const std::vector<double> theirs =
                ThroughLcms({{srgb, *proof.bytes}, {*proof.bytes, srgb}}, intent, colours);
            for (IccEngineKind kind : {kIccEngineMatch, kIccEnginePrecalc}) {
                SCOPED_TRACE(std::string("sRGB > ") + proof.name + " > sRGB, intent " + std::to_string(intent) +
                             ", kind " + std::to_string(kind));
                const std::vector<uint8_t> ours = ThroughEngine(kind, chain, 0, intent, colours, 3);
                ASSERT_EQ(ours.size(), colours.size());
                int worstSource = 0, worstLcms = 0;
                for (size_t i = 0; i < colours.size(); ++i) {
                    if (i < 3 * kInsideColours)
                        worstSource = std::max(worstSource, std::abs(int(ours[i]) - int(colours[i])));
                    worstLcms = std::max(worstLcms, std::abs(int(ours[i]) - int(std::lround(theirs[i] * 255))));
                }
                std::printf("sRGB > %-20s > sRGB intent %u kind %d: grey 128 -> %d/%d/%d, black -> %d/%d/%d, "
                            "inside: worst %d levels from the source; all: %d from LittleCMS\n",
                            proof.name, intent, kind, ours[0], ours[1], ours[2], ours[3], ours[4], ours[5],
                            worstSource, worstLcms);
                for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(ours[i], colours[i], 1) << "grey and black, sample " << i;
                EXPECT_LE(worstSource, 2);
                if (intent != 3) {
                    EXPECT_LE(worstLcms, 3);
                }
            }
        }
    }
}
#endif
