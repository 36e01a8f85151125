// Filters on the test-chart window: a registry command creates its filter
// and attaches it to the window; a saved filter (a property-list text naming
// an LT transform) converts the document without any filter window. The
// conversion works on copies, so a failure leaves the document unchanged.
#include "app/documents/TestChartDialog.h"

#include "app/documents/FilterRegistry.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/DataSet/LTDataSet.h"
#include "colorimetry/LT/LTTrafoRegistry.h"
#include "filters/Conversion/ConversionFilters.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Transforms/LTICCProfileTrafo.h"
#include "imageio/ImageBuffer.h"
#include "imageio/LTImage.h"

#include <cstring>
#include <memory>

namespace {

struct PListFreeDeleter {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
struct TrafoRelease {
    void operator()(LTTrafo* trafo) const
    {
        if (trafo != nullptr) trafo->Release();
    }
};
struct SetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

} // namespace

StatusCode TTestChartDialog::CreateFilter(int32_t command, intptr_t argument)
{
    return AttachRegisteredFilter(command, argument);
}

StatusCode TTestChartDialog::ApplySavedFilter(const char* text)
{
    if (text == nullptr) return kStatusGeneralError;
    std::unique_ptr<PropertyList, PListFreeDeleter> tree(PListCreate());
    if (tree == nullptr) return kStatusOutOfMemory;
    if (PListReadFromMemory(tree.get(), text, uint32_t(std::strlen(text))) != kStatusOk) return kStatusGeneralError;
    // Only the transform categories create anything here: "Type" comes from
    // the text.
    std::unique_ptr<LTTrafo, TrafoRelease> trafo(CreateTrafoFromTree(tree.get()));
    auto* colourTrafo = dynamic_cast<LTColorTrafo*>(trafo.get());
    if (colourTrafo == nullptr) return kStatusGeneralError;
    if (document_ == nullptr) return kStatusCancelled;

    const ColorDataType input = document_->GetColorDataType();
    const ColorDataType output = colourTrafo->GetDstSpaceFor(input);
    if (output == 0) return kStatusIllegalColorType;

    StatusCode status = kStatusOk;
    SetWaitCursor();
    if (const ColorDataSet* source = document_->GetDataSet()) {
        // The copy keeps the names, sample numbers and header of the patches
        // (the device values are the document's second set, which stays);
        // the transform gives it the output's space with all its channels,
        // spectra included.
        std::unique_ptr<ColorDataSet, SetFree> result(DataSetClone(source));
        status = result != nullptr ? LTApplyToDataSet(colourTrafo, source, result.get()) : kStatusOutOfMemory;
        // The result is held to the colour rule as a filter's is: on the
        // scale the copy keeps (a light's colours are its own, at any
        // luminance), unless the source held no colours on it already.
        if (status == kStatusOk && DataSetHoldsPlausibleColours(source))
            status = DataSetCheckColours(result.get(), kStatusMathOutOfRange);
        if (status == kStatusOk) status = KeepFilterSource();
        if (status == kStatusOk) status = document_->SetDataSet(result.release());
    } else if (const ImageBuffer* image = document_->GetImage()) {
        ImageBuffer* made = nullptr;
        auto* icc = dynamic_cast<LTICCProfileTrafo*>(colourTrafo);
        if (icc != nullptr)
            // A picture through ICC profiles goes the ICC Profile Conversion's
            // way, in one pass over rows shared out among the cores, not a
            // colour at a time through the transform object.
            status = IccConvertPictureBySettings(&icc->GetSettings(), const_cast<ImageBuffer*>(image), &made);
        else if (output != input)
            status = ImageBufferAllocate(&made, image->height, image->width, 0, output, 8);
        else if ((made = ImageBufferDuplicate(image)) == nullptr)
            status = kStatusOutOfMemory;
        std::unique_ptr<ImageBuffer, ImageBufferDeleter> result(made);
        if (status == kStatusOk && icc == nullptr)
            status = LTApplyToImage(colourTrafo, const_cast<ImageBuffer*>(image), result.get());
        if (status == kStatusOk) status = KeepFilterSource();
        if (status == kStatusOk) status = document_->SetImage(result.release());
    } else {
        status = kStatusCancelled;
    }
    if (status == kStatusOk) SetModified(true);
    Rebuild();
    SetArrowCursor();
    return status;
}
