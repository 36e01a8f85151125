// TCIECAM97PI: carries the colours of a document from one set of viewing
// conditions to another through the revised CIECAM97s, each set typed as
// eight numbers (adapting luminance, white, background, c, Nc, F). The
// result is always Lab relative to the destination white.
#pragma once
#include "filters/GenericFilterDialog.h"

#include <cstdint>

inline constexpr int16_t kCIECAM97Dialog = 877;

// One side of the transform, in the order of its dialog items.
struct CIECAM97Side {
    double LA = 318;
    double white[3] = {96.42, 100, 82.49};
    double Yb = 18;
    double c = 0.69;
    double Nc = 1;
    double F = 1;
};

class TCIECAM97PI : public TCGenericFilterDialog {
public:
    // Dialog 877, the sixteen defaults in its fields, disabled.
    TCIECAM97PI();

    // Reads the sixteen fields; the first unreadable one is the result, a
    // white that is no white gives 20109 naming it, and other conditions the
    // model cannot take (see AppearanceCheckConditions) give 20003. The
    // destination is Lab.
    StatusCode Prepare(FilterIORecord* record) override;
    // From the source type to XYZ (Lab relative to the source white), forward
    // under "From", inverse under "To", Lab relative to the destination
    // white. Device colours give 20703.
    StatusCode TransformColor(double* values) override;

    const CIECAM97Side& GetSource() const { return source_; }
    const CIECAM97Side& GetDestination() const { return destination_; }

private:
    CIECAM97Side source_;
    CIECAM97Side destination_;
};
