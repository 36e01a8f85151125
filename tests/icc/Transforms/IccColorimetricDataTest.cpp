// XYZ and Lab data through every engine kind of the front end, as source,
// destination and the device space of a profile in the middle: LittleCMS's
// XYZ and Lab identity profiles, ITU-encoded Lab (a colour-space profile
// whose device Lab has a white of its own), an abstract profile and device
// links; and a connection space asked for where a chain ends in device values
// (a soft proof without a destination profile). Each engine either refuses a
// chain or gives what LittleCMS computes for the same colours in doubles,
// within a step of the sample size; never other colours with success.
#include "tests/icc/IccLcmsCompare.h"

#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Transforms/IccTrafo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kColorimetricIcc = "/usr/share/color/icc/";

struct ColorimetricTrafoFreer {
    void operator()(IccTrafo* trafo) const { IccFreeTrafo(trafo); }
};
using ColorimetricTrafo = std::unique_ptr<IccTrafo, ColorimetricTrafoFreer>;

using ColorimetricValues = std::vector<std::vector<double>>;

// Colours of each space: XYZ on the scale where the D50 white has Y = 100
// (white, black, sRGB's primaries, colours beyond any device and beyond the
// white); Lab up to the ends of its encoding.
const ColorimetricValues& ColorimetricSet(ColorDataType space)
{
    static const ColorimetricValues xyz = {{0, 0, 0},        {96.42, 100, 82.49}, {43.6, 22.2, 1.4},
                                           {38.5, 71.7, 9.7}, {14.3, 6.1, 71.4},   {0, 0, 50},
                                           {0, 20, 20},       {50, 50, 50},        {150, 150, 150}};
    static const ColorimetricValues lab = {{0, 0, 0},     {100, 0, 0},   {50, 0, 0},     {60, 40, -30},
                                           {30, -50, 40}, {75, 20, 70},  {50, 127, -128}, {50, -128, 127}};
    static const ColorimetricValues rgb = {{255, 255, 255}, {0, 0, 0}, {255, 0, 255}, {0, 255, 0}, {128, 64, 200}};
    static const ColorimetricValues cmyk = {{0, 0, 0, 0}, {100, 100, 100, 100}, {50, 20, 0, 10}, {0, 0, 0, 100}};
    return space == kColorXYZ ? xyz : space == kColorLab ? lab : space == kColorRGB ? rgb : cmyk;
}

// The profiles by name: installed files and a few that LittleCMS makes.
std::vector<uint8_t> ColorimetricLcmsBytes(cmsHPROFILE profile)
{
    std::vector<uint8_t> bytes = profile != nullptr ? LcmsSave(profile) : std::vector<uint8_t>{};
    if (profile != nullptr) cmsCloseProfile(profile);
    return bytes;
}

