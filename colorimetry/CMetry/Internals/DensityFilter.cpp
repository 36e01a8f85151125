// Loading the weighting curves of a density standard into a filter set.
#include "colorimetry/CMetry/Internals/DensityFilter.h"

#include <algorithm>

#include "foundation/Utilities/Tools/ExceptionGuard.h"

namespace Corvane::CMetry::Internals {

using Utilities::Exceptions::RunGuarded;

// Holds four weighting curves and reloads them when the density standard changes.
// SetDensityStandard takes four rows from the built-in tables, from the user table or, for other
// codes, from a zeroed table, and copies each into a Filter, so later reads do not go back to the
// source tables.
Filter::Filter()
{
    std::fill(weights_, weights_ + kDensityBands, 0.0f);
}

Filter::Filter(const float (&weights)[kDensityBands])
{
    RunGuarded("Filter", "Filter", [&] { std::copy(weights, weights + kDensityBands, weights_); });
}

void DensityFilter::SetDensityStandard(DensityStandardType standard)
{
    RunGuarded("DensityFilter", "SetDensityStandard", [&] {
        if (standard == standard_) return;
        standard_ = standard;
        const int code = static_cast<int>(standard);
        if (standard == DensityStandardType::User) {
            const auto& user = UserDensityWeights();
            for (int i = 0; i < kDensityFilterCount; ++i) filters_[i] = Filter(user[i]);
            return;
        }
        // BuiltInDensityWeights indexes its seven tables without a check, so the range test must
        // come first. A code such as Undefined (-1) skips the copy and loads these zeros.
        DensityWeightTable table = {};
        if (code >= 0 && code <= static_cast<int>(DensityStandardType::SPI)) {
            const DensityWeightTable& builtIn = BuiltInDensityWeights(standard);
            for (int i = 0; i < kDensityFilterCount; ++i) std::copy(builtIn[i], builtIn[i] + kDensityBands, table[i]);
        }
        for (int i = 0; i < kDensityFilterCount; ++i) filters_[i] = Filter(table[i]);
    });
}

}  // namespace Corvane::CMetry::Internals
