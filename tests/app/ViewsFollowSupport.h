// What the views of a document must show after a change, computed here on
// their own: the figures a fresh histogram of channel L shows, and those a
// fresh comparison by CIEDE2000 (LittleCMS) shows; and whether the open
// views show them.
#pragma once
#include "DocumentTestSupport.h"

#include "app/StatisticsDialogs.h"
#include "ui/Displays/HistogramDisplay.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace views_follow {

// L* of every patch, their mean, population deviation and median, as a fresh
// histogram of channel L must show them.
struct Lightness {
    size_t count = 0;
    double mean = 0, deviation = 0, median = 0;
};
inline Lightness LightnessOf(THandleColor* document)
{
    std::vector<double> values;
    for (int32_t i = 0; i < document->GetCount(); ++i) values.push_back(ColorOf(document, i)[0]);
    Lightness figures;
    figures.count = values.size();
    if (values.empty()) return figures;
    double sum = 0, squares = 0;
    for (double value : values) sum += value;
    figures.mean = sum / double(values.size());
    for (double value : values) squares += (value - figures.mean) * (value - figures.mean);
    figures.deviation = std::sqrt(squares / double(values.size()));
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    figures.median = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return figures;
}

inline bool HistogramShows(const THistogramDisplay* histogram, const Lightness& expected)
{
    const HistogramStatistics& shown = histogram->GetStatistics();
    return shown.count == expected.count && std::fabs(shown.mean - expected.mean) < 1e-9 &&
           std::fabs(shown.deviation - expected.deviation) < 1e-9 && std::fabs(shown.median - expected.median) < 1e-9;
}

// The CIEDE2000 differences of two documents patch by patch, by LittleCMS:
// their mean and largest; none (count 0) when the counts differ.
struct Differences {
    size_t count = 0;
    double average = 0, maximum = 0;
};
inline Differences DifferencesOf(THandleColor* reference, THandleColor* sample)
{
    Differences found;
    if (reference->GetCount() != sample->GetCount()) return found;
    double sum = 0;
    for (int32_t i = 0; i < reference->GetCount(); ++i) {
        const std::vector<double> a = ColorOf(reference, i), b = ColorOf(sample, i);
        const cmsCIELab first{a[0], a[1], a[2]}, second{b[0], b[1], b[2]};
        const double difference = cmsCIE2000DeltaE(&first, &second, 1, 1, 1);
        sum += difference;
        found.maximum = std::max(found.maximum, difference);
    }
    found.count = size_t(reference->GetCount());
    found.average = sum / double(found.count);
    return found;
}

inline bool ComparingShows(TStatistics2Dlg* comparing, const Differences& expected)
{
    if (expected.count == 0) return comparing->GetStatisticsSet() == nullptr;
    const StatisticsSummary& shown = comparing->GetSummary();
    return comparing->GetStatisticsSet() != nullptr && std::fabs(shown.total.average - expected.average) < 0.005 &&
           std::fabs(shown.total.maximum - expected.maximum) < 0.005;
}

} // namespace views_follow
