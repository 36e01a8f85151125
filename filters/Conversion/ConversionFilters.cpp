// ICC profile conversion and the mode change.
#include "filters/Conversion/ConversionFilters.h"

#include "colordata/Colorants/ColorantMix.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "icc/Transforms/IccTrafo.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageBufferTransform.h"
#include "ui/Dialogs/SelectICCProfilesDlg.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// The progress display's update as the image routes' callback.
StatusCode ProgressUpdate(intptr_t, int32_t progress)
{
    // The clamp comes before the cast because a negative progress would turn into a huge unsigned
    // number.
    return UiProgressUpdate(static_cast<uint32_t>(std::clamp<int32_t>(progress, 0, kImageProgressDone)));
}

struct TrafoFree {
    void operator()(IccTrafo* trafo) const { IccFreeTrafo(trafo); }
};

} // namespace

int32_t IccPictureDataFormat(const ImageBuffer* picture)
{
    // Only one byte per sample selects 8 bits; any other sample size, and no picture at all, gives
    // the 16-bit format.
    return picture != nullptr && ImageBufferBytesPerSample(picture) == 1 ? kIccTrafo8Bit : kIccTrafo16Bit;
}

StatusCode IccConvertPicture(IccTrafo* trafo, ImageBuffer* picture, ImageBuffer** out)
{
    // The out pointer is checked on its own and cleared before the other arguments, so a caller
    // finds null there after every later argument error.
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    if (trafo == nullptr || picture == nullptr) return kStatusIllegalArgument;
    // The factors are widened before multiplying: 50000 by 50000 pixels is 2,500,000,000, more
    // than 32 signed bits hold.
    const bool progress = int64_t(picture->height) * int64_t(picture->width) >= kIccEngineProgressPixels;
    // A display that cannot be opened does not stop the conversion: it then runs without a
    // callback, and nothing is closed afterwards.
    const bool progressOpen = progress && UiOpenProgress(false) == kStatusOk;
    const StatusCode status =
        ImageBufferTransformNew(picture, out, nullptr, trafo, progressOpen ? ProgressUpdate : nullptr, 0);
    if (progressOpen) UiCloseProgress();
    return status;
}

StatusCode IccConvertPictureBySettings(const IccConversionSettings* settings, ImageBuffer* picture,
                                       ImageBuffer** out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    if (settings == nullptr || picture == nullptr) return kStatusIllegalArgument;
    // Works on a copy, so the picture's sample size does not overwrite the data format in the
    // caller's settings.
    IccConversionSettings forPicture = *settings;
    forPicture.dataFormat = IccPictureDataFormat(picture);
    IccTrafo* made = nullptr;
    const StatusCode status = IccNewTrafoFromSettings(&forPicture, &made);
    if (status != kStatusOk) return status;
    // From here on the transform is freed on return, whatever the conversion reports.
    const std::unique_ptr<IccTrafo, TrafoFree> trafo(made);
    return IccConvertPicture(trafo.get(), picture, out);
}

TICCEnginePI::~TICCEnginePI() { FreeTrafo(); }

void TICCEnginePI::FreeTrafo()
{
    if (trafo_ != nullptr) IccFreeTrafo(trafo_);
    trafo_ = nullptr;
}

// Builds the one transform that Run uses for a picture and TransformColor for patches. The
// dialog's choice comes first, then the transform, then the checks on it; destinationType_ changes
// only when all have passed. The transform outlives the run and is freed by the next successful
// dialog or the destructor.
StatusCode TICCEnginePI::Prepare(FilterIORecord* record)
{
    StatusCode status = TFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    IccInitConversionSettings(&settings_, sourceType_, 0);
    // A status other than success, such as a cancelled dialog, ends the run before the previous
    // transform is touched.
    status = RunSelectICCProfilesDlg(&settings_);
    if (status != kStatusOk) return status;
    // Grey data keep one channel: a CMYK output profile prints them as grey.
    if (sourceType_ == kColorGray && settings_.destOverride == kColorCMYK) settings_.destOverride = kColorGray;
    // A picture is converted with samples of its own size, so a 16-bit one
    // keeps its depth; patches always go through 16 bits.
    const ImageBuffer* image = record->source->GetImage();
    settings_.dataFormat = IccPictureDataFormat(image);
    FreeTrafo();
    status = IccNewTrafoFromSettings(&settings_, &trafo_);
    if (status != kStatusOk) return status;
    // The values go in as the document's space and come out as the space
    // the dialog settled on. A transform of other spaces (profiles of
    // another space than the document, which the dialog does not take, or an
    // engine that cannot make the output asked for) would take Lab values
    // for XYZ or show ink values as grey: it converts nothing.
    if (IccGetTrafoSourceSpace(trafo_) != sourceType_ || IccGetTrafoDestSpace(trafo_) != settings_.destOverride) {
        // Dropping the rejected transform leaves trafo_ null, which TransformColor and
        // IccConvertPicture both refuse.
        FreeTrafo();
        return kStatusIllegalColorType;
    }
    // A patch holds at most ten channels; a profile of more inks would
    // overrun the pixel buffers of every colour.
    if (ColorGetChannelCount(sourceType_) > kColorValueChannels ||
        ColorGetChannelCount(settings_.destOverride) > kColorValueChannels) {
        FreeTrafo();
        return kStatusMathDimMismatch;
    }
    destinationType_ = settings_.destOverride;
    return kStatusOk;
}

