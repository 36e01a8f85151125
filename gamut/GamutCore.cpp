// The gamut core: lightness and chroma compression, the distance to a gamut
// and the bisections that bring a colour into a gamut or into the real region.
#include "gamut/GamutCore.h"

#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/Memory.h"
#include "foundation/Numerics/Geometry/NumGeometry.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"
#include "foundation/Numerics/Fitting/NumWeights.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/Numerics/Splines/SplineKneeTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Gamuts up to this many patches without a mesh use the exact convex fit.
constexpr int32_t kConvexFitLimit = 50;
constexpr int kBisectionRounds = 10;

// Ten values from one type into another (in and out may be the same).
StatusCode ConvertValues(ColorDataType from, const double* in, ColorDataType to, double* out)
{
    ColorValue value{};
    std::memcpy(value.values, in, sizeof value.values);
    value.type = from;
    return ColorConvert(from, value, to, out);
}

double SquaredDistance3(const double* a, const double* b)
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

void SetPoint(double* point, double lightness, ColorDataType type)
{
    double lab[kColorValueChannels] = {lightness};
    ConvertValues(kColorLab, lab, type, point);
}

// Lightness toward mid with weight w, chroma times s, hue shifted by
// shift x T(h); in 'Lab '.
void CompressLab(const double* color, double mid, double w, double s, double hueScale, double* out)
{
    double lch[3];
    ColorConvertCIE(kColorLab, color, kColorLCh, lch);
    lch[0] = (1.0 - w) * mid + w * lch[0];
    lch[1] *= s;
    lch[2] += GamutHueShift(lch[2]) * (1.0 - s) * hueScale;
    ColorConvertCIE(kColorLCh, lch, kColorLab, out);
}

// The point of the convex hull of the patches nearest the colour; false when
// the fit fails.
bool NearestOnHull(ColorDataSet* gamut, const double* color, double* nearest)
{
    const int32_t count = DataSetGetCount(gamut);
    double differences[kConvexFitLimit * 3];
    double weights[kConvexFitLimit];
    for (int32_t i = 0; i < count; ++i) {
        double patch[kColorValueChannels];
        if (DataSetGetColor(gamut, i, patch) != kStatusOk) return false;
        for (int j = 0; j < 3; ++j) differences[3 * i + j] = patch[j] - color[j];
    }
    double squaredNorm = 0.0;
    if (NumFitConvexWeights(3, count, differences, weights, 0.1, &squaredNorm, true) != kStatusOk) return false;
    std::memcpy(nearest, color, sizeof(double) * kColorValueChannels);
    for (int32_t i = 0; i < count; ++i)
        for (int j = 0; j < 3; ++j) nearest[j] += weights[i] * differences[3 * i + j];
    return true;
}

// Whether every patch of the set converts to a finite Lab colour. An
// appearance model saturates long before its numbers overflow (Lab values
// of 1e15 give one and the same J of no Lab form): a gamut held in such
// values would map every colour to NaN.
bool HasLabForm(const ColorDataSet* set)
{
    for (int32_t i = 0; i < DataSetGetCount(set); ++i) {
        ColorValue value{};
        double lab[kColorValueChannels];
        if (DataSetGetColorValue(set, i, &value) != kStatusOk ||
            ColorConvert(value.type, value, kColorLab, lab) != kStatusOk || !PointValuesUsable(lab, 3))
            return false;
    }
    return true;
}

}  // namespace

double GamutNearGreyWeight(ColorDataType type, double chroma)
{
    const double full = type == kColorJab2 ? 5.0 : 4.0;
    if (!(chroma > full)) return 1.0;
    if (!(chroma < 2.0 * full)) return 0.0;
    const double t = chroma / full - 1.0;
    return 1.0 - t * t * (3.0 - 2.0 * t);
}

