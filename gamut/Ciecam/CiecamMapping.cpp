// The CIECAM02 and combined mappings: construction, the small operations,
// the parameters and the preparation sequence.
#include "gamut/Ciecam/CiecamMapping.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Numerics/Arithmetic/NumCheckedInt.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"
#include "gamut/GamutTarget.h"
#include "icc/Engine/IccMatch.h"

namespace {

// The built-in reference corners lie in three parallel arrays, lightness, colourfulness and hue
// angle in JMh, so entry i of each belongs to the same corner and the arrays must be edited
// together. SetUpReferenceCorners falls back on them when no named reference gamut could be used.
constexpr double kBuiltInJ[6] = {53, 95, 70, 78, 25, 60};
constexpr double kBuiltInM[6] = {105, 67, 90, 70, 80, 86};
constexpr double kBuiltInH[6] = {33, 103, 141.8, 198, 255, 332};
constexpr double kBuiltInHalfWidths[6] = {4, 3, 5, 3, 5.1, 5};
constexpr double kReadHalfWidth = 0.01;

// The comparison is strict, so a value equal to the threshold reads as off: 0.5 against 0.5 is
// off, while 0.5 against 0.1 is on.
bool Switch(double value, double threshold) { return value > threshold; }

// A setting that names a version or a method, typed as any number: one beyond
// the integers names none that exists, as any other unknown number does.
int32_t Choice(double value)
{
    // When the conversion yields no integer, INT32_MIN stands in, a value that matches none of the
    // method numbers the code tests for.
    return NumClampedInt<int32_t>(value, INT32_MIN, INT32_MAX).value_or(INT32_MIN);
}

}  // namespace

// These values hold until ReadParameters runs. The strictness setting and the hue correction
// matter beyond that, because ReadParameters passes the current members as the defaults of its
// lookups; the colour-of-light threshold and the hue width are replaced there by 0.25 and 8 when
// nothing is set.
TCIECAMGamutMapping::TCIECAMGamutMapping()
{
    lightnessStrictnessSetting = 0.5;
    lightnessStrictness = 0.5;
    hueCorrection = 1.0;
    mappingTolerance = 0.1;
    parameters.canChangeAnyColor = 1.0;
    parameters.colorfOflightCorrectionThreshold = 0.0;
    parameters.hueCorrectionWidth = 5.0;
    std::copy(kBuiltInHalfWidths, kBuiltInHalfWidths + 6, referenceHalfWidths);
}

TCIECAMGamutMapping::~TCIECAMGamutMapping()
{
    DataSetFree(gamutCopy);
    DataSetFree(gamutCopyLab);
    DataSetFree(workingGamut);
    DataSetFree(referenceCornerSet);
}

StatusCode TCIECAMGamutMapping::SetAuxiliaryColor(const ColorValue& color)
{
    // Only the numbers of this colour are used later: with forceDeviceBlackUse on,
    // MapColorToDeviceSteps copies them out as the device values of an input that is the black
    // point.
    deviceBlack = color;
    return kStatusOk;
}

StatusCode TCIECAMGamutMapping::SetColorTransform(IccMatch* match)
{
    if (match == nullptr) return kStatusIllegalArgument;
    // The pointer is kept and the destructor does not release it, so the match has to outlive its
    // use here. Its destination space is read once, now, and later labels the results of
    // ConvertThroughTransform.
    colorTransform = match;
    transformDestSpace = IccGetMatchDestSpace(match);
    return kStatusOk;
}

// The two untyped pointers differ in kind: first is a bare array of source channel values, second
// a ColorValue. The result is labelled with the transform's destination space and then converted
// in place to Jab. If the transform itself fails, second is left untouched.
StatusCode TCIECAMGamutMapping::ConvertThroughTransform(void* first, void* second)
{
    if (colorTransform == nullptr || first == nullptr || second == nullptr) return kStatusIllegalArgument;
    ColorValue* out = static_cast<ColorValue*>(second);
    ColorValue result{{}, transformDestSpace};
    const StatusCode status = IccApplyMatchToValues(colorTransform, static_cast<const double*>(first), result.values);
    if (status != kStatusOk) return status;
    *out = result;
    return ColorValueConvert(out, kColorJab2);
}

