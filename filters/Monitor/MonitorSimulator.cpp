// The monitor model, step by step: gamma ramp, controls, crosstalk,
// primaries or profile, luminance, black level, noise, wanted colour type.
#include "filters/Monitor/MonitorSimulator.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorDeviceFormulas.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/Numerics/Arithmetic/NumRandom.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Engine/IccMatch.h"
#include "ui/Dialogs/GuiSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Turns an RGB drive value into the colour a modelled screen would show, and keeps the model's
// settings in a property list. Simulate works on local copies and leaves the settings alone; it
// draws on two held resources, the card ramp, which CardRamp reads at first use, and the profile
// transform, which PrepareProfile makes. Load drops the ramp and, with the profile in use, remakes
// the transform, so both follow the settings just read. The destructor releases both.
constexpr double kDefaultMatrix[3][3] = {
    {0.45293218, 0.35951045, 0.18755737},
    {0.2219, 0.7068, 0.0713},
    {0.01852792, 0.11903553, 0.86243655},
};
// With Y at 100 and the default luminance of 100, the scale in Simulate is 100 / 100 = 1.
constexpr double kD50[3] = {96.42, 100.0, 82.49};
constexpr uint16_t kAbsoluteColorimetric = 3;
const char* const kGainKeys[3] = {"Red", "Green", "Blue"};
const char* const kWhiteKeys[3] = {"WhiteX", "WhiteY", "WhiteZ"};
const char* const kBlackKeys[3] = {"BlackX", "BlackY", "BlackZ"};

double Clamp255(double v) { return std::clamp(v, 0.0, 255.0); }

// The factor of a gain control: 50 is neutral; above it the control is
// four times gentler than below (100 gives 1.3, 0 gives 0).
double GainFactor(int32_t gain)
{
    double f = gain * 0.02;
    // Scaling only the part above 1 makes the two branches meet at 50 without a jump: 25 gives
    // 0.5, and 75 gives (1.5 - 1) * 0.3 + 1 = 1.15.
    if (gain > 50) f = (f - 1.0) * 0.3 + 1.0;
    return f;
}

// Row and column count from 0, so the red share of Z is stored as Matrix20. Saved settings depend
// on this spelling.
std::string Key(const char* prefix, int row, int column)
{
    char key[32];
    std::snprintf(key, sizeof key, "%s%d%d", prefix, row, column);
    return key;
}

void SaveMatrix(PropertyList* list, const char* prefix, const double (&m)[3][3])
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            PListSetReal(list, Key(prefix, row, column).c_str(), m[row][column]);
}

// The held entry is passed as the default, so a key absent from the list leaves that entry as it
// was.
void LoadMatrix(const PropertyList* list, const char* prefix, double (&m)[3][3])
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m[row][column] = PListGetReal(list, Key(prefix, row, column).c_str(), m[row][column]);
}

// A ramp a card can hold never falls. One that falls somewhere would scramble
// the colours, and one that is zero throughout (as a virtual display reports)
// would turn every colour black; a single channel turned off is a setting.
bool IsCardRamp(const GammaRamp& ramp)
{
    // Shared by the three channels: one entry above zero anywhere is enough. Equal neighbours
    // pass, so 0, 0, 5, 5 is accepted and 0, 5, 4 is not.
    bool lit = false;
    for (int32_t channel = 0; channel < 3; ++channel) {
        for (int32_t i = 0; i < ramp.count; ++i) {
            const uint16_t entry = GammaRampGetEntry(&ramp, channel, i);
            if (i > 0 && entry < GammaRampGetEntry(&ramp, channel, i - 1)) return false;
            lit = lit || entry != 0;
        }
    }
    return lit;
}

} // namespace

