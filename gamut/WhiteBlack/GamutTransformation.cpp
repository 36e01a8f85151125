// The base of the white and black point transformations, the relative
// colorimetric and linear classes, the two connection-space black conversions
// and the factory by kind code.
#include "gamut/WhiteBlack/GamutTransformation.h"

#include <cmath>
#include <limits>
#include <new>

#include "colordata/DataSet/DataSetPoints.h"
#include "gamut/WhiteBlack/RealColours.h"
#include "gamut/WhiteBlack/WhiteBlackInternal.h"

using whiteblack::ConvertedTo;
using whiteblack::XYZColour;

namespace {

// Maps colours from a medium's white and black to the D50 connection space by scales or straight
// lines applied to X, Y and Z apart. Setting a point stores it as Lab and XYZ and clears the
// prepared flag; the next Apply or Ready that needs the points then runs the virtual Prepare,
// which derives the per-channel factors and records a status. Apply converts to XYZ, applies those
// factors and passes the result to one shared finishing step, or hands the input back when the
// status is bad. The factory picks a class by kind code, sets its points and leaves preparation to
// first use.
constexpr double kZeroXYZ[3] = {0.0, 0.0, 0.0};
// Black and white channels closer than this count as one point: the line
// through them is undefined and the channel is left as it is.
constexpr double kSameChannel = 1.2e-7;
// A result that moves further than this (XYZ, white Y 100) to become a real
// colour counts as clipped, as a colour darker than the black by as much.
constexpr double kClipMargin = 0.1;

}  // namespace

// With a D50 white and a zero black the scales come out as 1, so an object whose points are never
// set maps without a shift.
gamutTransformation::gamutTransformation()
{
    StoreXYZPoint(kGamutD50, whiteLab, whiteXYZ);
    StoreXYZPoint(kZeroXYZ, blackLab, blackXYZ);
}

void gamutTransformation::StoreXYZPoint(const double* xyz, ColorValue& lab, ColorValue& xyzOut)
{
    xyzOut = XYZColour(xyz);
    lab = ConvertedTo(xyzOut, kColorLab);
}

// Converts into a local record first, so a failing XYZ conversion returns before either stored
// copy changes and the Lab and XYZ forms keep describing the same point.
static StatusCode StorePoint(const ColorValue& colour, ColorValue& lab, ColorValue& xyz)
{
    ColorValue newXYZ{};
    newXYZ.type = kColorXYZ;
    const StatusCode status = ColorConvert(colour.type, colour, kColorXYZ, newXYZ.values);
    if (status != kStatusOk) return status;
    xyz = newXYZ;
    lab = ConvertedTo(colour, kColorLab);
    return kStatusOk;
}

void gamutTransformation::FinishInRealColours(const ColorValue& result, ColorDataType code, ColorValue& out)
{
    ColorValue xyz = ConvertedTo(result, kColorXYZ);
    // Only ever sets the flag: each Apply clears it at its start, and the NB4 paper-grey Apply may
    // already have set it from its own curve tests.
    if (WhiteBlackBringOntoRealColours(xyz.values) > kClipMargin) clipped = 1;
    out = ConvertedTo(unfinished ? result : xyz, code);
}

StatusCode gamutTransformation::SetWhitePoint(const ColorValue& colour)
{
    prepared = 0;
    return StorePoint(colour, whiteLab, whiteXYZ);
}

StatusCode gamutTransformation::SetBlackPoint(const ColorValue& colour)
{
    prepared = 0;
    return StorePoint(colour, blackLab, blackXYZ);
}

StatusCode gamutTransformation::SetMode(uint8_t)
{
    return kStatusIllegalArgument;
}

bool gamutTransformation::WasClipped()
{
    return clipped != 0;
}

bool gamutTransformation::IsComposite()
{
    return false;
}

void gamutTransformation::Apply(const ColorValue& in, ColorValue& out)
{
    out = in;
}