// Interpolates device values at a position given in the Jab space of gamutCopy, so it needs a
// prepared gamut with device data. Both pointers are to bare doubles, and second receives three of
// them.
StatusCode TCIECAMGamutMapping::TransformToDevice(void* first, void* second)
{
    if (gamutDeviceData == nullptr || gamutCopy == nullptr || first == nullptr || second == nullptr)
        return kStatusIllegalArgument;
    double device[kColorValueChannels] = {};
    const StatusCode status =
        DataSetInterpolate(gamutCopy, gamutDeviceData, static_cast<const double*>(first), device, nullptr, nullptr);
    // The copy happens whatever the interpolation reported, so second is overwritten on failure
    // too and the caller must look at the status before using it.
    std::copy(device, device + 3, static_cast<double*>(second));
    return status;
}

// The new set is completed before the old one is freed, so a failed call returns null and leaves
// the previous set in place. The mapping owns the returned set: a later successful call, or the
// destructor, ends the life of the pointer.
ColorDataSet* TCIECAMGamutMapping::GetReferenceCornerSet()
{
    ColorDataSet* set = CiecamEmptySet(kColorLab, 6);
    if (set == nullptr) return nullptr;
    for (const ColorValue& corner : referenceCorners) {
        ColorValue lab{};
        if (ColorValueConvertTo(&corner, kColorLab, &lab) != kStatusOk || DataSetAddPatch(set, lab.values) != kStatusOk) {
            DataSetFree(set);
            return nullptr;
        }
    }
    DataSetFree(referenceCornerSet);
    referenceCornerSet = set;
    return referenceCornerSet;
}

// Takes the smallest straight-line distance from the colour to white (100, 0, 0) or to a reference
// corner, with each corner converted to the colour's own space. That space has to be a rectangular
// one such as Lab or Jab, as a hue angle would spoil the sum of squares. A colour at (99, 1, 0) is
// about 1.41 from white and so counts as near. MapColorToDeviceSteps uses the answer to let a
// colour pass that failed the real-colour step, and the distance to blend two ways of finding
// device values.
bool TCIECAMGamutMapping::DistanceToNearestCorner(const ColorValue& color, double* distance)
{
    const double white[3] = {100.0, 0.0, 0.0};
    double smallest = 0.0;
    for (int j = 0; j < 3; ++j) smallest += (color.values[j] - white[j]) * (color.values[j] - white[j]);
    for (const ColorValue& corner : referenceCorners) {
        ColorValue c{};
        // A corner that has no form in the colour's space is left out; white keeps the result
        // defined even if that happens to all of them.
        if (ColorValueConvertTo(&corner, color.type, &c) != kStatusOk) continue;
        double d = 0.0;
        for (int j = 0; j < 3; ++j) d += (color.values[j] - c.values[j]) * (color.values[j] - c.values[j]);
        smallest = std::min(smallest, d);
    }
    const double d = std::sqrt(smallest);
    if (distance != nullptr) *distance = d;
    return d < 2.0;
}

// The weight acts as its square, so small weights near the greys move lightness very little: from
// 50 toward 60 with weight 0.5 the result is 52.5, not 55. Weight 0 keeps j and weight 1 reaches
// the target.
double TCIECAMGamutMapping::BlendLightness(double j, double target, double weight)
{
    if (target == j) return j;
    return j + (target - j) * weight * weight;
}

ColorValue TCIECAMGamutMapping::BlackPoint() const
{
    // Only profile versions above 3 use the raised perceptual black; with the default version 2
    // the black point is L* 0.
    return ColorValue{{parameters.iccProfileVersion > 3 ? kIccV4PerceptualBlackL : 0.0, 0.0, 0.0}, kColorLab};
}

// Lightness may differ from the black point by up to 0.001, but a* and b* must be zero to within a
// millionth, so a dark tinted colour does not qualify. A colour that cannot be converted to Lab
// counts as not black.
bool TCIECAMGamutMapping::IsBlackPoint(const ColorValue& color) const
{
    ColorValue lab{};
    if (ColorValueConvertTo(&color, kColorLab, &lab) != kStatusOk) return false;
    return std::fabs(lab.values[0] - BlackPoint().values[0]) < 0.001 && std::fabs(lab.values[1]) < 0.000001 &&
           std::fabs(lab.values[2]) < 0.000001;
}

