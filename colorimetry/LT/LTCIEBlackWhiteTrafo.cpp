// The black and white point mapping: the colour and the four points in XYZ,
// a line per axis, and the result back in the colour's code; its
// property-list form with the points as text. Points that are no colours, or
// a source white that equals its black on an axis (where no line is
// defined), are refused wherever the points come from.
#include <cmath>

#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorPlausible.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/LT/LTColorTrafos.h"
#include "colorimetry/LT/LTConvertColor.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"
#include "foundation/PropertyLists/PropertyList.h"

namespace {

// The XYZ of a colour; a colour without code is taken as XYZ already. The
// first failure is kept in *first.
void ToXYZ(const LTColor& colour, double* xyz, LTStatus* first)
{
    LTColor converted(colour);
    LTStatus status = 0;
    if (colour.GetColorSpace() != kColorNone) status = LTConvertColor(kColorXYZ, colour, converted);
    if (status == 0 && converted.GetCount() < 3) status = kLTColorTrafoDimMismatch;
    for (uint32_t c = 0; c < 3; ++c) xyz[c] = c < converted.GetCount() ? converted.GetData()[c] : 0.0;
    if (*first == 0) *first = status;
}

const char* const kPointKeys[4] = {"SrcWhite", "SrcBlack", "DstWhite", "DstBlack"};

constexpr LTStatus kPointOutOfRange = LTMakeStatus(kLTModuleColorTrafo, kStatusMathOutOfRange);
constexpr LTStatus kPointsSingular = LTMakeStatus(kLTModuleColorTrafo, kStatusMathSingular);

// The XYZ of a point when it is a plausible colour in its own code, a white
// a plausible white (a point without code is XYZ already); a refusal names
// the point in the status's detail.
LTStatus PlausibleXYZ(const LTColor& point, bool white, double* xyz)
{
    double values[kColorValueChannels] = {};
    const ColorDataType code = point.GetColorSpace() != kColorNone ? point.GetColorSpace() : kColorXYZ;
    if (point.GetCount() < 3 || point.GetColorValue(values) != 0) return kPointOutOfRange;
    const StatusCode refused = white ? ColorCheckPlausibleWhite(ColorWhiteSubject(), code, values)
                                     : ColorCheckPlausible(ColorBlackSubject(), code, values);
    if (refused != kStatusOk) return kPointOutOfRange;
    LTStatus status = 0;
    ToXYZ(point, xyz, &status);
    return status;
}

}  // namespace

LTStatus LTCIEBlackWhiteTrafo::CheckPoints(const LTColor& srcBlack, const LTColor& srcWhite, const LTColor& dstBlack,
                                           const LTColor& dstWhite)
{
    double xyz[4][3];
    const LTColor* const points[4] = {&srcBlack, &srcWhite, &dstBlack, &dstWhite};
    for (int k = 0; k < 4; ++k) {
        const LTStatus status = PlausibleXYZ(*points[k], k % 2 == 1, xyz[k]);
        if (status != 0) return status;
    }
    // The mapping's line on an axis runs through the source black and white:
    // where they coincide there is none.
    for (int c = 0; c < 3; ++c)
        if (std::fabs(xyz[1][c] - xyz[0][c]) <= kNumPivotTolerance) return kPointsSingular;
    return 0;
}

LTCIEBlackWhiteTrafo::LTCIEBlackWhiteTrafo()
{
    srcBlack_.SetColorVarArgs(kColorLab, {0.0, 0.0, 0.0});
    dstBlack_.SetColorVarArgs(kColorLab, {0.0, 0.0, 0.0});
    srcWhite_.SetColorVarArgs(kColorLab, {100.0, 0.0, 0.0});
    dstWhite_.SetColorVarArgs(kColorLab, {100.0, 0.0, 0.0});
}

ColorDataType LTCIEBlackWhiteTrafo::GetDstSpaceFor(ColorDataType code) const
{
    return ColorIsColorimetric(code) ? code : kColorNone;
}