void GamutGreyAxisEnds(SimplexMesh* mesh, ColorDataType type, ColorDataSet* gamut, double dark, double light,
                       double* bottom, double* top)
{
    *bottom = 0.0;
    *top = 100.0;
    const auto inside = [&](double lightness) {
        const double grey[kColorValueChannels] = {lightness};
        double nearest[kColorValueChannels];
        double distance = 0.0;
        return GamutDistance(mesh, type, grey, gamut, nearest, &distance) == kStatusOk &&
               distance <= kGamutInsideDistance;
    };
    const double mid = (dark + light) / 2.0;
    if (!inside(mid)) return;
    // The end between a grey inside and one outside, to well below the
    // distances' own rounding.
    const auto end = [&](double outside) {
        if (inside(outside)) return outside;
        double in = mid;
        for (int round = 0; round < 40; ++round) {
            const double between = (in + outside) / 2.0;
            (inside(between) ? in : outside) = between;
        }
        return in;
    };
    *bottom = end(0.0);
    *top = end(100.0);
}

void GamutNearGreyCompress(const double* colour, double x, double weight, double bottom, double top,
                           double* compressed)
{
    if (!(weight > 0.0)) return;
    const double level = std::clamp(colour[0], bottom, top);
    // The lightness moves over most of x, which keeps the bisection's steps
    // along it (and along a grey's whole path) fine; a and b shrink over the
    // last tenth, which a near grey reaches only where the gamut lies
    // beside the axis's end.
    constexpr double kSideways = 0.1;
    const double down = std::clamp((x - kSideways) / (1.0 - kSideways), 0.0, 1.0);
    const double in = std::clamp(x / kSideways, 0.0, 1.0);
    const double path[3] = {level + down * (colour[0] - level), in * colour[1], in * colour[2]};
    for (int k = 0; k < 3; ++k) compressed[k] = (1.0 - weight) * compressed[k] + weight * path[k];
}

double GamutHueShift(double hue)
{
    return NumTableLookupLinear(kGamutHueShiftCount, kGamutHueShiftHues, kGamutHueShiftDegrees, hue);
}

StatusCode GamutCoreNew(GamutCore** core)
{
    if (core == nullptr) return kStatusIllegalArgument;
    *core = static_cast<GamutCore*>(MemAllocFixed(sizeof(GamutCore)));
    if (*core == nullptr) return kStatusOutOfMemory;
    std::memset(*core, 0, sizeof(GamutCore));
    GamutCoreSetup(*core, 1.0, nullptr, kColorLab);
    return kStatusOk;
}

void GamutCoreFree(GamutCore* core)
{
    if (core == nullptr) return;
    GamutCoreClear(core);
    MemDispose(core);
}

void GamutCoreClear(GamutCore* core)
{
    if (core == nullptr) return;
    DataSetFree(core->gamut);
    SimplexMeshFree(core->mesh);
    core->gamut = nullptr;
    core->mesh = nullptr;
    core->workingType = kColorLab;
}

StatusCode GamutCoreSetup(GamutCore* core, double strictness, const ColorDataSet* gamut, ColorDataType workingType)
{
    if (core == nullptr) return kStatusOk;
    GamutCoreClear(core);
    core->strictness = strictness;
    core->hueCorrection = 1.0;
    core->tolerance = 1.0;
    core->workingType = workingType;
    SetPoint(core->darkPoint, 0.0, workingType);
    SetPoint(core->lightPoint, 100.0, workingType);
    core->greyAxisBottom = 0.0;
    core->greyAxisTop = 100.0;
    // A gamut holding values the distances cannot carry leaves the core
    // without gamut.
    if (DataSetCheckPoints(gamut) != kStatusOk) return kStatusIllegalArgument;
    core->gamut = gamut != nullptr ? DataSetClone(gamut) : nullptr;
    if (core->gamut != nullptr && DataSetConvertWith(core->gamut, workingType, nullptr) != kStatusOk) {
        DataSetFree(core->gamut);
        core->gamut = nullptr;
    }
    if (core->gamut == nullptr) return kStatusOk;
    if (DataSetCheckPoints(core->gamut) != kStatusOk || !HasLabForm(core->gamut)) {
        GamutCoreClear(core);
        core->workingType = workingType;
        return kStatusIllegalArgument;
    }
    DataSetRemoveNearDuplicates(core->gamut);
    DataSetGetExtremeColor(core->gamut, 0, core->darkPoint);
    DataSetGetExtremeColor(core->gamut, 1, core->lightPoint);
    StatusCode status = SimplexMeshBuild(core->gamut, &core->mesh, 0.1, 0);
    if (status != kStatusOk) status = SimplexMeshBuild(core->gamut, &core->mesh, 0.1, 2);
    GamutGreyAxisEnds(core->mesh, workingType, core->gamut, core->darkPoint[0], core->lightPoint[0],
                      &core->greyAxisBottom, &core->greyAxisTop);
    return status;
}

