// Profiles with one tag whose type signature is damaged in the file (its
// first letter changed, so that 'XYZ ' reads 'QYZ '): the container leaves a
// type it does not know in file byte order, so no engine may read such a tag
// as the type it expects. Every engine kind of the front end and the profile
// statistics refuse each such profile, for every tag an engine reads, with
// the file-format error (a tone curve with 20003, as a curve of an unknown
// type is answered); the same profiles undamaged still build.
// Profiles whose container is damaged (a header size beyond the file, a file
// cut short, a tag lying past the end or reaching into the header) are
// refused alike: by the own engine and the statistics as the container
// refuses them, by the engines that read profiles their own way with the
// file-format error, never converted with a table they put in its place.
#include "tests/icc/IccLcmsCompare.h"
#include "tests/icc/IccStageTestSupport.h"

#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "icc/Profile/IccProfileStatistics.h"
#include "icc/Profile/IccStatus.h"
#include "icc/Transforms/IccDataSetTransfer.h"
#include "icc/Transforms/IccTrafo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kDamageSrgb = "/usr/share/color/icc/sRGB.icc";

// The tags some engine reads, and what refuses each of them when damaged.
struct ReadTag {
    char name[5];
    StatusCode refusal;
    int intent;        // the intent whose chain reads it
    bool readForward;  // read when the profile is the chain's source
    bool readInverse;  // read when it is the destination
};
const ReadTag kReadTags[] = {
    {"rXYZ", kStatusFileFormat, 0, true, true}, {"gXYZ", kStatusFileFormat, 0, true, true},
    {"bXYZ", kStatusFileFormat, 0, true, true}, {"wtpt", kStatusFileFormat, 0, true, true},
    {"chad", kStatusFileFormat, 0, true, true}, {"rTRC", kStatusIllegalArgument, 0, true, true},
    {"gTRC", kStatusIllegalArgument, 0, true, true}, {"bTRC", kStatusIllegalArgument, 0, true, true},
    {"A2B0", kStatusFileFormat, 0, true, false}, {"A2B1", kStatusFileFormat, 1, true, false},
    {"A2B2", kStatusFileFormat, 2, true, false}, {"B2A0", kStatusFileFormat, 0, false, true},
    {"B2A1", kStatusFileFormat, 1, false, true}, {"B2A2", kStatusFileFormat, 2, false, true},
};

std::vector<uint8_t> SfTag(const std::vector<double>& nine)
{
    BigEndianBytes bytes;
    bytes.Type("sf32");
    for (double v : nine) bytes.U32(uint32_t(int32_t(std::lround(v * 65536.0))));
    return bytes.Bytes();
}

// A matrix/TRC display profile with a gamma, a parametric and a sampled
// curve, a white and an adaptation matrix.
std::vector<uint8_t> BuiltRgbProfile()
{
    return StageProfile("mntr", "RGB ", "XYZ ", 0x02400000,
                        {{IccSig("rXYZ"), XYZTag(0.4361, 0.2225, 0.0139)},
                         {IccSig("gXYZ"), XYZTag(0.3851, 0.7169, 0.0971)},
                         {IccSig("bXYZ"), XYZTag(0.1431, 0.0606, 0.7141)},
                         {IccSig("rTRC"), CurvTag({0x0233})},
                         {IccSig("gTRC"), ParaTag(0, {2.2})},
                         {IccSig("bTRC"), RampCurv(16)},
                         {IccSig("wtpt"), XYZTag(0.9505, 1.0, 1.0890)},
                         {IccSig("chad"), SfTag({1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151,
                                                 0.7519})}});
}

// A CMYK printer profile with 'mft2' tables of a grid of 2 for all three
// intents both ways.
std::vector<uint8_t> BuiltCmykProfile()
{
    Mft2Spec toLab;
    toLab.inputs = 4;
    toLab.outputs = 3;
    for (int corner = 0; corner < 16; ++corner) {
        const uint16_t l = uint16_t(0xFF00 - (std::popcount(unsigned(corner)) * 0xFF00) / 4);
        toLab.clut.insert(toLab.clut.end(), {l, 0x8000, 0x8000});
    }
    Mft2Spec toCmyk;
    toCmyk.inputs = 3;
    toCmyk.outputs = 4;
    for (int corner = 0; corner < 8; ++corner) {
        const uint16_t k = corner & 4 ? 0 : 0xFFFF;
        toCmyk.clut.insert(toCmyk.clut.end(), {0, 0, 0, k});
    }
    std::vector<TestTag> tags = {{IccSig("wtpt"), XYZTag(0.9642, 1.0, 0.8249)}};
    for (IccSignature tag : {IccSig("A2B0"), IccSig("A2B1"), IccSig("A2B2")}) tags.push_back({tag, Mft2Tag(toLab)});
    for (IccSignature tag : {IccSig("B2A0"), IccSig("B2A1"), IccSig("B2A2")}) tags.push_back({tag, Mft2Tag(toCmyk)});
    return StageProfile("prtr", "CMYK", "Lab ", 0x02400000, tags);
}

