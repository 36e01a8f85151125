// Applying a white and black point transformation to every patch of a set.
#include "gamut/WhiteBlack/GamutMapDataSet.h"

#include <cmath>

#include "colordata/DataSet/DataSetPoints.h"
#include "gamut/WhiteBlack/WhiteBlackInternal.h"

using whiteblack::ConvertedTo;

namespace {

// The set asks for the chroma pre-compression through a non-zero first value
// of its header colour; only the low 32 bits of the integer count.
bool PrecompressionRequested(const ColorDataSet* set)
{
    const double first = DataSetGetHeaderColor(set).values[0];
    if (!std::isfinite(first)) return false;
    return std::fmod(std::trunc(first), 4294967296.0) != 0.0;
}

void PrecompressColour(ColorValue& colour)
{
    ColorValue lab = ConvertedTo(colour, kColorLab);
    GamutPrecompressChroma(lab.values, lab.values);
    colour = ConvertedTo(lab, colour.type);
}

// The point from the caller's values (a colour of the set's code), or from
// the set's extreme patch; converted to the working space.
StatusCode LookUpPoint(ColorDataSet* set, const double* given, int32_t extreme, ColorDataType working,
                       double* point)
{
    ColorValue colour{};
    colour.type = DataSetGetColorSpace(set);
    if (given != nullptr) {
        for (int i = 0; i < kColorValueChannels; ++i) colour.values[i] = given[i];
    } else {
        const StatusCode status = DataSetGetExtremeColor(set, extreme, colour.values);
        if (status != kStatusOk) return status;
    }
    return ColorConvert(colour.type, colour, working, point);
}

}  // namespace

void GamutPrecompressChroma(const double* in, double* out)
{
    const double L = in[0];
    const double a = in[1];
    const double b = in[2];
    const double C = std::hypot(a, b);
    double factor = 1.0;
    if (C > 10.0) {
        const double t = (C - 10.0) * 0.025;
        factor = 1.0 - 0.2 * (t > 1.0 ? 1.0 : std::pow(t, 1.7));
    }
    out[0] = L;
    out[1] = a * factor;
    out[2] = b * factor;
}

StatusCode GamutApplyToDataSet(ColorDataSet* set, gamutTransformation* transformation)
{
    if (set == nullptr) return kStatusOk;
    if (transformation == nullptr) return kStatusIllegalArgument;
    if (transformation->Ready() != kStatusOk) return kStatusIllegalArgument;
    const bool precompress = PrecompressionRequested(set);
    const bool composite = transformation->IsComposite();
    const int32_t count = DataSetGetCount(set);
    for (int32_t i = 0; i < count; ++i) {
        ColorValue colour{};
        StatusCode status = DataSetGetColorValue(set, i, &colour);
        if (status != kStatusOk) return status;
        if (precompress) PrecompressColour(colour);
        transformation->Apply(colour, colour);
        status = DataSetSetColor(set, i, colour.values);
        if (status != kStatusOk) return status;
        if (composite) DataSetSetPatchMark(set, i, transformation->WasClipped() ? int16_t(-1) : int16_t(0));
    }
    return kStatusOk;
}

StatusCode GamutMapDataSet(ColorDataSet* set, int32_t kind, ColorDataType space, const double* black,
                           const double* white, uint8_t flag)
{
    // A set holding values the points and their scales cannot carry is
    // refused before anything is taken from it.
    if (DataSetCheckPoints(set) != kStatusOk) return kStatusIllegalArgument;
    const ColorDataType working = space != 0 ? space : DataSetGetColorSpace(set);
    // A set without readable extremes gets a transformation without points;
    // the loop then answers for the set (an empty set: 0, an unreadable one:
    // the read's status).
    double blackValues[kColorValueChannels] = {};
    double whiteValues[kColorValueChannels] = {};
    bool haveBlack = false;
    bool haveWhite = false;
    if (set != nullptr) {
        haveBlack = LookUpPoint(set, black, kExtremeDarkest, working, blackValues) == kStatusOk;
        if (haveBlack) haveWhite = LookUpPoint(set, white, kExtremeLightest, working, whiteValues) == kStatusOk;
    }
    GamutTransformationPtr transformation = GamutTransformationCreate(
        kind, working, haveBlack ? blackValues : nullptr, haveWhite ? whiteValues : nullptr, flag);
    return GamutApplyToDataSet(set, transformation.get());
}
