// The default, CIECAM02 Jab, minimum-difference and chroma-plus mappings.
#include "gamut/GamutDefaultMappings.h"

#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "gamut/GamutTarget.h"

#include <cmath>
#include <cstring>

namespace {

// The smallest span, squared length or difference that the cusp geometry below divides by; at or
// under it a fixed choice replaces the quotient, so equal lightnesses, chromas or hues never lead
// to a division by zero.
constexpr double kEpsilon = 1.2e-6;

// The copy is optional. Callers make it before anything is written to the result, so it holds the
// input even when input and output are the same object.
void CopyInput(const ColorValue* in, ColorValue* inCopy)
{
    if (inCopy != nullptr) *inCopy = *in;
}

// Builds the core from the mapping's parameters and target, and leaves the outcome in the
// mapping's preparation status as well as returning it. MapColor tests that status first, so a
// failed preparation keeps answering its own error for each colour.
StatusCode PrepareCore(GamutCore* core, TKelGamutMapping* mapping, ColorDataType workingType, double hueCorrection)
{
    const double strictness = mapping->GetParameter("LightnessStrictness", 1.0);
    // A target that is no gamut leaves the core without one.
    const StatusCode target = GamutCheckTarget(mapping->gamut);
    // A refused target is handed on as null rather than skipping the setup, so the core does not
    // go on mapping into the gamut of an earlier preparation.
    const StatusCode status = GamutCoreSetup(core, strictness, target == kStatusOk ? mapping->gamut : nullptr,
                                             workingType);
    // Must follow the setup, which puts hue correction and tolerance back to 1.
    GamutCoreSetTolerances(core, hueCorrection, mapping->GetParameter("MappingTolerance", 1.0));
    if (target != kStatusOk) return mapping->preparation = target;
    // A gamut the core refused is reported; a mesh that could not be built is
    // not, the distances take the fallbacks.
    if (core == nullptr || core->gamut == nullptr)
        return mapping->preparation = status != kStatusOk ? status : StatusCode{kStatusIllegalArgument};
    return mapping->preparation = kStatusOk;
}

}  // namespace

TDefaultGamutMapping::~TDefaultGamutMapping() { GamutCoreFree(core); }

StatusCode TDefaultGamutMapping::Init() { return GamutCoreNew(&core); }

StatusCode TDefaultGamutMapping::Prepare()
{
    return PrepareCore(core, this, kColorLab, GetParameter("HueCorrection", 1.0));
}

StatusCode TDefaultGamutMapping::MapColor(const ColorValue* in, ColorValue* out, ColorValue* inCopy)
{
    if (preparation != kStatusOk) return preparation;
    if (const StatusCode checked = GamutCheckColour(in); checked != kStatusOk) return checked;
    CopyInput(in, inCopy);
    // Only the values are written, in the type of the input; the type field of the output is left
    // as the caller set it.
    return GamutMapColor(core, in->type, in->values, out->values);
}

// Works in CIECAM02 Jab with the hue shift switched off: the 0.0 is fixed, so a HueCorrection
// parameter has no effect here or in the minimum-difference mapping, which inherits this
// preparation.
StatusCode TDefaultGamutMappingInCIECAM::Prepare() { return PrepareCore(core, this, kColorJab2, 0.0); }

// Uses the same prepared core as its base class but skips the compression: an outside colour goes
// straight to the nearest gamut colour, whatever that does to its lightness or hue.
StatusCode TMinDeltaEMapping::MapColor(const ColorValue* in, ColorValue* out, ColorValue* inCopy)
{
    if (preparation != kStatusOk) return preparation;
    if (const StatusCode checked = GamutCheckColour(in); checked != kStatusOk) return checked;
    CopyInput(in, inCopy);
    return GamutMapColorMinDelta(core, in->type, in->values, out->values);
}

TChromaPlusGamutMapping::~TChromaPlusGamutMapping() { FreeGamut(); }

// Also runs at the start of each preparation and on its failure paths, so the pointers are cleared
// after freeing; otherwise the destructor would free them a second time.
void TChromaPlusGamutMapping::FreeGamut()
{
    DataSetFree(labGamut);
    SimplexMeshFree(mesh);
    DataSetFree(cuspTable);
    labGamut = nullptr;
    mesh = nullptr;
    cuspTable = nullptr;
    greyAxisBottom = 0.0;
    greyAxisTop = 100.0;
}