StatusCode gamutTransformation::Prepare()
{
    // Set before the work is done because the NB4 paper-grey Prepare calls Apply on its own black;
    // EnsurePrepared must find the flag set there, or it would start Prepare again without end.
    prepared = 1;
    clipped = 0;
    StatusCode status = PointsUsable() ? kStatusOk : kStatusIllegalArgument;
    for (int c = 0; c < 3; ++c) {
        // A white with Y 80 gives a scale of 100 / 80 = 1.25, and a black with Y 2 then becomes a
        // scaled black of 2.5.
        scale[c] = kGamutD50[c] / whiteXYZ.values[c];
        if (!std::isfinite(scale[c])) {
            // A white without this channel: no scale takes it to D50.
            scale[c] = 1.0;
            status = kStatusIllegalArgument;
        }
        scaledBlack[c] = blackXYZ.values[c] * scale[c];
    }
    // Stored as well as returned, since later Apply calls read the answer through EnsurePrepared
    // without preparing again.
    prepareStatus = status;
    return status;
}

bool gamutTransformation::PointsUsable() const
{
    for (const ColorValue* point : {&whiteLab, &whiteXYZ, &blackLab, &blackXYZ})
        if (!PointValuesUsable(point->values, 3)) return false;
    return true;
}

StatusCode gamutTransformation::Ready()
{
    return kStatusOk;
}

// Prepare is virtual, so this runs the derived class's version. Code that changes a field Prepare
// reads must clear prepared, or the old factors stay in use.
StatusCode gamutTransformation::EnsurePrepared()
{
    if (prepared == 0) Prepare();
    return prepareStatus;
}

// The white is stored even when the black fails; if both fail, the black's status is the one
// returned.
StatusCode gamutTransformation::SetBlackAndWhite(const ColorValue& black, const ColorValue& white)
{
    const StatusCode status = SetBlackPoint(black);
    const StatusCode whiteStatus = SetWhitePoint(white);
    return status != kStatusOk ? status : whiteStatus;
}

void relativeColorimetricTrans::Apply(const ColorValue& in, ColorValue& out)
{
    const ColorValue source = in;
    if (EnsurePrepared() != kStatusOk) {
        out = source;
        return;
    }
    clipped = 0;
    ColorValue xyz = ConvertedTo(source, kColorXYZ);
    for (int c = 0; c < 3; ++c) xyz.values[c] *= scale[c];
    FinishInRealColours(xyz, source.type, out);
}

StatusCode relativeColorimetricTrans::Ready()
{
    return EnsurePrepared();
}

blackWhiteTrans::blackWhiteTrans()
{
    targetBlack = XYZColour(kZeroXYZ);
    targetWhite = XYZColour(kGamutD50);
}

void blackWhiteTrans::SetTargetPoints(const ColorValue& black, const ColorValue& white)
{
    targetBlack = black;
    targetWhite = white;
    prepared = 0;
}

StatusCode blackWhiteTrans::Prepare()
{
    // The scale to D50 is not used by the line; a white without a channel is
    // handled per channel below.
    gamutTransformation::Prepare();
    const ColorValue toBlack = ConvertedTo(targetBlack, kColorXYZ);
    const ColorValue toWhite = ConvertedTo(targetWhite, kColorXYZ);
    // Starts afresh instead of keeping the base's status, which also refuses a white with a zero
    // channel; the line needs only a distance between black and white.
    StatusCode status = PointsUsable() ? kStatusOk : kStatusIllegalArgument;
    for (int c = 0; c < 3; ++c) {
        const double black = blackXYZ.values[c];
        const double span = whiteXYZ.values[c] - black;
        if (std::fabs(span) <= kSameChannel) {
            slope[c] = 1.0;
            offset[c] = 0.0;
        } else {
            // For version 2 to version 4, Y 0 goes to 0.34731 and 100 stays: slope (100 - 0.34731)
            // / 100 = 0.9965269, offset 0.34731.
            slope[c] = (toWhite.values[c] - toBlack.values[c]) / span;
            offset[c] = toBlack.values[c] - slope[c] * black;
        }
        // PointsUsable does not look at the target points, so a NaN or infinite target shows up
        // here, on a channel that has a span.
        if (!std::isfinite(slope[c]) || !std::isfinite(offset[c])) {
            slope[c] = 1.0;
            offset[c] = 0.0;
            status = kStatusIllegalArgument;
        }
    }
    prepareStatus = status;
    return status;
}