std::vector<uint8_t> ColorimetricLinkBytes(cmsHPROFILE from, cmsUInt32Number fromFormat, cmsHPROFILE to,
                                           cmsUInt32Number toFormat)
{
    cmsHTRANSFORM transform = cmsCreateTransform(from, fromFormat, to, toFormat, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    if (transform == nullptr) return {};
    std::vector<uint8_t> bytes = ColorimetricLcmsBytes(cmsTransform2DeviceLink(transform, 4.3, 0));
    cmsDeleteTransform(transform);
    return bytes;
}

const std::vector<uint8_t>& ColorimetricProfile(const std::string& name)
{
    static std::map<std::string, std::vector<uint8_t>> profiles;
    auto found = profiles.find(name);
    if (found != profiles.end()) return found->second;
    std::vector<uint8_t> bytes;
    const std::string srgb = kColorimetricIcc + "sRGB.icc";
    if (name == "abstract") {
        // Lighter and with more contrast.
        bytes = ColorimetricLcmsBytes(cmsCreateBCHSWabstractProfile(17, 10, 1.2, 0, 0, 5000, 5000));
    } else if (name == "link Lab to RGB") {
        bytes = ColorimetricLinkBytes(cmsCreateLab4Profile(nullptr), TYPE_Lab_16,
                                      cmsOpenProfileFromFile(srgb.c_str(), "r"), TYPE_RGB_16);
    } else if (name == "link RGB to Lab") {
        bytes = ColorimetricLinkBytes(cmsOpenProfileFromFile(srgb.c_str(), "r"), TYPE_RGB_16,
                                      cmsCreateLab4Profile(nullptr), TYPE_Lab_16);
    } else {
        bytes = ReadBytes(kColorimetricIcc + name);
    }
    return profiles.emplace(name, bytes).first->second;
}

cmsUInt32Number ColorimetricDoubleFormat(ColorDataType space)
{
    const auto signature = static_cast<cmsColorSpaceSignature>(space);
    return COLORSPACE_SH(uint32_t(_cmsLCMScolorSpace(signature))) |
           CHANNELS_SH(uint32_t(cmsChannelsOfColorSpace(signature))) | BYTES_SH(0) | FLOAT_SH(1);
}

// The program's values of a space and LittleCMS's doubles: XYZ with Y = 1
// for the white, RGB 0..1; Lab and ink percentages alike.
double ColorimetricScale(ColorDataType space)
{
    return space == kColorXYZ ? 100.0 : space == kColorRGB ? 255.0 : 1.0;
}

// A colour through an engine's trafo as a filter converts it: encoded in the
// sample size, converted, decoded. The input as the encoding holds it is
// given back, for the reference.
void ColorimetricThroughTrafo(IccTrafo* trafo, int16_t format, const std::vector<double>& value, double* quantised,
                              double* out)
{
    const ColorDataType in = trafo->sourceSpace, dest = trafo->destSpace;
    if (format == kIccTrafo16Bit) {
        uint16_t a[kColorValueChannels] = {}, b[kColorValueChannels] = {};
        ColorEncode16Scaled(in, value.data(), a);
        ColorDecode16Scaled(in, a, quantised);
        ASSERT_EQ(IccApplyTrafo(trafo, 1, a, b, 0, 0, nullptr), kStatusOk);
        ColorDecode16Scaled(dest, b, out);
    } else {
        uint8_t a[kColorValueChannels] = {}, b[kColorValueChannels] = {};
        ColorEncode8(in, value.data(), a);
        ColorDecode8(in, a, quantised);
        ASSERT_EQ(IccApplyTrafo(trafo, 1, a, b, 0, 0, nullptr), kStatusOk);
        ColorDecode8(dest, b, out);
    }
}

// LittleCMS's doubles of a chain, or of several chains one after the other;
// between them the values pass as doubles, or as 16-bit words of
// LittleCMS's encodings (Lab L 0..100, a* and b* -128..127, XYZ 0..1.99997).
struct ColorimetricLcmsDoubles {
    std::vector<LcmsTransform> transforms;
    std::vector<ColorDataType> between;
    ColorDataType in = 0, out = 0;
    bool wordsBetween = false;

    bool Add(const std::vector<std::string>& names, ColorDataType from, ColorDataType to, cmsUInt32Number intent)
    {
        std::vector<LcmsProfile> opened;
        std::vector<cmsHPROFILE> handles;
        for (const std::string& name : names) {
            opened.push_back(LcmsOpen(ColorimetricProfile(name)));
            handles.push_back(opened.back().get());
        }
        transforms.emplace_back(cmsCreateMultiprofileTransform(handles.data(), cmsUInt32Number(handles.size()),
                                                               ColorimetricDoubleFormat(from),
                                                               ColorimetricDoubleFormat(to), intent,
                                                               cmsFLAGS_NOOPTIMIZE));
        if (in == 0)
            in = from;
        else
            between.push_back(from);
        out = to;
        return transforms.back() != nullptr;
    }

    static void ToWords(ColorDataType space, double* value)
    {
        const bool lab = space == kColorLab;
        for (int c = 0; c < 3; ++c) {
            const double low = lab && c > 0 ? -128.0 : 0.0;
            const double high = lab ? (c == 0 ? 100.0 : 127.0) : 65535.0 / 32768.0;
            const double word = std::round((std::clamp(value[c], low, high) - low) / (high - low) * 65535.0);
            value[c] = low + word / 65535.0 * (high - low);
        }
    }

    // The value on the program's scale, limited to the range the program's
    // encoding of the output space holds.
    void Apply(const double* value, double* result) const
    {
        double a[cmsMAXCHANNELS] = {}, b[cmsMAXCHANNELS] = {};
        for (int c = 0; c < ColorGetChannelCount(in); ++c) a[c] = value[c] / ColorimetricScale(in);
        for (size_t k = 0; k < transforms.size(); ++k) {
            cmsDoTransform(transforms[k].get(), a, b, 1);
            std::copy(b, b + cmsMAXCHANNELS, a);
            if (k + 1 < transforms.size() && wordsBetween) ToWords(between[k], a);
        }
        for (int c = 0; c < ColorGetChannelCount(out); ++c) {
            const double top = out == kColorLab && c > 0 ? 127.0 : ColorGetChannelMax(out, int16_t(c));
            result[c] = std::clamp(b[c] * ColorimetricScale(out), ColorGetChannelMin(out, int16_t(c)), top);
        }
    }
};

bool ColorimetricIsOwnEngine(IccEngineKind kind)
{
    return kind == kIccEnginePrecalc || kind == kIccEngineMatch;
}

// How far an engine's colour may lie from LittleCMS's doubles: a step of the
// 8-bit encoding (its input was quantised as well), and a little more, or
// slack for a transform that LittleCMS samples into a table.
double ColorimetricTolerance(int16_t format, ColorDataType space, int channel, double slack)
{
    const double range = space == kColorLab ? (channel == 0 ? 100.0 : 255.0)
                                            : ColorGetChannelMax(space, int16_t(channel)) -
                                                  ColorGetChannelMin(space, int16_t(channel));
    const double step = format == kIccTrafo8Bit ? range / 255.0 : 0.0;
    return step + std::max(slack, 0.02);
}

const IccEngineKind kColorimetricEngines[] = {kIccEnginePrecalc, kIccEngineMatch, kIccEngineSystem,
                                              kIccEnginePluginOptimised, kIccEnginePluginFull};

std::vector<FileSpec> ColorimetricSpecs(const std::vector<std::string>& names)
{
    std::vector<FileSpec> specs(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const std::vector<uint8_t>& bytes = ColorimetricProfile(names[i]);
        MemFileInitMemory(const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()), &specs[i]);
    }
    return specs;
}