StatusCode TChromaPlusGamutMapping::Prepare()
{
    // The scaled strictness is derived afresh from the setting each time, so
    // that preparing again does not weaken it further.
    lightnessStrictnessSetting = GetParameter("LightnessStrictness", lightnessStrictnessSetting);
    // The present value is the default, so a correction set directly on the object survives when
    // the parameter is absent. The tolerance on the next line instead returns to 1.
    hueCorrection = GetParameter("HueCorrection", hueCorrection);
    mappingTolerance = GetParameter("MappingTolerance", 1.0);
    handleConcaveGamuts = GetParameter("handleConcaveGamuts", 1.0) >= 1.0 ? 1 : 0;

    FreeGamut();
    // With the initial setting of 0.3 this gives 0.18: TargetLightness then keeps 18 percent of
    // the colour's own lightness and takes 82 percent from the cusp construction.
    lightnessStrictness = lightnessStrictnessSetting * 0.6;
    // A target that is no gamut, or holds values the distances cannot carry,
    // is refused; the mapping stays without gamut.
    const StatusCode target = GamutCheckTarget(gamut);
    if (target != kStatusOk) return preparation = target;
    // Works on a copy because the conversion, the duplicate removal and the later steps change the
    // set, while the target belongs to the caller.
    labGamut = DataSetClone(gamut);
    if (labGamut == nullptr) return preparation = kStatusOutOfMemory;
    // The points are checked again after the conversion, since values that were acceptable in the
    // target's own type can become unusable in Lab.
    if (DataSetConvertWith(labGamut, kColorLab, nullptr) != kStatusOk || DataSetCheckPoints(labGamut) != kStatusOk) {
        FreeGamut();
        return preparation = kStatusIllegalArgument;
    }
    {
        DataSetRemoveNearDuplicates(labGamut);
        DataSetGetExtremeColor(labGamut, 0, darkPoint.values);
        DataSetGetExtremeColor(labGamut, 1, lightPoint.values);
        // A second attempt with another build option follows a failed first one. If that fails
        // too, preparation goes on: GamutDistance has other ways to measure when there is no mesh.
        if (SimplexMeshBuild(labGamut, &mesh, 0.1, 0) != kStatusOk) SimplexMeshBuild(labGamut, &mesh, 0.1, 2);
        GamutGreyAxisEnds(mesh, kColorLab, labGamut, darkPoint.values[0], lightPoint.values[0], &greyAxisBottom,
                          &greyAxisTop);

        cuspTable = DataSetClone(labGamut);
        StatusCode status = cuspTable != nullptr ? kStatusOk : kStatusOutOfMemory;
        // The hull is taken over a and b, so it has to come before the conversion to LCh. It keeps
        // the outer ring of the gamut as seen along the lightness axis, one candidate cusp per
        // remaining hue.
        if (status == kStatusOk) status = DataSetConvexHull2D(cuspTable, 1, 2);
        if (status == kStatusOk) status = DataSetConvertWith(cuspTable, kColorLCh, nullptr);
        if (status == kStatusOk) status = DataSetSortByChannel(cuspTable, 2, 1);
        // Counted before the two wrap-around entries are added, so that count - 1 and 0 still name
        // the original ends of the sorted table.
        const int32_t count = DataSetGetCount(cuspTable);
        if (status == kStatusOk && count > 0) status = DataSetGrow(cuspTable, 2);
        if (status == kStatusOk && count > 0) {
            double last[kColorValueChannels];
            double first[kColorValueChannels];
            status = DataSetGetColor(cuspTable, count - 1, last);
            if (status == kStatusOk) status = DataSetGetColor(cuspTable, 0, first);
            // Repeats the last cusp one turn below and the first one turn above. With hues running
            // from 20 to 350 the copies land at -10 and 380, so a hue of 5 or 355 also lies
            // between two entries. The second sort moves the copies to the ends.
            last[2] -= 360.0;
            first[2] += 360.0;
            if (status == kStatusOk) status = DataSetAddPatch(cuspTable, last);
            if (status == kStatusOk) status = DataSetAddPatch(cuspTable, first);
            if (status == kStatusOk) status = DataSetSortByChannel(cuspTable, 2, 1);
        }
        if (status != kStatusOk || count == 0) {
            DataSetFree(cuspTable);
            cuspTable = nullptr;
        }
    }
    // Without its cusps the mapping has nothing to compress toward.
    if (cuspTable == nullptr) {
        FreeGamut();
        return preparation = kStatusGamutTargetUnusable;
    }
    return preparation = kStatusOk;
}