void GamutCoreSetTolerances(GamutCore* core, double hueCorrection, double tolerance)
{
    if (core == nullptr) return;
    core->hueCorrection = hueCorrection;
    core->tolerance = tolerance;
}

void GamutCoreCompressLightness(const GamutCore* core, const double* color, double s, double* out)
{
    const double w = 1.0 - std::pow(1.0 - s, 1.5 * core->strictness + 1.0);
    const double mid = (core->darkPoint[0] + core->lightPoint[0]) / 2.0;
    if (core->workingType == kColorLab) {
        CompressLab(color, mid, w, s, core->hueCorrection, out);
        return;
    }
    out[0] = (1.0 - w) * mid + w * color[0];
    out[1] = color[1] * s;
    out[2] = color[2] * s;
}

StatusCode GamutCoreCompress(const GamutCore* core, double c0, double c1, double c2, double s, double* out)
{
    const double color[3] = {c0, c1, c2};
    GamutCoreCompressLightness(core, color, s, out);
    return kStatusOk;
}

void GamutCompressLightness(ColorDataType type, double l1, double l2, double k, const double* color, double s,
                            double* out)
{
    if (type != kColorLab) return;
    const double w = 1.0 - std::pow(1.0 - s, 1.5 * k + 1.0);
    CompressLab(color, (l1 + l2) / 2.0, w, s, 1.0, out);
}

StatusCode GamutDistance(SimplexMesh* mesh, ColorDataType type, const double* color, ColorDataSet* gamut,
                         double* nearest, double* distance)
{
    (void)type;
    bool found = false;
    if (mesh != nullptr) {
        double combination[kColorValueChannels];
        if (SimplexMeshInterpolate(mesh, color, nullptr, nullptr, nullptr, 0.1, nullptr, combination) ==
            kStatusOk) {
            std::memcpy(nearest, color, sizeof(double) * kColorValueChannels);
            std::memcpy(nearest, combination, sizeof(double) * 3);
            found = true;
        }
    }
    if (!found && DataSetGetCount(gamut) <= kConvexFitLimit && DataSetGetCount(gamut) > 0)
        found = NearestOnHull(gamut, color, nearest);
    if (!found) {
        const StatusCode status = DataSetInterpolate(gamut, gamut, color, nearest, nullptr, nullptr);
        if (status != kStatusOk) return status;
    }
    *distance = SquaredDistance3(color, nearest);
    return kStatusOk;
}

