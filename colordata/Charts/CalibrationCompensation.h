// Compensation of uneven inking across a printed CMYK calibration chart. The
// solid patches along the chart's four edges show how strongly each ink
// printed there; every patch is corrected by the ink's local strength against
// the sheet's average, through a model of the chart fitted from its own
// patches (Lab from CMYK over 21 terms).
#pragma once
#include "foundation/Numerics/Fitting/NumBasis.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>
#include <memory>

class THandleColor;

inline constexpr int32_t kCompensationBasisCount = 21;
inline constexpr int32_t kCompensationEdgeValues = 10;

// The edges of the chart, in the order the record keeps their tables.
enum CompensationEdge : int32_t {
    kEdgeTop = 0,
    kEdgeBottom = 1,
    kEdgeLeft = 2,
    kEdgeRight = 3,
};

class TCalibrationCompensation {
public:
    TCalibrationCompensation();

    // The whole compensation: reference (device CMYK and the layout), a copy
    // of the measured chart (L*, a*, b*), a copy of the reference (receives
    // the compensated CMYK) and the measured chart (receives the compensated
    // Lab). The first failing step ends it.
    StatusCode Run(THandleColor* reference, THandleColor* measuredCopy, THandleColor* referenceCopy,
                   THandleColor* measured);
    // 20003 when a document is missing, the first one's columns x rows is not
    // its patch count, the two differ in layout, or the layout has fewer than
    // two columns or rows (the edges would be a single line).
    StatusCode SetReference(THandleColor* reference, THandleColor* referenceCopy);
    StatusCode SetMeasured(THandleColor* measuredCopy, THandleColor* measured);
    // The compensated CMYK of a patch (ten values; channels past the fourth
    // as the reference holds them). 20003 without a reference, 20004 before
    // the edge tables are built.
    StatusCode CorrectedDeviceColor(int32_t patch, double* values) const;
    // The measured Lab of the patch moved by the model's difference between
    // the compensated and the reference CMYK. 20004 without the reference or
    // the measured copy.
    StatusCode CorrectedMeasuredColor(int32_t patch, double* values) const;

    // The steps of Run, for callers that look at the intermediate results.
    StatusCode FitModel();
    void ComputeStrengths();
    StatusCode BuildEdgeTables();

    double Strength(int ink) const { return strength_[ink]; }
    double ReferenceMean(int ink) const { return referenceMean_[ink]; }
    double LeftRightWeight(int ink) const { return leftRightWeight_[ink]; }
    double TopBottomWeight(int ink) const { return topBottomWeight_[ink]; }
    // Entry i of an edge table (10 values), or null before the tables exist.
    const double* EdgeEntry(CompensationEdge edge, int32_t i) const;
    int32_t EdgeLength(CompensationEdge edge) const;
    const double* Coefficients() const { return coefficients_; }

private:
    StatusCode EvaluateModel(const double* cmyk, double* lab) const;
    void SampleEdge(CompensationEdge edge, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    THandleColor* reference_ = nullptr;
    THandleColor* measuredCopy_ = nullptr;
    THandleColor* referenceCopy_ = nullptr;
    THandleColor* measured_ = nullptr;
    int32_t basisCount_ = kCompensationBasisCount;
    NumBasisFunction basis_[kCompensationBasisCount];
    double coefficients_[3 * kCompensationBasisCount] = {};
    std::unique_ptr<double[]> edges_[4];
    double referenceMean_[4] = {};
    double leftRightWeight_[4] = {};
    double topBottomWeight_[4] = {};
    double strength_[4] = {1, 1, 1, 1};
};
