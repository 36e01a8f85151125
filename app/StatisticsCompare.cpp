// The comparison behind the statistics windows.
#include "app/StatisticsCompare.h"

#include "colordata/Reports/DeltaEReport.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorDifference.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/AtomicFile.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/Text/StrUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Compares two colour sets patch by patch and condenses the differences into figures.
// StatisticsCompute sorts the differences and cuts them at StatisticsSplitIndex into a best and a
// worst group, and StatisticsFrameOf judges a single difference against the maxima found. For one
// patch, StatisticsPatchColors fetches both colours, StatisticsPatchDifference measures them and
// StatisticsPatchText writes them out. Nothing is remembered between calls, so a caller has to
// pass the same formula throughout for frames, read-outs and summary to agree.
struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetHolder = std::unique_ptr<ColorDataSet, SetDeleter>;

// The difference of a sorted statistics entry (its channel 0).
double DifferenceAt(const ColorDataSet* statistics, int32_t index)
{
    // Entries lie one after another with channelCount values each: with three channels, entry 4
    // starts at value 12.
    return statistics->values[static_cast<size_t>(index) * static_cast<size_t>(statistics->channelCount)];
}

// Mean and sigma over the entries first..last; the variance is clamped at 0,
// as rounding can make equal values give a tiny negative one.
StatisticsGroup GroupOf(const ColorDataSet* statistics, int32_t first, int32_t last)
{
    // Differences of 1 and 3 give a sum of 4 and squares of 10, so the average is 2 and sigma is
    // sqrt(5 - 4) = 1. The range must hold at least one entry, since its count is the divisor; the
    // maximum is left to the caller.
    StatisticsGroup group;
    double sum = 0, squares = 0;
    for (int32_t i = first; i <= last; ++i) {
        const double d = DifferenceAt(statistics, i);
        sum += d;
        squares += d * d;
    }
    const double count = last - first + 1;
    group.average = sum / count;
    group.sigma = std::sqrt(std::max(0.0, squares / count - group.average * group.average));
    return group;
}

// The channels a patch text and a distance may use: the type's, at most ten.
int32_t UsableChannels(ColorDataType type)
{
    return std::clamp<int32_t>(ColorGetChannelCount(type), 0, kColorValueChannels);
}

// Appends formatted text, cut at the end of the buffer.
void Append(std::string* text, const char* format, double value)
{
    char piece[64];
    std::snprintf(piece, sizeof piece, format, value);
    *text += piece;
}

// Every value stands apart from the text before it and from the next one,
// also where it fills its width.
void AppendValues(std::string* text, int32_t n, const double* values)
{
    char piece[kColorValueChannels * 40];
    if (StrFormatRealsApart(n, values, "%6.1f", piece, sizeof piece) != kStatusOk) return;
    // A space is added only where neither side brings one. 50.0 is padded to six places and starts
    // with blanks, while -100.5 fills all six and would touch the text before it.
    if (!text->empty() && text->back() != ' ' && piece[0] != '\0' && piece[0] != ' ') *text += ' ';
    *text += piece;
}

} // namespace

DeltaEKind StatisticsFormulaFromPrefs(const PropertyList* prefs)
{
    const int32_t stored = PListGetInt(prefs, kPrefStatisticsFormula, kDeltaE2000);
    // The range is tested before the cast, so a stored 9 or -1 never becomes a formula.
    return stored >= kDeltaE1976 && stored <= kDeltaE2000 ? static_cast<DeltaEKind>(stored) : kDeltaE2000;
}

int32_t StatisticsSplitIndex(int32_t n)
{
    if (n <= 0) return -1;
    // For 24 patches 23 * 0.9 = 20.7 gives 20: the best group is entries 0 to 20, the worst 20 to
    // 23. A single patch gives 0 and makes up both groups.
    return static_cast<int32_t>((n - 1) * 0.9);
}

StatusCode StatisticsCompute(const ColorDataSet* reference, const ColorDataSet* sample, DeltaEKind kind,
                             ColorDataSet** outStatistics, StatisticsSummary* summary)
{
    // Cleared before the arguments are judged, so that the early returns below leave no stale
    // result with the caller.
    if (outStatistics != nullptr) *outStatistics = nullptr;
    if (summary != nullptr) *summary = {};
    if (reference == nullptr || sample == nullptr || outStatistics == nullptr || summary == nullptr)
        return kStatusCancelled;
    const int32_t n = DataSetGetCount(reference);
    SetHolder statistics(DataSetCreate(kColorStat, n, DataSetGetRowLength(reference)));
    if (!statistics) return kStatusOutOfMemory;
    // Filled locally and handed over only at the end; until then the holder frees the statistics
    // set on each failing return.
    StatisticsSummary values;
    StatusCode status = DeltaECompareSets(reference, sample, kind, statistics.get(), &values.total.average,
                                          &values.total.sigma, nullptr);
    if (status != kStatusOk) return status;
    // Two empty sets compare without error but have nothing to summarise.
    if (n == 0) return kStatusCancelled;
    status = DataSetSortByChannel(statistics.get(), 0, 1);
    if (status != kStatusOk) return status;

    const int32_t k = StatisticsSplitIndex(n);
    // The ascending sort makes the last entry of a group its maximum.
    values.total.maximum = DifferenceAt(statistics.get(), n - 1);
    values.best = GroupOf(statistics.get(), 0, k);
    values.best.maximum = DifferenceAt(statistics.get(), k);
    values.worst = GroupOf(statistics.get(), k, n - 1);
    values.worst.maximum = values.total.maximum;
    *summary = values;
    *outStatistics = statistics.release();
    return kStatusOk;
}

