// The reference gamut of the CIECAM mappings read from a profile or a
// six-patch data file, and the fill of hue tables from data sets.
#include <exception>
#include <new>
#include <vector>

#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/Files/FileSpec.h"
#include "gamut/Ciecam/CiecamMapping.h"
#include "icc/Engine/IccMatch.h"

namespace {

// Red, yellow, green, cyan, blue, magenta.
constexpr double kRgbCorners[6][3] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}};
// Ink percentages, 0 to 100, where the RGB table runs 0 to 255. The rows keep the same hue order,
// so patch i means the same corner from either kind of profile: row 0, red, is {255, 0, 0} there
// and full magenta plus yellow here. Black stays 0 throughout.
constexpr double kCmykCorners[6][4] = {{0, 100, 100, 0}, {0, 0, 100, 0}, {100, 0, 100, 0},
                                       {100, 0, 0, 0},   {100, 100, 0, 0}, {0, 100, 0, 0}};

template <int N>
ColorDataSet* CornerSet(ColorDataType space, const double (&corners)[6][N])
{
    ColorDataSet* set = CiecamEmptySet(space, 6);
    if (set == nullptr) return nullptr;
    for (const auto& corner : corners) {
        // Channels past N stay zero, because DataSetAddPatch receives a bare pointer without a
        // length.
        double values[kColorValueChannels] = {};
        for (int j = 0; j < N; ++j) values[j] = corner[j];
        if (DataSetAddPatch(set, values) != kStatusOk) {
            DataSetFree(set);
            return nullptr;
        }
    }
    return set;
}

// Links the single profile towards 'Lab ', then sends the patches through one by one, so patch i
// of the result belongs to patch i of the set. *out is written only at the end, which leaves the
// caller's null in place if something throws.
StatusCode ThroughProfile(const ColorDataSet* set, ColorDataSet** out, const char* profile, ColorDataType space)
{
    IccMatch* match = IccNewMatch();
    if (match == nullptr) return kStatusIllegalArgument;
    FileSpec file;
    StatusCode status = PathSet(&file, profile);
    if (status == kStatusOk) status = IccLinkProfileFiles(match, 0, kColorLab, 1, &file, nullptr);
    // ReadReferenceGamut relies on this refusal: RGB corners offered to a CMYK profile fail here,
    // which makes it go on to the CMYK corners.
    if (status == kStatusOk && IccGetMatchSourceSpace(match) != DataSetGetColorSpace(set)) status = kStatusIllegalArgument;
    ColorDataSet* result = nullptr;
    if (status == kStatusOk) {
        result = CiecamEmptySet(space, DataSetGetCount(set));
        if (result == nullptr) status = kStatusOutOfMemory;
    }
    for (int32_t i = 0; status == kStatusOk && i < DataSetGetCount(set); ++i) {
        double values[kColorValueChannels] = {};
        // Tagged with the space the match really delivers, since the conversion below starts from
        // that tag.
        ColorValue color{{}, IccGetMatchDestSpace(match)};
        status = DataSetGetColor(set, i, values);
        if (status == kStatusOk) status = IccApplyMatchToValues(match, values, color.values);
        if (status == kStatusOk) status = ColorValueConvert(&color, space);
        if (status == kStatusOk) status = DataSetAddPatch(result, color.values);
    }
    IccFreeMatch(match);
    // All or nothing: a failure at patch 4 also discards patches 0 to 3.
    if (status != kStatusOk) {
        DataSetFree(result);
        result = nullptr;
    }
    *out = result;
    return status;
}

}  // namespace

ColorDataSet* CiecamEmptySet(ColorDataType space, int32_t n)
{
    ColorDataSet* set = DataSetCreate(space, 0, 0);
    if (set != nullptr && DataSetGrow(set, n) != kStatusOk) {
        DataSetFree(set);
        return nullptr;
    }
    return set;
}

StatusCode ConvertDataSetThroughProfile(const ColorDataSet* set, ColorDataSet** out, const char* profile,
                                        ColorDataType space)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    if (set == nullptr || profile == nullptr) return kStatusIllegalArgument;
    try {
        return ThroughProfile(set, out, profile, space);
    } catch (const std::exception&) {
        return kStatusMiscError;
    }
}

// Tries three readings of the same name, each only after the one before failed for whatever
// reason. All of them deliver 'Lab ', so a single conversion to space at the end serves them all.
StatusCode ReadReferenceGamut(const char* name, ColorDataType space, ColorDataSet** out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    if (name == nullptr) return kStatusIllegalArgument;
    try {
        ColorDataSet* result = nullptr;
        ColorDataSet* rgb = CornerSet(kColorRGB, kRgbCorners);
        StatusCode status = rgb != nullptr ? ConvertDataSetThroughProfile(rgb, &result, name, kColorLab) : StatusCode{kStatusOutOfMemory};
        DataSetFree(rgb);
        // result is still null here, as a failed conversion hands back no set, so the next attempt
        // overwrites nothing.
        if (status != kStatusOk) {
            ColorDataSet* cmyk = CornerSet(kColorCMYK, kCmykCorners);
            status = cmyk != nullptr ? ConvertDataSetThroughProfile(cmyk, &result, name, kColorLab) : StatusCode{kStatusOutOfMemory};
            DataSetFree(cmyk);
        }
        if (status != kStatusOk) {
            status = DataSetLoadAnyFile(name, kColorLab, false, false, &result);
            // A set of 5 or 7 patches loads but is refused; result then still holds it, and the
            // common failure branch below frees it.
            if (status == kStatusOk && DataSetGetCount(result) != 6) status = kStatusIllegalArgument;
        }
        if (status == kStatusOk) status = DataSetConvertWith(result, space, nullptr);
        if (status != kStatusOk) {
            DataSetFree(result);
            // This is the status of the last step tried: for a damaged profile it comes from the
            // attempt to load it as a data file.
            return status;
        }
        *out = result;
        return kStatusOk;
    } catch (const std::exception&) {
        return kStatusMiscError;
    }
}

// No conversion happens here: space only tells the table how to take the numbers, so the set must
// already be in it. The names j, m and h fit 'JMh2'; a 'Jab2' set would put a and b in the last
// two.
StatusCode FillHueTableFromDataSet(HueTable* table, const ColorDataSet* set, ColorDataType space)
{
    if (table == nullptr || set == nullptr) return kStatusIllegalArgument;
    const int32_t n = DataSetGetCount(set);
    std::vector<double> j, m, h;
    try {
        j.resize(static_cast<size_t>(n));
        m.resize(static_cast<size_t>(n));
        h.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    for (int32_t i = 0; i < n; ++i) {
        ColorValue color{};
        const StatusCode status = DataSetGetColorValue(set, i, &color);
        // The table is filled only after the last patch has been read, so a failure here leaves it
        // as it was.
        if (status != kStatusOk) return status;
        j[i] = color.values[0];
        m[i] = color.values[1];
        h[i] = color.values[2];
    }
    return table->Fill(j.data(), m.data(), h.data(), n, space);
}
