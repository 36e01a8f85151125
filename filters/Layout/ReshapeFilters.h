// Filters that rearrange or resample the patches of a document without
// changing a colour: a chart or a picture of another size (nearest-neighbour
// resampling), rows and columns exchanged, and the columns mirrored. Every
// patch moves by its layout position (column, row), with its name and device
// values wherever the destination is a chart.
#pragma once
#include "filters/GenericFilterDialog.h"

#include <cstdint>

inline constexpr int16_t kChangeTypeDialog = 321;
// The target kinds of TChangeTypePI.
inline constexpr int32_t kChangeTypeChart = 1;
inline constexpr int32_t kChangeTypePicture = 2;
// Layout sizes are 16-bit: a width or height beyond this cannot be placed.
inline constexpr int32_t kReshapeSizeLimit = 32767;

// "Spot Colors..." (a chart) and "Image..." (a picture) of the height and
// width typed in; both 0 keep the source's size.
class TChangeTypePI : public TCGenericFilterDialog {
public:
    explicit TChangeTypePI(int32_t targetKind);

    // A new document of the target kind, height x width patches; without a
    // size the source's, written back into the fields. 20003 for a height or
    // width below 0 or above 32767, 21002 for an unknown kind.
    StatusCode CreateDestination(FilterIORecord* record) override;
    // Each destination patch takes the source patch nearest to its place.
    StatusCode Run(FilterIORecord* record) override;
    // Height and width are whole numbers of patches.
    UiNumberRange ParameterRange(int32_t) const override
    {
        UiNumberRange whole;
        whole.whole = true;
        return whole;
    }

    int32_t TargetKind() const { return targetKind_; }

private:
    int32_t targetKind_;
};

// "Swap Rows/Columns": destination (y, x) = source (x, y).
class TSwapRowColumnPI : public TFilterDialog {
public:
    StatusCode CreateDestination(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;
};

// "Mirror": destination (W - 1 - x, y) = source (x, y).
class TMirrorColumnsPI : public TFilterDialog {
public:
    StatusCode Run(FilterIORecord* record) override;
};

TFilterDialog* NewChangeTypeFilter(int32_t command, intptr_t kind);
TFilterDialog* NewSwapRowColumnFilter(int32_t command, intptr_t argument);
TFilterDialog* NewMirrorColumnsFilter(int32_t command, intptr_t argument);