std::string ColorimetricTitle(const std::vector<std::string>& names, IccEngineKind kind, int16_t format, int intent)
{
    std::string title;
    for (const std::string& name : names) title += name + (&name == &names.back() ? "" : " -> ");
    return title + ", engine kind " + std::to_string(kind) + (format == kIccTrafo16Bit ? ", 16" : ", 8") +
           "-bit, intent " + std::to_string(intent);
}

// Each colour of the source space through the engine's trafo beside the
// reference made for it.
void ColorimetricExpectAsLcms(IccTrafo* trafo, int16_t format, const ColorimetricLcmsDoubles& reference,
                              const std::string& title, double slack = 0)
{
    ASSERT_EQ(trafo->sourceSpace, reference.in) << title;
    ASSERT_EQ(trafo->destSpace, reference.out) << title;
    for (const std::vector<double>& value : ColorimetricSet(trafo->sourceSpace)) {
        double quantised[kColorValueChannels] = {}, ours[kColorValueChannels] = {}, theirs[kColorValueChannels] = {};
        ColorimetricThroughTrafo(trafo, format, value, quantised, ours);
        reference.Apply(quantised, theirs);
        for (int c = 0; c < ColorGetChannelCount(trafo->destSpace); ++c)
            EXPECT_NEAR(ours[c], theirs[c], ColorimetricTolerance(format, trafo->destSpace, c, slack))
                << title << ": channel " << c << " of " << value[0] << " " << value[1] << " " << value[2];
    }
}

