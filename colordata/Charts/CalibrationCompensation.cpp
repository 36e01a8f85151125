// The compensation in its steps: the chart model, the inks' correction
// strengths, the edge responses with their corners and gaps filled, and the
// corrected device and measured colours.
#include "colordata/Charts/CalibrationCompensation.h"

#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Numerics/Fitting/NumBasisModel.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

constexpr int kInks = 4;
// Row j is ink j printed solid and alone. SampleEdge measures a patch's distance to these rows to
// recognise solids.
constexpr double kSolid[kInks][kInks] = {{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100}};

// Lab ~ sum of coefficient x term over x = CMYK / 100.
constexpr NumBasisFunction kTerms[kCompensationBasisCount] = {
    NumBasisOne,     NumBasisX0,      NumBasisX1,      NumBasisX2,      NumBasisX3,      NumBasisQ0,
    NumBasisQ1,      NumBasisQ2,      NumBasisQ3,      NumBasisX0X1,    NumBasisX0X2,    NumBasisX0X3,
    NumBasisX1X2,    NumBasisX1X3,    NumBasisX2X3,    NumBasisX0X1X2,  NumBasisX0X1X3,  NumBasisX0X2X3,
    NumBasisX1X2X3,  NumBasisS1Sum012, NumBasisS2Sum012,
};

// How far a Lab colour lies from the ideal white: the stronger an ink
// printed, the larger.
double Response(const double* lab)
{
    return std::sqrt((lab[0] - 100) * (lab[0] - 100) + lab[1] * lab[1] + lab[2] * lab[2]);
}

// The user pointer is the two-element array built in FitModel. The second document wins when it is
// there, so the reference copy must still hold uncompensated CMYK when the model is fitted; Run
// writes to it only afterwards. The factor 0.01 has to match the one in EvaluateModel.
StatusCode FitInput(int sample, double* values, void* user)
{
    const auto* documents = static_cast<THandleColor* const*>(user);
    const THandleColor* from = documents[1] != nullptr ? documents[1] : documents[0];
    if (from == nullptr) return kStatusIllegalArgument;
    double color[kColorValueChannels] = {};
    const StatusCode status = from->GetColor(sample, color);
    for (int j = 0; j < kInks; ++j) values[j] = color[j] * 0.01;
    return status;
}

StatusCode FitTarget(int sample, double* values, void* user)
{
    const auto* measuredCopy = static_cast<const THandleColor*>(user);
    if (measuredCopy == nullptr) return kStatusIllegalArgument;
    double color[kColorValueChannels] = {};
    const StatusCode status = measuredCopy->GetColor(sample, color);
    for (int j = 0; j < 3; ++j) values[j] = color[j];
    return status;
}

// The first document's layout must be a full rectangle, the second's the same,
// and both at least two patches wide and high.
StatusCode CheckPair(const THandleColor* first, const THandleColor* second)
{
    if (first == nullptr || second == nullptr) return kStatusIllegalArgument;
    const int32_t width = first->GetWidth(), height = first->GetHeight(), count = first->GetCount();
    // Multiplied in 64 bits, so a large layout can't overflow before it is compared with the
    // count.
    if (int64_t(width) * height != count) return kStatusIllegalArgument;
    if (second->GetCount() != count || second->GetWidth() != width || second->GetHeight() != height)
        return kStatusIllegalArgument;
    // CorrectedDeviceColor divides by width - 1 and height - 1, so a single column or row would
    // divide by zero.
    if (width < 2 || height < 2) return kStatusIllegalArgument;
    return kStatusOk;
}

} // namespace

TCalibrationCompensation::TCalibrationCompensation()
{
    std::copy(std::begin(kTerms), std::end(kTerms), basis_);
}

// Keeps plain pointers and owns nothing, so the documents must outlive their use here. A pair that
// fails the check leaves the earlier one in place. After a change of reference the edge tables
// have to be built again, because EdgeEntry takes its bounds from the current reference and not
// from the tables.
StatusCode TCalibrationCompensation::SetReference(THandleColor* reference, THandleColor* referenceCopy)
{
    const StatusCode status = CheckPair(reference, referenceCopy);
    if (status != kStatusOk) return status;
    reference_ = reference;
    referenceCopy_ = referenceCopy;
    return kStatusOk;
}

