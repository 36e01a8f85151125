/*
 * Replaces the first three measured values of patches whose fourth reference value is above 0 with
 * a combination of interpolated predictions. A clone of the measured set serves the predictions
 * while results go into the original, and it is freed at the single exit. A failure midway leaves
 * the patches already rewritten as they are.
 */
#include "colordata/Models/RescanCorrection.h"

#include "colordata/Models/DataSetInterpolate.h"
#include "foundation/Numerics/Matrices/NumVector.h"

#include <algorithm>

StatusCode ApplyRescanCorrection(const ColorDataSet* reference, ColorDataSet* measured)
{
    if (reference == nullptr || measured == nullptr) return kStatusIllegalArgument;
    // Every prediction goes through the measurement as it was read: patches
    // corrected earlier must not bend the predictions of later ones.
    ColorDataSet* asMeasured = DataSetClone(measured);
    if (asMeasured == nullptr) return kStatusOutOfMemory;
    const double zero[kColorValueChannels] = {};
    double p0[kColorValueChannels] = {};
    StatusCode status = DataSetInterpolate(reference, asMeasured, zero, p0, nullptr, nullptr);
    for (int32_t i = 0; i < reference->patchCount && status == kStatusOk; ++i) {
        double a[kColorValueChannels] = {};
        double b[kColorValueChannels] = {};
        status = DataSetGetColor(reference, i, a);
        if (status == kStatusOk) status = DataSetGetColor(measured, i, b);
        // A failed read also continues: the loop condition then ends the loop and the clone is
        // still freed. The negated test skips a NaN as well.
        if (status != kStatusOk || !(a[3] > 0)) continue;
        double withoutFourth[kColorValueChannels];
        std::copy_n(a, kColorValueChannels, withoutFourth);
        withoutFourth[3] = 0;
        double onlyFourth[kColorValueChannels] = {};
        onlyFourth[3] = a[3];
        double p1[kColorValueChannels] = {};
        double p2[kColorValueChannels] = {};
        status = DataSetInterpolate(reference, asMeasured, withoutFourth, p1, nullptr, nullptr);
        if (status == kStatusOk) status = DataSetInterpolate(reference, asMeasured, onlyFourth, p2, nullptr, nullptr);
        if (status != kStatusOk) break;
        double scaled[3];
        NumVecMultiply(3, p0, p1, scaled);
        NumVecDivide(3, scaled, p2, b);
        // Only the first three entries of b were replaced, so the measured fourth value is written
        // back as it was read.
        status = DataSetSetColor(measured, i, b);
    }
    DataSetFree(asMeasured);
    return status;
}
