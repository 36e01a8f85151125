/*
 * Builds per-channel tone curves in a GradationCurve by two separate routes. The profile route
 * links the profile to XYZ, converts each channel's solid, sweeps 100 device values through the
 * link and reduces each XYZ to one tone number; except for plain density, the finished tables are
 * then rescaled to dot gain. The chart route picks out the single-channel patches, takes their
 * densities relative to the lowest step and turns them into printed dot area at eleven tone
 * values. The first route leaves its result in the base tables, the second in the control points
 * passed to Fit. A failure can leave the curve partly written.
 */
#include "icc/Profile/DotGain.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/CMetryComputeDensity.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"
#include "icc/Engine/IccMatch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// Other channels of a wedge step must be this close to zero.
constexpr double kWedgeZero = 1.2e-6;
// Steps closer than this in tone value count as one.
constexpr double kMergeDistance = 0.1;
// Densities are scaled by this in the tables; the normalisation undoes it.
constexpr double kDensityScale = 25;

// Deleter for the unique_ptr that holds the match, so that every early return of the sweep frees
// it.
struct MatchFree {
    void operator()(IccMatch* match) const { IccFreeMatch(match); }
};

double ChannelDensity(int32_t channel, const double* xyz)
{
    ColorValue value{};
    value.type = kColorXYZ;
    std::copy(xyz, xyz + 3, value.values);
    double densities[4] = {};
    ColorToDensity(kColorXYZ, value, DensityFilterSetDefault(), densities);
    return densities[std::clamp<int32_t>(channel, 0, 3)];
}

// Reduces one swept colour to a number that runs from paper to solid. The scale of 25 cancels in
// Normalise for the weighted distance, but stays in the result of kToneDensity.
double ToneValue(int32_t method, int32_t channel, const double* xyz, const double* solid)
{
    switch (method) {
    case kToneDensity:
    case kToneDensityDotGain:
        return ChannelDensity(channel, xyz) * kDensityScale;
    case kToneDotGain: {
        // The components the solid absorbs most weigh most, and the largest one drops out: a solid
        // of X 10, Y 20, Z 60 gives the weights 50, 40 and 0. The solid must therefore be known
        // before the sweep starts.
        const double m = std::max({solid[0], solid[1], solid[2]});
        return ((m - solid[1]) * xyz[1] + (m - solid[0]) * xyz[0] + (m - solid[2]) * xyz[2]) * kDensityScale;
    }
    default: {
        // The fourth channel reads Y, like the second; the clamp keeps the index inside the table.
        static const int kComponent[4] = {0, 1, 2, 1};
        return xyz[kComponent[std::clamp<int32_t>(channel, 0, 3)]];
    }
    }
}

// The table as dot gain over the nominal value; false for a flat table.
bool Normalise(double* table, bool density)
{
    // Both ends are copied first because the loop overwrites them. The factor 0.04 is 1 / 25 and
    // must change together with kDensityScale.
    const double paper = table[0], solid = table[kGradationBaseSize - 1];
    const double span = density ? 1 - std::pow(10.0, (paper - solid) * 0.04) : paper - solid;
    // Written as a negation so that a span that is not a number is refused along with one near
    // zero.
    if (!(std::fabs(span) > 1e-12)) return false;
    for (int k = 0; k < kGradationBaseSize; ++k) {
        // Entry k was swept at k / 99 of full ink, which is its nominal tone.
        const double nominal = 100.0 * k / (kGradationBaseSize - 1);
        // Murray-Davies for densities, a plain ratio otherwise. With paper 0, a solid of density
        // 1.5 (37.5 in the table) and entry 40 at density 0.3 (7.5), the area is 100 x 0.4988 /
        // 0.9684 = 51.5, and less the nominal 40.4 the gain is 11.1. Entries 0 and 99 come out as
        // 0.
        const double value = density ? 100 * (1 - std::pow(10.0, (paper - table[k]) * 0.04)) / span
                                     : (paper - table[k]) * 100 / span;
        table[k] = value - nominal;
    }
    return true;
}

