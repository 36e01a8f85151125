// LTColor: the code kept in step with the count, and the pixel encodings of
// the code applied to one colour.
#include "colorimetry/LT/LTColor.h"

#include <algorithm>
#include <vector>

#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"

// Keeps a colour's values and its code in step: SetColorSpace resizes through SetCount, which
// drops the code when the count changes, and stores the new code only afterwards. SetColor and
// SetColorVarArgs therefore set the code first and the values second. The four pixel methods share
// the Decode and Encode templates, and the function passed in fixes the sample width.
LTColor::LTColor(const LTColor& other) : LTVector(other), code_(other.code_) {}

// The code is stored last, so a failed resize leaves a colour without code. For a three-channel
// code, two given values are followed by one 0, and of five given values the first three are
// taken.
LTColor::LTColor(ColorDataType code, const LTVector& values)
{
    if (code == kColorNone) {
        LTVector::Assign(values);
        return;
    }
    if (LTVector::SetCount(uint32_t(ColorGetChannelCount(code))) != 0) return;
    const uint32_t n = GetCount();
    const uint32_t copied = std::min(n, values.GetCount());
    std::copy(values.GetData(), values.GetData() + copied, GetData());
    std::fill(GetData() + copied, GetData() + n, 0.0);
    code_ = code;
}

LTColor& LTColor::operator=(const LTColor& other)
{
    Assign(other);
    return *this;
}

LTColor::~LTColor() = default;

LTStatus LTColor::SetCount(uint32_t n)
{
    // Returning before the base class is called keeps the code and the values. SetColorSpace
    // relies on this: going from Lab to XYZ, both with three channels, relabels the numbers
    // without converting them.
    if (n == GetCount()) return 0;
    const LTStatus status = LTVector::SetCount(n);
    if (status == 0) code_ = kColorNone;
    return status;
}

LTStatus LTColor::SetColorVarArgs(ColorDataType code, std::initializer_list<double> values)
{
    // Code 0 has no channel count of its own and leaves the size alone, so the list must then
    // cover the present count. Surplus values are ignored.
    const size_t needed = code == kColorNone ? GetCount() : size_t(ColorGetChannelCount(code));
    if (values.size() < needed) return kLTColorIllegalArgument;
    const LTStatus status = SetColorSpace(code);
    if (status != 0) return status;
    return SetValues(values.begin());
}

LTStatus LTColor::SetColor(ColorDataType code, const double* values)
{
    const LTStatus status = SetColorSpace(code);
    if (status != 0) return status;
    return SetValues(values);
}

LTStatus LTColor::Assign(const LTColor& other)
{
    if (&other == this) return 0;
    // Values go first, so a failed copy does not take over the other colour's code.
    const LTStatus status = LTVector::Assign(other);
    if (status != 0) return status;
    code_ = other.code_;
    return 0;
}

LTStatus LTColor::GetColorValue(double* out) const
{
    // The array has room for ten values; a spectrum has 36.
    const uint32_t n = std::min<uint32_t>(GetCount(), kColorValueChannels);
    // Entries of out beyond the count are left untouched, so a caller that reads all of them has
    // to clear the array first, as ValueOf in LTConvertColor.cpp does.
    std::copy(GetData(), GetData() + n, out);
    return 0;
}

namespace {

// One pixel of the colour's code decoded into its values, or encoded.
template <typename Sample>
LTStatus Decode(LTColor& colour, const Sample* samples,
                StatusCode (*decode)(ColorDataType, const Sample*, double*))
{
    const ColorDataType code = colour.GetColorSpace();
    if (code == kColorNone) return kLTColorNoCode;
    // While a code is set the count equals its channel count, so this buffer holds as many values
    // as the colour.
    std::vector<double> values(size_t(ColorGetChannelCount(code)));
    decode(code, samples, values.data());
    return colour.SetValues(values.data());
}

template <typename Sample>
LTStatus Encode(const LTColor& colour, Sample* samples,
                StatusCode (*encode)(ColorDataType, const double*, Sample*))
{
    const ColorDataType code = colour.GetColorSpace();
    if (code == kColorNone) return kLTColorNoCode;
    // Both refusals come before encode runs, so the caller's samples stay unwritten.
    if (code == kColorSpkt) return kLTColorNotDefined;
    encode(code, colour.GetData(), samples);
    return 0;
}

}  // namespace

LTStatus LTColor::FromBytes(const uint8_t* bytes)
{
    return Decode(*this, bytes, ColorDecode8);
}

LTStatus LTColor::ToBytes(uint8_t* out) const
{
    return Encode(*this, out, ColorEncode8);
}

LTStatus LTColor::FromWords(const uint16_t* words)
{
    return Decode(*this, words, ColorDecode16Scaled);
}

LTStatus LTColor::ToWords(uint16_t* out) const
{
    return Encode(*this, out, ColorEncode16Scaled);
}

ColorDataType LTColor::GetColorSpace() const
{
    return code_;
}

LTStatus LTColor::SetColorSpace(ColorDataType code)
{
    if (code != kColorNone) {
        const LTStatus status = SetCount(uint32_t(ColorGetChannelCount(code)));
        if (status != 0) return status;
    }
    // Stored after the resize, because SetCount clears the code when the count changes. With code
    // 0 the resize is skipped and the values remain.
    code_ = code;
    return 0;
}

// Depends on the code passed in, not on this colour's own. If max cannot be resized, min has
// already been.
LTStatus LTColor::GetRange(ColorDataType code, LTVector& min, LTVector& max) const
{
    const int16_t n = ColorGetChannelCount(code);
    LTStatus status = min.SetCount(uint32_t(n));
    if (status == 0) status = max.SetCount(uint32_t(n));
    if (status != 0) return status;
    for (int16_t c = 0; c < n; ++c) {
        min.GetData()[c] = ColorGetChannelMin(code, c);
        max.GetData()[c] = ColorGetChannelMax(code, c);
    }
    return 0;
}
