// The gamut mappings that work in the CIECAM02 appearance space ('JMh2' and
// its Cartesian form 'Jab2'): they keep, for every hue, where the most
// colourful colour of the reference gamut and of the target gamut lies, and
// prepare per-hue tables of the mapped hue, the target cusp lightness and the
// target cusp colourfulness. The combined mapping is the same preparation
// followed by the chroma-plus step instead of the hull-based kernels.
#pragma once
#include <functional>
#include <vector>

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Splines/SplineLookupTable.h"
#include "gamut/GamutDefaultMappings.h"
#include "gamut/Hull/GamutHull.h"
#include "gamut/Hull/HueTable.h"

// The parameters a preparation reads, after their conversions.
struct CiecamParameters {
    double mappingTolerance = 1.0;
    uint8_t handleConcaveGamuts = 1;
    int32_t iccProfileVersion = 2;
    double colorfOflightCorrectionThreshold = 0.25;
    double canChangeAnyColor = 1.0;
    double maxLightnessCorrection = 40.0;
    double minLightnessCorrection = -40.0;
    double maxLightnessCorrectionRate = 0.7;
    double maxLightnessVsColorfulnessRate = 0.6;
    double normalLightnessVsColorfulnessRate = 0.25;
    double hueCorrectionWidth = 5.0;
    double hueCorrectionFactor15 = 0.0;
    double hueCorrectionFactor40 = 1.0;
    double hueCorrectionFactor85 = 2.0;
    double maxHueShift = 20.0;
    double minPrimaryLuminance = 25.0;
    uint8_t applyHueShift = 1;
    uint8_t applyHueFlattening = 1;
    double rgbHueShiftFactor = 0.5;
    int32_t mappingMethod = 3;
    uint8_t controlHueShifts = 1;
    uint8_t doesTheMapping = 1;
    double cuspPivot = 0.5;
    double minGamutBorderSlope = 2.0;  // stored as 1 / max(value, 0.01)
    double minClipping = 0.2;
    double maxClipping = 0.9;
    double maxChromaReduction = 2.5;
    uint8_t interpolateSmooth = 0;
    int32_t clippingMethod = 1;
    uint8_t controlLightnessCorrection = 0;
    uint8_t forceDeviceBlackUse = 0;
    uint8_t alwaysUseMulticolorGamutMapping = 0;
    double tetraSideLowerLimitForConcavity = 8.0;
    double tetraSideUpperLimit = 20.0;
    double tetraLowerVolumeLimit = 0.15;
    double tetraFaceLowerSurfaceLimit = 0.25;
};

// The measured data read forward, from device values to their colour in
// 'Lab ', on a grid over the device space of up to four channels whose nodes
// are interpolated from the data when first read.
struct CiecamDeviceGrid {
    const ColorDataSet* deviceSet = nullptr;
    int32_t patchCount = 0;
    int channels = 0;
    int nodes = 0;
    std::vector<double> values;  // three per node
    std::vector<uint8_t> known;

    void Reset();
};

// L* of the black point under ICC version 4 perceptual rendering.
inline constexpr double kIccV4PerceptualBlackL = 3.1373;

