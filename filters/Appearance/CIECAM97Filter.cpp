// The CIECAM97s filter: the typed conditions, their check, and one colour
// forward and back through the model.
#include "filters/Appearance/CIECAM97Filter.h"

#include "colorimetry/Appearance/CIECAM97s.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "filters/Appearance/AppearanceControls.h"

#include <cmath>
#include <cstring>

namespace {

enum : int16_t { kItemSourceFirst = 21, kItemDestinationFirst = 29, kItemLast = 36 };

// The parameters of one side, item by item from its first item.
double* SideField(CIECAM97Side& side, int32_t index)
{
    double* fields[8] = {&side.LA, &side.white[0], &side.white[1], &side.white[2],
                         &side.Yb, &side.c,        &side.Nc,       &side.F};
    return fields[index];
}

// 0 when the model can take the side's conditions; a white that is no white
// is refused naming it (20109), other conditions with 20003.
StatusCode CheckSide(const CIECAM97Side& side)
{
    ViewingConditions conditions{};
    for (int k = 0; k < 3; ++k) conditions.white[k] = side.white[k];
    conditions.LA = side.LA;
    conditions.Yb = side.Yb;
    const StatusCode status = AppearanceCheckConditions(conditions);
    if (status != kStatusOk) return status;
    return std::isfinite(side.c) && std::isfinite(side.Nc) && std::isfinite(side.F) ? StatusCode{kStatusOk}
                                                                                   : StatusCode{kStatusIllegalArgument};
}

Ciecam97sConditions ModelConditions(const CIECAM97Side& side)
{
    return {side.LA, side.white[0], side.white[1], side.white[2], side.Yb, side.c, side.Nc, side.F};
}

} // namespace

TCIECAM97PI::TCIECAM97PI()
{
    SetDialogNumber(kCIECAM97Dialog);
    SetItemRange(kItemSourceFirst, kItemLast);
    // The grid writes its parameters at initialisation: they are the defaults.
    for (int32_t i = 0; i < 8; ++i) {
        parameters_[i] = *SideField(source_, i);
        parameters_[8 + i] = *SideField(destination_, i);
    }
    std::strcpy(format_, "%8.2f");
}

StatusCode TCIECAM97PI::Prepare(FilterIORecord* record)
{
    StatusCode status = TFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    for (int32_t i = 0; i < 8; ++i) {
        status = GetItemNumber(static_cast<int16_t>(kItemSourceFirst + i), 1, SideField(source_, i));
        if (status != kStatusOk) return status;
    }
    for (int32_t i = 0; i < 8; ++i) {
        status = GetItemNumber(static_cast<int16_t>(kItemDestinationFirst + i), 1, SideField(destination_, i));
        if (status != kStatusOk) return status;
    }
    // A zero luminance, background or white makes the model divide by zero,
    // and the document would be filled with infinities as a success.
    status = CheckSide(source_);
    if (status == kStatusOk) status = CheckSide(destination_);
    if (status != kStatusOk) return status;
    destinationType_ = kColorLab;
    return kStatusOk;
}

StatusCode TCIECAM97PI::TransformColor(double* values)
{
    double xyz[3] = {values[0], values[1], values[2]};
    if (sourceType_ == kColorLab) {
        ColorXYZFromLab(values, source_.white, xyz);
    } else if (sourceType_ != kColorXYZ) {
        // Other colorimetric codes are read as XYZ (D50-relative); device
        // colours have no tristimulus values to carry.
        if (ColorIsColorimetric(sourceType_) == 0) return kStatusColorIllegalArgument;
        const StatusCode status = ColorConvertCIE(sourceType_, values, kColorXYZ, xyz);
        if (status != kStatusOk) return status;
    }
    const Ciecam97sJCh jch = CIECAM97sForward(xyz[0], xyz[1], xyz[2], ModelConditions(source_));
    const Ciecam97sXYZ out = CIECAM97sInverse(jch.J, jch.C, jch.h, ModelConditions(destination_));
    const double result[3] = {out.X, out.Y, out.Z};
    ColorXYZToLab(result, destination_.white, values);
    return kStatusOk;
}