StatusCode TChromaPlusGamutMapping::MapColor(const ColorValue* in, ColorValue* out, ColorValue* inCopy)
{
    if (preparation != kStatusOk) return preparation;
    if (labGamut == nullptr || cuspTable == nullptr) return kStatusIllegalArgument;
    if (const StatusCode checked = GamutCheckColour(in); checked != kStatusOk) return checked;
    CopyInput(in, inCopy);
    // Written as a negated comparison so that a tolerance that is not a number is also raised to
    // 0.01. The search compares squared distances, so the smallest limit it receives is 0.0001.
    if (!(mappingTolerance > 0.01)) mappingTolerance = 0.01;
    // A colour that is not colorimetric passes unchanged.
    if (!ColorIsColorimetric(in->type)) {
        if (out != in) *out = *in;
        return kStatusOk;
    }
    // Remembered before the output is written, because both may be the same object.
    const ColorDataType inType = in->type;
    double lab[kColorValueChannels];
    StatusCode status = ColorConvert(inType, *in, kColorLab, lab);
    if (status != kStatusOk) return status;
    double nearest[kColorValueChannels];
    double distance = 0.0;
    status = DistanceToGamut(lab, nearest, &distance);
    if (status != kStatusOk) return status;
    double colour[kColorValueChannels];
    // The search writes its result into lab, while each compression step must start from the
    // original colour; hence the separate copy. For a colour inside the gamut lab stays as it is.
    std::memcpy(colour, lab, sizeof colour);
    status = GamutSearchOntoGamut(distance, nearest, mappingTolerance * mappingTolerance,
                                  [&](double x, double* n, double* d) {
                                      double compressed[kColorValueChannels];
                                      std::memcpy(compressed, colour, sizeof compressed);
                                      StatusCode s = CompressColor(colour, x, compressed);
                                      return s == kStatusOk ? DistanceToGamut(compressed, n, d) : s;
                                  },
                                  lab);
    if (status != kStatusOk) return status;
    ColorValue result{};
    std::memcpy(result.values, lab, sizeof lab);
    result.type = kColorLab;
    status = ColorConvert(kColorLab, result, inType, out->values);
    out->type = inType;
    return status;
}

double TChromaPlusGamutMapping::LightnessWeight(double x) { return x; }

// The share of the table's shift applied is 1 - b. CompressColor passes 1 - (1 - x) *
// hueCorrection, so with a correction of 1 an x of 0.25 applies three quarters of the shift and x
// = 1 applies none.
double TChromaPlusGamutMapping::CorrectHue(double hue, double b) { return hue + GamutHueShift(hue) * (1.0 - b); }

StatusCode TChromaPlusGamutMapping::CompressColor(const double* lab, double x, double* result)
{
    const double w = LightnessWeight(x);
    double lch[3];
    StatusCode status = ColorConvertCIE(kColorLab, lab, kColorLCh, lch);
    if (status != kStatusOk) return status;
    // Shifted before the target is sought, so the cusp used is the one at the corrected hue.
    lch[2] = CorrectHue(lch[2], 1.0 - (1.0 - x) * hueCorrection);
    const double target = TargetLightness(lch);
    // Lightness moves toward the target while chroma is scaled by x, so both shrink together: x =
    // 1 keeps the colour and x = 0 gives a grey of the target lightness.
    lch[0] = target * (1.0 - w) + w * lch[0];
    lch[1] *= x;
    status = ColorConvertCIE(kColorLCh, lch, kColorLab, result);
    if (status != kStatusOk) return status;
    // A near grey is compressed without its hue: toward a target from the
    // cusp of its hue, with its chroma shrinking on the way, it slid down the
    // tilt of a tinted paper's gamut top as it rose (FOGRA40L's near greys
    // fell back by 0.79 above its paper).
    GamutNearGreyCompress(lab, x, GamutNearGreyWeight(kColorLab, std::hypot(lab[1], lab[2])), greyAxisBottom,
                          greyAxisTop, result);
    return kStatusOk;
}

