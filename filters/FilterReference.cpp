// Choosing, checking and holding a filter's reference chart.
#include "filters/FilterReference.h"

#include "colordata/DataSet/DataSetChooseAndLoad.h"

TReferenceChartFilter::~TReferenceChartFilter() { DataSetFree(reference_); }

void TReferenceChartFilter::SetReference(ColorDataSet* reference)
{
    // Handing in the held set again changes nothing; freeing it first would leave reference_
    // pointing to released memory.
    if (reference == reference_) return;
    DataSetFree(reference_);
    reference_ = reference;
}

StatusCode TReferenceChartFilter::OnInitDialog()
{
    StatusCode status = TCGenericFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    ColorDataSet* reference = nullptr;
    status = DataSetChooseAndLoad(nullptr, space_, false, false, &reference);
    if (status != kStatusOk) return status;
    if (reference == nullptr) return kStatusChartPatchCount;
    // The loaded set is still owned here, so a refused one must be freed. The reference held
    // before stays, because SetReference runs only after every check.
    if (DataSetGetColorSpace(reference) != space_) {
        DataSetFree(reference);
        return kStatusIllegalColorType;
    }
    SetReference(reference);
    return kStatusOk;
}