double TCIECAMGamutMapping::HueShiftFactor(double j) const
{
    // The outer entries repeat the factors of 15 and 85, which holds the factor constant below and
    // above them, and the clamp keeps the lookup inside the table. With the default factors 0, 1
    // and 2, a lightness of 27.5 gives 0.5 and one of 62.5 gives 1.5.
    const double js[5] = {0, 15, 40, 85, 100};
    const double fs[5] = {parameters.hueCorrectionFactor15, parameters.hueCorrectionFactor15,
                          parameters.hueCorrectionFactor40, parameters.hueCorrectionFactor85,
                          parameters.hueCorrectionFactor85};
    return NumTableLookupLinear(5, js, fs, std::clamp(j, 0.0, 100.0));
}

void TCIECAMGamutMapping::ReadParameters()
{
    CiecamParameters& p = parameters;
    // The scaled strictness is derived from the setting on every preparation,
    // so that preparing again does not weaken it further.
    lightnessStrictnessSetting = GetParameter("LightnessStrictness", lightnessStrictnessSetting);
    // The current member serves as the default here, so a value from an earlier reading stays in
    // force when the setting is absent.
    hueCorrection = GetParameter("HueCorrection", hueCorrection);
    mappingTolerance = GetParameter("MappingTolerance", 1.0);
    p.mappingTolerance = mappingTolerance;
    p.handleConcaveGamuts = GetParameter("handleConcaveGamuts", 1.0) >= 1.0 ? 1 : 0;
    handleConcaveGamuts = p.handleConcaveGamuts;
    lightnessStrictness = lightnessStrictnessSetting * 0.6;
    p.iccProfileVersion = Choice(GetParameter("ICCProfileVersion", 2.0));
    p.colorfOflightCorrectionThreshold = GetParameter("ColorfOflightCorrectionThreshold", 0.25);
    p.canChangeAnyColor = GetParameter("canChangeAnyColor", 1.0);
    p.maxLightnessCorrection = GetParameter("MaxLightnessCorrection", 40.0);
    p.minLightnessCorrection = GetParameter("MinLightnessCorrection", -40.0);
    p.maxLightnessCorrectionRate = GetParameter("MaxLightnessCorrectionRate", 0.7);
    p.maxLightnessVsColorfulnessRate = GetParameter("MaxLightnessVsColorfulnessRate", 0.6);
    p.normalLightnessVsColorfulnessRate = GetParameter("NormalLightnessVsColorfulnessRate", 0.25);
    p.hueCorrectionWidth = GetParameter("HueCorrectionWidth", 8.0);
    p.hueCorrectionFactor15 = GetParameter("HueCorrectionfactor15", 0.0);
    p.hueCorrectionFactor40 = GetParameter("HueCorrectionfactor40", 1.0);
    p.hueCorrectionFactor85 = GetParameter("HueCorrectionfactor85", 2.0);
    p.maxHueShift = GetParameter("MaxHueShift", 20.0);
    p.minPrimaryLuminance = GetParameter("MinPrimaryLuminance", 25.0);
    p.applyHueShift = Switch(GetParameter("ApplyHueShift", 1.0), 0.5);
    p.applyHueFlattening = Switch(GetParameter("ApplyHueFlattening", 1.0), 0.5);
    p.rgbHueShiftFactor = GetParameter("RGBHueShiftFactor", 0.5);
    p.mappingMethod = Choice(GetParameter("MappingMethod", 3.0));
    p.controlHueShifts = Switch(GetParameter("ControlHueShifts", 1.0), 0.1);
    p.doesTheMapping = Switch(GetParameter("DoesTheMapping", 1.0), 0.1);
    p.cuspPivot = GetParameter("CuspPivot", 0.5);
    // Stored as the reciprocal, because ClippingFocusSecond multiplies a lightness distance by it
    // to get a colourfulness distance: the default 0.5 becomes 2. The floor of 0.01 avoids a
    // division by zero and limits the result to 100.
    p.minGamutBorderSlope = 1.0 / std::max(GetParameter("MinGamutBorderSlope", 0.5), 0.01);
    p.maxClipping = std::clamp(GetParameter("MaxClipping", 0.9), 0.0, 1.0);
    // MapColourfulness multiplies the target cusp by 1 plus each of these, so at the defaults a
    // cusp of 50 gives the bounds 60 and 95. Capping the minimum by the maximum, which must
    // therefore be read first, keeps the lower bound from passing the upper one.
    p.minClipping = std::min(std::clamp(GetParameter("MinClipping", 0.2), 0.0, 1.0), p.maxClipping);
    const double reduction = GetParameter("MaxChromaReduction", 2.5);
    // Zero means that the reduction has no limit; negative and NaN settings end up there as well.
    // The default 2.5 keeps the scale in MapColourfulness from falling below 0.4.
    p.maxChromaReduction = reduction > 0.0 ? reduction : 0.0;
    p.interpolateSmooth = Switch(GetParameter("InterpolateSmooth", 0.0), 0.5);
    // MapToGamutJab tests only for 0, which selects ClippingFocusFirst; any other number, the
    // default included, selects ClippingFocusSecond.
    p.clippingMethod = Choice(GetParameter("ClippingMethod", 1.01));
    p.controlLightnessCorrection = Switch(GetParameter("ControlLightnessCorrection", 0.0), 0.5);
    p.forceDeviceBlackUse = Switch(GetParameter("ForceDeviceBlackUse", 0.0), 0.5);
    p.alwaysUseMulticolorGamutMapping = Switch(GetParameter("AlwaysUseMulticolorGamutMapping", 0.0), 0.5);
    // These limits only shape the hull, so without one they are not read.
    if (useHull) {
        p.tetraSideLowerLimitForConcavity = GetParameter("TetraSideLowerLimitForConcavity", 8.0);
        p.tetraSideUpperLimit = GetParameter("TetraSideUpperLimit", 20.0);
        p.tetraLowerVolumeLimit = GetParameter("TetraLowerVolumeLimit", 0.15);
        p.tetraFaceLowerSurfaceLimit = GetParameter("TetraFaceLowerSurfaceLimit", 0.25);
    }
}