// A picture row of many pixels with an extra sample each (more than the
// system engine's runs through 16-bit words) gives what its pixels give one
// at a time, and its extra samples stay as they were.
void ColorimetricExpectRowAsPixels(IccTrafo* trafo, int16_t format, const std::string& title)
{
    const size_t bytes = format == kIccTrafo16Bit ? 2 : 1;
    const size_t in = size_t(trafo->sourceChannels) * bytes, out = size_t(trafo->destChannels) * bytes;
    const int32_t count = 700;
    std::vector<uint8_t> source(size_t(count) * (in + bytes)), row(size_t(count) * (out + bytes), 0xA5);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 2654435761u >> 13);
    ASSERT_EQ(IccApplyTrafo(trafo, count, source.data(), row.data(), 1, 1, nullptr), kStatusOk) << title;
    for (int32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> alone(out);
        ASSERT_EQ(IccApplyTrafo(trafo, 1, &source[size_t(i) * (in + bytes)], alone.data(), 0, 0, nullptr), kStatusOk);
        const uint8_t* pixel = &row[size_t(i) * (out + bytes)];
        ASSERT_TRUE(std::equal(alone.begin(), alone.end(), pixel)) << title << ", pixel " << i;
        ASSERT_TRUE(std::all_of(pixel + out, pixel + out + bytes, [](uint8_t b) { return b == 0xA5; }))
            << title << ", pixel " << i;
    }
}

bool ColorimetricProfilesThere()
{
    for (const char* name : {"LCMSXYZI.ICM", "LCMSLABI.ICM", "ITULab.icc", "sRGB.icc"})
        if (ColorimetricProfile(name).empty()) return false;
    return true;
}

} // namespace

// Chains of one and two profiles with XYZ or Lab at one end or both. The
// engines over LittleCMS take each and give its colours; the own engine
// refuses LittleCMS's identity profiles (display profiles of XYZ or Lab are
// none it takes) and builds the other chains but for a version-4 device link
// (how near it comes to LittleCMS is the business of its own comparisons: it
// clips imaginary colours otherwise and interpolates its own tables).
TEST(IccColorimetricData, EveryEngineAgreesWithLittleCmsOrRefuses)
{
    if (!ColorimetricProfilesThere()) GTEST_SKIP() << "icc-profiles-free is not installed";
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    const std::string cmyk = "ghostscript/default_cmyk.icc";
    std::vector<std::vector<std::string>> chains = {
        {"LCMSXYZI.ICM"},         {"LCMSXYZI.ICM", "sRGB.icc"},   {"LCMSXYZI.ICM", "LCMSLABI.ICM"},
        {"LCMSXYZI.ICM", "ITULab.icc"}, {"LCMSLABI.ICM"},         {"ITULab.icc"},
        {"LCMSLABI.ICM", "sRGB.icc"},   {"ITULab.icc", "sRGB.icc"}, {"LCMSLABI.ICM", "LCMSXYZI.ICM"},
        {"ITULab.icc", "ITULab.icc"},   {"sRGB.icc", "LCMSXYZI.ICM"}, {"sRGB.icc", "LCMSLABI.ICM"},
        {"sRGB.icc", "ITULab.icc"},     {"sRGB.icc"},             {"abstract"},
        {"sRGB.icc", "abstract"},       {"abstract", "sRGB.icc"},   {"link Lab to RGB"},
        {"link RGB to Lab"}};
    if (!ColorimetricProfile(cmyk).empty()) {
        chains.push_back({"LCMSXYZI.ICM", cmyk});
        chains.push_back({cmyk});
        chains.push_back({cmyk, "ITULab.icc"});
    }
    int compared = 0, refused = 0;
    for (const std::vector<std::string>& names : chains) {
        const std::vector<FileSpec> specs = ColorimetricSpecs(names);
        for (int intent : {0, 1}) {
            const uint16_t intents[2] = {uint16_t(intent), uint16_t(intent)};
            ColorimetricLcmsDoubles reference;  // made for the first engine that builds
            for (IccEngineKind kind : kColorimetricEngines) {
                for (int16_t format : {kIccTrafo8Bit, kIccTrafo16Bit}) {
                    // The own engine's status is the same in every sample size and
                    // intent; perceptual is tried in 16 bits by the system engine,
                    // which takes one intent for the whole chain.
                    if ((ColorimetricIsOwnEngine(kind) || intent == 0) && format == kIccTrafo8Bit) continue;
                    if (intent == 0 && kind != kIccEngineSystem) continue;
                    const std::string title = ColorimetricTitle(names, kind, format, intent);
                    IccTrafo* built = nullptr;
                    const StatusCode status = IccNewTrafo(kind, 0, 0, int16_t(specs.size()), specs.data(), intents, 1,
                                                          format, nullptr, &built);
                    const ColorimetricTrafo trafo(built);
                    if (ColorimetricIsOwnEngine(kind)) {
                        const bool identity = std::any_of(names.begin(), names.end(), [](const std::string& name) {
                            return name.rfind("LCMS", 0) == 0;
                        });
                        if (identity) {
                            EXPECT_EQ(status, kStatusProfileMntrDevCsInvalid) << title;
                        } else if (names[0].rfind("link", 0) != 0) {
                            EXPECT_EQ(status, kStatusOk) << title;
                        }
                        refused += status != kStatusOk;
                        continue;
                    }
                    ASSERT_EQ(status, kStatusOk) << title;
                    if (reference.transforms.empty()) {
                        ASSERT_TRUE(reference.Add(names, trafo->sourceSpace, trafo->destSpace,
                                                  cmsUInt32Number(intent)))
                            << title;
                    }
                    ColorimetricExpectAsLcms(trafo.get(), format, reference, title);
                    ++compared;
                }
            }
        }
    }
    std::printf("[ info ] %d conversions compared, %d refused\n", compared, refused);
    EXPECT_EQ(compared, 7 * int(chains.size()));
}