// The density of a wedge step relative to the paper step.
StatusCode StepDensity(const ColorDataSet* measured, ColorDataType deviceSpace, int32_t channel, int32_t index,
                       int32_t paper, double* density)
{
    // In these spaces the channel number picks the density directly. Other spaces have no such
    // pairing, so the colour branch below takes the largest of the four densities instead.
    const bool ownIndex = deviceSpace == kColorCMY || deviceSpace == kColorCMYK || deviceSpace == kColorGray;
    if (DataSetGetColorSpace(measured) == kColorSpkt) {
        Spectrum step{}, white{};
        StatusCode status = DataSetGetValues(measured, index, step.data());
        if (status == kStatusOk) status = DataSetGetValues(measured, paper, white.data());
        if (status != kStatusOk) return status;
        return CMetryComputeDensity(&step, &white, DensityFilterSetDefault(),
                                    ownIndex ? std::min(channel, 3) : int32_t(kCMetryDensitySpectralMax), density);
    }
    // Without spectra: the status densities of the colours, paper subtracted.
    double d[2][4] = {};
    // Step and paper go through the same conversion, so for the paper patch itself the difference
    // is 0. Without an own index the two maxima are found separately and may come from different
    // filters: a step of 0.2, 1.3, 0.4, 0.5 on a paper of 0.05, 0.04, 0.06, 0.05 gives 1.3 - 0.06
    // = 1.24.
    const int32_t patches[2] = {index, paper};
    for (int i = 0; i < 2; ++i) {
        ColorValue value{};
        StatusCode status = DataSetGetColorValue(measured, patches[i], &value);
        if (status == kStatusOk) status = ColorToDensity(value.type, value, DensityFilterSetDefault(), d[i]);
        if (status != kStatusOk) return status;
    }
    if (ownIndex) {
        const int32_t k = std::min(channel, 3);
        *density = d[0][k] - d[1][k];
    } else {
        *density = *std::max_element(d[0], d[0] + 4) - *std::max_element(d[1], d[1] + 4);
    }
    return kStatusOk;
}

} // namespace

StatusCode CalcToneCurvesFromProfile(IccProfile* profile, int32_t method, GradationCurve* curve)
{
    if (profile == nullptr || curve == nullptr || method < kToneDensity || method > kToneXYZDotGain)
        return kStatusIllegalArgument;
    const ColorDataType space = IccGetColorSpace(profile);
    // Both density methods and the X, Y, Z, Y assignment count on the channel order of CMYK; the
    // weighted distance derives its weights from the solid and so works for other spaces too.
    if (space != kColorCMYK && method != kToneDotGain) return kStatusIllegalColorType;
    const int32_t channels = ColorGetChannelCount(space);
    if (channels < 1 || channels > kGradationMaxChannels) return kStatusIllegalColorType;
    std::unique_ptr<IccMatch, MatchFree> match(IccNewMatch());
    if (match == nullptr) return kStatusOutOfMemory;
    // ICC intent 3 is absolute colorimetric, so the paper keeps its own colour and entry 0 of each
    // table is the real paper value that Normalise subtracts.
    const uint16_t intent = 3;
    StatusCode status = IccLinkProfiles(match.get(), 0, kColorXYZ, 1, &profile, &intent);
    if (status != kStatusOk) return status;

    status = curve->Init(space, 2, -1);
    if (status != kStatusOk) return status;
    // Flat control points stand for no correction. Fit runs before the sweep, so whatever it
    // leaves in the base tables of the swept channels is overwritten.
    for (int32_t c = 0; c < kGradationMaxChannels; ++c) curve->controlY[c][0] = curve->controlY[c][1] = 0;
    status = curve->Fit(-1);
    if (status != kStatusOk) return status;

    const bool rgb = space == kColorRGB;
    for (int32_t c = 0; c < channels && status == kStatusOk; ++c) {
        const double lo = ColorGetChannelMin(space, int16_t(c)), hi = ColorGetChannelMax(space, int16_t(c));
        // Starts from bare paper, which is every channel at its maximum for RGB and at its minimum
        // for the other spaces. The array is new for each channel, so no ink remains from the
        // previous one.
        double device[kColorValueChannels] = {};
        for (int32_t k = 0; k < channels; ++k) device[k] = rgb ? ColorGetChannelMax(space, int16_t(k))
                                                              : ColorGetChannelMin(space, int16_t(k));
        double solid[kColorValueChannels] = {};
        device[c] = rgb ? lo : hi;
        status = IccApplyMatchToValues(match.get(), device, solid);
        for (int32_t k = 0; k < kGradationBaseSize && status == kStatusOk; ++k) {
            // Dividing by 99 puts the last entry exactly on full ink; with a range of 0 to 100,
            // entry 50 lies at 50.5.
            const double step = k * (hi - lo) / (kGradationBaseSize - 1);
            device[c] = rgb ? hi - step : lo + step;
            double xyz[kColorValueChannels] = {};
            status = IccApplyMatchToValues(match.get(), device, xyz);
            curve->baseTable[c][k] = ToneValue(method, c, xyz, solid);
        }
    }
    if (status != kStatusOk || method == kToneDensity) return status;
    // Runs after the whole sweep. A flat channel ends it with the earlier channels already
    // rescaled and the later ones still raw.
    for (int32_t c = 0; c < channels; ++c)
        if (!Normalise(curve->baseTable[c], method == kToneDensityDotGain)) return kStatusIllegalArgument;
    return kStatusOk;
}