StatusCode TCIECAMGamutMapping::SetUpReferenceCorners()
{
    const char* name = GetParameterText("ReferenceGamut", "");
    if (name != nullptr && name[0] != '\0') {
        ColorDataSet* corners = nullptr;
        // A reference gamut that does not read falls back to the built-in corners.
        if (ReadReferenceGamut(name, kColorJMh2, &corners) == kStatusOk &&
            SetReferenceCornersFromDataSet(corners) == kStatusOk) {
            DataSetFree(corners);
            std::fill(referenceHalfWidths, referenceHalfWidths + 6, kReadHalfWidth);
            return kStatusOk;
        }
        DataSetFree(corners);
    }
    // The widths are written again because an earlier preparation with a named reference gamut may
    // have left the narrow ones behind.
    std::copy(kBuiltInHalfWidths, kBuiltInHalfWidths + 6, referenceHalfWidths);
    return SetReferenceCornersFromComponents(kBuiltInJ, kBuiltInM, kBuiltInH, kColorJMh2);
}

// Gathers the colours from which PrepareSteps fills gamutTable: the hull's surface points if there
// is a hull, else the chroma-plus cusps, else none. They are held in the polar form of gamutCopy's
// space and sorted by channel 2, the hue. It replaces the plain clone that PrepareSteps used to
// find black and white, so it has to run after those are read.
StatusCode TCIECAMGamutMapping::BuildWorkingGamut()
{
    DataSetFree(workingGamut);
    workingGamut = nullptr;
    ColorDataType polar = kColorJMh2;
    StatusCode status = ColorGetPolarTag(DataSetGetColorSpace(gamutCopy), &polar);
    if (status != kStatusOk) return status;
    if (hullBuilt) {
        workingGamut = CiecamEmptySet(polar, static_cast<int32_t>(hull.surfaceIndices.size()));
        if (workingGamut == nullptr) return kStatusOutOfMemory;
        for (const int32_t index : hull.surfaceIndices) {
            ColorValue color{};
            status = DataSetGetColorValue(gamutCopy, index, &color);
            if (status == kStatusOk) status = ColorValueConvert(&color, polar);
            if (status == kStatusOk) status = DataSetAddPatch(workingGamut, color.values);
            if (status != kStatusOk) return status;
        }
    } else if (cuspTable != nullptr) {
        // Without a hull the gamut's cusps are the chroma-plus cusp patches (the
        // a*b* convex-hull vertices), less the two copies that close the turn.
        workingGamut = CiecamEmptySet(kColorLCh, DataSetGetCount(cuspTable));
        if (workingGamut == nullptr) return kStatusOutOfMemory;
        for (int32_t i = 0; i < DataSetGetCount(cuspTable); ++i) {
            double lch[kColorValueChannels];
            status = DataSetGetColor(cuspTable, i, lch);
            if (status != kStatusOk) return status;
            // The closing copies are told by their hue, which lies outside one turn: a patch at -5
            // or 365 is skipped, one at 5 is kept.
            if (lch[2] < 0.0 || lch[2] >= 360.0) continue;
            status = DataSetAddPatch(workingGamut, lch);
            if (status != kStatusOk) return status;
        }
        status = DataSetConvertWith(workingGamut, polar, nullptr);
        if (status != kStatusOk) return status;
    } else {
        workingGamut = CiecamEmptySet(polar, 0);
        if (workingGamut == nullptr) return kStatusOutOfMemory;
    }
    return DataSetSortByChannel(workingGamut, 2, 1);
}

