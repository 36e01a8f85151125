// White and black point transformations: each re-interprets a colour measured
// on a real medium (its own paper white and darkest colour) as a colour of the
// profile connection space, whose white is D50 and whose black is either zero
// (ICC version 2) or the version-4 perceptual reference black. The family holds
// relative colorimetric scaling, a per-channel linear black/white map, the
// conversions between the two connection-space blacks, and two generations of
// perceptual paper-grey and neutral-grey mappings (NB4 and NB5).
//
// Every class takes a ColorValue in any colorimetric code, works in the space
// it needs and hands the result back in the input's code. Conversion statuses
// are not looked at inside Apply: a failed conversion leaves the record as the
// conversion left it. The classes work on X, Y and Z apart, which can give
// colours no light has (a negative component, or X and Z without Y): every
// result is brought onto the real colours, and one that had to move far is
// reported as clipped.
//
// Points that leave a transformation undefined (a point not finite or beyond
// kPointSetLimit in size as 'Lab ' or 'XYZ ', a white with a zero XYZ channel,
// a white not lighter than the black where the mapping works on L*, a black
// that the NB4 curves map onto the white) make Prepare answer 20003;
// such a transformation then hands every colour back unchanged rather than
// writing infinities into the caller's data, and Ready() lets a caller refuse
// the work before touching anything.
#pragma once
#include <cstdint>
#include <memory>

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

// The connection-space white, XYZ on the scale where its Y is 100.
inline constexpr double kGamutD50[3] = {96.42, 100.0, 82.49};
// The version-4 perceptual reference black: 0.0034731 times D50. Kept apart
// from the matching engine's rounded constant on purpose: this one is the
// exact multiple of D50, so a neutral black stays neutral.
inline constexpr double IccV4PerceptualBlack[3] = {0.334876302, 0.34731, 0.286496019};
inline constexpr double kIccV4PerceptualBlackLightness = 3.1373;

class gamutTransformation {
public:
    uint8_t prepared = 0;
    // For the NB4 classes: the target black is the version-4 black (else 0).
    // For the NB5 classes: the result stays on the version-4 black (else it is
    // brought to the version-2 black).
    uint8_t version4 = 0;
    uint8_t clipped = 0;
    // Set where Apply gives a number another step goes on from (a point a
    // preparation builds on, the first step of a composite mapping) rather
    // than a result: the result is handed out as computed, not brought onto
    // the real colours, and clipped still tells whether it would have moved.
    // Only the last step's result is brought onto the real colours, so an
    // intermediate outside them does not change a result within them.
    bool unfinished = false;
    ColorValue whiteLab{};
    ColorValue whiteXYZ{};
    ColorValue blackLab{};
    ColorValue blackXYZ{};
    double scaledBlack[3] = {0, 0, 0};  // black XYZ times scale, per channel
    double scale[3] = {1, 1, 1};        // D50 / white XYZ, per channel
    // The answer of the last Prepare: 0, or 20003 when the points leave the
    // transformation undefined.
    StatusCode prepareStatus = kStatusOk;

    gamutTransformation();
    virtual ~gamutTransformation() = default;

    // Store the colour as 'Lab ' and 'XYZ ' and clear prepared; the status of
    // the 'XYZ ' conversion. A colour that does not convert leaves the point
    // as it was.
    virtual StatusCode SetWhitePoint(const ColorValue& colour);
    virtual StatusCode SetBlackPoint(const ColorValue& colour);
    // 20003: this class has no modes.
    virtual StatusCode SetMode(uint8_t mode);
    virtual bool WasClipped();
    // True when the data-set mapping is to record WasClipped per patch.
    virtual bool IsComposite();
    // in and out may be the same record. The identity: copies the input.
    virtual void Apply(const ColorValue& in, ColorValue& out);
    virtual StatusCode Prepare();
    // Prepares when needed and answers whether colours can be mapped: 0, or
    // 20003 for points that leave the transformation undefined. The identity
    // needs no points and is always ready.
    virtual StatusCode Ready();

    // SetBlackPoint, then SetWhitePoint, both through the virtual table.
    StatusCode SetBlackAndWhite(const ColorValue& black, const ColorValue& white);

protected:
    // Prepares when the prepared flag is clear; the last Prepare's answer.
    StatusCode EnsurePrepared();
    // False when a value of the points (as 'Lab ' or as 'XYZ ') is not finite
    // or too large for the scales and curves built on them.
    bool PointsUsable() const;
    // Stores both copies of a point given as XYZ.
    static void StoreXYZPoint(const double* xyz, ColorValue& lab, ColorValue& xyzOut);
    // The last step of every Apply: the result (a colour of any code) brought
    // onto the real colours (WhiteBlackBringOntoRealColours) and handed out
    // in the code. A result that had to move by more than 0.1 in X, Y or Z
    // (the margin of the clipping tests) sets clipped.
    void FinishInRealColours(const ColorValue& result, ColorDataType code, ColorValue& out);
};