StatusCode CalcToneCurvesFromProfileFile(const FileSpec* file, int32_t method, GradationCurve* curve)
{
    IccProfile* profile = nullptr;
    StatusCode status = IccOpenProfile(&profile, file);
    if (status != kStatusOk) return status;
    status = CalcToneCurvesFromProfile(profile, method, curve);
    IccFreeProfile(profile);
    return status;
}

StatusCode CollectWedge(const ColorDataSet* device, int32_t channel, int32_t* indices, int32_t* count)
{
    if (device == nullptr || indices == nullptr || count == nullptr) return kStatusIllegalArgument;
    const int32_t channels = device->channelCount;
    if (channel < 0 || channel >= channels) return kStatusIllegalArgument;
    const int32_t patches = DataSetGetCount(device);
    const double* values = device->values;
    int32_t n = 0;
    for (int32_t i = 0; i < patches; ++i) {
        const double* v = values + size_t(i) * size_t(channels);
        bool single = true;
        // Has only an upper bound, and the channel's own value is not tested, so a patch without
        // any ink belongs to the wedge of every channel.
        for (int32_t k = 0; k < channels && single; ++k) single = k == channel || v[k] <= kWedgeZero;
        if (single) indices[n++] = i;
    }
    // Set and channel travel with the comparison: no program-wide state.
    std::stable_sort(indices, indices + n, [values, channels, channel](int32_t a, int32_t b) {
        return values[size_t(a) * size_t(channels) + size_t(channel)] <
               values[size_t(b) * size_t(channels) + size_t(channel)];
    });
    *count = n;
    return kStatusOk;
}

StatusCode CalcDotGainFromWedges(const ColorDataSet* measured, const ColorDataSet* device, GradationCurve* curve)
{
    if (measured == nullptr || device == nullptr || curve == nullptr) return kStatusIllegalArgument;
    const int32_t patches = DataSetGetCount(device);
    if (DataSetGetCount(measured) != patches) return kStatusIllegalArgument;
    const ColorDataType space = DataSetGetColorSpace(device);
    const int32_t channels = ColorGetChannelCount(space);
    if (channels < 1 || channels > kGradationMaxChannels || channels > device->channelCount)
        return kStatusIllegalColorType;
    // At least one element, so that an empty set still passes a valid pointer and is then refused
    // for its empty wedge.
    std::vector<int32_t> indices(size_t(std::max(patches, 1)));
    std::vector<double> xs, ys;
    StatusCode status = kStatusOk;
    for (int32_t c = 0; c < channels && status == kStatusOk; ++c) {
        int32_t n = 0;
        status = CollectWedge(device, c, indices.data(), &n);
        if (status != kStatusOk) break;
        if (n < 1) return kStatusIllegalArgument;
        // The lowest step serves as paper whatever its tone value is; all densities of this wedge
        // are relative to it.
        const int32_t paper = indices[0];
        xs.clear();
        ys.clear();
        for (int32_t s = 0; s < n && status == kStatusOk; ++s) {
            double density = 0;
            status = StepDensity(measured, space, c, indices[size_t(s)], paper, &density);
            xs.push_back(device->values[size_t(indices[size_t(s)]) * size_t(device->channelCount) + size_t(c)]);
            ys.push_back(density);
        }
        if (status != kStatusOk) break;
        // Steps closer than the merge distance: the first of them stays.
        for (size_t s = 1; s < xs.size();) {
            // Each step is compared with the last one kept, because s stays put after an erase: of
            // 0, 0.06 and 0.12 the second goes and the third stays. Both vectors must lose the
            // same element to remain paired.
            if (xs[s] - xs[s - 1] < kMergeDistance) {
                xs.erase(xs.begin() + std::ptrdiff_t(s));
                ys.erase(ys.begin() + std::ptrdiff_t(s));
            } else {
                ++s;
            }
        }
        const double dmax = ys.empty() ? 0 : ys.back();
        // Too few steps, or a solid no darker than paper, cannot be scaled.
        if (xs.size() < 3 || !(dmax > 0)) return kStatusIllegalArgument;
        status = curve->Init(space, 11, c);
        // The area of the solid, by which the others are divided so that density dmax becomes 100
        // %.
        const double full = 1 - std::pow(10.0, -dmax);
        for (int32_t j = 0; j <= 10 && status == kStatusOk; ++j) {
            const double x = 10.0 * j;
            // Interpolates density, not area: between 0.3 at 40 and 0.5 at 60, tone 50 gets 0.4,
            // which with a dmax of 1 prints as 0.602 / 0.9 = 66.9 %. The control point holds this
            // area itself, not the gain over x.
            const double d = NumTableLookupLinear(int(xs.size()), xs.data(), ys.data(), x);
            curve->controlX[c][j] = x;
            curve->controlY[c][j] = (1 - std::pow(10.0, -d)) / full * 100;
        }
    }
    if (status != kStatusOk) return status;
    return curve->Fit(-1);
}
