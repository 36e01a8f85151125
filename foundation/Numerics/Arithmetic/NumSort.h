// Sorting by position: the sort only decides which positions to exchange; the
// caller's callbacks compare and swap its own data. The exact sequence of
// swaps decides where equal keys end up, and callers rely on it.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

// Compares positions i and j: negative (sign bit set) means i belongs before j.
using NumSortCompare = int16_t (*)(int i, int j, void* data, void* user);
// Exchanges positions i and j in the caller's data (i may equal j).
using NumSortSwap = void (*)(int i, int j, void* data, void* user);

// Hoare quicksort of positions first..last (inclusive); the pivot follows its
// element through the swaps.
void NumSortQuick(int first, int last, NumSortCompare compare, NumSortSwap swap, void* data,
                  void* user);
// Bubble sort of positions first..last; neighbours swap when compare is above 0.
void NumSortBubble(int first, int last, NumSortCompare compare, NumSortSwap swap, void* data,
                   void* user);

// Sorts n values ascending by NumSortQuick, moving the companion values (when
// given) along with them. Always 0.
StatusCode NumSortAscending(int n, double* values, double* companion);