// Chains of three profiles, as soft proofing builds them, through the
// engines over LittleCMS. A profile whose device space is XYZ or Lab in the
// middle is left towards its device values and entered again from them (so
// that proofing through ITU-encoded Lab gives about the colours it started
// from), as two LittleCMS conversions one after the other give; the system
// engine hands the device values on in its 16-bit words. An abstract
// profile in the middle is applied once (the system engine's RGB to RGB
// transform sampled into a table by LittleCMS, within a unit). A row of
// pixels gives what they give one at a time.
TEST(IccColorimetricData, AMiddleProfileOfXyzOrLabOrAnAbstractOneIsAppliedOnce)
{
    if (!ColorimetricProfilesThere()) GTEST_SKIP() << "icc-profiles-free is not installed";
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    struct Chain {
        std::vector<std::string> names;
        bool cut;  // through the middle profile's device values
    };
    const Chain chains[] = {
        {{"sRGB.icc", "ITULab.icc", "sRGB.icc"}, true},
        {{"LCMSXYZI.ICM", "ITULab.icc", "LCMSLABI.ICM"}, true},
        {{"sRGB.icc", "LCMSXYZI.ICM", "sRGB.icc"}, true},
        {{"sRGB.icc", "ITULab.icc", "LCMSXYZI.ICM"}, true},
        {{"sRGB.icc", "abstract", "sRGB.icc"}, false},
    };
    const uint16_t intents[3] = {1, 1, 1};
    for (const Chain& chain : chains) {
        const std::vector<std::string>& n = chain.names;
        const std::vector<FileSpec> specs = ColorimetricSpecs(n);
        const auto middle = static_cast<ColorDataType>(cmsGetColorSpace(LcmsOpen(ColorimetricProfile(n[1])).get()));
        for (IccEngineKind kind : {kIccEngineSystem, kIccEnginePluginOptimised, kIccEnginePluginFull}) {
            for (int16_t format : {kIccTrafo8Bit, kIccTrafo16Bit}) {
                const std::string title = ColorimetricTitle(n, kind, format, 1);
                IccTrafo* built = nullptr;
                ASSERT_EQ(IccNewTrafo(kind, 0, 0, 3, specs.data(), intents, 1, format, nullptr, &built), kStatusOk)
                    << title;
                const ColorimetricTrafo trafo(built);
                ColorimetricLcmsDoubles reference;
                const ColorDataType from = trafo->sourceSpace, to = trafo->destSpace;
                if (chain.cut) {
                    ASSERT_TRUE(reference.Add({n[0], n[1]}, from, middle, INTENT_RELATIVE_COLORIMETRIC));
                    ASSERT_TRUE(reference.Add({n[1], n[2]}, middle, to, INTENT_RELATIVE_COLORIMETRIC));
                    reference.wordsBetween = kind == kIccEngineSystem;
                } else {
                    ASSERT_TRUE(reference.Add(n, from, to, INTENT_RELATIVE_COLORIMETRIC));
                }
                ColorimetricExpectAsLcms(trafo.get(), format, reference, title,
                                         !chain.cut && kind == kIccEngineSystem ? 1.0 : 0.0);
                ColorimetricExpectRowAsPixels(trafo.get(), format, title);
            }
        }
    }
}


