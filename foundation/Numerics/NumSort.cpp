// Quicksort and bubble sort over caller-owned data through callbacks. The
// pivot position lives in each call's own frame, so a callback may itself
// sort without disturbing the sort that called it.
#include "foundation/Numerics/NumSort.h"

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