// Makes two private copies of the target, one in Jab for the hull, the mapping and the
// interpolation, one in Lab, so the conversions never touch the caller's set.
StatusCode TCIECAMGamutMapping::CopyGamut()
{
    StatusCode status = DataSetCheckPointPair(gamut, gamutDeviceData);
    if (status != kStatusOk) return status;
    DataSetFree(gamutCopy);
    DataSetFree(gamutCopyLab);
    gamutCopy = DataSetClone(gamut);
    gamutCopyLab = DataSetClone(gamut);
    if (gamutCopy == nullptr || gamutCopyLab == nullptr) return kStatusOutOfMemory;
    status = DataSetConvertWith(gamutCopy, kColorJab2, nullptr);
    if (status == kStatusOk) status = DataSetConvertWith(gamutCopyLab, kColorLab, nullptr);
    // A colour far enough out (b* = -4.9e255, say) has no finite appearance.
    if (status == kStatusOk) status = DataSetCheckPoints(gamutCopy);
    // Both copies are checked after conversion, because finite input numbers can still overflow in
    // either space.
    if (status == kStatusOk) status = DataSetCheckPoints(gamutCopyLab);
    return status;
}

// Looks through the five hue tables and the three splines that the mapping reads; a single value
// that is not finite fails the whole preparation.
bool TCIECAMGamutMapping::TablesFinite() const
{
    for (const HueTable* t : {&gamutTable, &referenceCornerTable, &cornerCandidateTable, &greyCornerTable, &targetTable}) {
        if (!PointValuesUsable(t->base, kHueTableEntries) || !PointValuesUsable(t->lightness, kHueTableEntries) ||
            !PointValuesUsable(t->colourfulness, kHueTableEntries) || !std::isfinite(t->meanColourfulness))
            return false;
    }
    for (const splineLookupTable1D* spline : {&inverseHueMap, &smoothedGamutColourfulness, &targetColourfulnessCurve}) {
        for (int i = 0; i < spline->Size(); ++i)
            if (!std::isfinite((*spline)[i])) return false;
    }
    return true;
}

// Takes the object back to a state without a preparation. The pointers must be nulled after
// freeing, since the destructor and the next CopyGamut free the same members again, and
// MapColorToDeviceSteps takes a null gamutCopy as the sign that there is nothing to map with.
void TCIECAMGamutMapping::DropPreparation()
{
    DataSetFree(gamutCopy);
    DataSetFree(gamutCopyLab);
    DataSetFree(workingGamut);
    gamutCopy = nullptr;
    gamutCopyLab = nullptr;
    workingGamut = nullptr;
    FreeGamut();
    hull.Reset();
    hullBuilt = 0;
    deviceGrid.Reset();
    for (HueTable* t : {&gamutTable, &referenceCornerTable, &cornerCandidateTable, &greyCornerTable, &targetTable}) t->Init();
    for (splineLookupTable1D* spline : {&inverseHueMap, &smoothedGamutColourfulness, &targetColourfulnessCurve})
        *spline = splineLookupTable1D();
}