// The answer points into path itself and lasts only as long as that buffer. icc/a.icm gives a.icm;
// a path that ends in a separator gives an empty name.
const char* MonitorProfileFileName(const char* path)
{
    if (path == nullptr) return "";
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

TMonitorSimulator::TMonitorSimulator()
{
    std::memcpy(matrix, kDefaultMatrix, sizeof matrix);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) couple[row][column] = row == column ? 1.0 : 0.0;
    std::memcpy(white, kD50, sizeof white);
    // Lab 0, 0, 0 is XYZ 0, 0, 0.
    black[0] = black[1] = black[2] = 0.0;
}

TMonitorSimulator::~TMonitorSimulator()
{
    if (match_ != nullptr) IccFreeMatch(match_);
    GammaRampFree(ramp_);
}

const GammaRamp* TMonitorSimulator::CardRamp()
{
    if (ramp_ != nullptr) return ramp_;
    ramp_ = GammaRampNew(256);
    if (ramp_ == nullptr) return nullptr;
    GammaRamp* read = GammaRampNew(256);
    // The order of the tests matters: the ramp must exist before it is filled, and be filled
    // before IsCardRamp looks at it.
    rampIsIdentity_ = read == nullptr || GammaRampRead(read, 0) != kStatusOk || !IsCardRamp(*read);
    if (!rampIsIdentity_) std::swap(ramp_, read);
    GammaRampFree(read);
    return ramp_;
}

bool TMonitorSimulator::CardRampIsIdentity()
{
    // The flag means something only once the ramp has been fetched, hence the call before it is
    // read.
    CardRamp();
    return rampIsIdentity_;
}

void TMonitorSimulator::ForgetCardRamp()
{
    GammaRampFree(ramp_);
    ramp_ = nullptr;
    rampIsIdentity_ = false;
}

StatusCode TMonitorSimulator::Simulate(const double* rgb, ColorDataType type, ColorValue* out)
{
    if (rgb == nullptr || out == nullptr) return kStatusIllegalArgument;
    double v[3] = {rgb[0], rgb[1], rgb[2]};
    if (useGamma) {
        const GammaRamp* ramp = CardRamp();
        if (ramp == nullptr) return kStatusOutOfMemory;
        const StatusCode status = ApplyRgbCurves(v, ramp, rgb);
        if (status != kStatusOk) return status;
    }

    const double b = brightness - 50, k = contrast - 50;
    // Contrast scales and brightness shifts, then the gain multiplies both. A drive of 100 with
    // contrast 100, brightness 60 and gain 50 gives 100 + 100 * 50 / 255 + 10, about 129.6.
    // Clamping comes last, so an intermediate sum may leave the range.
    for (int c = 0; c < 3; ++c) v[c] = Clamp255(GainFactor(gain[c]) * (v[c] + v[c] * k / 255.0 + b));

    double mixed[3];
    for (int row = 0; row < 3; ++row)
        mixed[row] = Clamp255(couple[row][0] * v[0] + couple[row][1] * v[1] + couple[row][2] * v[2]);

    double xyz[3] = {};
    double whiteY = white[1];
    // With the profile switched on but no transform held, the primaries are used instead.
    if (useProfile && match_ != nullptr) {
        double in[kColorValueChannels] = {mixed[0], mixed[1], mixed[2]};
        double values[kColorValueChannels] = {};
        StatusCode status = IccApplyMatchToValues(match_, in, values);
        if (status != kStatusOk) return status;
        std::copy_n(values, 3, xyz);
        // The profile's own white, full drive on all channels, takes the place of the white
        // setting, so that full drive lands on the wanted luminance, before black level and noise.
        const double full[kColorValueChannels] = {255.0, 255.0, 255.0};
        status = IccApplyMatchToValues(match_, full, values);
        if (status != kStatusOk) return status;
        whiteY = values[1];
    } else {
        const double gamma[3] = {2.0, 2.0, 2.0};
        ColorRGBToXYZ(mixed, &matrix[0][0], gamma, white, xyz);
    }
    // A white without luminance cannot be scaled to one.
    if (!(whiteY > 0.0)) return kStatusIllegalArgument;

    const double scale = luminance / whiteY;
    // One draw per colour, whatever the amplitude, so that the sequence does
    // not depend on it.
    const double d = (NumRandomNext() / static_cast<double>(kNumRandomMax) - 0.5) * noise;
    // The same d goes to X, Y and Z. A quotient from 0 to 1 gives d from -noise / 2 to noise / 2,
    // so an amplitude of 2 moves each by at most 1.
    for (int c = 0; c < 3; ++c) xyz[c] = xyz[c] * scale + black[c] + d;

    double result[kColorValueChannels] = {};
    const StatusCode status = ColorConvertCIE(kColorXYZ, xyz, type, result);
    if (status != kStatusOk) return status;
    std::copy_n(result, kColorValueChannels, out->values);
    out->type = type;
    return kStatusOk;
}

