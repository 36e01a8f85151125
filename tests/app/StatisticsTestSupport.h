// What the statistics tests share: the summary of two characterisation files
// computed independently with LittleCMS 2.
#pragma once
#include "app/StatisticsCompare.h"

#include <vector>

inline constexpr const char* kFogra39Path = "/usr/share/color/icc/FOGRA39L.ti3";
inline constexpr const char* kFogra40Path = "/usr/share/color/icc/FOGRA40L.ti3";

struct IndependentStatistics {
    StatisticsSummary summary;
    std::vector<double> differences;  // in patch order
};

// The files' Lab columns read by LittleCMS 2, compared patch by patch with
// its own formula of the kind (the reference first), sorted and split as the
// statistics windows do. Empty differences when a file cannot be read.
IndependentStatistics IndependentStatisticsOf(const char* referencePath, const char* samplePath, DeltaEKind kind);
