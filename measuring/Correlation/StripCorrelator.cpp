// Strip correlation. Every search here is bounded: lists hold at most 100
// entries, the fit runs at most 20 rounds of about 2n candidates, each slid
// over at most |n - m| + 1 offsets. Colours that are not numbers never win a
// comparison, so they cannot steer a search.
#include "measuring/Correlation/StripCorrelator.h"

#include "colordata/DataSet/DataSet.h"
#include "measuring/Correlation/StripFit.h"
#include "measuring/Correlation/StripRunDistance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Finds the chart column that a scanned strip belongs to. Correlate reads columns from the chart
// and passes them to MatchStrip, which tries each in both directions through AlignStrip.
// AlignStrip fits the scan with and without its near duplicates, keeps the cheaper fit and grades
// its gaps. The fitting works on copies, so the caller's list changes only when Correlate has
// settled the outcome.
constexpr double kDuplicateDistance = 4.0;

} // namespace

// Both arrays must hold n entries; MatchStrip compares the counts before it calls this.
double TLvDotrelCorrelator::PairDistance(const LvLab* a, const LvLab* b, int32_t n)
{
    return LvBoundedRunDistance(n, HUGE_VAL, [&](int32_t i) { return LvPairOrSkip(a[i], b[i]); });
}

double TLvDotrelCorrelator::BestOffset(const LvLab* a, int32_t na, const LvLab* b, int32_t nb, int32_t* outOffset)
{
    const bool aShorter = na <= nb;
    const LvLab* shorter = aShorter ? a : b;
    const LvLab* longer = aShorter ? b : a;
    const int32_t n = aShorter ? na : nb;
    // The offset is the place in the longer list where the shorter one starts, whichever argument
    // that was. A list of 3 against one of 5 can give 0, 1 or 2.
    return LvBoundedBestSlide(std::abs(na - nb), HUGE_VAL, outOffset, [&](int32_t offset, double runBound) {
        return LvBoundedRunDistance(n, runBound, [&](int32_t i) { return LvPairOrSkip(shorter[i], longer[offset + i]); });
    });
}

double TLvDotrelCorrelator::FitToExpected(LvLabList& list, const LvLabList& expected)
{
    return LvFitToExpected(list, expected);
}

void TLvDotrelCorrelator::MergeNearDuplicates(LvLabList& list)
{
    if (list.count < 2) return;
    int32_t i = 0;
    while (i + 1 < list.count) {
        // After a removal i stays, so the next entry is compared with the one kept. If A-B and B-C
        // are 3 apart but A-C is 6, B goes and C stays.
        if (LvDistance(list.items[i], list.items[i + 1]) < kDuplicateDistance)
            LvRemoveAt(list, i + 1);
        else
            ++i;
    }
}

bool TLvDotrelCorrelator::CheckLocalAlignment(const LvLabList& list, const LvLabList& expected, int32_t m)
{
    // Too short for a window of five, so there is nothing to test and the strip passes.
    if (m <= 4) return true;
    if (m > list.count || m > expected.count) return false;
    for (int32_t k = 0; k + 5 <= m; ++k) {
        int32_t offset = -1;
        // Entries k + 1 to k + 3 of the expected strip slide over entries k to k + 4 of the list.
        // Aligned lists fit best at offset 1; 0 or 2 reveals a local shift by one patch. With m =
        // 7, k runs from 0 to 2.
        BestOffset(expected.items.data() + k + 1, 3, list.items.data() + k, 5, &offset);
        if (offset != 1) return false;
    }
    return true;
}

