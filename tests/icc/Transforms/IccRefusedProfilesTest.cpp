// Profiles every engine refuses before it reads them: a header whose colour
// space or connection space is no colour space, or whose version is none of
// the ICC's, and a named pipe given as a profile, in each role of a chain
// (source, soft proof, destination). A damaged header must not convert under
// a space nobody knows (the own engine took ITULab with the space 'ZZZZ' and
// made channels "ZZZZ_1..3"; a CMYK profile with version bytes 0xFF moved
// its results by up to 7.9), and a pipe held every engine for ever.
#include "icc/Engine/IccMatch.h"
#include "icc/Profile/IccHeaderCheck.h"
#include "icc/Transforms/IccTrafo.h"

#include "support/NamedPipe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kRefusedIcc = "/usr/share/color/icc/";

std::vector<uint8_t> RefusedBytes(const std::string& name)
{
    std::ifstream in(kRefusedIcc + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The profile with four header bytes at offset replaced.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, const char (&four)[5])
{
    if (bytes.size() >= 128)
        for (size_t k = 0; k < 4; ++k) bytes[offset + k] = uint8_t(four[k]);
    return bytes;
}

struct RefusedEngine {
    IccEngineKind kind;
    const char* name;
};
const RefusedEngine kRefusedEngines[] = {{kIccEnginePrecalc, "own, precalculated"},
                                         {kIccEngineMatch, "own, stage by stage"},
                                         {kIccEngineSystem, "LittleCMS"},
                                         {kIccEnginePluginOptimised, "plug-in, optimised"},
                                         {kIccEnginePluginFull, "plug-in"}};

// The chain with the odd profile in one role: alone, as a soft proof
// between sRGB and sRGB, or as the destination of sRGB.
std::vector<FileSpec> ChainWith(const FileSpec& odd, const FileSpec& srgb, int role)
{
    switch (role) {
    case 0: return {odd};
    case 1: return {srgb, odd, srgb};
    default: return {srgb, odd};
    }
}
const char* const kRoles[] = {"source", "soft proof", "destination"};

} // namespace

TEST(IccRefusedProfiles, HeadersThatNameNoKnownSpaceOrVersion)
{
    const std::vector<uint8_t> itu = RefusedBytes("ITULab.icc"), cmyk = RefusedBytes("ghostscript/default_cmyk.icc");
    if (itu.empty() || cmyk.empty()) GTEST_SKIP() << "icc-profiles-free or libgs-common is not installed";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"ITULab.icc with the colour space 'ZZZZ'", Patched(itu, 16, "ZZZZ")},
        {"ITULab.icc with the connection space 'ZZZZ'", Patched(itu, 20, "ZZZZ")},
        {"default_cmyk.icc with version bytes 0xFF", Patched(cmyk, 8, "\xFF\xFF\xFF\xFF")},
        {"default_cmyk.icc of version 5", Patched(cmyk, 8, "\x05\x00\x00\x00")},
        {"default_cmyk.icc of version 0", Patched(cmyk, 8, "\x00\x00\x00\x00")},
    };
    std::vector<uint8_t> srgbBytes = RefusedBytes("sRGB.icc");
    FileSpec srgb;
    MemFileInitMemory(srgbBytes.data(), uint32_t(srgbBytes.size()), &srgb);
    for (Case& c : cases) {
        EXPECT_EQ(IccCheckStoredHeader(c.bytes.data(), uint32_t(c.bytes.size())), kIccHeaderRefused) << c.what;
        FileSpec odd;
        MemFileInitMemory(c.bytes.data(), uint32_t(c.bytes.size()), &odd);
        for (int role = 0; role < 3; ++role) {
            const std::vector<FileSpec> chain = ChainWith(odd, srgb, role);
            for (const RefusedEngine& engine : kRefusedEngines) {
                SCOPED_TRACE(std::string(c.what) + " as " + kRoles[role] + ", " + engine.name);
                IccTrafo* trafo = nullptr;
                const StatusCode status = IccNewTrafo(engine.kind, 0, 0, int16_t(chain.size()), chain.data(), nullptr,
                                                      1, kIccTrafo16Bit, nullptr, &trafo);
                EXPECT_NE(status, kStatusOk);
                EXPECT_EQ(trafo, nullptr);
                if (trafo != nullptr) IccFreeTrafo(trafo);
                // The own engine says why; LittleCMS refuses some of these
                // itself (5001), and the plug-in module's refusal reaches the
                // front end as 20003.
                if (engine.kind == kIccEngineMatch || engine.kind == kIccEnginePrecalc) {
                    EXPECT_EQ(status, kIccHeaderRefused);
                } else if (engine.kind == kIccEngineSystem) {
                    EXPECT_TRUE(status == kIccHeaderRefused || status == 5001) << status;
                }
            }
        }
    }
    // The unchanged profiles, and every space and version a profile may name.
    for (const std::vector<uint8_t>* bytes : {&itu, &cmyk, static_cast<const std::vector<uint8_t>*>(&srgbBytes)})
        EXPECT_EQ(IccCheckStoredHeader(bytes->data(), uint32_t(bytes->size())), kStatusOk);
    const char known[][5] = {"XYZ ", "Lab ", "Luv ", "YCbr", "Yxy ", "RGB ", "GRAY", "HSV ", "HLS ", "CMYK",
                             "CMY ", "2CLR", "9CLR", "ACLR", "FCLR", "MCH1", "MCH9", "MCHA", "MCHF"};
    for (const auto& space : known) EXPECT_TRUE(IccIsKnownColorSpace(IccSig(space))) << space;
    const char unknown[][5] = {"ZZZZ", "1CLR", "GCLR", "MCHG", "MCH0", "rgb ", "\0\0\0\0"};
    for (const auto& space : unknown) EXPECT_FALSE(IccIsKnownColorSpace(IccSig(space))) << space;
    for (uint32_t version : {0x02000000u, 0x02100000u, 0x02400000u, 0x04000000u, 0x04400000u})
        EXPECT_EQ(IccCheckHeaderNames(version, IccSig("CMYK"), IccSig("Lab ")), kStatusOk) << std::hex << version;
}

TEST(IccRefusedProfiles, ANamedPipeIsRefusedAtOnceInEveryRole)
{
    TempFolder folder;
    const NamedPipe pipe(folder.File("printer.icc"));
    FileSpec piped, srgb;
    ASSERT_EQ(PathSet(&piped, pipe.Path().c_str()), kStatusOk);
    ASSERT_EQ(PathSet(&srgb, (kRefusedIcc + "sRGB.icc").c_str()), kStatusOk);
    for (int role = 0; role < 3; ++role) {
        const std::vector<FileSpec> chain = ChainWith(piped, srgb, role);
        for (const RefusedEngine& engine : kRefusedEngines) {
            SCOPED_TRACE(std::string("a pipe as ") + kRoles[role] + ", " + engine.name);
            IccTrafo* trafo = nullptr;
            bool waited = false;
            const StatusCode status = pipe.Answer(
                [&] {
                    return IccNewTrafo(engine.kind, 0, 0, int16_t(chain.size()), chain.data(), nullptr, 1,
                                       kIccTrafo16Bit, nullptr, &trafo);
                },
                &waited);
            EXPECT_FALSE(waited) << "the engine waited on the pipe";
            EXPECT_NE(status, kStatusOk);
            EXPECT_EQ(trafo, nullptr);
            if (trafo != nullptr) IccFreeTrafo(trafo);
        }
    }
}