struct DamageProfile {
    std::string name;
    std::vector<uint8_t> bytes;
    ColorDataType space;
};

// sRGB and FOGRA39 (also rewritten with version 4 tables) where they are
// there, and the two built profiles always.
std::vector<DamageProfile> DamageProfiles()
{
    std::vector<DamageProfile> profiles = {{"built RGB", BuiltRgbProfile(), kColorRGB},
                                           {"built CMYK", BuiltCmykProfile(), kColorCMYK}};
    if (const std::vector<uint8_t> srgb = ReadBytes(kDamageSrgb); !srgb.empty())
        profiles.push_back({"sRGB.icc", srgb, kColorRGB});
    if (const std::vector<uint8_t> fogra = Fogra39(); !fogra.empty()) {
        profiles.push_back({"FOGRA39", fogra, kColorCMYK});
        profiles.push_back({"FOGRA39 version 4", Version4Rewrite(fogra), kColorCMYK});
    }
    return profiles;
}

FileSpec MemorySpec(std::vector<uint8_t>& bytes)
{
    FileSpec spec;
    MemFileInitMemory(bytes.data(), uint32_t(bytes.size()), &spec);
    return spec;
}

struct DamageSetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using DamageSet = std::unique_ptr<ColorDataSet, DamageSetFree>;

const IccEngineKind kDamageEngines[] = {kIccEnginePrecalc, kIccEngineMatch, kIccEngineSystem,
                                        kIccEnginePluginOptimised, kIccEnginePluginFull};

// Builds a transform of every engine kind from the profile (at the front or
// at the end of a chain with the partner) and its statistics, and answers
// each build's status with what was built.
std::vector<std::pair<std::string, StatusCode>> BuildAll(std::vector<uint8_t> profile, ColorDataType space,
                                                         std::vector<uint8_t> partner, bool asSource, int intent)
{
    IccInstallDataSetMatchRunner();
    std::vector<std::pair<std::string, StatusCode>> results;
    const FileSpec profileSpec = MemorySpec(profile);
    const FileSpec partnerSpec = MemorySpec(partner);
    const FileSpec chain[2] = {asSource ? profileSpec : partnerSpec, asSource ? partnerSpec : profileSpec};
    const uint16_t intents[2] = {uint16_t(intent), uint16_t(intent)};
    for (IccEngineKind kind : kDamageEngines) {
        IccTrafo* trafo = nullptr;
        results.emplace_back("engine kind " + std::to_string(kind),
                             IccNewTrafo(kind, 0, 0, 2, chain, intents, 1, kIccTrafo16Bit, nullptr, &trafo));
        IccFreeTrafo(trafo);
    }
    // The statistics read the profile both ways: device to Lab, and Lab
    // through the device back to Lab.
    const DamageSet device(DataSetCreate(space, 3, 3));
    const double step = space == kColorRGB ? 127.5 : 50;
    for (int32_t i = 0; i < 3; ++i) {
        double values[kColorValueChannels] = {};
        for (int c = 0; c < ColorGetChannelCount(space); ++c) values[c] = (i + c) % 3 * step;
        DataSetSetColor(device.get(), i, values);
    }
    ColorDataSet *reference = nullptr, *sample = nullptr;
    results.emplace_back("statistics", IccProfileStatisticsSets(&profileSpec, device.get(), uint16_t(intent),
                                                                &reference, &sample));
    DataSetFree(reference);
    DataSetFree(sample);
    return results;
}

} // namespace

TEST(IccDamagedTagType, EveryEngineRefusesEveryReadTagOfAnotherType)
{
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    const std::vector<uint8_t> rgbPartner = BuiltRgbProfile(), cmykPartner = BuiltCmykProfile();
    for (const DamageProfile& profile : DamageProfiles()) {
        const std::vector<uint8_t>& partner = profile.space == kColorRGB ? cmykPartner : rgbPartner;
        int damaged = 0;
        for (const ReadTag& tag : kReadTags) {
            const std::vector<uint8_t> bytes = WithDamagedTagType(profile.bytes, IccSig(tag.name));
            if (bytes == profile.bytes) continue;
            ++damaged;
            for (bool asSource : {true, false}) {
                if (!(asSource ? tag.readForward : tag.readInverse)) continue;
                for (const auto& [build, status] : BuildAll(bytes, profile.space, partner, asSource, tag.intent))
                    EXPECT_EQ(status, tag.refusal) << profile.name << ", " << tag.name << " damaged, " << build
                                                   << (asSource ? " from it" : " to it");
            }
        }
        EXPECT_GE(damaged, 7) << profile.name;
    }
}