StatusCode TCalibrationCompensation::SetMeasured(THandleColor* measuredCopy, THandleColor* measured)
{
    const StatusCode status = CheckPair(measuredCopy, measured);
    if (status != kStatusOk) return status;
    measuredCopy_ = measuredCopy;
    measured_ = measured;
    return kStatusOk;
}

// The order matters: the strengths are read off the fitted model, and the corrections need the
// strengths and the edge tables. Both output documents are written last, so a failure up to that
// point leaves them untouched, while one inside the loops leaves the earlier patches already
// replaced.
StatusCode TCalibrationCompensation::Run(THandleColor* reference, THandleColor* measuredCopy,
                                         THandleColor* referenceCopy, THandleColor* measured)
{
    StatusCode status = SetReference(reference, referenceCopy);
    if (status == kStatusOk) status = SetMeasured(measuredCopy, measured);
    // The measured chart must lie on the reference's layout.
    if (status == kStatusOk) status = CheckPair(reference, measuredCopy);
    if (status == kStatusOk) status = FitModel();
    if (status != kStatusOk) return status;
    ComputeStrengths();
    status = BuildEdgeTables();
    if (status != kStatusOk) return status;

    const int32_t count = reference_->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        ColorValue value{{}, referenceCopy_->GetColorDataType()};
        // Reads the reference and writes the copy, so no patch is computed from a value that was
        // already corrected.
        status = CorrectedDeviceColor(i, value.values);
        if (status == kStatusOk) status = referenceCopy_->SetColor(i, value);
        if (status != kStatusOk) return status;
    }
    const int32_t measuredCount = measuredCopy_->GetCount();
    for (int32_t i = 0; i < measuredCount; ++i) {
        ColorValue value{{}, measured_->GetColorDataType()};
        // Starts from measuredCopy_ and writes measured_. The compensated CMYK is worked out anew,
        // so this loop doesn't depend on what the copy stored above.
        status = CorrectedMeasuredColor(i, value.values);
        if (status == kStatusOk) status = measured_->SetColor(i, value);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode TCalibrationCompensation::FitModel()
{
    if (reference_ == nullptr || measuredCopy_ == nullptr) return kStatusIllegalArgument;
    THandleColor* inputs[2] = {reference_, referenceCopy_};
    // Four inputs and three outputs per patch. The result is one coefficient per term and output,
    // 3 x 21 = 63 in all, which is the size of coefficients_.
    return NumFitBasisModel(reference_->GetCount(), kInks, FitInput, inputs, 3, FitTarget, measuredCopy_, nullptr,
                            nullptr, basisCount_, basis_, coefficients_, nullptr, nullptr, nullptr);
}

StatusCode TCalibrationCompensation::EvaluateModel(const double* cmyk, double* lab) const
{
    double x[kInks];
    for (int j = 0; j < kInks; ++j) x[j] = cmyk[j] * 0.01;
    return NumEvalBasisModel(basisCount_, basis_, coefficients_, kInks, x, 3, lab);
}

// Asks the model how fast an ink's response grows near its solid, from 90 to 110 percent with the
// other inks at 0. The result tells CorrectedDeviceColor how much ink it takes to make up a given
// difference in response.
void TCalibrationCompensation::ComputeStrengths()
{
    for (int j = 0; j < kInks; ++j) {
        double low[kInks] = {}, high[kInks] = {}, labLow[3] = {}, labHigh[3] = {};
        low[j] = 90;
        high[j] = 110;
        // Set before the model is evaluated, so an ink that is passed over below gets a plain
        // proportional correction.
        strength_[j] = 1;
        if (EvaluateModel(low, labLow) != kStatusOk || EvaluateModel(high, labHigh) != kStatusOk) continue;
        const double d1 = Response(labLow), d2 = Response(labHigh);
        // Both responses 0 (a model of plain white) say nothing about the ink.
        if (!(d1 + d2 > 0)) continue;
        // A response proportional to the ink gives 20 / 200 = 0.1 and so strength 1. A flatter
        // one, 76 to 84, gives 8 / 160 = 0.05 and strength 2, because more ink is needed for the
        // same effect. The limits hold the strength between 0.5 and 2 and keep a flat or falling
        // response from causing a division by zero or a negative strength.
        const double x = std::clamp((d2 - d1) / (d2 + d1), 0.05, 0.2);
        strength_[j] = 0.1 / x;
    }
}

int32_t TCalibrationCompensation::EdgeLength(CompensationEdge edge) const
{
    if (reference_ == nullptr) return 0;
    return edge == kEdgeTop || edge == kEdgeBottom ? reference_->GetWidth() : reference_->GetHeight();
}

// Of the ten values in an entry the first four are the inks' responses, in the order of kSolid.
const double* TCalibrationCompensation::EdgeEntry(CompensationEdge edge, int32_t i) const
{
    if (edges_[edge] == nullptr || i < 0 || i >= EdgeLength(edge)) return nullptr;
    return edges_[edge].get() + size_t(i) * kCompensationEdgeValues;
}

// Walks the line from the first point to the last in steps of one patch, so the points must lie on
// one row or one column. Their number must match the EdgeLength that the table was allocated with.
void TCalibrationCompensation::SampleEdge(CompensationEdge edge, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
    const int32_t dx = n > 1 ? (x1 - x0) / (n - 1) : 0, dy = n > 1 ? (y1 - y0) / (n - 1) : 0;
    double* table = edges_[edge].get();
    for (int32_t s = 0; s < n; ++s) {
        double* entry = table + size_t(s) * kCompensationEdgeValues;
        // -1 marks an ink without a solid here. The means skip it, and the gap filling later looks
        // for entries that aren't above 0.
        for (int j = 0; j < kInks; ++j) entry[j] = -1;
        const int32_t index = reference_->IndexFromPosition(x0 + s * dx, y0 + s * dy);
        double cmyk[kColorValueChannels] = {}, lab[kColorValueChannels] = {};
        if (index < 0 || reference_->GetColor(index, cmyk) != kStatusOk) continue;
        for (int j = 0; j < kInks; ++j) {
            double distance = 0;
            for (int c = 0; c < kInks; ++c) distance += (cmyk[c] - kSolid[j][c]) * (cmyk[c] - kSolid[j][c]);
            // Small deviations from the exact solid are allowed: 99.5 0.5 0 0 lies 0.71 away and
            // still counts as cyan.
            if (std::sqrt(distance) >= 1) continue;
            if (measuredCopy_->GetColor(index, lab) == kStatusOk) entry[j] = Response(lab);
            // The solids lie about 141 apart, so a patch within 1 of one of them can't match
            // another.
            break;
        }
    }
}

// Works in a fixed order: sample the edges, take means and spreads from the samples, then fill
// corners, then gaps. Means and weights have to come before the filling, or the invented values
// would count as measurements.
StatusCode TCalibrationCompensation::BuildEdgeTables()
{
    if (reference_ == nullptr || measuredCopy_ == nullptr) return kStatusIllegalArgument;
    const int32_t width = reference_->GetWidth(), height = reference_->GetHeight();
    if (width < 2 || height < 2) return kStatusIllegalArgument;
    for (int e = 0; e < 4; ++e) {
        edges_[e].reset();
        const int32_t length = EdgeLength(CompensationEdge(e));
        edges_[e].reset(new (std::nothrow) double[size_t(length) * kCompensationEdgeValues]());
        if (edges_[e] == nullptr) {
            // Drops the tables that were already made, so that no partial set remains for the
            // corrections to use.
            for (auto& table : edges_) table.reset();
            return kStatusOutOfMemory;
        }
    }
    SampleEdge(kEdgeTop, 0, 0, width - 1, 0);
    SampleEdge(kEdgeBottom, 0, height - 1, width - 1, height - 1);
    SampleEdge(kEdgeLeft, 0, 0, 0, height - 1);
    SampleEdge(kEdgeRight, width - 1, 0, width - 1, height - 1);

    // Mean and spread of each ink's responses along each edge.
    double mean[4][kInks] = {}, deviation[4][kInks] = {};
    for (int e = 0; e < 4; ++e) {
        const int32_t length = EdgeLength(CompensationEdge(e));
        for (int j = 0; j < kInks; ++j) {
            double sum = 0, squares = 0;
            int32_t found = 0;
            for (int32_t i = 0; i < length; ++i) {
                const double value = EdgeEntry(CompensationEdge(e), i)[j];
                // Passes over the -1 marks, which would pull the mean down and widen the spread.
                if (!(value > 0)) continue;
                sum += value;
                squares += value * value;
                ++found;
            }
            if (found == 0) continue;
            mean[e][j] = sum / found;
            // Mean of the squares less the square of the mean: responses 60 and 64 give 3848 -
            // 3844 = 4 and a deviation of 2. With equal responses rounding can push the difference
            // just below 0, and fabs keeps the root from becoming a NaN.
            deviation[e][j] = std::sqrt(std::fabs(squares / found - mean[e][j] * mean[e][j]));
        }
    }
    // The pair of edges whose responses vary more tells more about the ink's
    // course across the sheet.
    for (int j = 0; j < kInks; ++j) {
        double leftRight = deviation[kEdgeLeft][j] + deviation[kEdgeRight][j];
        double topBottom = deviation[kEdgeTop][j] + deviation[kEdgeBottom][j];
        const double sum = leftRight + topBottom;
        // With next to no variation the quotients would be mere noise, so both directions count
        // half. Otherwise spreads of 3 and 1 become 0.75 and 0.25; either way the weights add up
        // to 1.
        if (sum < 0.01) {
            leftRight = topBottom = 0.5;
        } else {
            leftRight /= sum;
            topBottom /= sum;
        }
        leftRightWeight_[j] = leftRight;
        topBottomWeight_[j] = topBottom;
        // Each edge has the same weight here, however many solids it holds.
        referenceMean_[j] = (mean[0][j] + mean[1][j] + mean[2][j] + mean[3][j]) / 4;
    }

    // Corners: where two edges meet, both take one value weighted from each.
    double first[4][kInks], last[4][kInks];
    // Looks for the response nearest to either end of an edge, for charts whose corner patch isn't
    // a solid of the ink. This is done for the four edges before a corner is written, because a
    // corner overwrites an end entry of two edges and would otherwise feed into the next one.
    for (int e = 0; e < 4; ++e) {
        const int32_t length = EdgeLength(CompensationEdge(e));
        for (int j = 0; j < kInks; ++j) {
            first[e][j] = EdgeEntry(CompensationEdge(e), 0)[j];
            last[e][j] = EdgeEntry(CompensationEdge(e), length - 1)[j];
            for (int32_t i = 0; i < length; ++i) {
                if (EdgeEntry(CompensationEdge(e), i)[j] >= 0) {
                    first[e][j] = EdgeEntry(CompensationEdge(e), i)[j];
                    break;
                }
            }
            for (int32_t i = length - 1; i >= 0; --i) {
                if (EdgeEntry(CompensationEdge(e), i)[j] > 0) {
                    last[e][j] = EdgeEntry(CompensationEdge(e), i)[j];
                    break;
                }
            }
        }
    }
    // Names the two table ends that stand for the same patch: the top right corner, for example,
    // is the last entry of the top edge and the first entry of the right one.
    struct Corner {
        CompensationEdge rowEdge;
        bool rowLast;
        CompensationEdge columnEdge;
        bool columnLast;
    };
    const Corner corners[4] = {{kEdgeTop, false, kEdgeLeft, false},
                               {kEdgeTop, true, kEdgeRight, false},
                               {kEdgeBottom, false, kEdgeLeft, true},
                               {kEdgeBottom, true, kEdgeRight, true}};
    for (const Corner& corner : corners) {
        double* rowEntry = edges_[corner.rowEdge].get() +
                           size_t(corner.rowLast ? width - 1 : 0) * kCompensationEdgeValues;
        double* columnEntry = edges_[corner.columnEdge].get() +
                              size_t(corner.columnLast ? height - 1 : 0) * kCompensationEdgeValues;
        for (int j = 0; j < kInks; ++j) {
            const double fromRow = corner.rowLast ? last[corner.rowEdge][j] : first[corner.rowEdge][j];
            const double fromColumn = corner.columnLast ? last[corner.columnEdge][j] : first[corner.columnEdge][j];
            const double value = (leftRightWeight_[j] * fromRow + topBottomWeight_[j] * fromColumn) /
                                 (leftRightWeight_[j] + topBottomWeight_[j]);
            // Both tables get the same number, so the edges agree where they meet. An ink found on
            // neither edge keeps its -1, as the weights add up to 1.
            rowEntry[j] = columnEntry[j] = value;
        }
    }

    // Gaps: positions without a solid of the ink take the line between the
    // nearest responses on either side.
    for (int e = 0; e < 4; ++e) {
        const int32_t length = EdgeLength(CompensationEdge(e));
        double* table = edges_[e].get();
        auto at = [table](int32_t i, int j) -> double& { return table[size_t(i) * kCompensationEdgeValues + j]; };
        for (int32_t i = 0; i < length; ++i) {
            for (int j = 0; j < kInks; ++j) {
                if (at(i, j) > 0) continue;
                int32_t before = i, after = i;
                while (before > 0 && !(at(before, j) > 0)) --before;
                while (after < length - 1 && !(at(after, j) > 0)) ++after;
                // Filled entries serve as support for the next ones and stay on the same line:
                // between 60 at position 2 and 64 at position 6, position 3 becomes 61, and
                // position 4 then lies between 61 and 64 and becomes 62. The ends are left alone,
                // having been set as corners. An ink missing from the whole chart edge runs from
                // -1 to -1 and stays marked as missing.
                if (before < i && i < after) at(i, j) = NumInterpolateLinear(before, at(before, j), after, at(after, j), i);
            }
        }
    }
    return kStatusOk;
}

// Estimates the ink's response at the patch from the four edge entries in its row and column, then
// scales the ink by how far that lies from the sheet's mean. It needs BuildEdgeTables, and
// ComputeStrengths for strengths other than the initial 1.
StatusCode TCalibrationCompensation::CorrectedDeviceColor(int32_t patch, double* values) const
{
    if (reference_ == nullptr || values == nullptr) return kStatusIllegalArgument;
    for (const auto& table : edges_)
        if (table == nullptr) return kStatusMiscError;
    const StatusCode status = reference_->GetColor(patch, values);
    if (status != kStatusOk) return status;
    const LayoutPosition at = reference_->PositionFromIndex(patch);
    const int32_t width = reference_->GetWidth(), height = reference_->GetHeight();
    if (at.x < 0 || at.x >= width || at.y < 0 || at.y >= height) return kStatusIllegalArgument;
    // 0 at the left or top edge and 1 at the right or bottom one.
    const double u = double(at.x) / (width - 1), v = double(at.y) / (height - 1);
    const double* top = EdgeEntry(kEdgeTop, at.x);
    const double* bottom = EdgeEntry(kEdgeBottom, at.x);
    const double* left = EdgeEntry(kEdgeLeft, at.y);
    const double* right = EdgeEntry(kEdgeRight, at.y);
    for (int j = 0; j < kInks; ++j) {
        const double tb = topBottomWeight_[j], lr = leftRightWeight_[j];
        // Interpolates between top and bottom by v and between left and right by u, then mixes the
        // two by the ink's weights. In the middle of the sheet opposite edges count alike; at the
        // top edge the bottom entry drops out.
        const double local =
            ((1 - v) * tb * top[j] + v * tb * bottom[j] + (1 - u) * lr * left[j] + u * lr * right[j]) / (tb + lr);
        // No response here (an ink missing from every edge) says nothing
        // about the ink's strength: the value stays as it is.
        if (!(local > 0) || !std::isfinite(local)) continue;
        // A mean of 62 against a local 60 means the ink printed too weakly here: at strength 1 the
        // factor is 62 / 60, and 50 becomes 51.67. At strength 2 it becomes 53.33. The result
        // isn't limited, so a solid can end up above 100.
        values[j] *= 1 + strength_[j] * (referenceMean_[j] / local - 1);
    }
    return kStatusOk;
}

// Needs the fitted model as well as the edge tables. Without the tables CorrectedDeviceColor's
// error is passed on.
StatusCode TCalibrationCompensation::CorrectedMeasuredColor(int32_t patch, double* values) const
{
    if (reference_ == nullptr || measuredCopy_ == nullptr) return kStatusMiscError;
    if (values == nullptr) return kStatusIllegalArgument;
    double cmyk[kColorValueChannels] = {}, compensated[kColorValueChannels] = {};
    StatusCode status = reference_->GetColor(patch, cmyk);
    if (status == kStatusOk) status = CorrectedDeviceColor(patch, compensated);
    if (status == kStatusOk) status = measuredCopy_->GetColor(patch, values);
    if (status != kStatusOk) return status;
    double labReference[3] = {}, labCompensated[3] = {};
    status = EvaluateModel(cmyk, labReference);
    if (status == kStatusOk) status = EvaluateModel(compensated, labCompensated);
    if (status != kStatusOk) return status;
    // Adding only the difference of two model values keeps the patch's own measurement as the
    // base, so an offset the model has at this colour largely cancels out. A measured L* of 52
    // with model values 50 for the reference and 49 for the compensated CMYK becomes 51.
    for (int c = 0; c < 3; ++c) values[c] += labCompensated[c] - labReference[c];
    return kStatusOk;
}