StatusCode blackWhiteTrans::Ready()
{
    return EnsurePrepared();
}

void blackWhiteTrans::Apply(const ColorValue& in, ColorValue& out)
{
    const ColorValue source = in;
    if (EnsurePrepared() != kStatusOk) {
        out = source;
        return;
    }
    clipped = 0;
    ColorValue xyz = ConvertedTo(source, kColorXYZ);
    for (int c = 0; c < 3; ++c) {
        double v = slope[c] * xyz.values[c] + offset[c];
        // Written as a negated test so that NaN becomes 0 too. The cut comes before the finishing
        // step, so it does not by itself count as clipping.
        if (clipAtZero != 0 && !(v > 0.0)) v = 0.0;
        xyz.values[c] = v;
    }
    FinishInRealColours(xyz, source.type, out);
}

StatusCode ICCv2ToICCv4Trans::Prepare()
{
    StoreXYZPoint(kZeroXYZ, blackLab, blackXYZ);
    StoreXYZPoint(kGamutD50, whiteLab, whiteXYZ);
    targetBlack = XYZColour(IccV4PerceptualBlack);
    targetWhite = XYZColour(kGamutD50);
    return blackWhiteTrans::Prepare();
}

// The inverse line: for Y the slope is 100 / 99.65269, about 1.003485, and the offset about
// -0.34852, so 0.34731 lands on 0. The points are rewritten before the base call because that call
// derives the line from them.
StatusCode ICCv4ToICCv2Trans::Prepare()
{
    targetBlack = XYZColour(kZeroXYZ);
    targetWhite = XYZColour(kGamutD50);
    StoreXYZPoint(IccV4PerceptualBlack, blackLab, blackXYZ);
    StoreXYZPoint(kGamutD50, whiteLab, whiteXYZ);
    return blackWhiteTrans::Prepare();
}

// A non-null array must hold kColorValueChannels values, whatever the space uses. A null one is
// passed on as null, so the kind's default point applies.
GamutTransformationPtr GamutTransformationCreate(int32_t kind, ColorDataType space, const double* black,
                                                 const double* white, uint8_t flag)
{
    ColorValue blackColour{};
    ColorValue whiteColour{};
    if (black != nullptr) {
        for (int i = 0; i < kColorValueChannels; ++i) blackColour.values[i] = black[i];
        blackColour.type = space;
    }
    if (white != nullptr) {
        for (int i = 0; i < kColorValueChannels; ++i) whiteColour.values[i] = white[i];
        whiteColour.type = space;
    }
    return GamutTransformationNew(kind, black != nullptr ? &blackColour : nullptr,
                                  white != nullptr ? &whiteColour : nullptr, flag);
}