// A colour outside comes onto the gamut. Left where it was, a colour within
// the tolerance would lie outside while one a little further out comes onto
// the gamut, and a grey ramp beyond the press's black would run backwards;
// taken from a compression that missed the tolerance (the last one tried),
// a result could come from either side of it.
StatusCode GamutSearchOntoGamut(double d, const double* nearest, double tolerance,
                                const std::function<StatusCode(double x, double* nearest, double* d)>& compress,
                                double* result)
{
    if (!(d > kGamutInsideDistance)) return kStatusOk;
    double found[kColorValueChannels];
    std::memcpy(found, nearest, sizeof(double) * 3);
    if (d > tolerance) {
        bool accepted = false;
        double lo = 0.0;
        double hi = 1.0;
        for (int round = 0; round < kBisectionRounds; ++round) {
            const double x = (lo + hi) / 2.0;
            double tried[kColorValueChannels];
            const StatusCode status = compress(x, tried, &d);
            if (status != kStatusOk) return status;
            if (d < tolerance) {
                lo = x;
                accepted = true;
            } else {
                hi = x;
            }
            // The weakest compression within the tolerance; until one is
            // found, the strongest tried.
            if (d < tolerance || !accepted) std::memcpy(found, tried, sizeof(double) * 3);
        }
    }
    std::memcpy(result, found, sizeof(double) * 3);
    return kStatusOk;
}

namespace {

// Steps 1 to 4 of both mappings: out is the real colour in the working
// type, nearest its nearest gamut colour. mapped false: out was left as the
// input (no gamut or not colorimetric).
StatusCode PrepareMapping(GamutCore* core, ColorDataType type, const double* values, double* out, double* nearest,
                          double* distance, bool* mapped)
{
    std::memcpy(out, values, sizeof(double) * kColorValueChannels);
    *mapped = false;
    if (core->gamut == nullptr || !ColorIsColorimetric(type)) return kStatusOk;
    *mapped = true;
    GamutCompressToRealColor(type, out, out);
    StatusCode status = ConvertValues(type, out, core->workingType, out);
    if (status != kStatusOk) return status;
    return GamutDistance(core->mesh, core->workingType, out, core->gamut, nearest, distance);
}

}  // namespace

namespace {

StatusCode MapIntoGamut(GamutCore* core, ColorDataType type, const double* values, double* out)
{
    double nearest[kColorValueChannels];
    double distance = 0.0;
    bool mapped = false;
    StatusCode status = PrepareMapping(core, type, values, out, nearest, &distance, &mapped);
    if (!mapped || status != kStatusOk) return status;
    // A tolerance of 0 (or below) asks for the strictest search the
    // distances allow: below kGamutInsideDistance no compression would count
    // as inside, and every colour would end at mid grey.
    const double tolerance = std::max(core->tolerance, kGamutInsideDistance);
    double colour[kColorValueChannels];
    std::memcpy(colour, out, sizeof colour);
    // A near grey is compressed without its hue, so that its result does
    // not slide down the tilt of a tinted paper's (or black's) gamut end.
    const double nearGrey = GamutNearGreyWeight(core->workingType, std::hypot(colour[1], colour[2]));
    status = GamutSearchOntoGamut(distance, nearest, tolerance, [&](double x, double* n, double* d) {
        double compressed[kColorValueChannels];
        std::memcpy(compressed, out, sizeof compressed);
        GamutCoreCompressLightness(core, colour, x, compressed);
        GamutNearGreyCompress(colour, x, nearGrey, core->greyAxisBottom, core->greyAxisTop, compressed);
        return GamutDistance(core->mesh, core->workingType, compressed, core->gamut, n, d);
    }, out);
    const StatusCode converted = ConvertValues(core->workingType, out, type, out);
    return status != kStatusOk ? status : converted;
}

StatusCode MapToNearest(GamutCore* core, ColorDataType type, const double* values, double* out)
{
    double nearest[kColorValueChannels];
    double distance = 0.0;
    bool mapped = false;
    const StatusCode status = PrepareMapping(core, type, values, out, nearest, &distance, &mapped);
    if (!mapped || status != kStatusOk) return status;
    return ConvertValues(core->workingType, nearest, type, out);
}

using CoreMap = StatusCode (*)(GamutCore*, ColorDataType, const double*, double*);

// The map worked out aside: out is written only when it succeeds, and a
// finite colour whose result is not finite fails (20003) instead.
StatusCode MapAside(CoreMap map, GamutCore* core, ColorDataType type, const double* values, double* out)
{
    double result[kColorValueChannels];
    const StatusCode status = map(core, type, values, result);
    if (status != kStatusOk) return status;
    if (NumVecAllFinite(3, values) && !NumVecAllFinite(3, result)) return kStatusIllegalArgument;
    std::memcpy(out, result, sizeof result);
    return kStatusOk;
}

}  // namespace

