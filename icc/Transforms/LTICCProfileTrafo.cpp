// The serialisable ICC transform.
#include "icc/Transforms/LTICCProfileTrafo.h"

#include "colorimetry/LT/LTStatus.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/PropertyLists/PropertyList.h"

#include <new>

namespace {

void* MakeICCProfileTrafo(const char*)
{
    LTObject* object = new (std::nothrow) LTICCProfileTrafo();
    return object;
}

uint32_t ChannelsOf(ColorDataType code)
{
    return code == kColorNone ? 0 : static_cast<uint32_t>(ColorGetChannelCount(code));
}

} // namespace

LTICCProfileTrafo::LTICCProfileTrafo() { IccInitConversionSettings(&settings_, 0, 0); }

LTICCProfileTrafo::~LTICCProfileTrafo()
{
    if (trafo_ != nullptr) IccFreeTrafo(trafo_);
}

uint32_t LTICCProfileTrafo::GetSrcDim() const { return ChannelsOf(GetSrcSpace()); }
uint32_t LTICCProfileTrafo::GetDstDim() const { return ChannelsOf(GetDstSpace()); }

LTStatus LTICCProfileTrafo::IsReady() const { return trafo_ != nullptr ? 0 : kLTColorTrafoNoCode; }

ColorDataType LTICCProfileTrafo::GetSrcSpace() const
{
    return trafo_ != nullptr ? IccGetTrafoSourceSpace(trafo_) : kColorNone;
}

ColorDataType LTICCProfileTrafo::GetDstSpace() const
{
    return trafo_ != nullptr ? IccGetTrafoDestSpace(trafo_) : kColorNone;
}

LTStatus LTICCProfileTrafo::ApplyColor(const LTColor& in, LTColor& out)
{
    const LTStatus ready = IsReady();
    if (ready != 0) return ready;
    const ColorDataType source = GetSrcSpace();
    const ColorDataType destination = GetDstSpace();
    // Values of another space would be taken as the source's channels: a Lab
    // colour given to a CMYK transform would become ink values.
    if (in.GetColorSpace() != source) return kLTColorTrafoNoCode;
    // A colour holds at most ten channels; a profile of more inks would
    // overrun the pixel buffers below.
    if (ColorGetChannelCount(source) > kColorValueChannels || ColorGetChannelCount(destination) > kColorValueChannels)
        return kStatusMathDimMismatch;
    double values[10] = {};
    LTStatus status = in.GetColorValue(values);
    if (status != 0) return status;
    double result[10] = {};
    if (settings_.dataFormat == kIccTrafo8Bit) {
        uint8_t pixel[10] = {}, converted[10] = {};
        status = ColorEncode8(source, values, pixel);
        if (status == kStatusOk) status = IccApplyTrafo(trafo_, 1, pixel, converted, 0, 0, nullptr);
        if (status == kStatusOk) status = ColorDecode8(destination, converted, result);
    } else if (settings_.dataFormat == kIccTrafo16Bit) {
        uint16_t pixel[10] = {}, converted[10] = {};
        status = ColorEncode16Scaled(source, values, pixel);
        if (status == kStatusOk) status = IccApplyTrafo(trafo_, 1, pixel, converted, 0, 0, nullptr);
        if (status == kStatusOk) status = ColorDecode16Scaled(destination, converted, result);
    } else {
        return kStatusIllegalArgument;
    }
    if (status != kStatusOk) return status;
    return out.SetColor(destination, result);
}

LTStatus LTICCProfileTrafo::Write(PropertyList* tree) const
{
    const StatusCode status = PListSetString(tree, "Type", kLTICCProfileTrafoName);
    if (status != kStatusOk) return status;
    return IccWriteConversionSettings(&settings_, tree);
}

LTStatus LTICCProfileTrafo::Read(const PropertyList* tree)
{
    if (trafo_ != nullptr) {
        IccFreeTrafo(trafo_);
        trafo_ = nullptr;
    }
    IccInitConversionSettings(&settings_, 0, 0);
    // The overrides are not kept: they come from the profiles, as the
    // profile dialog takes them, so that the transform converts what the
    // dialog converts with the same settings (a soft proof without a
    // destination ends in the proofing profile's connection space).
    if (IccReadConversionSettings(&settings_, tree) == kStatusOk &&
        IccSettingsTakeProfileSpaces(&settings_) == kStatusOk)
        IccNewTrafoFromSettings(&settings_, &trafo_);
    return 0;
}

StatusCode RegisterICCProfileTrafo()
{
    return ComponentRegister(kLTICCProfileTrafoName, "ColorTrafo", MakeICCProfileTrafo);
}
