// TLinearizePI: passes every channel of every colour through a per-channel
// curve set read from a linearisation file (a property-list text holding a
// sampled curve set), forward or inverse. The last file chosen is remembered
// in the user preferences and loaded again when the filter opens.
#pragma once
#include "colordata/Curves/CurveSet.h"
#include "filters/GenericFilterDialog.h"

#include <cstdint>

inline constexpr int16_t kLinearizeDialog = 825;
// The user preference of the last file: sub-list and key.
inline constexpr char kLinearizePrefsList[] = "LinearizePI";
inline constexpr char kLinearizeFileKey[] = "LinearizationFile";

class TLinearizePI : public TCGenericFilterDialog {
public:
    TLinearizePI();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;
    // The dialog has no number fields.
    StatusCode ReadParameters() override;
    StatusCode WriteParameters() override;
    StatusCode TransformColor(double* values) override;

    // Reads the curve set of a file and remembers the path as the last file,
    // also when it cannot be read; on success the filter applies. A file that
    // does not hold a sampled curve set leaves no curves (the identity).
    virtual StatusCode LoadCurves(const char* path);

    const CurveSet& GetCurves() const { return curves_; }
    bool IsInverse() const { return inverse_ != 0; }

private:
    CurveSet curves_{}; // the identity until a file is read
    int32_t inverse_ = 0;
};

// Constructor for the filter registry.
TFilterDialog* NewLinearizeFilter(int32_t command, intptr_t argument);
