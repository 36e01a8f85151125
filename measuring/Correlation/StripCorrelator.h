// TLvDotrelCorrelator: turns the colours a hand-held scan of a strip returned
// into one colour per expected patch. It aligns the scan with the strip's
// expected colours by colour difference, inserting gaps for missed patches
// and dropping extra readings, tries both scan directions and, failing that,
// the other strips of the chart.
#pragma once
#include "measuring/Correlation/StripLabList.h"

struct ColorDataSet;

// Result codes of a correlation.
enum : int32_t {
    kLvMatchComplete = 0,      // every patch present
    kLvMatchInteriorGap = 1,   // an interior patch missing, filled with white
    kLvMatchEndGap = 2,        // a patch at one end missing
    kLvMatchOtherStrip = 3,    // another strip of the chart was read
    kLvMatchNone = 4,          // no acceptable match
};

class TLvDotrelCorrelator {
public:
    // Aligns the list with the strip whose first patch is `first` (a column
    // of the chart); the list becomes one entry per expected patch. A list
    // of more than kLvListCapacity entries (count) is left alone with 4.
    int32_t Correlate(LvLabList& list, int32_t count, const ColorDataSet* chart, int32_t first);
    // The better of the forward and the backward alignment, in chart order.
    int32_t MatchStrip(const LvLabList& list, const LvLabList& expected, LvLabList& out);
    int32_t AlignStrip(const LvLabList& list, const LvLabList& expected, LvLabList& out);
    // Edits the list by single deletions and gap insertions while that does
    // not make it fit worse; the final cost.
    double FitToExpected(LvLabList& list, const LvLabList& expected);
    // Whether every run of five listed entries lines up with the expected
    // entries around it; the first m entries of both are compared.
    bool CheckLocalAlignment(const LvLabList& list, const LvLabList& expected, int32_t m);
    // Drops every entry that differs by less than 4 from the one before it.
    void MergeNearDuplicates(LvLabList& list);
    // The lowest total distance of the shorter list slid along the longer.
    double BestOffset(const LvLab* a, int32_t na, const LvLab* b, int32_t nb, int32_t* outOffset = nullptr);
    // The sum of distances of the pairs where neither entry is missing,
    // scaled up to all n pairs when some were skipped.
    double PairDistance(const LvLab* a, const LvLab* b, int32_t n);
    // The Lab colours of the chart's patches first, first + row length, ...;
    // empty for a chart of more than kLvListCapacity rows.
    void ReadChartColumn(const ColorDataSet* chart, int32_t first, LvLabList& out);
};