// Drops a perpendicular from the colour to the line between the cusp and the gamut's light or dark
// end, and extends it to the grey axis; where it arrives is the target. Example in lightness and
// chroma: light end (90, 0), cusp (50, 20), colour (80, 25). The foot is (72, 9), the axis is met
// at 72 - 8 * 9 / 16 = 67.5, and a strictness of 0.18 gives 69.75.
double TChromaPlusGamutMapping::TargetLightness(const double* lch)
{
    double cusp[kColorValueChannels] = {};
    GetCusp(lch[2], cusp);
    double lightness = lch[0];
    const double chroma = lch[1];
    if (std::fmax(lightness, darkPoint.values[0]) > lightPoint.values[0])
        lightness = lightPoint.values[0];
    else if (lightness < darkPoint.values[0])
        lightness = darkPoint.values[0];

    double reference[3];
    ColorConvertCIE(kColorLab, lightness > cusp[0] ? lightPoint.values : darkPoint.values, kColorLCh, reference);
    // Giving the end point the colour's hue makes the hue term of the dot product below zero, so
    // the projection depends on lightness and chroma only.
    reference[2] = lch[2];

    const double span = std::fabs(cusp[0] - reference[0]);
    // How far along from the end point to the cusp the line reaches the colour's lightness; 0.25
    // in the example, where the line has chroma 5. A cusp level with the end point counts as
    // reached.
    double e = span <= kEpsilon ? 1.0 : std::fmin(std::fmax(std::fabs(lightness - reference[0]) / span, 0.0), 1.0);
    double t[3];
    for (int i = 0; i < 3; ++i) t[i] = (1.0 - e) * reference[i] + e * cusp[i];

    const double color[3] = {lightness, chroma, lch[2]};
    double u[3] = {color[0], color[1], color[2]};
    // A colour within the line keeps itself as foot, so its target starts as its own lightness,
    // already limited to the gamut's range.
    if (chroma > t[1]) {
        double dot = 0.0;
        double length = 0.0;
        for (int i = 0; i < 3; ++i) {
            dot += (cusp[i] - reference[i]) * (color[i] - reference[i]);
            length += (cusp[i] - reference[i]) * (cusp[i] - reference[i]);
        }
        const double f = length <= kEpsilon ? 1.0 : std::fmin(std::fmax(dot / length, 0.0), 1.0);
        for (int i = 0; i < 3; ++i) u[i] = (1.0 - f) * reference[i] + f * cusp[i];
    }
    double target = u[0];
    if (chroma - u[1] > kEpsilon && std::fabs(lightness - u[0]) > kEpsilon)
        target = u[0] - (lightness - u[0]) * u[1] / (chroma - u[1]);
    // The target may move at most halfway from the colour's lightness to the dark or the light
    // end. With ends at 10 and 90, a lightness of 80 allows targets from 45 to 85.
    const double lo = (lightness + darkPoint.values[0]) / 2.0;
    const double hi = (lightness + lightPoint.values[0]) / 2.0;
    if (hi < std::fmax(target, lo))
        target = hi;
    else if (target < lo)
        target = lo;
    return target * (1.0 - lightnessStrictness) + lightness * lightnessStrictness;
}

StatusCode TChromaPlusGamutMapping::DistanceToGamut(const double* lab, double* nearest, double* distance)
{
    return GamutDistance(mesh, kColorLab, lab, labGamut, nearest, distance);
}

// Bisects for the two neighbouring entries around the hue and blends all three components
// linearly; the table must be sorted by rising hue. Between chroma 60 at hue 30 and chroma 80 at
// hue 50, a hue of 35 gives 0.75 * 60 + 0.25 * 80 = 65.
StatusCode TChromaPlusGamutMapping::InterpolateCuspTable(double hue, double* out, ColorDataSet* table)
{
    const int32_t count = DataSetGetCount(table);
    if (count <= 0) return kStatusIllegalArgument;
    int32_t lo = 0;
    int32_t hi = count - 1;
    double patch[kColorValueChannels];
    StatusCode status = kStatusOk;
    while (lo + 1 < hi) {
        const int32_t mid = (lo + hi) / 2;
        status = DataSetGetColor(table, mid, patch);
        if (status != kStatusOk) return status;
        if (hue >= patch[2])
            lo = mid;
        else
            hi = mid;
    }
    double first[kColorValueChannels];
    double second[kColorValueChannels];
    status = DataSetGetColor(table, lo, first);
    // The loop leaves lo at most at count - 2 when there are two or more entries, so lo + 1
    // exists. A single entry is read twice and then returned unblended.
    if (status == kStatusOk) status = DataSetGetColor(table, count > 1 ? lo + 1 : lo, second);
    if (status != kStatusOk) return status;
    const double h0 = first[2];
    const double h1 = second[2];
    double result[kColorValueChannels];
    std::memcpy(result, first, sizeof result);
    if (h1 - h0 >= kEpsilon)
        for (int i = 0; i < 3; ++i)
            result[i] = ((h1 - hue) / (h1 - h0)) * first[i] + ((hue - h0) / (h1 - h0)) * second[i];
    if (out != nullptr) std::memcpy(out, result, sizeof result);
    return kStatusOk;
}

StatusCode TChromaPlusGamutMapping::GetCusp(double hue, double* out)
{
    return InterpolateCuspTable(hue, out, cuspTable);
}
