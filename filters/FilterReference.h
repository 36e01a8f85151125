// TReferenceChartFilter: the base of parameter-grid filters that compare the
// document with a measured reference chart. The chart is a measurement file
// the user picks as the filter opens; it must hold colours of one space.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "filters/GenericFilterDialog.h"

class TReferenceChartFilter : public TCGenericFilterDialog {
public:
    explicit TReferenceChartFilter(ColorDataType space) : space_(space) {}
    ~TReferenceChartFilter() override;

    // The generic initialisation, then the reference chosen by the user and
    // read in the space: a cancelled choice gives its status, a file that
    // yields no set 20719, a set of another space 20704.
    StatusCode OnInitDialog() override;

    // Takes the set over (replacing the one held).
    void SetReference(ColorDataSet* reference);
    const ColorDataSet* GetReference() const { return reference_; }

protected:
    ColorDataSet* reference_ = nullptr;

private:
    ColorDataType space_;
};