StatusCode GamutMapColor(GamutCore* core, ColorDataType type, const double* values, double* out)
{
    return MapAside(MapIntoGamut, core, type, values, out);
}

StatusCode GamutMapColorMinDelta(GamutCore* core, ColorDataType type, const double* values, double* out)
{
    return MapAside(MapToNearest, core, type, values, out);
}

int GamutIsRealColorEx(ColorDataType type, const double* color, double whiteMix, int strict)
{
    if (!ColorIsColorimetric(type)) return 1;
    double xyz[kColorValueChannels];
    if (ConvertValues(type, color, kColorXYZ, xyz) != kStatusOk) return 1;
    const double f = strict ? 1.0 : 1.5;
    double clamped[kColorValueChannels];
    std::memcpy(clamped, xyz, sizeof clamped);
    const double limits[3] = {f * kGamutWhiteX, f * kGamutWhiteY, f * kGamutWhiteZ};
    for (int i = 0; i < 3; ++i) clamped[i] = std::fmin(std::fmax(clamped[i], 0.0), limits[i]);
    const double x = clamped[0];
    const double y = clamped[1];
    const double z = clamped[2];
    const double u = whiteMix;
    const double t = std::fmax(x + y + z, 0.01);
    const double p1[2] = {u * kGamutWhiteChromaX + (1.0 - u) * x / t, u * kGamutWhiteChromaY + (1.0 - u) * y / t};
    const double a = std::fmax((kGamutWhiteX + kGamutWhiteY + kGamutWhiteZ) - t, 0.01);
    const double p2[2] = {u * kGamutWhiteChromaX + (1.0 - u) * (kGamutWhiteX - x) / a,
                          u * kGamutWhiteChromaY + (1.0 - u) * (kGamutWhiteY - y) / a};
    for (int i = 1; i < kSpectrumLocusVertexCount; ++i) {
        const double* from = kSpectrumLocusPolygon[i - 1];
        const double* to = kSpectrumLocusPolygon[i];
        if (NumOrientation2D(from, to, p1) == 1) return 0;
        if (strict && NumOrientation2D(from, to, p2) == 1) return 0;
    }
    double labClamped[3];
    double labColor[3];
    ColorConvertCIE(kColorXYZ, clamped, kColorLab, labClamped);
    ColorConvertCIE(kColorXYZ, xyz, kColorLab, labColor);
    return SquaredDistance3(labClamped, labColor) > 0.1 ? 0 : 1;
}

int GamutIsRealColor(ColorDataType type, const double* color, double whiteMix)
{
    return GamutIsRealColorEx(type, color, whiteMix, 1);
}