StatusCode TCIECAMGamutMapping::PrepareSteps()
{
    // A target that is no gamut, and what the preparation cannot carry, are
    // refused before anything is built.
    deviceGrid.Reset();
    StatusCode status = GamutCheckTarget(gamut);
    if (status == kStatusOk) status = CopyGamut();
    if (status != kStatusOk) {
        // An earlier preparation is discarded as well, so tables of a previous target cannot
        // outlive the refusal of a new one.
        DropPreparation();
        return status;
    }
    ReadParameters();
    SetUpReferenceCorners();

    if (useHull) {
        hull.Reset();
        hull.handleConcave = 1;
        // The two side limits are handed over squared, the defaults 8 and 20 as 64 and 400, while
        // the volume and face limits go over as typed.
        hull.concavitySideLimit = parameters.tetraSideLowerLimitForConcavity * parameters.tetraSideLowerLimitForConcavity;
        hull.sideUpperLimit = parameters.tetraSideUpperLimit * parameters.tetraSideUpperLimit;
        hull.volumeLimit = parameters.tetraLowerVolumeLimit;
        hull.faceSurfaceLimit = parameters.tetraFaceLowerSurfaceLimit;
    } else {
        // The chroma-plus step of the combined mapping needs its own gamut.
        status = TChromaPlusGamutMapping::Prepare();
        if (status != kStatusOk) return status;
        // Derived once more so that, whatever the chroma-plus preparation leaves in this member,
        // the mapping works with 0.6 of the setting.
        lightnessStrictness = lightnessStrictnessSetting * 0.6;
    }
    hullBuilt = 0;

    DataSetFree(workingGamut);
    workingGamut = DataSetClone(gamutCopy);
    if (workingGamut == nullptr) return kStatusOutOfMemory;
    const int32_t count = DataSetGetCount(gamutCopy);
    if (count < 1) return kStatusIllegalArgument;
    DataSetGetExtremeColor(workingGamut, 0, gamutBlackJab.values);
    DataSetGetExtremeColor(workingGamut, 1, gamutWhiteJab.values);
    // The extremes arrive as bare numbers, so their type has to be set before the conversions
    // below read it.
    gamutBlackJab.type = kColorJab2;
    gamutWhiteJab.type = kColorJab2;
    ColorValueConvertTo(&gamutBlackJab, kColorJMh2, &gamutBlackJMh);
    ColorValueConvertTo(&gamutWhiteJab, kColorJMh2, &gamutWhiteJMh);
    ColorValueConvertTo(&gamutWhiteJab, kColorLab, &lightPoint);
    ColorValueConvertTo(&gamutBlackJab, kColorLab, &darkPoint);

    if (useHull) {
        // Points go to the hull as packed triples in patch order. Point i is therefore patch i of
        // gamutCopy, which lets BuildWorkingGamut and DeviceValuesAt use the hull's indices
        // directly on that set.
        std::vector<double> points(static_cast<size_t>(count) * 3);
        for (int32_t i = 0; i < count; ++i) {
            double v[kColorValueChannels];
            status = DataSetGetColor(gamutCopy, i, v);
            if (status != kStatusOk) return status;
            std::copy(v, v + 3, &points[static_cast<size_t>(i) * 3]);
        }
        hullBuilt = hull.Build(points.data(), count) == kStatusOk && !hull.surfaceIndices.empty();
        // Without its hull the mapping could not clip into the target.
        if (!hullBuilt) {
            DropPreparation();
            return kStatusGamutTargetUnusable;
        }
    }

    StatusCode remembered = BuildCornerCandidates(kColorJMh2, false);
    // Each run leaves its result in cornerCandidates. Taking the first set out keeps it apart from
    // the second run: the first fills greyCornerTable, whose mean ClippingFocusSecond uses near
    // the greys, and the second fills cornerCandidateTable, which it reads at the colour's hue.
    ColorDataSet* everyInkCorners = std::exchange(cornerCandidates, nullptr);
    const StatusCode colourInkStatus = BuildCornerCandidates(kColorJMh2);
    // Only the first failure of the corner steps is remembered, and it is held back until the
    // tables are built.
    if (remembered == kStatusOk) remembered = colourInkStatus;
    const StatusCode cornerStatus = FindCornerColors(kColorJMh2, gamutDeviceData, gamut, gamutCorners);
    if (remembered == kStatusOk) remembered = cornerStatus;
    if (gamutDeviceData == nullptr) {
        // With no device values no corner can be tied to inks, so both candidate sets are dropped,
        // their tables stay as Init left them, and the target lightness is taken from gamutTable.
        gamutCornersFromDevice = 0;
        DataSetFree(cornerCandidates);
        cornerCandidates = nullptr;
        DataSetFree(std::exchange(everyInkCorners, nullptr));
    }
    if (parameters.alwaysUseMulticolorGamutMapping) gamutCornersFromDevice = 0;

    FindNeutralAxisEnds();

    gamutTable.Init();
    referenceCornerTable.Init();
    cornerCandidateTable.Init();
    greyCornerTable.Init();
    targetTable.Init();
    double corners[6][3];
    for (int i = 0; i < 6; ++i) {
        ColorValue c{};
        ColorValueConvertTo(&referenceCorners[i], kColorJMh2, &c);
        // The corners are rewritten in JMh in place, whichever space they were set in, as the
        // table is filled from bare JMh triples.
        referenceCorners[i] = c;
        std::copy(c.values, c.values + 3, corners[i]);
    }
    status = referenceCornerTable.FillFromCorners(corners, referenceHalfWidths);
    if (status == kStatusOk && cornerCandidates != nullptr)
        status = FillHueTableFromDataSet(&cornerCandidateTable, cornerCandidates, kColorJMh2);
    if (status == kStatusOk && everyInkCorners != nullptr)
        status = FillHueTableFromDataSet(&greyCornerTable, everyInkCorners, kColorJMh2);
    // Only this function holds the set, so it is freed before the status is acted on, whether or
    // not the fills succeeded.
    DataSetFree(everyInkCorners);
    if (status == kStatusOk) status = BuildWorkingGamut();
    if (status == kStatusOk) status = FillHueTableFromDataSet(&gamutTable, workingGamut, mappingSpace);
    if (status == kStatusOk) status = MeasureCornerPeaks(gamutTable);
    if (status != kStatusOk) return status;

    // An RGB device gets a smaller hue shift, by default 20 times 0.5, so 10. Repeated
    // preparations do not shrink it further, because ReadParameters reads maxHueShift afresh each
    // time.
    if (!parameters.alwaysUseMulticolorGamutMapping && gamutDeviceSpace == kColorRGB && gamutDeviceData != nullptr)
        parameters.maxHueShift *= parameters.rgbHueShiftFactor;

    // Every table is built even when one step reports; the first report wins.
    const StatusCode steps[4] = {
        BuildHueShifts(&targetTable),
        BuildTargetLightness(gamutCornersFromDevice ? cornerCandidateTable : gamutTable, referenceCornerTable,
                             &targetTable),
        BuildTargetColorfulness(gamutTable, referenceCornerTable, &targetTable),
        BuildInverseHueMap(),
    };
    // Finite sets should give finite tables; should one still hold a value
    // that is not finite, no colour could be mapped with it.
    if (!TablesFinite()) {
        DropPreparation();
        return kStatusIllegalArgument;
    }
    // A failure in the corner steps outranks one in the table steps below, and tables that are not
    // finite outrank both.
    if (remembered != kStatusOk) return remembered;
    // The steps ran in the order written, as a braced list is evaluated left to right, so the
    // inverse hue map was built after the target table had its hue shifts.
    for (const StatusCode step : steps)
        if (step != kStatusOk) return step;
    return kStatusOk;
}

