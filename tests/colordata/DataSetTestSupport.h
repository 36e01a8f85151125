// Small helpers for the data-set tests: an owning pointer that frees with
// DataSetFree, and sets filled from a list of colours.
#pragma once
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "colordata/DataSet/DataSet.h"

struct DataSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using DataSetPtr = std::unique_ptr<ColorDataSet, DataSetDeleter>;

inline DataSetPtr MakeSet(ColorDataType space, int32_t n, int32_t rowLength = 0)
{
    return DataSetPtr(DataSetCreate(space, n, rowLength));
}

// A set whose patch i holds colours[i] (the first channel-count values).
inline DataSetPtr MakeSetOf(ColorDataType space, std::initializer_list<std::vector<double>> colours)
{
    DataSetPtr set = MakeSet(space, int32_t(colours.size()));
    int32_t i = 0;
    for (const std::vector<double>& colour : colours) {
        std::vector<double> values(size_t(set->channelCount), 0.0);
        for (size_t c = 0; c < colour.size() && c < values.size(); ++c) values[c] = colour[c];
        DataSetSetValues(set.get(), i++, values.data());
    }
    return set;
}

// Values no point set may hold: not finite, or far beyond kPointSetLimit.
inline const std::vector<double> kUnusablePointValues = {std::numeric_limits<double>::quiet_NaN(),
                                                         std::numeric_limits<double>::infinity(),
                                                         -std::numeric_limits<double>::infinity(), 1e250};

// A copy of the set with value `channel` of patch `index` replaced.
inline DataSetPtr WithValue(const ColorDataSet* set, int32_t index, int channel, double value)
{
    DataSetPtr copy(DataSetClone(set));
    std::vector<double> values(size_t(copy->channelCount), 0.0);
    DataSetGetValues(copy.get(), index, values.data());
    values[size_t(channel)] = value;
    DataSetSetValues(copy.get(), index, values.data());
    return copy;
}

inline std::string PatchName(const ColorDataSet* set, int32_t i)
{
    const char* name = set->patches[i].name;
    return name ? name : "(none)";
}
