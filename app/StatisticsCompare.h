// The comparison behind the statistics windows, apart from any window: the
// summary of two sets compared patch by patch (all patches, the best 90 % and
// the worst 10 %), the two colours and the text of one patch, the frame a
// patch earns, and the report file.
#pragma once
#include "colordata/Documents/ColorDocument.h"
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorDeltaE.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>

inline constexpr const char* kPrefStatisticsFormula = "StatisticsDistanceFormula";
inline constexpr const char* kPrefCompReportFile = "CompReportFile";

// Average, standard deviation (square root of the mean of squares minus the
// squared mean) and maximum of a group of differences.
struct StatisticsGroup {
    double average = 0;
    double sigma = 0;
    double maximum = 0;
};

// All patches, the best 90 % (sorted entries 0..k) and the worst 10 %
// (entries k..n-1), k = trunc((n - 1) * 0.9); entry k belongs to both.
struct StatisticsSummary {
    StatisticsGroup total;
    StatisticsGroup best;
    StatisticsGroup worst;
};

// The stored formula; one outside 0..4 (or none) reads as CIEDE2000.
DeltaEKind StatisticsFormulaFromPrefs(const PropertyList* prefs);

// The index k that splits n sorted differences; -1 for no patches.
int32_t StatisticsSplitIndex(int32_t n);

// Compares the sets patch by patch into a new statistics set (type 'stat',
// sorted ascending by the difference, for the caller to free) and fills the
// summary. 20002 without a set or for two empty sets, 20719 for differing
// counts, 21002 without memory, else the comparison's status; on failure the
// output set is null and the summary all zeros.
StatusCode StatisticsCompute(const ColorDataSet* reference, const ColorDataSet* sample, DeltaEKind kind,
                             ColorDataSet** outStatistics, StatisticsSummary* summary);

// How a patch is framed in the grid: none up to the best-90 % maximum, amber
// above it, red from the overall maximum on.
enum class StatisticsFrame { None, Amber, Red };
StatisticsFrame StatisticsFrameOf(double difference, const StatisticsSummary& summary);

// Patch i of both documents (ten values each); for a colorimetric window
// type both are converted into it from their own types.
StatusCode StatisticsPatchColors(const THandleColor* reference, const THandleColor* sample, ColorDataType windowType,
                                 int32_t index, double* referenceValues, double* sampleValues);
// The difference of two such colours: the formula for a colorimetric type,
// else the Euclidean distance of the type's channels (at most ten).
double StatisticsPatchDifference(ColorDataType windowType, DeltaEKind kind, const double* referenceValues,
                                 const double* sampleValues);
// The read-out of patch i: name, reference values, sample values and the
// difference, in a short form for types of more than four channels. The text
// is cut to size bytes. 20002 without a document, else the reading's status.
StatusCode StatisticsPatchText(const THandleColor* reference, const THandleColor* sample, ColorDataType windowType,
                               DeltaEKind kind, int32_t index, char* text, size_t size);

// The value clamped to 0..maximum as a percentage of the maximum; in mode 1
// on the scale (e^v - 1) / (e^max - 1). 0 for a maximum of 0 or below.
double StatisticsScaleToPercent(double value, double maximum, int32_t mode);

// The file type entry the report chooser preselects: 2 for this product, 7
// for others.
int32_t StatisticsReportFilterIndex(const char* productName);

// Writes the comparison report to the path atomically: a failure leaves an
// older file as it was. The report's status, or the file's.
StatusCode StatisticsWriteReport(const char* path, const ColorDataSet* reference, const ColorDataSet* sample,
                                 DeltaEKind kind);
