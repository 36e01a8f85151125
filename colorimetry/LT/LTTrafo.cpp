// The work common to every LT transform: the dimension check, and the colour
// transform's vector and pixel forms built on ApplyColor.
#include "colorimetry/LT/LTTrafo.h"

#include "colorimetry/Spaces/ColorTags.h"

// Checks dimensions and carries vectors and pixel rows through the virtual ApplyColor. ApplyPixels
// decodes a pixel into a colour, runs Apply on it, sets the output code and encodes the result. A
// dimension of 0 means that the transform accepts any size.
LTStatus LTTrafo::Check(uint32_t d, uint32_t* outputDim) const
{
    const uint32_t s = GetSrcDim(), t = GetDstDim();
    if (outputDim != nullptr) *outputDim = t;
    if (d == 0 || (s != 0 && s != d)) return kLTTrafoDimMismatch;
    // A transform without a fixed output size returns as many values as it gets: with t = 0 and d
    // = 3 the answer is 3.
    if (outputDim != nullptr && t == 0) *outputDim = d;
    return 0;
}

LTStatus LTColorTrafo::Apply(LTVector& vector)
{
    LTColor colour(GetSrcSpace(), vector);
    // Input and output are one object here, so an ApplyColor must have finished reading in before
    // it writes out.
    const LTStatus status = ApplyColor(colour, colour);
    // Runs after a failure too, so the vector takes whatever ApplyColor left in the colour.
    vector.Assign(colour);
    return status;
}

namespace {

LTStatus Decode(LTColor& colour, const uint8_t* bytes)
{
    return colour.FromBytes(bytes);
}
LTStatus Decode(LTColor& colour, const uint16_t* words)
{
    return colour.FromWords(words);
}
LTStatus Encode(const LTColor& colour, uint8_t* bytes)
{
    return colour.ToBytes(bytes);
}
LTStatus Encode(const LTColor& colour, uint16_t* words)
{
    return colour.ToWords(words);
}

}  // namespace

template <typename Sample>
LTStatus LTColorTrafo::ApplyPixels(ColorDataType code, uint32_t n, const Sample* source, Sample* destination)
{
    // The output code may depend on the input code, so it is asked for once per call, before the
    // strides are derived from it.
    const ColorDataType destinationCode = GetDstSpaceFor(code);
    const uint32_t sourceStride = uint32_t(ColorGetChannelCount(code));
    const uint32_t destinationStride = uint32_t(ColorGetChannelCount(destinationCode));
    LTColor colour;
    for (uint32_t i = 0; i < n; ++i) {
        // Set anew for each pixel, since the previous round left the colour with the output code
        // and count.
        LTStatus status = colour.SetColorSpace(code);
        if (status == 0) status = Decode(colour, source + size_t(i) * sourceStride);
        if (status == 0) status = Apply(colour);
        // The code clears the values' code when it does not fit the output;
        // a colour without code cannot be encoded.
        if (status == 0) status = colour.SetColorSpace(destinationCode);
        // With three channels in and four out, pixel 2 is read at sample 6 and written at sample
        // 8. Working in place therefore needs an output stride no larger than the input stride.
        if (status == 0) status = Encode(colour, destination + size_t(i) * destinationStride);
        // The first failure ends the run; pixels before it are already written.
        if (status != 0) return status;
    }
    return 0;
}

LTStatus LTColorTrafo::ApplyBytes(ColorDataType code, uint32_t n, const uint8_t* source, uint8_t* destination)
{
    return ApplyPixels(code, n, source, destination);
}

LTStatus LTColorTrafo::ApplyWords(ColorDataType code, uint32_t n, const uint16_t* source, uint16_t* destination)
{
    return ApplyPixels(code, n, source, destination);
}
