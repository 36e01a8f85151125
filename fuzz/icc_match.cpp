// Fuzz target for engine chains: the input holds one or two profiles (a
// flag byte and a 16-bit split point first), which are linked under every
// intent with and without colour-space overrides; a few colours run through
// each chain in 8 and 16 bits, and one chain is precalculated at quality
// codes 0 and 1 and applied. The first profile is also swept for its tone
// curves by every method (and one outside them).
#include "FuzzProfileInput.h"
#include "icc/Engine/IccPrecalc.h"
#include "icc/Profile/DotGain.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct MatchFree {
    void operator()(IccMatch* match) const { IccFreeMatch(match); }
};

const uint16_t kColours[][kIccStageChannels] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535},
    {32768, 32896, 32896, 1000, 20000, 40000, 60000, 5, 65534, 12345},
};

void Convert(IccMatch* match)
{
    for (const auto& colour : kColours) {
        uint16_t out16[kIccStageChannels];
        uint8_t in8[kIccStageChannels], out8[kIccStageChannels];
        for (int i = 0; i < kIccStageChannels; ++i) in8[i] = uint8_t(colour[i] >> 8);
        IccApplyMatchPixels(match, nullptr, colour, out16, 1, kIccStageChannels, kIccStageChannels, 0, 0, 2);
        IccApplyMatchPixels(match, nullptr, in8, out8, 1, kIccStageChannels, kIccStageChannels, 0, 0, 1);
        double values[kIccStageChannels] = {50, 10, -20, 30, 40, 50, 60, 70, 80, 90}, result[kIccStageChannels];
        IccApplyMatchToValues(match, values, result);
    }
}

void Precalculate(IccMatch* match)
{
    for (uint32_t code : {0u, 1u}) {
        IccPrecalc* precalc = nullptr;
        if (IccNewPrecalc(match, IccSetPrecalcFlag(0, 3, code), &precalc) != kStatusOk) continue;
        uint8_t src[3 * kIccStageChannels] = {0, 128, 255, 7, 200, 13, 99, 255, 0, 1};
        uint8_t dst[3 * 16];
        IccApplyPrecalc(precalc, 2, src, dst, 0, 0, nullptr, nullptr);
        IccFreePrecalc(precalc);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const bool two = data[0] & 1;
    const size_t split = two ? (size_t(data[1]) << 8 | data[2]) : size - 3;
    if (split > size - 3) return 0;
    std::vector<uint8_t> first(data + 3, data + 3 + split), second(data + 3 + split, data + size);
    IccProfile* profiles[2] = {FuzzOpenProfile(first), two ? FuzzOpenProfile(second) : nullptr};
    const int count = two ? 2 : 1;
    if (profiles[0] != nullptr && (!two || profiles[1] != nullptr)) {
        const ColorDataType overrides[][2] = {{0, 0}, {kColorLab, kColorLab}, {kColorXYZ, 0}, {0, kColorLab},
                                              {IccSig("3CLR"), IccSig("4CLR")}};
        bool precalculated = false;
        for (uint16_t intent : {0, 1, 2, 3, 4, 1028, 0xFFFF}) {
            for (const auto& o : overrides) {
                std::unique_ptr<IccMatch, MatchFree> match(IccNewMatch());
                const uint16_t intents[2] = {intent, intent};
                if (IccLinkProfiles(match.get(), o[0], o[1], count, profiles, intents) != kStatusOk) continue;
                Convert(match.get());
                if (!precalculated && intent == 1) {
                    Precalculate(match.get());
                    precalculated = true;
                }
            }
        }
    }
    if (profiles[0] != nullptr) {
        for (int32_t method = 0; method <= 5; ++method) {
            GradationCurve curve{};
            CalcToneCurvesFromProfile(profiles[0], method, &curve);
        }
    }
    IccFreeProfile(profiles[0]);
    IccFreeProfile(profiles[1]);
    return 0;
}