TEST(IccDamagedTagType, TheSameProfilesUndamagedBuild)
{
    const std::vector<uint8_t> rgbPartner = BuiltRgbProfile(), cmykPartner = BuiltCmykProfile();
    for (const DamageProfile& profile : DamageProfiles()) {
        const std::vector<uint8_t>& partner = profile.space == kColorRGB ? cmykPartner : rgbPartner;
        for (bool asSource : {true, false})
            for (int intent : {0, 1, 2})
                for (const auto& [build, status] : BuildAll(profile.bytes, profile.space, partner, asSource, intent))
                    EXPECT_EQ(status, kStatusOk) << profile.name << ", " << build << (asSource ? " from it" : " to it")
                                                 << ", intent " << intent;
    }
}

namespace {

// The damaged profiles' engines: those reading the profile their own way.
bool ReadsItsOwnWay(const std::string& build)
{
    return build == "engine kind " + std::to_string(kIccEngineSystem) ||
           build == "engine kind " + std::to_string(kIccEnginePluginOptimised) ||
           build == "engine kind " + std::to_string(kIccEnginePluginFull);
}

// The tag table entry of a tag: the byte of its offset, or 0 when it has none.
size_t DamageTagEntry(const std::vector<uint8_t>& file, IccSignature tag)
{
    const uint32_t count = file.size() >= 132 ? FileU32(file, 128) : 0;
    for (uint32_t i = 0; i < count && 144 + 12 * size_t(i) <= file.size(); ++i)
        if (FileU32(file, 132 + 12 * size_t(i)) == tag) return 136 + 12 * size_t(i);
    return 0;
}

void DamagePutU32(std::vector<uint8_t>& file, size_t at, uint32_t value)
{
    for (int k = 0; k < 4; ++k) file[at + size_t(k)] = uint8_t(value >> (24 - 8 * k));
}

struct ContainerDamage {
    const char* name;
    bool ofATag;                // else of the whole profile
    StatusCode containerStatus; // the container's refusal; 0: it opens, the tag's reader refuses
    std::function<void(std::vector<uint8_t>& file, size_t entry)> damage;
};

const ContainerDamage kContainerDamages[] = {
    {"header size beyond the file", false, kStatusProfileBadSize,
     [](std::vector<uint8_t>& file, size_t) { DamagePutU32(file, 0, uint32_t(file.size()) + 4); }},
    {"cut to half its length", false, kStatusProfileBadSize,
     [](std::vector<uint8_t>& file, size_t) { file.resize(file.size() / 2); }},
    {"offset past the end", true, kStatusProfileOffsetError,
     [](std::vector<uint8_t>& file, size_t entry) { DamagePutU32(file, entry, uint32_t(file.size()) + 4); }},
    {"size past the end", true, kStatusProfileOffsetError,
     [](std::vector<uint8_t>& file, size_t entry) {
         DamagePutU32(file, entry + 4, uint32_t(file.size()) - FileU32(file, entry) + 4);
     }},
    {"data in the header", true, 0, [](std::vector<uint8_t>& file, size_t entry) { DamagePutU32(file, entry, 64); }},
};

} // namespace

TEST(IccDamagedContainer, EveryEngineRefusesADamagedContainer)
{
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    const std::vector<uint8_t> rgbPartner = BuiltRgbProfile(), cmykPartner = BuiltCmykProfile();
    std::vector<DamageProfile> profiles = DamageProfiles();
    if (const std::vector<uint8_t> v4 = ReadBytes("/usr/share/color/icc/colord/sRGB.icc"); !v4.empty())
        profiles.push_back({"sRGB version 4", v4, kColorRGB});
    int builds = 0;
    for (const DamageProfile& profile : profiles) {
        const std::vector<uint8_t>& partner = profile.space == kColorRGB ? cmykPartner : rgbPartner;
        for (const ContainerDamage& damage : kContainerDamages) {
            // A damage of the whole profile once; a tag's for every tag an
            // engine reads, through the intent and direction that read it.
            const ReadTag whole = {"", kStatusOk, 0, true, true};
            std::vector<const ReadTag*> tags;
            if (!damage.ofATag) tags.push_back(&whole);
            for (const ReadTag& tag : kReadTags)
                if (damage.ofATag && DamageTagEntry(profile.bytes, IccSig(tag.name)) != 0) tags.push_back(&tag);
            for (const ReadTag* tag : tags) {
                std::vector<uint8_t> bytes = profile.bytes;
                damage.damage(bytes, damage.ofATag ? DamageTagEntry(bytes, IccSig(tag->name)) : 0);
                for (bool asSource : {true, false}) {
                    if (!(asSource ? tag->readForward : tag->readInverse)) continue;
                    for (const auto& [build, status] : BuildAll(bytes, profile.space, partner, asSource, tag->intent)) {
                        const StatusCode expected = damage.containerStatus == 0 ? tag->refusal
                                                    : ReadsItsOwnWay(build) ? StatusCode(kStatusFileFormat)
                                                                            : damage.containerStatus;
                        EXPECT_EQ(status, expected) << profile.name << ", " << damage.name << " " << tag->name
                                                    << ", " << build << (asSource ? " from it" : " to it");
                        ++builds;
                    }
                }
            }
        }
    }
    std::printf("[ info ] %d builds of damaged profiles\n", builds);
    EXPECT_GE(builds, 500);
}