LTStatus LTCIEBlackWhiteTrafo::ApplyColor(const LTColor& in, LTColor& out)
{
    LTStatus first = CheckPoints(srcBlack_, srcWhite_, dstBlack_, dstWhite_);
    if (first != 0) return first;
    double xyz[3], srcBlack[3], srcWhite[3], dstBlack[3], dstWhite[3];
    ToXYZ(in, xyz, &first);
    ToXYZ(srcBlack_, srcBlack, &first);
    ToXYZ(srcWhite_, srcWhite, &first);
    ToXYZ(dstBlack_, dstBlack, &first);
    ToXYZ(dstWhite_, dstWhite, &first);
    ColorMapBlackWhite(xyz, srcBlack, srcWhite, dstBlack, dstWhite, xyz);

    LTColor result;
    result.SetColor(kColorXYZ, xyz);
    LTStatus status = 0;
    if (in.GetColorSpace() == kColorNone) {
        result.SetColorSpace(kColorNone);
        status = out.Assign(result);
    } else {
        status = LTConvertColor(in.GetColorSpace(), result, out);
    }
    return first != 0 ? first : status;
}

LTStatus LTCIEBlackWhiteTrafo::SetSrcBlack(const LTColor& colour)
{
    return srcBlack_.Assign(colour);
}

LTStatus LTCIEBlackWhiteTrafo::SetDstBlack(const LTColor& colour)
{
    return dstBlack_.Assign(colour);
}

LTStatus LTCIEBlackWhiteTrafo::SetSrcWhite(const LTColor& colour)
{
    return srcWhite_.Assign(colour);
}

LTStatus LTCIEBlackWhiteTrafo::SetDstWhite(const LTColor& colour)
{
    return dstWhite_.Assign(colour);
}

LTStatus LTCIEBlackWhiteTrafo::GetSrcBlack(LTColor& colour) const
{
    return colour.Assign(srcBlack_);
}

LTStatus LTCIEBlackWhiteTrafo::GetDstBlack(LTColor& colour) const
{
    return colour.Assign(dstBlack_);
}

LTStatus LTCIEBlackWhiteTrafo::GetSrcWhite(LTColor& colour) const
{
    return colour.Assign(srcWhite_);
}

LTStatus LTCIEBlackWhiteTrafo::GetDstWhite(LTColor& colour) const
{
    return colour.Assign(dstWhite_);
}

LTStatus LTCIEBlackWhiteTrafo::Write(PropertyList* tree) const
{
    const LTColor* const points[4] = {&srcWhite_, &srcBlack_, &dstWhite_, &dstBlack_};
    StatusCode status = PListSetString(tree, "Type", "LTCIEBlackWhiteTrafo");
    for (int k = 0; k < 4 && status == kStatusOk; ++k) {
        // A point has at most 36 values of at most 32 characters each.
        char text[36 * 32 + 1];
        const LTStatus formatted = points[k]->ToText(text, sizeof text);
        if (formatted != 0) return formatted;
        status = PListSetString(tree, kPointKeys[k], text);
    }
    return status;
}

LTStatus LTCIEBlackWhiteTrafo::Read(const PropertyList* tree)
{
    // Read aside: the first key that fails is the answer, and a transform
    // whose points are refused keeps the ones it had.
    LTColor srcWhite(srcWhite_), srcBlack(srcBlack_), dstWhite(dstWhite_), dstBlack(dstBlack_);
    LTColor* const points[4] = {&srcWhite, &srcBlack, &dstWhite, &dstBlack};
    for (int k = 0; k < 4; ++k) {
        const char* text = PListGetString(tree, kPointKeys[k], nullptr);
        if (text == nullptr) continue;
        const LTStatus status = points[k]->FromText(text);
        if (status != 0) return status;
    }
    const LTStatus status = CheckPoints(srcBlack, srcWhite, dstBlack, dstWhite);
    if (status != 0) return status;
    srcWhite_ = srcWhite;
    srcBlack_ = srcBlack;
    dstWhite_ = dstWhite;
    dstBlack_ = dstBlack;
    return 0;
}