// A chain that ends in device values, with the connection space of its last
// profile asked for as the destination: a soft proof without a destination
// profile, which the profile dialog shows in the proofing profile's
// connection space. Every engine goes on through the last profile to that
// space, and the engines over LittleCMS give what LittleCMS gives for the
// chain with the last profile once more (taken from its device side), within
// a quarter of a unit where LittleCMS samples the chain into a table over
// device input. The own engine refuses LittleCMS's identity profiles as ever.
TEST(IccColorimetricData, AConnectionSpaceAskedAfterDeviceValuesIsReachedThroughTheLastProfile)
{
    if (!ColorimetricProfilesThere()) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::string cmyk = "ghostscript/default_cmyk.icc";
    if (ColorimetricProfile(cmyk).empty()) GTEST_SKIP() << "libgs-common is not installed";
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    struct Chain {
        std::vector<std::string> names;
        ColorDataType asked;
    };
    const Chain chains[] = {
        {{"LCMSXYZI.ICM", "sRGB.icc"}, kColorXYZ},   {{"LCMSLABI.ICM", "sRGB.icc"}, kColorXYZ},
        {{"ITULab.icc", "sRGB.icc"}, kColorXYZ},     {{"LCMSXYZI.ICM", cmyk}, kColorLab},
        {{"sRGB.icc", cmyk}, kColorLab},             {{"sRGB.icc", "abstract", cmyk}, kColorLab},
    };
    const uint16_t intents[3] = {1, 1, 1};
    for (const Chain& chain : chains) {
        const std::vector<FileSpec> specs = ColorimetricSpecs(chain.names);
        const auto count = int16_t(specs.size());
        const bool identity = chain.names[0].rfind("LCMS", 0) == 0;
        ColorimetricLcmsDoubles reference;
        for (IccEngineKind kind : kColorimetricEngines) {
            for (int16_t format : {kIccTrafo8Bit, kIccTrafo16Bit}) {
                if (ColorimetricIsOwnEngine(kind) && format == kIccTrafo8Bit) continue;
                const std::string title = ColorimetricTitle(chain.names, kind, format, 1);
                IccTrafo* built = nullptr;
                const StatusCode status =
                    IccNewTrafo(kind, 0, chain.asked, count, specs.data(), intents, 1, format, nullptr, &built);
                const ColorimetricTrafo trafo(built);
                if (ColorimetricIsOwnEngine(kind) && identity) {
                    EXPECT_EQ(status, kStatusProfileMntrDevCsInvalid) << title;
                    continue;
                }
                EXPECT_EQ(status, kStatusOk) << title;
                if (status != kStatusOk) continue;
                EXPECT_EQ(trafo->destSpace, chain.asked) << title;
                if (ColorimetricIsOwnEngine(kind) || trafo->destSpace != chain.asked) continue;
                if (reference.transforms.empty()) {
                    std::vector<std::string> again = chain.names;
                    again.push_back(chain.names.back());
                    ASSERT_TRUE(
                        reference.Add(again, trafo->sourceSpace, chain.asked, INTENT_RELATIVE_COLORIMETRIC))
                        << title;
                }
                const bool sampled = kind == kIccEngineSystem && trafo->sourceSpace != kColorXYZ &&
                                     trafo->sourceSpace != kColorLab;
                ColorimetricExpectAsLcms(trafo.get(), format, reference, title, sampled ? 0.25 : 0.0);
                ColorimetricExpectRowAsPixels(trafo.get(), format, title);
            }
        }
    }
}
