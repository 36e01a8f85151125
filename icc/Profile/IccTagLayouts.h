// Where the numbers lie inside each ICC tag type: the planners that list the
// words one tag's conversion swaps.
#pragma once
#include "icc/Profile/IccSwapPlan.h"

#include <cstdint>

// Plans the conversion of a whole tag (its type signature at offset 0, then
// the numeric fields of that type).
void IccPlanTag(IccSwapPlan& plan);
// Plans one curve element at offset and answers its size rounded up to 4.
uint64_t IccPlanCurve(IccSwapPlan& plan, uint64_t at);
