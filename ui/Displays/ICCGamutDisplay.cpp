// Gamut rings of dropped ICC profiles.
#include "ui/Displays/ICCGamutDisplay.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Profile/IccProfile.h"
#include "icc/Engine/IccStage.h"
#include "icc/Profile/IccTagWrite.h"

#include <cstdint>
#include <memory>

namespace {

// The ring's corners at t = 0..6: blue, cyan, green, yellow, red, magenta, blue.
constexpr double kRingR[7] = {0, 0, 0, 255, 255, 255, 0};
// Read column by column across the three arrays: corner 1 is (0, 255, 255), cyan. Corner 6 repeats
// corner 0, so the last segment runs back to the start.
constexpr double kRingG[7] = {0, 255, 255, 255, 0, 0, 0};
constexpr double kRingB[7] = {255, 255, 0, 0, 0, 255, 255};

constexpr uint16_t kAbsoluteColorimetric = 3;

// Each dropped file's key: the next number of this counter.
uintptr_t g_dropCounter = 0;

// The three deleters let unique_ptr release the library objects on each early return of
// IccGamutRing.
struct MatchFreer {
    void operator()(IccMatch* match) const { IccFreeMatch(match); }
};
struct SetFreer {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
struct ProfileFreer {
    void operator()(IccProfile* profile) const { IccFreeProfile(profile); }
};

bool IsRingSpace(ColorDataType space)
{
    return space == kColorRGB || space == kColorCMYK || space == ColorMakeTag('C', 'M', 'Y', ' ');
}

} // namespace

void GamutRingRGB(int32_t k, double* rgb)
{
    // Patch 5 gives t = 30/31 = 0.968, so i = 0 and f = 0.968: the colour is (0, 246.8, 255), just
    // short of cyan. The last patch, k = 30, has t = 5.81 and stops before blue, so the first
    // colour is not repeated.
    const double t = 6.0 * k / kGamutRingPatches;
    const int32_t i = static_cast<int32_t>(t);
    const double f = t - i;
    // The bound keeps j inside the seven corners should t reach 6, where f is 0 and the corner
    // itself results.
    const int32_t j = i < 6 ? i + 1 : 6;
    rgb[0] = kRingR[i] + f * (kRingR[j] - kRingR[i]);
    rgb[1] = kRingG[i] + f * (kRingG[j] - kRingG[i]);
    rgb[2] = kRingB[i] + f * (kRingB[j] - kRingB[i]);
}

StatusCode IccGamutRing(const FileSpec* profile, ColorDataSet** outRing, std::string* outLabel, double* outWhite,
                        bool* outHasWhite)
{
    // The outputs are checked before the profile because the next lines write to them; after any
    // later failure outRing is null and outHasWhite false.
    if (outRing == nullptr || outLabel == nullptr || outWhite == nullptr || outHasWhite == nullptr)
        return kStatusIllegalArgument;
    *outRing = nullptr;
    *outHasWhite = false;
    if (profile == nullptr) return kStatusIllegalArgument;
    ColorDataType space = 0;
    StatusCode status = IccGetProfileLabel(profile, outLabel, &space);
    if (status != kStatusOk) return status;
    if (!IsRingSpace(space)) return kStatusIllegalColorType;
    const std::unique_ptr<IccMatch, MatchFreer> match(IccNewMatch());
    std::unique_ptr<ColorDataSet, SetFreer> ring(DataSetCreate(kColorLab, kGamutRingPatches, 0));
    if (!match || !ring) return kStatusOutOfMemory;
    uint16_t intent = kAbsoluteColorimetric;
    status = IccLinkProfileFiles(match.get(), 0, kColorLab, 1, profile, &intent);
    if (status != kStatusOk) return status;
    for (int32_t k = 0; k < kGamutRingPatches; ++k) {
        // The ring is defined in RGB, so each patch is first converted to the profile's own device
        // space; only then can the match, linked from that profile to Lab, take it.
        ColorValue rgb{};
        GamutRingRGB(k, rgb.values);
        rgb.type = kColorRGB;
        ColorValue device{};
        status = ColorConvert(kColorRGB, rgb, space, device.values);
        if (status != kStatusOk) return status;
        device.type = space;
        double lab[kColorValueChannels] = {};
        status = IccApplyMatchToColor(match.get(), device, kColorLab, lab);
        if (status != kStatusOk) return status;
        status = DataSetSetColor(ring.get(), k, lab);
        if (status != kStatusOk) return status;
    }
    // The white is optional: if the profile cannot be opened here, or its tag is absent or
    // unreadable, the ring is still returned and outWhite stays unwritten.
    IccProfile* opened = nullptr;
    if (IccOpenProfile(&opened, profile) == kStatusOk) {
        const std::unique_ptr<IccProfile, ProfileFreer> holder(opened);
        bool exists = false;
        double white[3] = {};
        if (IccTagExists(opened, IccSig("wtpt"), &exists) == kStatusOk && exists &&
            IccReadXYZTag(IccSig("wtpt"), white, opened) == kStatusOk) {
            // A media white Y of 1.0 becomes 100.
            for (int c = 0; c < 3; ++c) outWhite[c] = white[c] * 100.0;
            *outHasWhite = true;
        }
    }
    *outRing = ring.release();
    // The caller now owns the ring and has to free it with DataSetFree.
    return kStatusOk;
}

StatusCode TICCGamutDisplay::OnInitDialog()
{
    const StatusCode status = TGamutDisplay::OnInitDialog();
    AcceptFiles(true);
    return status;
}

StatusCode TICCGamutDisplay::HandleDroppedFile(TKelEvent*, const char* path)
{
    // The number is taken before any check, so a failed drop uses one up too. Dropping the same
    // file twice gives two different keys.
    const uintptr_t key = ++g_dropCounter;
    if (path == nullptr) return kStatusIllegalArgument;
    FileSpec spec;
    StatusCode status = PathSet(&spec, path);
    if (status != kStatusOk) return status;
    ColorDataSet* ring = nullptr;
    std::string label;
    double white[3] = {};
    bool hasWhite = false;
    status = IccGamutRing(&spec, &ring, &label, white, &hasWhite);
    if (status != kStatusOk) return status;
    // The ring stays owned here and is freed on return, whether or not AddGamut succeeds.
    const std::unique_ptr<ColorDataSet, SetFreer> holder(ring);
    // The key is a plain number in pointer form, not the address of an object, and must not be
    // dereferenced.
    return AddGamut(ring, label.c_str(), reinterpret_cast<const void*>(key), hasWhite ? white : nullptr);
}