namespace {

// Kind 1: X, Y and Z multiplied by 100 / Y of the white.
GamutTransformationPtr NewLightnessScaling(const ColorValue* white)
{
    auto transformation = std::make_unique<blackWhiteTrans>();
    const ColorValue givenWhite = white != nullptr ? *white : XYZColour(kGamutD50);
    ColorValue scaledWhite = ConvertedTo(givenWhite, kColorXYZ);
    // A white without luminance has no scale: the NaN makes Prepare refuse.
    const double Y = scaledWhite.values[1];
    const double factor = Y != 0.0 ? 100.0 / Y : std::numeric_limits<double>::quiet_NaN();
    // The target is the white itself times one factor, so its X:Y:Z ratios survive instead of
    // becoming D50's. A white with Y 80 gives 1.25, and a colour with Y 40 becomes 50.
    for (int c = 0; c < 3; ++c) scaledWhite.values[c] *= factor;
    transformation->SetTargetPoints(XYZColour(kZeroXYZ), scaledWhite);
    transformation->SetBlackAndWhite(XYZColour(kZeroXYZ), givenWhite);
    return transformation;
}

// Kind 9: the black subtracted, negative channels set to 0.
GamutTransformationPtr NewBlackOffset(const ColorValue* black)
{
    auto transformation = std::make_unique<blackWhiteTrans>();
    const ColorValue blackXYZ = black != nullptr ? ConvertedTo(*black, kColorXYZ) : XYZColour(kZeroXYZ);
    ColorValue white = XYZColour(kGamutD50);
    // Raising the white by the black keeps the span equal to D50, so the slope is 1 and the line
    // purely subtracts: with a black Y of 2, white 102 goes to 100 and the offset is -2.
    for (int c = 0; c < 3; ++c) white.values[c] += blackXYZ.values[c];
    transformation->SetTargetPoints(XYZColour(kZeroXYZ), XYZColour(kGamutD50));
    transformation->SetBlackAndWhite(blackXYZ, white);
    transformation->clipAtZero = 1;
    return transformation;
}

}  // namespace

namespace {

GamutTransformationPtr NewOfKind(int32_t kind, const ColorValue* black, const ColorValue* white, uint8_t flag)
{
    GamutTransformationPtr transformation;
    switch (kind) {
    case 0: transformation = std::make_unique<gamutTransformation>(); break;
    // Returns at once, as does kind 9: these builders set their own points, and the general point
    // setting below would overwrite them.
    case 1: return NewLightnessScaling(white);
    case 2: transformation = std::make_unique<relativeColorimetricTrans>(); break;
    case 4:
    case 6: {
        auto paper = std::make_unique<paperGreyPerceptualNB4Trans>();
        // Variant 1 keeps the lightness of the logarithmic curve; variant 0, the default used by
        // kind 6, replaces it with that of the power curve.
        if (kind == 4) paper->SetVariant(1);
        transformation = std::move(paper);
        break;
    }
    case 5:
    case 7: {
        auto neutral = std::make_unique<neutralGreyPerceptualNB4Trans>();
        if (kind == 5) neutral->SetVariant(1);
        transformation = std::move(neutral);
        break;
    }
    case 9: return NewBlackOffset(black);
    case 11: transformation = std::make_unique<neutralGreyPerceptualNB5Trans>(); transformation->SetMode(0); break;
    case 14: transformation = std::make_unique<ICCv2ToICCv4Trans>(); break;
    case 15: transformation = std::make_unique<paperGreyPerceptualNB5Trans>(); transformation->SetMode(0); break;
    case 16: transformation = std::make_unique<paperGreyPerceptualNB5Trans>(); transformation->SetMode(1); break;
    case 19: transformation = std::make_unique<neutralGreyPerceptualNB5Trans>(); transformation->SetMode(1); break;
    default: return nullptr;
    }
    // The statuses are not passed on: a colour that does not convert leaves the constructor's
    // point in place.
    if (black != nullptr) transformation->SetBlackPoint(*black);
    if (white != nullptr) transformation->SetWhitePoint(*white);
    transformation->version4 = flag;
    // version4 is a plain field and does not clear the flag itself, yet the NB4 Prepare chooses
    // its target black from it.
    transformation->prepared = 0;
    return transformation;
}

}  // namespace

// Null means either a kind without a class or a failed allocation; the caller cannot tell which.
GamutTransformationPtr GamutTransformationNew(int32_t kind, const ColorValue* black, const ColorValue* white,
                                              uint8_t flag)
{
    try {
        return NewOfKind(kind, black, white, flag);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