StatusCode TMonitorSimulator::Save(PropertyList* list)
{
    if (list == nullptr) return kStatusIllegalArgument;
    SaveMatrix(list, "Matrix", matrix);
    SaveMatrix(list, "CoupleMatrix", couple);
    for (int i = 0; i < 3; ++i) {
        PListSetReal(list, kWhiteKeys[i], white[i]);
        PListSetReal(list, kBlackKeys[i], black[i]);
        PListSetInt(list, kGainKeys[i], gain[i]);
    }
    PListSetReal(list, "Random", noise);
    PListSetReal(list, "Luminance", luminance);
    PListSetInt(list, "Brightness", brightness);
    PListSetInt(list, "Contrast", contrast);
    PListSetBool(list, "UseGamma", useGamma);
    PListSetBool(list, "UseICCProfile", useProfile);
    return PListSetString(list, "ICCProfile", profile);
}

StatusCode TMonitorSimulator::Load(const PropertyList* list)
{
    if (list == nullptr) return kStatusIllegalArgument;
    LoadMatrix(list, "Matrix", matrix);
    LoadMatrix(list, "CoupleMatrix", couple);
    for (int i = 0; i < 3; ++i) {
        white[i] = PListGetReal(list, kWhiteKeys[i], white[i]);
        black[i] = PListGetReal(list, kBlackKeys[i], black[i]);
        gain[i] = PListGetInt(list, kGainKeys[i], gain[i]);
    }
    noise = PListGetReal(list, "Random", noise);
    luminance = PListGetReal(list, "Luminance", luminance);
    brightness = PListGetInt(list, "Brightness", brightness);
    contrast = PListGetInt(list, "Contrast", contrast);
    useGamma = PListGetBool(list, "UseGamma", useGamma) != 0;
    // The next use then reads the card afresh, which picks up a ramp changed since the last read.
    ForgetCardRamp();
    useProfile = PListGetBool(list, "UseICCProfile", useProfile) != 0;
    // The default must be a separate copy, because the call writes into the very buffer that holds
    // the current path.
    const std::string current = profile;
    PListCopyString(list, "ICCProfile", profile, sizeof profile, current.c_str());
    if (!useProfile) return kStatusOk;
    return PrepareProfile();
}

StatusCode TMonitorSimulator::PrepareProfile()
{
    if (!useProfile) return kStatusOk;
    if (match_ != nullptr) IccFreeMatch(match_);
    match_ = IccNewMatch();
    if (match_ == nullptr) return kStatusOutOfMemory;
    FileSpec spec;
    StatusCode status = PathSet(&spec, profile);
    const uint16_t intent = kAbsoluteColorimetric;
    if (status == kStatusOk) status = IccLinkProfileFiles(match_, kColorRGB, kColorXYZ, 1, &spec, &intent);
    // Clearing the pointer sends Simulate back to the primaries and keeps the destructor from
    // freeing the transform a second time.
    if (status != kStatusOk) {
        IccFreeMatch(match_);
        match_ = nullptr;
    }
    return status;
}
