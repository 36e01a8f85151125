// The formula transform over named colour channels, and its property-list
// form with the formulas in a nested list.
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/LT/LTColorTrafos.h"
#include "colorimetry/LT/LTConvertColor.h"
#include "colorimetry/LT/LTTreeSpaces.h"
#include "foundation/PropertyLists/PropertyList.h"

// A colour goes through the formulas twice bound: here under the letters of its source channels,
// then inside formulas_ as numbered inputs. The source and destination codes fix the dimensions of
// formulas_, so codes come first and formulas after them. The result gets the destination code
// when the number of outputs agrees, and the property-list form nests the formulas below the
// codes.
uint32_t LTUPNColorTrafo::GetSrcDim() const
{
    return source_ == kColorNone ? 0 : uint32_t(LTGetChannelCount(source_));
}

uint32_t LTUPNColorTrafo::GetDstDim() const
{
    return destination_ == kColorNone ? 0 : uint32_t(LTGetChannelCount(destination_));
}

LTStatus LTUPNColorTrafo::IsReady() const
{
    // A missing destination does not count as unready, since ApplyColor can deliver a result
    // without a code.
    return source_ == kColorNone ? kLTColorTrafoNoCode : formulas_.IsReady();
}

LTStatus LTUPNColorTrafo::ApplyColor(const LTColor& in, LTColor& out)
{
    const int16_t channels = ColorGetChannelCount(source_);
    // Both bounds are needed: the code may name more channels than the colour holds values.
    // formulas_.Apply then checks the count against its own input dimension.
    for (int16_t i = 0; i < channels && uint32_t(i) < in.GetCount(); ++i) {
        const char name[2] = {ColorGetChannelLetter(source_, i), '\0'};
        const LTStatus status = formulas_.SetVariable(name, in.GetData()[i]);
        if (status != 0) return status;
    }
    // The formulas replace their vector by the outputs, so they work on a copy. As in is not read
    // after this, out may be the same object.
    LTVector values(in);
    const LTStatus status = formulas_.Apply(values);
    if (status != 0) return status;
    // The outputs take the destination code when their count fits it.
    LTColor result(kColorNone, values);
    if (destination_ != kColorNone && values.GetCount() == uint32_t(LTGetChannelCount(destination_)))
        result.SetColorSpace(destination_);
    return out.Assign(result);
}

LTStatus LTUPNColorTrafo::SetVariable(const char* name, double value)
{
    return formulas_.SetVariable(name, value);
}

LTStatus LTUPNColorTrafo::Reset()
{
    return formulas_.Reset();
}

LTStatus LTUPNColorTrafo::SetSrcSpace(ColorDataType code)
{
    if (code == kColorNone) return kLTColorTrafoNoCode;
    // The dimension goes first and the code is stored only on success, so a refused code leaves
    // both as they were.
    const LTStatus status = formulas_.SetSrcDim(uint32_t(LTGetChannelCount(code)));
    if (status != 0) return status;
    source_ = code;
    return 0;
}

LTStatus LTUPNColorTrafo::SetDstSpace(ColorDataType code)
{
    if (code == kColorNone) return kLTColorTrafoNoCode;
    // This also drops the formulas held so far, even when the code is unchanged.
    const LTStatus status = formulas_.SetDstDim(uint32_t(LTGetChannelCount(code)));
    if (status != 0) return status;
    destination_ = code;
    return 0;
}

LTStatus LTUPNColorTrafo::Write(PropertyList* tree) const
{
    const LTStatus status = LTWriteTypeAndSpaces(tree, "LTUPNColorTrafo", source_, destination_);
    if (status != 0) return status;
    // formulas_ writes a "Type" of its own, which would replace the one just written if both
    // shared a list.
    PropertyList* nested = PListGetOrAddList(tree, "Trafo");
    if (nested == nullptr) return kStatusOutOfMemory;
    return formulas_.Write(nested);
}

LTStatus LTUPNColorTrafo::Read(const PropertyList* tree)
{
    // A refused source leaves the object untouched; a refused destination keeps the new source.
    // Both end with 0, so IsReady, not this status, tells whether a source is set.
    if (SetSrcSpace(LTReadSpace(tree, "SrcSpace")) != 0) return 0;
    if (SetDstSpace(LTReadSpace(tree, "DstSpace")) != 0) return 0;
    // Without the nested list the formulas stay unset.
    const PropertyList* nested = PListGetList(tree, "Trafo");
    // This has to follow SetDstSpace, which would clear the formulas. The nested dimensions
    // replace those taken from the codes, which is why ApplyColor compares the counts again.
    if (nested != nullptr) formulas_.Read(nested);
    return 0;
}
