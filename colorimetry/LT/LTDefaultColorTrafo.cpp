// The transform that converts every colour to one destination code, and its
// property-list form.
#include "colorimetry/LT/LTColorTrafos.h"
#include "colorimetry/LT/LTConvertColor.h"
#include "colorimetry/LT/LTTreeSpaces.h"

// Hands each colour to LTConvertColor with the stored destination code, which has to be set first.
// ApplyColor goes by the colour's own code; the stored source code serves to label plain vectors
// in LTColorTrafo::Apply and to give the source dimension.
uint32_t LTDefaultColorTrafo::GetSrcDim() const
{
    return source_ == kColorNone ? 0 : uint32_t(LTGetChannelCount(source_));
}

uint32_t LTDefaultColorTrafo::GetDstDim() const
{
    return destination_ == kColorNone ? 0 : uint32_t(LTGetChannelCount(destination_));
}

LTStatus LTDefaultColorTrafo::IsReady() const
{
    return destination_ == kColorNone ? kLTColorTrafoNoCode : 0;
}

LTStatus LTDefaultColorTrafo::ApplyColor(const LTColor& in, LTColor& out)
{
    return LTConvertColor(destination_, in, out);
}

LTStatus LTDefaultColorTrafo::SetSrcSpace(ColorDataType code)
{
    source_ = code;
    return 0;
}

LTStatus LTDefaultColorTrafo::SetDstSpace(ColorDataType code)
{
    if (code == kColorNone) return kLTColorTrafoNoCode;
    destination_ = code;
    return 0;
}

LTStatus LTDefaultColorTrafo::Write(PropertyList* tree) const
{
    return LTWriteTypeAndSpaces(tree, "LTDefaultColorTrafo", source_, destination_);
}

LTStatus LTDefaultColorTrafo::Read(const PropertyList* tree)
{
    // The two codes treat 0 differently: a source read as 0 is stored, while SetDstSpace refuses 0
    // and the transform keeps the destination it had.
    if (SetSrcSpace(LTReadSpace(tree, "SrcSpace")) == 0) SetDstSpace(LTReadSpace(tree, "DstSpace"));
    return 0;
}
