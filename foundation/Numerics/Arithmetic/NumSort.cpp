// Quicksort and bubble sort over caller-owned data through callbacks, and the
// ascending sort of value arrays built on them. The pivot position lives in
// each call's own frame, so a callback may itself sort without disturbing the caller.
#include "foundation/Numerics/Arithmetic/NumSort.h"

#include <utility>

void NumSortQuick(int first, int last, NumSortCompare compare, NumSortSwap swap, void* data,
                  void* user)
{
    while (first < last) {
        int pivot = (first + last) >> 1;
        int i = first;
        int j = last;
        do {
            while (i <= last && compare(i, pivot, data, user) < 0) ++i;
            while (j >= first && compare(pivot, j, data, user) < 0) --j;
            if (j < i) break;
            if (i == pivot) pivot = j;
            else if (j == pivot) pivot = i;
            swap(i, j, data, user);
            ++i;
            --j;
        } while (i < j);
        NumSortQuick(first, j, compare, swap, data, user);
        first = i;
    }
}

void NumSortBubble(int first, int last, NumSortCompare compare, NumSortSwap swap, void* data,
                   void* user)
{
    for (int end = last; end > first; --end) {
        for (int i = first; i < end; ++i) {
            if (compare(i, i + 1, data, user) > 0) swap(i, i + 1, data, user);
        }
    }
}

namespace {

struct AscendingData {
    double* values;
    double* companion;
};

int16_t CompareAscending(int i, int j, void* data, void*)
{
    const auto* d = static_cast<const AscendingData*>(data);
    return d->values[i] < d->values[j] ? -1 : 0;
}

void SwapAscending(int i, int j, void* data, void*)
{
    auto* d = static_cast<AscendingData*>(data);
    std::swap(d->values[i], d->values[j]);
    if (d->companion) std::swap(d->companion[i], d->companion[j]);
}

}  // namespace

StatusCode NumSortAscending(int n, double* values, double* companion)
{
    AscendingData data{values, companion};
    NumSortQuick(0, n - 1, CompareAscending, SwapAscending, &data, nullptr);
    return kStatusOk;
}