// Relative colorimetric: XYZ scaled per channel by D50 / white.
class relativeColorimetricTrans : public gamutTransformation {
public:
    void Apply(const ColorValue& in, ColorValue& out) override;
    StatusCode Ready() override;
};

// Per channel the line in XYZ that takes the black to the target black and
// the white to the target white. A channel whose white equals its black is
// left as it is (slope 1, offset 0).
class blackWhiteTrans : public gamutTransformation {
public:
    ColorValue targetBlack{};
    ColorValue targetWhite{};
    double offset[3] = {0, 0, 0};
    double slope[3] = {1, 1, 1};
    uint8_t clipAtZero = 0;  // mapped channels not above 0 become 0

    blackWhiteTrans();
    void Apply(const ColorValue& in, ColorValue& out) override;
    StatusCode Prepare() override;
    StatusCode Ready() override;
    void SetTargetPoints(const ColorValue& black, const ColorValue& white);
};

// Version-2 to version-4 connection space: XYZ 0 to the version-4 black, D50
// fixed. Points set from outside are replaced on Prepare.
class ICCv2ToICCv4Trans : public blackWhiteTrans {
public:
    StatusCode Prepare() override;
};

// Version-4 to version-2 connection space: the version-4 black to XYZ 0.
class ICCv4ToICCv2Trans : public blackWhiteTrans {
public:
    StatusCode Prepare() override;
};

// The NB4 paper-grey mapping: per channel a logarithmic curve from the scaled
// black to D50, the lightness from a power curve (variant 0), and with the mode
// set a final black scaling onto the target black.
class paperGreyPerceptualNB4Trans : public relativeColorimetricTrans {
public:
    uint8_t mode = 1;
    uint8_t variant = 0;
    ColorValue targetBlack{};  // T, first three values used
    ColorValue mappedBlack{};  // A: the black through Apply with mode 0
    double blackScale[3] = {1, 1, 1};   // k
    double blackOffset[3] = {0, 0, 0};  // m

    paperGreyPerceptualNB4Trans();
    StatusCode SetMode(uint8_t mode) override;
    void Apply(const ColorValue& in, ColorValue& out) override;
    StatusCode Prepare() override;
    virtual void SetVariant(uint8_t variant);

protected:
    // XYZ per channel k times the channel + m.
    void ApplyBlackScaling(ColorValue& colour) const;
};

// The NB4 neutral-grey mapping: the paper-grey lightness with a chroma blend
// between the absolute and the white-relative colour, followed with the mode
// set by a paper-grey pass (the inner transform) from the mapped black.
class neutralGreyPerceptualNB4Trans : public paperGreyPerceptualNB4Trans {
public:
    paperGreyPerceptualNB4Trans inner;

    void Apply(const ColorValue& in, ColorValue& out) override;
    StatusCode Prepare() override;
};

// The NB5 paper-grey mapping: a linear map from the black (neutral with mode
// 0) and white onto the version-4 black and D50, the lightness bent from the
// black's L* to 3.1373..100, optionally brought to the version-2 black.
class paperGreyPerceptualNB5Trans : public relativeColorimetricTrans {
public:
    uint8_t mode = 1;
    ColorValue mappingBlack{};  // P
    blackWhiteTrans scaling;
    ICCv4ToICCv2Trans version;

    paperGreyPerceptualNB5Trans();
    StatusCode SetMode(uint8_t mode) override;
    bool IsComposite() override;
    void Apply(const ColorValue& in, ColorValue& out) override;
    StatusCode Prepare() override;
};

// The NB5 neutral-grey mapping: the NB5 lightness on the CIECAM02 grey axis
// with a chroma blend in 'Jab2'.
class neutralGreyPerceptualNB5Trans : public paperGreyPerceptualNB5Trans {
public:
    void Apply(const ColorValue& in, ColorValue& out) override;
};

// The curves of the paper-grey mappings. Ends that coincide leave x as it is.
// Maps b to 0 and w to 1 on a logarithmic scale.
double PaperGreyLogCurve(double x, double b, double w);
// A power-law form for very dark blacks, blending into the logarithmic curve
// for blacks between 0.0055 and 0.0113.
double PaperGreyPowerCurve(double x, double b, double w);
// A smooth map of 0..1 onto itself that fixes 0, p and 1.
double LightnessBendCurve(double x, double s, double p);
// Maps L from Lb..Lw onto Ld..Le; f < 0 chooses the bend from the range.
double PaperGreyLightnessMap(double L, double Lb, double Lw, double Ld, double Le, double f);

using GamutTransformationPtr = std::unique_ptr<gamutTransformation>;

// A new transformation of the kind, or null for a kind without a class (3, 8,
// 10, 12, 13, 17, 18 and above 19). The ten black and white values, each
// optional, are a colour of the given code.
GamutTransformationPtr GamutTransformationCreate(int32_t kind, ColorDataType space, const double* black,
                                                 const double* white, uint8_t flag);
GamutTransformationPtr GamutTransformationNew(int32_t kind, const ColorValue* black, const ColorValue* white,
                                              uint8_t flag);