StatusCode TICCEnginePI::TransformColor(double* values)
{
    if (trafo_ == nullptr) return kStatusIllegalArgument;
    // The buffers must have the sample size the transform reads and writes. The own engine with a
    // quality other than 0 and the matching engine named here use 16 bits whatever dataFormat
    // says; otherwise dataFormat decides, and an unknown format is refused.
    bool wide = (settings_.engine == kIccSettingsEngineOwn && settings_.quality != 0) || settings_.engine == kIccSettingsEngineMatch;
    if (!wide) {
        if (settings_.dataFormat != kIccTrafo8Bit && settings_.dataFormat != kIccTrafo16Bit) {
            return kStatusIllegalArgument;
        }
        wide = settings_.dataFormat == kIccTrafo16Bit;
    }
    StatusCode status;
    if (wide) {
        uint16_t in[kColorValueChannels] = {};
        uint16_t out[kColorValueChannels] = {};
        // Each step runs only if the one before succeeded: encode in the source type, transform
        // one pixel, decode in the destination type. The values are replaced only by the last
        // step.
        status = ColorEncode16Scaled(sourceType_, values, in);
        if (status == kStatusOk) status = IccApplyTrafo(trafo_, 1, in, out, 0, 0, nullptr);
        if (status == kStatusOk) status = ColorDecode16Scaled(destinationType_, out, values);
    } else {
        uint8_t in[kColorValueChannels] = {};
        uint8_t out[kColorValueChannels] = {};
        status = ColorEncode8(sourceType_, values, in);
        if (status == kStatusOk) status = IccApplyTrafo(trafo_, 1, in, out, 0, 0, nullptr);
        if (status == kStatusOk) status = ColorDecode8(destinationType_, out, values);
    }
    return status;
}

StatusCode TICCEnginePI::Run(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr || record->destination == nullptr) {
        return kStatusIllegalArgument;
    }
    ImageBuffer* image = record->source->GetImage();
    // Patches take the base class's run; a picture is converted as a whole buffer and skips
    // TransformColor.
    if (image == nullptr) return TFilterDialog::Run(record);
    ImageBuffer* converted = nullptr;
    StatusCode status = IccConvertPicture(trafo_, image, &converted);
    if (status != kStatusOk) return status;
    status = record->destination->SetImage(converted);
    // The converted picture is freed here only when the destination refuses it; after a success
    // the document holds it.
    if (status != kStatusOk) ImageBufferFree(converted);
    return status;
}

TModePI::TModePI(int32_t command, ColorDataType target) : target_(target), command_(command) {}

TModePI::~TModePI() { FreeInks(); }

void TModePI::FreeInks()
{
    DataSetFree(inks_);
    inks_ = nullptr;
}

StatusCode TModePI::Prepare(FilterIORecord* record)
{
    // A failed earlier run never reached AfterRun: its inks go here.
    FreeInks();
    const StatusCode status = TFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    destinationType_ = target_;
    // The 2, 3 and 4 colour types are tested by name because their channel counts do not set them
    // apart: CMYK also has four channels but is not an ink mix here. From five channels on, the
    // count alone decides.
    const bool multicolour = sourceType_ == kColor2CLR || sourceType_ == kColor3CLR ||
                             sourceType_ == kColor4CLR || ColorGetChannelCount(sourceType_) >= 5;
    const ColorDataSet* set = record->source->GetDataSet();
    // inks_ may stay null, for a type that is not multicolour or a document without a set;
    // TransformColor then falls back to the plain conversion.
    if (multicolour && set != nullptr) inks_ = DataSetGetInkLabs(set);
    return kStatusOk;
}

StatusCode TModePI::TransformColor(double* values)
{
    // Relabelling keeps the numbers as they are; only the type changes, through the
    // destinationType_ set in Prepare.
    if (command_ == kModeRelabel) return kStatusOk;
    if (command_ != kModeConvert) return kStatusIllegalArgument;
    ColorValue colour{};
    std::copy_n(values, kColorValueChannels, colour.values);
    colour.type = sourceType_;
    double out[kColorValueChannels] = {};
    StatusCode status;
    // The ink colours help only towards a colorimetric target: the mix is predicted as XYZ and
    // converted from there. Every other target takes the direct conversion, even when inks were
    // found.
    if (inks_ != nullptr && ColorIsColorimetric(target_) != 0) {
        ColorValue xyz{};
        status = PredictColorantMix(sourceType_, colour, kColorXYZ, &xyz, inks_);
        xyz.type = kColorXYZ;
        if (status == kStatusOk) status = ColorConvert(kColorXYZ, xyz, target_, out);
    } else {
        status = ColorConvert(sourceType_, colour, target_, out);
    }
    // Results are built in a zeroed buffer and copied only on success, so a failed conversion
    // leaves the colour unchanged and unwritten channels come out as 0.
    if (status == kStatusOk) std::copy_n(out, kColorValueChannels, values);
    return status;
}

StatusCode TModePI::AfterRun(FilterIORecord* record)
{
    FreeInks();
    return TFilterDialog::AfterRun(record);
}

TFilterDialog* NewICCEngineFilter(int32_t, intptr_t) { return new (std::nothrow) TICCEnginePI; }

TFilterDialog* NewModeFilter(int32_t command, intptr_t argument)
{
    // The registry's argument carries the target colour type and the command selects converting or
    // relabelling. Without memory the result is null, not an exception.
    return new (std::nothrow) TModePI(command, static_cast<ColorDataType>(argument));
}