int32_t TLvDotrelCorrelator::AlignStrip(const LvLabList& list, const LvLabList& expected, LvLabList& out)
{
    // The fit changes its argument, so each attempt starts from its own copy of the scan.
    LvLabList fitted = list;
    const double costA = FitToExpected(fitted, expected);
    LvLabList merged = list;
    MergeNearDuplicates(merged);
    const double costB = FitToExpected(merged, expected);
    // On equal cost the unmerged scan wins.
    out = costB < costA ? merged : fitted;

    // An empty strip matches nothing, not even an empty scan.
    int32_t code = kLvMatchNone;
    if (expected.count > 0 && out.count == expected.count && CheckLocalAlignment(out, expected, out.count)) {
        if (!LvBothEndsPresent(out))
            code = kLvMatchEndGap;
        else
            code = LvNoneMissing(out) ? kLvMatchComplete : kLvMatchInteriorGap;
    }
    // Filling comes after the grading, so that the code still tells which gaps the fit left.
    LvFillMissing(out);
    return code;
}

int32_t TLvDotrelCorrelator::MatchStrip(const LvLabList& list, const LvLabList& expected, LvLabList& out)
{
    LvLabList reversed = expected;
    LvReverse(reversed);
    LvLabList forward, backward;
    const int32_t r1 = AlignStrip(list, expected, forward);
    const int32_t r2 = AlignStrip(list, reversed, backward);

    bool takeBackward = false;
    if (forward.count == expected.count && backward.count == expected.count) {
        // When both results have the full length, distance alone picks the direction, and a tie
        // keeps forward. Otherwise backward is taken only if it alone matched.
        takeBackward = PairDistance(backward.items.data(), reversed.items.data(), backward.count) <
                       PairDistance(forward.items.data(), expected.items.data(), forward.count);
    } else {
        takeBackward = r1 == kLvMatchNone && r2 != kLvMatchNone;
    }
    if (!takeBackward) {
        out = forward;
        return r1;
    }
    // The backward result follows the reversed column; turning it again gives the caller chart
    // order.
    LvReverse(backward);
    out = backward;
    return r2;
}

void TLvDotrelCorrelator::ReadChartColumn(const ColorDataSet* chart, int32_t first, LvLabList& out)
{
    out.count = 0;
    const int32_t count = DataSetGetCount(chart);
    const int32_t rowLength = DataSetGetRowLength(chart);
    if (chart == nullptr || rowLength < 1 || first < 0) return;
    const int32_t rows = DataSetGetRowCount(chart);
    if (rows > kLvListCapacity) return;
    for (int32_t row = 0; row < rows; ++row) {
        // The chart is stored row by row: column 3 with 10 entries a row reads indices 3, 13, 23.
        // The 64-bit product cannot overflow, and an incomplete last row simply ends the column.
        const int64_t index = first + static_cast<int64_t>(row) * rowLength;
        if (index >= count) break;
        double values[kColorValueChannels];
        if (DataSetGetColor(chart, static_cast<int32_t>(index), values) != kStatusOk) break;
        out.items[out.count++] = {values[0], values[1], values[2]};
    }
}

int32_t TLvDotrelCorrelator::Correlate(LvLabList& list, int32_t count, const ColorDataSet* chart, int32_t first)
{
    if (count > kLvListCapacity || count < 0) return kLvMatchNone;
    LvLabList scanned = list;
    scanned.count = count;

    LvLabList expected, forward;
    ReadChartColumn(chart, first, expected);
    const int32_t result = MatchStrip(scanned, expected, forward);
    // Any match with the requested column, even one with gaps, ends the search before other
    // columns are tried.
    if (result != kLvMatchNone) {
        list = forward;
        return result;
    }
    const int32_t rowLength = DataSetGetRowLength(chart);
    for (int32_t column = 0; column < rowLength; ++column) {
        if (column == first) continue;
        LvLabList other, match;
        ReadChartColumn(chart, column, other);
        // The first column that matches wins, not the nearest one, and the result does not say
        // which column it was.
        if (MatchStrip(scanned, other, match) != kLvMatchNone) {
            list = match;
            return kLvMatchOtherStrip;
        }
    }
    // Even without a match the list receives the attempt against the requested column.
    list = forward;
    return kLvMatchNone;
}