class TCIECAMGamutMapping : public TChromaPlusGamutMapping {
public:
    ColorDataSet* gamutCopy = nullptr;           // owned, 'Jab2'
    ColorDataSet* gamutCopyLab = nullptr;        // owned, the same colours in 'Lab '
    ColorDataSet* workingGamut = nullptr;        // owned, only during Prepare
    ColorDataSet* referenceCornerSet = nullptr;  // owned
    ColorValue gamutWhiteJab{{}, kColorJab2};
    ColorValue gamutWhiteJMh{{}, kColorJMh2};
    ColorValue gamutBlackJab{{}, kColorJab2};
    ColorValue gamutBlackJMh{{}, kColorJMh2};
    ColorValue neutralTop{{}, kColorJab2};
    ColorValue neutralTopAdjusted{{}, kColorJab2};
    ColorValue neutralBottom{{}, kColorJab2};
    ColorValue neutralBottomAdjusted{{}, kColorJab2};
    ColorValue deviceBlack{{}, 0};
    ColorValue midGrey{{}, kColorJab2};
    HueTable gamutTable;
    HueTable referenceCornerTable;
    HueTable cornerCandidateTable;
    // The corners of every ink, black among them: greys have no hue, and
    // their clipping focus is the mean over all that the press prints.
    HueTable greyCornerTable;
    HueTable targetTable;
    splineLookupTable1D inverseHueMap;  // periodic: inverse hue minus hue
    splineLookupTable1D smoothedGamutColourfulness;
    splineLookupTable1D targetColourfulnessCurve;
    CiecamParameters parameters;
    double referenceHalfWidths[6];
    IccMatch* colorTransform = nullptr;  // borrowed
    ColorDataType transformDestSpace = 0;
    ColorDataType gamutSpace = kColorJab2;
    ColorDataType hullSpace = kColorJab2;
    ColorDataType mappingSpace = kColorJMh2;
    uint8_t darkSide = 0;
    double peakAll[6] = {};
    double peakLow[6] = {};
    double peakHigh[6] = {};
    GamutHull hull;
    uint8_t useHull = 1;
    uint8_t hullBuilt = 0;
    ColorValue lastMapped{{}, kColorJab2};
    ColorValue lastFocus{{}, kColorJab2};
    // Filled while device values are searched; emptied by every preparation.
    CiecamDeviceGrid deviceGrid;
    // The hue and lightness errors of PrecompressColor's last round: one of
    // them is above 0.01 in size only when its rounds ended before both
    // converged.
    double precompressErrors[2] = {};

    TCIECAMGamutMapping();
    ~TCIECAMGamutMapping() override;

    StatusCode SetAuxiliaryColor(const ColorValue& color) override;
    StatusCode Prepare() override;
    // MapColorToDevice without device values.
    StatusCode MapColor(const ColorValue* in, ColorValue* out, ColorValue* inCopy) override;
    // threeComponents: the colour difference made by the clipping (one value);
    // deviceValues: ten doubles, filled when a device set is given.
    StatusCode MapColorToDevice(const ColorValue* in, ColorValue* out, double* threeComponents,
                                ColorDataSet* deviceSet, double* deviceValues, ColorValue* inCopy) override;
    // first: the colour (ColorValue); second: the 'JMh2' colour that
    // MapColorJMh maps onto it (ColorValue).
    StatusCode PrecompressColor(void* first, void* second) override;
    StatusCode SetColorTransform(IccMatch* match) override;
    // first: ten doubles of device values; second: ColorValue in 'Jab2'.
    StatusCode ConvertThroughTransform(void* first, void* second) override;
    // first: ten doubles in 'Jab2'; second: three device values.
    StatusCode TransformToDevice(void* first, void* second) override;
    double GetTypeNumber() override { return 5.0; }
    bool ProvidesDeviceValues() override { return true; }
    bool CapabilityA() override { return true; }
    bool CapabilityB() override { return false; }
    bool CapabilityC() override { return true; }
    ColorDataSet* GetReferenceCornerSet() override;
    bool HasColorTransform() override { return colorTransform != nullptr; }
    bool CapabilityD() override { return true; }
    bool CapabilityE() override { return true; }

    virtual StatusCode FindNeutralAxisEnds();
    virtual bool DistanceToNearestCorner(const ColorValue& color, double* distance);
    virtual StatusCode BuildHueShifts(HueTable* target);
    virtual StatusCode BuildHueShiftsFromCorners(HueTable* target);
    virtual StatusCode MeasureCornerPeaks(const HueTable& gamutHues);
    virtual StatusCode BuildTargetLightness(const HueTable& source, const HueTable& reference, HueTable* target);
    virtual StatusCode BuildTargetColorfulness(const HueTable& gamutHues, const HueTable& reference, HueTable* target);
    virtual void SetUseGamutHull(uint8_t on) { useHull = on; }
    virtual StatusCode BuildInverseHueMap();
    virtual double BlendLightness(double j, double target, double weight);
    virtual StatusCode MapToGamutJab(const ColorValue& in, ColorValue* out);
    virtual void ClippingFocusFirst(const ColorValue& in, ColorValue* out);
    virtual void ClippingFocusSecond(const ColorValue& in, ColorValue* out);
    // False (the input copied) while "canChangeAnyColor" is below 0.9.
    virtual bool MapColorJMh(const ColorValue& in, ColorValue* out);
    virtual void ComputeMappingWeights(double m, double mc, double j, double jc, double* weightL, double* weightH,
                                       double dJ, double dh);
    virtual void CuspClamp(double j, double m, double jc, double mc, double* outJ, double* outM);

