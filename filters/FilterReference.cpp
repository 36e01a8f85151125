// Choosing and checking a filter's reference chart.
#include "filters/FilterReference.h"

#include "colordata/DataSet/DataSetChooseAndLoad.h"

StatusCode FilterChooseReference(ColorDataType space, ColorDataSet** outSet)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    *outSet = nullptr;
    ColorDataSet* reference = nullptr;
    const StatusCode status = DataSetChooseAndLoad(nullptr, space, false, false, &reference);
    if (status != kStatusOk) return status;
    if (reference == nullptr) return kStatusChartPatchCount;
    if (DataSetGetColorSpace(reference) != space) {
        DataSetFree(reference);
        return kStatusIllegalColorType;
    }
    *outSet = reference;
    return kStatusOk;
}