// Runs PrepareSteps, turns an exception into an error status and records the outcome in
// preparation, which the mapping calls test before they touch any table.
StatusCode TCIECAMGamutMapping::Prepare()
{
    StatusCode status = kStatusMiscError;
    try {
        status = PrepareSteps();
    } catch (const std::exception&) {
        status = kStatusMiscError;
    }
    // The working gamut is needed only while the tables are being filled. Freeing it after the
    // catch covers success, failure and exceptions alike.
    DataSetFree(workingGamut);
    workingGamut = nullptr;
    return preparation = status;
}

StatusCode TChromaPlusGamutMapping2::Prepare()
{
    // Must come first: with the hull off, PrepareSteps runs the chroma-plus preparation and
    // BuildWorkingGamut turns to the cusp patches instead of hull points.
    SetUseGamutHull(0);
    return TCIECAMGamutMapping::Prepare();
}

// Adds a shift interpolated over hue and scaled by 1 - factor, so factor 1 leaves the hue alone
// and factor 0 applies the shift in full. Hue 50 lies halfway between the shifts 0 and -20, which
// gives -10: the result is 40 at factor 0 and 45 at factor 0.5. Hues from 80 to 265 are not moved.
double TChromaPlusGamutMapping2::CorrectHue(double hue, double factor)
{
    static constexpr double kHues[8] = {0, 40, 60, 80, 265, 295, 330, 360};
    static constexpr double kShifts[8] = {0, 0, -20, 0, 0, -45, 0, 0};
    return hue + NumTableLookupLinear(8, kHues, kShifts, hue) * (1.0 - factor);
}