    // The parameters in table order with their conversions.
    void ReadParameters();
    // The lightness factor of the hue shifts at lightness J.
    double HueShiftFactor(double j) const;
    // The hue that the target base row maps to h (wrapped into 0..360).
    double InverseHue(double hue) const;
    // True for the black point in 'Lab ' (per the ICC version parameter).
    bool IsBlackPoint(const ColorValue& color) const;
    ColorValue BlackPoint() const;

private:
    StatusCode PrepareSteps();
    // The gamut copy in 'Jab2'. 20003 when the gamut set or its device set
    // holds a value that is not finite or too large to build from, or when
    // the gamut's appearance values cannot be computed finitely.
    StatusCode CopyGamut();
    // True when every row of the hue tables and every spline table is finite
    // (and within the point-set limit).
    bool TablesFinite() const;
    // Frees what a preparation built, so that the mapping answers as one
    // never prepared.
    void DropPreparation();
    StatusCode SetUpReferenceCorners();
    StatusCode BuildWorkingGamut();
    // Hue and lightness of the JMh mapping at the colour's own hue (steps 1
    // to 5); the colourfulness after the cusp clamp into *m.
    void MapHueAndLightness(double j, double* m, double h, double* outJ, double* outH);
    double MapColourfulness(double m, double h) const;
    StatusCode ClipToHull(const double* mapped, const double* focus, double* result);
    StatusCode DeviceValuesAt(const double* jab, ColorDataSet* deviceSet, double* device);
    // Moves the device values (the local fit's, in the set's space) until the
    // measured data print the colour ('Lab '), a four-ink device's black
    // following the lightness rule where the colour leaves it free; the
    // colour they print into printed ('Lab ', may be null).
    StatusCode SearchDeviceValues(const double* lab, ColorDataSet* deviceSet, double* device, double* printed);
    // The colour ('Lab ') the data print for device values in the set's
    // space, and for device values normalised to 0..1 through the grid.
    StatusCode PrintThroughData(ColorDataSet* deviceSet, const double* device, double* lab);
    StatusCode PrintThroughGrid(ColorDataSet* deviceSet, const double* x, double* lab);
    StatusCode MapColorToDeviceSteps(const ColorValue* in, ColorValue* out, double* colourDifference,
                                     ColorDataSet* deviceSet, double* deviceValues, ColorValue* inCopy);
};

class TChromaPlusGamutMapping2 : public TCIECAMGamutMapping {
public:
    StatusCode Prepare() override;
    double GetTypeNumber() override { return 6.0; }
    bool ProvidesDeviceValues() override { return false; }
    double CorrectHue(double hue, double factor) override;
    // The JMh mapping (when it keeps the colour) and then the chroma-plus step;
    // 20003 while nothing is prepared (never, or the last preparation refused
    // its gamut).
    StatusCode MapColor(const ColorValue* in, ColorValue* out, ColorValue* inCopy) override;
};

// The six reference corners read from an RGB or CMYK profile (the six device
// colours converted to 'Lab '), else from a six-patch data file, converted to
// space; *out is null on failure.
StatusCode ReadReferenceGamut(const char* name, ColorDataType space, ColorDataSet** out);
// The set converted through the one profile (to 'Lab ', then to space).
StatusCode ConvertDataSetThroughProfile(const ColorDataSet* set, ColorDataSet** out, const char* profile,
                                        ColorDataType space);
// Patch values (first three channels) into a hue table of the given type.
StatusCode FillHueTableFromDataSet(HueTable* table, const ColorDataSet* set, ColorDataType space);

// An empty set of the space with room for n patches; null without memory.
ColorDataSet* CiecamEmptySet(ColorDataType space, int32_t n);

// Periodic smoothing spline of n samples one step apart (one period), with
// the smallest smoothing weight whose coefficient first and second
// differences stay within limit1 x step and limit2 x step; range of the result.
StatusCode FitLimitedSmoothingSpline(const double* samples, int n, double step, double range,
                                     splineLookupTable1D* out, double limit1, double limit2);
// The inverse of a rising periodic function f over one period, sampled at n
// points 0..period; out holds inverse(y) - y periodically.
StatusCode InvertPeriodicFunction(const std::function<double(double)>& f, int n, double period,
                                  splineLookupTable1D* out, double tolerance);

// Angles into (-180, 180] and [0, 360).
double Wrap180(double angle);
double Wrap360(double angle);
