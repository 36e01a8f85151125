// The plausibility rule of a colour on its scale: relative colours checked in
// CIELAB and XYZ, a light's own colour and a white by luminance and
// chromaticity; and the words of a refusal.
#include "colorimetry/Spaces/ColorPlausible.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/StatusDetail.h"
#include "foundation/Text/StrUtils.h"

namespace {

// Texts of the refusal's words.
constexpr int32_t kTextNoColour = 1180;
constexpr int32_t kTextNoWhite = 1181;
constexpr int32_t kTextPatch = 1182;
constexpr int32_t kTextTheWhite = 1183;
constexpr int32_t kTextTheBlack = 1184;
constexpr int32_t kTextTheEntry = 1185;
constexpr int32_t kTextNotFinite = 1186;
constexpr int32_t kTextNoConversion = 1187;
constexpr int32_t kTextBelowXYZ = 1188;
constexpr int32_t kTextLightness = 1189;
constexpr int32_t kTextOpponent = 1190;
constexpr int32_t kTextNegativeLuminance = 1191;
constexpr int32_t kTextUnrealChromaticity = 1192;
constexpr int32_t kTextWhiteComponent = 1193;
constexpr int32_t kTextWhiteLuminance = 1194;

struct Chromaticity {
    double x;
    double y;
};

double Cross(const Chromaticity& o, const Chromaticity& a, const Chromaticity& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The chromaticities that lights have: the convex hull of the bands of the
// 2- and 10-degree observers (every light is a sum of bands), counter-
// clockwise. Bands that weigh nothing, or less than nothing, are no light.
std::vector<Chromaticity> BuildLightHull()
{
    std::vector<Chromaticity> points;
    for (const SpectralObserver* observer : {&kObserver2Degree, &kObserver10Degree}) {
        for (int band = 0; band < kSpectrumBands; ++band) {
            const double x = observer->x[band], y = observer->y[band], z = observer->z[band];
            if (x < 0 || y < 0 || z < 0 || x + y + z <= 0) continue;
            points.push_back({x / (x + y + z), y / (x + y + z)});
        }
    }
    std::sort(points.begin(), points.end(),
              [](const Chromaticity& a, const Chromaticity& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Andrew's monotone chain.
    std::vector<Chromaticity> hull(2 * points.size());
    size_t k = 0;
    for (const Chromaticity& p : points) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    return hull;
}

bool AllFinite(const double* values, int count)
{
    for (int c = 0; c < count; ++c)
        if (!std::isfinite(values[c])) return false;
    return true;
}

// Whether a light has the chromaticity of the (finite) XYZ, or one within
// the tolerance of it. No light at all (X = Y = Z = 0) is the dark.
bool RealChromaticity(const double* xyz, double tolerance)
{
    if (xyz[0] == 0 && xyz[1] == 0 && xyz[2] == 0) return true;
    const double sum = xyz[0] + xyz[1] + xyz[2];
    if (!(sum > 0)) return false;
    const Chromaticity p{xyz[0] / sum, xyz[1] / sum};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    static const std::vector<Chromaticity> hull = BuildLightHull();
    for (size_t i = 0; i < hull.size(); ++i) {
        const Chromaticity& a = hull[i];
        const Chromaticity& b = hull[(i + 1) % hull.size()];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // Counter-clockwise: a point outside lies to the right of an edge.
        if (length > 0 && Cross(a, b, p) / length < -tolerance) return false;
    }
    return true;
}

// The colour in CIELAB and XYZ (D50, Y 100 for the white); false when it
// does not convert.
bool LabAndXYZ(ColorDataType code, const double* values, double* lab, double* xyz)
{
    ColorValue colour{};
    std::memcpy(colour.values, values, 3 * sizeof(double));
    colour.type = code;
    return ColorConvert(code, colour, kColorLab, lab) == kStatusOk &&
           ColorConvert(code, colour, kColorXYZ, xyz) == kStatusOk;
}

ColorFault RelativeFault(const double* lab, const double* xyz)
{
    // CIELAB first: a lightness far beyond its bounds overflows XYZ, and is
    // named for what it is. Written so that a NaN fails every comparison.
    if (AllFinite(lab, 3)) {
        if (!(lab[0] >= kPlausibleLightnessMin && lab[0] <= kPlausibleLightnessMax)) return ColorFault::kLightness;
        if (!(std::fabs(lab[1]) <= kPlausibleOpponentLimit && std::fabs(lab[2]) <= kPlausibleOpponentLimit))
            return ColorFault::kOpponent;
    }
    if (!AllFinite(lab, 3) || !AllFinite(xyz, 3)) return ColorFault::kNoConversion;
    for (int c = 0; c < 3; ++c)
        if (!(xyz[c] >= kPlausibleXYZMin)) return ColorFault::kBelowXYZ;
    return ColorFault::kNone;
}

std::string Why(ColorFault fault)
{
    switch (fault) {
    case ColorFault::kNotFinite: return LangGetString(kTextNotFinite);
    case ColorFault::kNoConversion: return LangGetString(kTextNoConversion);
    case ColorFault::kBelowXYZ: return StrPrintf(LangGetString(kTextBelowXYZ), kPlausibleXYZMin);
    case ColorFault::kLightness:
        return StrPrintf(LangGetString(kTextLightness), kPlausibleLightnessMin, kPlausibleLightnessMax);
    case ColorFault::kOpponent:
        return StrPrintf(LangGetString(kTextOpponent), -kPlausibleOpponentLimit, kPlausibleOpponentLimit);
    case ColorFault::kNegativeLuminance: return LangGetString(kTextNegativeLuminance);
    case ColorFault::kUnrealChromaticity: return LangGetString(kTextUnrealChromaticity);
    case ColorFault::kWhiteComponent: return LangGetString(kTextWhiteComponent);
    case ColorFault::kWhiteLuminance:
        return StrPrintf(LangGetString(kTextWhiteLuminance), kPlausibleWhiteLuminanceMin, kPlausibleWhiteLuminanceMax);
    case ColorFault::kNone: break;
    }
    return {};
}

}  // namespace

ColorFault ColorFindFault(ColorDataType code, const double* values, ColorScale scale)
{
    if (values == nullptr) return ColorFault::kNotFinite;
    if (!ColorIsColorimetric(code))
        return AllFinite(values, std::min<int>(ColorGetChannelCount(code), kColorValueChannels))
                   ? ColorFault::kNone
                   : ColorFault::kNotFinite;
    if (!AllFinite(values, 3)) return ColorFault::kNotFinite;
    double lab[kColorValueChannels] = {};
    double xyz[kColorValueChannels] = {};
    if (!LabAndXYZ(code, values, lab, xyz)) return ColorFault::kNoConversion;
    if (scale == ColorScale::kRelative) return RelativeFault(lab, xyz);
    // A value too large for the other space overflows on the way.
    if (!AllFinite(lab, 3) || !AllFinite(xyz, 3)) return ColorFault::kNoConversion;
    if (!(xyz[1] >= 0)) return ColorFault::kNegativeLuminance;
    return RealChromaticity(xyz, kPlausibleChromaticityTolerance) ? ColorFault::kNone
                                                                  : ColorFault::kUnrealChromaticity;
}

bool ColorIsPlausible(ColorDataType code, const double* values, ColorScale scale)
{
    return ColorFindFault(code, values, scale) == ColorFault::kNone;
}

ColorFault ColorFindWhiteFault(ColorDataType code, const double* values)
{
    if (values == nullptr) return ColorFault::kNotFinite;
    if (!ColorIsColorimetric(code)) return ColorFault::kNoConversion;
    if (!AllFinite(values, 3)) return ColorFault::kNotFinite;
    double lab[kColorValueChannels] = {};
    double xyz[kColorValueChannels] = {};
    if (!LabAndXYZ(code, values, lab, xyz) || !AllFinite(xyz, 3)) return ColorFault::kNoConversion;
    for (int c = 0; c < 3; ++c)
        if (!(xyz[c] > 0)) return ColorFault::kWhiteComponent;
    // No allowance here: a white is never a pure spectral light (whose X or
    // Z is next to 0), and the models divide by its X, Y and Z.
    if (!RealChromaticity(xyz, 0.0)) return ColorFault::kUnrealChromaticity;
    if (!(xyz[1] >= kPlausibleWhiteLuminanceMin && xyz[1] <= kPlausibleWhiteLuminanceMax))
        return ColorFault::kWhiteLuminance;
    return ColorFault::kNone;
}

bool ColorIsPlausibleWhite(ColorDataType code, const double* values)
{
    return ColorFindWhiteFault(code, values) == ColorFault::kNone;
}

std::string ColorFaultWords(ColorFault fault, const std::string& what, ColorDataType code, const double* values,
                            bool white)
{
    char tag[8] = "";
    ColorTagToText(code, tag);
    std::string numbers;
    const int count = values == nullptr ? 0 : std::min<int>(ColorGetChannelCount(code), kColorValueChannels);
    for (int c = 0; c < count; ++c) numbers += StrPrintf(c == 0 ? "%g" : " %g", values[c]);
    return StrPrintf(LangGetString(white ? kTextNoWhite : kTextNoColour), what.c_str(), tag, numbers.c_str(),
                     Why(fault).c_str());
}

std::string ColorWhiteSubject() { return LangGetString(kTextTheWhite); }

std::string ColorBlackSubject() { return LangGetString(kTextTheBlack); }

std::string ColorEntrySubject() { return LangGetString(kTextTheEntry); }

std::string ColorPatchSubject(int32_t index, const char* label)
{
    std::string subject = StrPrintf(LangGetString(kTextPatch), static_cast<int>(index + 1));
    if (label != nullptr && label[0] != '\0') subject += StrPrintf(" (%s)", label);
    return subject;
}

StatusCode ColorCheckPlausible(const std::string& what, ColorDataType code, const double* values, ColorScale scale)
{
    const ColorFault fault = ColorFindFault(code, values, scale);
    if (fault == ColorFault::kNone) return kStatusOk;
    StatusNoteDetail(kStatusMathOutOfRange, ColorFaultWords(fault, what, code, values));
    return kStatusMathOutOfRange;
}

StatusCode ColorCheckPlausibleWhite(const std::string& what, ColorDataType code, const double* values)
{
    const ColorFault fault = ColorFindWhiteFault(code, values);
    if (fault == ColorFault::kNone) return kStatusOk;
    StatusNoteDetail(kStatusMathOutOfRange, ColorFaultWords(fault, what, code, values, true));
    return kStatusMathOutOfRange;
}