StatusCode GamutClipToRealColorEx(ColorDataType type, double whiteMix, int strict, int anchor, const double* in,
                                  double* out)
{
    if (in == nullptr || out == nullptr) return kStatusOk;
    double lab[kColorValueChannels];
    StatusCode status = ConvertValues(type, in, kColorLab, lab);
    if (status == kStatusOk && GamutIsRealColorEx(kColorLab, lab, whiteMix, strict)) {
        std::memcpy(out, in, sizeof(double) * kColorValueChannels);
        return kStatusOk;
    }
    if (status != kStatusOk) {
        std::memcpy(out, lab, sizeof lab);
        return status;
    }
    const double anchorLightness = 0.7 * lab[0] + 0.03 * lab[1] - 0.03 * lab[2] + 10.0;
    double lo = 0.0;
    double hi = 1.0;
    double candidate[kColorValueChannels];
    std::memcpy(candidate, lab, sizeof candidate);
    for (int round = 0; round < kBisectionRounds; ++round) {
        const double c = (lo + hi) / 2.0;
        candidate[0] = anchor ? (1.0 - c) * anchorLightness + c * lab[0] : lab[0];
        candidate[1] = c * lab[1];
        candidate[2] = c * lab[2];
        if (GamutIsRealColorEx(kColorLab, candidate, whiteMix, strict))
            lo = c;
        else
            hi = c;
    }
    // The last factor tried may lie just outside: the answer is the largest
    // one known to be real.
    candidate[0] = anchor ? (1.0 - lo) * anchorLightness + lo * lab[0] : lab[0];
    candidate[1] = lo * lab[1];
    candidate[2] = lo * lab[2];
    return ConvertValues(kColorLab, candidate, type, out);
}

StatusCode GamutClipToRealColor(ColorDataType type, const double* in, double* out, double whiteMix)
{
    return GamutClipToRealColorEx(type, whiteMix, 1, 1, in, out);
}

StatusCode GamutCompressToRealColor(ColorDataType type, const double* in, double* out)
{
    if (in == nullptr || out == nullptr) return kStatusOk;
    double input[3] = {in[0], in[1], in[2]};
    out[0] = input[0];
    out[1] = input[1];
    out[2] = input[2];
    if (GamutIsRealColorEx(type, out, 1.0, 1)) return kStatusOk;
    double lo = 0.0;
    double hi = 1.0;
    for (int round = 0; round < kBisectionRounds; ++round) {
        const double s = (lo + hi) / 2.0;
        GamutCompressLightness(type, 0.0, 100.0, 0.0, input, s, out);
        if (GamutIsRealColorEx(type, out, 1.0, 1))
            lo = s;
        else
            hi = s;
    }
    // As in the clip: end on the real side.
    GamutCompressLightness(type, 0.0, 100.0, 0.0, input, lo, out);
    return kStatusOk;
}

double GamutSoftScaleExpandParam(double g)
{
    if (g < 1.005) return 100.0;
    if (g > 5.0) return 0.2141478380179072;
    return SplineKneeExpandTable().Lookup(g - 1.005);
}

double GamutSoftScaleCompressParam(double g)
{
    if (g < 0.005) return -0.001;
    if (g > 0.995) return -10.0;
    return SplineKneeCompressTable().Lookup(g - 0.005);
}

double GamutSoftScale(double value, double sourceLimit, double destinationLimit, int noCompress, int noExpand)
{
    if (sourceLimit <= 0.0) return value;
    if (destinationLimit <= 0.0) return 0.0;
    const double g = destinationLimit / sourceLimit;
    if (g == 1.0) return value;
    const double l = std::fmin(value / sourceLimit, 1.0);
    if (l <= 0.001) return value;
    if (g > 1.0) {
        if (noExpand) return value;
        const auto curve = [l](double r) { return std::tan(l / r) * r / l; };
        if (g < 1.005) {
            const double t = (g - 1.0) * 200.0;
            return value * ((1.0 - t) * 1.005 + t * curve(GamutSoftScaleExpandParam(1.005)));
        }
        if (g > 5.0) return value * ((g - 5.0) + curve(GamutSoftScaleExpandParam(5.0)));
        return value * curve(GamutSoftScaleExpandParam(g));
    }
    if (noCompress) return value;
    const auto curve = [l](double r) { return std::atan(l / r) * r / l; };
    if (g < 0.005) return value * 200.0 * g * curve(GamutSoftScaleCompressParam(0.005));
    if (g > 0.995) {
        const double t = (1.0 - g) * 200.0;
        return value * ((1.0 - t) + t * curve(GamutSoftScaleCompressParam(0.995)));
    }
    return value * curve(GamutSoftScaleCompressParam(g));
}