StatisticsFrame StatisticsFrameOf(double difference, const StatisticsSummary& summary)
{
    // Written as a negation so that a difference that is not a number gets no frame. With maxima
    // of 2.1 for the best group and 5 overall, 2.1 gets none, 3 amber and 5 red; if all patches
    // differ equally, none is framed.
    if (!(difference > summary.best.maximum)) return StatisticsFrame::None;
    return difference >= summary.total.maximum ? StatisticsFrame::Red : StatisticsFrame::Amber;
}

StatusCode StatisticsPatchColors(const THandleColor* reference, const THandleColor* sample, ColorDataType windowType,
                                 int32_t index, double* referenceValues, double* sampleValues)
{
    if (reference == nullptr || sample == nullptr) return kStatusCancelled;
    StatusCode status = reference->GetColor(index, referenceValues);
    if (status == kStatusOk) status = sample->GetColor(index, sampleValues);
    if (status != kStatusOk || !ColorIsColorimetric(windowType)) return status;
    // Both conversions work in place. If the second fails, the reference is already converted and
    // the sample is not, so the values are of use only after success.
    status = ColorConvertCIE(reference->GetColorDataType(), referenceValues, windowType, referenceValues);
    if (status == kStatusOk)
        status = ColorConvertCIE(sample->GetColorDataType(), sampleValues, windowType, sampleValues);
    return status;
}

double StatisticsPatchDifference(ColorDataType windowType, DeltaEKind kind, const double* referenceValues,
                                 const double* sampleValues)
{
    if (ColorIsColorimetric(windowType)) return ColorDifference(kind, windowType, referenceValues, sampleValues);
    return NumVecDistance(UsableChannels(windowType), referenceValues, sampleValues);
}

StatusCode StatisticsPatchText(const THandleColor* reference, const THandleColor* sample, ColorDataType windowType,
                               DeltaEKind kind, int32_t index, char* text, size_t size)
{
    if (text == nullptr || size == 0) return kStatusIllegalArgument;
    text[0] = '\0';
    double ref[kColorValueChannels] = {}, smp[kColorValueChannels] = {};
    StatusCode status = StatisticsPatchColors(reference, sample, windowType, index, ref, smp);
    if (status != kStatusOk) return status;
    const int32_t n = UsableChannels(windowType);
    const bool shortForm = ColorGetChannelCount(windowType) > 4;
    const bool colorimetric = ColorIsColorimetric(windowType) != 0;

    char name[1025] = {};
    reference->GetPatchName(index, name, sizeof name);
    char head[1100];
    std::snprintf(head, sizeof head, shortForm ? "%-5s" : "%-15s", name);
    std::string line = head;
    if (!shortForm) line += "Ref =";
    AppendValues(&line, n, ref);
    line += shortForm ? " /" : "\tSample =";
    AppendValues(&line, n, smp);
    const double difference = StatisticsPatchDifference(windowType, kind, ref, smp);
    // Only the short form of a type that is not colorimetric drops the "Delta =" label.
    Append(&line, colorimetric || !shortForm ? "  \tDelta =%6.2f" : " :%6.2f", difference);

    // One byte is kept for the terminator: a size of 10 takes at most 9 characters.
    const size_t length = std::min(line.size(), size - 1);
    std::memcpy(text, line.data(), length);
    text[length] = '\0';
    return kStatusOk;
}

double StatisticsScaleToPercent(double value, double maximum, int32_t mode)
{
    // The negation also catches a maximum that is not a number, before it is used as a bound or
    // divisor.
    if (!(maximum > 0)) return 0;
    const double v = std::clamp(value, 0.0, maximum);
    // The exponential scale holds small values down: 1 out of a maximum of 2 gives 1.718 / 6.389,
    // about 26.9 %, where the linear scale gives 50 %.
    if (mode == 1) return std::expm1(v) / std::expm1(maximum) * 100.0;
    return v / maximum * 100.0;
}

int32_t StatisticsReportFilterIndex(const char* productName)
{
    std::string upper = productName != nullptr ? productName : "";
    // The search ignores case by raising the name to capitals. The cast matters because toupper is
    // not defined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find("VANTARIS") != std::string::npos ? 2 : 7;
}

StatusCode StatisticsWriteReport(const char* path, const ColorDataSet* reference, const ColorDataSet* sample,
                                 DeltaEKind kind)
{
    if (path == nullptr || reference == nullptr || sample == nullptr) return kStatusIllegalArgument;
    AtomicFile file;
    StatusCode status = file.Open(path);
    if (status != kStatusOk) return status;
    status = DeltaEWriteReport(file.Stream(), reference, sample, kind);
    if (status != kStatusOk) {
        file.Abandon();
        return status;
    }
    // The commit can fail as well, so its status is the result of the whole call.
    return file.Commit();
}
